#include "shared/SafeFile.h"

#include "shared/Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

// ---- fault injection (tests only; one relaxed load when disarmed)

std::atomic<bool> faultArmed{false};
std::mutex faultMutex;
Testing::TStep faultStep = Testing::TStep::Open;
int faultError = 0;
int faultSkip = 0;

// True, with errno set, when a test asked this call of the step to fail.
bool Injected(Testing::TStep Step)
{
    if (!faultArmed.load(std::memory_order_acquire))
        return false;
    const std::lock_guard<std::mutex> lock(faultMutex);
    if (!faultArmed.load(std::memory_order_relaxed) || faultStep != Step)
        return false;
    if (faultSkip > 0) {
        --faultSkip;
        return false;
    }
    faultArmed.store(false, std::memory_order_release);
    errno = faultError;
    return true;
}

int OpenFile(const QByteArray &Path, int Flags, mode_t Mode)
{
    if (Injected(Testing::TStep::Open))
        return -1;
    int fd;
    do
        fd = ::open(Path.constData(), Flags, Mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int SyncFile(int Fd)
{
    return Injected(Testing::TStep::Sync) ? -1 : ::fsync(Fd);
}

int CloseFile(int Fd)
{
    if (Injected(Testing::TStep::Close)) {
        const int error = errno;
        ::close(Fd);
        errno = error;
        return -1;
    }
    return ::close(Fd);
}

int RenameFile(const QByteArray &From, const QByteArray &To)
{
    return Injected(Testing::TStep::Rename) ? -1 : ::rename(From.constData(), To.constData());
}

QString SystemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A name beside Target that nobody else uses: "<target>.<pid>-<n>.<tag>", the target's name cut
// where the whole would be longer than a file name may be.
QByteArray SiblingName(const QByteArray &Target, const char *Tag)
{
    static std::atomic<unsigned> counter{0};
    const QByteArray suffix = '.' + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++counter) +
                              '.' + Tag;
    constexpr qsizetype nameMax = 255;
    const qsizetype slash = Target.lastIndexOf('/');
    QByteArray name = Target.mid(slash + 1);
    if (name.size() + suffix.size() > nameMax)
        name.truncate(nameMax - suffix.size());
    return Target.left(slash + 1) + name + suffix;
}

bool WriteAll(int fd, const char *data, qint64 size, int &error)
{
    while (size > 0) {
        if (Injected(Testing::TStep::Write)) {
            error = errno;
            return false;
        }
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

bool SyncFolder(const QByteArray &Folder)
{
    if (Injected(Testing::TStep::SyncDirectory))
        return false;
    const int fd = ::open(Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

bool SyncDirectoryOf(const QByteArray &FilePath)
{
    const qsizetype slash = FilePath.lastIndexOf('/');
    return SyncFolder(slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : FilePath.left(slash));
}

// Copies Source to a new file Copy with Source's mode (and owner where allowed), synced. False
// with errno set; a half copy is removed.
bool CopyFile(const QByteArray &Source, const QByteArray &Copy)
{
    const int in = ::open(Source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    const int out = ::fstat(in, &info) == 0
                        ? ::open(Copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                        : -1;
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    bool ok = true;
    int error = 0;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            error = errno;
            break;
        }
        if (got == 0)
            break;
        if (!WriteAll(out, buffer, got, error)) {
            ok = false;
            break;
        }
    }
    if (ok && (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) && ::fchown(out, info.st_uid, info.st_gid) != 0) {
        // keeps our owner where the old one cannot be given
    }
    if (ok && (::fchmod(out, info.st_mode & 07777) != 0 || ::fsync(out) != 0)) {
        ok = false;
        error = errno;
    }
    if (::close(out) != 0 && ok && errno != EINTR) {
        ok = false;
        error = errno;
    }
    ::close(in);
    if (!ok) {
        ::unlink(Copy.constData());
        errno = error;
    }
    return ok;
}

// Keeps the old file under Backup until a set of commits is done: a second link to it, or a copy
// where the file system has no links.
bool KeepOldFile(const QByteArray &Target, const QByteArray &Backup)
{
    if (!Injected(Testing::TStep::Link) && ::link(Target.constData(), Backup.constData()) == 0)
        return true;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS && errno != EXDEV)
        return false;
    return CopyFile(Target, Backup);
}

} // namespace

TWriter::TWriter(const QString &FileName, bool OwnerOnly) : FFileName(FileName), FOwnerOnly(OwnerOnly)
{
    // A link is replaced at the file it points to, as an editor does; a dangling one names the
    // file to create.
    const QFileInfo info(FileName);
    QString target = info.absoluteFilePath();
    if (info.isSymLink()) {
        QString resolved = info.canonicalFilePath();
        if (resolved.isEmpty())
            resolved = info.symLinkTarget();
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
    if (FFd >= 0 || FFinished || FCommitted || !FTempName.isEmpty())
        return Fail(QStringLiteral("二度目の保存です。"));
    if (FFileName.isEmpty())
        return Fail(QStringLiteral("ファイル名がありません。"));
    struct stat existing {};
    bool replacing = false;
    if (::stat(FTarget.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return FailErrno(EISDIR);
        if (!S_ISREG(existing.st_mode)) {
            // A device or a pipe cannot be replaced by a rename: written in place, still checked.
            // A pipe nobody reads is refused at once instead of waiting for a reader.
            FDirect = true;
            FFd = OpenFile(FTarget, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
            if (FFd < 0)
                return FailErrno(errno);
            const int flags = ::fcntl(FFd, F_GETFL);
            if (flags < 0 || ::fcntl(FFd, F_SETFL, flags & ~O_NONBLOCK) != 0)
                return FailErrno(errno);
            return true;
        }
        // The rename would replace a file we may not write: refuse as a write would.
        if (::access(FTarget.constData(), W_OK) != 0)
            return FailErrno(errno);
        replacing = true;
    }
    FTempName = SiblingName(FTarget, "tmp");
    // A new file is created with 0666 and the kernel applies the umask (changing the umask to read
    // it would race with other threads creating files).
    const bool setMode = replacing || FMode >= 0;
    FFd = OpenFile(FTempName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FOwnerOnly || setMode ? 0600 : 0666);
    if (FFd < 0) {
        FTempName.clear();
        return FailErrno(errno);
    }
    if (replacing && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
        ::fchown(FFd, existing.st_uid, existing.st_gid) != 0) {
        // keeps our owner where the old one cannot be given
    }
    if (setMode) {
        const mode_t mode = FOwnerOnly ? 0600 : FMode >= 0 ? mode_t(FMode) : existing.st_mode & 07777;
        if (::fchmod(FFd, mode) != 0)
            return FailErrno(errno);
    }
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
    if (SyncFile(FFd) != 0 && !(FDirect && (errno == EINVAL || errno == EROFS)))
        return FailErrno(errno);
    const int fd = FFd;
    FFd = -1;
    if (CloseFile(fd) != 0 && errno != EINTR)
        return FailErrno(errno);
    FFinished = true;
    return true;
}

bool TWriter::Rename()
{
    if (RenameFile(FTempName, FTarget) != 0)
        return FailErrno(errno);
    FTempName.clear();
    FRenamed = true;
    return true;
}

bool TWriter::Commit()
{
    if (FCommitted)
        return true;
    if (!Finish())
        return false;
    if (!FDirect) {
        if (!Rename())
            return false;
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

bool TryCopy(const QString &Source, const QString &Target, QString &Error)
{
    QFile source(Source);
    if (!source.open(QIODevice::ReadOnly)) {
        Error = source.errorString();
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        Error = source.errorString();
        return false;
    }
    return TrySave(Target, bytes, Error);
}

bool CommitAll(const std::vector<TWriter *> &Writers, QString &Error)
{
    // The old file of each renamed target, kept under a second name until all are in place.
    struct TUndo
    {
        TWriter *Writer;
        QByteArray Backup; // empty: the target did not exist
    };
    std::vector<TUndo> undo;
    TWriter *failed = nullptr;
    for (TWriter *writer : Writers) {
        if (!writer->Finish()) {
            failed = writer;
            break;
        }
    }
    for (size_t i = 0; failed == nullptr && i < Writers.size(); ++i) {
        TWriter *writer = Writers[i];
        if (writer->FCommitted)
            continue;
        TUndo entry{writer, QByteArray()};
        if (!writer->FDirect && ::access(writer->FTarget.constData(), F_OK) == 0) {
            entry.Backup = SiblingName(writer->FTarget, "old");
            if (!KeepOldFile(writer->FTarget, entry.Backup)) {
                writer->FailErrno(errno);
                failed = writer;
                break;
            }
        }
        const bool committed = writer->Commit();
        // A rename whose folder could not be synced is in place: it is taken back with the rest.
        if (writer->FRenamed)
            undo.push_back(entry);
        else if (!entry.Backup.isEmpty())
            ::unlink(entry.Backup.constData());
        if (!committed)
            failed = writer;
    }
    if (failed != nullptr) {
        Error = failed->ErrorString();
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
            const QByteArray &target = it->Writer->FTarget;
            if (it->Backup.isEmpty())
                ::unlink(target.constData());
            else
                ::rename(it->Backup.constData(), target.constData());
            SyncDirectoryOf(target);
            it->Writer->FCommitted = false;
            it->Writer->FRenamed = false;
        }
        for (TWriter *writer : Writers)
            writer->Discard();
        return false;
    }
    for (const TUndo &entry : undo) {
        if (!entry.Backup.isEmpty()) {
            ::unlink(entry.Backup.constData());
            SyncDirectoryOf(entry.Writer->FTarget);
        }
    }
    return true;
}

bool SyncDirectory(const QString &Path)
{
    return SyncFolder(QFile::encodeName(Path));
}

QString DirectoryOf(const QString &FilePath)
{
    const QFileInfo info(FilePath);
    return info.absolutePath();
}

namespace Testing {

void InjectFault(TStep Step, int Error, int Skip)
{
    const std::lock_guard<std::mutex> lock(faultMutex);
    faultStep = Step;
    faultError = Error;
    faultSkip = Skip;
    faultArmed.store(true, std::memory_order_release);
}

void ClearFault()
{
    const std::lock_guard<std::mutex> lock(faultMutex);
    faultArmed.store(false, std::memory_order_release);
}

} // namespace Testing

} // namespace SafeFile
