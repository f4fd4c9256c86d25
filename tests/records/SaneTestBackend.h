#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace velmora::test {

// SANE's virtual "test" scanners (or none at all) for as long as the object lives: SANE reads its
// configuration from SANE_CONFIG_DIR when it starts, which the program does with each scanning window.
class SaneTestBackend
{
public:
    explicit SaneTestBackend(bool withScanner = true)
    {
        QFile dll(m_dir.filePath(QStringLiteral("dll.conf")));
        dll.open(QIODevice::WriteOnly);
        dll.write(withScanner ? "test\n" : "");
        dll.close();
        m_previous = qgetenv("SANE_CONFIG_DIR");
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_dir.path()));
    }
    ~SaneTestBackend() { qputenv("SANE_CONFIG_DIR", m_previous); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

} // namespace velmora::test
