/*
 * Rebuilds, for the batch-files command, the batch file and its cover of one batch from the
 * current data in the Davky folder. It prints the two paths of each pair written and returns 0
 * only when the run's status is good.
 */
#include "billing/BatchFile.h"
#include "data/Database.h"
#include "service/AdminCommandList.h"
#include "service/AdminContext.h"

#include <QRegularExpression>

namespace velmora::AdminBatchFileCommands {

int batchFiles(AdminContext& c, const QStringList& arguments)
{
    const QString number = arguments.first();
    // Exactly six digits pass, so 12345 or 1234567 are refused before the database is opened.
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!sixDigits.match(number).hasMatch())
        return c.fail(QStringLiteral("Číslo dávky %1 není šestimístné číslo.").arg(number));
    Database db;
    if (!c.open(db))
        return 1;
    BatchFile files(db, c.programDir().subfolder(QStringLiteral("Davky")),
                    BatchFile::interfaceVersion(c.settings()), c.print());
    const BatchFileRun run = files.rebuild(number, QDateTime::currentDateTime());
    for (const WrittenBatchFile& written : run.written)
        c.out() << written.batchPath << Qt::endl << written.coverPath << Qt::endl;
    return run.status ? 0 : c.fail(run.status.message());
}

} // namespace velmora::AdminBatchFileCommands
