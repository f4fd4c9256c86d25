#pragma once

#include "data/Dataset.h"
#include "data/LookupCache.h"
#include "records/RecordTypes.h"
#include "records/ReferralLimits.h"
#include "records/ReferralRules.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace velmora::records {

// The patient card's own datasets: patients, the current patient's referrals (newest first) and the
// current referral's procedures (newest first), with the card's masks, code normalisation and
// calculated fields, the patient record rules and the card's message line.
//
// The patient, referral and procedure rules are the datasets' before-post hooks, so every write of a
// record runs them, in the write's transaction. Other rules plug in without touching the card: checks
// before a record is written or deleted (addBeforePost, addBeforeDelete), and checks run when the user
// leaves one of the card's controls (addFieldLeave). A check refuses with a Status; when it names a
// control in the dataset's "focus" property (see refuse()) the message goes to the message line and the
// focus to that control, otherwise to a message box.
class CardData : public QObject
{
    Q_OBJECT
public:
    enum class Section { Patient, Referral, Procedure };
    enum class PatientOrder { Name, BirthNumber };
    using LeaveCheck = std::function<Status(CardData&)>;

    explicit CardData(Database& db, QObject* parent = nullptr);
    ~CardData() override;

    Database& database() const { return m_db; }
    Dataset& pacienti() { return *m_pacienti; }
    Dataset& zadanky() { return *m_zadanky; }
    Dataset& vykony() { return *m_vykony; }
    Dataset& dataset(Section section);

    // The staff member the card belongs to ("03") and his access right ("U" or "A").
    void setStaff(const QString& code, const QString& rights);
    // Where the referral's save asks its question (a changed insurer) and tells its warnings; without
    // them a changed insurer is kept as it was.
    void setPrompts(AskFn ask, MessageFn tell);
    const QString& staffCode() const { return m_staff; }
    // The referral limits the card warns by and marks referrals with (VPoLhute); the built-in ones
    // until the card's settings are given.
    void setReferralLimits(ReferralLimits limits);
    const ReferralLimits& referralLimits() const { return m_limits; }
    const QString& rights() const { return m_rights; }

    Status open();
    void close();
    Status setPatientOrder(PatientOrder order);
    PatientOrder patientOrder() const { return m_order; }
    // Moves to the first patient, in list order, whose surname (or birth number) begins with `text`;
    // blanks only or no match leave the current patient.
    bool search(const QString& text);
    // Positions the three levels on these ids in turn (0 skips a level).
    bool locate(int patientId, int referralId, int procedureId);
    // Writes the record being edited in `section` (its rules run as its dataset's hooks) and stays on it:
    // a referral or procedure is put where its list's order places it, from the row the write read back,
    // without reading the list again (a refresh shows what other workstations changed meanwhile). A
    // refusal leaves the record in editing.
    bool saveRecord(Section section);
    // The current patient's amount against his insurer's yearly limit, from the held patient and the
    // insurer's row of the names beside codes; none without a limit.
    std::optional<ReferralRules::YearlyAmount> yearlyAmount();

    // --- procedure and referral rules ----------------------------------------------------------------------
    void addBeforePost(Section section, Dataset::Check check);
    void addBeforeDelete(Section section, Dataset::Check check);
    void addFieldLeave(const QString& control, LeaveCheck check);
    // Runs the checks of a control being left; false when the focus has to stay there.
    bool leaveField(const QString& control);
    // A refusal that goes to the message line with the focus on `control`.
    static Status refuse(Dataset& dataset, const QString& message, const QString& control);

    // --- message line (the second panel of the status bar) ------------------------------------------
    void showError(const QString& text, const QString& control = {});
    void resetMessage();
    const QString& message() const { return m_message; }
    bool hasError() const { return m_error; }

    // --- names shown beside code fields (empty when the code is unknown) ---------------------------
    QString insurerAbbreviation(const QString& code);
    QString doctorName(const QString& icz);
    QString staffName(const QString& code);
    QString diagnosisName(const QString& code);
    QString procedureDescription(const QString& code);

signals:
    void messageChanged(const QString& text, bool error);
    void focusRequested(const QString& control);

private:
    QVariantList row(const char* sql, const QVariant& key);
    struct NameList
    {
        const char* sql;      // the look-up of one key
        const char* keyedSql; // the same for many keys
        std::vector<const char*> fields;
    };
    void prefetchNames(Dataset& d, const std::vector<NameList>& lists);
    void declarePatients();
    void declareReferrals();
    void declareProcedures();
    Status runChecks(Section section, bool deleting, Dataset& d);
    void placeSaved(Section section);

    Database& m_db;
    LookupCache* m_lookups;
    Dataset* m_pacienti;
    Dataset* m_zadanky;
    Dataset* m_vykony;
    PatientOrder m_order = PatientOrder::Name;
    QString m_staff;
    QString m_rights = QStringLiteral("U");
    ReferralLimits m_limits = ReferralLimits::builtIn();
    AskFn m_ask;
    MessageFn m_tell;
    QString m_rememberedRc;
    QString m_message;
    bool m_error = false;
    std::vector<Dataset::Check> m_beforePost[3];
    std::vector<Dataset::Check> m_beforeDelete[3];
    std::vector<std::pair<QString, LeaveCheck>> m_leave;
};

} // namespace velmora::records
