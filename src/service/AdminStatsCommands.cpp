/*
 * Prints two computed reports as text. stats gives the workload (KORKO) and the statistical report
 * of one facility for a period. limit gives the reimbursement limit computation for a facility and
 * insurer over the periods stored for that facility. options turns switch-value pairs and
 * value-less flags into a map, which dateOption and facilityOf read. decimal and kc format exact
 * Ratio values with a decimal comma. Both commands check their switches before the database is
 * opened, then compute and print one labelled line per figure.
 */
#include "data/Database.h"
#include "reports/LimitComputation.h"
#include "reports/ShbParameters.h"
#include "reports/StatisticalReport.h"
#include "reports/Workload.h"
#include "service/AdminCommandList.h"
#include "service/AdminContext.h"

#include <map>

namespace velmora::AdminStatsCommands {

using namespace velmora::reports;

namespace {

// "--name value" pairs; a failure names the unknown switch or the missing value.
Result<std::map<QString, QString>> options(const QStringList& arguments, const QStringList& known,
                                           const QStringList& flags = {})
{
    // Flags take no value and are stored as "1"; every other switch takes the next argument,
    // trimmed. Unlike the service commands' parser, nothing is required here, since each command
    // checks its own switches. A repeated switch keeps its last value.
    std::map<QString, QString> values;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (flags.contains(a)) {
            values[a] = QStringLiteral("1");
            continue;
        }
        if (!known.contains(a))
            return Result<std::map<QString, QString>>::failure(QStringLiteral("Neznámý přepínač %1.").arg(a));
        if (i + 1 >= arguments.size())
            return Result<std::map<QString, QString>>::failure(
                QStringLiteral("Chybí hodnota přepínače %1.").arg(a));
        values[a] = arguments[++i].trimmed();
    }
    return values;
}

Result<QDate> dateOption(const std::map<QString, QString>& o, const QString& name)
{
    const auto found = o.find(name);
    if (found == o.end() || found->second.isEmpty())
        return Result<QDate>::failure(QStringLiteral("Chybí datum %1 (RRRR-MM-DD).").arg(name));
    // Accepts only the yyyy-MM-dd shape; an impossible date such as 2023-02-30 gives an invalid
    // QDate and fails.
    const QDate d = QDate::fromString(found->second, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return Result<QDate>::failure(
            QStringLiteral("Chybné datum %1, zadejte skutečné datum ve tvaru RRRR-MM-DD.")
                .arg(found->second));
    return d;
}

// An absent switch and an empty value both give an empty string, which the callers reject.
QString facilityOf(const std::map<QString, QString>& o)
{
    const auto found = o.find(QStringLiteral("--facility"));
    return found == o.end() ? QString() : found->second;
}

QString decimal(const Ratio& value, int decimals)
{
    // Fixed decimals with a comma as the separator, e.g. 3/2 at 2 decimals gives 1,50.
    return value.toFixed(decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString kc(const Ratio& halere)
{
    // Amounts are held in haléř, 100 to the koruna, so 123456 prints as 1234,56 Kč.
    return decimal(halere / Ratio(100), 2) + QStringLiteral(" Kč");
}

} // namespace

int stats(AdminContext& c, const QStringList& arguments)
{
    const auto o =
        options(arguments, {QStringLiteral("--facility"), QStringLiteral("--from"), QStringLiteral("--to"),
                            QStringLiteral("--mode"), QStringLiteral("--hours")});
    if (!o)
        return c.fail(o.message());
    const QString facility = facilityOf(*o);
    if (facility.isEmpty())
        return c.fail(QStringLiteral("Chybí IČZ pracoviště (--facility)."));
    const auto from = dateOption(*o, QStringLiteral("--from"));
    if (!from)
        return c.fail(from.message());
    const auto to = dateOption(*o, QStringLiteral("--to"));
    if (!to)
        return c.fail(to.message());
    // Workload decides which from and to pairs make an allowed period.
    if (Status s = Workload::checkPeriod(*from, *to); !s)
        return c.fail(s.message());
    // --mode is optional. The user's 1 to 4 becomes the enum value n - 1, so `--mode 3` gives
    // KorkoMode(2); without --mode, PerformedAll is used.
    KorkoMode mode = KorkoMode::PerformedAll;
    if (const auto m = o->find(QStringLiteral("--mode")); m != o->end()) {
        bool ok = false;
        const int n = m->second.toInt(&ok);
        if (!ok || n < 1 || n > 4)
            return c.fail(
                QStringLiteral("Režim KORKO (--mode) je 1 (dle data dávky), 2 (dle data provedení vše), "
                               "3 (provedené s dávkou) nebo 4 (provedené bez dávky), ne „%1“.")
                    .arg(m->second));
        mode = KorkoMode(n - 1);
    }
    // Without --hours, the workload default hours per day apply; Workload::parseHours decides
    // which text is accepted.
    int hours = Workload::kDefaultHoursPerDay;
    if (const auto h = o->find(QStringLiteral("--hours")); h != o->end()) {
        const auto parsed = Workload::parseHours(h->second);
        if (!parsed)
            return c.fail(parsed.message());
        hours = *parsed;
    }
    Database db;
    if (!c.open(db))
        return 1;
    // Both reports use the same facility and period; the statistical one counts referrals of every
    // state.
    const StatPeriod period{facility, *from, *to};
    const auto k = Workload::compute(db, period, mode, hours);
    if (!k)
        return c.fail(k.message());
    const auto f = StatisticalReport::compute(db, period, ReferralState::All);
    if (!f)
        return c.fail(f.message());
    QTextStream& out = c.out();
    // The quarter label is appended in parentheses only when quarterLabel returns text.
    const QString quarter = Workload::quarterLabel(*from, *to);
    out << QStringLiteral("Období: %1 - %2%3")
               .arg(from->toString(QStringLiteral("dd.MM.yyyy")), to->toString(QStringLiteral("dd.MM.yyyy")),
                    quarter.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(quarter))
        << Qt::endl;
    out << QStringLiteral("Pracovní dny: %1").arg(k->workingDays) << Qt::endl;
    // Staff counts come in hundredths, so 250 prints as 2,50.
    out << QStringLiteral("Fyzický počet pracovníků: %1").arg(decimal(Ratio(k->staffHundredths, 100), 2))
        << Qt::endl;
    out << QStringLiteral("Normovaný počet hodin / pracovní den: %1").arg(k->hoursPerDay) << Qt::endl;
    out << QStringLiteral("Normovaný počet minut: %1").arg(decimal(Ratio(k->normMinutesTimes100(), 100), 2))
        << Qt::endl;
    out << QStringLiteral("Odpracovaný počet minut: %1").arg(k->workedMinutes) << Qt::endl;
    // KORKO comes in thousandths and prints with three decimals, so 1234 gives 1,234.
    out << QStringLiteral("KORKO: %1").arg(decimal(Ratio(k->korkoThousandths(), 1000), 3)) << Qt::endl;
    // A group without a code prints `-` in its place.
    for (const StatGroupRow& g : f->groups)
        out << QStringLiteral("Skupina %1 %2: %3")
                   .arg(g.code.isEmpty() ? QStringLiteral("-") : g.code, g.name)
                   .arg(g.count)
            << Qt::endl;
    out << QStringLiteral("Celkem výkonů: %1, z toho vybrané: %2").arg(f->groupsTotal).arg(f->selectedGroups)
        << Qt::endl;
    // The diagnosis table is printed as semicolon-separated lines under this header. It ends with
    // a totals line whose diagnosis columns are empty.
    out << QStringLiteral("Řádek;DiagOd;DiagDo;Obsah;Muži;Ženy;Noví;Celkem") << Qt::endl;
    for (const StatDiagRow& r : f->diagnoses)
        out << QStringList{r.line,
                           r.from,
                           r.to,
                           r.name,
                           QString::number(r.men),
                           QString::number(r.women),
                           QString::number(r.fresh),
                           QString::number(r.total)}
                   .join(QLatin1Char(';'))
            << Qt::endl;
    out << QStringLiteral("Celkem;;;;%1;%2;%3;%4").arg(f->men).arg(f->women).arg(f->fresh).arg(f->total)
        << Qt::endl;
    out << QStringLiteral("Počet pacientů: %1").arg(f->patients) << Qt::endl;
    return 0;
}

int limit(AdminContext& c, const QStringList& arguments)
{
    // --kn4 is a flag: only its presence counts, and it carries no value.
    const auto o = options(
        arguments, {QStringLiteral("--facility"), QStringLiteral("--insurer"), QStringLiteral("--type")},
        {QStringLiteral("--kn4")});
    if (!o)
        return c.fail(o.message());
    const QString facility = facilityOf(*o);
    if (facility.isEmpty())
        return c.fail(QStringLiteral("Chybí IČZ pracoviště (--facility)."));
    const auto insurer = o->find(QStringLiteral("--insurer"));
    if (insurer == o->end() || insurer->second.isEmpty())
        return c.fail(QStringLiteral("Chybí kód zdravotní pojišťovny (--insurer)."));
    const auto typeText = o->find(QStringLiteral("--type"));
    // The formula types in the order of their --type numbers, so `--type 3` selects the third
    // entry.
    const QStringList types = {QStringLiteral("2022 UV"), QStringLiteral("2022 KV"),
                               QStringLiteral("2021 UV"), QStringLiteral("2021 KV"),
                               QStringLiteral("2020 UV"), QStringLiteral("2020 KV"),
                               QStringLiteral("2019 UV")};
    bool ok = false;
    // An absent --type leaves ok false. It then fails with the same listing of the seven types as
    // a wrong number does.
    const int n = typeText == o->end() ? 0 : typeText->second.toInt(&ok);
    if (!ok || n < 1 || n > int(types.size()))
        return c.fail(QStringLiteral("Typ vzorce (--type) je číslo 1 až 7: %1.").arg([&] {
            QStringList listed;
            for (int i = 0; i < types.size(); ++i)
                listed << QStringLiteral("%1 = %2").arg(i + 1).arg(types[i]);
            return listed.join(QStringLiteral(", "));
        }()));
    Database db;
    if (!c.open(db))
        return 1;
    // The periods are those stored by the reimbursement window.
    const auto stored = ShbParameters::load(db, facility);
    if (!stored)
        return c.fail(stored.message());
    // The insurer code is taken as given. The four period dates come from the stored parameters,
    // not the command line, and the formula is parsed from the chosen type text.
    LimitInput in{facility,
                  insurer->second,
                  stored->referenceFrom,
                  stored->referenceTo,
                  stored->evaluatedFrom,
                  stored->evaluatedTo,
                  *LimitFormula::parse(types[n - 1]),
                  o->count(QStringLiteral("--kn4")) > 0};
    const auto r = LimitComputation(db, in).run();
    if (!r)
        return c.fail(r.message());
    QTextStream& out = c.out();
    // The description of the chosen formula heads the output.
    const LimitFormula& f = LimitFormula::of(in.type);
    out << f.description << Qt::endl;
    out << QStringLiteral("Referenční období: %1 - %2")
               .arg(in.referenceFrom.toString(QStringLiteral("dd.MM.yyyy")),
                    in.referenceTo.toString(QStringLiteral("dd.MM.yyyy")))
        << Qt::endl;
    out << QStringLiteral("Hodnocené období: %1 - %2")
               .arg(in.evaluatedFrom.toString(QStringLiteral("dd.MM.yyyy")),
                    in.evaluatedTo.toString(QStringLiteral("dd.MM.yyyy")))
        << Qt::endl;
    // Amounts from the computation are in haléř and print in koruna through kc.
    out << QStringLiteral("PUROo = %1").arg(kc(r->puroo)) << Qt::endl;
    out << QStringLiteral("UHRMr = %1").arg(kc(r->uhrmr)) << Qt::endl;
    out << QStringLiteral("UHRMh = %1").arg(kc(r->uhrmh)) << Qt::endl;
    out << QStringLiteral("POPzpoZ = %1").arg(r->popZpoZ) << Qt::endl;
    out << QStringLiteral("POPzpoMh = %1").arg(r->popZpoMh) << Qt::endl;
    out << QStringLiteral("POPrefZ = %1").arg(r->reference.popRefZ) << Qt::endl;
    out << QStringLiteral("PlusDG = %1").arg(r->plusDG) << Qt::endl;
    // s1, s2 and s3 are fractions; multiplied by 100 they print as percentages, e.g. 0.125 as
    // 12,50 %.
    out << QStringLiteral("s1 = %1 %, s2 = %2 %, s3 = %3 %")
               .arg(decimal(r->s1 * Ratio(100), 2), decimal(r->s2 * Ratio(100), 2),
                    decimal(r->s3 * Ratio(100), 2))
        << Qt::endl;
    // The four KN parts come in hundredths, so 150 prints as 1,50.
    out << QStringLiteral("KN = %1 + %2 + %3 + %4")
               .arg(decimal(Ratio(r->kn1, 100), 2), decimal(Ratio(r->kn2, 100), 2),
                    decimal(Ratio(r->kn3, 100), 2), decimal(Ratio(r->kn4, 100), 2))
        << Qt::endl;
    // F prints with five decimals.
    out << QStringLiteral("F = %1").arg(decimal(r->factor, 5)) << Qt::endl;
    out << QStringLiteral("MaxUhr = %1").arg(kc(r->maxUhr)) << Qt::endl;
    out << QStringLiteral("AktUhr = %1 (%2 %)").arg(kc(r->aktUhr), decimal(r->sharePercent, 2)) << Qt::endl;
    out << QStringLiteral("Zbývá = %1").arg(kc(r->remainder)) << Qt::endl;
    return 0;
}

} // namespace velmora::AdminStatsCommands
