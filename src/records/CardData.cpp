/*
 * Builds the patient card's data: a patient list, the referrals of the current patient and the
 * procedures of the current referral, linked as master and details, plus a LookupCache that
 * supplies the names shown beside codes. The constructor wires every hook. Each dataset has a
 * single before-post and before-delete hook, and that hook runs the Section's list of checks
 * through runChecks. Refusals become either a message box or a message line plus focus request,
 * both sent through signals. Posted signals re-sort the written row into its list (placeSaved) or
 * re-read the patient list. Opening a list prefetches its names, and a forgotten cache
 * recalculates the lookup fields. open() must run before search, locate or setPatientOrder has
 * anything to act on.
 */
#include "records/CardData.h"

#include "data/Kontroly.h"
#include "data/TDmVelmora.h"
#include "records/PatientRecord.h"
#include "records/ProcedureRules.h"
#include "records/RecordStore.h"
#include "records/ReferralRules.h"

#include <algorithm>

namespace velmora::records {

namespace {

using T = Schema::Type;

// The only statements the patient list runs; the order is chosen from this table, never typed.
QString patientStatement(CardData::PatientOrder order)
{
    // IDPacienta comes last so that rows with equal birth numbers or equal names still have a
    // fixed order. setPatientOrder, open and the patient posted handler all take their statement
    // from here.
    return order == CardData::PatientOrder::BirthNumber
               ? QStringLiteral("select * from Pacienti order by RC, IDPacienta")
               : QStringLiteral("select * from Pacienti order by Prijmeni, Jmeno, IDPacienta");
}

// Title, surname and first name joined by single blanks; empty parts are left out.
QString joinedName(const QVariantList& parts)
{
    // Each part is trimmed before joining. For example, " A ", a null value and "B" give "A B",
    // with no double blank for the missing part.
    QStringList texts;
    for (const QVariant& part : parts)
        if (const QString t = part.toString().trimmed(); !t.isEmpty())
            texts << t;
    return texts.join(QLatin1Char(' '));
}

QVariant firstOf(const QVariantList& values)
{
    // An unknown code gives an empty row, so the lookup field shows null rather than an error.
    return values.isEmpty() ? QVariant() : values.first();
}

QVariant cutName(const QVariantList& values, int size)
{
    // The cut applies to the joined name as a whole, so a long surname can push the first name
    // out. An empty row gives null, not an empty string.
    return values.isEmpty() ? QVariant() : QVariant(joinedName(values).left(size));
}

QDate asDate(const QVariant& value)
{
    // A value that is neither a date nor convertible to a date-time gives an invalid QDate, which
    // callers test with isValid.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    return value.toDateTime().date();
}

// These single-key statements also serve as the cache keys for LookupCache::row, prefetch and
// holdWhole. Column positions are relied on elsewhere: the insurer row's index 2 is KcMaxRok, 3 is
// KcMaxRc and 4 is HodBodu, and the doctor row's index 3 is Odbornost and 4 is Platnost.
const char* const kInsurerSql = "select Zkratka, Nazev, KcMaxRok, KcMaxRc, HodBodu from ZdrPoj where KodZP=:k";
const char* const kDoctorSql = "select Titul, Prijmeni, Jmeno, Odbornost, Platnost from Lekari where ICZ=:k";
const char* const kStaffSql = "select Titul, Prijmeni, Jmeno from Pracov where Kod=:k";
const char* const kDiagnosisSql = "select Nazev from Diagnozy where KodDiag=:k";
const char* const kProcedureSql = "select Odbornost, Popis from VykUziv where Vykon=:k";
// The same for many keys at once, the key first (LookupCache::prefetch).
const char* const kInsurersSql = "select KodZP, Zkratka, Nazev, KcMaxRok, KcMaxRc, HodBodu from ZdrPoj where KodZP in (%1)";
const char* const kDoctorsSql = "select ICZ, Titul, Prijmeni, Jmeno, Odbornost, Platnost from Lekari where ICZ in (%1)";
const char* const kStaffsSql = "select Kod, Titul, Prijmeni, Jmeno from Pracov where Kod in (%1)";
const char* const kDiagnosesSql = "select KodDiag, Nazev from Diagnozy where KodDiag in (%1)";
const char* const kProceduresSql = "select Vykon, Odbornost, Popis from VykUziv where Vykon in (%1)";
// The whole of the small lists, read once when the card first needs one of their names.
const char* const kAllInsurersSql = "select KodZP, Zkratka, Nazev, KcMaxRok, KcMaxRc, HodBodu from ZdrPoj";
const char* const kAllStaffSql = "select Kod, Titul, Prijmeni, Jmeno from Pracov";
const char* const kAllProceduresSql = "select Vykon, Odbornost, Popis from VykUziv";

} // namespace

// The patient statement starts in name order. open() sets it again from m_order before reading, so
// an order chosen before opening still applies.
CardData::CardData(Database& db, QObject* parent)
    : QObject(parent),
      m_db(db),
      m_lookups(new LookupCache(db, this)),
      m_pacienti(new Dataset(db, patientStatement(PatientOrder::Name), this)),
      m_zadanky(new Dataset(db,
                            QStringLiteral("select * from Zadanky where PKPacienta=:IDPacienta "
                                           "order by DatumZad desc, IDZadanky desc"),
                            this)),
      m_vykony(new Dataset(db,
                           QStringLiteral("select * from Vykony where PKZadanky=:IDZadanky "
                                          "order by Datum desc, Poradi desc, IDVykonu desc"),
                           this))
{
    m_pacienti->setObjectName(QStringLiteral("QPacienti"));
    m_zadanky->setObjectName(QStringLiteral("QZadanky"));
    m_vykony->setObjectName(QStringLiteral("QVykony"));
    // A patient's referrals and a referral's procedures are few: each list opens in one statement.
    m_zadanky->setReadWhole(true);
    m_vykony->setReadWhole(true);
    m_pacienti->setUpdateTable(QStringLiteral("Pacienti"));
    m_zadanky->setUpdateTable(QStringLiteral("Zadanky"));
    setUpProcedures(*m_vykony);
    // Each pair ties a master field to the detail statement's parameter of the same name,
    // :IDPacienta or :IDZadanky. A row change in the master therefore selects the detail rows
    // belonging to it.
    m_zadanky->setMaster(m_pacienti, {{QStringLiteral("IDPacienta"), QStringLiteral("IDPacienta")}});
    m_vykony->setMaster(m_zadanky, {{QStringLiteral("IDZadanky"), QStringLiteral("IDZadanky")}});

    declarePatients();
    declareReferrals();
    declareProcedures();

    // The rules of each record run before every write of it, whichever way the write comes (a save
    // button, the navigator, a row change in any grid, another patient chosen); checks added later
    // follow in the order added.
    m_beforePost[int(Section::Patient)].push_back(
        [this](Dataset& d) { return PatientRecord::beforePost(d, m_rememberedRc); });
    // The lambda reads m_ask and m_tell when the check runs, not when it is registered. This is
    // why prompts set later through setPrompts still reach the referral rules.
    m_beforePost[int(Section::Referral)].push_back(
        [this](Dataset& z) { return ReferralRules::beforePost(z, m_ask, m_tell); });
    // Today's date is taken at each write, so a card left open overnight checks against the new
    // day.
    m_beforePost[int(Section::Procedure)].push_back(
        [](Dataset& v) { return ProcedureRules::beforePost(v, QDate::currentDate()); });
    m_vykony->setAfterWrite(ProcedureRules::afterWrite);
    // The first procedure moved the referral's start: show it without leaving the procedure.
    connect(m_vykony, &Dataset::posted, this, [this] {
        // Only a procedure whose trimmed Poradi is "001" re-reads its referral row. This slot was
        // connected before the placeSaved one, so Qt runs it first, before the procedure list is
        // re-sorted.
        if (m_vykony->value(QStringLiteral("Poradi")).toString().trimmed() == QLatin1String("001"))
            m_zadanky->refreshRow();
    });
    // However a referral or procedure was written (a save button, a click on another row, the
    // navigator), it takes its place in its list's order.
    connect(m_zadanky, &Dataset::posted, this, [this] { placeSaved(Section::Referral); });
    connect(m_vykony, &Dataset::posted, this, [this] { placeSaved(Section::Procedure); });
    // The patient is refused only when the count comes back and is above zero.
    m_beforeDelete[int(Section::Patient)].push_back([](Dataset& d) -> Status {
        // Also where an old database lacks the constraint: no referral may lose its patient.
        auto count = d.database().scalar(QStringLiteral("select count(*) from Zadanky where PKPacienta=:p"),
                                         {{QStringLiteral(":p"), d.value(QStringLiteral("IDPacienta"))}});
        if (count && count->toLongLong() > 0)
            return Status::failure(PatientRecord::kHasReferrals);
        return {};
    });
    // Same rule one level down: a referral that still has procedure rows keeps them by refusing
    // its own delete.
    m_beforeDelete[int(Section::Referral)].push_back([](Dataset& d) -> Status {
        auto count = d.database().scalar(QStringLiteral("select count(*) from Vykony where PKZadanky=:z"),
                                         {{QStringLiteral(":z"), d.value(QStringLiteral("IDZadanky"))}});
        if (count && count->toLongLong() > 0)
            return Status::failure(PatientRecord::kHasProcedures);
        return {};
    });
    // The dataset keeps one hook per kind, and that hook walks the Section's vector at call time.
    // Checks added later through addBeforePost or addBeforeDelete therefore take part without
    // re-registering.
    for (Section s : {Section::Patient, Section::Referral, Section::Procedure}) {
        dataset(s).setBeforePost([this, s](Dataset& d) { return runChecks(s, false, d); });
        dataset(s).setBeforeDelete([this, s](Dataset& d) { return runChecks(s, true, d); });
    }
    // These texts are what the dataset shows when the database itself refuses the write or delete,
    // as opposed to a check refusing it.
    m_pacienti->setPostErrorMessage(PatientRecord::kWriteRefused);
    m_pacienti->setDeleteErrorMessage(PatientRecord::kHasReferrals);
    m_zadanky->setDeleteErrorMessage(PatientRecord::kHasProcedures);

    connect(m_pacienti, &Dataset::newRecord, this, [this] { PatientRecord::start(*m_pacienti); });
    // A saved patient: the list is read again in its order and finds him by his birth number.
    connect(m_pacienti, &Dataset::posted, this, [this] {
        // PatientRecord::beforePost fills m_rememberedRc by reference. It is cleared before the
        // requery so a later post cannot reuse an old birth number. When it is empty, the list
        // stays as it is.
        const QString rc = m_rememberedRc;
        m_rememberedRc.clear();
        if (rc.isEmpty())
            return;
        // The list is re-read in the current order and the cursor goes back to the saved patient
        // by RC. If the requery fails, the cursor is not moved.
        if (m_pacienti->requery(patientStatement(m_order)))
            m_pacienti->locateValue(QStringLiteral("RC"), rc);
    });
    // Each reopening of the patient list drops every cached name, so names edited since the last
    // open are read afresh.
    connect(m_pacienti, &Dataset::opened, m_lookups, &LookupCache::clear);
    // Insurers, staff and the facility's procedure codes are a few rows each: the card's first screen
    // reads each whole, so a keystroke to another patient asks only his doctors and diagnoses (those
    // lists may be the whole register and are read by the codes a list holds).
    for (const auto& [sql, wholeSql] : {std::pair{kInsurerSql, kAllInsurersSql}, std::pair{kStaffSql, kAllStaffSql},
                                        std::pair{kProcedureSql, kAllProceduresSql}})
        m_lookups->holdWhole(QString::fromLatin1(sql), QString::fromLatin1(wholeSql));
    // The names beside the codes of a list that opened are read in one statement per code list, not one
    // per code as the grid paints them.
    connect(m_zadanky, &Dataset::opened, this, [this] {
        // Each entry holds the single-key statement (the cache key), its IN statement and the
        // fields whose values are the keys. Doctors are fetched through both LekarICZ and
        // GarantICZ in one statement.
        prefetchNames(*m_zadanky, {{kDoctorSql, kDoctorsSql, {"LekarICZ", "GarantICZ"}},
                                   {kDiagnosisSql, kDiagnosesSql, {"DiagZakl", "Diag1", "Diag2", "Diag3"}},
                                   {kStaffSql, kStaffsSql, {"KodPrac"}},
                                   {kInsurerSql, kInsurersSql, {"KodZP"}}});
    });
    connect(m_vykony, &Dataset::opened, this, [this] {
        prefetchNames(*m_vykony, {{kStaffSql, kStaffsSql, {"RHPrac"}}, {kProcedureSql, kProceduresSql, {"Vykon"}}});
    });

    // Several checks may share one control. leaveField runs them in the order added here and stops
    // at the first one that refuses.
    addFieldLeave(QStringLiteral("EdRC"), PatientRecord::leaveBirthNumber);
    addFieldLeave(QStringLiteral("EdKodZP"), PatientRecord::leaveInsurer);
    addFieldLeave(QStringLiteral("EdDatNar"), PatientRecord::leaveBirthDate);
    addFieldLeave(QStringLiteral("EdPrijmeni"), PatientRecord::leaveSurname);

    // Names come from the code lists; when one of them is saved elsewhere they are read again.
    if (TDmVelmora* dm = TDmVelmora::instance(); dm && &dm->spojeni() == &db)
        for (Dataset* list : {&dm->QZdrPoj, &dm->QLekari, &dm->QPracov, &dm->QDiagnozy, &dm->QVykU})
            m_lookups->follow(*list);
    // Lookup and calculated fields keep their last values until invalidated. After the cache
    // forgets, all three lists recompute them from freshly read names.
    connect(m_lookups, &LookupCache::forgotten, this, [this] {
        for (Dataset* d : {m_pacienti, m_zadanky, m_vykony})
            d->invalidateCalculated();
    });
}

CardData::~CardData()
{
    close();
}

Dataset& CardData::dataset(Section section)
{
    // Section::Procedure breaks out to the final return, and so does any value outside the enum.
    // The procedure list is the fallback.
    switch (section) {
    case Section::Patient:
        return *m_pacienti;
    case Section::Referral:
        return *m_zadanky;
    case Section::Procedure:
        break;
    }
    return *m_vykony;
}

void CardData::setPrompts(AskFn ask, MessageFn tell)
{
    m_ask = std::move(ask);
    m_tell = std::move(tell);
}

void CardData::setStaff(const QString& code, const QString& rights)
{
    m_staff = code;
    m_rights = rights;
}

// VPoLhute is calculated from m_limits, so the referral list recomputes it for the new limits.
void CardData::setReferralLimits(ReferralLimits limits)
{
    m_limits = std::move(limits);
    m_zadanky->invalidateCalculated();
}

Status CardData::open()
{
    m_pacienti->setSql(patientStatement(m_order));
    return m_pacienti->open();
}

void CardData::close()
{
    m_pacienti->close();
}

// The order is stored even when the list is closed, so the next open() uses it. An edit in
// progress is cancelled, not saved, because the requery would otherwise lose or block it.
Status CardData::setPatientOrder(PatientOrder order)
{
    m_order = order;
    if (!m_pacienti->isActive())
        return {};
    if (m_pacienti->isEditing())
        m_pacienti->cancel();
    return m_pacienti->requery(patientStatement(order));
}

bool CardData::search(const QString& text)
{
    // Blank text, a closed list or a row being edited is refused without searching.
    if (text.trimmed().isEmpty() || !m_pacienti->isActive() || m_pacienti->isEditing())
        return false;
    // The column searched follows the current order, so a birth-number search only makes sense in
    // birth-number order.
    return m_pacienti->locate(m_order == PatientOrder::BirthNumber ? QStringLiteral("RC") : QStringLiteral("Prijmeni"),
                              text);
}

bool CardData::locate(int patientId, int referralId, int procedureId)
{
    // The three ids are resolved in turn, each in the detail opened by the one before it. A
    // patient that is not found returns false.
    if (patientId <= 0 || !m_pacienti->locateValue(QStringLiteral("IDPacienta"), patientId))
        return false;
    // A referralId of 0 or less means nothing more was asked: once the patient is found, the
    // result is true. A missing referral is false. So locate(5, 0, 7) returns true and ignores the
    // procedure.
    if (referralId <= 0 || !m_zadanky->locateValue(QStringLiteral("IDZadanky"), referralId))
        return referralId <= 0;
    if (procedureId <= 0)
        return true;
    return m_vykony->locateValue(QStringLiteral("IDVykonu"), procedureId);
}

bool CardData::saveRecord(Section section)
{
    Dataset& d = dataset(section);
    // Returns false when the row is not being edited, so "nothing to save" and "save refused" look
    // the same to the caller.
    return d.isEditing() && d.post();
}

// The orders of the referral and procedure statements above, every column descending; the last one is
// the key.
void CardData::placeSaved(Section section)
{
    Dataset& d = dataset(section);
    const bool procedure = section == Section::Procedure;
    const QStringList order = procedure ? QStringList{QStringLiteral("Datum"), QStringLiteral("Poradi"),
                                                      QStringLiteral("IDVykonu")}
                                        : QStringList{QStringLiteral("DatumZad"), QStringLiteral("IDZadanky")};
    // A column missing from the dataset gives nullptr. Such a list cannot be sorted here and takes
    // the refresh path below.
    QList<const Field*> fields;
    for (const QString& name : order)
        fields << d.field(name);
    // The row can be placed locally only if its foreign key still points at the master's current
    // row. A row moved to another patient or referral is not part of this list any more.
    Dataset& master = procedure ? *m_zadanky : *m_pacienti;
    const QString masterKey = procedure ? QStringLiteral("IDZadanky") : QStringLiteral("IDPacienta");
    const QString ownKey = procedure ? QStringLiteral("PKZadanky") : QStringLiteral("PKPacienta");
    // self is the saved row's index before any move. Each other row is compared against it.
    const int self = d.recNo();
    const auto valuesAt = [&](int row) {
        QVariantList values;
        for (const Field* f : std::as_const(fields))
            values << d.valueAt(row, f);
        return values;
    };
    const QVariantList saved = valuesAt(self);
    // Null dates sort differently on the two engines, and a row of another master is not in this list:
    // the list is read again instead.
    const bool placeable = !fields.contains(nullptr) &&
                           std::none_of(saved.cbegin(), saved.cend(), [](const QVariant& v) { return v.isNull(); }) &&
                           d.value(ownKey).toLongLong() == master.value(masterKey).toLongLong();
    if (!placeable) {
        // The ids are read before refresh(), because the refresh may move the cursor. For a
        // referral, its own IDZadanky is passed as the referral to find, and no procedure is
        // sought.
        const int patientId = d.value(QStringLiteral("PKPacienta")).toInt();
        const int id = d.value(order.last()).toInt();
        const int referralId = procedure ? d.value(QStringLiteral("PKZadanky")).toInt() : id;
        d.refresh();
        locate(patientId, referralId, procedure ? id : 0);
        return;
    }
    // Descending: the rows before the saved one hold greater values.
    const auto before = [](const QVariantList& a, const QVariantList& b) {
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QPartialOrdering c = QVariant::compare(a[i], b[i]);
            if (c == QPartialOrdering::Greater)
                return true;
            if (c != QPartialOrdering::Equivalent)
                return false;
        }
        return false;
    };
    // The target place is the number of other rows that sort ahead of the saved one. If two rows
    // are ahead, the saved row moves to index 2. Two rows can never tie completely because the key
    // is the last column.
    int place = 0;
    for (int i = 0, n = d.recordCount(); i < n; ++i)
        if (i != self && before(valuesAt(i), saved))
            ++place;
    d.placeCurrent(place);
}

