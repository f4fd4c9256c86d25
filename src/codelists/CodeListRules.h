#pragma once

#include "data/Database.h"
#include "data/Messages.h"
#include "data/Result.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

class Dataset;
class PickResult;

// What the code-list windows decide beyond showing and moving: the statements they switch between,
// the checks made when a grid column is left, the staff rights, the points update. Each is a function
// of the database or of a dataset's current record, so it is tested without a window.
namespace CodeListRules {

struct Query
{
    QString sql;
    SqlParams params;
};

// A LIKE pattern for "contains `typed`" in which "%", "_" and the escape character "\" typed by the user
// match themselves.
QString containsPattern(const QString& typed);
// Diagnoses whose name contains `typed` (letter case ignored), ordered by code.
Query diagnosesByName(const SqlDialect& dialect, const QString& typed);

// The procedures in use for an insurer: 0 all, 1..899 those billed to insurers, 900 and above the
// private ones (specialty "999").
struct InUseList
{
    QString sql;
    QString caption;
};
InUseList proceduresInUse(int insurer);
extern const char* const kAllInUse;

// A failed check on leaving a grid column: the status-bar text and the column the cursor goes to
// (empty: back to the column that was left).
struct ColumnFault
{
    QString message;
    QString goTo;
    bool warnOnly = false; // a message box; the cursor moves on and the value stays
};
std::optional<ColumnFault> leavingDoctorColumn(Dataset& lekari, const QString& column);
std::optional<ColumnFault> leavingInUseColumn(Dataset& vykU, const QString& column);
std::optional<ColumnFault> leavingForbiddenColumn(Dataset& vykZ, const QString& column);
std::optional<ColumnFault> leavingStaffColumn(Dataset& pracov, const QString& column);

// A row picked in the distributed list goes into the procedure in use being inserted, or being edited
// when it is the same procedure; otherwise nothing is taken.
Status takeDistributedPick(Dataset& vykU, const PickResult& pick);

// Points and minutes of the procedures in use for insurers from the distributed list (same procedure
// and specialty). Returns the rows changed.
Result<int> updatePointsFromDistributed(Database& db);
// Unit points and minutes of unbilled procedures of public insurers done on or after `validFrom`, from
// the procedures in use. Billed procedures and private ones (insurer code "9..") keep theirs.
Result<int> updateUnbilledProcedures(Database& db, const QDate& validFrom);
// The date from which the distributed list holds; invalid when it is empty.
QDate distributedValidFrom(Database& db);
// The procedures in use for insurers whose procedure and specialty are not in the distributed list.
extern const char* const kMissingFromDistributed;
// The procedures in use whose points or specialty differ from the distributed list.
extern const char* const kDifferingFromDistributed;

// The views of the distributed list.
enum class DistributedView
{
    All,
    InUse,
    Permitted
};
struct DistributedQuery
{
    Query query;
    QString captionPrefix; // the window caption is this + " (" + rows + ")"
};
DistributedQuery distributedView(DistributedView view, const QString& specialty = {});

// Staff window: the tag after a login of purpose 14 is 100 + code for an administrator, 200 + code for
// a user; 0 while nobody logged in.
inline bool isAdministratorTag(int tag) { return tag > 100 && tag < 200; }
inline bool isUserTag(int tag) { return tag > 200; }
inline int ownerCode(int tag) { return tag % 100; }
// All staff for an administrator, only his own row for a user.
Query staffList(int tag);
// The staff list is left with at least one administrator (an empty list waits for its first member).
Status administratorRemains(Database& db);
// A new database has no staff: its first member is entered without a login and is an administrator.
Result<bool> noStaffYet(Database& db);
// Lines of the pick lists: "KodOdb Nazev" of the permitted specialties; the facilities' IČZ.
QStringList permittedSpecialtyLines(Database& db);
QStringList facilityCodes(Database& db);

// Facility parameters.
QString parametersCaption(int recNo, int count, bool inserting);
// The first facility (the one whose password opens the program) has its IČZ; until then the practice
// fills that row before adding another.
Result<bool> firstFacilityFilled(Database& db);
// " Chybný bankovní účet" for an account of the wrong shape or with a faulty part; empty when valid or
// empty. The shape message goes to `messages`.
QString accountFault(const QString& account, const MessageFn& messages);

// A one-letter choice: `value` when it is one of `allowed`, else `fallback`.
QString oneOf(const QString& value, const QStringList& allowed, const QString& fallback);

} // namespace CodeListRules
} // namespace velmora
