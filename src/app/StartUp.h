#pragma once

#include "data/Messages.h"
#include "data/Result.h"

#include <QDate>

#include <functional>

namespace velmora {

class Database;

// What the start-up finds out after the program database has been opened (and again after a restore or
// after the staff or parameters window closes).
struct StartUpState
{
    bool dataVersionOk = false;
    QString facilityIcz;    // IČZ of the first facility
    int soleAdminCode = 0;  // the only staff member when he is an administrator: no staff logins
    QDate lastBackup;       // Param.Archiv of the first facility
    bool backupOverdue = false;
    bool duplex = false;    // Param.PDuplex == "1"
};

namespace StartUp {

constexpr int kBackupReminderDays = 30;

// Removes what an interrupted restore left behind, checks and upgrades the data version, resets the
// selection row, and reads the facility settings. A database of a wrong version is closed and reported
// through `messages`.
StartUpState postConnectInit(Database& db, const MessageFn& messages, const std::function<void(bool)>& busy,
                             const QDate& today);

bool backupOverdue(const QDate& lastBackup, const QDate& today);
// The IČZ of the facility a staff member works for; empty when he has none.
Result<QString> facilityOfStaff(Database& db, int staffCode);
// "07" for 7.
QString staffCodeText(int staffCode);

} // namespace StartUp
} // namespace velmora
