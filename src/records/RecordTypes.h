#pragma once

#include "data/Messages.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace velmora::records {

// One patient as the record rules need him (a row of Pacienti).
struct Patient
{
    int id = 0;
    QString rc;
    QDate datNar; // null when unknown
    QString kodZP;
    QString typPoj;
};

// One referral (a row of Zadanky). Dates are null when empty.
struct Referral
{
    int id = 0; // 0 while it is being inserted
    int patientId = 0;
    QString rc;
    bool novy = false;
    QString kodZP;
    QString lekarICZ;
    QString garantICZ;
    QDate datumZad;
    QString diagZakl, diag1, diag2, diag3;
    QString kodPrac;
    QDate zacatekReh;
    QDateTime pristiReh;
    QDate kontrolaDL;
    QDate konecReh;
    QDate uzavDne;
    bool uzavrena = false;
    bool uzavTisk = false;
    QString popisDL, doporDL, komentRP;

    // No procedure may be added once the referral is ended or closed.
    bool isEndedOrClosed() const { return konecReh.isValid() || uzavDne.isValid() || uzavrena; }
};

inline const QString kNoBatch = QStringLiteral("000000");
inline const QString kNoDocument = QStringLiteral("0000000");

// One procedure (a row of Vykony).
struct Procedure
{
    int id = 0; // 0 while it is being inserted
    int patientId = 0;
    int referralId = 0;
    QString kodZP;
    QString poradi;
    QDate datum;
    QString vykon;
    int pocet = 0;
    int jMinuty = 0;
    int jBody = 0;
    QString rhPrac;
    int pkDavky = 0;
    int porD = 0;
    QString davka = kNoBatch;
    QString doklad = kNoDocument;
    QString poznamka;
    QString koment;

    bool inBatch() const { return davka.trimmed() != kNoBatch; }
};

enum class EntryMode
{
    Browse,
    Insert,
    Edit
};

// A procedure on the card: the values typed so far, whether it is being inserted or edited, and the
// date, code and count stored in the database while it is edited.
struct ProcedureEntry
{
    Procedure row;
    EntryMode mode = EntryMode::Insert;
    QDate storedDatum;
    QString storedVykon;
    int storedPocet = 0;
};

// The verdict of one check: passed, or a Czech message with the control that gets the focus (empty: the
// focus stays where it goes). `dialog` marks messages shown in a message box instead of the message line.
struct Check
{
    QString message;
    QString focus;
    bool dialog = false;

    bool passed() const { return message.isEmpty(); }
    static Check pass() { return {}; }
    static Check fail(QString text, QString control, bool inDialog = false)
    {
        return {std::move(text), std::move(control), inDialog};
    }
};

// A Yes/No question put to the user; `yesByDefault` tells which button is preselected.
struct Question
{
    QString caption;
    QString text;
    bool yesByDefault = false;
    bool warningIcon = true;
};
using AskFn = std::function<bool(const Question&)>;

// The card's control names that checks focus.
namespace Control {
inline const QString VykDatum = QStringLiteral("EdVykDatum");
inline const QString VykPrac = QStringLiteral("EdVykPrac");
inline const QString VykVykon = QStringLiteral("EdVykVykon");
inline const QString VykPocet = QStringLiteral("EdVykPocet");
inline const QString DatumZad = QStringLiteral("EdDatumZad");
inline const QString Lekar = QStringLiteral("EdLekar");
inline const QString Garant = QStringLiteral("EdGarant");
inline const QString ZadZP = QStringLiteral("EdZadZP");
inline const QString ZadPrac = QStringLiteral("EdZadPrac");
inline const QString DiagZ = QStringLiteral("EdDiagZ");
inline const QString Diag1 = QStringLiteral("EdDiag1");
inline const QString Diag2 = QStringLiteral("EdDiag2");
inline const QString Diag3 = QStringLiteral("EdDiag3");
inline const QString UzavReh = QStringLiteral("EdUzavReh");
} // namespace Control

} // namespace velmora::records
