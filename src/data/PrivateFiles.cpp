#include "data/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::PrivateFiles {

Status createFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return Status::failure(
            QStringLiteral("Soubor %1 nelze vytvořit: %2")
                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
    // The umask may only have taken bits away; the owner must still be able to write.
    const int changed = ::fchmod(fd, S_IRUSR | S_IWUSR);
    const int error = errno;
    ::close(fd);
    if (changed != 0) {
        QFile::remove(path);
        return Status::failure(
            QStringLiteral("Soubor %1 nelze vytvořit: %2")
                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error))));
    }
    return {};
}

Status makeFolder(const QString& path)
{
    const QString absolute = QDir(path).absolutePath();
    if (QFileInfo(absolute).isDir())
        return {};
    const QString parent = QFileInfo(absolute).absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return Status::failure(
            QStringLiteral("Složku %1 nelze vytvořit.").arg(QDir::toNativeSeparators(parent)));
    const QByteArray name = QFile::encodeName(absolute);
    if (::mkdir(name.constData(), S_IRWXU) != 0) {
        if (errno == EEXIST && QFileInfo(absolute).isDir())
            return {}; // made meanwhile by another process
        return Status::failure(
            QStringLiteral("Složku %1 nelze vytvořit: %2")
                .arg(QDir::toNativeSeparators(absolute), QString::fromLocal8Bit(std::strerror(errno))));
    }
    // The umask may only have taken bits away; the owner must still be able to enter and write.
    if (::chmod(name.constData(), S_IRWXU) != 0)
        return Status::failure(
            QStringLiteral("Složku %1 nelze vytvořit: %2")
                .arg(QDir::toNativeSeparators(absolute), QString::fromLocal8Bit(std::strerror(errno))));
    return {};
}

} // namespace velmora::PrivateFiles
