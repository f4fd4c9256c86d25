/*
 * Three billing commands: exporting a numbered batch to a file, creating an invoice from a batch,
 * and writing an invoice file. Batch and invoice numbers must have six digits, checked before the
 * database is opened. Exported and written files go to the Odeslat subfolder of the program
 * folder, which sendingFolder creates on demand; batch export also reads the Davky subfolder. Each
 * command prints the resulting path or invoice number on out, for a script to capture.
 */
#include "billing/BatchExport.h"
#include "billing/InvoiceFile.h"
#include "billing/InvoiceStore.h"
#include "data/Database.h"
#include "service/AdminCommandList.h"
#include "service/AdminContext.h"

#include <QDir>
#include <QRegularExpression>

#include <optional>

namespace velmora::AdminInvoiceCommands {

namespace {

// One pattern serves both batch and invoice numbers and is compiled once, on first use.
const QRegularExpression& sixDigits()
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{6}$"));
    return pattern;
}

// The sending folder, made when missing; empty (with the message printed) when it cannot be made.
QString sendingFolder(AdminContext& c)
{
    const QString folder = c.programDir().subfolder(QStringLiteral("Odeslat"));
    // mkpath also succeeds when the folder already exists, so empty is returned only when it
    // cannot be made.
    if (!QDir().mkpath(folder)) {
        c.fail(QStringLiteral("Složku %1 nelze vytvořit.").arg(folder));
        return {};
    }
    return folder;
}

// The pattern fixes the exact shape and isValid rejects shaped but impossible dates such as
// 2023-02-30.
std::optional<QDate> isoDate(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!shape.match(text).hasMatch() || !date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

int exportBatch(AdminContext& c, const QStringList& arguments)
{
    const QString number = arguments.first();
    if (!sixDigits().match(number).hasMatch())
        return c.fail(QStringLiteral("Číslo dávky %1 není šestimístné číslo.").arg(number));
    Database db;
    if (!c.open(db))
        return 1;
    const QString folder = sendingFolder(c);
    if (folder.isEmpty())
        return 1;
    BatchExport exporter(db, c.programDir().subfolder(QStringLiteral("Davky")), folder);
    // The file is given the name the exporter proposes itself.
    const auto path = exporter.exportBatch(number, exporter.proposedName());
    if (!path)
        return c.fail(path.message());
    c.out() << *path << Qt::endl;
    return 0;
}

int invoice(AdminContext& c, const QStringList& arguments)
{
    QString batch;
    std::optional<QDate> issued;
    std::optional<QDate> due;
    // Reads option-value pairs two at a time; an odd trailing option is left to the size check
    // after the loop.
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        const QString& option = arguments[i];
        const QString& value = arguments[i + 1];
        if (option == QLatin1String("--batch")) {
            batch = value;
            continue;
        }
        if (option != QLatin1String("--issued") && option != QLatin1String("--due"))
            return c.fail(QStringLiteral("Neznámá volba %1.").arg(option));
        const auto date = isoDate(value);
        if (!date)
            return c.fail(QStringLiteral("Datum %1 není platné datum ve tvaru RRRR-MM-DD.").arg(value));
        (option == QLatin1String("--issued") ? issued : due) = date;
    }
    // An odd count means an option without a value. The batch and the issue date are required; the
    // due date is optional.
    if (arguments.size() % 2 != 0 || batch.isEmpty() || !issued)
        return c.fail(
            QStringLiteral("Použití: invoice --batch ČÍSLO --issued RRRR-MM-DD [--due RRRR-MM-DD]"));
    if (!sixDigits().match(batch).hasMatch())
        return c.fail(QStringLiteral("Číslo dávky %1 není šestimístné číslo.").arg(batch));
    Database db;
    if (!c.open(db))
        return 1;
    InvoiceStore store(db, c.print());
    auto invoice = store.fromBatch(batch, *issued);
    if (!invoice)
        return c.fail(invoice.message());
    // A given --due replaces the invoice's due date just before it is saved.
    if (due)
        invoice->due = *due;
    const auto saved = store.save(*invoice);
    if (!saved)
        return c.fail(saved.message());
    c.out() << saved->number << Qt::endl;
    return 0;
}

int invoiceFile(AdminContext& c, const QStringList& arguments)
{
    const QString number = arguments.first();
    if (!sixDigits().match(number).hasMatch())
        return c.fail(QStringLiteral("Číslo faktury %1 není šestimístné číslo.").arg(number));
    Database db;
    if (!c.open(db))
        return 1;
    // The number alone may match invoices of several facilities, so all matches are collected with
    // their facility codes for the ambiguity message.
    auto q =
        db.query(QStringLiteral("select IDFaktury, ICZ from Faktury where CisFa=:cisfa order by IDFaktury"),
                 {{QStringLiteral(":cisfa"), number}});
    if (!q)
        return c.fail(q.message());
    QList<int> ids;
    QStringList facilities;
    while (q->next()) {
        ids << q->value(0).toInt();
        facilities << q->value(1).toString().trimmed();
    }
    if (ids.isEmpty())
        return c.fail(QStringLiteral("Faktura %1 neexistuje.").arg(number));
    // Each facility numbers its own invoices; the command cannot tell which one is meant.
    if (ids.size() > 1)
        return c.fail(QStringLiteral("Číslo faktury %1 mají faktury více pracovišť (%2).")
                          .arg(number, facilities.join(QStringLiteral(", "))));
    const QString folder = sendingFolder(c);
    if (folder.isEmpty())
        return 1;
    // With exactly one match left, ids.first() is that invoice.
    const auto path = InvoiceFile(db, c.print()).write(ids.first(), folder);
    if (!path)
        return c.fail(path.message());
    c.out() << *path << Qt::endl;
    return 0;
}

} // namespace velmora::AdminInvoiceCommands
