/*
 * Fills a report's data for one printed invoice with two datasets from separate queries on the
 * same invoice id: QFaktury first, then QParam. `load` stops with a failure as soon as either
 * dataset is empty, so the report should be printed only after a successful status. `nameFor`
 * chooses the report layout from the payer code.
 */
#include "billing/InvoiceReport.h"

#include "data/Database.h"
#include "reports/engine/MemoryReportData.h"

namespace velmora::billing {

QString InvoiceReport::nameFor(const QString& insurer)
{
    // The code is trimmed before the test, so " 901" gives "FakturaS" and "111" gives "FakturaZP".
    return insurer.trimmed().startsWith(u'9') ? QStringLiteral("FakturaS") : QStringLiteral("FakturaZP");
}

Status InvoiceReport::load(Database& db, int invoiceId, MemoryReportData& data)
{
    auto invoice = db.query(
        QStringLiteral("select f.CisFa, f.Davka, f.ICZ, f.KodZP, f.ZkratZP, f.NazevZP, f.DodNazZP, f.UliceZP, "
                       "f.MistoZP, f.PSCZP, f.DatumVyst, f.DatumOdes, f.DatumSplat, f.CelkBody, f.HodBodu, "
                       "f.Celkem, f.Polozka, f.Zaver, f.Uhrada from Faktury f where f.IDFaktury=:id"),
        {{QStringLiteral(":id"), invoiceId}});
    if (!invoice)
        return invoice.status();
    data.addQuery(QStringLiteral("QFaktury"), *invoice);
    if (data.rowCount(QStringLiteral("QFaktury")) == 0)
        return Status::failure(QStringLiteral("Faktura nebyla nalezena."));

    // The join is written in the WHERE clause, so an invoice whose ICZ has no Param row yields no
    // rows rather than nulls. Ordering by IDParam puts the lowest Param row first.
    auto facility = db.query(
        QStringLiteral("select p.Nazev, p.DodNaz, p.Ulice, p.PSC, p.Misto, p.ICO, p.DIC, p.Banka, p.Ucet, "
                       "p.Osoba, p.Telefon, p.Mail, p.SmlZariz from Param p, Faktury f "
                       "where f.IDFaktury=:id and p.SmlZariz=f.ICZ order by p.IDParam"),
        {{QStringLiteral(":id"), invoiceId}});
    if (!facility)
        return facility.status();
    data.addQuery(QStringLiteral("QParam"), *facility);
    if (data.rowCount(QStringLiteral("QParam")) == 0)
        return Status::failure(
            QStringLiteral("Nejsou vyplněny parametry pracoviště faktury.\n(Číselníky - Parametry)"));
    return {};
}

} // namespace velmora::billing
