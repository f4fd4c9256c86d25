/*
 * Start-up checks that run once the program database is open. postConnectInit clears what an
 * interrupted restore left, upgrades the data version, and closes the database and stops if that
 * fails. It then reads the first Param row, rebuilds the Vyber selection row and looks for a sole
 * administrator in Pracov. The helpers it uses are public too, and each query error is shown
 * through the message callback, leaving its state field at the default.
 */
#include "app/StartUp.h"

#include "app/Backup.h"
#include "data/DataUpgrade.h"
#include "data/Database.h"
#include "data/SqlValue.h"

namespace velmora::StartUp {

// Overdue only when more than kBackupReminderDays days have passed. With 30, a backup 30 days
// before today is not yet overdue and one 31 days before is. A last backup dated after today gives
// a negative count and is not overdue.
bool backupOverdue(const QDate& lastBackup, const QDate& today)
{
    // A database never backed up counts as long overdue.
    return !lastBackup.isValid() || lastBackup.daysTo(today) > kBackupReminderDays;
}

QString staffCodeText(int staffCode)
{
    // Width 2 padded with '0': 7 gives "07" and 12 gives "12". The width is only a minimum, so 123
    // stays "123".
    return QStringLiteral("%1").arg(staffCode, 2, 10, QLatin1Char('0'));
}

Result<QString> facilityOfStaff(Database& db, int staffCode)
{
    // Kod is matched against the padded text, so staff 7 is looked up as "07".
    auto icz = db.scalar(QStringLiteral("select ICZ from Pracov where Kod=:k"),
                         {{QStringLiteral(":k"), staffCodeText(staffCode)}});
    if (!icz)
        return icz.status();
    return icz->toString();
}

StartUpState postConnectInit(Database& db, const MessageFn& messages, const std::function<void(bool)>& busy,
                             const QDate& today)
{
    StartUpState state;
    // Leftovers of an interrupted restore are cleared before the version check reads the database.
    Backup::removeLeftovers(db.params(), messages);
    state.dataVersionOk = DataUpgrade(db, messages, busy).upgrade();
    if (!state.dataVersionOk) {
        tell(messages, QStringLiteral("Chybná verze datového souboru.\r\n     Databázi nelze použít!"));
        // Closing here leaves the rest of the state at its defaults, so backupOverdue stays false
        // and soleAdminCode 0.
        db.close();
        return state;
    }
    // Shows a failed status as an error and returns whether it succeeded. The calls below can then
    // be chained with &&, and the first failure stops the chain.
    auto report = [&messages](const Status& s) {
        if (!s)
            tell(messages, s.message(), MessageKind::Error);
        return s.ok();
    };

    // Ordered by IDParam so that only the first facility's row is read. With no row, the IČZ stays
    // empty, the last backup invalid and duplex false.
    auto facility = db.query(QStringLiteral("select SmlZariz, Archiv, PDuplex from Param order by IDParam"));
    if (report(facility.status()) && facility->next()) {
        state.facilityIcz = facility->value(0).toString();
        const QVariant archive = facility->value(1);
        state.lastBackup = dateOf(archive);
        state.duplex = facility->value(2).toString() == QLatin1String("1");
    }
    // Computed even when no Param row was read; the invalid date then counts as overdue.
    state.backupOverdue = backupOverdue(state.lastBackup, today);

    // Every start leaves exactly one fresh selection row.
    {
        // The commit is attempted only when the transaction, the delete and the insert all
        // succeeded.
        Transaction tx(db);
        if (report(tx.status()) && report(db.exec(QStringLiteral("delete from Vyber")).status()) &&
            report(db.exec(QStringLiteral("insert into Vyber (ICZ) values ('')")).status()))
            report(tx.commit());
    }

    // Only a table with exactly one row whose UzP is "A" sets soleAdminCode. A second row makes
    // the second next() succeed and leaves the code at 0.
    auto staff = db.query(QStringLiteral("select Kod, UzP from Pracov order by Kod"));
    if (report(staff.status()) && staff->next()) {
        const QString code = staff->value(0).toString();
        const bool administrator = staff->value(1).toString().trimmed() == QLatin1String("A");
        if (!staff->next() && administrator)
            state.soleAdminCode = code.trimmed().toInt();
    }
    return state;
}

} // namespace velmora::StartUp
