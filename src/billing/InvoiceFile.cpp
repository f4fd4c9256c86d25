/*
 * Produces the invoice file for one invoice. `read` gathers the invoice, the facility's
 * parameters, the insurer and the batch's insurance type into InvoiceFileData. `text` lays that
 * data out as the F, V and D records. `write` chains the two, encodes the text through BatchFile
 * and stores it under `fileName` in the chosen folder. Any failure along the chain stops it, and
 * its status is returned with nothing written.
 */
#include "billing/InvoiceFile.h"

#include "billing/BatchFile.h"
#include "data/Database.h"
#include "data/Kontroly.h"
#include "data/SqlValue.h"

#include <QDir>

namespace velmora {

namespace {

QString zeros(const QString& text, int width)
{
    // Trims the text and brings it to `width` with zeros through Pad. For example, the ICZ " 1234
    // " becomes "1234" before padding to 8.
    return Pad(QStringLiteral("L"), QStringLiteral("0"), text.trimmed(), width);
}

QString spaces(const QString& text, int width)
{
    return Pad(QStringLiteral("L"), QStringLiteral(" "), text.trimmed(), width);
}

QString date(const QDate& d)
{
    return d.toString(QStringLiteral("ddMMyyyy"));
}

// Month and year of the invoiced period: from the batch number "yymm..", or the issue date without one.
QString period(const InvoiceFileData& data)
{
    const QString batch = data.batch.trimmed();
    if (batch.isEmpty())
        return data.issued.toString(QStringLiteral("MMyyyy"));
    // Reorders "yymm" into "mmyyyy". For example, batch "240317" gives "03" + "20" + "24" =
    // "032024".
    return batch.mid(2, 2) + QStringLiteral("20") + batch.left(2);
}

} // namespace

InvoiceFile::InvoiceFile(Database& db, MessageFn messages) : m_db(db), m_messages(std::move(messages)) {}

QString InvoiceFile::fileName(const QString& insurer)
{
    return QStringLiteral("FDavka.") + insurer.trimmed();
}

QString InvoiceFile::text(const InvoiceFileData& d)
{
    // The amount appears twice in record V, so it is formatted once. Both the amount and the
    // points are padded with spaces, to 18 and 16 characters.
    const QString points = spaces(QString::number(d.points), 16);
    const QString amount = spaces(d.amount.toString(), 18);
    const QString recordF = QStringLiteral("F1.00") + zeros(d.facilityIcz, 8) + zeros(d.facilityIco, 8) +
                            QStringLiteral("  ") + zeros(d.insurer, 3) + spaces(d.districtCode, 4) +
                            QStringLiteral(" 1 0") + d.bankCode + QStringLiteral("0000000000") +
                            d.accountPrefix + d.accountNumber + QString(5, u' ');
    const QString recordV = u'V' + spaces(d.invoiceNumber, 10) + date(d.issued) + date(d.due) + period(d) +
                            amount + points + amount + QStringLiteral("     1 ") + d.insuranceType +
                            QStringLiteral("66") + QString(73, u' ');
    // Six blanks stand in for a missing batch number, so the fields after it in record D stay at
    // their positions.
    const QString batch = d.batch.trimmed().isEmpty() ? QString(6, u' ') : d.batch;
    // The flag after the period is '3' when the insurer's FaVP is "P", and '1' otherwise.
    const QString recordD = u'D' + batch + period(d) + (d.insurerFaVP ? u'3' : u'1') + points + amount;
    const QString lineEnd = QStringLiteral("\r\n");
    return recordF + lineEnd + recordV + lineEnd + recordD + lineEnd;
}

Result<InvoiceFileData> InvoiceFile::read(int invoiceId)
{
    // The left joins still return the invoice row when the facility has no Param row. In that case
    // p.IDParam is null, which the check below detects. Ordering by IDParam makes the lowest Param
    // row of the facility the one used when there are several.
    auto q = m_db.query(
        QStringLiteral("select p.SmlZariz, p.ICO, p.Ucet, f.KodZP, z.KodOkr, z.FaVP, f.CisFa, f.DatumVyst, "
                       "f.DatumSplat, f.Davka, f.CelkBody, f.Celkem, p.IDParam "
                       "from Faktury f left join Param p on p.SmlZariz=f.ICZ "
                       "left join ZdrPoj z on z.KodZP=f.KodZP where f.IDFaktury=:id order by p.IDParam"),
        {{QStringLiteral(":id"), invoiceId}});
    if (!q)
        return q.status();
    if (!q->next())
        return Result<InvoiceFileData>::failure(QStringLiteral("Nejsou data pro vytvoření souboru FDavka."));
    InvoiceFileData d;
    // Column 12 is p.IDParam, which is null only when no Param row matches the invoice's ICZ. The
    // message names the invoice by its CisFa (column 6).
    if (q->value(12).isNull())
        return Result<InvoiceFileData>::failure(
            QStringLiteral("Nejsou vyplněny parametry pracoviště faktury %1.\n(Číselníky - Parametry)")
                .arg(q->value(6).toString().trimmed()));
    d.facilityIcz = q->value(0).toString();
    d.facilityIco = q->value(1).toString();
    bool faulty = false;
    // The stored account text is split into bank code, prefix and number. A missing result or a
    // blank bank code refuses the file before anything else is read.
    const auto account = SplitAccount(q->value(2).toString(), true, faulty, m_messages);
    if (!account || account->bankCode.trimmed().isEmpty())
        return Result<InvoiceFileData>::failure(QStringLiteral(
            "Souvor FDavka NEbyl vytvořen,\nprotože v parametrech není vyplněno\nčíslo bankovního účtu."));
    d.bankCode = account->bankCode;
    d.accountPrefix = account->prefix;
    d.accountNumber = account->number;
    d.insurer = q->value(3).toString();
    d.districtCode = q->value(4).toString();
    d.insurerFaVP = q->value(5).toString().trimmed() == QLatin1String("P");
    d.invoiceNumber = q->value(6).toString();
    d.issued = dateOf(q->value(7));
    d.due = dateOf(q->value(8));
    d.batch = q->value(9).toString();
    d.points = q->value(10).toLongLong();
    // An amount that cannot be read becomes a zero Money instead of a failure.
    d.amount = Money::fromVariant(q->value(11)).value_or(Money());
    if (!d.issued.isValid() || !d.due.isValid())
        return Result<InvoiceFileData>::failure(
            QStringLiteral("Faktura %1 nemá vyplněno datum vystavení nebo splatnosti.")
                .arg(d.invoiceNumber.trimmed()));

    // The insurance type of the batch; type 9 is billed as 1, and so is an invoice without batch.
    d.insuranceType = u'1';
    // Only the first DavkyZP row of the batch (lowest IDDavky) decides the type, and only its
    // first character is kept. For example, "2" gives '2', while "9" or an empty value leaves '1'.
    if (!d.batch.trimmed().isEmpty()) {
        auto type =
            m_db.query(QStringLiteral("select TypPoj from DavkyZP where Davka=:davka order by IDDavky"),
                       {{QStringLiteral(":davka"), d.batch}});
        if (!type)
            return type.status();
        const QString value = type->next() ? type->value(0).toString().trimmed() : QString();
        if (!value.isEmpty() && value != QLatin1String("9"))
            d.insuranceType = value.at(0);
    }
    return d;
}

Result<QString> InvoiceFile::write(int invoiceId, const QString& folder)
{
    const auto data = read(invoiceId);
    if (!data)
        return data.status();
    const auto bytes = BatchFile::encoded(text(*data));
    if (!bytes)
        return bytes.status();
    // The file name depends only on the insurer, so a second invoice of the same insurer written
    // into the same folder takes the same path.
    const QString path = QDir(folder).filePath(fileName(data->insurer));
    if (Status s = BatchFile::writeFile(path, *bytes); !s)
        return s;
    return path;
}

} // namespace velmora