std::optional<ReferralRules::YearlyAmount> CardData::yearlyAmount()
{
    Dataset& p = *m_pacienti;
    // A new, unsaved patient has no insurer or referrals stored yet, so no amount is shown.
    if (!p.isActive() || p.isEmpty() || p.state() == Dataset::State::Insert)
        return std::nullopt;
    Patient held;
    // storedValue reads the values as stored, not any edit in progress. An insurer code being
    // typed does not change the amount until it is saved.
    held.id = p.storedValue(QStringLiteral("IDPacienta")).toInt();
    held.kodZP = p.storedValue(QStringLiteral("KodZP")).toString().trimmed();
    const QVariantList insurer = row(kInsurerSql, held.kodZP);
    // Indexes 2 and 3 of the insurer row are needed. An unknown insurer gives an empty row and
    // therefore no amount.
    if (insurer.size() < 4)
        return std::nullopt;
    auto amount = ReferralRules::yearlyAmount(m_db, held, insurer[3].toLongLong(), insurer[2].toString(),
                                              QDate::currentDate());
    // A failed computation is reported as no amount, the same as an unknown insurer.
    return amount ? *amount : std::nullopt;
}

void CardData::addBeforePost(Section section, Dataset::Check check)
{
    // Appended checks run after the built-in ones, and runChecks stops at the first refusal, so a
    // later check may not run at all.
    m_beforePost[int(section)].push_back(std::move(check));
}

