#include "quillane/receive/MailSpool.h"

#include "quillane/receive/DataFolders.h"
#include "shared/Exceptions.h"
#include "shared/SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace MailReceiver {

namespace {

using Mall::Types::TOrderType;

const QString kLockName = QStringLiteral("lock");

// How long a starting process may take between making its run folder and locking it.
constexpr qint64 kSetUpSeconds = 60;

constexpr std::array<TOrderType, 4> kSpoolTypes{TOrderType::mtRakuten, TOrderType::mtGroupBuy, TOrderType::mtYahoo,
                                                TOrderType::mtRakutenCancel};

int MailCount(const QString &folder)
{
    return static_cast<int>(QDir(folder).entryList({QStringLiteral("*.eml")}, QDir::Files | QDir::Hidden).size());
}

// Removes unfinished writes (".tmp") and the folder itself when nothing else is left in it.
void RemoveWhenEmpty(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QString &name : dir.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden))
        dir.remove(name);
    QDir().rmdir(folder); // refuses a folder that is not empty
}

// Gives a type folder's mails to the unimported folder of its type, then removes it when empty.
void ReleaseTypeFolder(const QString &folder, TOrderType type)
{
    try {
        if (!QDir(folder).exists())
            return;
        MoveMails(folder, UnimportedDir(type));
        RemoveWhenEmpty(folder);
    } catch (...) {
        // Mails that could not be moved stay in the spool for the next start.
    }
}

// Why the lock of a new run folder could not be made: the error of the failed step, as QLockFile
// leaves it.
int LockFailure(const QLockFile &lock, int error)
{
    if (error != 0 && error != EEXIST)
        return error;
    return lock.error() == QLockFile::PermissionError ? EACCES : 0;
}

// One run folder, locked while any of its type folders is held.
class TSpoolRun
{
public:
    TSpoolRun()
    {
        const QString spool = SpoolDir();
        QByteArray name = QFile::encodeName(spool + QStringLiteral("/run-XXXXXX"));
        if (!::mkdtemp(name.data()))
            throw CreateFailed(errno);
        FPath = QFile::decodeName(name);
        if (!SafeFile::SyncDirectory(spool)) {
            const int error = errno;
            QDir().rmdir(FPath);
            throw CreateFailed(error);
        }
        FLock = std::make_unique<QLockFile>(FPath + QLatin1Char('/') + kLockName);
        FLock->setStaleLockTime(0);
        errno = 0;
        if (!FLock->tryLock(0)) {
            const int error = LockFailure(*FLock, errno);
            QDir().rmdir(FPath);
            throw CreateFailed(error);
        }
    }
    ~TSpoolRun()
    {
        FLock->unlock();
        QDir().rmdir(FPath);
    }
    TSpoolRun(const TSpoolRun &) = delete;
    TSpoolRun &operator=(const TSpoolRun &) = delete;

    const QString &Path() const { return FPath; }

private:
    QString FPath;
    std::unique_ptr<QLockFile> FLock;
};

class TSpoolDirectory final : public StringUtility::ITempDirectory
{
public:
    TSpoolDirectory(std::shared_ptr<TSpoolRun> run, TOrderType type) : FRun(std::move(run)), FType(type)
    {
        const QString path = FRun->Path() + QLatin1Char('/') + OrderTypeFolderName(type);
        if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
            throw CreateFailed(errno);
        FPath = path + QLatin1Char('/');
    }
    ~TSpoolDirectory() override { ReleaseTypeFolder(FPath, FType); }
    TSpoolDirectory(const TSpoolDirectory &) = delete;
    TSpoolDirectory &operator=(const TSpoolDirectory &) = delete;

    QString GetPath() const override { return FPath; }

private:
    std::shared_ptr<TSpoolRun> FRun;
    TOrderType FType;
    QString FPath;
};

