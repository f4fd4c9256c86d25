/*
 * Normalises and checks a patient card. Birth numbers are read into a date of birth, checked and
 * padded, and ages are worded in Czech. The field-leave handlers and the pre-write check share the
 * same normalisation: padShortRc(RemoveSpaces(...)) runs both when the birth-number field is left
 * and in beforePost, so a written number never keeps inner blanks or has fewer than four digits.
 */
#include "records/PatientRecord.h"

#include "data/Dataset.h"
#include "data/Kontroly.h"
#include "records/CardData.h"

#include <algorithm>

namespace velmora::records::PatientRecord {

namespace {

QChar at(const QString& text, int position) // 1-based; a missing character is a blank
{
    return position <= text.size() ? text.at(position - 1) : QLatin1Char(' ');
}

QString text(Dataset& d, const char* field)
{
    return d.value(QString::fromLatin1(field)).toString();
}

// Writes only when the text differs, so an unchanged field is left untouched.
void setIfChanged(Dataset& d, const char* field, const QString& value)
{
    if (text(d, field) != value)
        d.setValue(QString::fromLatin1(field), value);
}

// Accepts a date or a date-time value; anything else goes through toDateTime, and a null value
// gives an invalid date.
QDate dateOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    return value.toDateTime().date();
}

} // namespace

BirthDate birthDateFromRc(const QString& storedRc, const QDate& entered, const QDate& today)
{
    BirthDate result;
    // Only trailing blanks are cut before positions are read, so a leading blank shifts them; the
    // year and length rules use the fully trimmed text.
    QString rc = storedRc;
    while (rc.endsWith(QLatin1Char(' ')))
        rc.chop(1);
    const QString trimmed = storedRc.trimmed();

    // The fifth digit gives the day's tens, with 5 subtracted for 5-8; the sixth digit gives the
    // units.
    QString day;
    const QChar d = at(rc, 5);
    if (d == u'0' || d == u'5')
        day = QStringLiteral("0");
    else if (d == u'1' || d == u'6')
        day = QStringLiteral("1");
    else if (d == u'2' || d == u'7')
        day = QStringLiteral("2");
    else if (d == u'3' || d == u'8')
        day = QStringLiteral("3");
    if (!day.isEmpty())
        day += at(rc, 6);

    QString month;
    // The third digit gives the month's tens (0, 2, 5 and 7 mean 0; 1, 3, 6 and 8 mean 1), which
    // undoes the +50 and +20; the fourth digit gives the units.
    const QChar m = at(rc, 3);
    if (m == u'0' || m == u'2' || m == u'5' || m == u'7')
        month = QStringLiteral("0") + at(rc, 4);
    else if (m == u'1' || m == u'3' || m == u'6' || m == u'8')
        month = QStringLiteral("1") + at(rc, 4);

    QString year;
    bool twoDigits = false;
    const int yy = trimmed.left(2).toInt(&twoDigits);
    // Nine digits always mean 19yy. Ten digits mean 19yy from 54 on and 20yy below, so
    // "0157120000" reads as month 07, day 12, year 2001.
    if (twoDigits && trimmed.size() == 9)
        year = QString::number(1900 + yy);
    else if (twoDigits && trimmed.size() == 10)
        year = QString::number(yy >= 54 ? 1900 + yy : 2000 + yy);

    // Nothing readable, or a short padded number like "0000", gives no date and the blank mark.
    if ((day.isEmpty() && month.isEmpty() && year.isEmpty()) || trimmed.size() <= 4)
        return result;

    bool dayOk = false, monthOk = false;
    const int dayNumber = day.trimmed().size() == 2 ? day.toInt(&dayOk) : 0;
    const int monthNumber = month.trimmed().size() == 2 ? month.toInt(&monthOk) : 0;
    // A missing year falls back to today's year, so a day and month alone can still give a date.
    const QDate date(year.isEmpty() ? today.year() : year.toInt(), monthNumber, dayNumber);
    if (dayOk && monthOk && date.isValid())
        result.date = date;
    else
        result.mark = QLatin1Char('!');
    // An invalid entered date compares as a null date, so a '!' result with no entered date keeps
    // '!' unless the number itself is faulty.
    if (rcIsFaulty(trimmed) || result.date != (entered.isValid() ? entered : QDate()))
        result.mark = QLatin1Char('?');
    return result;
}

bool rcIsFaulty(const QString& rc)
{
    const QString digits = RemoveSpaces(rc);
    // Only digits: a sign or a slash is no part of a stored birth number.
    if (digits.size() > 10 || std::any_of(digits.cbegin(), digits.cend(), [](QChar c) { return !c.isDigit(); }))
        return true;
    // Any message the check reports also counts as faulty.
    bool faulty = false;
    bool notANumber = false;
    CheckRc(digits, false, faulty, [&notANumber](MessageKind, const QString&) { notANumber = true; });
    return faulty || notANumber;
}

