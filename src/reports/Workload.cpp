/*
 * Computes the KORKO workload figures of a facility and keeps them in the selection table.
 * minutesByDay has the database sum minutes per day and procedure code. sumMinutes cuts those rows
 * to a period and applies each code's KfC/KfJ exactly. figures joins that result with the
 * calendar's working days and the staff count. compute, monthly and computeWithMonths each run
 * these steps from a single procedure query, openItems sets up the paged list of the underlying
 * procedures, and resetSelection and store write the selection row.
 */
#include "reports/Workload.h"

#include "data/Money.h"
#include "data/SqlValue.h"
#include "reports/Ratio.h"
#include "reports/StatisticalReport.h"
#include "reports/WorkingDays.h"

#include <algorithm>
#include <map>
#include <optional>

namespace velmora::reports {

namespace {

constexpr int kCoefficientScale = 100000; // KfC and KfJ carry five decimals

// A decimal column as whole units of its last decimal place; nothing for an empty value.
std::optional<std::int64_t> scaled(const QVariant& value, int scale)
{
    if (value.isNull())
        return std::nullopt;
    // A double is multiplied and rounded to the nearest unit. Text is parsed below as whole and
    // fraction parts in integers, so no floating-point rounding enters.
    if (value.typeId() == QMetaType::Double)
        return qRound64(value.toDouble() * scale);
    QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? text : text.left(dot);
    QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    std::int64_t unit = 1;
    int places = 0;
    // Counts the decimal places of the power-of-ten scale: 100000 gives 5 places and a unit of
    // 100000.
    for (int s = scale; s > 1; s /= 10)
        ++places;
    for (int i = 0; i < places; ++i)
        unit *= 10;
    // Extra decimals are cut off and missing ones are padded. With 5 places, "1.5" gives fraction
    // 50000 and result 150000, "1.234567" gives 23456 and 123456, and "-.25" gives -25000.
    fraction = fraction.left(places).leftJustified(places, QLatin1Char('0'));
    bool okWhole = true;
    bool okFraction = true;
    const std::int64_t w = whole.isEmpty() ? 0 : whole.toLongLong(&okWhole);
    const std::int64_t f = places == 0 ? 0 : fraction.toLongLong(&okFraction);
    // Unparsable text such as "abc" or "1,5" makes the value count as absent rather than zero.
    if (!okWhole || !okFraction)
        return std::nullopt;
    const std::int64_t result = w * unit + f;
    return negative ? -result : result;
}

} // namespace

Status Workload::checkPeriod(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid())
        return Status::failure(QStringLiteral("Vyplňte datum od i datum do."));
    if (to < from)
        return Status::failure(QStringLiteral("Špatný rozsah datumů Od-Do."));
    return {};
}

Result<int> Workload::parseHours(const QString& text)
{
    bool ok = false;
    // toInt rejects decimals, so "8.5" fails just like a number outside 1 to 24.
    const int hours = text.trimmed().toInt(&ok);
    if (!ok || hours < 1 || hours > 24)
        return Result<int>::failure(
            QStringLiteral(
                "Normovaný počet hodin na pracovní den zadejte celým číslem od 1 do 24 (zadáno „%1“).")
                .arg(text.trimmed()));
    return hours;
}

Result<int> Workload::staffHundredths(Database& db, const QString& facilityIcz)
{
    auto q = db.query(QStringLiteral("select PocetPrac from Param where SmlZariz=:icz"),
                      {{QStringLiteral(":icz"), facilityIcz}});
    if (!q)
        return q.status();
    if (!q->next())
        return Result<int>::failure(
            QStringLiteral("Pracoviště %1 nemá v databázi své parametry (Parametry zařízení).")
                .arg(facilityIcz));
    const auto staff = Money::fromVariant(q->value(0));
    // A missing row is an error, but a row whose count Money cannot read gives 0 staff.
    return staff ? int(staff->halere()) : 0;
}

QString Workload::periodConditions(KorkoMode mode)
{
    QString sql;
    switch (mode) {
    // Batch mode filters only by the batch date and returns early. The other modes filter by the
    // date performed, with billed procedures having a nonzero batch key and unbilled ones a zero
    // key.
    case KorkoMode::ByBatchDate:
        return QStringLiteral("DavkyZP.Datum>=:od and DavkyZP.Datum<:po");
    case KorkoMode::PerformedAll:
        break;
    case KorkoMode::PerformedBilled:
        sql = QStringLiteral("Vykony.PKDavky<>0 and ");
        break;
    case KorkoMode::PerformedUnbilled:
        sql = QStringLiteral("Vykony.PKDavky=0 and ");
        break;
    }
    // A date with a time of day still counts on the last day, hence "before the next day".
    return sql + QStringLiteral("Vykony.Datum>=:od and Vykony.Datum<:po");
}

