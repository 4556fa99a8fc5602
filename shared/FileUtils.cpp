/*
 * Carries out file and folder work on Qt and std::filesystem for the TFileUtils and TUtility
 * calls. Copy and Move go through ForExistingSources, which checks every source before creating
 * the target folder and then runs CopyOne or MoveOne on each, going on past failures; RemoveFile
 * skips missing paths and RemoveOne refuses protected folders. Temporary files and folders are
 * named by QTemporaryFile and mkdtemp, left in place, and deleted later by the TTempFile and
 * TTempDirectory destructors. TBigFileReader refills a fixed buffer from its device and feeds
 * LoadArrayFromFile byte by byte.
 */
#include "shared/FileUtils.h"

#include "shared/Exceptions.h"
#include "shared/SafeFile.h"
#include "shared/ShellUtility.h"
#include "shared/TextConversion.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace StringUtility {

namespace {

const QString kTempCreateFailed = QStringLiteral("一時ファイルの作成に失敗しました。");

fs::path ToFsPath(const QString &path)
{
    // QFile::encodeName gives the bytes the file system uses for the name, so std::filesystem sees
    // the same file Qt would.
    return fs::path(QFile::encodeName(path).toStdString());
}

QString TempFolder()
{
    // QDir::tempPath() is empty when TMPDIR names a missing folder; names must then fail to be made
    // there, never land in "/".
    const QString path = QDir::tempPath();
    if (!path.isEmpty())
        return path;
    const QString configured = QDir::cleanPath(qEnvironmentVariable("TMPDIR"));
    // An unset or empty TMPDIR cleans to "" and so also falls to "/tmp".
    return configured.isEmpty() || configured == QLatin1String("/") ? QStringLiteral("/tmp") : configured;
}

QString WithoutTrailingSlash(const QString &path)
{
    QString result = path;
    // The size check keeps "/" whole; "/a/b//" becomes "/a/b".
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

// True when the path names an existing file, folder or (even dangling) symbolic link.
bool PathExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so it is false for a dangling one; isSymLink still reports it.
    return info.exists() || info.isSymLink();
}

// True when `folder` is `path` itself or one of its ancestors.
bool IsSameOrAncestor(const QString &folder, const QString &path)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    if (folder == QLatin1String("/") || folder == path)
        return true;
    // After startsWith, a longer path must have '/' next, so "/home/ab" is not under "/home/a";
    // the equality test above ensures path.at(folder.size()) is in range.
    return path.startsWith(folder) && path.at(folder.size()) == u'/';
}

// Paths a recursive removal must never touch: "/", the home folder and every folder above it.
bool IsProtectedFolder(const QString &path)
{
    if (path.trimmed().isEmpty())
        return true;
    // Both the cleaned absolute form and the canonical form (links resolved) are checked, so a
    // path that reaches home or "/" through a linked parent folder is refused too; canonical is
    // empty for a missing path and then falls back to the cleaned one.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = clean;
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    for (const QString &candidate : {clean, canonical}) {
        if (candidate == QLatin1String("/"))
            return true;
        // Home is compared in both forms too, in case the home path itself runs through a link.
        if (IsSameOrAncestor(candidate, home) || IsSameOrAncestor(candidate, canonicalHome))
            return true;
    }
    return false;
}

