#pragma once
// Failing saves on purpose: a small full file system, an injected failure of one step of
// SafeFile, and the check that a folder holds no temporary or backup files afterwards.

#include "shared/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SaveFaults {

// A tmpfs of the given size mounted on a temporary folder for the guard's lifetime. Mounting needs
// root; Reason() says why it is not mounted otherwise.
class TSmallDisk
{
public:
    explicit TSmallDisk(const char *size = "size=64k")
    {
        if (::geteuid() != 0) {
            FReason = QStringLiteral("mounting a small tmpfs needs root");
            return;
        }
        if (!FDir.isValid()) {
            FReason = QStringLiteral("no temporary folder");
            return;
        }
        if (::mount("tmpfs", QFile::encodeName(FDir.path()).constData(), "tmpfs", 0, size) != 0) {
            FReason = QStringLiteral("mount -t tmpfs failed: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        FMounted = true;
    }
    ~TSmallDisk()
    {
        if (FMounted)
            ::umount2(QFile::encodeName(FDir.path()).constData(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk &) = delete;
    TSmallDisk &operator=(const TSmallDisk &) = delete;

    bool IsMounted() const { return FMounted; }
    std::string Reason() const { return FReason.toStdString(); }
    // A folder on the disk for the files of a test (the filler stays outside it).
    QString Path() const
    {
        QDir().mkpath(FDir.filePath(QStringLiteral("files")));
        return FDir.filePath(QStringLiteral("files"));
    }
    QString FilePath(const QString &name) const { return QDir(Path()).filePath(name); }
    // Takes every free block, so that even the smallest write fails; Unfill gives them back.
    void Fill() const;
    void Unfill() const { QFile::remove(FDir.filePath(QStringLiteral("filler"))); }

private:
    QTemporaryDir FDir;
    bool FMounted = false;
    QString FReason;
};

// A device that takes no byte (every write fails with ENOSPC), as /dev/full. As root it is a node
// of its own in a temporary folder: a save that wrongly replaced its target by a rename would
// replace only that node, never the system's /dev/full.
class TFullDevice
{
public:
    TFullDevice() : FPath(QStringLiteral("/dev/full"))
    {
        const QString own = FDir.filePath(QStringLiteral("full"));
        if (::geteuid() == 0 && FDir.isValid() &&
            ::mknod(QFile::encodeName(own).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0)
            FPath = own;
    }
    const QString &Path() const { return FPath; }

private:
    QTemporaryDir FDir;
    QString FPath;
};

// Makes one step of SafeFile fail (after Skip passing calls) while the guard lives.
class TFault
{
public:
    TFault(SafeFile::Testing::TStep step, int error, int skip = 0)
    {
        SafeFile::Testing::InjectFault(step, error, skip);
    }
    ~TFault() { SafeFile::Testing::ClearFault(); }
    TFault(const TFault &) = delete;
    TFault &operator=(const TFault &) = delete;
};

// Notes the folders SafeFile syncs while the guard lives.
class TSyncedFolders
{
public:
    TSyncedFolders() { SafeFile::Testing::RecordSyncedFolders(); }
    ~TSyncedFolders() { SafeFile::Testing::TakeSyncedFolders(); }
    TSyncedFolders(const TSyncedFolders &) = delete;
    TSyncedFolders &operator=(const TSyncedFolders &) = delete;

    // The folders synced so far, in order; recording stops.
    QStringList Take() const
    {
        QStringList folders;
        for (const QString &folder : SafeFile::Testing::TakeSyncedFolders())
            folders << folder;
        return folders;
    }
};

// The folders under Root (Root not included), each with every folder below it.
inline QStringList FoldersUnder(const QString &root)
{
    QStringList folders;
    const QDir dir(root);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
        const QString folder = dir.filePath(name);
        folders << folder << FoldersUnder(folder);
    }
    return folders;
}

inline void TSmallDisk::Fill() const
{
    QFile filler(FDir.filePath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    const QByteArray byte(1, 'f');
    while (filler.write(byte) == 1) {
    }
}

// The folder's entries (hidden ones too), sorted.
inline QStringList Entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The number of a process that has ended: the owner of a killed save's leftovers.
inline pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace SaveFaults