QString Workload::conditions(KorkoMode mode)
{
    // Used by the item list. It names Pracov and VykUziv, and DavkyZP in batch mode, so any query
    // using it must join those tables.
    return QStringLiteral("where Pracov.ICZ=:icz and VykUziv.Odbornost<>'999' and ") + periodConditions(mode);
}

SqlParams Workload::bind(const StatPeriod& period)
{
    // The upper bound is the day after `to`: a period ending 2024-03-31 binds :po as 2024-04-01,
    // which the conditions compare with a strict "<".
    return {{QStringLiteral(":icz"), period.facilityIcz},
            {QStringLiteral(":od"), period.from},
            {QStringLiteral(":po"), period.to.addDays(1)}};
}

Result<std::vector<Workload::DayMinutes>> Workload::minutesByDay(Database& db, const StatPeriod& range,
                                                                 KorkoMode mode)
{
    // Summed per day and code by the engine (a few thousand rows for a year); the coefficients are
    // applied afterwards, exactly, per code. The staff filter is a list of codes so that the index on
    // (RHPrac, Datum) serves the whole sum.
    const bool byBatch = mode == KorkoMode::ByBatchDate;
    const QString day = byBatch ? QStringLiteral("DavkyZP.Datum") : QStringLiteral("Vykony.Datum");
    // The %2 join is inserted only in batch mode. Its trailing space keeps "where" separate, and
    // an empty %2 leaves "from Vykony where".
    auto q = db.query(
        QStringLiteral("select d.Den, VykUziv.Vykon, VykUziv.KfC, VykUziv.KfJ, d.Minuty from "
                       "(select %1 as Den, Vykony.Vykon as Vykon, sum(Vykony.Pocet*Vykony.JMinuty) as Minuty "
                       "from Vykony %2"
                       "where Vykony.RHPrac in (select Pracov.Kod from Pracov where Pracov.ICZ=:icz) and %3 "
                       "group by %1, Vykony.Vykon) d "
                       "join VykUziv on VykUziv.Vykon=d.Vykon where VykUziv.Odbornost<>'999'")
            .arg(day,
                 byBatch ? QStringLiteral("join DavkyZP on DavkyZP.IDDavky=Vykony.PKDavky ") : QString(),
                 periodConditions(mode)),
        bind(range));
    if (!q)
        return q.status();
    std::vector<DayMinutes> days;
    // Each row is one day-and-code pair carrying that code's coefficients. The vector keeps the
    // query's order, which no "order by" fixes.
    while (q->next())
        days.push_back({dateOf(q->value(0)), q->value(1).toString().trimmed(), q->value(2), q->value(3),
                        q->value(4).toLongLong()});
    return days;
}

Result<std::int64_t> Workload::sumMinutes(const std::vector<DayMinutes>& days, const QDate& from,
                                          const QDate& to)
{
    // Whole minutes per code first, so that each code's coefficients divide once, as in one sum.
    struct Code
    {
        QVariant kfc;
        QVariant kfj;
        std::int64_t minutes = 0;
    };
    std::map<QString, Code> codes;
    for (const DayMinutes& d : days) {
        // Rows outside from..to are skipped, so rows fetched for a whole year can be sliced into
        // months.
        if (d.day < from || d.day > to)
            continue;
        // The first row of a code supplies its coefficients; later rows only add their minutes.
        Code& c = codes.try_emplace(d.code, Code{d.kfc, d.kfj, 0}).first->second;
        c.minutes += d.minutes;
    }
    Ratio total;
    // Only codes with minutes in the period are checked. std::map visits them in code order, so
    // the alphabetically first failing code is the one named.
    for (const auto& [code, c] : codes) {
        const auto kfc = scaled(c.kfc, kCoefficientScale);
        const auto kfj = scaled(c.kfj, kCoefficientScale);
        if (!kfj || *kfj == 0)
            return Result<std::int64_t>::failure(
                QStringLiteral(
                    "Výkon %1 má v seznamu používaných výkonů nulový nebo nevyplněný koeficient KfJ, "
                    "odpracované minuty nelze spočítat.")
                    .arg(code));
        if (!kfc)
            return Result<std::int64_t>::failure(
                QStringLiteral("Výkon %1 nemá v seznamu používaných výkonů vyplněný koeficient KfC, "
                               "odpracované minuty nelze spočítat.")
                    .arg(code));
        // The sum is kept as an exact fraction and rounded once at the end. For example, 120
        // minutes with KfC 1.00000 and KfJ 0.80000 add 120*100000/80000 = 150, and 10 minutes with
        // KfC 1 and KfJ 3 add 10/3, so the total 153.33 rounds to 153.
        total = total + Ratio(Ratio::Int(c.minutes) * *kfc, *kfj);
    }
    return total.rounded();
}

