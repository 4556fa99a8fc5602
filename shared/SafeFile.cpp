#include "shared/SafeFile.h"

#include "shared/Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

QString SystemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A name beside Target that nobody else uses: "<target>.<pid>-<n>.<tag>".
QByteArray SiblingName(const QByteArray &Target, const char *Tag)
{
    static std::atomic<unsigned> counter{0};
    return Target + '.' + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++counter) + '.' + Tag;
}

bool WriteAll(int fd, const char *data, qint64 size, int &error)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(std::min<qint64>(size, 1 << 30)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (written == 0) {
            error = EIO;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool SyncDirectoryOf(const QByteArray &FilePath)
{
    const qsizetype slash = FilePath.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : FilePath.left(slash);
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

} // namespace

TWriter::TWriter(const QString &FileName, bool OwnerOnly) : FFileName(FileName), FOwnerOnly(OwnerOnly)
{
    // A link is replaced at the file it points to, as an editor does.
    const QFileInfo info(FileName);
    QString target = info.absoluteFilePath();
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty())
            target = resolved;
    }
    FTarget = QFile::encodeName(target);
}

TWriter::~TWriter()
{
    Discard();
}

bool TWriter::Fail(const QString &Reason)
{
    if (!FFailed)
        FError = QStringLiteral("ファイル %1 を保存できません。%2").arg(FFileName, Reason);
    FFailed = true;
    return false;
}

bool TWriter::FailErrno(int Error)
{
    return Fail(SystemMessage(Error));
}

bool TWriter::Open()
{
    if (FFd >= 0 || FFinished || FCommitted)
        return Fail(QStringLiteral("二度目の保存です。"));
    if (FFileName.isEmpty())
        return Fail(QStringLiteral("ファイル名がありません。"));
    mode_t mode = 0666;
    struct stat existing {};
    if (::stat(FTarget.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return FailErrno(EISDIR);
        if (!S_ISREG(existing.st_mode)) {
            // A device or a pipe cannot be replaced by a rename: written in place, still checked.
            FDirect = true;
            FFd = ::open(FTarget.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            return FFd >= 0 || FailErrno(errno);
        }
        mode = existing.st_mode & 07777;
        // The rename would replace a file we may not write: refuse as a write would.
        if (::access(FTarget.constData(), W_OK) != 0)
            return FailErrno(errno);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (FOwnerOnly)
        mode = 0600;
    FTempName = SiblingName(FTarget, "tmp");
    FFd = ::open(FTempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (FFd < 0) {
        FTempName.clear();
        return FailErrno(errno);
    }
    if (::fchmod(FFd, mode) != 0)
        return FailErrno(errno);
    return true;
}

bool TWriter::Write(const QByteArray &Bytes)
{
    return Write(Bytes.constData(), Bytes.size());
}

bool TWriter::Write(const char *Data, qint64 Size)
{
    if (FFailed)
        return false;
    if (FFd < 0 || FFinished)
        return Fail(QStringLiteral("ファイルが開かれていません。"));
    int error = 0;
    return WriteAll(FFd, Data, Size, error) || FailErrno(error);
}

bool TWriter::Finish()
{
    if (FFailed)
        return false;
    if (FFinished)
        return true;
    if (FFd < 0)
        return Fail(QStringLiteral("ファイルが開かれていません。"));
    // A pipe or terminal cannot be synced; everything else must be.
    if (::fsync(FFd) != 0 && !(FDirect && (errno == EINVAL || errno == EROFS)))
        return FailErrno(errno);
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        return FailErrno(errno);
    FFinished = true;
    return true;
}

bool TWriter::Commit()
{
    if (FCommitted)
        return true;
    if (!Finish())
        return false;
    if (!FDirect) {
        if (::rename(FTempName.constData(), FTarget.constData()) != 0)
            return FailErrno(errno);
        FTempName.clear();
        if (!SyncDirectoryOf(FTarget))
            return FailErrno(errno);
    }
    FCommitted = true;
    return true;
}

void TWriter::Discard()
{
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    if (!FTempName.isEmpty()) {
        ::unlink(FTempName.constData());
        FTempName.clear();
    }
}

void Save(const QString &FileName, const QByteArray &Bytes, bool OwnerOnly)
{
    QString error;
    if (!TrySave(FileName, Bytes, error, OwnerOnly))
        throw EFCreateError(error);
}

bool TrySave(const QString &FileName, const QByteArray &Bytes, QString &Error, bool OwnerOnly)
{
    TWriter writer(FileName, OwnerOnly);
    if (writer.Open() && writer.Write(Bytes) && writer.Commit())
        return true;
    Error = writer.ErrorString();
    return false;
}

bool CommitAll(const std::vector<TWriter *> &Writers, QString &Error)
{
    // The old file of each committed target, kept as a link until all are in place.
    struct TUndo
    {
        QByteArray Target;
        QByteArray Backup; // empty: the target did not exist
    };
    std::vector<TUndo> undo;
    bool ok = true;
    for (TWriter *writer : Writers) {
        if (!writer->Finish()) {
            ok = false;
            Error = writer->ErrorString();
            break;
        }
    }
    if (ok) {
        for (size_t i = 0; i < Writers.size(); ++i) {
            TWriter *writer = Writers[i];
            TUndo entry{writer->FTarget, QByteArray()};
            const bool last = i + 1 == Writers.size();
            if (!last && !writer->FDirect && ::access(writer->FTarget.constData(), F_OK) == 0) {
                entry.Backup = SiblingName(writer->FTarget, "old");
                if (::link(writer->FTarget.constData(), entry.Backup.constData()) != 0) {
                    ok = false;
                    Error = (writer->FailErrno(errno), writer->ErrorString());
                    break;
                }
            }
            if (!writer->Commit()) {
                if (!entry.Backup.isEmpty())
                    ::unlink(entry.Backup.constData());
                ok = false;
                Error = writer->ErrorString();
                break;
            }
            if (!writer->FDirect)
                undo.push_back(entry);
        }
    }
    if (!ok) {
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
            if (it->Backup.isEmpty())
                ::unlink(it->Target.constData());
            else
                ::rename(it->Backup.constData(), it->Target.constData());
            SyncDirectoryOf(it->Target);
        }
        for (TWriter *writer : Writers)
            writer->Discard();
        return false;
    }
    for (const TUndo &entry : undo) {
        if (!entry.Backup.isEmpty()) {
            ::unlink(entry.Backup.constData());
            SyncDirectoryOf(entry.Target);
        }
    }
    return true;
}

bool SyncDirectory(const QString &Path)
{
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

QString DirectoryOf(const QString &FilePath)
{
    const QFileInfo info(FilePath);
    return info.absolutePath();
}

} // namespace SafeFile
