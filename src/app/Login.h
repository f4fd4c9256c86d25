#pragma once

#include "data/Result.h"

#include <QList>
#include <QString>

namespace velmora {

class Database;

// Who may log in and whether the password is right: the facility password at start, a staff member's
// password before working in his name or using administrator functions.
namespace Login {

enum Purpose { ProgramStart = 10, StaffRecords = 14, StaffWork = 20, Administrator = 30 };
// Which users the login window offers.
enum Level { Facility = 0, AnyStaff = 1, AdministratorsOnly = 2 };

inline const QString kFacilityItem = QStringLiteral("Fyzioterapeutické PRACOVIŠTĚ");

struct User
{
    QString text;   // what the list shows: code, surname and first name joined by blanks
    QString code;   // staff code, empty for the facility
    QString rights; // "U" or "A"
};

Result<QList<User>> users(Database& db, Level level);

struct Outcome
{
    bool accepted = false;
    int chosenStaffCode = 0;  // purpose 10: 1; 20: the code; 30: the code of an administrator; 14: 0
    QString chosenRights;     // purpose 20
    int staffWindowTag = 0;   // purpose 14: 100 + code for an administrator, 200 + code for a user
};

// Checks the password for the user chosen (`userText` as the list shows it). A wrong password or an
// unknown user is not an error: the outcome is simply not accepted. On the first start of a new database
// (no facility row) an empty facility row is made and the empty password lets the first user in.
Result<Outcome> check(Database& db, Purpose purpose, const QString& userText, const QString& password);

// Stores a new password as its hash; an empty one clears it.
// How the change history names a staff member: "01 SVOBODOVÁ Eva" (the code alone when unknown).
QString actorName(Database& db, int staffCode);
Status setStaffPassword(Database& db, const QString& staffCode, const QString& password);
Status setFacilityPassword(Database& db, int facilityId, const QString& password);

} // namespace Login
} // namespace velmora