Result<std::int64_t> Workload::workedMinutes(Database& db, const StatPeriod& period, KorkoMode mode)
{
    const auto days = minutesByDay(db, period, mode);
    if (!days)
        return days.status();
    return sumMinutes(*days, period.from, period.to);
}

Status Workload::openItems(Dataset& items, const StatPeriod& period, KorkoMode mode)
{
    // A year holds a few hundred thousand procedures: they are read a page at a time, in the order of
    // the date performed, as the list is scrolled.
    items.close();
    items.setSourceTables({QStringLiteral("Vykony"), QStringLiteral("Pacienti")});
    if (Status s = items.setKeyFields({QStringLiteral("IDVykonu")}); !s)
        return s;
    // IDVykonu breaks ties between procedures of the same date, so the pages follow a stable
    // order.
    if (Status s = items.setOrderedPaging({{QStringLiteral("Datum_V")}, {QStringLiteral("IDVykonu")}}); !s)
        return s;
    // The two aliased date columns take the type of Vykony.Datum so that they are typed as dates.
    const Schema::Type dateType = Schema::table(QStringLiteral("Vykony"))->column(QStringLiteral("Datum"))->type;
    const std::pair<const char*, const char*> labels[] = {{"RC", "RČ"},          {"Vykon", "Výkon"},
                                                          {"Datum_V", "Datum_V"}, {"Davka", "Dávka"},
                                                          {"Datum_D", "Datum_D"}, {"Minuty", "Minuty"}};
    for (const auto& [field, label] : labels)
        items.declare(QString::fromLatin1(field)).setLabel(QString::fromUtf8(label));
    items.declare(QStringLiteral("Datum_V")).setType(dateType);
    items.declare(QStringLiteral("Datum_D")).setType(dateType);
    // DavkyZP is left-joined so unbilled procedures still appear with an empty Datum_D. In batch
    // mode, however, the condition on DavkyZP.Datum drops them.
    items.setSql(QStringLiteral("select Pacienti.RC, Vykony.Vykon, Vykony.Datum as Datum_V, Vykony.Davka, "
                                "DavkyZP.Datum as Datum_D, Vykony.Pocet*Vykony.JMinuty as Minuty, "
                                "Vykony.IDVykonu "
                                "from Vykony join Pacienti on Pacienti.IDPacienta=Vykony.PKPacienta "
                                "join Pracov on Pracov.Kod=Vykony.RHPrac "
                                "join VykUziv on VykUziv.Vykon=Vykony.Vykon "
                                "left join DavkyZP on Vykony.PKDavky=DavkyZP.IDDavky ") +
                     conditions(mode),
                 bind(period));
    return items.open();
}

QString Workload::quarterLabel(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || from.year() != to.year() || from.day() != 1)
        return {};
    static const char* const names[] = {"I.Q/", "II.Q/", "III.Q/", "IV.Q/"};
    // Example: 2024-04-01 to 2024-06-30 gives quarter 1, months 4 and 6 match, and 30 June plus
    // one day is the 1st, so the label is "II.Q/2024". A period ending on 29 June or starting on 1
    // May gives an empty label.
    const int quarter = (from.month() - 1) / 3;
    if (from.month() != quarter * 3 + 1 || to.month() != quarter * 3 + 3 || to.addDays(1).day() != 1)
        return {};
    return QString::fromLatin1(names[quarter]) + QString::number(from.year());
}

QString Workload::facilityName(Database& db, const QString& facilityIcz)
{
    // A failing query yields an empty value and so an empty name.
    return db
        .scalar(QStringLiteral("select Nazev from Param where SmlZariz=:icz"),
                {{QStringLiteral(":icz"), facilityIcz}})
        .valueOr(QVariant())
        .toString();
}

Status Workload::resetSelection(Database& db)
{
    // The group codes are read before the transaction starts, so a failure there leaves the table
    // untouched.
    const auto codes = StatisticalReport::groupCodesText(db);
    if (!codes)
        return codes.status();
    Transaction tx(db);
    if (!tx.status())
        return tx.status();
    // The delete and the insert run in one transaction that is committed only after both succeed;
    // each early return skips the commit.
    if (auto r = db.exec(QStringLiteral("delete from Vyber")); !r)
        return r.status();
    if (auto r = db.exec(
            QStringLiteral("insert into Vyber (KPrDny, KHodDen, KSumMin, PText) values (0, :h, 0, :t)"),
            {{QStringLiteral(":h"), kDefaultHoursPerDay}, {QStringLiteral(":t"), *codes}});
        !r)
        return r.status();
    return tx.commit();
}

