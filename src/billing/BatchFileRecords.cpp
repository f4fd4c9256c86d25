/*
 * Lays out the fixed-width records D, E, V and G of the batch file and the cover lines from
 * BatchHeader and BatchDocument values. The padding helpers trim each value and hand it to Pad.
 * BatchFile calls recordD and coverLines once per batch, and recordE, recordsV and recordsG per
 * document or procedure.
 */
#include "billing/BatchFileRecords.h"

#include "data/Kontroly.h"

namespace velmora::BatchFileRecords {

namespace {

// Right-aligned, filled with '0' on the left.
QString zeros(const QString& text, int width)
{
    return Pad(QStringLiteral("L"), QStringLiteral("0"), text.trimmed(), width);
}
QString zeros(std::int64_t value, int width)
{
    return zeros(QString::number(value), width);
}
// Right-aligned, filled with spaces on the left.
QString spaces(const QString& text, int width)
{
    return Pad(QStringLiteral("L"), QStringLiteral(" "), text.trimmed(), width);
}
// Trimmed, left-aligned, filled with spaces on the right.
QString left(const QString& text, int width)
{
    return Pad(QStringLiteral("P"), QStringLiteral(" "), text.trimmed(), width);
}
QString blanks(int width)
{
    return QString(width, u' ');
}
QString fileDate(const QDate& date)
{
    return date.toString(QStringLiteral("ddMMyyyy"));
}

// Insurance type "9" is billed as type "1".
QString billedInsuranceType(const QString& type)
{
    // Any other type is trimmed and padded to one character.
    return type.trimmed() == u"9" ? QStringLiteral("1") : left(type, 1);
}

QChar kindLetter(QChar kind)
{
    // Only kind '1' gives P; '9' or any other kind gives O.
    return kind == u'1' ? u'P' : u'O';
}

// The month of a batch is in its number ("yymmss").
QString batchMonth(const QString& number)
{
    // E.g. "250301" gives "03".
    return number.trimmed().mid(2, 2);
}

} // namespace

QString interfaceVersion(const QString& configured)
{
    return left(configured, 13);
}

QString documentNumber(std::int64_t batchId, int sequence)
{
    // E.g. batchId 7 and sequence 12 give "0007" + "012" = "0007012".
    return zeros(QString::number(batchId).right(4), 4) + zeros(sequence, 3);
}

QString recordD(const BatchHeader& batch)
{
    // The year comes from the batch date, but the month comes from the batch number.
    return QStringLiteral("D") + kindLetter(batch.kind) + QStringLiteral("90") + zeros(batch.facilityIcz, 8) +
           (batch.districtCode ? left(*batch.districtCode, 4) : blanks(4)) +
           batch.batchDate.toString(QStringLiteral("yyyy")) + batchMonth(batch.number) +
           zeros(batch.number, 6) + zeros(batch.documents, 3) + zeros(batch.points, 11) +
           spaces(batch.amount.toString(), 18) + billedInsuranceType(batch.insuranceType) +
           batch.interfaceVersion + blanks(14);
}

QString recordE(const BatchHeader& batch, const BatchDocument& document)
{
    // The number is already padded by documentNumber, so it is placed unchanged.
    return QStringLiteral("E") + document.number + QStringLiteral("00") + zeros(document.sequence, 3) +
           left(batch.insurer, 3) + billedInsuranceType(batch.insuranceType) + left(batch.facilityIcp, 8) +
           blanks(6) + left(batch.facilitySpecialty, 3) + left(document.birthNumber, 10) +
           left(document.basicDiagnosis, 5) + blanks(1) + left(document.doctorIcz, 8) + blanks(6) +
           QStringLiteral("0") + fileDate(document.referralDate) + spaces(document.amount.toString(), 10) +
           zeros(document.points, 7) + left(document.doctorSpecialty, 3) + blanks(7);
}

QStringList recordsV(const QDate& date, const QString& code, int count)
{
    QStringList records;
    // E.g. count 20 gives parts 9, 9 and 2; the do-while writes one record with 0 for a count of 0
    // or below.
    int left = count;
    do {
        const int part = qBound(0, left, 9);
        records << QStringLiteral("V") + fileDate(date) + spaces(code, 5) + QString::number(part) +
                       QStringLiteral(" ");
        left -= part;
    } while (left > 0);
    return records;
}

QStringList recordsG(const QStringList& diagnoses)
{
    QStringList records;
    for (const QString& diagnosis : diagnoses)
        if (!diagnosis.trimmed().isEmpty())
            records << QStringLiteral("G") + left(diagnosis, 6);
    return records;
}

QStringList coverLines(const BatchHeader& batch, const QDateTime& writtenAt)
{
    // Every value ends in column 37.
    auto line = [](const QString& label, const QString& value) {
        // E.g. an 8-character value follows a label padded to 29; a longer label is not cut and
        // pushes the value right.
        return label.leftJustified(37 - value.size()) + value;
    };
    return {
        line(QStringLiteral("ICZ organizace:"), batch.facilityIcz),
        QStringLiteral("Charakter dávky: 90 Vyšet.Ošet.Pac. ") + kindLetter(batch.kind),
        line(QStringLiteral("Číslo dávky:"), batch.number),
        line(QStringLiteral("Počet dokladů:"), spaces(QString::number(batch.documents), 3)),
        line(QStringLiteral("Počet bodů v dávce:"), spaces(QString::number(batch.points), 11)),
        QStringLiteral("Materiál (Kč):                      0"),
        line(QStringLiteral("Období:"), batchMonth(batch.number) + QStringLiteral("  ") +
                                            batch.batchDate.toString(QStringLiteral("yyyy"))),
        QStringLiteral(" "),
        line(QStringLiteral("Datum vytvoření:"), writtenAt.toString(QStringLiteral("dd.MM.yyyy  hh:mm"))),
    };
}

} // namespace velmora::BatchFileRecords
