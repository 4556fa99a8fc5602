#pragma once
// A folder where saving fails after a file has been put there: as root a small tmpfs that is then
// filled up (the disk is full), otherwise a folder made read-only. A test asks Ready() and skips
// with Reason() when neither can be had.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class TFullDiskFolder
{
public:
    TFullDiskFolder()
    {
        if (!FDir.isValid()) {
            FReason = QStringLiteral("no temporary folder");
            return;
        }
        FPath = FDir.filePath(QStringLiteral("disk"));
        QDir().mkpath(FPath);
        if (::geteuid() != 0) {
            FReady = true;
            return;
        }
        const QByteArray path = QFile::encodeName(FPath);
        if (::mount("tmpfs", path.constData(), "tmpfs", 0, "size=1m") != 0) {
            FReason = QStringLiteral("running as root, but a tmpfs cannot be mounted here: ") +
                      QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        FMounted = true;
        FReady = true;
    }
    ~TFullDiskFolder()
    {
        if (FMounted)
            ::umount2(QFile::encodeName(FPath).constData(), MNT_DETACH);
        else if (FReady)
            QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    TFullDiskFolder(const TFullDiskFolder &) = delete;
    TFullDiskFolder &operator=(const TFullDiskFolder &) = delete;

    bool Ready() const { return FReady; }
    const QString &Reason() const { return FReason; }
    QString FilePath(const QString &name) const { return FPath + u'/' + name; }

    // From now on no file can be written here: the tmpfs is filled to its last byte, or the folder
    // is made read-only.
    void Fill()
    {
        if (!FMounted) {
            QFile::setPermissions(FPath, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        const int fd = ::open(QFile::encodeName(FilePath(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ::close(fd);
    }

private:
    QTemporaryDir FDir;
    QString FPath;
    QString FReason;
    bool FReady = false;
    bool FMounted = false;
};