void CardData::addBeforeDelete(Section section, Dataset::Check check)
{
    m_beforeDelete[int(section)].push_back(std::move(check));
}

void CardData::addFieldLeave(const QString& control, LeaveCheck check)
{
    m_leave.emplace_back(control, std::move(check));
}

bool CardData::leaveField(const QString& control)
{
    // Every check registered for this control runs in turn. A control with none passes.
    for (const auto& [name, check] : m_leave) {
        if (name != control)
            continue;
        // The first refusal shows its message on the message line, focuses the control and stops.
        // Later checks for the same control are skipped.
        if (Status s = check(*this); !s) {
            showError(s.message(), control);
            return false;
        }
    }
    return true;
}

Status CardData::refuse(Dataset& dataset, const QString& message, const QString& control)
{
    // A check calls this to name the control to focus. runChecks reads the "focus" property back
    // after the check returns.
    dataset.setProperty("focus", control);
    return Status::failure(message);
}

Status CardData::runChecks(Section section, bool deleting, Dataset& d)
{
    for (const Dataset::Check& check : (deleting ? m_beforeDelete : m_beforePost)[int(section)]) {
        // Both properties are cleared before each check, so a value left by an earlier check
        // cannot steer how this one's refusal is shown.
        d.setProperty("focus", QVariant());
        d.setProperty("dialog", QVariant());
        Status s = check(d);
        if (s)
            continue;
        // They are read and then cleared right away, so nothing is left on the dataset for its
        // next post or delete.
        const QString focus = d.property("focus").toString();
        const bool dialog = d.property("dialog").toBool();
        d.setProperty("focus", QVariant());
        d.setProperty("dialog", QVariant());
        // With no control named, or with "dialog" set, the message goes back to the dataset for
        // its message box. A named control is still focused in the dialog case.
        if (focus.isEmpty() || dialog) {
            if (!focus.isEmpty())
                emit focusRequested(focus);
            return s; // the dataset shows it in a message box
        }
        // With a control named and no dialog, the message line carries the text and the dataset
        // gets an empty failure, which refuses without a second message.
        showError(s.message(), focus);
        return Status::failure(QString()); // refused silently; the message line says why
    }
    return {};
}

