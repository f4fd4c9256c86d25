/*
 * Holds the program's shared datasets over one database connection. make() creates each one from
 * its SQL and the table it writes to, and each is reachable through its member, by name and
 * through the static instance(). The constructor then declares display formats, labels and entry
 * rules, calculated and lookup fields, and record checks, in that order. Calculated fields read
 * related rows through per-table LookupCache objects that follow the shared datasets; when a cache
 * forgets its rows, every dataset drops its calculated values so they are computed again.
 * openCodeLists() opens or refreshes the code-list datasets, and the destructor closes every
 * dataset.
 */
#include "data/TDmVelmora.h"

#include "data/Kontroly.h"
#include "data/Money.h"
#include "data/RecordChecks.h"
#include "data/SqlValue.h"
#include "reports/Ratio.h"
#include "reports/Workload.h"

#include <QPointer>

namespace velmora {

namespace {

// The most recently constructed instance. QPointer turns it to null once that object is destroyed.
QPointer<TDmVelmora> g_instance;

// Trims each value and joins them with single spaces: ['A ', 'B', ' C'] gives 'A B C'.
QString joined(const QVariantList& parts)
{
    QStringList texts;
    for (const QVariant& part : parts)
        texts << part.toString().trimmed();
    return texts.join(QLatin1Char(' '));
}

// Keeps the first `size` characters, which is the declared width of the calculated column.
QString cut(const QString& text, int size)
{
    return text.left(size);
}

} // namespace

TDmVelmora* TDmVelmora::instance()
{
    return g_instance;
}

// Creates a dataset named `name` over `sql`. A null `updateTable` leaves it with no table to
// write. m_owned keeps it alive for the object's lifetime, and m_byName lets dataset() find it by
// name. The returned reference initialises the member of the same name.
Dataset& TDmVelmora::make(const char* name, const char* sql, const char* updateTable)
{
    auto dataset = std::make_unique<Dataset>(m_db, QString::fromUtf8(sql), this);
    dataset->setObjectName(QString::fromLatin1(name));
    if (updateTable)
        dataset->setUpdateTable(QString::fromLatin1(updateTable));
    Dataset& ref = *dataset;
    m_byName.insert(QString::fromLatin1(name), dataset.get());
    m_owned.push_back(std::move(dataset));
    return ref;
}

// make() uses m_db, m_byName and m_owned, so those members must be declared before the dataset
// members, because members are initialised in declaration order.
TDmVelmora::TDmVelmora(QObject* parent)
    : QObject(parent),
      QDiagnozy(make("QDiagnozy", "select * from Diagnozy", "Diagnozy")),
      QOdbornost(make("QOdbornost", "select * from Odbornost", "Odbornost")),
      QTabulka(make("QTabulka", "", nullptr)),
      QParam(make("QParam", "select * from Param order by IDParam", "Param")),
      QLekari(make("QLekari", "select * from Lekari", "Lekari")),
      QVykU(make("QVykU", "select * from VykUziv", "VykUziv")),
      QVykD(make("QVykD", "select * from VykDist", "VykDist")),
      QZdrPoj(make("QZdrPoj", "select * from ZdrPoj", "ZdrPoj")),
      QVykZ(make("QVykZ",
                 "select VykZakaz.KodZP, VykZakaz.Vykon, VykDist.Popis from VykZakaz, VykDist\n"
                 "where VykZakaz.Vykon=VykDist.Vykon\norder by VykZakaz.KodZP, VykZakaz.Vykon",
                 "VykZakaz")),
      QPracov(make("QPracov", "select * from Pracov order by Kod", "Pracov")),
      QPSC(make("QPSC", "select * from PSC", "PSC")),
      QPacienti(make("QPacienti", "select * from Pacienti", "Pacienti")),
      QZadanky(make("QZadanky", "select * from Zadanky", nullptr)),
      QVykony(make("QVykony", "select * from Vykony", nullptr)),
      QVyber(make("QVyber", "select * from Vyber", "Vyber")),
      QDavky(make("QDavky", "select * from DavkyZP", "DavkyZP")),
      QFaktury(make("QFaktury", "select * from Faktury", "Faktury")),
      QOdborP(make("QOdborP", "select * from OdborP", "OdborP")),
      QVykOpr(make("QVykOpr", "select * from VykOpr", "VykOpr")),
      QTexty(make("QTexty", "select * from TextKom", "TextKom")),
      QStatVyk(make("QStatVyk", "select * from StatVyk", "StatVyk")),
      QStatDiag(make("QStatDiag", "select * from StatDiag", "StatDiag")),
      QZaVykon(make("QZaVykon", "select * from Vykony", nullptr)),
      QVerDat(make("QVerDat", "select * from VerDat", "VerDat")),
      QVybPar(make("QVybPar", "select * from Param order by IDParam", "Param")),
      QTypPoj(make("QTypPoj", "select * from TypPoj order by KodTP", "TypPoj"))
{
    setObjectName(QStringLiteral("DmVelmora"));
    // From here on instance() returns this object.
    g_instance = this;
    // QTabulka lists the user tables with the dialect's query, so its SQL depends on the
    // connection's engine.
    QTabulka.setSql(m_db.dialect().userTablesQuery());
    // Rows of these tables are many; their grids move through them by key.
    QVykZ.setSourceTables({QStringLiteral("VykZakaz"), QStringLiteral("VykDist")});
    QVykZ.setKeyFields({QStringLiteral("KodZP"), QStringLiteral("Vykon")});
    // Referrals and procedures are printed from here, never written: they are written only through
    // datasets whose hooks run their rules (the patient card's).
    const std::pair<Dataset*, const char*> printed[] = {{&QZadanky, "Zadanky"}, {&QVykony, "Vykony"}, {&QZaVykon, "Vykony"}};
    for (const auto& [d, table] : printed) {
        d->setSourceTables({QString::fromLatin1(table)});
        // Rows are located again by the table's primary key as the schema declares it.
        d->setKeyFields(Schema::table(QString::fromLatin1(table))->primaryKey);
    }
    // Formats and labels come first, then calculated fields (some with their own labels and
    // formats), then record checks.
    declareColumns();
    declareCalculated();
    declareChecks();
}

TDmVelmora::~TDmVelmora()
{
    closeAll();
}

Dataset* TDmVelmora::dataset(const QString& name) const
{
    return m_byName.value(name);
}

LookupCache& TDmVelmora::cache(const QString& table)
{
    // Indexing inserts an empty slot for a new table, which is then filled, so each table gets
    // exactly one cache, created on first use.
    LookupCache*& slot = m_caches[table];
    if (!slot) {
        slot = new LookupCache(m_db, this);
        // A cache that forgets its rows makes every dataset, not only those of its table, drop its
        // calculated values, because any calculated field may read any cache.
        connect(slot, &LookupCache::forgotten, this, [this] {
            for (const auto& d : m_owned)
                d->invalidateCalculated();
        });
    }
    return *slot;
}

void TDmVelmora::forgetLookups()
{
    // Clears every cache first and then invalidates the calculated values of every dataset, so the
    // next read recomputes from fresh rows.
    for (LookupCache* c : std::as_const(m_caches))
        c->clear();
    for (const auto& d : m_owned)
        d->invalidateCalculated();
}

void TDmVelmora::setMessageFn(const MessageFn& messages)
{
    // Every owned dataset gets the same message function.
    for (const auto& d : m_owned)
        d->setMessageFn(messages);
}

Status TDmVelmora::openCodeLists()
{
    // Datasets already open are refreshed and the others are opened. The first failure stops the
    // loop and is returned, leaving later datasets untouched. The default Status at the end stands
    // for success, since the loop treats a false one as failure.
    for (Dataset* d : {&QVerDat, &QVybPar, &QParam, &QLekari, &QZdrPoj, &QTypPoj, &QDiagnozy, &QPracov, &QVykU,
                       &QVykD, &QVykZ, &QOdbornost, &QOdborP, &QPSC, &QTexty})
        if (Status s = d->isActive() ? d->refresh() : d->open(); !s)
            return s;
    return {};
}

void TDmVelmora::closeAll()
{
    for (const auto& d : m_owned)
        d->close();
}

void TDmVelmora::declareColumns()
{
    // Display formats common to every dataset: dates, amounts and point values.
    for (const auto& d : m_owned) {
        // Formats follow the schema's column types at the current version. A dataset whose update
        // table the schema does not know is skipped.
        const Schema::Table* table = Schema::table(d->updateTable());
        if (!table)
            continue;
        for (const Schema::Column& c : table->columnsAt(Schema::kCurrentVersion)) {
            // Dates get a day-first format, and decimals with scale 2 get two decimal places.
            // Other types keep the default.
            if (c.type == Schema::Type::DateTime)
                d->declare(c.name).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
            else if (c.type == Schema::Type::Decimal && c.scale == 2)
                d->declare(c.name).setDisplayFormat(QStringLiteral("0.00"));
        }
    }
    // Sets labels from (field, label) pairs. The labels are UTF-8 literals, so they keep Czech
    // letters.
    auto labels = [](Dataset& d, std::initializer_list<std::pair<const char*, const char*>> pairs) {
        for (const auto& [field, label] : pairs)
            d.declare(QString::fromLatin1(field)).setLabel(QString::fromUtf8(label));
    };
    // One display format shared by flag columns in several datasets.
    const QString flags = QStringLiteral("A;N");
    QLekari.declare(QStringLiteral("Platnost")).setDisplayFormat(flags);
    QZadanky.declare(QStringLiteral("Uzavrena")).setDisplayFormat(flags);
    QZadanky.declare(QStringLiteral("UzavTisk")).setDisplayFormat(flags);
    QDavky.declare(QStringLiteral("Faktura")).setDisplayFormat(flags);
    QFaktury.declare(QStringLiteral("Uhrada")).setDisplayFormat(flags);
    QVyber.declare(QStringLiteral("Pocet")).setDisplayFormat(QStringLiteral("##0"));
    // Body is shown with digit groups but edited without them.
    QVyber.declare(QStringLiteral("Body")).setDisplayFormat(QStringLiteral("## ### ##0")).setEditFormat(QStringLiteral("#######0"));
    QVykU.declare(QStringLiteral("KfC")).setEditFormat(QStringLiteral("#0"));
    QVykU.declare(QStringLiteral("KfJ")).setEditFormat(QStringLiteral("#0"));

    labels(QDiagnozy, {{"KodDiag", "Kód"}, {"Nazev", "Název"}});
    labels(QOdbornost, {{"KodOdb", "Kód"}, {"Nazev", "Název"}});
    labels(QOdborP, {{"KodOdb", "Kód"}});
    labels(QParam, {{"SmlOdb", "Odbornost"}});
    labels(QLekari, {{"Prijmeni", "Příjmení"}, {"Jmeno", "Jméno"}, {"Mail", "e-mail"}, {"Odbornost", "Odb."}, {"Platnost", "Plat"}});
    labels(QVykU, {{"Vykon", "Výkon"}, {"Odbornost", "Odb."}, {"Poc1", "Poč1"}, {"Poc2", "Poč2"}, {"Vykaz", "Výkaz"}});
    labels(QVykD, {{"Vykon", "Výkon"}});
    labels(QZdrPoj, {{"KodZP", "Kód"}, {"Nazev", "Název"}, {"Misto", "Místo"}, {"PSC", "PSČ"}, {"HodBodu", "Kč/bod"}});
    labels(QPracov, {{"Kod", "Kód"}, {"Prijmeni", "Příjmení"}, {"Jmeno", "Jméno"}, {"Odbornost", "Odb."}, {"TypF", "TF"},
                     {"ICZ", "IČZ"}, {"SmlPrac", "Sml.čís."}, {"UzP", "UP"}});
    labels(QPSC, {{"PSC", "PSČ"}, {"Misto", "Místo"}});
    labels(QPacienti, {{"IDPacienta", "ID Pacienta"}, {"RC", "RČ"}, {"Prijmeni", "Přijmení"}, {"Jmeno", "Jméno"},
                       {"Ulice", "Ulice č."}, {"Misto", "Místo"}, {"PSC", "PSČ"}, {"DatNar", "Narozren(a)"},
                       {"KodZP", "Kód ZP"}, {"Poznamka", "Poznámka"}});
    labels(QZadanky, {{"IDZadanky", "ID Žádanky"}, {"PKPacienta", "ID Pacienta"}, {"RC", "RČ"}, {"KodZP", "Kód ZP"},
                      {"LekarICZ", "ICZ OL"}, {"GarantICZ", "ICZ GL"}, {"DatumZad", "Ze dne"}, {"DiagZakl", "Diag.Z"},
                      {"Diag1", "Diag.1"}, {"Diag2", "Diag.2"}, {"Diag3", "Diag.3"}, {"ZacatekReh", "Začátek reh."},
                      {"KonecReh", "Konec reh."}, {"PristiReh", "Příští reh."}, {"KontrolaDL", "Kontrola DL"},
                      {"KodPrac", "Kód prac."}, {"Uzavrena", "Uzavřena"}, {"UzavDne", "Uzavřena dne"},
                      {"UzavTisk", "Vytištěna"}});
    labels(QVykony, {{"IDVykonu", "ID Výkonu"}, {"PKPacienta", "ID Pacienta"}, {"PKZadanky", "ID Žádanky"},
                     {"KodZP", "Kód ZP"}, {"Zadanka", "Žádanka"}, {"Poradi", "Pořadí"}, {"Vykon", "Výkon"},
                     {"Pocet", "Počet"}, {"RHPrac", "RhP"}, {"PKDavky", "ID Dávky"}, {"Davka", "Dávka"},
                     {"Poznamka", "Poznámka"}, {"Koment", "Komentář"}});
    labels(QVyber, {{"ICZ", "IČZ"}});
    labels(QDavky, {{"IDDavky", "ID Dávky"}, {"Davka", "Dávka"}, {"ICZ", "IČZ"}, {"KodZP", "Kód ZP"},
                    {"Vykony", "Počet"}, {"HodBodu", "Kč/bod"}, {"CisFa", "Čís.Fa"}});
    labels(QFaktury, {{"IDFaktury", "ID Faktury"}, {"CisFa", "Číslo Fa"}, {"Davka", "Dávka"}, {"ICZ", "IČZ"},
                      {"KodZP", "Kód ZP"}, {"ZkratZP", "Zkratka"}, {"NazevZP", "Název I."}, {"DodNazZP", "Název II."},
                      {"UliceZP", "Ulice"}, {"MistoZP", "Místo"}, {"PSCZP", "PSČ"}, {"DatumVyst", "Dat.Vyst."},
                      {"DatumOdes", "Dat.Odes."}, {"DatumSplat", "Dat.Splat."}, {"CelkBody", "Celk.Body"},
                      {"HodBodu", "Kč/bod"}, {"Polozka", "Položka"}, {"Zaver", "Závěr"}, {"Uhrada", "Úhrada"}});
    labels(QTexty, {{"Poradi", "Pořadí"}, {"Komentar", "Text"}});
    labels(QStatVyk, {{"Nazev", "Popis"}, {"Pocet", "Počet"}});
    labels(QStatDiag, {{"DiagOd", "Diag.Od"}, {"DiagDo", "Diag.Do"}, {"Radek", "Řádek"}, {"Nazev", "Obsah"},
                       {"MPocet", "Muži"}, {"ZPocet", "Ženy"}, {"NPocet", "Nový"}, {"CPocet", "Celkem"}});

    // Entry rules of the columns.
    const Entry digits = Entry::Digits;
    QPacienti.declare(QStringLiteral("RC")).setEntry(digits);
    // Entry rules combine as flags, so a field can take both a character class and a case rule.
    QPacienti.declare(QStringLiteral("Prijmeni")).setEntry(Entry::Letters | Entry::Upper);
    QPacienti.declare(QStringLiteral("Jmeno")).setEntry(Entry::Letters | Entry::Capitalised);
    QPacienti.declare(QStringLiteral("PSC")).setMask(QStringLiteral("999 99;0; "));
    QPacienti.declare(QStringLiteral("KodZP")).setEntry(digits);
    QPacienti.declare(QStringLiteral("TypPoj")).setEntry(digits);
    QPSC.declare(QStringLiteral("PSC")).setMask(QStringLiteral("999 99;0; "));
    // A procedure code typed short is padded to five digits, as QVykU's codes are below.
    QVykony.declare(QStringLiteral("Vykon")).setEntry(digits).padLeftZeros(5);
    QLekari.declare(QStringLiteral("ICZ")).setEntry(digits);
    QLekari.declare(QStringLiteral("Odbornost")).setMask(QStringLiteral(">0A0;0; "));
    QZdrPoj.declare(QStringLiteral("KodZP")).setEntry(digits);
    QZdrPoj.declare(QStringLiteral("KodOkr")).setEntry(digits);
    QDiagnozy.declare(QStringLiteral("KodDiag")).setEntry(Entry::Upper);
    QOdbornost.declare(QStringLiteral("KodOdb")).setMask(QStringLiteral(">0A0;0; "));
    QOdborP.declare(QStringLiteral("KodOdb")).setMask(QStringLiteral(">0A0;0; "));
    QPracov.declare(QStringLiteral("Odbornost")).setEntry(digits);
    QParam.declare(QStringLiteral("DIC")).setEntry(Entry::Upper);
    QVykU.declare(QStringLiteral("Obd1")).setEntry(Entry::Upper);
    QVykU.declare(QStringLiteral("Obd2")).setEntry(Entry::Upper);
    for (const char* field : {"RCPac"})
        QVyber.declare(QString::fromLatin1(field)).setEntry(digits);
    for (const char* field : {"Pohlavi", "ZadUz", "Faktura", "Uhrazeno"})
        QVyber.declare(QString::fromLatin1(field)).setEntry(Entry::Upper);

    // Codes typed short get their leading zeros.
    QPracov.declare(QStringLiteral("Kod")).setEntry(digits).padLeftZeros(2);
    QZadanky.declare(QStringLiteral("KodPrac")).setEntry(digits).padLeftZeros(2);
    QVykony.declare(QStringLiteral("RHPrac")).setEntry(digits).padLeftZeros(2);
    QVyber.declare(QStringLiteral("RhP")).setEntry(digits).padLeftZeros(2);
    QVykU.declare(QStringLiteral("Vykon")).setEntry(digits).padLeftZeros(5);
    QParam.declare(QStringLiteral("Faktura")).setEntry(digits).padLeftZeros(6);
}

// Plain calculations read only the record. The others fetch related rows through the per-table
// caches with a keyed query, binding :k to the record's key value, and give null when no row is
// found.
void TDmVelmora::declareCalculated()
{
    using T = Schema::Type;
    // Caches follow the shared dataset of their table.
    const std::pair<Dataset*, const char*> sources[] = {
        {&QLekari, "Lekari"},   {&QZdrPoj, "ZdrPoj"},   {&QPracov, "Pracov"},     {&QDiagnozy, "Diagnozy"},
        {&QPacienti, "Pacienti"}, {&QZadanky, "Zadanky"}, {&QVykU, "VykUziv"},     {&QDavky, "DavkyZP"},
        {&QParam, "Param"},     {&QVybPar, "Param"}};
    // The Param cache follows both QParam and QVybPar, which read the same table.
    for (const auto& [dataset, table] : sources)
        cache(QString::fromLatin1(table)).follow(*dataset);
    // Fetches the columns of the row that `sql` finds for `key`, through that table's cache. An
    // empty list means no row was found.
    auto row = [this](const char* table, const char* sql, const QVariant& key) {
        return cache(QString::fromLatin1(table)).row(QString::fromLatin1(sql), key);
    };
    // The first column of a fetched row, or null when there was none.
    auto first = [](const QVariantList& values) { return values.isEmpty() ? QVariant() : values.first(); };

    // Patients
    QPacienti.addCalculated(QStringLiteral("VCeleJmeno"), T::Varchar, 25, [](const Record& r) -> QVariant {
        // Both parts are trimmed, joined by a space and cut to the declared width of 25.
        return cut(r.trimmed(QStringLiteral("Prijmeni")) + QLatin1Char(' ') + r.trimmed(QStringLiteral("Jmeno")), 25);
    }).setLabel(QStringLiteral("Jméno"));
    QPacienti.addCalculated(QStringLiteral("VRC"), T::Varchar, 11, [](const Record& r) -> QVariant {
        const QString rc = r.string(QStringLiteral("RC"));
        // Example: RC '1234567890' gives '123456/7890'. A shorter RC gives a shorter result.
        return rc.left(6) + QLatin1Char('/') + rc.mid(6, 4);
    });
    auto sexOf = [](const Record& r) -> int { // 1 man, 2 woman, 0 unknown
        const QString rc = r.trimmed(QStringLiteral("RC"));
        if (rc.size() < 4)
            return 0;
        bool ok = false;
        // The third and fourth characters are read as a number: below 51 counts as 1, and 51 or
        // more as 2. So '1256…' gives 56 and thus 2. Fewer than four characters, or non-digits
        // there, give 0.
        const int month = rc.mid(2, 2).toInt(&ok);
        return !ok ? 0 : month < 51 ? 1 : 2;
    };
    QPacienti.addCalculated(QStringLiteral("VPohlavi"), T::Char, 1, [sexOf](const Record& r) -> QVariant {
        const int sex = sexOf(r);
        // An unknown sex gives an empty string, not null.
        return sex == 0 ? QString() : sex == 1 ? QStringLiteral("M") : QStringLiteral("Z");
    });
    QPacienti.addCalculated(QStringLiteral("VZenaMuz"), T::Varchar, 4, [sexOf](const Record& r) -> QVariant {
        const int sex = sexOf(r);
        return sex == 0 ? QString() : sex == 1 ? QStringLiteral("Muž") : QStringLiteral("Žena");
    });
    QPacienti.addLookup(QStringLiteral("VZkrZP"), QStringLiteral("KodZP"), &QZdrPoj, QStringLiteral("KodZP"),
                        QStringLiteral("Zkratka"))
        .setLabel(QStringLiteral("Zkr.ZP"));
    QPacienti.addCalculated(QStringLiteral("VVek"), T::Int, 0, [](const Record& r) -> QVariant {
        const QDate born = dateOf(r.value(QStringLiteral("DatNar")));
        // Null when DatNar is empty or unreadable; otherwise YearsBetween the birth date and
        // today.
        return born.isValid() ? QVariant(YearsBetween(born, QDate::currentDate())) : QVariant();
    }).setLabel(QStringLiteral("Věk"));

    // Referrals
    const char* doctorSql = "select Titul, Prijmeni, Jmeno from Lekari where ICZ=:k";
    const char* staffSql = "select Titul, Prijmeni, Jmeno from Pracov where Kod=:k";
    // One field per doctor column. Each lambda captures its own key name, the shared row helper
    // and the SQL by value.
    for (const auto& [name, keyField] : {std::pair{"VJmenoOL", "LekarICZ"}, std::pair{"VJmenoGL", "GarantICZ"}})
        QZadanky.addCalculated(QString::fromLatin1(name), T::Varchar, 43,
                               [=, key = QString::fromLatin1(keyField)](const Record& r) -> QVariant {
            const QVariantList doctor = row("Lekari", doctorSql, r.value(key));
            // The three selected columns joined by spaces and cut to 43. Null when no Lekari row
            // has that ICZ.
            return doctor.isEmpty() ? QVariant() : QVariant(cut(joined(doctor), 43));
        });
    QZadanky.addCalculated(QStringLiteral("VJmenoPR"), T::Varchar, 43, [=](const Record& r) -> QVariant {
        const QVariantList staff = row("Pracov", staffSql, r.value(QStringLiteral("KodPrac")));
        return staff.isEmpty() ? QVariant() : QVariant(cut(joined(staff), 43));
    });
    QZadanky.addLookup(QStringLiteral("VZkrZP"), QStringLiteral("KodZP"), &QZdrPoj, QStringLiteral("KodZP"),
                       QStringLiteral("Zkratka"));
    QZadanky.addLookup(QStringLiteral("VNazZP"), QStringLiteral("KodZP"), &QZdrPoj, QStringLiteral("KodZP"),
                       QStringLiteral("Nazev"));
    for (const auto& [name, keyField] : {std::pair{"VDiagZ", "DiagZakl"}, std::pair{"VDiag1", "Diag1"},
                                         std::pair{"VDiag2", "Diag2"}, std::pair{"VDiag3", "Diag3"}})
        QZadanky.addCalculated(QString::fromLatin1(name), T::Varchar, 25,
                               [=, key = QString::fromLatin1(keyField)](const Record& r) -> QVariant {
            // Each diagnosis field shows the Nazev of its own code column, or null for an unknown
            // code.
            return first(row("Diagnozy", "select Nazev from Diagnozy where KodDiag=:k", r.value(key)));
        });
    QZadanky.addLookup(QStringLiteral("VOdbOL"), QStringLiteral("LekarICZ"), &QLekari, QStringLiteral("ICZ"),
                       QStringLiteral("Odbornost"));
    QZadanky.addLookup(QStringLiteral("VOdbGL"), QStringLiteral("GarantICZ"), &QLekari, QStringLiteral("ICZ"),
                       QStringLiteral("Odbornost"));
    QZadanky.addLookup(QStringLiteral("VICZ"), QStringLiteral("KodPrac"), &QPracov, QStringLiteral("Kod"),
                       QStringLiteral("ICZ"));
    // The facility of the receiving staff member, for the printed referral.
    const char* facilitySql = "select p.Nazev, p.DodNaz, p.Ulice, p.PSC, p.Misto from Param p, Pracov s "
                              "where s.Kod=:k and p.SmlZariz=s.ICZ";
    int column = 0;
    for (const char* name : {"VNazev", "VDodNaz", "VUlice", "VPSC", "VMisto"}) {
        // `index` is copied on each pass, so VNazev reads column 0 of the row, VDodNaz column 1,
        // and so on up to VMisto at column 4, matching the select list of facilitySql.
        const int index = column++;
        QZadanky.addCalculated(QString::fromLatin1(name), T::Varchar, 40, [=](const Record& r) -> QVariant {
            // The facility is fetched through the Param cache, keyed by KodPrac. A missing row or
            // column gives null.
            const QVariantList facility = row("Param", facilitySql, r.value(QStringLiteral("KodPrac")));
            return index < facility.size() ? facility[index] : QVariant();
        });
    }

    // Procedures
    QVykony.addCalculated(QStringLiteral("VRC"), T::Char, 10, [=](const Record& r) -> QVariant {
        // The RC of the procedure's patient, fetched by PKPacienta.
        return first(row("Pacienti", "select RC from Pacienti where IDPacienta=:k", r.value(QStringLiteral("PKPacienta"))));
    }).setLabel(QStringLiteral("RČ"));
    QVykony.addCalculated(QStringLiteral("VDatumZad"), T::DateTime, 0, [=](const Record& r) -> QVariant {
        return first(row("Zadanky", "select DatumZad from Zadanky where IDZadanky=:k", r.value(QStringLiteral("PKZadanky"))));
    }).setLabel(QStringLiteral("Žádanka z")).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    QVykony.addCalculated(QStringLiteral("VJmenoPR"), T::Varchar, 30, [=](const Record& r) -> QVariant {
        const QVariantList staff = row("Pracov", staffSql, r.value(QStringLiteral("RHPrac")));
        return staff.isEmpty() ? QVariant() : QVariant(cut(joined(staff), 30));
    });
    QVykony.addCalculated(QStringLiteral("VDavka"), T::Bit, 0, [](const Record& r) -> QVariant {
        // True only when PKDavky is above 0.
        return r.integer(QStringLiteral("PKDavky")) > 0;
    });
    QVykony.addCalculated(QStringLiteral("VTypD"), T::Int, 0, [](const Record& r) -> QVariant {
        const qint64 taken = r.integer(QStringLiteral("PorD"));
        // Values above 1 collapse to 9; 0 and 1 pass through unchanged.
        return taken > 1 ? 9 : taken;
    });
    QVykony.addCalculated(QStringLiteral("VCMinuty"), T::Int, 0, [](const Record& r) -> QVariant {
        // Example: Pocet 3 and JMinuty 20 give 60.
        return r.integer(QStringLiteral("Pocet")) * r.integer(QStringLiteral("JMinuty"));
    }).setLabel(QStringLiteral("Minuty"));
    QVykony.addCalculated(QStringLiteral("VCBody"), T::Int, 0, [](const Record& r) -> QVariant {
        return r.integer(QStringLiteral("Pocet")) * r.integer(QStringLiteral("JBody"));
    }).setLabel(QStringLiteral("Body"));
    // Amounts of a patient who pays himself: points at the point value of the insurer, exact to the haléř.
    auto pointValue = [=](const QVariant& insurer) {
        // The insurer's HodBodu from the ZdrPoj cache. A missing row or an unreadable value gives
        // a default Money.
        return Money::fromVariant(first(row("ZdrPoj", "select HodBodu from ZdrPoj where KodZP=:k", insurer)))
            .value_or(Money());
    };
    QVykony.addCalculated(QStringLiteral("VKc"), T::Decimal, 11, [=](const Record& r) -> QVariant {
        const qint64 points = r.integer(QStringLiteral("Pocet")) * r.integer(QStringLiteral("JBody"));
        // The points, computed as in VCBody, are priced at the insurer's point value and returned
        // as text, which keeps the amount exact.
        return pointValue(r.value(QStringLiteral("KodZP"))).timesPoints(points).toString();
    }).setLabel(QStringLiteral("Kč")).setDisplayFormat(QStringLiteral("0.00"));
    QZadanky.addCalculated(QStringLiteral("VCelkemKc"), T::Decimal, 11, [this, pointValue](const Record& r) -> QVariant {
        // Sums over all procedures of the referral with a direct query rather than a cache, so the
        // total reflects the rows stored now.
        auto points = m_db.scalar(QStringLiteral("select sum(Pocet*JBody) from Vykony where PKZadanky=:k"),
                                  {{QStringLiteral(":k"), r.value(QStringLiteral("IDZadanky"))}});
        // A failed query gives 0. A referral without procedures sums to SQL null, which toLongLong
        // also reads as 0.
        const qint64 total = points ? points->toLongLong() : 0;
        return pointValue(r.value(QStringLiteral("KodZP"))).timesPoints(total).toString();
    }).setDisplayFormat(QStringLiteral("0.00"));
    QZaVykon.addCalculated(QStringLiteral("VPopis"), T::Text, 512, [=](const Record& r) -> QVariant {
        const QVariant text = first(row("VykUziv", "select Popis from VykUziv where Vykon=:k", r.value(QStringLiteral("Vykon"))));
        // Null stays null; any other text is cut to 512.
        return text.isNull() ? text : QVariant(cut(text.toString(), 512));
    });

    // Staff
    QPracov.addCalculated(QStringLiteral("CJmeno "), T::Varchar, 36, [](const Record& r) -> QVariant {
        // Prijmeni is trimmed while Jmeno is kept as stored, and the result is cut to 36.
        return cut(r.trimmed(QStringLiteral("Prijmeni")) + QLatin1Char(' ') + r.string(QStringLiteral("Jmeno")), 36);
    });
    QPracov.addCalculated(QStringLiteral("CkJmeno"), T::Varchar, 40, [](const Record& r) -> QVariant {
        // Kod, Prijmeni and Jmeno as stored, joined by spaces and cut to 40.
        return cut(r.string(QStringLiteral("Kod")) + QLatin1Char(' ') + r.string(QStringLiteral("Prijmeni")) +
                       QLatin1Char(' ') + r.string(QStringLiteral("Jmeno")),
                   40);
    });

    // Facility parameters: name, address and the parts of the account.
    for (Dataset* params : {&QParam, &QVybPar}) {
        // Only QVybPar's address adds the Telefon column.
        const bool withPhone = params == &QVybPar;
        params->addCalculated(QStringLiteral("VNazev"), T::Varchar, 80, [](const Record& r) -> QVariant {
            return cut(r.trimmed(QStringLiteral("Nazev")) + QLatin1Char(' ') + r.trimmed(QStringLiteral("DodNaz")), 80);
        });
        params->addCalculated(QStringLiteral("VAdresa"), T::Varchar, 120, [withPhone](const Record& r) -> QVariant {
            QString address = r.trimmed(QStringLiteral("Nazev")) + QLatin1Char(' ') + r.trimmed(QStringLiteral("DodNaz")) +
                              QLatin1Char(' ') + r.trimmed(QStringLiteral("Ulice")) + QStringLiteral(" ,   ") +
                              r.trimmed(QStringLiteral("PSC")) + QLatin1Char(' ') + r.trimmed(QStringLiteral("Misto"));
            if (withPhone)
                address += QStringLiteral(",  tel. ") + r.trimmed(QStringLiteral("Telefon"));
            return cut(address, 120);
        });
        // Three fields taken from the Ucet column, with widths 6, 10 and 4.
        const std::pair<const char*, int> parts[] = {{"VPredUct", 6}, {"VUcet", 10}, {"VNSKB", 4}};
        for (int i = 0; i < 3; ++i) {
            params->addCalculated(QString::fromLatin1(parts[i].first), T::Varchar, parts[i].second,
                                  [i](const Record& r) -> QVariant {
                                      bool faulty = false;
                                      // Each of the three fields parses Ucet again. When
                                      // SplitAccount returns nothing, the field is null.
                                      const auto account = SplitAccount(r.string(QStringLiteral("Ucet")), false, faulty, {});
                                      if (!account)
                                          return QVariant();
                                      return i == 0 ? account->prefix : i == 1 ? account->number : account->bankCode;
                                  });
        }
    }

    QVykZ.addLookup(QStringLiteral("ZkrZP"), QStringLiteral("KodZP"), &QZdrPoj, QStringLiteral("KodZP"),
                    QStringLiteral("Zkratka"));
    QDavky.addCalculated(QStringLiteral("HodKc"), T::Decimal, 11, [](const Record& r) -> QVariant {
        const auto pointValue = Money::fromVariant(r.value(QStringLiteral("HodBodu")));
        // A HodBodu that cannot be read gives a default Money. The text result keeps the amount
        // exact.
        const Money amount = pointValue ? pointValue->timesPoints(r.integer(QStringLiteral("Body"))) : Money();
        return amount.toString();
    }).setLabel(QStringLiteral("Celkem Kč")).setDisplayFormat(QStringLiteral("0.00"));
    QFaktury.addCalculated(QStringLiteral("VDruhD"), T::Char, 1, [=](const Record& r) -> QVariant {
        const QVariant kind = first(row("DavkyZP", "select Druh from DavkyZP where Davka=:k", r.value(QStringLiteral("Davka"))));
        // When no batch with that Davka is found, the result is '1'.
        return kind.isNull() ? QStringLiteral("1") : kind.toString();
    });
    // What the invoice file and the invoices window need of the batch and the insurer.
    QFaktury.addCalculated(QStringLiteral("VTypPoj"), T::Char, 1, [=](const Record& r) -> QVariant {
        // With several batches of the same number, the one with the lowest IDDavky counts. An
        // empty value or '9' becomes '1'.
        const QString type = first(row("DavkyZP", "select TypPoj from DavkyZP where Davka=:k order by IDDavky",
                                       r.value(QStringLiteral("Davka"))))
                                 .toString()
                                 .trimmed();
        return type.isEmpty() || type == QLatin1String("9") ? QStringLiteral("1") : type;
    });
    QFaktury.addCalculated(QStringLiteral("VKodOkr"), T::Char, 4, [=](const Record& r) -> QVariant {
        // The insurer's KodOkr, trimmed; an unknown insurer gives an empty string.
        return first(row("ZdrPoj", "select KodOkr from ZdrPoj where KodZP=:k", r.value(QStringLiteral("KodZP"))))
            .toString()
            .trimmed();
    });
    QFaktury.addLookup(QStringLiteral("VFaVP"), QStringLiteral("KodZP"), &QZdrPoj, QStringLiteral("KodZP"),
                       QStringLiteral("FaVP"));
    QTexty.addCalculated(QStringLiteral("Uvod"), T::Varchar, 70, [](const Record& r) -> QVariant {
        return cut(r.string(QStringLiteral("Komentar")), 70);
    }).setLabel(QStringLiteral("Úvod"));
    QStatDiag.addCalculated(QStringLiteral("VDiagOd"), T::Varchar, 4, [](const Record& r) -> QVariant {
        // Example: DiagOd 'M545' gives 'M54.'.
        return r.string(QStringLiteral("DiagOd")).left(3) + QLatin1Char('.');
    });
    QStatDiag.addCalculated(QStringLiteral("VDiagDo"), T::Varchar, 4, [](const Record& r) -> QVariant {
        return r.string(QStringLiteral("DiagDo")).left(3) + QLatin1Char('.');
    });

    QVykU.addLookup(QStringLiteral("VOdbPov"), QStringLiteral("Odbornost"), &QOdborP, QStringLiteral("KodOdb"),
                    QStringLiteral("KodOdb"));
    // QOdborP shows the Nazev that QOdbornost holds for the same KodOdb.
    QOdborP.addLookup(QStringLiteral("Nazev"), QStringLiteral("KodOdb"), &QOdbornost, QStringLiteral("KodOdb"),
                      QStringLiteral("Nazev"))
        .setLabel(QStringLiteral("Název"));

    // The selection row: its figures are computed when the row is read.
    QVyber.setAutoCalc(false);
    QVyber.addLookup(QStringLiteral("ZkrZP"), QStringLiteral("KodZP"), &QZdrPoj, QStringLiteral("KodZP"),
                     QStringLiteral("Zkratka"));
    QVyber.addCalculated(QStringLiteral("VQart"), T::Varchar, 10, [](const Record& r) -> QVariant {
        // The period label for DatOd to DatDo, computed by reports::Workload.
        return reports::Workload::quarterLabel(dateOf(r.value(QStringLiteral("DatOd"))), dateOf(r.value(QStringLiteral("DatDo"))));
    });
    // The workload figures of the facility's own parameters row (QVybPar holds the current facility).
    auto korko = [this](const Record& r) {
        // PocetPrac is read from the current QVybPar row as Money and passed as its halere()
        // count. It is 0 when QVybPar is closed or empty, or when the value cannot be read.
        const auto staff = QVybPar.isActive() && !QVybPar.isEmpty()
                               ? Money::fromVariant(QVybPar.value(QStringLiteral("PocetPrac")))
                               : std::nullopt;
        // The record's KPrDny, KHodDen and KSumMin complete the figures. The casts truncate any
        // fractional number() values.
        return reports::KorkoFigures{staff ? int(staff->halere()) : 0, int(r.number(QStringLiteral("KPrDny"))),
                                     int(r.number(QStringLiteral("KHodDen"))),
                                     std::int64_t(r.number(QStringLiteral("KSumMin")))};
    };
    QVyber.addCalculated(QStringLiteral("VNormHod"), T::Decimal, 11, [korko](const Record& r) -> QVariant {
        // normMinutesTimes100 divided by 6000 gives hours with two decimals: 150000 gives 25.00.
        return reports::Ratio(korko(r).normMinutesTimes100(), 6000).toFixed(2);
    });
    QVyber.addCalculated(QStringLiteral("VNormMin"), T::Decimal, 11, [korko](const Record& r) -> QVariant {
        // The same value in minutes: 150000 divided by 100 gives 1500.00.
        return reports::Ratio(korko(r).normMinutesTimes100(), 100).toFixed(2);
    });
    QVyber.addCalculated(QStringLiteral("VSumHod"), T::Decimal, 11, [](const Record& r) -> QVariant {
        // Example: KSumMin 150 gives 2.50.
        return reports::Ratio(std::int64_t(r.number(QStringLiteral("KSumMin"))), 60).toFixed(2);
    });
    QVyber.addCalculated(QStringLiteral("VKorko"), T::Decimal, 11, [korko](const Record& r) -> QVariant {
        // Thousandths shown to three decimals: 1250 gives 1.250.
        return reports::Ratio(korko(r).korkoThousandths(), 1000).toFixed(3);
    });
}

void TDmVelmora::declareChecks()
{
    // The record checks are attached last, after every field and calculation has been declared.
    RecordChecks::attach(*this);
}

} // namespace velmora
