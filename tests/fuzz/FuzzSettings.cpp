// The settings file, as an administrator or an older program may have left it.
#include "FuzzInput.h"

#include "app/Settings.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    // Static, so every input reuses the same folder and file path.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Velmora.INI"));
    {
        QFile file(path);
        // Truncate starts the file from empty each time, so nothing from an earlier input stays in
        // the shared file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(fuzz::bytes(data, size));
    }
    Settings settings(path);
    // Reads each Connect key, then writes one value, so both the read and the save of the file are
    // exercised.
    for (const char* key : {"Engine", "DBF", "DataSource", "OwnUser", "OwnPsw", "User", "Psw"})
        settings.value(QStringLiteral("Connect"), QString::fromLatin1(key));
    settings.setValue(QStringLiteral("Scanner"), QStringLiteral("DPI"), QStringLiteral("1"));
    return 0;
}