void CardData::showError(const QString& text, const QString& control)
{
    m_message = text;
    m_error = true;
    // The focus request is sent only when a control is named. Listeners always get the text first.
    emit messageChanged(text, true);
    if (!control.isEmpty())
        emit focusRequested(control);
}

void CardData::resetMessage()
{
    // The signal is sent only when there was something to clear, so repeated resets do not repaint
    // the message line.
    const bool changed = m_error || !m_message.isEmpty();
    m_message.clear();
    m_error = false;
    if (changed)
        emit messageChanged(QString(), false);
}

void CardData::prefetchNames(Dataset& d, const std::vector<NameList>& lists)
{
    for (const NameList& list : lists) {
        QStringList keys;
        // Keys are gathered over every row and every listed field, trimmed. For three referrals
        // the doctor list passes six keys in a single prefetch.
        for (int i = 0, n = d.recordCount(); i < n; ++i)
            for (const char* field : list.fields)
                keys << d.record(i).trimmed(QString::fromLatin1(field));
        m_lookups->prefetch(QString::fromLatin1(list.sql), QString::fromLatin1(list.keyedSql), keys);
    }
}

QVariantList CardData::row(const char* sql, const QVariant& key)
{
    // The key is trimmed text, so a padded code and its trimmed form find the same cached row.
    return m_lookups->row(QString::fromLatin1(sql), key.toString().trimmed());
}

