#include "billing/InvoiceStore.h"

#include "data/Database.h"
#include "data/SqlValue.h"

#include <QRegularExpression>

namespace velmora {

namespace {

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
    if (!q->next())
        return Result<QString>::failure(
            QStringLiteral("Nejsou vyplněny parametry pracoviště %1.\n(Číselníky - Parametry)")
                .arg(facilityIcz));
    QString counter = q->value(0).toString();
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

Result<QString> InvoiceStore::nextNumber(const QString& facilityIcz)
{
    return counterOf(m_db, facilityIcz);
}

QString InvoiceStore::itemText(const QString& batchNumber, std::int64_t points, Money pointValue)
{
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
    const QString kind = q->value(2).toString().trimmed();
    if (kind == QLatin1String("X"))
        return Result<Invoice>::failure(
            QStringLiteral("Dávka %1 je zrušená, fakturu k ní nelze vystavit.").arg(batchNumber));
    if (kind != QLatin1String("1"))
        return Result<Invoice>::failure(
            QStringLiteral("Dávka %1 není původní dávka, fakturují se jen původní dávky.").arg(batchNumber));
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
    invoice.amount = invoice.pointValue.timesPoints(invoice.points);
    invoice.issued = issued;
    invoice.sent = issued;
    invoice.due = issued.addDays(kDaysToPay);
    invoice.item = itemText(batchNumber, invoice.points, invoice.pointValue);
    auto number = counterOf(m_db, invoice.facilityIcz);
    if (!number)
        return number.status();
    invoice.number = *number;
    return invoice;
}

Result<Invoice> InvoiceStore::save(Invoice invoice)
{
    Transaction transaction(m_db);
    if (!transaction.status())
        return transaction.status();
    // Taking the facility's parameters row first keeps two workstations' saves of one facility apart,
    // so the duplicate check below sees the other's invoice.
    if (auto lock = m_db.exec(QStringLiteral("update Param set Faktura=Faktura where SmlZariz=:icz"),
                              {{QStringLiteral(":icz"), invoice.facilityIcz}});
        !lock)
        return lock.status();

    auto taken = m_db.scalar(
        QStringLiteral("select count(*) from Faktury where ICZ=:icz and CisFa=:cisfa and IDFaktury<>:id"),
        {{QStringLiteral(":icz"), invoice.facilityIcz},
         {QStringLiteral(":cisfa"), invoice.number},
         {QStringLiteral(":id"), invoice.id}});
    if (!taken)
        return taken.status();
    if (taken->toInt() > 0)
        return Result<Invoice>::failure(duplicateMessage());

    const QString batch = invoice.batch.trimmed();
    if (!batch.isEmpty()) {
        auto cancelled = m_db.scalar(
            QStringLiteral("select count(*) from DavkyZP where Davka=:davka and KodZP=:zp and Druh='X'"),
            {{QStringLiteral(":davka"), batch}, {QStringLiteral(":zp"), invoice.insurer}});
        if (!cancelled)
            return cancelled.status();
        if (cancelled->toInt() > 0)
            return Result<Invoice>::failure(
                QStringLiteral("Dávka %1 je zrušená, fakturu k ní nelze vystavit.").arg(batch));
    }

    auto insurer = m_db.query(
        QStringLiteral("select Zkratka, Nazev, DodNaz, Ulice, Misto, PSC from ZdrPoj where KodZP=:zp"),
        {{QStringLiteral(":zp"), invoice.insurer}});
    if (!insurer)
        return insurer.status();
    const bool insurerFound = insurer->next();
    const auto copied = [&](int column) {
        return insurerFound ? insurer->value(column).toString() : QString();
    };
    invoice.insurerAbbreviation = copied(0);
    invoice.insurerName = copied(1);
    invoice.insurerName2 = copied(2);
    invoice.insurerStreet = copied(3);
    invoice.insurerTown = copied(4);
    invoice.insurerPostCode = copied(5);

    const SqlParams row{
        {QStringLiteral(":cisfa"), invoice.number},
        {QStringLiteral(":davka"), batch.isEmpty() ? QVariant() : QVariant(batch)},
        {QStringLiteral(":icz"), invoice.facilityIcz},
        {QStringLiteral(":zp"), invoice.insurer},
        {QStringLiteral(":zkrat"), invoice.insurerAbbreviation},
        {QStringLiteral(":nazev"), invoice.insurerName},
        {QStringLiteral(":dodnaz"), invoice.insurerName2},
        {QStringLiteral(":ulice"), invoice.insurerStreet},
        {QStringLiteral(":misto"), invoice.insurerTown},
        {QStringLiteral(":psc"), invoice.insurerPostCode},
        {QStringLiteral(":vyst"), invoice.issued},
        {QStringLiteral(":odes"), invoice.sent},
        {QStringLiteral(":splat"), invoice.due},
        {QStringLiteral(":body"), qlonglong(invoice.points)},
        {QStringLiteral(":hod"), invoice.pointValue.toString()},
        {QStringLiteral(":celkem"), invoice.amount.toString()},
        {QStringLiteral(":polozka"), invoice.item},
        {QStringLiteral(":zaver"), invoice.closingText},
        {QStringLiteral(":uhrada"), invoice.paid},
    };
    const bool isNew = invoice.id == 0;
    if (isNew) {
        auto id = m_db.scalar(
            QStringLiteral(
                "insert into Faktury (CisFa, Davka, ICZ, KodZP, ZkratZP, NazevZP, DodNazZP, UliceZP, "
                "MistoZP, PSCZP, DatumVyst, DatumOdes, DatumSplat, CelkBody, HodBodu, Celkem, Polozka, "
                "Zaver, Uhrada) values (:cisfa, :davka, :icz, :zp, :zkrat, :nazev, :dodnaz, :ulice, "
                ":misto, :psc, :vyst, :odes, :splat, :body, :hod, :celkem, :polozka, :zaver, :uhrada) "
                "returning IDFaktury"),
            row);
        if (!id)
            return id.status();
        invoice.id = id->toInt();
    } else {
        SqlParams edited = row;
        edited.insert(QStringLiteral(":id"), invoice.id);
        auto updated = m_db.exec(
            QStringLiteral(
                "update Faktury set CisFa=:cisfa, Davka=:davka, ICZ=:icz, KodZP=:zp, ZkratZP=:zkrat, "
                "NazevZP=:nazev, DodNazZP=:dodnaz, UliceZP=:ulice, MistoZP=:misto, PSCZP=:psc, "
                "DatumVyst=:vyst, DatumOdes=:odes, DatumSplat=:splat, CelkBody=:body, HodBodu=:hod, "
                "Celkem=:celkem, Polozka=:polozka, Zaver=:zaver, Uhrada=:uhrada where IDFaktury=:id"),
            edited);
        if (!updated)
            return updated.status();
    }

    bool counterAtLimit = false;
    if (isNew) {
        auto counter = counterOf(m_db, invoice.facilityIcz);
        if (!counter)
            return counter.status();
        const qint64 next = counter->toLongLong() + 1;
        counterAtLimit = next >= kNumberLimit;
        if (!counterAtLimit) {
            auto moved = m_db.exec(
                QStringLiteral("update Param set Faktura=:next where SmlZariz=:icz"),
                {{QStringLiteral(":next"), QString::number(next).rightJustified(kNumberDigits, u'0')},
                 {QStringLiteral(":icz"), invoice.facilityIcz}});
            if (!moved)
                return moved.status();
        }
    }
    if (!batch.isEmpty()) {
        auto marked = m_db.exec(
            QStringLiteral("update DavkyZP set Faktura=1, CisFa=:cisfa where Davka=:davka and KodZP=:zp"),
            {{QStringLiteral(":cisfa"), invoice.number},
             {QStringLiteral(":davka"), batch},
             {QStringLiteral(":zp"), invoice.insurer}});
        if (!marked)
            return marked.status();
    }
    if (Status s = transaction.commit(); !s)
        return s;
    if (counterAtLimit)
        tell(m_messages,
             QStringLiteral(
                 "Následující číslo faktury\nby překročilo 6-místné číslo.\nUpravte číslo Fa v parametrech."),
             MessageKind::Warning);
    return invoice;
}

} // namespace velmora
