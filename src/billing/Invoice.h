#pragma once

#include "data/Money.h"

#include <QDate>
#include <QString>

#include <cstdint>

namespace velmora {

// One invoice to an insurer (a row of Faktury). The insurer's name and address are copied into it when
// it is saved, so a later change of the code list leaves issued invoices as they were.
struct Invoice
{
    int id = 0;                  // IDFaktury; 0 for a new invoice
    QString number;              // CisFa, 6 digits
    QString batch;               // Davka; empty for an invoice without batch
    QString facilityIcz;         // ICZ
    QString insurer;             // KodZP
    QString insurerAbbreviation; // ZkratZP
    QString insurerName;         // NazevZP
    QString insurerName2;        // DodNazZP
    QString insurerStreet;       // UliceZP
    QString insurerTown;         // MistoZP
    QString insurerPostCode;     // PSCZP
    QDate issued;                // DatumVyst
    QDate sent;                  // DatumOdes
    QDate due;                   // DatumSplat
    std::int64_t points = 0;     // CelkBody
    Money pointValue;            // HodBodu, Kč per point
    Money amount;                // Celkem
    QString item;                // Polozka
    QString closingText;         // Zaver
    bool paid = false;           // Uhrada
};

} // namespace velmora
