/*
 * Tells whether a stored mail path still holds the very file that was read. It does this by taking
 * the file's identity through statx, without following links, and comparing it with the identity
 * kept in the mail. IdentityOf builds the identity from the device, the inode, and either the
 * birth time or the modification time plus the size. Look turns the comparison or the failure into
 * Same, Gone or Unknown. Every lookup goes through LookAt, which uses a call installed by
 * Testing::SetStatx when one is set.
 */
#include "quillane/project/MailFile.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/sysmacros.h>

namespace MailFile {

namespace {

std::mutex statxMutex;
Testing::TStatx statxCall;
// Lets LookAt skip the mutex while no call is installed. SetStatx stores it only after assigning
// the call under the lock.
std::atomic<bool> statxReplaced{false};

int LookAt(const char *path, unsigned int mask, struct statx *info)
{
    if (statxReplaced.load(std::memory_order_acquire)) {
        Testing::TStatx call;
        {
            const std::lock_guard<std::mutex> lock(statxMutex);
            // Copies the call under the lock and runs the copy unlocked, so a concurrent SetStatx
            // cannot destroy the function while it is running.
            call = statxCall;
        }
        if (call)
            return call(path, mask, info);
    }
    return ::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, mask, info);
}

qint64 Nanoseconds(const struct statx_timestamp &time)
{
    // Example: tv_sec 2 and tv_nsec 500 give 2000000500.
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

std::optional<TIdentity> IdentityOf(const QString &Path, int *Error)
{
    struct statx info
    {};
    const unsigned int mask = STATX_INO | STATX_BTIME | STATX_MTIME | STATX_SIZE;
    if (LookAt(QFile::encodeName(Path).constData(), mask, &info) != 0) {
        if (Error)
            *Error = errno;
        return std::nullopt;
    }
    TIdentity identity;
    identity.Device = makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.Inode = info.stx_ino;
    // stx_mask reports which fields were filled in. A file system without birth times leaves
    // STATX_BTIME clear even though it was asked for.
    identity.HasBirthTime = (info.stx_mask & STATX_BTIME) != 0;
    if (identity.HasBirthTime) {
        identity.Time = Nanoseconds(info.stx_btime);
    } else {
        identity.Time = Nanoseconds(info.stx_mtime);
        // Size stays 0 when there is a birth time, so growth of the same file does not change its
        // identity.
        identity.Size = qint64(info.stx_size);
    }
    return identity;
}

TLook Look(const TMailFile &Mail)
{
    int error = 0;
    const std::optional<TIdentity> identity = IdentityOf(Mail.Path, &error);
    // Any difference in device, inode, time or size means another file now stands at the name.
    if (identity)
        return {*identity == Mail.Identity ? TStanding::Same : TStanding::Gone, 0};
    if (error == ENOENT || error == ENOTDIR)
        return {TStanding::Gone, 0};
    // Other failures, such as a permission error, say nothing about the file, so the error number
    // is passed on.
    return {TStanding::Unknown, error};
}

QStringList PathsOf(const std::vector<TMailFile> &Mails)
{
    QStringList paths;
    paths.reserve(qsizetype(Mails.size()));
    for (const TMailFile &mail : Mails)
        paths.append(mail.Path);
    return paths;
}

namespace Testing {

void SetStatx(TStatx Statx)
{
    const std::lock_guard<std::mutex> lock(statxMutex);
    statxCall = std::move(Statx);
    // An empty function stores false, which sends LookAt back to the system call.
    statxReplaced.store(bool(statxCall), std::memory_order_release);
}

} // namespace Testing

} // namespace MailFile
