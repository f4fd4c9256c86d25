// A file offered to the restore of the embedded database: whatever it holds, the restore refuses it
// with a message or takes it whole, and the practice's database is never left half-replaced.
#include "FuzzInput.h"

#include "app/Backup.h"
#include "data/ConnectionParams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The database drivers are plugins, found through the application object.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    QTemporaryDir folder;
    const QString dataDir = folder.filePath(QStringLiteral("Data"));
    QDir().mkpath(dataDir);
    const QString offered = folder.filePath(QStringLiteral("Zaloha.bak"));
    {
        QFile file(offered);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(fuzz::bytes(data, size));
    }
    ConnectionParams own;
    own.engine = Engine::SQLite;
    own.database = QStringLiteral("Velmora");
    own.dataDir = dataDir;
    Backup::restore(own, own, offered);
    return 0;
}