QString CardData::insurerAbbreviation(const QString& code)
{
    return firstOf(row(kInsurerSql, code)).toString().trimmed();
}

QString CardData::doctorName(const QString& icz)
{
    // Only Titul, Prijmeni and Jmeno are joined. The specialty and validity columns that follow
    // them in the row are left out.
    return joinedName(row(kDoctorSql, icz).mid(0, 3));
}

QString CardData::staffName(const QString& code)
{
    return joinedName(row(kStaffSql, code));
}

QString CardData::diagnosisName(const QString& code)
{
    return firstOf(row(kDiagnosisSql, code)).toString().trimmed();
}

QString CardData::procedureDescription(const QString& code)
{
    const QVariantList r = row(kProcedureSql, code);
    // Index 1 is Popis, and index 0 (Odbornost) is skipped. The description is returned untrimmed.
    return r.size() > 1 ? r[1].toString() : QString();
}

void CardData::declarePatients()
{
    Dataset& p = *m_pacienti;
    // Every DateTime column of the current schema gets a date-only format. Declarations after this
    // loop may override it.
    for (const Schema::Column& c : Schema::table(QStringLiteral("Pacienti"))->columnsAt(Schema::kCurrentVersion))
        if (c.type == T::DateTime)
            p.declare(c.name).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    p.declare(QStringLiteral("RC")).setMask(QStringLiteral("9999999999;0; ")).setEntry(Entry::Digits).setLabel(QStringLiteral("RČ"));
    p.declare(QStringLiteral("Prijmeni"))
        .setMask(QStringLiteral(">llllllllllllllllllll;0; "))
        .setEntry(Entry::Letters | Entry::Upper)
        .setLabel(QStringLiteral("Přijmení"));
    p.declare(QStringLiteral("Jmeno"))
        .setMask(QStringLiteral(">l<llllllllllllll;0; "))
        .setEntry(Entry::Letters | Entry::Capitalised)
        .setLabel(QStringLiteral("Jméno"));
    p.declare(QStringLiteral("PSC")).setMask(QStringLiteral("999 99;0; ")).setLabel(QStringLiteral("PSČ"));
    p.declare(QStringLiteral("KodZP")).setMask(QStringLiteral("999;0; ")).setEntry(Entry::Digits).setLabel(QStringLiteral("Kód ZP"));
    p.declare(QStringLiteral("TypPoj")).setMask(QStringLiteral("9;0; ")).setEntry(Entry::Digits);
    p.declare(QStringLiteral("DatNar")).setLabel(QStringLiteral("Narozen(a)"));
    p.declare(QStringLiteral("Poznamka")).setLabel(QStringLiteral("Pozn."));

    // The surname and first name are joined by one blank and cut to 25 characters. When both are
    // empty the result is a single blank.
    p.addCalculated(QStringLiteral("VCeleJmeno"), T::Varchar, 25, [](const Record& r) -> QVariant {
         return (r.trimmed(QStringLiteral("Prijmeni")) + QLatin1Char(' ') + r.trimmed(QStringLiteral("Jmeno"))).left(25);
     }).setLabel(QStringLiteral("Pacient"));
    p.addCalculated(QStringLiteral("VRC"), T::Varchar, 11, [](const Record& r) -> QVariant {
        const QString rc = r.string(QStringLiteral("RC"));
        // Six characters, a slash, then the next four. For example "abcdefghij" gives
        // "abcdef/ghij". A shorter value gives fewer characters after the slash, and an empty one
        // gives "/".
        return rc.left(6) + QLatin1Char('/') + rc.mid(6, 4);
    });
    p.addLookup(QStringLiteral("VZkrZP"), T::Varchar, 6, QStringLiteral("KodZP"), [this](const QVariant& k) {
        return firstOf(row(kInsurerSql, k));
    });
    // VDatNar and VErrRC both derive from this pair of values. Each calls it separately for its
    // own part of the result.
    auto birth = [](const Record& r) {
        return PatientRecord::birthDateFromRc(r.string(QStringLiteral("RC")), asDate(r.value(QStringLiteral("DatNar"))));
    };
    p.addCalculated(QStringLiteral("VDatNar"), T::DateTime, 0, [birth](const Record& r) -> QVariant {
         const QDate date = birth(r).date;
         // An RC and DatNar that yield no valid date leave VDatNar null rather than showing a
         // wrong date.
         return date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant();
     }).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    p.addCalculated(QStringLiteral("VErrRC"), T::Char, 1, [birth](const Record& r) -> QVariant {
        return QString(birth(r).mark);
    });
    p.addCalculated(QStringLiteral("VVek"), T::Int, 0, [](const Record& r) -> QVariant {
         const QDate born = asDate(r.value(QStringLiteral("DatNar")));
         // -99 marks a missing or invalid DatNar. The age is otherwise counted up to today at each
         // calculation.
         return born.isValid() ? YearsBetween(born, QDate::currentDate()) : -99;
     }).setLabel(QStringLiteral("Věk"));
    // Index 2 (VKcMaxRok) is text of width 4, index 3 (VKcMaxRC) is an integer, and index 4
    // (VZPHodBod) is a number shown as text with two decimals.
    const std::pair<const char*, int> insurerValues[] = {{"VKcMaxRok", 2}, {"VKcMaxRC", 3}, {"VZPHodBod", 4}};
    for (const auto& [name, index] : insurerValues) {
        // The structured binding is copied into a plain variable so the lambda can capture it by
        // value.
        const int i = index;
        const T type = i == 3 ? T::Int : T::Varchar;
        p.addLookup(QString::fromLatin1(name), type, i == 2 ? 4 : 0, QStringLiteral("KodZP"), [this, i](const QVariant& k) {
            const QVariantList r = row(kInsurerSql, k);
            if (r.size() <= i || r[i].isNull())
                return QVariant();
            if (i == 4)
                return QVariant(QString::number(r[i].toDouble(), 'f', 2));
            return i == 3 ? QVariant(r[i].toLongLong()) : QVariant(r[i].toString().trimmed());
        });
    }
}