QString padShortRc(const QString& rc)
{
    const QString trimmed = rc.trimmed();
    return trimmed.size() < 5 ? Pad(QStringLiteral("L"), QStringLiteral("0"), trimmed, 4) : trimmed;
}

QString ageText(int years)
{
    if (years < 0)
        return QStringLiteral("Věk ???");
    const char* word = years == 0 ? "roků" : years == 1 ? "rok" : years <= 4 ? "roky" : "let";
    return QStringLiteral("Věk %1 %2").arg(years).arg(QString::fromUtf8(word));
}

QString ageToday(const QDate& born, const QDate& today)
{
    return born.isValid() ? ageText(YearsBetween(born, today)) : ageText(-1);
}

QString ageOnDay(const QDate& born, const QDate& day)
{
    return ageText(YearsBetween(born.isValid() ? born : QDate(1899, 12, 30), day.isValid() ? day : QDate(1899, 12, 30)));
}

void start(Dataset& pacienti)
{
    for (const char* field : {"Titul", "Prijmeni", "Jmeno", "Ulice", "PSC", "Misto", "RC", "KodZP"})
        pacienti.setValue(QString::fromLatin1(field), QString());
    // New patients start with the text fields cleared and an insurance type of "1".
    pacienti.setValue(QStringLiteral("TypPoj"), QStringLiteral("1"));
}

Status beforePost(Dataset& p, QString& rememberedRc)
{
    setIfChanged(p, "Prijmeni", text(p, "Prijmeni").trimmed());
    setIfChanged(p, "Jmeno", text(p, "Jmeno").trimmed());
    // Blanks inside come from typing through the mask; they are never part of the number.
    const QString rc = padShortRc(RemoveSpaces(text(p, "RC")));
    if (text(p, "RC").trimmed() != rc)
        p.setValue(QStringLiteral("RC"), rc);
    // Set before any refusal, so even a refused write hands back the normalised number.
    rememberedRc = rc;
    // Refusals come in a fixed order, so the first failing field gets the focus: names, then the
    // birth number, then the insurer.
    if (text(p, "Prijmeni").isEmpty() && text(p, "Jmeno").isEmpty())
        return CardData::refuse(p, kNoSurname, QStringLiteral("EdPrijmeni"));
    if (rcIsFaulty(rc))
        return CardData::refuse(p, kBadRc, QStringLiteral("EdRC"));
    if (p.value(QStringLiteral("VZkrZP")).toString().trimmed().isEmpty())
        return CardData::refuse(p, kBadInsurer, QStringLiteral("EdKodZP"));
    return {};
}

Status leaveBirthNumber(CardData& card)
{
    Dataset& p = card.pacienti();
    // Only a row being edited is normalised; otherwise the number is checked as stored.
    if (p.isEditing()) {
        const QString rc = padShortRc(RemoveSpaces(text(p, "RC")));
        if (text(p, "RC").trimmed() != rc)
            p.setValue(QStringLiteral("RC"), rc);
    }
    const QString rc = text(p, "RC").trimmed();
    Status verdict;
    // An empty number is refused as well; the message is cleared only when the number passes.
    if (rcIsFaulty(rc) || rc.isEmpty())
        verdict = Status::failure(kBadRc);
    else
        card.resetMessage();
    // Only a new patient takes the date derived from the number (VDatNar) into DatNar, at
    // midnight. A stored patient keeps its date. This step runs even when the number was refused.
    if (p.state() == Dataset::State::Insert) {
        const QDate derived = dateOf(p.value(QStringLiteral("VDatNar")));
        if (derived.isValid())
            p.setValue(QStringLiteral("DatNar"), QDateTime(derived, QTime(0, 0)));
    }
    return verdict;
}

Status leaveInsurer(CardData& card)
{
    Dataset& p = card.pacienti();
    // Only a code being typed can be wrong here; a stored one is shown as it is.
    if (p.isEditing() && card.insurerAbbreviation(text(p, "KodZP")).isEmpty())
        return Status::failure(kBadInsurer);
    return {};
}

Status leaveBirthDate(CardData& card)
{
    Dataset& p = card.pacienti();
    // While editing, an unreadable but non-null date is cleared to null, so the field is left
    // empty rather than invalid.
    if (p.isEditing() && !dateOf(p.value(QStringLiteral("DatNar"))).isValid() && !p.value(QStringLiteral("DatNar")).isNull())
        p.setValue(QStringLiteral("DatNar"), QVariant());
    return {};
}

Status leaveSurname(CardData& card)
{
    // Leaving the surname never refuses; it only clears a pending message.
    card.resetMessage();
    return {};
}

} // namespace velmora::records::PatientRecord
