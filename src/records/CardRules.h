#pragma once

#include "records/BatchMoves.h"
#include "records/CardData.h"
#include "records/ReferralRules.h"

#include <QDate>
#include <QObject>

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

    // Starts a new procedure on the current referral, pre-filled; a refusal is shown and nothing starts.
    bool startProcedure();
    // Saves the procedure or referral being edited (its dataset's hooks run the rules) and positions the
    // card on it; a refusal keeps it in editing.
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

signals:
    // A row was written by the rules and the card positioned on it.
    void saved(velmora::records::CardData::Section section);

private:
    static QDate today() { return QDate::currentDate(); }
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
    std::optional<Procedure> m_started; // the pre-filled row of the procedure being started
    QString m_vKoment;
    bool m_valuesReadOnly = false;
    bool m_moving = false;
};

} // namespace velmora::records