void CardData::declareReferrals()
{
    Dataset& z = *m_zadanky;
    for (const Schema::Column& c : Schema::table(QStringLiteral("Zadanky"))->columnsAt(Schema::kCurrentVersion))
        if (c.type == T::DateTime)
            z.declare(c.name).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    // PristiReh is declared after the loop, so its date-and-time format replaces the date-only one
    // given to every DateTime column.
    z.declare(QStringLiteral("PristiReh")).setDisplayFormat(QStringLiteral("dd.mm.yyyy  hh:mm"));
    z.declare(QStringLiteral("DatumZad")).setLabel(QStringLiteral("ze dne"));
    z.declare(QStringLiteral("KodZP")).setMask(QStringLiteral("999;0; ")).setEntry(Entry::Digits);
    z.declare(QStringLiteral("LekarICZ")).setMask(QStringLiteral("99999999;0; ")).setEntry(Entry::Digits);
    z.declare(QStringLiteral("GarantICZ")).setMask(QStringLiteral("99999999;0; ")).setEntry(Entry::Digits);
    for (const char* diagnosis : {"DiagZakl", "Diag1", "Diag2", "Diag3"})
        z.declare(QString::fromLatin1(diagnosis)).setMask(QStringLiteral(">l9999;0; ")).setEntry(Entry::Upper);
    // padLeftZeros(2) lets a one-digit code match the two-character Kod of the staff list.
    z.declare(QStringLiteral("KodPrac")).setMask(QStringLiteral("99;1; ")).setEntry(Entry::Digits).padLeftZeros(2);

    const std::pair<const char*, const char*> doctors[] = {{"OL", "LekarICZ"}, {"GL", "GarantICZ"}};
    // The suffixes OL and GL give each of the two doctor fields its own three lookups: name,
    // specialty and Platnost.
    for (const auto& [suffix, key] : doctors) {
        const QString keyField = QString::fromLatin1(key);
        z.addLookup(QStringLiteral("VJmeno") + QString::fromLatin1(suffix), T::Varchar, 43, keyField,
                    [this](const QVariant& k) { return cutName(row(kDoctorSql, k).mid(0, 3), 43); });
        z.addLookup(QStringLiteral("VOdb") + QString::fromLatin1(suffix), T::Char, 3, keyField, [this](const QVariant& k) {
            const QVariantList r = row(kDoctorSql, k);
            return r.size() > 3 ? QVariant(r[3].toString().trimmed()) : QVariant();
        });
        // Platnost set: the doctor's IČZ has been removed from the register.
        z.addLookup(QStringLiteral("VVyr") + QString::fromLatin1(suffix), T::Bit, 0, keyField, [this](const QVariant& k) {
            const QVariantList r = row(kDoctorSql, k);
            // An unknown IČZ yields false rather than null, so only a doctor found in the register
            // is shown as removed.
            return r.size() > 4 ? QVariant(r[4].toBool()) : QVariant(false);
        });
    }
    z.addLookup(QStringLiteral("VJmenoPR"), T::Varchar, 43, QStringLiteral("KodPrac"),
                [this](const QVariant& k) { return cutName(row(kStaffSql, k), 43); });
    z.addLookup(QStringLiteral("VZkrZP"), T::Varchar, 6, QStringLiteral("KodZP"),
                [this](const QVariant& k) { return firstOf(row(kInsurerSql, k)); });
    z.addLookup(QStringLiteral("VNazZP"), T::Varchar, 40, QStringLiteral("KodZP"), [this](const QVariant& k) {
        const QVariantList r = row(kInsurerSql, k);
        return r.size() > 1 ? r[1] : QVariant();
    });
    // The care limit of the referral's issue date has passed.
    z.addCalculated(QStringLiteral("VPoLhute"), T::Bit, 0, [this](const Record& r) -> QVariant {
        // The result depends on m_limits and today's date, so setReferralLimits invalidates it,
        // and so does a new day once the list is recalculated.
        return m_limits.careEnded(asDate(r.value(QStringLiteral("DatumZad"))), QDate::currentDate());
    });
    const std::pair<const char*, const char*> diagnoses[] = {
        {"VDiagZ", "DiagZakl"}, {"VDiag1", "Diag1"}, {"VDiag2", "Diag2"}, {"VDiag3", "Diag3"}};
    for (const auto& [name, key] : diagnoses)
        z.addLookup(QString::fromLatin1(name), T::Varchar, 25, QString::fromLatin1(key), [this](const QVariant& k) {
            const QVariant name = firstOf(row(kDiagnosisSql, k));
            // An unknown code stays null. A known name is cut to the field's 25 characters.
            return name.isNull() ? name : QVariant(name.toString().left(25));
        });
}