// A run folder gets its lock before its type folders: a young one with neither is still being made.
bool IsBeingSetUp(const QString &run, const QString &lockPath)
{
    if (QFileInfo::exists(lockPath) || !QDir(run).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        return false;
    return QFileInfo(run).lastModified().secsTo(QDateTime::currentDateTime()) < kSetUpSeconds;
}

// A free name in the target folder for a moved mail: its own name, else name_2.eml, name_3.eml, ...
QString CandidateName(const QString &name, int attempt)
{
    if (attempt == 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return name.left(dot) + QStringLiteral("_%1").arg(attempt) + name.mid(dot);
}

} // namespace

std::map<TOrderType, StringUtility::ITempDirectoryPtr> CreateSpoolDirectories()
{
    auto run = std::make_shared<TSpoolRun>();
    std::map<TOrderType, StringUtility::ITempDirectoryPtr> result;
    for (const TOrderType type : kSpoolTypes)
        result.emplace(type, std::make_shared<TSpoolDirectory>(run, type));
    // The new folders are on disk before a mail saved into one lets the server delete it.
    if (!SafeFile::SyncDirectory(run->Path()))
        throw CreateFailed(errno);
    return result;
}

bool MoveMails(const QString &Folder, const QString &Target, QString *Error)
{
    const QDir source(Folder);
    const QStringList names = source.entryList({QStringLiteral("*.eml")}, QDir::Files | QDir::Hidden);
    if (names.isEmpty())
        return true;
    if (!SafeFile::MakePath(Target)) {
        if (Error)
            *Error = CreateFailed(errno).Message();
        return false;
    }
    bool all = true;
    for (const QString &name : names) {
        const QString from = source.filePath(name);
        bool moved = false;
        QString error;
        for (int attempt = 1; attempt <= 100000 && !moved; ++attempt) {
            bool exists = false;
            moved = SafeFile::TryMove(from, QDir(Target).filePath(CandidateName(name, attempt)), error, true, &exists);
            if (!moved && !exists)
                break;
        }
        if (!moved && all && Error)
            *Error = error;
        all = all && moved;
    }
    return all;
}

TMailRemoval RemoveMails(const QStringList &Files, const QStringList &Folders)
{
    TMailRemoval result;
    const auto failed = [&result](int error) {
        if (result.Error == 0)
            result.Error = error;
    };
    std::set<QString> folders(Folders.begin(), Folders.end());
    for (const QString &file : Files) {
        const QByteArray path = QFile::encodeName(file);
        if (::unlink(path.constData()) != 0 && errno != ENOENT) {
            failed(errno);
            result.Kept.append(file);
            continue;
        }
        folders.insert(SafeFile::DirectoryOf(file));
    }
    for (const QString &folder : folders) {
        // A folder that is gone holds no removal to sync.
        if (!SafeFile::SyncDirectory(folder) && errno != ENOENT) {
            failed(errno);
            result.Unsynced.append(folder);
        }
    }
    return result;
}

int RecoverSpool()
{
    int moved = 0;
    QString failure;
    QString spoolPath;
    try {
        spoolPath = SpoolDir();
    } catch (const EInOutError &) {
        // A spool that is not there, or cannot be looked at, holds no mails to recover; the
        // receive that needs it tells why it cannot be made.
        return 0;
    }
    const QDir spool(spoolPath);
    for (const QString &runName : spool.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString run = spool.filePath(runName);
        const QString lockPath = run + QLatin1Char('/') + kLockName;
        if (IsBeingSetUp(run, lockPath))
            continue;
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue; // a live process holds it
        for (const TOrderType type : kSpoolTypes) {
            const QString folder = run + QLatin1Char('/') + OrderTypeFolderName(type);
            if (!QDir(folder).exists())
                continue;
            const int before = MailCount(folder);
            QString error;
            if (!MoveMails(folder, UnimportedDir(type), &error) && failure.isEmpty())
                failure = error;
            moved += before - MailCount(folder);
            RemoveWhenEmpty(folder);
        }
        lock.unlock();
        QDir().rmdir(run);
    }
    // A mail that could not be moved stays in the spool for the next start; one whose move could
    // not be synced is in its unimported folder already, though perhaps not durably.
    if (!failure.isEmpty())
        throw EInOutError(failure);
    return moved;
}

} // namespace MailReceiver
