#pragma once

#include <QFile>
#include <QTemporaryDir>

namespace velmora::test {

// SANE's virtual "test" scanners, or none at all, for the scanners started from now on. SANE takes its
// configuration folder from SANE_CONFIG_DIR once per process, so there is one folder for the whole test
// run and only the list of drivers in it changes (it is read each time SANE starts).
class SaneTestBackend
{
public:
    explicit SaneTestBackend(bool withScanner = true)
    {
        static QTemporaryDir dir;
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(dir.path()));
        QFile dll(dir.filePath(QStringLiteral("dll.conf")));
        dll.open(QIODevice::WriteOnly | QIODevice::Truncate);
        dll.write(withScanner ? "test\n" : "");
    }
};

} // namespace velmora::test