bool RemoveOne(const QString &rawPath, bool goTrashBox)
{
    const QString path = WithoutTrailingSlash(rawPath);
    const QFileInfo info(path);
    // A link to a folder skips this check and is handed to the trash or QFile::remove as a link,
    // not recursed into.
    if (info.isDir() && !info.isSymLink() && IsProtectedFolder(path))
        return false;
    if (goTrashBox)
        return QFile::moveToTrash(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool CopyOne(const QString &source, const QString &dir)
{
    std::error_code ec;
    const fs::path from = ToFsPath(WithoutTrailingSlash(source));
    // The trailing slash is dropped first because fs::path("a/b/").filename() is empty; "/src/b"
    // and "/dst" give "/dst/b".
    const fs::path to = ToFsPath(dir) / from.filename();
    // equivalent can set ec when the target does not exist yet, hence the clear below; copying a
    // path onto itself answers false, while MoveOne answers true.
    if (fs::equivalent(from, to, ec))
        return false;
    ec.clear();
    // symlink_status keeps a link to a folder from being treated as a folder, and copy_symlinks
    // copies links as links; existing files at the target are overwritten.
    if (fs::is_directory(fs::symlink_status(from, ec))) {
        fs::copy(from, to,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
                 ec);
    } else {
        fs::copy(from, to, fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks, ec);
    }
    return !ec;
}

bool MoveOne(const QString &source, const QString &dir)
{
    std::error_code ec;
    const fs::path from = ToFsPath(WithoutTrailingSlash(source));
    const fs::path to = ToFsPath(dir) / from.filename();
    if (fs::equivalent(from, to, ec))
        return true;
    ec.clear();
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    // Only a cross-device rename falls back to copying; any other error fails.
    if (ec != std::errc::cross_device_link)
        return false;
    // Another file system: copy, then remove the source.
    if (!CopyOne(source, dir))
        return false;
    // The source is removed only after the copy succeeded, so a failed copy leaves it in place.
    fs::remove_all(from, ec);
    return !ec;
}

bool EnsureFolder(const QString &dir)
{
    // mkpath answers true for a folder that already exists.
    return !dir.isEmpty() && QDir().mkpath(dir);
}

// Runs Action over the listed paths; every one must exist.
template <typename Action>
bool ForExistingSources(const QStringList &fileNames, const QString &dir, Action action)
{
    if (fileNames.isEmpty())
        return true;
    // Every source is checked before any work, so one missing or empty name fails the call without
    // touching the others.
    for (const QString &name : fileNames) {
        if (name.isEmpty() || !PathExists(WithoutTrailingSlash(name)))
            return false;
    }
    if (!EnsureFolder(dir))
        return false;
    bool ok = true;
    // The action runs before the && so every source is still tried after an earlier failure.
    for (const QString &name : fileNames)
        ok = action(name, dir) && ok;
    return ok;
}

QString TrashFolder()
{
    // The XDG trash: files/ holds the items and info/ their records.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

// How a failure to make a temporary name is reported: with the system's own message (the default
// temporary name), or with the fixed message (a name asked for in a folder or with a prefix).
enum class TTempFailure { SystemMessage, FixedMessage };

QString MakeTempFile(const QString &folder, const QString &prefix, const QString &ext, TTempFailure failure)
{
    // QTemporaryFile replaces XXXXXX with unique characters, e.g. "/tmp/tmpXXXXXX.tmp" for the
    // default name.
    QTemporaryFile file(folder + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX") + ext);
    // Auto-removal is off so the file survives this object; the caller or TTempFile deletes it.
    file.setAutoRemove(false);
    if (!file.open())
        throw EInOutError(failure == TTempFailure::SystemMessage ? file.errorString() : kTempCreateFailed);
    return QFileInfo(file.fileName()).absoluteFilePath();
}

QString MakeTempFolder(const QString &folder, const QString &prefix, TTempFailure failure)
{
    // errno is taken at each throw site and passed in, before building the message can change it.
    const auto fail = [failure](int error) {
        return EInOutError(failure == TTempFailure::SystemMessage ? StringUtility::TUtility::GetErrorMessage(error)
                                                                  : kTempCreateFailed);
    };
    if (!QDir().mkpath(folder))
        throw fail(errno);
    QByteArray pattern = QFile::encodeName(folder + QLatin1Char('/') + prefix) + "XXXXXX";
    // mkdtemp writes the unique name into pattern in place and creates the folder, which is why
    // pattern is a writable QByteArray.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw fail(errno);
    return QDir::cleanPath(QDir(QFile::decodeName(pattern)).absolutePath());
}

} // namespace

// ---- handles ----

TTempFile::~TTempFile()
{
    QFile::remove(FFileName);
}

TTempDirectory::TTempDirectory(bool GoTrashBox) : TTempDirectory(QString(), GoTrashBox) {}

TTempDirectory::TTempDirectory(const QString &Directory, bool GoTrashBox) : FGoTrashBox(GoTrashBox)
{
    // With no Directory the prefix is "tmp"; with one it is empty. The "/" is appended so GetPath
    // always ends with it.
    FPath = TFileUtils::CreateTempDirectory(Directory, QString()) + QLatin1Char('/');
}

TTempDirectory::~TTempDirectory()
{
    // RemoveFile strips the trailing "/" and applies the protected-folder check; the result is
    // ignored.
    TFileUtils::RemoveFile(FPath, FGoTrashBox);
}

// ---- TFileUtils ----

bool TFileUtils::Copy(const QString &FileName, const QString &Dir, bool Confirmation)
{
    return Copy(QStringList{FileName}, Dir, Confirmation);
}

bool TFileUtils::Copy(const QStringList &FileNames, const QString &Dir, bool)
{
    return ForExistingSources(FileNames, Dir, CopyOne);
}

bool TFileUtils::Move(const QString &FileName, const QString &Dir)
{
    return Move(QStringList{FileName}, Dir);
}

bool TFileUtils::Move(const QStringList &FileNames, const QString &Dir)
{
    return ForExistingSources(FileNames, Dir, MoveOne);
}

bool TFileUtils::RemoveFile(const QString &FileName, bool GoTrashBox)
{
    return RemoveFile(QStringList{FileName}, GoTrashBox);
}

bool TFileUtils::RemoveFile(const QStringList &FileNames, bool GoTrashBox)
{
    bool ok = true;
    for (const QString &name : FileNames) {
        // Missing and empty names are skipped without counting as a failure.
        if (name.isEmpty() || !PathExists(WithoutTrailingSlash(name)))
            continue;
        ok = RemoveOne(name, GoTrashBox) && ok;
    }
    return ok;
}

QString TFileUtils::GetDoubleTerminatedPath(const QStringList &List)
{
    QString result;
    for (const QString &path : List) {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.exists())
            continue;
        result += info.isDir() ? WithoutTrailingSlash(path) : path;
        // Example: an existing folder "/a/" and file "/b.txt" give "/a", NUL, "/b.txt", NUL, NUL.
        result += QChar(0);
    }
    if (!result.isEmpty())
        result += QChar(0);
    return result;
}

QString TFileUtils::CreateTempFileName(const QString &DirName, const QString &Prefix)
{
    // Only the case with both empty reports the system's message; otherwise at most three prefix
    // characters are used, "report" giving "rep".
    if (DirName.isEmpty() && Prefix.isEmpty())
        return MakeTempFile(TempFolder(), QStringLiteral("tmp"), QStringLiteral(".tmp"), TTempFailure::SystemMessage);
    return MakeTempFile(DirName.isEmpty() ? TempFolder() : DirName, Prefix.left(3), QStringLiteral(".tmp"),
                        TTempFailure::FixedMessage);
}

QString TFileUtils::CreateTempDirectory(const QString &DirName, const QString &Prefix)
{
    if (DirName.isEmpty() && Prefix.isEmpty())
        return MakeTempFolder(TempFolder(), QStringLiteral("tmp"), TTempFailure::SystemMessage);
    if (DirName.isEmpty())
        return MakeTempFolder(TempFolder(), Prefix.left(3), TTempFailure::FixedMessage);
    return MakeTempFolder(DirName, Prefix.left(3), TTempFailure::FixedMessage);
}

bool TFileUtils::CreateDummyFile(const QString &FileName)
{
    QString error;
    // SafeFile's error text is not used; only success is reported.
    return SafeFile::TrySave(FileName, QByteArray(), error);
}

QString TFileUtils::GetSpecialFolderLocation(int CSIDL)
{
    auto location = [](QStandardPaths::StandardLocation where) {
        return WithoutTrailingSlash(QStandardPaths::writableLocation(where));
    };
    // Codes without an XDG counterpart fall to the default and give an empty path.
    switch (CSIDL) {
    case CSIDL_PERSONAL: return location(QStandardPaths::DocumentsLocation);
    case CSIDL_STARTUP: return location(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    case CSIDL_MYMUSIC: return location(QStandardPaths::MusicLocation);
    case CSIDL_MYVIDEO: return location(QStandardPaths::MoviesLocation);
    case CSIDL_DESKTOPDIRECTORY: return location(QStandardPaths::DesktopLocation);
    case CSIDL_TEMPLATES: return location(QStandardPaths::HomeLocation) + QStringLiteral("/Templates");
    case CSIDL_APPDATA: return location(QStandardPaths::GenericConfigLocation);
    case CSIDL_LOCAL_APPDATA: return location(QStandardPaths::GenericDataLocation);
    case CSIDL_INTERNET_CACHE: return location(QStandardPaths::GenericCacheLocation);
    case CSIDL_MYPICTURES: return location(QStandardPaths::PicturesLocation);
    case CSIDL_PROFILE: return location(QStandardPaths::HomeLocation);
    default: return QString();
    }
}

int TFileUtils::GetFileEncodingFromBom(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // At most the first ten bytes go to CheckFileBom; a shorter file gives fewer.
    return TUtility::CheckFileBom(file.read(10));
}

int64_t TFileUtils::GetFileSize(const QString &FileName)
{
    const QFileInfo info(FileName);
    return info.isFile() ? info.size() : 0;
}

Sys::TDateTime TFileUtils::GetFileTimeStamp(const QString &Path)
{
    const QFileInfo info(Path);
    // birthTime is invalid where the file system keeps no creation time.
    QDateTime time = info.birthTime();
    if (!time.isValid())
        time = info.lastModified();
    return Sys::TDateTime::FromQDateTime(time.toLocalTime());
}

bool TFileUtils::SetFileTimeStamp(const QString &Path, Sys::TDateTime DateTime)
{
    const QDateTime time = DateTime.ToQDateTime();
    if (!time.isValid())
        return false;
    QFile file(Path);
    // Opening for append changes neither the content nor, by itself, the times.
    if (!file.open(QIODevice::Append))
        return false;
    // Both times are attempted before either result is checked.
    const bool access = file.setFileTime(time, QFileDevice::FileAccessTime);
    const bool modification = file.setFileTime(time, QFileDevice::FileModificationTime);
    file.setFileTime(time, QFileDevice::FileBirthTime); // refused by most file systems
    return access && modification;
}

QString TFileUtils::GetLongPathName(const QString &Path)
{
    return Path;
}

QString TFileUtils::ExpandEnv(const QString &Path)
{
    // Each form has its own capture group and only one matches, so the name is the first non-empty
    // capture.
    static const QRegularExpression pattern(
        QStringLiteral("%([A-Za-z_][A-Za-z0-9_]*)%|\\$\\{([A-Za-z_][A-Za-z0-9_]*)\\}|\\$([A-Za-z_][A-Za-z0-9_]*)"));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString result;
    qsizetype last = 0;
    auto it = pattern.globalMatch(Path);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString name = match.captured(1);
        if (name.isEmpty())
            name = match.captured(2);
        if (name.isEmpty())
            name = match.captured(3);
        result += QStringView(Path).mid(last, match.capturedStart() - last);
        // Example: with HOME=/home/u, "$HOME/x" becomes "/home/u/x"; an unset name keeps its whole
        // match such as "%NOPE%", while a set but empty one is replaced by nothing.
        result += environment.contains(name) ? environment.value(name) : match.captured();
        last = match.capturedEnd();
    }
    result += QStringView(Path).mid(last);
    return result;
}

QString TFileUtils::GetUsingFileName(const QString &FileName)
{
    QString result;
    result.reserve(FileName.size());
    for (const QChar c : FileName) {
        const char16_t u = c.unicode();
        // Adding 0xFEE0 maps printable ASCII to its full-width form: '*' U+002A gives U+FF0A.
        if (u < 0x20)
            result += QLatin1Char(' ');
        else if (u == u'\\')
            result += QChar(0xFFE5);
        else if (u == u'"')
            result += QChar(0x201D);
        else if (u == u'*' || u == u'/' || u == u':' || u == u'<' || u == u'>' || u == u'?' || u == u'|')
            result += QChar(char16_t(u + 0xFEE0));
        else
            result += c;
    }
    return result;
}

int64_t TFileUtils::GetRecycleBinItemsCount()
{
    const QDir files(TrashFolder() + QStringLiteral("/files"));
    if (!files.exists())
        return 0;
    // Hidden entries count as well; '.' and '..' do not.
    return files.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
}

void TFileUtils::EmptyRecycleBin()
{
    // Both files/ and info/ are emptied so no record outlives its item.
    for (const QString &sub : {QStringLiteral("/files"), QStringLiteral("/info")}) {
        const QDir dir(TrashFolder() + sub);
        if (!dir.exists())
            continue;
        for (const QFileInfo &entry :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // Links are removed themselves, never followed into their targets.
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }
}

// ---- TBigFileReader ----

TBigFileReader::TBigFileReader(const QString &FileName, int BufSize)
    : FBufferSize(BufSize > 0 ? BufSize * 1024 : 1024), FBuffer(size_t(FBufferSize))
{
    // The buffer is BufSize KiB, 1 KiB when BufSize is 0 or less; the file becomes FStream only
    // after opening succeeds.
    auto file = std::make_unique<QFile>(FileName);
    if (!file->open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("ファイル %1 を開けません。%2").arg(FileName, file->errorString()));
    FStream = std::move(file);
}

TBigFileReader::TBigFileReader(std::unique_ptr<QIODevice> Stream, int BufSize)
    : FBufferSize(BufSize > 0 ? BufSize * 1024 : 1024), FStream(std::move(Stream)), FBuffer(size_t(FBufferSize))
{
    // A null stream is kept and Read then answers false; an unopened device is opened read-only,
    // and a seekable one is rewound so reading starts at its beginning.
    if (FStream && !FStream->isOpen())
        FStream->open(QIODevice::ReadOnly);
    if (FStream && !FStream->isSequential())
        FStream->seek(0);
}

TBigFileReader::~TBigFileReader() = default;

bool TBigFileReader::Read(uint8_t &Value)
{
    if (FEnd || !FStream)
        return false;
    if (FPos >= FReadSize) {
        // The buffer is cleared before each refill; bytes past got are never read because FPos
        // stops at FReadSize.
        std::fill(FBuffer.begin(), FBuffer.end(), uint8_t(0));
        const qint64 got = FStream->read(reinterpret_cast<char *>(FBuffer.data()), FBufferSize);
        // 0 at the end and -1 on error both end the data; FEnd keeps later calls from reading
        // again.
        if (got <= 0) {
            FEnd = true;
            return false;
        }
        FReadSize = got;
        FPos = 0;
    }
    Value = FBuffer[size_t(FPos++)];
    return true;
}

// ---- TUtility ----

namespace TUtility {

ITempFilePtr CreateTempFile(const QString &Ext)
{
    QString ext = Ext;
    // ".txt" and "txt" both give the suffix ".txt"; an empty Ext gives ".tmp".
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    const QString suffix = QLatin1Char('.') + (ext.isEmpty() ? QStringLiteral("tmp") : ext);
    return std::make_shared<TTempFile>(
        MakeTempFile(TempFolder(), QStringLiteral("tmp"), suffix, TTempFailure::SystemMessage));
}

ITempFilePtr CreateTempFile(const QString &SourceFileName, const QString &DestFileName)
{
    QFile source(SourceFileName);
    if (!source.open(QIODevice::ReadOnly))
        throw EInOutError(source.errorString());
    // DestFileName is wrapped only after Commit succeeds, so the returned handle deletes it once
    // the last copy goes; any earlier failure throws and returns no handle.
    SafeFile::TWriter dest(DestFileName);
    if (!dest.Open())
        throw EInOutError(dest.ErrorString());
    for (;;) {
        const QByteArray block = source.read(1 << 20);
        // An empty block means end of data or a read error; error() tells them apart.
        if (block.isEmpty()) {
            if (source.error() != QFileDevice::NoError)
                throw EInOutError(source.errorString());
            break;
        }
        if (!dest.Write(block))
            throw EInOutError(dest.ErrorString());
    }
    if (!dest.Commit())
        throw EInOutError(dest.ErrorString());
    return std::make_shared<TTempFile>(DestFileName);
}

ITempDirectoryPtr CreateTempDirectory(bool GoTrashBox)
{
    return std::make_shared<TTempDirectory>(GoTrashBox);
}

ITempDirectoryPtr CreateTempDirectory(const QString &Directory, bool GoTrashBox)
{
    return std::make_shared<TTempDirectory>(Directory, GoTrashBox);
}

QByteArray LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("ファイル %1 を開けません。%2").arg(FileName, file.errorString()));
    return file.readAll();
}

QString LoadFromFile(const QString &FileName, int CodePage)
{
    return ToUnicode(LoadFromFile(FileName), quint16(CodePage));
}

TRawByteStringDynArray LoadArrayFromFile(const QString &FileName, int BufferSize)
{
    // The array starts with one empty line for bytes to go into: "a\r\nb\n" gives "a", "b", "",
    // and an empty file gives one empty line.
    TRawByteStringDynArray lines(1);
    TBigFileReader reader(FileName, BufferSize);
    uint8_t byte = 0;
    while (reader.Read(byte)) {
        if (byte == '\r')
            continue;
        if (byte == '\n')
            lines.append(QByteArray());
        else
            lines.last().append(char(byte));
    }
    return lines;
}

void SaveToFile(const QString &FileName, const QByteArray &Bytes)
{
    SafeFile::Save(FileName, Bytes);
}

void SaveToFile(const QString &FileName, const QString &Text, int CodePage)
{
    SaveToFile(FileName, UnicodeToAnsi(Text, quint16(CodePage)));
}

QString ExtractFileBaseName(const QString &FileName)
{
    // Without a slash lastIndexOf gives -1, so the whole name is kept; "/x/a.tar.gz" gives
    // "a.tar", and ".bashrc" gives "".
    const QString name = FileName.mid(FileName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString ConvertFileSystemName(const QString &Path)
{
    QString result = Path;
    static const std::pair<char16_t, char16_t> replacements[] = {
        {u'\\', 0xFFE5}, {u'/', 0xFF0F}, {u':', 0xFF1A}, {u'*', 0xFF0A}, {u'?', 0xFF1F},
        {u'"', 0x201D},  {u'<', 0xFF1C}, {u'>', 0xFF1E}, {u'|', 0xFF5C},
    };
    for (const auto &[from, to] : replacements)
        result.replace(QChar(from), QChar(to));
    // Only TAB, LF and CR are removed; other control characters stay.
    result.remove(QLatin1Char('\t'));
    result.remove(QLatin1Char('\n'));
    result.remove(QLatin1Char('\r'));
    return result;
}

} // namespace TUtility
} // namespace StringUtility
