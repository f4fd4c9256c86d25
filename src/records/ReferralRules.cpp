/*
 * Checks a referral's fields as the user leaves each one and the row as a whole before it is
 * written, works out a patient's yearly amount against the insurer's limit, and decides whether a
 * procedure may be edited or deleted under its referral. The leave functions return a Check, or a
 * database failure as the Result's status. checkRow runs checkBeforeSave, turns a failed check
 * into the dataset's refusal, handles a change of the insurer, and writes the checked struct back
 * into the row; beforePost and save both reach it, the latter through writeReferral's hook.
 */
#include "records/ReferralRules.h"

#include "records/ProcedureRules.h"
#include "records/RecordStore.h"

namespace velmora::records::ReferralRules {

namespace {

const QString kNoDate = QStringLiteral(" Není vyplněn datum žádanky.");
const QString kBadDoctor = QStringLiteral(" Není správně vyplněn ošetřující lékař.");
const QString kRemovedDoctor = QStringLiteral("IČZ lékaře bylo již označeno jako vyřazené z evidence !");
const QString kBadInsurer = QStringLiteral(" Není vyplněn platný kód ZP.");
const QString kProceduresDoNotFit = QStringLiteral(" Pro tuto ZP nelze již zapsané výkony použít !");
const QString kBadMainDiagnosis = QStringLiteral(" Není správně vyplněna základní diagnóza.");
const QString kNotChanged = QStringLiteral("Kód ZP nebyl změněn !");
const QString kClosed = QStringLiteral("Žádanka již byla uzavřena.\nNelze provádět změny.");

// named: title, surname and first name are not all blank; removed: Platnost is nonzero. An ICZ
// with no Lekari row leaves both false.
struct Doctor
{
    bool named = false;
    bool removed = false;
};

Result<Doctor> readDoctor(Database& db, const QString& icz)
{
    auto q = db.query(QStringLiteral("select Titul, Prijmeni, Jmeno, Platnost from Lekari where ICZ=:icz"),
                      {{QStringLiteral(":icz"), icz}});
    if (!q)
        return q.status();
    Doctor d;
    if (q->next()) {
        d.named =
            !(q->value(0).toString() + q->value(1).toString() + q->value(2).toString()).trimmed().isEmpty();
        d.removed = q->value(3).toInt() != 0;
    }
    return d;
}

Result<bool> hasName(Database& db, const QString& sql, const QString& code)
{
    auto name = db.scalar(sql, {{QStringLiteral(":k"), code}});
    if (!name)
        return name.status();
    return !name->toString().trimmed().isEmpty();
}

Result<bool> insurerKnown(Database& db, const QString& kodZP)
{
    return hasName(db, QStringLiteral("select Zkratka from ZdrPoj where KodZP=:k"), kodZP);
}

// Whether procedures already on the referral do not fit the insurer: private ones for a public insurer
// or public ones for a private payer. All of them are looked at, not only the one shown.
Result<bool> proceduresConflict(Database& db, int referralId, const QString& kodZP)
{
    // A referral still being inserted has no stored procedures.
    if (referralId == 0)
        return false;
    const bool privatePayer = kodZP.trimmed().toInt() >= ProcedureRules::kPrivateInsurerFrom;
    // For a private payer the left join also counts procedures without a VykUziv row, so these
    // conflict too; for a public insurer the inner join leaves them out.
    const QString sql =
        privatePayer ? QStringLiteral("select count(*) from Vykony v left join VykUziv u on u.Vykon=v.Vykon "
                                      "where v.PKZadanky=:z and (u.Odbornost is null or u.Odbornost<>:p)")
                     : QStringLiteral("select count(*) from Vykony v join VykUziv u on u.Vykon=v.Vykon "
                                      "where v.PKZadanky=:z and u.Odbornost=:p");
    auto n = db.scalar(
        sql, {{QStringLiteral(":z"), referralId}, {QStringLiteral(":p"), ProcedureRules::kPrivateSpecialty}});
    if (!n)
        return n.status();
    return n->toInt() > 0;
}

} // namespace

Result<NewReferral> start(Database& db, const Patient& patient, const QString& staff, const AskFn& ask)
{
    auto n = db.scalar(QStringLiteral("select count(*) from Zadanky where PKPacienta=:p"),
                       {{QStringLiteral(":p"), patient.id}});
    if (!n)
        return n.status();
    NewReferral r;
    // The question is put only for a patient with no referral yet; otherwise, or without an ask
    // function, the referral is not marked new.
    if (n->toInt() == 0 && ask)
        r.newPatient = ask({QStringLiteral("Zapsání první žádanky pacienta"),
                            QStringLiteral("Je to nový pacient ?"), true, false});
    r.row.novy = r.newPatient;
    r.row.patientId = patient.id;
    r.row.rc = patient.rc;
    r.row.kodZP = patient.kodZP;
    r.row.kodPrac = staff;
    return r;
}

// Whole haléře keep the comparison exact: with a limit of 1000 Kč (100000 h) and a sum of 800 Kč
// (80000 h), 8000000 exceeds 7500000 but not 9000000, giving Yellow.
IndicatorColour indicatorColour(Money sum, Money limit)
{
    // Exact comparisons of sum / limit with 0.9 and 0.75, in haléře.
    if (sum.halere() * 100 > limit.halere() * 90)
        return IndicatorColour::OrangeRed;
    if (sum.halere() * 100 > limit.halere() * 75)
        return IndicatorColour::Yellow;
    return IndicatorColour::Green;
}

Result<std::optional<YearlyAmount>> yearlyAmount(Database& db, const Patient& patient, const QDate& today)
{
    auto q = db.query(QStringLiteral("select KcMaxRc, KcMaxRok from ZdrPoj where KodZP=:zp"),
                      {{QStringLiteral(":zp"), patient.kodZP}});
    if (!q)
        return q.status();
    // An insurer code without a ZdrPoj row gives no amount rather than an error.
    if (!q->next())
        return std::optional<YearlyAmount>();
    return yearlyAmount(db, patient, q->value(0).toLongLong(), q->value(1).toString(), today);
}

Result<std::optional<YearlyAmount>> yearlyAmount(Database& db, const Patient& patient, qint64 limit,
                                                 const QString& limitYear, const QDate& today)
{
    const QString yearText = limitYear.trimmed();
    // An empty limit year means the current year; a text that is not a number reads as 0 and then
    // gives no amount.
    const int year = yearText.isEmpty() ? today.year() : yearText.toInt();
    if (limit <= 0 || year < 2000)
        return std::optional<YearlyAmount>();
    auto sum =
        db.scalar(QStringLiteral("select sum(Pocet*JBody) from Vykony where PKPacienta=:p and KodZP=:zp and "
                                 "Datum>=:from and Datum<:to"),
                  {{QStringLiteral(":p"), patient.id},
                   {QStringLiteral(":zp"), patient.kodZP},
                   {QStringLiteral(":from"), QDate(year, 1, 1)},
                   {QStringLiteral(":to"), QDate(year + 1, 1, 1)}});
    if (!sum)
        return sum.status();
    YearlyAmount a;
    // The sum of Pocet*JBody is taken as whole crowns and scaled by 100 into haléře, as is the
    // limit; with no procedures in the year the sum reads as 0.
    const qint64 crowns = sum->toLongLong();
    a.sum = Money::fromHalere(crowns * 100);
    a.limit = Money::fromHalere(limit * 100);
    a.year = year;
    a.colour = indicatorColour(a.sum, a.limit);
    a.text = QStringLiteral("%1 / %2 Kč pro %3").arg(crowns).arg(limit).arg(year);
    return std::optional<YearlyAmount>(a);
}

Check leaveDatumZad(const QDate& datumZad, bool inserting, const QDate& today, const ReferralLimits& limits,
                    const MessageFn& tellUser)
{
    if (!datumZad.isValid())
        return Check::fail(kNoDate, Control::DatumZad);
    if (datumZad > today)
        return Check::fail(QStringLiteral(" Datum žádanky je vyšší než aktuální."), Control::DatumZad);
    // The booking warning is only told while the referral is inserted and never fails the check.
    if (const QString late = limits.bookingWarning(datumZad, today); inserting && !late.isEmpty())
        tell(tellUser, late, MessageKind::Warning);
    return Check::pass();
}

Result<Check> leaveLekar(Database& db, const QString& icz, const MessageFn& tellUser)
{
    auto d = readDoctor(db, icz);
    if (!d)
        return d.status();
    if (!d->named)
        return Check::fail(kBadDoctor, Control::Lekar);
    if (d->removed)
        tell(tellUser, kRemovedDoctor, MessageKind::Warning);
    return Check::pass();
}

QString enterGarant(const Referral& r, bool inserting)
{
    // While inserting, a blank guarantor defaults to the treating doctor; when editing, the stored
    // guarantor is kept even if blank.
    return inserting && r.garantICZ.trimmed().isEmpty() ? r.lekarICZ : r.garantICZ;
}

Result<Check> leaveGarant(Database& db, const QString& icz, const MessageFn& tellUser)
{
    auto d = readDoctor(db, icz);
    if (!d)
        return d.status();
    // Unlike leaveLekar, a guarantor without a name passes; only the removed-doctor warning
    // applies.
    if (d->removed)
        tell(tellUser, kRemovedDoctor, MessageKind::Warning);
    return Check::pass();
}

Result<Check> leaveZadZP(Database& db, const Referral& r)
{
    auto known = insurerKnown(db, r.kodZP);
    if (!known)
        return known.status();
    if (!*known)
        return Check::fail(kBadInsurer, Control::ZadZP);
    auto conflict = proceduresConflict(db, r.id, r.kodZP);
    if (!conflict)
        return conflict.status();
    return *conflict ? Check::fail(kProceduresDoNotFit, Control::ZadZP, true) : Check::pass();
}

Result<Check> leaveZadPrac(Database& db, const QString& staff)
{
    auto n = db.scalar(QStringLiteral("select count(*) from Pracov where Kod=:k"),
                       {{QStringLiteral(":k"), staff}});
    if (!n)
        return n.status();
    return n->toInt() > 0 ? Check::pass()
                          : Check::fail(QStringLiteral(" Chybný kód pracovníka."), Control::ZadPrac);
}

Result<Check> leaveDiagZ(Database& db, const QString& code)
{
    auto named = hasName(db, QStringLiteral("select Nazev from Diagnozy where KodDiag=:k"), code);
    if (!named)
        return named.status();
    return *named ? Check::pass() : Check::fail(kBadMainDiagnosis, Control::DiagZ);
}

Result<Check> leaveDiag(Database& db, const QString& code, const QString& control)
{
    // The three secondary diagnoses are optional, so a blank code passes without a lookup.
    if (code.trimmed().isEmpty())
        return Check::pass();
    auto named = hasName(db, QStringLiteral("select Nazev from Diagnozy where KodDiag=:k"), code);
    if (!named)
        return named.status();
    return *named ? Check::pass() : Check::fail(QStringLiteral(" Není správně vyplněna diagnóza."), control);
}

Status leaveUzavReh(Database& db, Referral& r)
{
    r.uzavrena = r.uzavDne.isValid();
    // UzavReh follows its date. A closed, stored referral without an end date gets the date of its
    // newest procedure as its end.
    if (r.konecReh.isValid() || !r.uzavrena || r.id == 0)
        return {};
    auto newest = db.scalar(QStringLiteral("select max(Datum) from Vykony where PKZadanky=:z"),
                            {{QStringLiteral(":z"), r.id}});
    if (!newest)
        return newest.status();
    r.konecReh = dateOf(*newest);
    return {};
}

Result<Check> checkBeforeSave(Database& db, Referral& r)
{
    // The checks run in a fixed order: date, doctor, insurer and fit of the procedures, main
    // diagnosis; the first failure is returned, and warnings from the leave functions are not
    // repeated here.
    r.uzavrena = r.uzavDne.isValid();
    if (!r.datumZad.isValid())
        return Check::fail(kNoDate, Control::DatumZad);
    auto doctor = readDoctor(db, r.lekarICZ);
    if (!doctor)
        return doctor.status();
    if (!doctor->named)
        return Check::fail(kBadDoctor, Control::Lekar);
    auto insurer = leaveZadZP(db, r);
    if (!insurer || !insurer->passed())
        return insurer;
    return leaveDiagZ(db, r.diagZakl);
}

namespace {

// Gives every procedure of the referral the new insurer, through the procedures' own write.
Status moveProceduresToInsurer(Database& db, int referralId, const QString& kodZP)
{
    // Writes go through setUpProcedures, so each procedure's own hooks and conflict checks run;
    // the first failing procedure stops the loop and its status is returned.
    Dataset v(db, QStringLiteral("select * from Vykony where PKZadanky=:z"));
    v.setParam(QStringLiteral("z"), referralId);
    if (Status s = setUpProcedures(v); !s)
        return s;
    if (Status s = v.open(); !s)
        return s;
    for (int i = 0, n = v.recordCount(); i < n; ++i) {
        if (!v.moveTo(i))
            return Status::failure(kNotChanged);
        Status s = v.edit();
        if (s)
            s = v.setValue(QStringLiteral("KodZP"), kodZP);
        if (s)
            s = v.post();
        if (!s)
            return s;
    }
    return {};
}

} // namespace

Status checkRow(Dataset& z, const QString& previousInsurer, const AskFn& ask, const MessageFn& tellUser,
                bool* insurerChanged)
{
    Database& db = z.database();
    Referral r = referralOf(z);
    auto check = checkBeforeSave(db, r);
    if (!check)
        return check.status();
    if (!check->passed())
        return refusal(z, *check);
    const QString previous = previousInsurer.trimmed();
    // Only a stored referral whose previous insurer is known and differs from the new one takes
    // this branch; beforePost passes an empty previous insurer for a new row.
    if (r.id != 0 && !previous.isEmpty() && r.kodZP != previous) {
        // The referral's row first: a procedure being saved on it meanwhile is either among those read
        // below or waits and then takes the new insurer.
        if (auto lock = db.exec(QStringLiteral("update Zadanky set KodZP=KodZP where IDZadanky=:z"),
                                {{QStringLiteral(":z"), r.id}});
            !lock)
            return lock.status();
        auto billed = db.scalar(QStringLiteral("select count(*) from Vykony where PKZadanky=:z and PorD<>0"),
                                {{QStringLiteral(":z"), r.id}});
        if (!billed)
            return billed.status();
        // Any procedure with a nonzero PorD blocks the change: the row is written with the
        // previous insurer and the save itself goes on.
        if (billed->toInt() > 0) {
            tell(tellUser,
                 QStringLiteral("Změnit kód ZP lze až po přeřazení všech výkonů na žádance do běžné dávky!"),
                 MessageKind::Warning);
            r.kodZP = previous;
        } else if (ask &&
                   ask({QStringLiteral("Změna kódu ZP !"),
                        QStringLiteral("Kód ZP na Žádance byl změněn.\nBude tedy provedana změna kódu ZP\n"
                                       "u všech provedených výkonů na Žádance."),
                        false, true})) {
            // If starting the transaction, moving any procedure or committing fails, the referral
            // keeps its previous insurer and the user is told, but the referral is still written.
            Transaction inner(db);
            Status changed = inner.status();
            if (changed)
                changed = moveProceduresToInsurer(db, r.id, r.kodZP);
            if (changed)
                changed = inner.commit();
            if (changed) {
                if (insurerChanged)
                    *insurerChanged = true;
            } else {
                r.kodZP = previous;
                tell(tellUser, kNotChanged, MessageKind::Warning);
            }
        } else {
            r.kodZP = previous;
            tell(tellUser, kNotChanged, MessageKind::Warning);
        }
    }
    // Every path that gets here writes the struct back, including a reverted insurer and the
    // UzavReh and KonecReh values set above.
    return assignReferral(z, r);
}

Status beforePost(Dataset& z, const AskFn& ask, const MessageFn& tell)
{
    // On insert there is no stored insurer, so the change branch is skipped; this hook does not
    // report whether procedures were moved.
    const QString previous = z.state() == Dataset::State::Insert ? QString() : z.storedValue(QStringLiteral("KodZP")).toString();
    return checkRow(z, previous, ask, tell, nullptr);
}

Result<Saved> save(Database& db, Referral& r, const QString& previousInsurer, const AskFn& ask,
                   const MessageFn& tellUser)
{
    Saved s;
    Status w = writeReferral(db, r, [&](Dataset& z) -> Status {
        Status c = checkRow(z, previousInsurer, ask, tellUser, &s.insurerChanged);
        // Only a refusal made by refusal(), which sets the focus property, becomes the verdict; a
        // database failure leaves s.refusal passed.
        if (!c && z.property("focus").isValid())
            s.refusal = verdictOf(z, c);
        return c;
    });
    // A refusal comes back as a successful Result carrying the verdict for the caller to show; any
    // other write failure becomes the Result's status.
    if (!s.refusal.passed())
        return s;
    if (!w)
        return w;
    return s;
}

EditPermission canEditProcedure(const Procedure& p, const Referral& r)
{
    EditPermission e;
    // A batched procedure only has its value fields locked; the messages add up, so a batched
    // procedure on a closed referral gets both.
    if (p.inBatch()) {
        e.valueFieldsReadOnly = true;
        e.messages << QStringLiteral("Položka již byla zahrnuta do dávky.\nOpravit lze jen textové údaje.\n"
                                     "Hodnotové údaje až po převodu\ndo opravné nebo běžné dávky.");
    }
    if (r.uzavrena) {
        e.allowed = false;
        e.messages << kClosed;
    }
    return e;
}

Check canDeleteProcedure(const Procedure& p, const Referral& r)
{
    // A closed referral is checked first; both refusals are shown in a box and move no focus.
    if (r.uzavrena)
        return Check::fail(kClosed, {}, true);
    if (p.inBatch())
        return Check::fail(QStringLiteral("Položka již byla zahrnuta do dávky.\n"
                                          "Smazat lze až po převodu do opravné nebo běžné dávky."),
                           {}, true);
    return Check::pass();
}

} // namespace velmora::records::ReferralRules
