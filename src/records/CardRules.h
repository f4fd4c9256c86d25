#pragma once

#include "records/BatchMoves.h"
#include "records/CardData.h"
#include "records/ReferralRules.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

class QWidget;

namespace velmora::records {

// Plugs the procedure, referral and batch move rules into the patient card: it turns the card's rows
// into the rules' value structs, shows their verdicts on the card and positions the card afterwards.
// Questions and dialogs go through Prompts with `window` as their parent.
class CardRules : public QObject
{
    Q_OBJECT
public:
    CardRules(CardData& card, QWidget* window);

    // The moment the rules take as now (the clock unless replaced).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Starts a new procedure on the current referral, pre-filled; a refusal is shown and nothing starts.
    bool startProcedure();
    // Writes the procedure or referral being edited through the rules; a refusal keeps it in editing.
    bool saveProcedure();
    bool saveReferral();
    // Moves the current procedure out of its batch; the card shows the result.
    bool moveToBatch(BatchMoves::Kind kind);
    // Rules of a control being entered (the guarantor proposed from the treating doctor).
    void enterField(const QString& control);
    // Which move buttons the current procedure enables for the card's right.
    BatchMoves::Buttons moveButtons();
    // The current patient's amount against his insurer's yearly limit; none without a limit.
    std::optional<ReferralRules::YearlyAmount> yearlyAmount();

    // The comment of the procedure that was current when the new one started (F4).
    const QString& previousComment() const { return m_vKoment; }
    // The procedure being edited may change only its notes (billed, or on a closed referral).
    bool valueFieldsReadOnly() const { return m_valuesReadOnly; }
    // Whole years at the last saved procedure's date; -1 when unknown.
    int ageAtProcedure() const { return m_ageAtProcedure; }

signals:
    // A row was written by the rules and the card positioned on it.
    void saved(velmora::records::CardData::Section section);

private:
    QDate today() const { return m_clock().date(); }
    ProcedureEntry procedureEntry();
    Referral referralOnCard();
    std::optional<Referral> currentReferral();
    void show(const Check& c);
    bool failed(const Status& s);
    Status leave(const Result<Check>& c);
    Check prepareProcedure();
    void fillProcedure(Dataset& v);
    void lockValues(bool locked);
    void startReferral(Dataset& z);
    void bindProcedures();
    void bindReferrals();

    CardData& m_card;
    QWidget* m_window;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    std::optional<Procedure> m_started; // the pre-filled row of the procedure being started
    QString m_vKoment;
    QString m_previousInsurer;
    int m_ageAtProcedure = -1;
    bool m_valuesReadOnly = false;
    bool m_moving = false;
};

} // namespace velmora::records
