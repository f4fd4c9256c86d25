/*
 * Reads patients, referrals and procedures into their structs, either from a query by column
 * position or from an open dataset by column name, and writes procedure and referral structs back
 * through datasets. A write goes editRow (opens the row, then puts it in insert state for id 0 or
 * edit state otherwise), assign* (changed columns only), the hooks, then post, and finally
 * re-reads the struct from the posted row. The procedure dataset guards its batch columns. A
 * refusal raised inside a hook travels back to the caller as dataset properties that refusal()
 * sets and verdictOf() reads and clears.
 */
#include "records/RecordStore.h"

#include <QSqlRecord>

#include <iterator>

namespace velmora::records {

namespace {

// Reads by column name rather than position and trims the text, so padded fixed-width columns
// compare as plain codes.
QString text(const QSqlQuery& q, const char* column)
{
    return q.value(QString::fromLatin1(column)).toString().trimmed();
}

} // namespace

namespace {

// The order of each list is the order patientAt and referralAt read by offset, so reordering a
// name here shifts every value read after it; the referral list has 23 names, read at offsets 0 to
// 22.
const char* const kPatientColumns[] = {"IDPacienta", "RC", "DatNar", "KodZP", "TypPoj"};
const char* const kReferralColumns[] = {
    "IDZadanky", "PKPacienta", "RC",         "Novy",      "KodZP",      "LekarICZ", "GarantICZ", "DatumZad",
    "DiagZakl",  "Diag1",      "Diag2",      "Diag3",     "KodPrac",    "ZacatekReh", "PristiReh", "KontrolaDL",
    "KonecReh",  "UzavDne",    "Uzavrena",   "UzavTisk",  "PopisDL",    "DoporDL",  "KomentRP"};

static_assert(std::size(kPatientColumns) == kPatientColumnCount);

// Prefixes each name with the alias and joins them, e.g. alias "p" gives "p.IDPacienta, p.RC,
// p.DatNar, p.KodZP, p.TypPoj", ready for a select list.
template <size_t N>
QString columnList(const char* const (&columns)[N], const QString& alias)
{
    QStringList names;
    for (const char* c : columns)
        names << alias + QLatin1Char('.') + QString::fromLatin1(c);
    return names.join(QStringLiteral(", "));
}

QString textAt(const QSqlQuery& q, int column)
{
    return q.value(column).toString().trimmed();
}

} // namespace

QString patientColumns(const QString& alias)
{
    return columnList(kPatientColumns, alias);
}

QString referralColumns(const QString& alias)
{
    return columnList(kReferralColumns, alias);
}

// Reads five consecutive columns starting at `first`, so a joined select can put the patient's
// columns after others; with first = 3 it reads columns 3 to 7.
Patient patientAt(const QSqlQuery& q, int first)
{
    Patient p;
    p.id = q.value(first).toInt();
    p.rc = textAt(q, first + 1);
    p.datNar = dateOf(q.value(first + 2));
    p.kodZP = textAt(q, first + 3);
    p.typPoj = textAt(q, first + 4);
    return p;
}

// Same positional scheme as patientAt for the 23 referral columns; flags count as set when
// nonzero, and the three long texts at the end are kept untrimmed.
Referral referralAt(const QSqlQuery& q, int first)
{
    const auto at = [&q, first](int i) { return q.value(first + i); };
    Referral r;
    r.id = at(0).toInt();
    r.patientId = at(1).toInt();
    r.rc = textAt(q, first + 2);
    r.novy = at(3).toInt() != 0;
    r.kodZP = textAt(q, first + 4);
    r.lekarICZ = textAt(q, first + 5);
    r.garantICZ = textAt(q, first + 6);
    r.datumZad = dateOf(at(7));
    r.diagZakl = textAt(q, first + 8);
    r.diag1 = textAt(q, first + 9);
    r.diag2 = textAt(q, first + 10);
    r.diag3 = textAt(q, first + 11);
    r.kodPrac = textAt(q, first + 12);
    r.zacatekReh = dateOf(at(13));
    r.pristiReh = dateTimeOf(at(14));
    r.kontrolaDL = dateOf(at(15));
    r.konecReh = dateOf(at(16));
    r.uzavDne = dateOf(at(17));
    r.uzavrena = at(18).toInt() != 0;
    r.uzavTisk = at(19).toInt() != 0;
    r.popisDL = at(20).toString();
    r.doporDL = at(21).toString();
    r.komentRP = at(22).toString();
    return r;
}

// A failed query passes its status through; an empty result gives the "not found" failure, not an
// empty patient.
Result<Patient> loadPatient(Database& db, int id)
{
    auto q = db.query(QStringLiteral("select %1 from Pacienti p where p.IDPacienta=:id").arg(patientColumns(QStringLiteral("p"))),
                      {{QStringLiteral(":id"), id}});
    if (!q)
        return q.status();
    if (!q->next())
        return Result<Patient>::failure(QStringLiteral("Pacient nebyl nalezen."));
    return patientAt(*q, 0);
}

Result<Referral> loadReferral(Database& db, int id)
{
    auto q = db.query(QStringLiteral("select %1 from Zadanky z where z.IDZadanky=:id").arg(referralColumns(QStringLiteral("z"))),
                      {{QStringLiteral(":id"), id}});
    if (!q)
        return q.status();
    if (!q->next())
        return Result<Referral>::failure(QStringLiteral("Žádanka nebyla nalezena."));
    return referralAt(*q, 0);
}

// Values are read partly by position and partly by name, so the select list must keep this column
// order for the positional reads to stay correct.
Result<Procedure> loadProcedure(Database& db, int id)
{
    auto q =
        db.query(QStringLiteral("select IDVykonu, PKPacienta, PKZadanky, KodZP, Poradi, Datum, Vykon, Pocet, "
                                "JMinuty, JBody, RHPrac, PKDavky, PorD, Davka, Doklad, Poznamka, Koment "
                                "from Vykony where IDVykonu=:id"),
                 {{QStringLiteral(":id"), id}});
    if (!q)
        return q.status();
    if (!q->next())
        return Result<Procedure>::failure(QStringLiteral("Výkon nebyl nalezen."));
    Procedure p;
    p.id = q->value(0).toInt();
    p.patientId = q->value(1).toInt();
    p.referralId = q->value(2).toInt();
    p.kodZP = text(*q, "KodZP");
    p.poradi = text(*q, "Poradi");
    p.datum = dateOf(q->value(5));
    p.vykon = text(*q, "Vykon");
    p.pocet = q->value(7).toInt();
    p.jMinuty = q->value(8).toInt();
    p.jBody = q->value(9).toInt();
    p.rhPrac = text(*q, "RHPrac");
    p.pkDavky = q->value(11).toInt();
    p.porD = q->value(12).toInt();
    p.davka = text(*q, "Davka");
    p.doklad = text(*q, "Doklad");
    p.poznamka = q->value(15).toString();
    p.koment = q->value(16).toString();
    return p;
}

namespace {

// Name-based readers for an open dataset; only text fields are trimmed, and plainText keeps the
// text exactly as stored.
QString trimmedText(const Dataset& d, const char* field)
{
    return d.value(QString::fromLatin1(field)).toString().trimmed();
}

int number(const Dataset& d, const char* field)
{
    return d.value(QString::fromLatin1(field)).toInt();
}

QString plainText(const Dataset& d, const char* field)
{
    return d.value(QString::fromLatin1(field)).toString();
}

// The comparison follows the type of the new value. Texts compare trimmed, dates go through
// dateOf/dateTimeOf, and anything else compares as an integer. A null current value never equals a
// number, so writing 0 into a null column still counts as a change.
bool sameValue(const QVariant& now, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return now.toString().trimmed() == value.toString().trimmed();
    case QMetaType::QDate:
        return dateOf(now) == value.toDate();
    case QMetaType::QDateTime:
        return dateTimeOf(now) == value.toDateTime();
    default:
        return !now.isNull() && now.toLongLong() == value.toLongLong();
    }
}

// A new row takes every value; a stored one only those that differ, so an unchanged column is neither
// written nor compared (an empty text stands for a missing one).
Status put(Dataset& d, const char* field, const QVariant& value)
{
    const QString name = QString::fromLatin1(field);
    if (d.state() != Dataset::State::Insert && sameValue(d.value(name), value))
        return {};
    // An invalid date, such as a default-constructed QDate, is written as null instead of an
    // invalid value.
    const bool missingDate = (value.typeId() == QMetaType::QDate && !value.toDate().isValid()) ||
                             (value.typeId() == QMetaType::QDateTime && !value.toDateTime().isValid());
    return d.setValue(name, missingDate ? QVariant() : value);
}

// Id 0 opens the select, which finds no row, and starts an insert. Any other id must find its row,
// or the `missing` message is returned. Procedures get setUpProcedures so that their batch columns
// are guarded before the dataset opens.
Result<std::unique_ptr<Dataset>> editRow(Database& db, const char* sql, const QString& table, int id,
                                         const QString& missing)
{
    auto d = std::make_unique<Dataset>(db, QString::fromLatin1(sql));
    d->setParam(QStringLiteral("id"), id);
    if (Status s = table == QLatin1String("Vykony") ? setUpProcedures(*d) : d->setUpdateTable(table); !s)
        return s;
    if (Status s = d->open(); !s)
        return s;
    if (id == 0) {
        if (Status s = d->insert(); !s)
            return s;
        return d;
    }
    if (d->isEmpty())
        return Result<std::unique_ptr<Dataset>>::failure(missing);
    if (Status s = d->edit(); !s)
        return s;
    return d;
}

} // namespace

