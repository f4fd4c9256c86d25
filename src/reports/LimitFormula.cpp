/*
 * Holds the fixed table of reimbursement formulas, one per FormulaType, built on first use. It
 * also turns each formula's diagnosis sets into SQL and into the explanatory text shown to the
 * user. A diagnosis set has three-character group prefixes, inclusive ranges compared as strings,
 * and single codes. flagSql writes a case expression that is 1 when any of the given code columns
 * matches any of them, binding every code as a named parameter. of() picks a formula by using its
 * enum value as an index, and parse() picks one by its text.
 */
#include "reports/LimitFormula.h"

namespace velmora::reports {

namespace {

DiagnosisSet set(const char* groups, std::initializer_list<std::pair<const char*, const char*>> ranges,
                 const char* singles = "")
{
    DiagnosisSet s;
    // The lists are space-separated, and SkipEmptyParts turns an empty string into an empty list,
    // so "" means no groups or no singles.
    s.groups = QString::fromLatin1(groups).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const auto& [from, to] : ranges)
        s.ranges.emplace_back(QString::fromLatin1(from), QString::fromLatin1(to));
    s.singles = QString::fromLatin1(singles).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return s;
}

// Group prefixes shared by the selected sets of 2022 and 2021.
const char* const kInjuries = "S42 S44 S46 S49 S54 S64 S74 S84 S94";

std::vector<LimitFormula> build()
{
    const DiagnosisSet selected2022 =
        set(kInjuries, {{"G10", "G149"}, {"I60", "I699"}, {"T02", "T149"}, {"M410", "M419"}}, "M890 Q660");
    const DiagnosisSet additional2022 = set("C50 E83 F84 G20 G21 G22 G35 P07 P11 P13 P14 P94 Q05 Q36 R62 T90",
                                            {{"G231", "G239"}, {"G51", "G839"}});
    const DiagnosisSet excluded2022 = set("", {{"T02", "T149"}, {"M410", "M419"}}, "M890 Q660");
    const DiagnosisSet selected2021 = set(kInjuries, {{"G10", "G149"}, {"I60", "I699"}, {"T02", "T149"}});
    const DiagnosisSet additional2021 =
        set("C50 E83 F84 G20 G35 P07 P11 P13 P14 P94 Q05 Q36 R62 T90", {{"G51", "G839"}});
    const DiagnosisSet excludedT = set("", {{"T02", "T149"}});
    const DiagnosisSet selected2020 =
        set("R62 S42 S44 S46 S49 S54 S64 S74 S84 S94", {{"G10", "G149"}, {"I60", "I699"}, {"T02", "T149"}});
    const DiagnosisSet additional2020 = set("G20 G35 P07 P11 P13 P14 P94", {{"G51", "G839"}});
    // The 2019 formula's additional and excluded sets below are empty, so flagSql gives 0 for VD2
    // and VD3 under that formula.
    const DiagnosisSet selected2019 =
        set("G35 G20 I69 P07 P11 P13 P14 P94", {{"G51", "G839"}, {"T02", "T149"}});

    auto payment = [](int year) {
        return QStringLiteral("Výpočet dle Úhradové vyhlášky MZ pro rok %1").arg(year);
    };
    auto compensation = [](int year) {
        return QStringLiteral("Výpočet dle Kompenzační vyhlášky MZ pro rok %1").arg(year);
    };
    // of() indexes this vector by the enum's value, so the entries must stay in FormulaType's
    // order. The values after the description are positional and follow LimitFormula's member
    // order.
    return {
        {FormulaType::UV2022, QStringLiteral("2022 UV"), payment(2022), 85, false, 2, 2, 10, true, 7, 0, 113,
         selected2022, additional2022, excluded2022},
        {FormulaType::KV2022, QStringLiteral("2022 KV"), compensation(2022), 85, true, 2, 2, 10, true, 7, 0,
         113, selected2022, additional2022, excluded2022},
        {FormulaType::UV2021, QStringLiteral("2021 UV"), payment(2021), 81, false, 2, 2, 11, false, 7, 0, 105,
         selected2021, additional2021, excludedT},
        {FormulaType::KV2021, QStringLiteral("2021 KV"), compensation(2021), 81, true, 2, 2, 11, false, 7, 0,
         105, selected2021, additional2021, excludedT},
        {FormulaType::UV2020, QStringLiteral("2020 UV"), payment(2020), 83, false, 2, 2, 11, false, 4, 0, 105,
         selected2020, additional2020, excludedT},
        {FormulaType::KV2020, QStringLiteral("2020 KV"), compensation(2020), 96, true, 2, 2, 11, false, 4, 6,
         105, selected2020, additional2020, excludedT},
        {FormulaType::UV2019, QStringLiteral("2019 UV"), payment(2019), 81, false, 1, 1, 0, false, 0, 0, 104,
         selected2019, DiagnosisSet(), DiagnosisSet()},
    };
}

const std::vector<LimitFormula>& formulas()
{
    // A function-local static: built on the first call, then shared unchanged.
    static const std::vector<LimitFormula> all = build();
    return all;
}

} // namespace

