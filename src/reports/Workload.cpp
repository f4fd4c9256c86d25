#include "reports/Workload.h"

#include "data/Money.h"
#include "reports/Ratio.h"
#include "reports/StatisticalReport.h"
#include "reports/WorkingDays.h"

#include <optional>

namespace velmora::reports {

namespace {

constexpr int kCoefficientScale = 100000; // KfC and KfJ carry five decimals

// A decimal column as whole units of its last decimal place; nothing for an empty value.
std::optional<std::int64_t> scaled(const QVariant& value, int scale)
{
    if (value.isNull())
        return std::nullopt;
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
    for (int s = scale; s > 1; s /= 10)
        ++places;
    for (int i = 0; i < places; ++i)
        unit *= 10;
    fraction = fraction.left(places).leftJustified(places, QLatin1Char('0'));
    bool okWhole = true;
    bool okFraction = true;
    const std::int64_t w = whole.isEmpty() ? 0 : whole.toLongLong(&okWhole);
    const std::int64_t f = places == 0 ? 0 : fraction.toLongLong(&okFraction);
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
    return staff ? int(staff->halere()) : 0;
}

QString Workload::conditions(KorkoMode mode)
{
    QString sql = QStringLiteral("where Pracov.ICZ=:icz and VykUziv.Odbornost<>'999' ");
    switch (mode) {
    case KorkoMode::ByBatchDate:
        return sql + QStringLiteral("and DavkyZP.Datum>=:od and DavkyZP.Datum<:po");
    case KorkoMode::PerformedAll:
        break;
    case KorkoMode::PerformedBilled:
        sql += QStringLiteral("and Vykony.PKDavky<>0 ");
        break;
    case KorkoMode::PerformedUnbilled:
        sql += QStringLiteral("and Vykony.PKDavky=0 ");
        break;
    }
    // A date with a time of day still counts on the last day, hence "before the next day".
    return sql + QStringLiteral("and Vykony.Datum>=:od and Vykony.Datum<:po");
}

SqlParams Workload::bind(const StatPeriod& period)
{
    return {{QStringLiteral(":icz"), period.facilityIcz},
            {QStringLiteral(":od"), period.from},
            {QStringLiteral(":po"), period.to.addDays(1)}};
}

Result<std::int64_t> Workload::workedMinutes(Database& db, const StatPeriod& period, KorkoMode mode)
{
    const QString join = mode == KorkoMode::ByBatchDate
                             ? QStringLiteral("join DavkyZP on DavkyZP.IDDavky=Vykony.PKDavky ")
                             : QString();
    auto q = db.query(QStringLiteral("select VykUziv.Vykon, VykUziv.KfC, VykUziv.KfJ, "
                                     "sum(Vykony.Pocet*Vykony.JMinuty) from Vykony "
                                     "join Pracov on Pracov.Kod=Vykony.RHPrac "
                                     "join VykUziv on VykUziv.Vykon=Vykony.Vykon %1%2 "
                                     "group by VykUziv.Vykon, VykUziv.KfC, VykUziv.KfJ")
                          .arg(join, conditions(mode)),
                      bind(period));
    if (!q)
        return q.status();
    Ratio total;
    while (q->next()) {
        const QString code = q->value(0).toString().trimmed();
        const auto kfc = scaled(q->value(1), kCoefficientScale);
        const auto kfj = scaled(q->value(2), kCoefficientScale);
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
        total = total + Ratio(Ratio::Int(q->value(3).toLongLong()) * *kfc, *kfj);
    }
    return total.rounded();
}

QString Workload::itemsSql(KorkoMode mode)
{
    return QStringLiteral("select Pacienti.RC, Vykony.Vykon, Vykony.Datum as Datum_V, Vykony.Davka, "
                          "DavkyZP.Datum as Datum_D, Vykony.Pocet*Vykony.JMinuty as Minuty "
                          "from Vykony join Pacienti on Pacienti.IDPacienta=Vykony.PKPacienta "
                          "join Pracov on Pracov.Kod=Vykony.RHPrac "
                          "join VykUziv on VykUziv.Vykon=Vykony.Vykon "
                          "left join DavkyZP on Vykony.PKDavky=DavkyZP.IDDavky %1 "
                          "order by Vykony.Datum, Vykony.IDVykonu")
        .arg(conditions(mode));
}

QString Workload::quarterLabel(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid() || from.year() != to.year() || from.day() != 1)
        return {};
    static const char* const names[] = {"I.Q/", "II.Q/", "III.Q/", "IV.Q/"};
    const int quarter = (from.month() - 1) / 3;
    if (from.month() != quarter * 3 + 1 || to.month() != quarter * 3 + 3 || to.addDays(1).day() != 1)
        return {};
    return QString::fromLatin1(names[quarter]) + QString::number(from.year());
}

QString Workload::facilityName(Database& db, const QString& facilityIcz)
{
    return db
        .scalar(QStringLiteral("select Nazev from Param where SmlZariz=:icz"),
                {{QStringLiteral(":icz"), facilityIcz}})
        .valueOr(QVariant())
        .toString();
}

Status Workload::resetSelection(Database& db)
{
    const auto codes = StatisticalReport::groupCodesText(db);
    if (!codes)
        return codes.status();
    Transaction tx(db);
    if (!tx.status())
        return tx.status();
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

Result<KorkoFigures> Workload::compute(Database& db, const StatPeriod& period, KorkoMode mode,
                                       int hoursPerDay)
{
    if (Status s = checkPeriod(period.from, period.to); !s)
        return s;
    const auto staff = staffHundredths(db, period.facilityIcz);
    if (!staff)
        return staff.status();
    const auto minutes = workedMinutes(db, period, mode);
    if (!minutes)
        return minutes.status();
    KorkoFigures f;
    f.staffHundredths = *staff;
    f.workingDays = WorkingDays::count(period.from, period.to);
    f.hoursPerDay = hoursPerDay;
    f.workedMinutes = *minutes;
    return f;
}

Result<std::vector<KorkoFigures>> Workload::monthly(Database& db, const QString& facilityIcz, int year,
                                                    KorkoMode mode, int hoursPerDay)
{
    std::vector<KorkoFigures> months;
    for (int month = 1; month <= 12; ++month) {
        const QDate first(year, month, 1);
        const auto f = compute(db, {facilityIcz, first, first.addMonths(1).addDays(-1)}, mode, hoursPerDay);
        if (!f)
            return f.status();
        months.push_back(*f);
    }
    return months;
}

} // namespace velmora::reports