// A function-local static, so the returned reference stays valid for the whole run.
const QStringList& batchColumns()
{
    static const QStringList columns = {QStringLiteral("PKDavky"), QStringLiteral("PorD"), QStringLiteral("Davka"),
                                        QStringLiteral("Doklad")};
    return columns;
}

Status setUpProcedures(Dataset& vykony)
{
    if (Status s = vykony.setUpdateTable(QStringLiteral("Vykony")); !s)
        return s;
    // Batches are made and cancelled elsewhere; a row whose batch state changed since it was read is
    // never written over.
    return vykony.setGuardedColumns(batchColumns());
}

Result<std::unique_ptr<Dataset>> editProcedure(Database& db, int id)
{
    return editRow(db, "select * from Vykony where IDVykonu=:id", QStringLiteral("Vykony"), id,
                   QStringLiteral("Výkon nebyl nalezen."));
}

Result<std::unique_ptr<Dataset>> editReferral(Database& db, int id)
{
    return editRow(db, "select * from Zadanky where IDZadanky=:id", QStringLiteral("Zadanky"), id,
                   QStringLiteral("Žádanka nebyla nalezena."));
}

// The name-based counterparts of patientAt and referralAt, read from the dataset's current row,
// including values set but not yet posted.
Patient patientOf(const Dataset& d)
{
    Patient p;
    p.id = number(d, "IDPacienta");
    p.rc = trimmedText(d, "RC");
    p.datNar = dateOf(d.value(QStringLiteral("DatNar")));
    p.kodZP = trimmedText(d, "KodZP");
    p.typPoj = trimmedText(d, "TypPoj");
    return p;
}

