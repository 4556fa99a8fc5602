#pragma once
// Saving files whole or not at all: the new bytes go to a temporary file beside the target, every
// write, the flush and the sync are checked, and only then does a rename put the new file in place
// and a sync of the folder make the rename durable. On any failure the old file stays as it was.
// The temporary and backup names are "<name>.~<pid>-<n>.tmp" and ".old"; while a save runs it holds
// an advisory lock on them. A save first removes those that killed saves of the same file (or of
// the caller's names, see SetOwnNames) left in its folder; no other file there is touched.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QRegularExpression;

namespace SafeFile {

class TWriter
{
public:
    // OwnerOnly: the new file is readable and writable by its owner only (0600). Otherwise it keeps
    // the permissions (and, where allowed, the owner) of the file it replaces; a new file gets 0666
    // less the umask. A link is followed: the file it points to is replaced, the link stays.
    explicit TWriter(const QString &FileName, bool OwnerOnly = false);
    // Removes the temporary file unless it was committed.
    ~TWriter();
    TWriter(const TWriter &) = delete;
    TWriter &operator=(const TWriter &) = delete;

    // Before Open: the new file gets this mode (for example 0755 for a script) whatever the old one
    // had.
    void SetMode(unsigned Mode) { FMode = int(Mode & 07777); }
    // Before Open: the save never replaces a file (nor a link): Open and Commit fail with EEXIST
    // when something stands under the target's name, and leave it as it is.
    void SetNoReplace() { FNoReplace = true; }
    // Before Open: the caller's files in the folder have names of this shape (matched by the whole
    // name), as the mails of a spool do: what killed saves of any of them left goes at this save
    // too, not only what those of this file's own name left.
    void SetOwnNames(const QRegularExpression &Shape);
    // Creates the temporary file. False with ErrorString set.
    bool Open();
    // Appends bytes; false (and every later step false) once one write failed.
    bool Write(const QByteArray &Bytes);
    bool Write(const char *Data, qint64 Size);
    // Flushes, syncs and closes the temporary file: the new bytes are on disk, the old file is still
    // the file. Called by Commit when not called before.
    bool Finish();
    // Renames the finished file over the target and syncs the folder. When the folder cannot be
    // synced after the rename, the new file is in place but the result is still false.
    bool Commit();
    // Drops the new bytes; the old file stays.
    void Discard();
    // Hands the bytes written so far to the disk without waiting for them, so that the sync of a
    // later Finish, Commit or CommitBatch finds less to do. Nothing is durable by this alone.
    void StartWriteBack();

    // The target as given.
    const QString &FileName() const { return FFileName; }
    // "ファイル <name> を保存できません。<reason>" after a failure, else empty.
    const QString &ErrorString() const { return FError; }
    // The system's error number of the failure (EEXIST for a refused no-replace save); 0 when none.
    int ErrorNumber() const { return FErrorNumber; }
    bool IsCommitted() const { return FCommitted; }

private:
    friend bool CommitAll(const std::vector<TWriter *> &Writers, QString &Error);
    friend int CommitBatch(const std::vector<TWriter *> &Writers,
                           const std::function<QString(const TWriter &, int)> &NextName);
    bool Fail(const QString &Reason);
    bool FailErrno(int Error);
    bool Rename();
    void ReleaseTemporary();

    QString FFileName;
    QByteArray FTarget;   // resolved target, encoded
    QByteArray FTempName; // encoded; empty when writing straight into a non-regular target
    bool FOwnerOnly;
    int FMode = -1;       // set by SetMode
    bool FDirect = false; // the target is a device or pipe: written in place
    bool FNoReplace = false;
    std::unique_ptr<QRegularExpression> FOwnNames; // set by SetOwnNames
    int FFd = -1;
    int FLockFd = -1; // holds the temporary file's lock until it is renamed or removed
    bool FFailed = false;
    bool FFinished = false;
    bool FRenamed = false; // the new file is in place (its folder maybe not synced)
    bool FCommitted = false;
    QString FError;
    int FErrorNumber = 0;
};

// Saves the bytes as FileName. Raises EFCreateError with the writer's message on failure; the old
// file is then left as it was.
void Save(const QString &FileName, const QByteArray &Bytes, bool OwnerOnly = false);
// The same without raising: false with Error set.
bool TrySave(const QString &FileName, const QByteArray &Bytes, QString &Error, bool OwnerOnly = false);
// Saves a copy of the file Source as Target; false with Error set when Source cannot be read whole
// or Target cannot be saved.
bool TryCopy(const QString &Source, const QString &Target, QString &Error);

// Moves the file Source to Target for good: a rename on one file system; across file systems a
// synced copy saved as Target, then Source removed. Both folders are synced. With NoReplace an
// existing Target is never replaced: false with *TargetExists set (when given). False with Error
// set on any failure; Source then still stands unless Target holds its whole copy.
bool TryMove(const QString &Source, const QString &Target, QString &Error, bool NoReplace = false,
             bool *TargetExists = nullptr);

// Commits writers (opened and written) in order, as one change: when one cannot be committed, the
// files committed before it get their old contents back (a file that was new is removed again) and
// the rest are discarded. False with Error set to the failed writer's message. A device target
// (written in place) cannot be taken back.
bool CommitAll(const std::vector<TWriter *> &Writers, QString &Error);

// The name a writer of CommitBatch tries next when its no-replace target is taken meanwhile: given
// the writer and the attempt (1, 2, ...); an empty name gives up.
using TNextName = std::function<QString(const TWriter &Writer, int Attempt)>;

// Commits many new files with one pass of syncs: the files of all writers (opened and written) are
// synced, then renamed into place one after the other, and each folder that got one is synced
// once at the end. Each writer stands on its own: one that cannot be committed is discarded and
// the others still go in (IsCommitted, ErrorString). A new file whose folder cannot be synced is
// removed again and not committed; a file that replaced another stays but is not committed either.
// Returns the number of writers committed.
int CommitBatch(const std::vector<TWriter *> &Writers, const TNextName &NextName = {});

// Syncs a folder's entries (new, renamed and removed names) to disk. False when it cannot.
bool SyncDirectory(const QString &Path);
// Makes the folder with any missing parents, syncing the folder that holds each one made, so that
// files saved into it later do not go with it in a crash. True when it is there (made before or
// now); false with errno set when a folder cannot be made or synced. A folder made by this call
// whose parent cannot be synced is removed again.
bool MakePath(const QString &Path);
// MakePath that raises EFCreateError "フォルダ <path> を作成できません。<reason>" when it fails.
void MakeFolder(const QString &Path);
// The folder of a file path ("." for a bare name).
QString DirectoryOf(const QString &FilePath);

// Fault injection for tests: the step fails with the error number once Skip more calls of it have
// passed (counted over all writers of the process). One fault at a time; ClearFault disarms it.
namespace Testing {
enum class TStep { Open, Write, Sync, Close, Rename, Link, SyncDirectory };
void InjectFault(TStep Step, int Error, int Skip = 0);
void ClearFault();
// How often saves have read a folder for what killed saves left (counted over the process).
int FolderReads();
// Notes each folder synced from now on (over the process); TakeSyncedFolders stops and hands the
// folders over, in the order they were synced.
void RecordSyncedFolders();
std::vector<QString> TakeSyncedFolders();
} // namespace Testing

} // namespace SafeFile
