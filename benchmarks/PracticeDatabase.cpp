#include "PracticeDatabase.h"

#include "app/ConnectionSettings.h"
#include "app/ProgramDir.h"
#include "app/Settings.h"

#include <QFileInfo>

#include <cstdio>

namespace velmora::bench {

Status openPractice(Database& db, const QString& programDir)
{
    if (!QFileInfo(programDir).isDir())
        return Status::failure(QStringLiteral("no program folder %1").arg(programDir));
    const auto dir = ProgramDir::resolve(programDir, QString());
    if (!dir)
        return dir.status();
    const Settings settings(dir->settingsFile());
    const auto name = ConnectionSettings::databaseName(settings);
    if (!name)
        return name.status();
    const auto params = ConnectionSettings::build(settings, *dir, LoginKind::Own, *name);
    if (!params)
        return params.status();
    return db.open(*params);
}

void printResult(const char* operation, double medianMs, double engineMs)
{
    std::printf("BENCH\t%s\t%.1f\t%s\n", operation, medianMs,
                engineMs > 0 ? qPrintable(QString::number(engineMs, 'f', 1)) : "");
}

} // namespace velmora::bench