Procedure procedureOf(const Dataset& v)
{
    Procedure p;
    p.id = number(v, "IDVykonu");
    p.patientId = number(v, "PKPacienta");
    p.referralId = number(v, "PKZadanky");
    p.kodZP = trimmedText(v, "KodZP");
    p.poradi = trimmedText(v, "Poradi");
    p.datum = dateOf(v.value(QStringLiteral("Datum")));
    p.vykon = trimmedText(v, "Vykon");
    p.pocet = number(v, "Pocet");
    p.jMinuty = number(v, "JMinuty");
    p.jBody = number(v, "JBody");
    p.rhPrac = trimmedText(v, "RHPrac");
    p.pkDavky = number(v, "PKDavky");
    p.porD = number(v, "PorD");
    p.davka = trimmedText(v, "Davka");
    p.doklad = trimmedText(v, "Doklad");
    p.poznamka = plainText(v, "Poznamka");
    p.koment = plainText(v, "Koment");
    return p;
}

Referral referralOf(const Dataset& z)
{
    Referral r;
    r.id = number(z, "IDZadanky");
    r.patientId = number(z, "PKPacienta");
    r.rc = trimmedText(z, "RC");
    // Flags here go through toBool, whereas referralAt tests the integer for nonzero.
    r.novy = z.value(QStringLiteral("Novy")).toBool();
    r.kodZP = trimmedText(z, "KodZP");
    r.lekarICZ = trimmedText(z, "LekarICZ");
    r.garantICZ = trimmedText(z, "GarantICZ");
    r.datumZad = dateOf(z.value(QStringLiteral("DatumZad")));
    r.diagZakl = trimmedText(z, "DiagZakl");
    r.diag1 = trimmedText(z, "Diag1");
    r.diag2 = trimmedText(z, "Diag2");
    r.diag3 = trimmedText(z, "Diag3");
    r.kodPrac = trimmedText(z, "KodPrac");
    r.zacatekReh = dateOf(z.value(QStringLiteral("ZacatekReh")));
    r.pristiReh = dateTimeOf(z.value(QStringLiteral("PristiReh")));
    r.kontrolaDL = dateOf(z.value(QStringLiteral("KontrolaDL")));
    r.konecReh = dateOf(z.value(QStringLiteral("KonecReh")));
    r.uzavDne = dateOf(z.value(QStringLiteral("UzavDne")));
    r.uzavrena = z.value(QStringLiteral("Uzavrena")).toBool();
    r.uzavTisk = z.value(QStringLiteral("UzavTisk")).toBool();
    r.popisDL = plainText(z, "PopisDL");
    r.doporDL = plainText(z, "DoporDL");
    r.komentRP = plainText(z, "KomentRP");
    return r;
}

