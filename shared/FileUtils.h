#pragma once
// Files, temporary files and folders, special folders, whole-file readers and writers.

#include "shared/DateTime.h"
#include "shared/StringUtility.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

namespace StringUtility {

// Special folders, numbered as the shell numbers them.
enum TSpecialFolder : int {
    CSIDL_PERSONAL = 0x0005, // documents
    CSIDL_STARTUP = 0x0007,  // XDG autostart folder
    CSIDL_MYMUSIC = 0x000d,
    CSIDL_MYVIDEO = 0x000e,
    CSIDL_DESKTOPDIRECTORY = 0x0010,
    CSIDL_TEMPLATES = 0x0015,
    CSIDL_APPDATA = 0x001a,        // XDG config home
    CSIDL_LOCAL_APPDATA = 0x001c,  // XDG data home
    CSIDL_INTERNET_CACHE = 0x0020, // XDG cache home
    CSIDL_MYPICTURES = 0x0027,
    CSIDL_PROFILE = 0x0028, // home folder
};

// A temporary file, deleted when the last handle goes.
class ITempFile
{
public:
    virtual ~ITempFile() = default;
    virtual QString GetFileName() const = 0;
};

class TTempFile final : public ITempFile
{
public:
    explicit TTempFile(const QString &FileName) : FFileName(FileName) {}
    ~TTempFile() override;
    TTempFile(const TTempFile &) = delete;
    TTempFile &operator=(const TTempFile &) = delete;
    QString GetFileName() const override { return FFileName; }

private:
    QString FFileName;
};

// A temporary folder, removed with everything in it when the last handle goes.
class ITempDirectory
{
public:
    virtual ~ITempDirectory() = default;
    // Always ends with "/".
    virtual QString GetPath() const = 0;
};

class TTempDirectory final : public ITempDirectory
{
public:
    // Makes a new, empty folder in the system's temporary folder or inside Directory (created with
    // its missing parents). Raises EInOutError when no folder can be made.
    explicit TTempDirectory(bool GoTrashBox);
    TTempDirectory(const QString &Directory, bool GoTrashBox);
    ~TTempDirectory() override;
    TTempDirectory(const TTempDirectory &) = delete;
    TTempDirectory &operator=(const TTempDirectory &) = delete;
    QString GetPath() const override { return FPath; }

private:
    QString FPath;
    bool FGoTrashBox = false;
};

using ITempFilePtr = std::shared_ptr<ITempFile>;
using ITempDirectoryPtr = std::shared_ptr<ITempDirectory>;

struct TFileUtils
{
    TFileUtils() = delete;

    // Copy the existing files and folders into folder Dir (created when missing), replacing what is
    // there. True for an empty list; false when a source does not exist or anything fails.
    // Confirmation is accepted for the callers' sake; nothing is ever asked.
    static bool Copy(const QString &FileName, const QString &Dir, bool Confirmation);
    static bool Copy(const QStringList &FileNames, const QString &Dir, bool Confirmation);
    // Moves them into Dir, with the same answers as Copy.
    static bool Move(const QString &FileName, const QString &Dir);
    static bool Move(const QStringList &FileNames, const QString &Dir);
    // Deletes the existing files and folders (folders with their content), to the trash when
    // GoTrashBox. True when nothing exists or everything went; refuses "", "/", the home folder
    // and every folder above it.
    static bool RemoveFile(const QString &FileName, bool GoTrashBox);
    static bool RemoveFile(const QStringList &FileNames, bool GoTrashBox);

    // The existing paths (folders without their trailing "/"), each followed by NUL, then one more
    // NUL; empty when none exists.
    static QString GetDoubleTerminatedPath(const QStringList &List);

    // A new, empty, uniquely named file in DirName (the temporary folder when empty), named from the
    // first three characters of Prefix ("tmp" when both are empty). Created atomically.
    // Raises EInOutError ("一時ファイルの作成に失敗しました。") when it cannot be made; with both
    // empty, EInOutError with the system's message.
    static QString CreateTempFileName(const QString &DirName, const QString &Prefix);
    // A new, uniquely named folder (path without trailing "/"), made atomically; DirName is created
    // with its missing parents. Raises as CreateTempFileName.
    static QString CreateTempDirectory(const QString &DirName, const QString &Prefix);
    // Creates the file empty, or empties it. False when it cannot be written.
    static bool CreateDummyFile(const QString &FileName);

