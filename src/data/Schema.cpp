/*
 * Holds the database schema as one catalogue: tables with their columns, keys and version bounds,
 * plus foreign keys, unique constraints, indexes, the tables that keep history and the rows a new
 * database starts with. Columns and tables carry the version they appear from, and columns the
 * version they are gone before, so columnsAt, primaryKeyAt and column give a table's shape at any
 * stored version. Each catalogue is built on first use into a function-local static and returned
 * by reference, so the pointers returned by table, column and foreignKey stay valid for the whole
 * run. Names are matched case-insensitively, and canonicalName gives back the catalogue's
 * spelling.
 */
#include "data/Schema.h"

namespace velmora::Schema {

namespace {

// Col is a Column with chainable setters, so each column fits in one expression such as
// C("Doklad", 7).from(9).byDefault(...); since and until keep their Column defaults unless from or
// before sets them.
struct Col : Column
{
    // s is the width for character types and the precision for Decimal; sc matters only for
    // Decimal.
    Col(QString n, Type t, int s = 0, int sc = 0)
    {
        name = std::move(n);
        type = t;
        size = s;
        scale = sc;
    }
    // from and before only store since and until; Column::existsAt is what reads them.
    Col& from(int version)
    {
        since = version;
        return *this;
    }
    Col& before(int version)
    {
        until = version;
        return *this;
    }
    // Stores the column's default, for example 0 for PorD and seven zeros for Doklad in Vykony.
    Col& byDefault(QVariant value)
    {
        defaultValue = std::move(value);
        return *this;
    }
    Col& required()
    {
        notNull = true;
        return *this;
    }
};

// One builder per column type: only C, V and N take a width, N also a scale, and an ID column is
// always required.
Col C(const QString& n, int width) { return Col(n, Type::Char, width); }
Col V(const QString& n, int width) { return Col(n, Type::Varchar, width); }
Col T(const QString& n) { return Col(n, Type::Text); }
Col I(const QString& n) { return Col(n, Type::Int); }
Col B(const QString& n) { return Col(n, Type::Bit); }
Col D(const QString& n) { return Col(n, Type::DateTime); }
Col N(const QString& n, int precision, int scale) { return Col(n, Type::Decimal, precision, scale); }
Col ID(const QString& n) { return Col(n, Type::Identity).required(); }

// A table defaults to the oldest version, so only tables added later pass since; an empty key list
// leaves the table without a primary key.
Table make(QString name, std::initializer_list<Col> cols, QStringList key = {}, int since = kOldestVersion)
{
    Table t;
    t.name = std::move(name);
    for (const Col& c : cols)
        t.columns.push_back(c);
    t.primaryKey = std::move(key);
    t.since = since;
    // Every key column is made NOT NULL whatever its builder set; QStringList::contains matches
    // case-sensitively here, so key names must be spelled as the columns are.
    for (Column& c : t.columns)
        if (t.primaryKey.contains(c.name))
            c.notNull = true;
    return t;
}

// tables() keeps this order, and table() returns the first match in it.
std::vector<Table> buildTables()
{
    // A column whose width changed is listed twice under one name, one copy bounded by before(n)
    // and one by from(n), and the bounds choose between them at each version: Pacienti's Telefon
    // is 20 wide with before(5) and 30 wide with from(5).
    return {
        make(QStringLiteral("Pacienti"),
             {ID("IDPacienta"), C("RC", 10), V("Titul", 6), V("Prijmeni", 20), V("Jmeno", 15), V("Ulice", 40),
              V("Misto", 40), C("PSC", 5), D("DatNar"), C("KodZP", 3), C("TypPoj", 1).from(7),
              V("Telefon", 20).before(5), V("Telefon", 30).from(5), V("Mail", 30).before(5),
              V("Mail", 40).from(5), T("Poznamka"), B("Blok")},
             {"IDPacienta"}),
        make(QStringLiteral("Zadanky"),
             {ID("IDZadanky"), I("PKPacienta"), C("Zadanka", 7), C("RC", 10), B("Novy"), C("KodZP", 3),
              C("ICZ", 8).before(3), C("LekarICZ", 8).from(3), C("GarantICZ", 8), D("DatumZad"),
              C("DiagZakl", 5), V("Diag1", 5), V("Diag2", 5), V("Diag3", 5), D("ZacatekReh"), D("KonecReh"),
              D("PristiReh"), D("KontrolaDL"), C("KodPrac", 2), B("Uzavrena"), D("UzavDne"), B("UzavTisk"),
              T("PopisDL"), T("DoporDL"), T("KomentRP")},
             {"IDZadanky"}),
        make(QStringLiteral("Vykony"),
             {ID("IDVykonu"), I("PKPacienta"), I("PKZadanky"), C("KodZP", 3), C("Zadanka", 7), C("Poradi", 3),
              D("Datum"), C("Vykon", 5), I("Pocet"), I("JMinuty"), I("JBody"), C("RHPrac", 2), I("PKDavky"),
              I("PorD").byDefault(0), C("Davka", 6), C("Doklad", 7).from(9).byDefault(QStringLiteral("0000000")),
              V("Poznamka", 40), T("Koment")},
             {"IDVykonu"}),
        make(QStringLiteral("DavkyZP"),
             {ID("IDDavky"), C("ICZ", 8).from(3), C("Davka", 6), C("KodZP", 3), C("TypPoj", 1).from(7),
              C("Druh", 1), D("Datum"), I("Vykony"), I("Minuty"), I("Body"), N("HodBodu", 4, 2), B("Faktura"),
              C("CisFa", 6)},
             {"IDDavky"}),
        make(QStringLiteral("Faktury"),
             {ID("IDFaktury"), C("CisFa", 6), C("Davka", 6), C("ICZ", 8).from(3), C("KodZP", 3),
              V("ZkratZP", 6), V("NazevZP", 40), V("DodNazZP", 40), V("UliceZP", 40), V("MistoZP", 40),
              C("PSCZP", 5), D("DatumVyst"), D("DatumOdes"), D("DatumSplat"), I("CelkBody"),
              N("HodBodu", 4, 2), N("Celkem", 9, 2), V("Polozka", 70), T("Zaver"), B("Uhrada")},
             {"IDFaktury"}),
        make(QStringLiteral("Lekari"),
             {C("ICZ", 8), V("Titul", 6), V("Prijmeni", 20), V("Jmeno", 15), V("Telefon", 20).before(5),
              V("Telefon", 30).from(5), V("Mail", 40), C("Odbornost", 3), B("Platnost")},
             {"ICZ"}),
        make(QStringLiteral("ZdrPoj"),
             {C("KodZP", 3), C("KodOkr", 4), V("Zkratka", 6), V("Nazev", 40), V("DodNaz", 40), V("Ulice", 40),
              V("Misto", 40), C("PSC", 5), V("KontOsoba", 20).before(5), V("KontOsoba", 30).from(5),
              V("Telefon", 20).before(5), V("Telefon", 30).from(5), V("Mail", 40), N("HodBodu", 4, 2),
              I("KcMaxRc").from(15).byDefault(0), C("KcMaxRok", 4).from(15), C("FaVP", 1).from(18)},
             {"KodZP"}),
        make(QStringLiteral("Diagnozy"), {C("KodDiag", 5), V("Nazev", 25), T("Popis")}, {"KodDiag"}),
        make(QStringLiteral("Odbornost"), {C("KodOdb", 3), V("Nazev", 60)}, {"KodOdb"}),
        make(QStringLiteral("OdborP"), {C("KodOdb", 3)}, {"KodOdb"}),
        make(QStringLiteral("VykDist"),
             {C("Vykon", 5), I("Minuty"), I("Body"), C("Odbornost", 3), D("PlatOd"), T("Popis")}),
        make(QStringLiteral("VykUziv"),
             {C("Vykon", 5), C("Odbornost", 3), I("Minuty"), I("Body"), I("Max1"), I("Poc1"), C("Obd1", 1),
              I("Max2"), I("Poc2"), C("Obd2", 1), N("KfC", 9, 5), N("KfJ", 9, 5), C("Vykaz", 3), T("Popis")},
             {"Vykon"}),
        make(QStringLiteral("VykZakaz"), {C("KodZP", 3), C("Vykon", 5)}, {"KodZP", "Vykon"}),
        // Passwords hold Argon2id hash strings, hence the width.
        make(QStringLiteral("Pracov"),
             {C("Kod", 2), V("Titul", 6), V("Prijmeni", 20), V("Jmeno", 15), C("Odbornost", 3), C("TypF", 1),
              C("ICZ", 8).from(3), C("SmlPrac", 8), V("Heslo", 10).before(18), V("Heslo", 128).from(18),
              C("UzP", 1), I("Barva")},
             {"Kod"}),
        // IDParam gives the facilities their stable order (the first row is the practice itself). Older
        // databases had no key here; the last upgrade step numbers their rows in stored order.
        make(QStringLiteral("Param"),
             {ID("IDParam").from(18), V("Nazev", 40), V("DodNaz", 40), V("Ulice", 40), V("Misto", 40), C("PSC", 5),
              V("ICO", 10), V("DIC", 12), V("Banka", 30), V("Ucet", 25), V("Osoba", 30), V("Telefon", 30),
              V("Mail", 40), N("PocetPrac", 3, 1).before(4), N("PocetPrac", 4, 2).from(4), C("SmlZariz", 8),
              C("SmlPrac", 8), C("SmlOdb", 3), C("Faktura", 6), T("ZapOR"), D("VykD"), D("VykU"), D("Archiv"),
              V("Cesta", 100), V("Heslo", 10).before(18), V("Heslo", 128).from(18), C("TypKarty", 1).from(12),
              C("PDuplex", 1).from(16), C("FaVP", 1).from(17)},
             {"IDParam"}),
        make(QStringLiteral("PSC"), {V("PSC", 6), V("Misto", 40)}),
        make(QStringLiteral("TextKom"), {I("Poradi"), T("Komentar")}),
        make(QStringLiteral("TypPoj"), {C("KodTP", 1), V("NazevTP", 40)}, {"KodTP"}, 7),
        make(QStringLiteral("StatVyk"), {C("Zkratka", 3), V("Nazev", 25), I("Pocet")}),
        make(QStringLiteral("StatDiag"),
             {C("DiagOd", 5), C("DiagDo", 5), C("Radek", 2), V("Nazev", 40), I("MPocet"), I("ZPocet"),
              I("NPocet"), I("CPocet")}),
        make(QStringLiteral("VerDat"), {I("VerDat")}),
        make(QStringLiteral("Vyber"),
             {C("RCPac", 10), B("Novy").from(14), I("VekOd"), I("VekDo"), C("Pohlavi", 1), C("KodZP", 3),
              C("TypPoj", 1).from(7), C("ICZ", 8).from(3), C("ICZOL", 8), C("OdbOL", 3), C("ICZGL", 8),
              C("Diag", 5), C("Vykon", 5), C("Doklad", 7).from(9), D("DatOd"), D("DatDo"), D("DatPokr"),
              C("ZadUz", 1), C("Davka", 6), C("Druh", 1), D("DatDavky"), D("Splatnost"), C("Faktura", 1),
              C("Uhrazeno", 1), C("RhP", 2), T("AText").from(11), T("CText"), T("PText"), I("KPrDny"),
              I("KHodDen"), I("KSumMin"), I("SVVyk"), I("SPPac"), I("Pocet").from(13), I("Body").from(13)}),
        make(QStringLiteral("VykOpr"),
             {I("IDVykonu"), I("PKPacienta"), I("PKZadanky"), C("KodZP", 3), C("Poradi", 3), C("Vykon", 5),
              D("Datum"), I("Pocet"), I("JMinuty"), I("JBody"), C("RHPrac", 2), I("PKDavky"), I("PorD"),
              C("Davka", 6), C("Doklad", 7).from(9), C("RC", 10).from(7), C("TypPoj", 1).from(7),
              C("ICZ", 8).before(3), C("LekarICZ", 8).from(3), C("GarantICZ", 8), C("DiagZakl", 5),
              V("Diag1", 5), V("Diag2", 5), D("Zmena"), C("Kdo", 3).from(9)}),
        make(QStringLiteral("VypDav"),
             {C("KodZP", 3), C("KodOkr", 4), V("Zkratka", 6), V("Nazev", 40), N("HodBodu", 4, 2), B("NVyber"),
              I("NPocet"), I("NMinuty"), I("NBody"), N("NHodKc", 11, 2), B("OVyber"), I("OPocet"),
              I("OMinuty"), I("OBody"), N("OHodKc", 11, 2)}),
        make(QStringLiteral("VykDokl"), {I("PKVykonu"), C("Davka", 6), C("Doklad", 7)}, {"PKVykonu"}, 9),
        make(QStringLiteral("UlozPar1"),
             {C("SHB_ICZ", 8), C("SHB_ZP", 3), D("SHB_DatOdRo"), D("SHB_DatDoRo"), D("SHB_DatOdHo"),
              D("SHB_DatDoHo")},
             {}, 8),
        make(QStringLiteral("UlozPar2"), {C("SHB_ICZ", 8), I("SHB_PBRo"), I("SHB_PORo"), I("SHB_POHo")}, {}, 8),
        make(QStringLiteral("FakDav"), {C("CisFa", 6), C("Davka", 6), C("TypPoj", 1).from(7)}),
        // One row per insert, change or delete of a row of the tables that keep their history: who (the
        // staff member logged in, "admin" for velmora-admin) on which workstation, when, and the changed
        // columns with their old and new values as JSON {"Column": [old, new]}. Pacient ties referrals
        // and procedures to their patient even after they are deleted.
        make(QStringLiteral("Historie"),
             {ID("IDHistorie"), V("Tabulka", 20), I("Klic"), I("Pacient"), C("Akce", 1), V("Kdo", 40),
              V("Stanice", 64), D("Cas"), T("Zmeny")},
             {"IDHistorie"}, kHistoryVersion),
    };
}

} // namespace

// Copies the columns that exist at version, in declaration order; for a column listed twice,
// existsAt decides which copy is kept.
std::vector<Column> Table::columnsAt(int version) const
{
    std::vector<Column> result;
    for (const Column& c : columns)
        if (c.existsAt(version))
            result.push_back(c);
    return result;
}

// Returns the key only when every key column exists at that version, otherwise none: Param's
// IDParam is declared from(18), so at earlier versions Param has no primary key here.
QStringList Table::primaryKeyAt(int version) const
{
    for (const QString& key : primaryKey)
        if (!column(key, version))
            return {};
    return primaryKey;
}

// Returns the first column that both exists at version and matches case-insensitively; the pointer
// refers into the static catalogue.
const Column* Table::column(const QString& wanted, int version) const
{
    for (const Column& c : columns)
        if (c.existsAt(version) && c.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const std::vector<Table>& tables()
{
    // Built once, on the first call; the initialisation of a function-local static is thread-safe,
    // and every later call returns the same vector.
    static const std::vector<Table> all = buildTables();
    return all;
}

// Linear, case-insensitive search; null for an unknown name.
const Table* table(const QString& name)
{
    for (const Table& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Each entry names the constraint, the referencing table and column, the referenced table and
// column, and its first version; three of the five exist only from version 4.
const std::vector<ForeignKey>& foreignKeys()
{
    static const std::vector<ForeignKey> all = {
        {QStringLiteral("PKIDZadPac"), QStringLiteral("Zadanky"), QStringLiteral("PKPacienta"),
         QStringLiteral("Pacienti"), QStringLiteral("IDPacienta"), kOldestVersion},
        {QStringLiteral("PKIDVykZad"), QStringLiteral("Vykony"), QStringLiteral("PKZadanky"),
         QStringLiteral("Zadanky"), QStringLiteral("IDZadanky"), kOldestVersion},
        {QStringLiteral("ZadLekar"), QStringLiteral("Zadanky"), QStringLiteral("LekarICZ"), QStringLiteral("Lekari"),
         QStringLiteral("ICZ"), 4},
        {QStringLiteral("ZadZP"), QStringLiteral("Zadanky"), QStringLiteral("KodZP"), QStringLiteral("ZdrPoj"),
         QStringLiteral("KodZP"), 4},
        {QStringLiteral("VykZP"), QStringLiteral("Vykony"), QStringLiteral("KodZP"), QStringLiteral("ZdrPoj"),
         QStringLiteral("KodZP"), 4},
    };
    return all;
}

// Case-insensitive search by constraint name; null when none matches.
const ForeignKey* foreignKey(const QString& name)
{
    for (const ForeignKey& fk : foreignKeys())
        if (fk.name.compare(name, Qt::CaseInsensitive) == 0)
            return &fk;
    return nullptr;
}

// Unique constraints with their table and columns: no two Param rows share a SmlZariz, and no two
// patients an RC.
const std::vector<Unique>& uniques()
{
    static const std::vector<Unique> all = {
        {QStringLiteral("SmlZariz"), QStringLiteral("Param"), {QStringLiteral("SmlZariz")}, kOldestVersion},
        {QStringLiteral("UQPacientiRC"), QStringLiteral("Pacienti"), {QStringLiteral("RC")}, kOldestVersion},
    };
    return all;
}

// Indexes carry no version bounds; the covering ones list every column their queries read, so
// those queries can be answered from the index.
const std::vector<Index>& indexes()
{
    static const std::vector<Index> all = {
        {QStringLiteral("IXVykonyZadanka"), QStringLiteral("Vykony"), {QStringLiteral("PKZadanky")}},
        {QStringLiteral("IXVykonyPacient"), QStringLiteral("Vykony"),
         {QStringLiteral("PKPacienta"), QStringLiteral("Vykon"), QStringLiteral("Datum")}},
        {QStringLiteral("IXVykonyDatum"), QStringLiteral("Vykony"), {QStringLiteral("Datum")}},
        {QStringLiteral("IXVykonyVykonDatum"), QStringLiteral("Vykony"),
         {QStringLiteral("Vykon"), QStringLiteral("Datum")}},
        {QStringLiteral("IXVykonyDavka"), QStringLiteral("Vykony"), {QStringLiteral("PKDavky")}},
        {QStringLiteral("IXVykonyDoklad"), QStringLiteral("Vykony"),
         {QStringLiteral("Davka"), QStringLiteral("Doklad")}},
        {QStringLiteral("IXZadankyPacient"), QStringLiteral("Zadanky"), {QStringLiteral("PKPacienta")}},
        // The overview: a document alone (the document chain), the referrals page in its order of dates.
        {QStringLiteral("IXVykonyCisloDokladu"), QStringLiteral("Vykony"), {QStringLiteral("Doklad")}},
        {QStringLiteral("IXZadankyDatum"), QStringLiteral("Zadanky"), {QStringLiteral("DatumZad")}},
        {QStringLiteral("IXPacientiJmeno"), QStringLiteral("Pacienti"),
         {QStringLiteral("Prijmeni"), QStringLiteral("Jmeno")}},
        // The card's list in its whole order: a search stops at its first match and the list opens
        // without sorting every patient (PostgreSQL; SQLite's indexes end with the key already).
        {QStringLiteral("IXPacientiSeznam"), QStringLiteral("Pacienti"),
         {QStringLiteral("Prijmeni"), QStringLiteral("Jmeno"), QStringLiteral("IDPacienta")}},
        // The statistics and the reimbursement cap: a facility's procedures of a period (its staff codes,
        // the date) with every column their sums read, so the sums never visit the table. Without PKDavky,
        // which billing changes on every row.
        {QStringLiteral("IXVykonyPracDatum"), QStringLiteral("Vykony"),
         {QStringLiteral("RHPrac"), QStringLiteral("Datum"), QStringLiteral("KodZP"), QStringLiteral("Vykon"),
          QStringLiteral("Pocet"), QStringLiteral("JMinuty"), QStringLiteral("JBody"), QStringLiteral("PKPacienta"),
          QStringLiteral("PKZadanky")}},
        // The statistical report: a facility's referrals of a period with every column it counts by.
        {QStringLiteral("IXZadankyPracDatum"), QStringLiteral("Zadanky"),
         {QStringLiteral("KodPrac"), QStringLiteral("DatumZad"), QStringLiteral("KodZP"), QStringLiteral("Uzavrena"),
          QStringLiteral("DiagZakl"), QStringLiteral("Novy"), QStringLiteral("RC"), QStringLiteral("PKPacienta")}},
        {QStringLiteral("IXVykDistVykon"), QStringLiteral("VykDist"), {QStringLiteral("Vykon")}},
        {QStringLiteral("IXHistorieKlic"), QStringLiteral("Historie"), {QStringLiteral("Tabulka"), QStringLiteral("Klic")}},
        {QStringLiteral("IXHistoriePacient"), QStringLiteral("Historie"), {QStringLiteral("Pacient")}},
        {QStringLiteral("IXHistorieCas"), QStringLiteral("Historie"), {QStringLiteral("Cas")}},
    };
    return all;
}

// History is kept only from kHistoryVersion on, and only for the five listed tables; the
// comparison is case-sensitive, against the catalogue's own spelling of the table name.
bool keepsHistory(const Table& table, int version)
{
    static const QStringList kept = {QStringLiteral("Pacienti"), QStringLiteral("Zadanky"), QStringLiteral("Vykony"),
                                     QStringLiteral("DavkyZP"), QStringLiteral("Faktury")};
    return version >= kHistoryVersion && kept.contains(table.name);
}

// The rows a new database is filled with, each a table name and a map of column values; a column
// missing from the map gets no value from these rows.
std::vector<Row> templateRows()
{
    std::vector<Row> rows;
    auto add = [&rows](const char* table, QVariantMap values) {
        rows.push_back({QString::fromLatin1(table), std::move(values)});
    };
    // VerDat gets one row holding kCurrentVersion.
    add("VerDat", {{"VerDat", kCurrentVersion}});
    // TypPoj codes 1 to 4 and 9 with their names; the TypPoj table itself exists from version 7.
    const std::pair<const char*, const char*> insuranceTypes[] = {
        {"1", "Veřejné zdravotní pojištění"},
        {"2", "Smluvní pojištění"},
        {"3", "Cestovní připojištění"},
        {"4", "Pojištění EU a mezinárodní smlouvy"},
        {"9", "Pro samostatnou dávku s TP=1"}};
    for (const auto& [code, name] : insuranceTypes)
        add("TypPoj", {{"KodTP", QString::fromUtf8(code)}, {"NazevTP", QString::fromUtf8(name)}});

    // Group codes are padded to the three characters of Zkratka; the last group's code is all
    // spaces.
    const std::pair<const char*, const char*> groups[] = {{"LTV", "Léčebná tělesná výchova"},
                                                          {"KR ", "Kineziologický rozbor"},
                                                          {"FT ", "Fyzikální terapie"},
                                                          {"   ", "Ostatní"}};
    for (const auto& [code, name] : groups)
        add("StatVyk", {{"Zkratka", QString::fromUtf8(code)}, {"Nazev", QString::fromUtf8(name)}, {"Pocet", 0}});

    struct Chapter
    {
        const char* line;
        const char* from;
        const char* to;
        const char* name;
    };
    // Each StatDiag row gives a report line, a range of diagnosis codes from DiagOd to DiagDo, and
    // a name.
    const Chapter chapters[] = {
        {"01", "A00", "B9999", "Infekční a parazitární nemoci"},
        {"02", "C00", "D4899", "Novotvary"},
        {"03", "D50", "D8999", "Nemoci krve a imunity"},
        {"04", "E00", "E9099", "Endokrinní a metabolické nemoci"},
        {"05", "F00", "F9999", "Duševní poruchy"},
        {"06", "G00", "G9999", "Nemoci nervové soustavy"},
        {"07", "H00", "H9599", "Nemoci oka a ucha"},
        {"08", "I00", "I9999", "Nemoci oběhové soustavy"},
        {"09", "J00", "J9999", "Nemoci dýchací soustavy"},
        {"10", "K00", "K9399", "Nemoci trávicí soustavy"},
        {"11", "L00", "L9999", "Nemoci kůže"},
        {"12", "M00", "M9999", "Nemoci svalové a kosterní soustavy"},
        {"13", "N00", "N9999", "Nemoci močové a pohlavní soustavy"},
        {"14", "O00", "O9999", "Těhotenství a šestinedělí"},
        {"15", "P00", "P9699", "Stavy v perinatálním období"},
        {"16", "Q00", "Q9999", "Vrozené vady"},
        {"17", "R00", "R9999", "Příznaky a abnormální nálezy"},
        {"18", "S00", "T9899", "Poranění a otravy"},
        {"19", "", "", "Ostatní diagnózy"},
    };
    // All four counters of each chapter start at 0.
    for (const Chapter& c : chapters)
        add("StatDiag", {{"Radek", QString::fromUtf8(c.line)},
                         {"DiagOd", QString::fromUtf8(c.from)},
                         {"DiagDo", QString::fromUtf8(c.to)},
                         {"Nazev", QString::fromUtf8(c.name)},
                         {"MPocet", 0},
                         {"ZPocet", 0},
                         {"NPocet", 0},
                         {"CPocet", 0}});

    struct Insurer
    {
        const char* code;
        const char* abbreviation;
        const char* name;
        const char* street;
        const char* postalCode;
        const char* town;
    };
    const Insurer insurers[] = {
        {"111", "VZP ČR", "Všeobecná zdravotní pojišťovna ČR", "Orlická 2020/4", "13000", "Praha 3"},
        {"201", "VoZP", "Vojenská zdravotní pojišťovna ČR", "Drahobejlova 1404/4", "19000", "Praha 9"},
        {"205", "ČPZP", "Česká průmyslová zdravotní pojišťovna", "Jeremenkova 161/11", "70300", "Ostrava"},
        {"207", "OZP", "Oborová zdravotní pojišťovna zaměstnanců bank, pojišťoven a stavebnictví",
         "Roškotova 1225/1", "14000", "Praha 4"},
        {"209", "ZPŠ", "Zaměstnanecká pojišťovna Škoda", "Husova 302", "29301", "Mladá Boleslav"},
        {"211", "ZPMV", "Zdravotní pojišťovna ministerstva vnitra ČR", "Vinohradská 2577/178", "13000", "Praha 3"},
        {"213", "RBP", "Revírní bratrská pokladna, zdravotní pojišťovna", "Michálkovická 967/108", "71000",
         "Ostrava"},
    };
    for (const Insurer& z : insurers) {
        // A name longer than the column continues on the second name line, split at a word boundary.
        QString name = QString::fromUtf8(z.name);
        QString second;
        // A name over 40 characters is cut at its last space at or before index 40. Example: the
        // OZP name has 72 characters and a space at index 40, so Nazev gets "Oborová zdravotní
        // pojišťovna zaměstnanců" (40 characters) and DodNaz gets "bank, pojišťoven a
        // stavebnictví". Shorter names leave DodNaz empty.
        if (name.size() > 40) {
            const qsizetype cut = name.lastIndexOf(QLatin1Char(' '), 40);
            second = name.mid(cut + 1);
            name = name.left(cut);
        }
        // Each insurer starts with KcMaxRc 0 and FaVP V, the same value checkZdrPoj falls back to.
        add("ZdrPoj", {{"KodZP", QString::fromUtf8(z.code)},
                       {"Zkratka", QString::fromUtf8(z.abbreviation)},
                       {"Nazev", name},
                       {"DodNaz", second},
                       {"Ulice", QString::fromUtf8(z.street)},
                       {"PSC", QString::fromUtf8(z.postalCode)},
                       {"Misto", QString::fromUtf8(z.town)},
                       {"KcMaxRc", 0},
                       {"FaVP", QStringLiteral("V")}});
    }
    // Both saved-parameter tables start with one row whose SHB_ICZ is eight zeros.
    add("UlozPar1", {{"SHB_ICZ", QStringLiteral("00000000")}});
    add("UlozPar2", {{"SHB_ICZ", QStringLiteral("00000000")}});
    return rows;
}

// For an unknown table, returns the column name as given, or the table name when no column is
// asked for. For a known table, returns the catalogue's spelling of the table, or of the first
// column matching case-insensitively at any version; an unknown column comes back unchanged.
QString canonicalName(const QString& tableName, const QString& columnName)
{
    const Table* t = table(tableName);
    if (!t)
        return columnName.isEmpty() ? tableName : columnName;
    if (columnName.isEmpty())
        return t->name;
    for (const Column& c : t->columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return c.name;
    return columnName;
}

} // namespace velmora::Schema
