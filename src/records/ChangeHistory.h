#pragma once

#include "data/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace velmora {

class Database;

namespace records {

// One change of a row as the server's history triggers wrote it.
struct HistoryEntry
{
    struct Change
    {
        QString column; // as the schema spells it
        QString before; // empty for a new row
        QString after;  // empty for a deleted row
    };

    QDateTime when;
    QString table;
    int key = 0;
    QChar action; // 'I' new, 'U' changed, 'D' deleted
    QString who;
    QString station;
    QList<Change> changes;

    // "nový záznam", "změna", "smazání"
    QString actionText() const;
    // "Datum: 10.03.2026 → 11.03.2026; Pocet: 1 → 2"
    QString changesText() const;
};

// Reads the change history of the medical record and the billing: of one row, or of a patient with
// every referral and procedure that was ever theirs (deleted ones too), oldest first.
class ChangeHistory
{
public:
    // `table` is one of the tables that keep a history; anything else is refused.
    static Result<QList<HistoryEntry>> ofRow(Database& db, const QString& table, int key);
    static Result<QList<HistoryEntry>> ofPatient(Database& db, int patientId);
};

} // namespace records
} // namespace velmora