    // The special folder's path without trailing "/"; empty for a folder this system does not know.
    static QString GetSpecialFolderLocation(int CSIDL);

    // 65001, 1200 or 1201 when the file begins with that byte-order mark, else 0 (also when it
    // cannot be read).
    static int GetFileEncodingFromBom(const QString &FileName);
    // Size in bytes, 0 when the file is not found.
    static int64_t GetFileSize(const QString &FileName);
    // Creation time (last modification where the file system keeps none), local time.
    static Sys::TDateTime GetFileTimeStamp(const QString &Path);
    // Sets the access and modification times (and the creation time where that can be set).
    static bool SetFileTimeStamp(const QString &Path, Sys::TDateTime DateTime);
    // Paths have one form only here: the path unchanged.
    static QString GetLongPathName(const QString &Path);
    // Expands %NAME%, ${NAME} and $NAME from the environment; unknown names stay as written.
    static QString ExpandEnv(const QString &Path);
    // The name with the characters a file name cannot hold replaced: TAB, CR, LF and other control
    // characters by a blank, "\" by "￥", '"' by "”", * / : < > ? | by their full-width forms.
    static QString GetUsingFileName(const QString &FileName);

    // Items in the user's trash.
    static int64_t GetRecycleBinItemsCount();
    // Empties the user's trash.
    static void EmptyRecycleBin();
};

// Reads a file or stream byte by byte through a buffer of BufSize KiB.
class TBigFileReader
{
public:
    // Raises EFOpenError when the file cannot be opened.
    TBigFileReader(const QString &FileName, int BufSize);
    // Takes the stream over; reads it from its start.
    TBigFileReader(std::unique_ptr<QIODevice> Stream, int BufSize);
    ~TBigFileReader();
    TBigFileReader(const TBigFileReader &) = delete;
    TBigFileReader &operator=(const TBigFileReader &) = delete;

    // The next byte; false at the end of the data.
    bool Read(uint8_t &Value);

private:
    int32_t FBufferSize;
    std::unique_ptr<QIODevice> FStream;
    std::vector<uint8_t> FBuffer;
    int64_t FReadSize = 0;
    int64_t FPos = 0;
    bool FEnd = false;
};

namespace TUtility {

// A new, empty file in the temporary folder named "tmp…" with the extension Ext (".tmp" when Ext is
// empty; a leading dot is optional). Made atomically.
ITempFilePtr CreateTempFile(const QString &Ext = QString());
// Copies SourceFileName over DestFileName and wraps the copy. Raises EInOutError when the copy fails.
ITempFilePtr CreateTempFile(const QString &SourceFileName, const QString &DestFileName);
ITempDirectoryPtr CreateTempDirectory(bool GoTrashBox);
ITempDirectoryPtr CreateTempDirectory(const QString &Directory, bool GoTrashBox);

// The whole file. Raises EFOpenError when it cannot be read.
QByteArray LoadFromFile(const QString &FileName);
// The whole file decoded in CodePage (Codec::UnknownCodePage: each byte one character).
QString LoadFromFile(const QString &FileName, int CodePage);
// The file's lines: LF ends a line, every CR is dropped; a final LF gives an empty last element.
TRawByteStringDynArray LoadArrayFromFile(const QString &FileName, int BufferSize);
// Writes the whole file (atomically and synced). Raises EFCreateError with SafeFile's message when
// it cannot be written; the old file then stays as it was.
void SaveToFile(const QString &FileName, const QByteArray &Bytes);
// The text in CodePage (0: the ANSI code page), without byte-order mark.
void SaveToFile(const QString &FileName, const QString &Text, int CodePage);
// The file name without folder and extension.
QString ExtractFileBaseName(const QString &FileName);
// \ / : * ? " < > | replaced by their full-width forms ("\" by "￥", '"' by "”"), TAB, LF, CR removed.
QString ConvertFileSystemName(const QString &Path);

} // namespace TUtility
} // namespace StringUtility