const LimitFormula& LimitFormula::of(FormulaType type)
{
    // at() throws std::out_of_range for a value past the table's end.
    return formulas().at(static_cast<std::size_t>(type));
}

std::optional<FormulaType> LimitFormula::parse(const QString& text)
{
    // The trimmed input must equal a text exactly, including case and inner spacing; an unknown
    // text gives nullopt.
    for (const LimitFormula& f : formulas())
        if (f.text == text.trimmed())
            return f.type;
    return std::nullopt;
}

QStringList LimitFormula::listed()
{
    // The offered texts are fixed here, apart from the table, newest first.
    return {QStringLiteral("2022 UV"), QStringLiteral("2021 UV"), QStringLiteral("2021 KV"),
            QStringLiteral("2020 UV"), QStringLiteral("2020 KV"), QStringLiteral("2019 UV")};
}

QString LimitFormula::descriptionText()
{
    auto hundredths = [](int v) {
        // Values are kept in hundredths and printed with a decimal comma: 113 prints as "1,13" and
        // 7 as "0,07".
        return QStringLiteral("%1,%2").arg(v / 100).arg(v % 100, 2, 10, QLatin1Char('0'));
    };
    auto setText = [](const DiagnosisSet& set) {
        QStringList parts = set.groups;
        for (const auto& [from, to] : set.ranges)
            parts << from + QLatin1Char('-') + to;
        parts << set.singles;
        // A set with no groups, ranges or singles shows as "(žádné)".
        return parts.isEmpty() ? QStringLiteral("(žádné)") : parts.join(QStringLiteral(", "));
    };
    QStringList lines;
    for (const LimitFormula& f : formulas()) {
        // Compensation formulas print the larger of the two patient counts, as evaluatedStep
        // computes it.
        const QString n =
            f.compensation ? QStringLiteral("max(POPzpoZ, POPrefZ)") : QStringLiteral("POPzpoZ");
        lines
            << f.text + QStringLiteral(" - ") + f.description
            << QStringLiteral("  MaxUhr = (KN + %1) x (%2 x PUROo + max(POPzpoMh x PUROo, UHRMh - UHRMr))")
                   .arg(hundredths(f.constant), n)
            << QStringLiteral("  Hodnota bodu %1 Kč").arg(hundredths(f.pointValue)) +
                   (f.raise > 0 ? QStringLiteral(", při s3 > 5 % navýšena o %1 Kč").arg(hundredths(f.raise))
                                : QString()) +
                   (f.higherRaise > 0
                        ? QStringLiteral(" (při s3 > 7 % o %1 Kč)").arg(hundredths(f.higherRaise))
                        : QString())
            << QStringLiteral("  KN1 = %1 při s1 < 50 % (výkony 21113, 21115, 21315)").arg(hundredths(f.kn1))
            << QStringLiteral("  KN2 = %1 při s2 > 14 % (výkony 21221, 21415)").arg(hundredths(f.kn2))
            << QStringLiteral("  KN3 = %1 při s3 > 5 %").arg(hundredths(f.kn3))
            << QStringLiteral("  KN4 = %1 při doložení celoživotního vzdělávání")
                   .arg(hundredths(f.kn4Allowed ? 2 : 0))
            << QStringLiteral("  VD1 vybrané diagnózy: ") + setText(f.selected)
            << QStringLiteral("  VD2 přídatné diagnózy: ") + setText(f.additional)
            << QStringLiteral("  VD3 vybrané diagnózy mimo KN3: ") + setText(f.excluded) << QString();
    }
    lines << QStringLiteral("PUROo  - Průměrná úhrada na pojištěnce v referenčním období (VD2=0)")
          << QStringLiteral("UHRMr  - Úhrada mimořádně nákladných pojištěnců v referenčním období")
          << QStringLiteral("UHRMh  - Úhrada mimořádně nákladných pojištěnců v hodnoceném období")
          << QStringLiteral("POPzpoZ - Počet pojištěnců hodnoceného období bez mimořádně nákladných a bez "
                            "přídatné diagnózy")
          << QStringLiteral("POPrefZ - Totéž za referenční období")
          << QStringLiteral("POPzpoMh - Počet mimořádně nákladných pojištěnců")
          << QStringLiteral("PlusDG - Počet pojištěnců s přídatnou diagnózou")
          << QStringLiteral("RC     - Rodné číslo pojištěnce")
          << QStringLiteral("VD1    - Pojištěnec se žádankou s vybranou diagnózou 1=Ano / 0=Ne")
          << QStringLiteral("VD2    - Pojištěnec se žádankou s přídatnou diagnózou 1=Ano / 0=Ne")
          << QStringLiteral("VD3    - Pojištěnec s vybranou diagnózou mimo KN3 1=Ano / 0=Ne")
          << QStringLiteral("Počet  - Počet provedených výkonů") << QStringLiteral("Body   - Počet bodů")
          << QStringLiteral("Kc     - Úhrada v Kč") << QStringLiteral("KN1    - Počet výkonů pro KN1")
          << QStringLiteral("KN2    - Počet výkonů pro KN2")
          << QStringLiteral("MNPac  - Mimořádně nákladný pojištěnec 1=Ano / 0=Ne") << QString()
          << QStringLiteral("! Výpočet je pouze informativní !");
    return lines.join(QLatin1Char('\n'));
}

