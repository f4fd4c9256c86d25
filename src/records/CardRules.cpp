/*
 * Connects the procedure, referral and batch move rules to CardData's three datasets and shows
 * their verdicts. The constructor gives the card its prompts, then binds procedure hooks (before
 * insert, new record, before edit, before delete, field leave) and referral hooks (new record,
 * field leave). A new procedure passes through two steps in order: the before-insert hook runs
 * prepareProcedure, which keeps the proposed row in m_started, and the newRecord signal then runs
 * fillProcedure, which writes that row into the record and clears it. m_moving switches the edit
 * permission check off while a batch move edits the row, and m_valuesReadOnly follows the lock on
 * the four value fields.
 */
#include "records/CardRules.h"

#include "records/ProcedureRules.h"
#include "records/RecordStore.h"
#include "widgets/Prompts.h"

#include <QWidget>

namespace velmora::records {

namespace {

QString text(const Dataset& d, const char* field)
{
    // Trimmed, so a padded code compares and checks without its blanks; a null value gives an
    // empty string.
    return d.value(QString::fromLatin1(field)).toString().trimmed();
}

int number(const Dataset& d, const char* field)
{
    // A null or non-numeric value reads as 0, so a missing id loads nothing.
    return d.value(QString::fromLatin1(field)).toInt();
}

QDate date(const Dataset& d, const char* field)
{
    return dateOf(d.value(QString::fromLatin1(field)));
}

QVariant dateValue(const QDate& d)
{
    // An invalid date becomes a null value, which clears the field; a valid one is stored as that
    // day at midnight.
    return d.isValid() ? QVariant(d.startOfDay()) : QVariant();
}

} // namespace

CardRules::CardRules(CardData& card, QWidget* window) : QObject(window), m_card(card), m_window(window)
{
    // Both prompts use the card's window as parent; this question passes no default answer, unlike
    // the one startReferral builds.
    m_card.setPrompts(
        [this](const Question& q) { return Prompts::instance().question(m_window, q.caption, q.text, q.warningIcon); },
        Prompts::instance().messageFn(m_window));
    bindProcedures();
    bindReferrals();
}

// --- conversions -------------------------------------------------------------------------------------

ProcedureEntry CardRules::procedureEntry()
{
    Dataset& v = m_card.vykony();
    ProcedureEntry e;
    // Any state other than Insert or Edit is treated as browsing.
    e.mode = v.state() == Dataset::State::Insert ? EntryMode::Insert
             : v.state() == Dataset::State::Edit ? EntryMode::Edit
                                                 : EntryMode::Browse;
    e.row = procedureOf(v);
    // Only an edited record has stored values to compare against; an inserted one leaves them at
    // their defaults.
    if (e.mode == EntryMode::Edit) {
        e.storedDatum = dateOf(v.storedValue(QStringLiteral("Datum")));
        e.storedVykon = v.storedValue(QStringLiteral("Vykon")).toString().trimmed();
        e.storedPocet = v.storedValue(QStringLiteral("Pocet")).toInt();
    }
    return e;
}

Referral CardRules::referralOnCard()
{
    return referralOf(m_card.zadanky());
}

// The referral as stored: a procedure is checked against what was saved, not what is being typed.
std::optional<Referral> CardRules::currentReferral()
{
    Dataset& z = m_card.zadanky();
    // No list, an empty list or a referral not yet written gives none, so the procedure rules then
    // see no referral.
    if (!z.isActive() || z.isEmpty() || z.state() == Dataset::State::Insert)
        return std::nullopt;
    // Read again by id from the database, so edits typed on the card but not yet saved are not
    // seen here.
    auto r = loadReferral(m_card.database(), number(z, "IDZadanky"));
    if (!r)
        return std::nullopt;
    return *r;
}

// --- verdicts ----------------------------------------------------------------------------------------

void CardRules::show(const Check& c)
{
    if (c.passed())
        return;
    // A dialog verdict, or one that names no control, goes to a message box; otherwise it goes to
    // the message line with the focus sent to the named control.
    if (c.dialog || c.focus.isEmpty())
        Prompts::instance().message(m_window, MessageKind::Warning, c.message);
    else
        m_card.showError(c.message, c.focus);
}

bool CardRules::failed(const Status& s)
{
    // A passing Status shows nothing; a failure is shown as an error box and reported as true so
    // callers can stop.
    if (s)
        return false;
    Prompts::instance().message(m_window, MessageKind::Error, s.message());
    return true;
}

// A field check only warns: the message line shows it, and the focus stays only where the check names
// the control being left (CardData keeps it there on a failed Status).
Status CardRules::leave(const Result<Check>& c)
{
    // A check that could not run returns its error as a failure, so the focus stays on the control
    // being left.
    if (!c)
        return Status::failure(c.message());
    if (c->passed())
        return {};
    if (c->dialog) {
        Prompts::instance().message(m_window, MessageKind::Warning, c->message);
        return {};
    }
    if (c->focus.isEmpty()) {
        m_card.showError(c->message);
        return {};
    }
    return Status::failure(c->message);
}

// --- procedures --------------------------------------------------------------------------------------

void CardRules::bindProcedures()
{
    Dataset& v = m_card.vykony();
    // Both the navigator's insert and the card's shortcut pass here: a refusal keeps the list as it is.
    v.setBeforeInsert([this](Dataset&) -> Status {
        const Check c = prepareProcedure();
        return c.passed() ? Status() : Status::failure(c.message);
    });
    // newRecord arrives only after the before-insert hook has passed, so m_started is already set
    // when fillProcedure reads it.
    connect(&v, &Dataset::newRecord, this, [this, &v] { fillProcedure(v); });
    // Locked before the edit starts, so the bound edits open read-only; any other state unlocks.
    connect(&v, &Dataset::stateChanged, this, [this](Dataset::State state) {
        if (state != Dataset::State::Edit)
            lockValues(false);
    });
    v.setBeforeEdit([this](Dataset& d) -> Status {
        // Unlocked first, so a lock left from an earlier edit does not carry over when the
        // permission below cannot be worked out.
        lockValues(false);
        if (m_moving)
            return {}; // a refused move leaves the values open for correction
        auto p = loadProcedure(m_card.database(), number(d, "IDVykonu"));
        auto r = currentReferral();
        // When the procedure or the stored referral cannot be loaded, the edit goes ahead with the
        // fields unlocked.
        if (!p || !r)
            return {};
        const ReferralRules::EditPermission allowed = ReferralRules::canEditProcedure(*p, *r);
        // Locked only when the edit is allowed and the rule asks for read-only values; every
        // message of the permission is shown either way.
        lockValues(allowed.allowed && allowed.valueFieldsReadOnly);
        for (const QString& m : allowed.messages)
            Prompts::instance().message(m_window, MessageKind::Warning, m);
        // The refusal carries no text because its messages have just been shown.
        return allowed.allowed ? Status() : Status::failure(QString());
    });
    // As in the edit hook, a procedure or referral that cannot be loaded lets the delete go
    // through.
    m_card.addBeforeDelete(CardData::Section::Procedure, [this](Dataset& d) -> Status {
        auto p = loadProcedure(m_card.database(), number(d, "IDVykonu"));
        auto r = currentReferral();
        if (!p || !r)
            return {};
        const Check c = ReferralRules::canDeleteProcedure(*p, *r);
        return c.passed() ? Status() : Status::failure(c.message);
    });

    // Wraps a rule taking the entry, the patient and the referral into a leave check; when no
    // procedure is being edited the check passes.
    auto withContext = [this](auto check) {
        return [this, check](CardData& card) -> Status {
            if (!card.vykony().isEditing())
                return {};
            const ProcedureEntry e = procedureEntry();
            // The patient and the referral the card shows, as read; the save checks them as stored.
            Dataset& p = card.pacienti();
            Dataset& z = card.zadanky();
            // The card's rows are used only when both are browsing and positioned on the
            // procedure's own patient and referral; otherwise both are read by the procedure's
            // ids, and if either is missing the check passes.
            if (p.state() == Dataset::State::Browse && z.state() == Dataset::State::Browse &&
                number(p, "IDPacienta") == e.row.patientId && number(z, "IDZadanky") == e.row.referralId)
                return leave(check(e, patientOf(p), referralOf(z)));
            auto patient = loadPatient(card.database(), e.row.patientId);
            auto referral = loadReferral(card.database(), e.row.referralId);
            if (!patient || !referral)
                return {};
            return leave(check(e, *patient, *referral));
        };
    };
    m_card.addFieldLeave(Control::VykDatum, withContext([this](const ProcedureEntry& e, const Patient& p,
                                                                const Referral& r) -> Result<Check> {
        const MessageFn tell = Prompts::instance().messageFn(m_window);
        // A failed date check returns before the referral limits are looked at, so only one
        // message is shown.
        const Check c = ProcedureRules::leaveDatum(e, p, r, today(), tell);
        if (!c.passed())
            return c;
        // A failed limits warning is returned as the result's failure, which leave() turns into a
        // failed Status.
        if (Status s = ProcedureRules::warnReferralLimits(m_card.database(), e, r, m_card.referralLimits(), tell); !s)
            return s;
        return Check::pass();
    }));
    // The staff check needs only the staff code field, so it is not wrapped with the patient and
    // referral.
    m_card.addFieldLeave(Control::VykPrac, [this](CardData& card) -> Status {
        if (!card.vykony().isEditing())
            return {};
        return leave(ProcedureRules::leaveStaff(card.database(), text(card.vykony(), "RHPrac")));
    });
    m_card.addFieldLeave(Control::VykVykon, withContext([this](const ProcedureEntry& e, const Patient& p,
                                                                const Referral& r) -> Result<Check> {
        return ProcedureRules::leaveVykon(m_card.database(), e, p, r);
    }));
    m_card.addFieldLeave(Control::VykPocet, withContext([this](const ProcedureEntry& e, const Patient&,
                                                                const Referral&) -> Result<Check> {
        return ProcedureRules::leavePocet(m_card.database(), e);
    }));
}

Check CardRules::prepareProcedure()
{
    // Cleared first, so a refused or failed start leaves no row behind for fillProcedure.
    m_started.reset();
    Dataset& v = m_card.vykony();
    std::optional<Procedure> previous;
    // The current procedure, if it can be loaded, is given to the start rule as the previous one.
    if (v.isActive() && !v.isEmpty())
        if (auto p = loadProcedure(m_card.database(), number(v, "IDVykonu")))
            previous = *p;
    auto n = ProcedureRules::start(m_card.database(), currentReferral(), previous, m_card.staffCode(), today());
    // A start that could not run becomes a failed check with no focus, so show() puts it in a
    // message box.
    if (!n)
        return Check::fail(n.message(), {}, true);
    // Only a passing start keeps the row and the comment; otherwise m_vKoment keeps its earlier
    // value.
    if (n->refusal.passed()) {
        m_started = n->row;
        m_vKoment = n->vKoment;
    }
    return n->refusal;
}

bool CardRules::startProcedure()
{
    Dataset& v = m_card.vykony();
    if (v.isActive())
        return bool(v.insert());
    // Without a referral there is no list to insert into; the rules still say why.
    show(prepareProcedure());
    return false;
}

void CardRules::lockValues(bool locked)
{
    // The flag backs valueFieldsReadOnly(); a name the dataset has no field for is skipped.
    m_valuesReadOnly = locked;
    for (const char* name : {"Datum", "RHPrac", "Vykon", "Pocet"})
        if (Field* f = m_card.vykony().field(QString::fromLatin1(name)))
            f->setReadOnly(locked);
}

void CardRules::fillProcedure(Dataset& v)
{
    // An insert started without a stored row (for example after a failed start) stays blank.
    if (!m_started)
        return;
    const Procedure& p = *m_started;
    v.setValue(QStringLiteral("PKPacienta"), p.patientId);
    v.setValue(QStringLiteral("PKZadanky"), p.referralId);
    v.setValue(QStringLiteral("KodZP"), p.kodZP);
    v.setValue(QStringLiteral("Poradi"), p.poradi);
    v.setValue(QStringLiteral("Datum"), dateValue(p.datum));
    v.setValue(QStringLiteral("RHPrac"), p.rhPrac);
    v.setValue(QStringLiteral("PKDavky"), p.pkDavky);
    v.setValue(QStringLiteral("PorD"), p.porD);
    v.setValue(QStringLiteral("Davka"), p.davka);
    v.setValue(QStringLiteral("Doklad"), p.doklad);
    // The code and count are written only when the start proposed a code, so an empty code leaves
    // the new record's own values.
    if (!p.vykon.isEmpty()) {
        v.setValue(QStringLiteral("Vykon"), p.vykon);
        v.setValue(QStringLiteral("Pocet"), p.pocet);
    }
    // Cleared so the row fills only this one new record.
    m_started.reset();
}

bool CardRules::saveProcedure()
{
    // The signal goes out only after the row was written and the card positioned on it.
    if (!m_card.saveRecord(CardData::Section::Procedure))
        return false;
    emit saved(CardData::Section::Procedure);
    return true;
}

BatchMoves::Buttons CardRules::moveButtons()
{
    Dataset& v = m_card.vykony();
    // No buttons for an inactive or empty list or for a procedure not yet written.
    if (!v.isActive() || v.isEmpty() || v.state() == Dataset::State::Insert)
        return {};
    return BatchMoves::enabled(procedureEntry().row, m_card.rights());
}

bool CardRules::moveToBatch(BatchMoves::Kind kind)
{
    Dataset& v = m_card.vykony();
    if (!v.isActive() || v.isEmpty() || v.state() == Dataset::State::Insert)
        return false;
    // The row as the card holds it; its ids are kept for positioning after the move.
    const Procedure p = procedureOf(v);
    Database& db = m_card.database();
    auto patient = loadPatient(db, p.patientId);
    if (failed(patient.status()))
        return false;
    auto referral = loadReferral(db, p.referralId);
    if (failed(referral.status()))
        return false;
    const AskFn ask = [this](const Question& q) {
        return Prompts::instance().question(m_window, q.caption, q.text, q.warningIcon);
    };
    // The move puts the procedure into editing itself, its value fields open.
    m_moving = true;
    auto moved = BatchMoves::moveRow(kind, v, *patient, *referral, m_card.staffCode(), QDateTime::currentDateTime(),
                                     ask, Prompts::instance().messageFn(m_window));
    m_moving = false;
    // A failed move is shown as an error; a move that was not asked about ends without a message.
    if (failed(moved.status()) || !moved->asked)
        return false;
    // When the save was refused, its message has already been shown and the procedure stays in
    // editing; any other refusal is shown here.
    if (!moved->done) {
        // A refused save leaves the procedure open so the user can correct it; its message is shown.
        if (!moved->saveRefused)
            show(moved->refusal);
        return false;
    }
    // The list is read again and the card positioned on the ids read before the move, so it shows
    // the row as it is now stored.
    v.refresh();
    m_card.locate(p.patientId, p.referralId, p.id);
    emit saved(CardData::Section::Procedure);
    return true;
}

// --- referrals ---------------------------------------------------------------------------------------

void CardRules::bindReferrals()
{
    Dataset& z = m_card.zadanky();
    // Each new referral is pre-filled from the current patient.
    connect(&z, &Dataset::newRecord, this, [this, &z] { startReferral(z); });
    const MessageFn tell = Prompts::instance().messageFn(m_window);
    auto editing = [](CardData& card) { return card.zadanky().isEditing(); };
    auto inserting = [](CardData& card) { return card.zadanky().state() == Dataset::State::Insert; };
    m_card.addFieldLeave(Control::DatumZad, [this, editing, inserting, tell](CardData& card) -> Status {
        if (!editing(card))
            return {};
        // Whether the referral is new is passed so the date rule can treat a new referral apart
        // from one being edited.
        return leave(ReferralRules::leaveDatumZad(date(card.zadanky(), "DatumZad"), inserting(card), today(),
                                                  card.referralLimits(), tell));
    });
    m_card.addFieldLeave(Control::Lekar, [this, editing, tell](CardData& card) -> Status {
        return editing(card) ? leave(ReferralRules::leaveLekar(card.database(), text(card.zadanky(), "LekarICZ"), tell))
                             : Status();
    });
    m_card.addFieldLeave(Control::Garant, [this, editing, tell](CardData& card) -> Status {
        return editing(card)
                   ? leave(ReferralRules::leaveGarant(card.database(), text(card.zadanky(), "GarantICZ"), tell))
                   : Status();
    });
    m_card.addFieldLeave(Control::ZadZP, [this, editing](CardData& card) -> Status {
        // The insurer check gets the whole referral as typed on the card.
        return editing(card) ? leave(ReferralRules::leaveZadZP(card.database(), referralOnCard())) : Status();
    });
    m_card.addFieldLeave(Control::ZadPrac, [this, editing](CardData& card) -> Status {
        return editing(card) ? leave(ReferralRules::leaveZadPrac(card.database(), text(card.zadanky(), "KodPrac")))
                             : Status();
    });
    m_card.addFieldLeave(Control::DiagZ, [this, editing](CardData& card) -> Status {
        return editing(card) ? leave(ReferralRules::leaveDiagZ(card.database(), text(card.zadanky(), "DiagZakl")))
                             : Status();
    });
    // The three further diagnoses share one rule, each with its own control and field.
    const std::pair<QString, const char*> diagnoses[] = {
        {Control::Diag1, "Diag1"}, {Control::Diag2, "Diag2"}, {Control::Diag3, "Diag3"}};
    for (const auto& [control, field] : diagnoses)
        m_card.addFieldLeave(control, [this, editing, control = control, field = field](CardData& card) -> Status {
            return editing(card) ? leave(ReferralRules::leaveDiag(card.database(), text(card.zadanky(), field), control))
                                 : Status();
        });
    m_card.addFieldLeave(Control::UzavReh, [this, editing](CardData& card) -> Status {
        if (!editing(card))
            return {};
        // The rule may change the local copy; after a pass its closed flag and end date are
        // written back to the card.
        Referral r = referralOnCard();
        if (Status s = ReferralRules::leaveUzavReh(card.database(), r); !s)
            return s;
        Dataset& z = card.zadanky();
        z.setValue(QStringLiteral("Uzavrena"), r.uzavrena);
        z.setValue(QStringLiteral("KonecReh"), dateValue(r.konecReh));
        return {};
    });
}

void CardRules::startReferral(Dataset& z)
{
    Dataset& p = m_card.pacienti();
    // Without a loadable patient nothing is pre-filled and the new referral stays blank.
    auto patient = loadPatient(m_card.database(), number(p, "IDPacienta"));
    if (!patient)
        return;
    const AskFn ask = [this](const Question& q) {
        // This question passes the question's default answer, unlike the one the constructor gives
        // the card.
        return Prompts::instance().question(m_window, q.caption, q.text, q.warningIcon, q.yesByDefault);
    };
    auto n = ReferralRules::start(m_card.database(), *patient, m_card.staffCode(), ask);
    if (failed(n.status()))
        return;
    const Referral& r = n->row;
    z.setValue(QStringLiteral("PKPacienta"), r.patientId);
    z.setValue(QStringLiteral("RC"), r.rc);
    z.setValue(QStringLiteral("Novy"), r.novy);
    z.setValue(QStringLiteral("KodZP"), r.kodZP);
    z.setValue(QStringLiteral("KodPrac"), r.kodPrac);
    // The referral date is written only when the rule proposed a valid one.
    if (r.datumZad.isValid())
        z.setValue(QStringLiteral("DatumZad"), dateValue(r.datumZad));
}

bool CardRules::saveReferral()
{
    if (!m_card.saveRecord(CardData::Section::Referral))
        return false;
    emit saved(CardData::Section::Referral);
    return true;
}

void CardRules::enterField(const QString& control)
{
    Dataset& z = m_card.zadanky();
    // Only entering the guarantor control of a referral being edited proposes anything.
    if (control != Control::Garant || !z.isEditing())
        return;
    const Referral r = referralOnCard();
    const QString garant = ReferralRules::enterGarant(r, z.state() == Dataset::State::Insert);
    // Written only when the proposal differs, so entering the control without a new proposal
    // leaves the field unchanged.
    if (garant != r.garantICZ)
        z.setValue(QStringLiteral("GarantICZ"), garant);
}

std::optional<ReferralRules::YearlyAmount> CardRules::yearlyAmount()
{
    return m_card.yearlyAmount();
}

} // namespace velmora::records
