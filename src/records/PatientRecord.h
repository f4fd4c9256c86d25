#pragma once

#include "data/Result.h"

#include <QDate>
#include <QString>

namespace velmora {
class Dataset;
}

namespace velmora::records {

class CardData;

// The date of birth read from a birth number, and the mark shown beside it: ' ' all is well, '!' no
// date can be read, '?' the number fails its check or disagrees with the entered date of birth.
struct BirthDate
{
    QDate date;
    QChar mark = QLatin1Char(' ');
};

namespace PatientRecord {

inline const QString kBadRc = QStringLiteral(" Chybné rodné číslo");
inline const QString kBadInsurer = QStringLiteral(" Není správně vyplněn kód ZP.");
inline const QString kNoSurname = QStringLiteral(" Vyplňte alespoň přijmení.");
// Any refused write of a patient: a second patient with the same birth number, or a row changed on
// another workstation.
inline const QString kWriteRefused = QStringLiteral(
    "Pacient s tímto rodným číslem je již v evidenci!?\n"
    "Nebo při síťovém zpracování byly právě provedeny změny údajů\n"
    "na jiném počítači a data nejsou aktální.\n"
    "Pak své změny zrušte(x), proveďte Refresh na síti\n"
    "a v editačním režimu je zadejte znovu.");
inline const QString kHasReferrals = QStringLiteral("Pacient má žádanky.\n   Nelze smazat!");
inline const QString kHasProcedures = QStringLiteral("Žádanka má výkony.\n     Nelze smazat!");

// Reads day, month (women +50, extra numbers +20) and year from a stored birth number; `entered` is the
// patient's DatNar, compared with the result.
BirthDate birthDateFromRc(const QString& rc, const QDate& entered, const QDate& today = QDate::currentDate());

// The birth-number check without messages; a text that is not a number at all, or longer than the
// column, is faulty too.
bool rcIsFaulty(const QString& rc);

// Short birth numbers (patients without one) are kept as at least 4 digits: "" -> "0000", "12" -> "0012".
QString padShortRc(const QString& rc);

// "Věk 1 rok", "Věk 3 roky", "Věk 7 let", "Věk 0 roků"; "Věk ???" for a negative count.
QString ageText(int years);
// Age today; "Věk ???" without a date of birth.
QString ageToday(const QDate& born, const QDate& today = QDate::currentDate());
// Age on the day of a procedure; an unknown birth date counts from 30.12.1899, as the empty date.
QString ageOnDay(const QDate& born, const QDate& day);

// Start values of a new patient.
void start(Dataset& pacienti);
// Checks and normalisation before a patient is written; a refusal names its control in the dataset's
// "focus" property. `rememberedRc` receives the birth number to return to after saving.
Status beforePost(Dataset& pacienti, QString& rememberedRc);

// Leaving the card's fields (installed by CardData; a refusal keeps the focus in the field).
Status leaveBirthNumber(CardData& card);
Status leaveInsurer(CardData& card);
Status leaveBirthDate(CardData& card);
Status leaveSurname(CardData& card);

} // namespace PatientRecord
} // namespace velmora::records