void CardData::declareProcedures()
{
    Dataset& v = *m_vykony;
    for (const Schema::Column& c : Schema::table(QStringLiteral("Vykony"))->columnsAt(Schema::kCurrentVersion))
        if (c.type == T::DateTime)
            v.declare(c.name).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
    v.declare(QStringLiteral("Poradi")).setLabel(QStringLiteral("P.č."));
    v.declare(QStringLiteral("Datum")).setLabel(QStringLiteral("Datum"));
    v.declare(QStringLiteral("Pocet")).setLabel(QStringLiteral("Poč."));
    // padLeftZeros(5) keeps the code in the same five-character form that VykUziv is searched by.
    v.declare(QStringLiteral("Vykon")).setMask(QStringLiteral("99999;1; ")).setEntry(Entry::Digits).padLeftZeros(5).setLabel(QStringLiteral("Výkon"));
    v.declare(QStringLiteral("RHPrac")).setMask(QStringLiteral("99;1; ")).setEntry(Entry::Digits).padLeftZeros(2);
    v.declare(QStringLiteral("Koment")).setLabel(QStringLiteral("Komentář"));

    v.addLookup(QStringLiteral("VJmenoPR"), T::Varchar, 30, QStringLiteral("RHPrac"),
                [this](const QVariant& k) { return cutName(row(kStaffSql, k), 30); });
    v.addLookup(QStringLiteral("VOdbor"), T::Char, 3, QStringLiteral("Vykon"), [this](const QVariant& k) {
        const QVariant specialty = firstOf(row(kProcedureSql, k));
        return specialty.isNull() ? specialty : QVariant(specialty.toString().trimmed());
    });
    v.addCalculated(QStringLiteral("VDavka"), T::Bit, 0, [](const Record& r) -> QVariant {
        const QString batch = r.trimmed(QStringLiteral("Davka"));
        // A procedure counts as batched when Davka is neither blank nor "000000".
        return !batch.isEmpty() && batch != QLatin1String("000000");
    });
    v.addCalculated(QStringLiteral("VCMinuty"), T::Int, 0, [](const Record& r) -> QVariant {
         // Minutes are the count times the unit minutes, so 3 × 20 gives 60. The points below are
         // worked out the same way from JBody.
         return r.integer(QStringLiteral("Pocet")) * r.integer(QStringLiteral("JMinuty"));
     }).setLabel(QStringLiteral("Minuty"));
    v.addCalculated(QStringLiteral("VCBody"), T::Int, 0, [](const Record& r) -> QVariant {
         return r.integer(QStringLiteral("Pocet")) * r.integer(QStringLiteral("JBody"));
     }).setLabel(QStringLiteral("Body"));
}

} // namespace velmora::records
