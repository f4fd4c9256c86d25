/*
 * Describes the six overview pages: their tab order, Czech titles and key fields, and the columns
 * each shows with the kind that drives display and export. named() matches a typed name against
 * the titles, ignoring diacritics and letter case. columns() drops the points column from the
 * procedures page for users without full access, and adds a points column to the summary only with
 * full access. The export finds each column's field in the statement's result by name.
 */
#include "reports/overview/OverviewPages.h"

namespace velmora {

namespace {

using C = ColumnKind;

// Splits each letter into its base and accent marks (NFD), then drops the non-spacing marks:
// "Žádanky" becomes "Zadanky" and "Sumář" becomes "Sumar".
QString withoutDiacritics(const QString& text)
{
    QString folded = text.normalized(QString::NormalizationForm_D);
    folded.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return folded;
}

} // namespace

const std::vector<OverviewPage>& OverviewPages::all()
{
    // The tab order; named() also searches in this order.
    static const std::vector<OverviewPage> pages = {OverviewPage::Patients, OverviewPage::Referrals,
                                                    OverviewPage::Procedures, OverviewPage::Batches,
                                                    OverviewPage::Invoices, OverviewPage::Summary};
    return pages;
}

QString OverviewPages::title(OverviewPage page)
{
    switch (page) {
    case OverviewPage::Patients: return QStringLiteral("Pacienti");
    case OverviewPage::Referrals: return QStringLiteral("Žádanky");
    case OverviewPage::Procedures: return QStringLiteral("Výkony");
    case OverviewPage::Batches: return QStringLiteral("Dávky");
    case OverviewPage::Invoices: return QStringLiteral("Faktury");
    case OverviewPage::Summary: return QStringLiteral("Sumář");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

// Only the typed name is trimmed: " ŽÁDANKY ", "zadanky" and "Žádanky" all give Referrals.
std::optional<OverviewPage> OverviewPages::named(const QString& name)
{
    const QString wanted = withoutDiacritics(name.trimmed());
    for (OverviewPage page : all())
        if (withoutDiacritics(title(page)).compare(wanted, Qt::CaseInsensitive) == 0)
            return page;
    return std::nullopt;
}

// The points columns on other pages are handled in columns(), not here.
bool OverviewPages::isFinancial(OverviewPage page)
{
    return page == OverviewPage::Batches || page == OverviewPage::Invoices;
}

QString OverviewPages::keyField(OverviewPage page)
{
    switch (page) {
    case OverviewPage::Patients: return QStringLiteral("IDPacienta");
    case OverviewPage::Referrals: return QStringLiteral("IDZadanky");
    case OverviewPage::Procedures: return QStringLiteral("IDVykonu");
    case OverviewPage::Batches: return QStringLiteral("IDDavky");
    case OverviewPage::Invoices: return QStringLiteral("IDFaktury");
    // The summary has no key field, so it gets an empty string.
    case OverviewPage::Summary: return {};
    }
    return {};
}

// The order of the entries is the order in which columns are shown and written.
std::vector<OverviewColumn> OverviewPages::columns(OverviewPage page, bool fullAccess)
{
    switch (page) {
    case OverviewPage::Patients:
        return {{"CeleJmeno", "Jméno", C::Text},       {"RC", "RČ", C::Text},
                {"KodZP", "Kód ZP", C::Text},          {"TypPoj", "TP", C::Text},
                {"DatNar", "Datum narození", C::Date}, {"Vek", "Věk", C::Integer},
                {"Telefon", "Telefon", C::Text}};
    case OverviewPage::Referrals:
        return {{"VICZ", "IČZ", C::Text},
                {"DatumZad", "Datum žádanky", C::Date},
                {"RC", "RČ", C::Text},
                {"CeleJmeno", "Jméno", C::Text},
                {"LekarICZ", "IČZ lékaře", C::Text},
                {"Odbornost", "Odb", C::Text},
                {"GarantICZ", "IČZ garanta", C::Text},
                {"KodZP", "Kód ZP", C::Text},
                {"DiagZakl", "Diagnóza", C::Text},
                {"Diag1", "Diagnóza 1", C::Text},
                {"Diag2", "Diagnóza 2", C::Text},
                {"Diag3", "Diagnóza 3", C::Text},
                {"PristiReh", "Pokračování rehabilitace", C::DateTime},
                {"KodPrac", "Pracovník", C::Text},
                {"Uzavrena", "Uzavřena", C::Flag},
                {"UzavTisk", "Tisk uzavření", C::Flag}};
    case OverviewPage::Procedures: {
        // With full access there are 14 columns; without it there are 13, with Body removed.
        std::vector<OverviewColumn> c = {
            {"VICZ", "IČZ", C::Text},       {"Datum", "Datum", C::Date},   {"RC", "RČ", C::Text},
            {"DatumZad", "Datum žádanky", C::Date}, {"KodZP", "Kód ZP", C::Text}, {"Poradi", "Pořadí", C::Text},
            {"Vykon", "Výkon", C::Text},    {"Pocet", "Počet", C::Integer}, {"Minuty", "Minuty", C::Integer},
            {"Body", "Body", C::Integer},   {"RHPrac", "Pracovník", C::Text}, {"Davka", "Dávka", C::Text},
            {"VTypD", "Typ D", C::Integer}, {"Doklad", "Doklad", C::Text}};
        if (!fullAccess)
            std::erase_if(c, [](const OverviewColumn& col) { return col.field == QLatin1String("Body"); });
        return c;
    }
    // The financial pages list their columns whatever fullAccess says; the engine leaves them
    // closed without full access.
    case OverviewPage::Batches:
        return {{"ICZ", "IČZ", C::Text},          {"Davka", "Dávka", C::Text},
                {"Druh", "Typ", C::Text},          {"Datum", "Datum", C::Date},
                {"KodZP", "Kód ZP", C::Text},      {"TypPoj", "TP", C::Text},
                {"Vykony", "Výkony", C::Integer},  {"Minuty", "Minuty", C::Integer},
                {"Body", "Body", C::Integer},      {"HodBodu", "Hodnota bodu", C::Amount},
                {"HodKc", "Kč", C::Amount},        {"Faktura", "Fakturováno", C::Flag},
                {"CisFa", "Číslo faktury", C::Text}};
    case OverviewPage::Invoices:
        return {{"ICZ", "IČZ", C::Text},                 {"CisFa", "Číslo faktury", C::Text},
                {"Davka", "Dávka", C::Text},             {"TypPoj", "TP", C::Text},
                {"KodZP", "Kód ZP", C::Text},            {"ZkratZP", "Pojišťovna", C::Text},
                {"DatumVyst", "Vystavena", C::Date},     {"DatumOdes", "Odeslána", C::Date},
                {"DatumSplat", "Splatná", C::Date},      {"CelkBody", "Body", C::Integer},
                {"HodBodu", "Hodnota bodu", C::Amount},  {"Celkem", "Celkem Kč", C::Amount},
                {"Uhrada", "Úhr", C::Flag}};
    case OverviewPage::Summary: {
        // Three columns, or four with the points added for full access.
        std::vector<OverviewColumn> c = {{"RC", "RČ *", C::Text},
                                         {"CeleJmeno", "Jméno *", C::Text},
                                         {"Pocet", "Počet *", C::Integer}};
        if (fullAccess)
            c.push_back({"Body", "Body *", C::Integer});
        return c;
    }
    }
    return {};
}

} // namespace velmora
