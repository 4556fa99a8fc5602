#include "shared/SafeFile.h"

#include "shared/Exceptions.h"
#include "shared/ShellUtility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// A rename that fails with EEXIST instead of replacing To.
int RenameNoReplace(const QByteArray &From, const QByteArray &To)
{
    if (Injected(Testing::TStep::Rename))
        return -1;
    if (::renameat2(AT_FDCWD, From.constData(), AT_FDCWD, To.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    // A file system without the flag: a second link also refuses a taken name.
    if (::link(From.constData(), To.constData()) == 0) {
        ::unlink(From.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return -1;
    // Nor links: look first (a race with another writer of that name remains).
    struct stat existing
    {};
    if (::lstat(To.constData(), &existing) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(From.constData(), To.constData());
}

// ---- temporary and backup names of running saves

// The names of the temporary and backup files of this process's running saves. The name alone
// is unique in the process (its counter), however the folder is spelled.
std::mutex liveMutex;
std::set<QByteArray> &LiveNames()
{
    static auto *names = new std::set<QByteArray>;
    return *names;
}

QByteArray BaseName(const QByteArray &Path)
{
    return Path.mid(Path.lastIndexOf('/') + 1);
}

void Hold(const QByteArray &Path)
{
    const std::lock_guard<std::mutex> lock(liveMutex);
    LiveNames().insert(BaseName(Path));
}

void Release(const QByteArray &Path)
{
    const std::lock_guard<std::mutex> lock(liveMutex);
    LiveNames().erase(BaseName(Path));
}

bool IsLive(const QByteArray &Name)
{
    const std::lock_guard<std::mutex> lock(liveMutex);
    return LiveNames().count(Name) != 0;
}

// An open descriptor holding an advisory lock on the file, -1 when it cannot be had.
int LockFile(const QByteArray &Path)
{
    const int fd = ::open(Path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CloseLock(int &Fd)
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

// The longest file name, and the longest numbers SiblingName writes into one: a process number
// (below pid_max, which is at most 2^22 on Linux) and the counter (unsigned).
constexpr qsizetype kNameMax = 255;
constexpr long kPidMax = 4194303;
constexpr size_t kPidDigits = 7;
constexpr size_t kCounterDigits = std::numeric_limits<unsigned>::digits10 + 1;

// The length of <name> and the process of a name of SiblingName ("<name>.~<pid>-<n>.tmp" or
// ".old"); nothing for any other name, nor for numbers longer than SiblingName writes.
struct TSibling
{
    qsizetype BaseLength = 0;
    pid_t Pid = 0;
};

std::optional<TSibling> ParseSibling(std::string_view Name)
{
    if (Name.size() < 4 || (!Name.ends_with(".tmp") && !Name.ends_with(".old")))
        return std::nullopt;
    Name.remove_suffix(4);
    const auto digitsBefore = [&Name](size_t end) {
        size_t start = end;
        while (start > 0 && Name[start - 1] >= '0' && Name[start - 1] <= '9')
            --start;
        return start;
    };
    const size_t counter = digitsBefore(Name.size());
    if (counter == Name.size() || Name.size() - counter > kCounterDigits || counter == 0 || Name[counter - 1] != '-')
        return std::nullopt;
    const size_t pidEnd = counter - 1;
    const size_t pidStart = digitsBefore(pidEnd);
    if (pidStart == pidEnd || pidEnd - pidStart > kPidDigits || pidStart < 3 || Name.substr(pidStart - 2, 2) != ".~")
        return std::nullopt;
    long pid = 0;
    for (size_t i = pidStart; i < pidEnd; ++i)
        pid = pid * 10 + (Name[i] - '0');
    if (pid <= 0 || pid > kPidMax)
        return std::nullopt;
    return TSibling{qsizetype(pidStart - 2), pid_t(pid)};
}

// Whether the process may still be running a save.
bool MayBeRunning(pid_t Pid)
{
    return ::kill(Pid, 0) == 0 || errno != ESRCH;
}

// Whether a save may still be using the name: one of this process, or of a running process.
bool MayBeInUse(const QByteArray &Name, pid_t Pid)
{
    return Pid == ::getpid() ? IsLive(Name) : MayBeRunning(Pid);
}

bool SyncFolder(const QByteArray &Folder);
QByteArray FolderOf(const QByteArray &FilePath);

std::atomic<int> folderReads{0};

// The names in folders that saves killed before their end may have left, as read from each folder
// at the first save into it and again a minute later at the earliest: saving many files into one
// folder reads it once, not once a file.
class TLeftovers
{
public:
    struct TName
    {
        QByteArray Name;
        qsizetype BaseLength; // of the saved file's name in it
        pid_t Pid;
    };

    // Takes the names of Folder that Own accepts.
    template <class TOwn>
    std::vector<TName> Take(const QByteArray &Folder, TOwn &&Own)
    {
        std::unique_lock<std::mutex> lock(FMutex);
        auto found = FFolders.find(Folder);
        if (found == FFolders.end() || std::chrono::steady_clock::now() - found->second.Read >= Interval) {
            lock.unlock();
            TFolder read{std::chrono::steady_clock::now(), ReadFolder(Folder)};
            lock.lock();
            if (FFolders.size() >= MaxFolders && FFolders.count(Folder) == 0)
                FFolders.clear();
            found = FFolders.insert_or_assign(Folder, std::move(read)).first;
        }
        std::vector<TName> taken;
        std::vector<TName> &names = found->second.Names;
        for (auto it = names.begin(); it != names.end();) {
            if (Own(*it)) {
                taken.push_back(std::move(*it));
                it = names.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }

private:
    static constexpr std::chrono::seconds Interval{60};
    static constexpr size_t MaxFolders = 256;

    struct TFolder
    {
        std::chrono::steady_clock::time_point Read;
        std::vector<TName> Names;
    };

    static std::vector<TName> ReadFolder(const QByteArray &Folder)
    {
        ++folderReads;
        std::vector<TName> names;
        DIR *dir = ::opendir(Folder.constData());
        if (dir == nullptr)
            return names;
        while (const dirent *entry = ::readdir(dir)) {
            const std::optional<TSibling> sibling = ParseSibling(entry->d_name);
            if (!sibling)
                continue;
            QByteArray name(entry->d_name);
            if (!MayBeInUse(name, sibling->Pid))
                names.push_back({std::move(name), sibling->BaseLength, sibling->Pid});
        }
        ::closedir(dir);
        return names;
    }

    std::mutex FMutex;
    std::map<QByteArray, TFolder> FFolders;
};

TLeftovers &Leftovers()
{
    static auto *leftovers = new TLeftovers;
    return *leftovers;
}

// Whether a save of the file Target can have left the name: a temporary or backup name made of
// Target's own name (cut as SiblingName cuts it), or of a name of the caller's shape.
bool IsOwnLeftover(const TLeftovers::TName &Left, const QByteArray &Target, const QRegularExpression *Shape)
{
    const QByteArray own = BaseName(Target);
    const QByteArrayView base(Left.Name.constData(), Left.BaseLength);
    if (base == QByteArrayView(own))
        return true;
    // SiblingName cuts the name only when it and the suffix do not fit, and then to what fits.
    const qsizetype suffix = Left.Name.size() - Left.BaseLength;
    if (own.size() + suffix > kNameMax && base.size() == kNameMax - suffix && QByteArrayView(own).startsWith(base))
        return true;
    if (Shape == nullptr || Shape->pattern().isEmpty())
        return false;
    const QString name = QFile::decodeName(base.toByteArray());
    const QRegularExpressionMatch match = Shape->match(name);
    return match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == name.size();
}

// Removes from the folder of Target the temporary and backup files that killed saves of Target, or
// of the caller's files of Shape, left there: not held by a save of this process, of no running
// process, ours (same owner), regular and not locked by a running save (also one of another
// process namespace sharing the folder). Any other file stays, whatever its name.
void RemoveStale(const QByteArray &Target, const QRegularExpression *Shape)
{
    const QByteArray folder = FolderOf(Target);
    const std::vector<TLeftovers::TName> names =
        Leftovers().Take(folder, [&](const TLeftovers::TName &Left) { return IsOwnLeftover(Left, Target, Shape); });
    bool removed = false;
    for (const TLeftovers::TName &left : names) {
        if (MayBeInUse(left.Name, left.Pid))
            continue;
        const QByteArray path = folder + '/' + left.Name;
        int fd = LockFile(path);
        if (fd < 0)
            continue;
        struct stat held
        {};
        struct stat named
        {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::lstat(path.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
            ::unlink(path.constData()) == 0)
            removed = true;
        CloseLock(fd);
    }
    if (removed)
        SyncFolder(folder);
}

// A name beside Target that nobody else uses: "<target>.~<pid>-<n>.<tag>", the target's name cut
// where the whole would be longer than a file name may be.
QByteArray SiblingName(const QByteArray &Target, const char *Tag)
{
    static std::atomic<unsigned> counter{0};
    const QByteArray suffix =
        ".~" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++counter) + '.' + Tag;
    const qsizetype slash = Target.lastIndexOf('/');
    QByteArray name = Target.mid(slash + 1);
    if (name.size() + suffix.size() > kNameMax)
        name.truncate(kNameMax - suffix.size());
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

// The folders synced while a test records them.
std::atomic<bool> recordingSyncs{false};
std::mutex syncedMutex;
std::vector<QString> &SyncedFolders()
{
    static auto *folders = new std::vector<QString>;
    return *folders;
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
    if (ok && recordingSyncs.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(syncedMutex);
        SyncedFolders().push_back(QFile::decodeName(Folder));
    }
    errno = error;
    return ok;
}

QByteArray FolderOf(const QByteArray &FilePath)
{
    const qsizetype slash = FilePath.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : FilePath.left(slash);
}

bool SyncDirectoryOf(const QByteArray &FilePath)
{
    return SyncFolder(FolderOf(FilePath));
}

// Reads the file In to its end and hands each piece to Write. False when a read fails (Error set)
// or Write refused a piece.
template <class TWrite>
bool ForEachPiece(int In, int &Error, TWrite &&Write)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(In, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            Error = errno;
            return false;
        }
        if (got == 0)
            return true;
        if (!Write(buffer, qint64(got)))
            return false;
    }
}

// Copies Source to a new file Copy with Source's mode (and owner where allowed), synced. False
// with errno set; a half copy is removed.
bool CopyFile(const QByteArray &Source, const QByteArray &Copy)
{
    const int in = ::open(Source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info
    {};
    const int out =
        ::fstat(in, &info) == 0 ? ::open(Copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    int error = 0;
    bool ok = ForEachPiece(in, error, [&](const char *Data, qint64 Size) { return WriteAll(out, Data, Size, error); });
    if (ok && (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
        ::fchown(out, info.st_uid, info.st_gid) != 0) {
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

void TWriter::SetOwnNames(const QRegularExpression &Shape)
{
    FOwnNames = std::make_unique<QRegularExpression>(Shape);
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
    if (!FFailed)
        FErrorNumber = Error;
    return Fail(StringUtility::TUtility::GetErrorMessage(Error));
}

bool TWriter::Open()
{
    if (FFd >= 0 || FFinished || FCommitted || !FTempName.isEmpty())
        return Fail(QStringLiteral("二度目の保存です。"));
    if (FFileName.isEmpty())
        return Fail(QStringLiteral("ファイル名がありません。"));
    struct stat existing
    {};
    bool replacing = false;
    if (FNoReplace) {
        // The name itself counts, a link included.
        FTarget = QFile::encodeName(QFileInfo(FFileName).absoluteFilePath());
        if (::lstat(FTarget.constData(), &existing) == 0)
            return FailErrno(EEXIST);
    } else if (::stat(FTarget.constData(), &existing) == 0) {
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
    RemoveStale(FTarget, FOwnNames.get());
    // A new file is created with 0666 and the kernel applies the umask (changing the umask to read
    // it would race with other threads creating files).
    const bool setMode = replacing || FMode >= 0;
    // A name left by an earlier process of the same number is passed over.
    for (int attempt = 0; FFd < 0 && attempt < 100; ++attempt) {
        FTempName = SiblingName(FTarget, "tmp");
        Hold(FTempName);
        FFd = OpenFile(FTempName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FOwnerOnly || setMode ? 0600 : 0666);
        if (FFd < 0) {
            const int error = errno;
            Release(FTempName);
            FTempName.clear();
            if (error != EEXIST)
                return FailErrno(error);
            errno = error;
        }
    }
    if (FFd < 0)
        return FailErrno(errno);
    // Held while the save runs, on the file description (the copy outlives the write descriptor).
    if (::flock(FFd, LOCK_EX | LOCK_NB) == 0)
        FLockFd = ::fcntl(FFd, F_DUPFD_CLOEXEC, 0);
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

void TWriter::ReleaseTemporary()
{
    Release(FTempName);
    FTempName.clear();
    CloseLock(FLockFd);
}

bool TWriter::Rename()
{
    if ((FNoReplace ? RenameNoReplace(FTempName, FTarget) : RenameFile(FTempName, FTarget)) != 0)
        return FailErrno(errno);
    ReleaseTemporary();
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
        ReleaseTemporary();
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
        int LockFd = -1;   // holds the backup's lock while it stands
    };
    // The backup's name is left (removed or renamed back): it is no longer held.
    const auto letGo = [](TUndo &Entry) {
        Release(Entry.Backup);
        CloseLock(Entry.LockFd);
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
            Hold(entry.Backup);
            if (!KeepOldFile(writer->FTarget, entry.Backup)) {
                writer->FailErrno(errno);
                letGo(entry);
                failed = writer;
                break;
            }
            entry.LockFd = LockFile(entry.Backup);
        }
        const bool committed = writer->Commit();
        // A rename whose folder could not be synced is in place: it is taken back with the rest.
        if (writer->FRenamed) {
            undo.push_back(entry);
        } else if (!entry.Backup.isEmpty()) {
            ::unlink(entry.Backup.constData());
            letGo(entry);
        }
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
            letGo(*it);
            SyncDirectoryOf(target);
            it->Writer->FCommitted = false;
            it->Writer->FRenamed = false;
        }
        for (TWriter *writer : Writers)
            writer->Discard();
        return false;
    }
    for (TUndo &entry : undo) {
        if (!entry.Backup.isEmpty()) {
            ::unlink(entry.Backup.constData());
            letGo(entry);
            SyncDirectoryOf(entry.Writer->FTarget);
        }
    }
    return true;
}

bool TryMove(const QString &Source, const QString &Target, QString &Error, bool NoReplace, bool *TargetExists)
{
    if (TargetExists)
        *TargetExists = false;
    const QByteArray source = QFile::encodeName(QFileInfo(Source).absoluteFilePath());
    const QByteArray target = QFile::encodeName(QFileInfo(Target).absoluteFilePath());
    const auto fail = [&](int error) {
        if (TargetExists)
            *TargetExists = error == EEXIST;
        Error = StringUtility::TUtility::WithSystemReason(
            QStringLiteral("%1 を %2 へ移動できません。").arg(Source, Target), error);
        return false;
    };
    if ((NoReplace ? RenameNoReplace(source, target) : RenameFile(source, target)) == 0) {
        const bool synced =
            SyncDirectoryOf(target) && (FolderOf(source) == FolderOf(target) || SyncDirectoryOf(source));
        return synced || fail(errno);
    }
    if (errno != EXDEV)
        return fail(errno);

    // Another file system: the whole copy is on disk under Target before Source goes.
    const int in = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return fail(errno);
    struct stat info
    {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        ::close(in);
        return fail(error);
    }
    TWriter writer(Target);
    if (NoReplace)
        writer.SetNoReplace();
    writer.SetMode(info.st_mode & 07777);
    int readError = 0;
    const bool ok = writer.Open() && ForEachPiece(in, readError, [&writer](const char *Data, qint64 Size) {
                        return writer.Write(Data, Size);
                    });
    ::close(in);
    if (readError != 0) {
        writer.Discard();
        return fail(readError);
    }
    if (!ok || !writer.Commit()) {
        if (TargetExists)
            *TargetExists = writer.ErrorNumber() == EEXIST;
        Error = writer.ErrorString();
        return false;
    }
    if (::unlink(source.constData()) != 0 || !SyncDirectoryOf(source))
        return fail(errno);
    return true;
}

void TWriter::StartWriteBack()
{
    if (FFd >= 0 && !FFailed && !FDirect)
        ::sync_file_range(FFd, 0, 0, SYNC_FILE_RANGE_WRITE); // a hint only: its failure is the sync's to find
}

int CommitBatch(const std::vector<TWriter *> &Writers, const TNextName &NextName)
{
    // The bytes of every file first: one writer's failure leaves the others as they are.
    std::vector<TWriter *> finished;
    for (TWriter *writer : Writers) {
        if (writer->FCommitted)
            continue;
        if (writer->Finish())
            finished.push_back(writer);
        else
            writer->Discard();
    }
    // Then the names, each folder to be synced once.
    std::map<QByteArray, std::vector<TWriter *>> folders;
    int committed = 0;
    for (TWriter *writer : finished) {
        if (writer->FDirect) {
            writer->FCommitted = true;
            ++committed;
            continue;
        }
        bool renamed = writer->Rename();
        for (int attempt = 1; !renamed && writer->FNoReplace && writer->FErrorNumber == EEXIST && NextName; ++attempt) {
            const QString name = NextName(*writer, attempt);
            if (name.isEmpty())
                break;
            writer->FFileName = name;
            writer->FTarget = QFile::encodeName(QFileInfo(name).absoluteFilePath());
            writer->FFailed = false;
            writer->FError.clear();
            writer->FErrorNumber = 0;
            renamed = writer->Rename();
        }
        if (renamed)
            folders[FolderOf(writer->FTarget)].push_back(writer);
        else
            writer->Discard();
    }
    for (const auto &[folder, inFolder] : folders) {
        const bool synced = SyncFolder(folder);
        const int error = errno;
        for (TWriter *writer : inFolder) {
            if (synced) {
                writer->FCommitted = true;
                ++committed;
                continue;
            }
            writer->FailErrno(error);
            // Not durable: a new file goes again, so that nobody takes it for saved.
            if (writer->FNoReplace && ::unlink(writer->FTarget.constData()) == 0)
                writer->FRenamed = false;
        }
        if (!synced)
            SyncFolder(folder);
    }
    return committed;
}

bool SyncDirectory(const QString &Path)
{
    return SyncFolder(QFile::encodeName(Path));
}

void MakeFolder(const QString &Path)
{
    if (MakePath(Path))
        return;
    const int error = errno;
    throw EFCreateError(
        StringUtility::TUtility::WithSystemReason(QStringLiteral("フォルダ %1 を作成できません。").arg(Path), error));
}

bool MakePath(const QString &Path)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(QFileInfo(Path).absoluteFilePath()));
    // The missing folders, from the deepest up.
    std::vector<QByteArray> missing;
    for (QByteArray level = path;; level = FolderOf(level)) {
        struct stat info
        {};
        if (::stat(level.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            break;
        }
        if (errno != ENOENT || level == "/")
            return false;
        missing.push_back(level);
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        // One made meanwhile by another is synced all the same: its maker may not have done so yet.
        const bool made = ::mkdir(level->constData(), 0777) == 0;
        if (!made) {
            struct stat info
            {};
            if (errno != EEXIST || ::stat(level->constData(), &info) != 0)
                return false;
            if (!S_ISDIR(info.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
        }
        if (!SyncFolder(FolderOf(*level))) {
            // A folder made here goes again, so that the next call makes it and syncs its parent
            // instead of taking it for made.
            const int error = errno;
            if (made)
                ::rmdir(level->constData());
            errno = error;
            return false;
        }
    }
    return true;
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

int FolderReads()
{
    return folderReads.load();
}

void RecordSyncedFolders()
{
    const std::lock_guard<std::mutex> lock(syncedMutex);
    SyncedFolders().clear();
    recordingSyncs.store(true, std::memory_order_release);
}

std::vector<QString> TakeSyncedFolders()
{
    const std::lock_guard<std::mutex> lock(syncedMutex);
    recordingSyncs.store(false, std::memory_order_release);
    return std::exchange(SyncedFolders(), {});
}

} // namespace Testing

} // namespace SafeFile