// Ordinary columns go first. The batch columns (PKDavky, PorD, Davka, Doklad) are set only for a
// new row or when `batch` is true, so a normal edit of a stored procedure never touches the
// columns that setUpProcedures guards.
Status assignProcedure(Dataset& v, const Procedure& p, bool batch)
{
    const std::pair<const char*, QVariant> values[] = {
        {"PKPacienta", p.patientId}, {"PKZadanky", p.referralId}, {"KodZP", p.kodZP},
        {"Poradi", p.poradi},        {"Datum", p.datum},          {"Vykon", p.vykon},
        {"Pocet", p.pocet},          {"JMinuty", p.jMinuty},      {"JBody", p.jBody},
        {"RHPrac", p.rhPrac},        {"Poznamka", p.poznamka},    {"Koment", p.koment}};
    for (const auto& [field, value] : values)
        if (Status s = put(v, field, value); !s)
            return s;
    // An edit without `batch` stops here, so the struct's batch fields are ignored even if they
    // differ from the stored row.
    if (!batch && v.state() != Dataset::State::Insert)
        return {};
    const std::pair<const char*, QVariant> state[] = {
        {"PKDavky", p.pkDavky}, {"PorD", p.porD}, {"Davka", p.davka}, {"Doklad", p.doklad}};
    for (const auto& [field, value] : state)
        if (Status s = put(v, field, value); !s)
            return s;
    return {};
}

// Writes every referral column through put, so on an edited row only the columns that actually
// changed are set.
Status assignReferral(Dataset& z, const Referral& r)
{
    const std::pair<const char*, QVariant> values[] = {
        {"PKPacienta", r.patientId}, {"RC", r.rc},
        {"Novy", r.novy},            {"KodZP", r.kodZP},
        {"LekarICZ", r.lekarICZ},    {"GarantICZ", r.garantICZ},
        {"DatumZad", r.datumZad},    {"DiagZakl", r.diagZakl},
        {"Diag1", r.diag1},          {"Diag2", r.diag2},
        {"Diag3", r.diag3},          {"KodPrac", r.kodPrac},
        {"ZacatekReh", r.zacatekReh}, {"PristiReh", r.pristiReh},
        {"KontrolaDL", r.kontrolaDL}, {"KonecReh", r.konecReh},
        {"UzavDne", r.uzavDne},      {"Uzavrena", r.uzavrena},
        {"UzavTisk", r.uzavTisk},    {"PopisDL", r.popisDL},
        {"DoporDL", r.doporDL},      {"KomentRP", r.komentRP}};
    for (const auto& [field, value] : values)
        if (Status s = put(z, field, value); !s)
            return s;
    return {};
}

// The control to focus and whether to show a dialog cannot travel in a Status, so they ride on the
// dataset as dynamic properties until verdictOf picks them up.
Status refusal(Dataset& d, const Check& c)
{
    d.setProperty("focus", c.focus);
    d.setProperty("dialog", c.dialog);
    return Status::failure(c.message);
}

// Clears both properties after reading them, so a later refusal on the same dataset cannot inherit
// an old focus. With no focus named, the verdict is always shown as a dialog.
Check verdictOf(Dataset& d, const Status& refused)
{
    const QString focus = d.property("focus").toString();
    const bool dialog = d.property("dialog").toBool();
    d.setProperty("focus", QVariant());
    d.setProperty("dialog", QVariant());
    return Check::fail(refused.message(), focus, dialog || focus.isEmpty());
}

// Assigns the values first and sets the hooks just before post, so beforePost sees the finished
// row. Afterwards `p` is re-read from the posted row, which brings back the new id and any values
// the hooks wrote, such as the copied minutes and points.
Status writeProcedure(Database& db, Procedure& p, const Dataset::Check& beforePost,
                      const Dataset::Check& afterWrite)
{
    auto d = editProcedure(db, p.id);
    if (!d)
        return d.status();
    // Passes batch = false, so this path never changes a stored row's batch state.
    if (Status s = assignProcedure(**d, p, false); !s)
        return s;
    (*d)->setBeforePost(beforePost);
    (*d)->setAfterWrite(afterWrite);
    if (Status s = (*d)->post(); !s)
        return s;
    p = procedureOf(**d);
    return {};
}

// Same sequence as writeProcedure, with no after-write hook; `r` is replaced by the posted row,
// new id included.
Status writeReferral(Database& db, Referral& r, const Dataset::Check& beforePost)
{
    auto d = editReferral(db, r.id);
    if (!d)
        return d.status();
    if (Status s = assignReferral(**d, r); !s)
        return s;
    (*d)->setBeforePost(beforePost);
    if (Status s = (*d)->post(); !s)
        return s;
    r = referralOf(**d);
    return {};
}

} // namespace velmora::records