QString LimitFormula::flagSql(const DiagnosisSet& set, const QString& prefix, SqlParams& params,
                              const QStringList& codes)
{
    // An empty set yields the constant 0, so the flag is always 0 and no parameters are bound.
    if (set.isEmpty())
        return QStringLiteral("0");
    QStringList perColumn;
    int column = 0;
    for (const QString& code : codes) {
        // Names are unique per set and code column. Prefix "a" with column 0 gives ":ac0", then
        // ":ac0g1" for the second group, ":ac0r0a" and ":ac0r0b" for the first range, and ":ac0s0"
        // for the first single. Each column binds its own copy of every code.
        const QString p = QStringLiteral(":%1c%2").arg(prefix).arg(column++);
        QStringList tests;
        if (!set.groups.isEmpty()) {
            QStringList names;
            for (int i = 0; i < set.groups.size(); ++i) {
                names << QStringLiteral("%1g%2").arg(p).arg(i);
                params.insert(names.last(), set.groups[i]);
            }
            // Groups match on the first three characters, so "G12" covers both "G120" and "G129".
            tests << QStringLiteral("substr(%1,1,3) in (%2)").arg(code, names.join(QLatin1Char(',')));
        }
        for (std::size_t i = 0; i < set.ranges.size(); ++i) {
            const QString from = QStringLiteral("%1r%2a").arg(p).arg(i);
            const QString to = QStringLiteral("%1r%2b").arg(p).arg(i);
            params.insert(from, set.ranges[i].first);
            params.insert(to, set.ranges[i].second);
            // Ranges compare whole strings, inclusive at both ends. "G600" lies between "G51" and
            // "G839", while "G84" sorts after "G839" and falls outside.
            tests << QStringLiteral("(%1>=%2 and %1<=%3)").arg(code, from, to);
        }
        if (!set.singles.isEmpty()) {
            QStringList names;
            for (int i = 0; i < set.singles.size(); ++i) {
                names << QStringLiteral("%1s%2").arg(p).arg(i);
                params.insert(names.last(), set.singles[i]);
            }
            tests << QStringLiteral("%1 in (%2)").arg(code, names.join(QLatin1Char(',')));
        }
        perColumn << tests.join(QStringLiteral(" or "));
    }
    // The tests within a column and the columns themselves are joined with or, so one matching
    // diagnosis in any column sets the flag to 1.
    return QStringLiteral("case when %1 then 1 else 0 end").arg(perColumn.join(QStringLiteral(" or ")));
}

} // namespace velmora::reports
