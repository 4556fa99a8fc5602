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
    QString Path() const { return FDir.path(); }
    QString FilePath(const QString &name) const { return FDir.filePath(name); }

private:
    QTemporaryDir FDir;
    bool FMounted = false;
    QString FReason;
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

// Fills the file system holding the folder, so that the next write there fails.
inline void FillUp(const QString &folder)
{
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

// The folder's entries (hidden ones too), sorted.
inline QStringList Entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace SaveFaults