Status Workload::store(Database& db, const StatPeriod& period, const KorkoFigures& figures)
{
    // There is no where clause, so every row of Vyber is updated; resetSelection keeps the table
    // to a single row.
    return db
        .exec(
            QStringLiteral("update Vyber set DatOd=:od, DatDo=:do, KPrDny=:dny, KHodDen=:hod, KSumMin=:min"),
            {{QStringLiteral(":od"), period.from},
             {QStringLiteral(":do"), period.to},
             {QStringLiteral(":dny"), figures.workingDays},
             {QStringLiteral(":hod"), figures.hoursPerDay},
             {QStringLiteral(":min"), qlonglong(figures.workedMinutes)}})
        .status();
}

Result<KorkoFigures> Workload::figures(const StatPeriod& period, int staffHundredths, int hoursPerDay,
                                       const std::vector<DayMinutes>& days)
{
    const auto minutes = sumMinutes(days, period.from, period.to);
    if (!minutes)
        return minutes.status();
    KorkoFigures f;
    f.staffHundredths = staffHundredths;
    // Working days come from the calendar alone and do not depend on the procedures or the mode.
    f.workingDays = WorkingDays::count(period.from, period.to);
    f.hoursPerDay = hoursPerDay;
    f.workedMinutes = *minutes;
    return f;
}

Result<KorkoFigures> Workload::compute(Database& db, const StatPeriod& period, KorkoMode mode,
                                       int hoursPerDay)
{
    if (Status s = checkPeriod(period.from, period.to); !s)
        return s;
    // Staff is read before the procedure query, so a facility without parameters fails before
    // anything is summed.
    const auto staff = staffHundredths(db, period.facilityIcz);
    if (!staff)
        return staff.status();
    const auto days = minutesByDay(db, period, mode);
    if (!days)
        return days.status();
    return figures(period, *staff, hoursPerDay, *days);
}

namespace {

StatPeriod monthOf(const QString& facilityIcz, int year, int month)
{
    const QDate first(year, month, 1);
    // Gives the last day of the month: for February 2024, 2024-03-01 minus one day is 29 February.
    return {facilityIcz, first, first.addMonths(1).addDays(-1)};
}

} // namespace

Result<std::vector<KorkoFigures>> Workload::monthly(Database& db, const QString& facilityIcz, int year,
                                                    KorkoMode mode, int hoursPerDay)
{
    const auto staff = staffHundredths(db, facilityIcz);
    if (!staff)
        return staff.status();
    // One query covers the whole year and each month is sliced out of it. A coefficient error in
    // any month fails the whole call.
    const auto days = minutesByDay(db, {facilityIcz, QDate(year, 1, 1), QDate(year, 12, 31)}, mode);
    if (!days)
        return days.status();
    std::vector<KorkoFigures> months;
    for (int month = 1; month <= 12; ++month) {
        const auto f = figures(monthOf(facilityIcz, year, month), *staff, hoursPerDay, *days);
        if (!f)
            return f.status();
        months.push_back(*f);
    }
    return months;
}

Result<Workload::WithMonths> Workload::computeWithMonths(Database& db, const StatPeriod& period,
                                                         KorkoMode mode, int hoursPerDay)
{
    if (Status s = checkPeriod(period.from, period.to); !s)
        return s;
    const auto staff = staffHundredths(db, period.facilityIcz);
    if (!staff)
        return staff.status();
    const int year = period.from.year();
    // The fetched range covers both the period and its whole first year: 2024-11-01 to 2025-02-28
    // fetches 2024-01-01 to 2025-02-28.
    const StatPeriod range{period.facilityIcz, std::min(period.from, QDate(year, 1, 1)),
                           std::max(period.to, QDate(year, 12, 31))};
    const auto days = minutesByDay(db, range, mode);
    if (!days)
        return days.status();
    WithMonths result;
    const auto f = figures(period, *staff, hoursPerDay, *days);
    if (!f)
        return f.status();
    result.period = *f;
    for (int month = 1; month <= 12; ++month) {
        const auto m = figures(monthOf(period.facilityIcz, year, month), *staff, hoursPerDay, *days);
        // A failing month only empties the monthly list, whereas a failing period, above, fails
        // the whole call.
        if (!m) {
            result.months.clear();
            break;
        }
        result.months.push_back(*m);
    }
    return result;
}

} // namespace velmora::reports
