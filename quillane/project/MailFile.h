#pragma once
// Mail files kept for a later step (an imported mail waits for the order list's save): each is
// known by its name and by what never moves while it is the same file, so that a file saved later
// under the same name is never taken for it.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace MailFile {

// What tells a file from one saved later under the same name. The file system reuses inode
// numbers; the birth time tells the new file then. Where the file system gives none, the
// modification time and the size stand in for it. The change time is never used: chmod, links,
// renames and backups move it while the file stays the same.
struct TIdentity
{
    dev_t Device = 0;
    ino_t Inode = 0;
    bool HasBirthTime = false;
    qint64 Time = 0; // nanoseconds: the birth time, else the modification time
    qint64 Size = 0; // without a birth time only
    bool operator==(const TIdentity &) const = default;
};

// A mail file as it was when it was read.
struct TMailFile
{
    QString Path;
    TIdentity Identity;
};

// The identity of what stands at Path (a link is not followed); none when it cannot be looked at,
// with the system's error number in Error (when given).
std::optional<TIdentity> IdentityOf(const QString &Path, int *Error = nullptr);

// Whether a mail's name still holds that very file.
enum class TStanding {
    Same,    // the same file
    Gone,    // nothing there (ENOENT, ENOTDIR), or another file
    Unknown, // it cannot be looked at: Error tells why
};
struct TLook
{
    TStanding Standing = TStanding::Unknown;
    int Error = 0;
};
TLook Look(const TMailFile &Mail);

// The names of the mails.
QStringList PathsOf(const std::vector<TMailFile> &Mails);

namespace Testing {
// Looks at a file as statx(2) with AT_SYMLINK_NOFOLLOW does (returns -1 and sets errno on a
// failure); an empty one puts the system's call back.
using TStatx = std::function<int(const char *Path, unsigned int Mask, struct statx *Info)>;
void SetStatx(TStatx Statx);
} // namespace Testing

} // namespace MailFile
