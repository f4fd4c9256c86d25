/*
 * Keeps the invoice table Faktury. Numbers are proposed from the facility counter Param.Faktura,
 * and unsaved invoices are built from a batch row of DavkyZP. Saving goes through a Dataset whose
 * hooks, installed by attachTo, run around the write: beforeSave locks and checks, afterSave
 * advances the counter and marks the batch. A proposed number is not reserved. The counter moves
 * only when a new invoice is posted, so two invoices prepared at once get the same proposal, and
 * the duplicate check rejects the second one.
 */
#include "billing/InvoiceStore.h"

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/SqlValue.h"

#include <QRegularExpression>

namespace velmora {

namespace {

// Days from issue to due date, the width of invoice numbers, and the first value that needs 7
// digits.
constexpr int kDaysToPay = 14;
constexpr int kNumberDigits = 6;
constexpr qint64 kNumberLimit = 1000000;

QString duplicateMessage()
{
    return QStringLiteral("Duplicitní číslo faktury!");
}

// The facility's counter as a 6-digit number.
Result<QString> counterOf(Database& db, const QString& facilityIcz)
{
    auto q = db.query(QStringLiteral("select Faktura from Param where SmlZariz=:icz order by IDParam"),
                      {{QStringLiteral(":icz"), facilityIcz}});
    if (!q)
        return q.status();
    // A facility with no Param row cannot number invoices, and the refusal names the facility.
    if (!q->next())
        return Result<QString>::failure(
            QStringLiteral("Nejsou vyplněny parametry pracoviště %1.\n(Číselníky - Parametry)")
                .arg(facilityIcz));
    QString counter = q->value(0).toString();
    // Blanks are removed before the check. For example, "12 34" becomes "1234" and is returned as
    // "001234". An empty counter, a non-digit or more than 6 digits is refused, and the message
    // quotes the raw stored value.
    counter.remove(u' ');
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    if (!digits.match(counter).hasMatch())
        return Result<QString>::failure(
            QStringLiteral("Číslo faktury v parametrech pracoviště %1 („%2“) není 6-místné číslo.\n"
                           "Upravte číslo Fa v parametrech.")
                .arg(facilityIcz, q->value(0).toString()));
    return counter.rightJustified(kNumberDigits, u'0');
}

} // namespace

InvoiceStore::InvoiceStore(Database& db, MessageFn messages) : m_db(db), m_messages(std::move(messages)) {}

billing::BatchLists::Query InvoiceStore::list(const QString& facilityIcz, bool unpaidOnly)
{
    return {unpaidOnly ? QStringLiteral("select * from Faktury where ICZ=:icz and Uhrada=0 order by CisFa desc")
                       : QStringLiteral("select * from Faktury where ICZ=:icz order by CisFa desc"),
            {{QStringLiteral(":icz"), facilityIcz}}};
}

Result<QString> InvoiceStore::nextNumber(const QString& facilityIcz)
{
    return counterOf(m_db, facilityIcz);
}

QString InvoiceStore::itemText(const QString& batchNumber, std::int64_t points, Money pointValue)
{
    // For example, batch "2403.." with 1500 points gives "Fakturováno za období : 03/2024   1500
    // bodů  ..." followed by the point value's display text.
    return QStringLiteral("Fakturováno za období : %1/20%2   %3 bodů  %4 Kč/bod")
        .arg(batchNumber.mid(2, 2), batchNumber.left(2), QString::number(points),
             pointValue.toDisplayString());
}

Result<Invoice> InvoiceStore::fromBatch(const QString& batchNumber, const QDate& issued)
{
    auto q =
        m_db.query(QStringLiteral("select d.ICZ, d.KodZP, d.Druh, d.Body, d.HodBodu, d.Faktura, d.CisFa, "
                                  "z.Zkratka from DavkyZP d left join ZdrPoj z on z.KodZP=d.KodZP "
                                  "where d.Davka=:davka order by d.IDDavky"),
                   {{QStringLiteral(":davka"), batchNumber}});
    if (!q)
        return q.status();
    if (!q->next())
        return Result<Invoice>::failure(QStringLiteral("Dávka %1 neexistuje.").arg(batchNumber));
    // Only the first DavkyZP row of the batch number (lowest IDDavky) is checked. Its kind must be
    // '1', and an "X" (cancelled) batch gets its own message.
    const QString kind = q->value(2).toString().trimmed();
    if (kind == QLatin1String("X"))
        return Result<Invoice>::failure(
            QStringLiteral("Dávka %1 je zrušená, fakturu k ní nelze vystavit.").arg(batchNumber));
    if (kind != QLatin1String("1"))
        return Result<Invoice>::failure(
            QStringLiteral("Dávka %1 není původní dávka, fakturují se jen původní dávky.").arg(batchNumber));
    // A non-zero Faktura flag means an invoice already exists, and the refusal quotes the CisFa
    // stored on the batch.
    if (q->value(5).toInt() != 0)
        return Result<Invoice>::failure(QStringLiteral("Dávka %1 je již fakturována (faktura %2).")
                                            .arg(batchNumber, q->value(6).toString().trimmed()));

    Invoice invoice;
    invoice.facilityIcz = q->value(0).toString();
    invoice.insurer = q->value(1).toString().trimmed();
    invoice.points = q->value(3).toLongLong();
    invoice.pointValue = Money::fromVariant(q->value(4)).value_or(Money());
    invoice.insurerAbbreviation = q->value(7).toString();
    invoice.batch = batchNumber;
    // The amount is derived from the batch's points and point value through timesPoints, not taken
    // from the batch's own money columns.
    invoice.amount = invoice.pointValue.timesPoints(invoice.points);
    invoice.issued = issued;
    invoice.sent = issued;
    invoice.due = issued.addDays(kDaysToPay);
    invoice.item = itemText(batchNumber, invoice.points, invoice.pointValue);
    // The number is read last, after all the batch checks. It only comes from the counter, which
    // afterSave moves once the invoice is posted.
    auto number = counterOf(m_db, invoice.facilityIcz);
    if (!number)
        return number.status();
    invoice.number = *number;
    return invoice;
}

Result<Invoice> InvoiceStore::save(Invoice invoice)
{
    // For a new invoice, id 0 matches no row, so the dataset opens empty and then inserts.
    Dataset faktury(m_db, QStringLiteral("select * from Faktury where IDFaktury=:id"));
    faktury.setParam(QStringLiteral("id"), invoice.id);
    if (Status s = faktury.setUpdateTable(QStringLiteral("Faktury")); !s)
        return s;
    attachTo(faktury);
    // A refusal comes back as the status; what the hooks tell on success reaches the caller after it.
    QList<std::pair<MessageKind, QString>> told;
    // Hook messages are collected during post and forwarded only after post succeeds. When post
    // fails they are dropped, and the failing status alone goes back.
    faktury.setMessageFn([&told](MessageKind kind, const QString& text) { told.append({kind, text}); });
    if (Status s = faktury.open(); !s)
        return s;
    // An edit of an id that no longer exists is refused rather than turned into an insert.
    if (invoice.id != 0 && faktury.isEmpty())
        return Result<Invoice>::failure(QStringLiteral("Faktura nebyla nalezena."));
    if (Status s = invoice.id == 0 ? faktury.insert() : faktury.edit(); !s)
        return s;

    const QString batch = invoice.batch.trimmed();
    // A blank batch is stored as null. Money values are written as their text form, and points as
    // a 64-bit integer.
    const std::pair<const char*, QVariant> values[] = {
        {"CisFa", invoice.number},
        {"Davka", batch.isEmpty() ? QVariant() : QVariant(batch)},
        {"ICZ", invoice.facilityIcz},
        {"KodZP", invoice.insurer},
        {"DatumVyst", invoice.issued},
        {"DatumOdes", invoice.sent},
        {"DatumSplat", invoice.due},
        {"CelkBody", qlonglong(invoice.points)},
        {"HodBodu", invoice.pointValue.toString()},
        {"Celkem", invoice.amount.toString()},
        {"Polozka", invoice.item},
        {"Zaver", invoice.closingText},
        {"Uhrada", invoice.paid},
    };
    for (const auto& [field, value] : values)
        if (Status s = faktury.setValue(QString::fromLatin1(field), value); !s)
            return s;
    if (Status s = faktury.post(); !s)
        return s;
    for (const auto& [kind, text] : std::as_const(told))
        tell(m_messages, text, kind);

    // After post, the dataset row holds the new IDFaktury and the insurer copies that beforeSave
    // filled in, so the returned invoice reflects what was written.
    const auto text = [&faktury](const char* field) { return faktury.value(QString::fromLatin1(field)).toString(); };
    invoice.id = faktury.value(QStringLiteral("IDFaktury")).toInt();
    invoice.insurerAbbreviation = text("ZkratZP");
    invoice.insurerName = text("NazevZP");
    invoice.insurerName2 = text("DodNazZP");
    invoice.insurerStreet = text("UliceZP");
    invoice.insurerTown = text("MistoZP");
    invoice.insurerPostCode = text("PSCZP");
    return invoice;
}

void InvoiceStore::attachTo(Dataset& faktury)
{
    faktury.setBeforePost(beforeSave);
    faktury.setAfterWrite(afterSave);
    faktury.setPostErrorMessage(duplicateMessage());
}

Status InvoiceStore::beforeSave(Dataset& faktury)
{
    Database& db = faktury.database();
    const QString facility = faktury.value(QStringLiteral("ICZ")).toString();
    // Taking the facility's parameters row first keeps two workstations' saves of one facility apart,
    // so the duplicate check below sees the other's invoice.
    if (auto lock = db.exec(QStringLiteral("update Param set Faktura=Faktura where SmlZariz=:icz"),
                            {{QStringLiteral(":icz"), facility}});
        !lock)
        return lock.status();

    // A new row has a null id, which is bound as 0. The count then covers every invoice of the
    // facility with this CisFa.
    const QVariant id = faktury.value(QStringLiteral("IDFaktury"));
    auto taken = db.scalar(
        QStringLiteral("select count(*) from Faktury where ICZ=:icz and CisFa=:cisfa and IDFaktury<>:id"),
        {{QStringLiteral(":icz"), facility},
         {QStringLiteral(":cisfa"), faktury.value(QStringLiteral("CisFa"))},
         {QStringLiteral(":id"), id.isNull() ? 0 : id.toInt()}});
    if (!taken)
        return taken.status();
    if (taken->toInt() > 0)
        return Status::failure(duplicateMessage());

    const QString insurer = faktury.value(QStringLiteral("KodZP")).toString().trimmed();
    const QString batch = faktury.value(QStringLiteral("Davka")).toString().trimmed();
    // Appending the dialect's row-lock clause keeps the batch rows locked until the save's
    // transaction ends.
    if (!batch.isEmpty()) {
        // The batch row is read under its lock: a cancellation of it waits for this save or comes first,
        // and another workstation that picked the same batch meanwhile has already marked it invoiced.
        auto q = db.query(QStringLiteral("select d.Druh, d.Faktura, d.CisFa from DavkyZP d where d.Davka=:davka and "
                                         "d.KodZP=:zp order by d.IDDavky") +
                              db.dialect().lockRowsOf(QStringLiteral("d")),
                          {{QStringLiteral(":davka"), batch}, {QStringLiteral(":zp"), insurer}});
        if (!q)
            return q.status();
        while (q->next()) {
            if (q->value(0).toString().trimmed() == QLatin1String("X"))
                return Status::failure(
                    QStringLiteral("Dávka %1 je zrušená, fakturu k ní nelze vystavit.").arg(batch));
            // This check runs only on insert. An edited invoice keeps its batch, which afterSave
            // had already marked with this invoice.
            if (faktury.state() == Dataset::State::Insert && q->value(1).toInt() != 0)
                return Status::failure(QStringLiteral("Dávka %1 je již fakturována (faktura %2).")
                                           .arg(batch, q->value(2).toString().trimmed()));
        }
    }

    auto found = db.query(
        QStringLiteral("select Zkratka, Nazev, DodNaz, Ulice, Misto, PSC from ZdrPoj where KodZP=:zp"),
        {{QStringLiteral(":zp"), insurer}});
    if (!found)
        return found.status();
    // When the insurer is not in ZdrPoj, all six copied fields are set to null instead of keeping
    // old values.
    const bool insurerFound = found->next();
    const char* copies[] = {"ZkratZP", "NazevZP", "DodNazZP", "UliceZP", "MistoZP", "PSCZP"};
    for (int column = 0; column < 6; ++column) {
        const QVariant value = insurerFound ? found->value(column) : QVariant();
        if (Status s = faktury.setValue(QString::fromLatin1(copies[column]), value); !s)
            return s;
    }
    return {};
}

Status InvoiceStore::afterSave(Dataset& faktury)
{
    Database& db = faktury.database();
    const QString facility = faktury.value(QStringLiteral("ICZ")).toString();
    const QString number = faktury.value(QStringLiteral("CisFa")).toString();
    // Only a new invoice advances the counter, and it is read again inside the transaction. For
    // example, "000041" becomes 42 and is stored as "000042". From "999999" the next value would
    // be 1000000, which reaches the limit, so a warning is shown and the counter is left
    // unchanged.
    if (faktury.state() == Dataset::State::Insert) {
        auto counter = counterOf(db, facility);
        if (!counter)
            return counter.status();
        const qint64 next = counter->toLongLong() + 1;
        if (next >= kNumberLimit) {
            // The counter stays: the next new invoice proposes the same number until it is changed.
            faktury.tell(QStringLiteral("Následující číslo faktury\nby překročilo 6-místné číslo.\n"
                                        "Upravte číslo Fa v parametrech."),
                         MessageKind::Warning);
        } else if (auto moved = db.exec(
                       QStringLiteral("update Param set Faktura=:next where SmlZariz=:icz"),
                       {{QStringLiteral(":next"), QString::number(next).rightJustified(kNumberDigits, u'0')},
                        {QStringLiteral(":icz"), facility}});
                   !moved) {
            return moved.status();
        }
    }
    const QString batch = faktury.value(QStringLiteral("Davka")).toString().trimmed();
    if (batch.isEmpty())
        return {};
    // Every DavkyZP row with this batch number and the trimmed insurer code is flagged invoiced
    // and given the invoice number.
    auto marked = db.exec(
        QStringLiteral("update DavkyZP set Faktura=1, CisFa=:cisfa where Davka=:davka and KodZP=:zp"),
        {{QStringLiteral(":cisfa"), number},
         {QStringLiteral(":davka"), batch},
         {QStringLiteral(":zp"), faktury.value(QStringLiteral("KodZP")).toString().trimmed()}});
    return marked ? Status() : marked.status();
}

} // namespace velmora
