/*
 * Creates an attachment's file under a unique name in a folder and writes the decoded body into
 * it. OpenUniqueFile cleans the name and reserves it with an exclusive empty file, falling back to
 * numbered names; the content then goes to a TAttachmentStream, whose SafeFile writer puts it
 * under that name only on Commit. Create picks a subclass by transfer encoding, its constructor
 * opens the file, each Write decodes one line into the stream, and Finish or the destructor
 * commits. Without a file every Write and WriteText does nothing.
 */
#include "quillane/mail/SaveAttachedFile.h"

#include "quillane/mail/QuotedPrintable.h"
#include "shared/Base64.h"
#include "shared/Exceptions.h"
#include "shared/FileUtils.h"
#include "shared/StringUtility.h"
#include "shared/TextConversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qsizetype kMaxNameBytes = 255;
// With the first try at (2), n runs up to first + 9997, so the last name tried is "(9999)".
constexpr int kNumberTries = 9998; // (2) to (9999) when nothing is known

qsizetype Utf8Size(const QString &text)
{
    // The cap is in bytes of the file system's encoding, not in characters.
    return QFile::encodeName(text).size();
}

// The longest start of Text whose bytes fit, never splitting a surrogate pair.
QString FitBytes(const QString &text, qsizetype maxBytes)
{
    QString result = text;
    // Cuts one UTF-16 unit at a time, and also a high surrogate left without its pair; nothing
    // fits, nothing is left.
    while (!result.isEmpty() && Utf8Size(result) > maxBytes) {
        result.chop(1);
        if (!result.isEmpty() && result.back().isHighSurrogate())
            result.chop(1);
    }
    return result;
}

// base + numbering + extension capped at 255 bytes: the base gives way first.
QString CandidateName(const QString &base, const QString &number, const QString &extension)
{
    // Example: number "(12)" and extension ".pdf" take 8 bytes, so the base keeps at most 247.
    const qsizetype room = kMaxNameBytes - Utf8Size(number) - Utf8Size(extension);
    if (room < 0)
        return FitBytes(base + number + extension, kMaxNameBytes);
    return FitBytes(base, room) + number + extension;
}

// Reserves the name with an empty file, made only when nothing stands under it (a link is never
// followed); the content goes through SafeFile.
TUniqueFile CreateExclusive(const QString &path, int &error)
{
    const QByteArray native = QFile::encodeName(path);
    // O_CREAT with O_EXCL fails when anything already has the name, so two writers never get the
    // same file; errno goes to the caller to decide whether to try the next number.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    error = fd < 0 ? errno : 0;
    if (fd < 0)
        return {};
    ::close(fd);
    auto file = std::make_unique<TAttachmentStream>(path);
    // EIO is not among the errors OpenUniqueFile tries past, so a writer that cannot open ends the
    // numbering.
    if (!file->Start()) {
        ::unlink(native.constData());
        error = EIO;
        return {};
    }
    return {std::move(file), path};
}

} // namespace

QString CleanAttachmentFileName(const QString &FileName)
{
    QString name = FileName;
    // The later of either separator wins: "a\b/c.txt" gives "c.txt".
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    name = StringUtility::TUtility::ConvertFileSystemName(name);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    // Checked after the removal, so "..", followed by a control character, is also emptied.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.clear();
    return name;
}

TUniqueFile OpenUniqueFile(const QString &FileName, const QString &Folder, TAttachmentNumbering *Numbering)
{
    if (Folder.isEmpty() || !QDir().mkpath(Folder))
        return {};
    // Absolute and ending in "/", so the key and every candidate are plain concatenations.
    QString folder = QFileInfo(Folder).absoluteFilePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    const QString name = CleanAttachmentFileName(FileName);
    // Split at the last dot: "archive.tar.gz" gives base "archive.tar" and extension ".gz";
    // ".profile" has an empty base.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot < 0 ? QString() : name.mid(dot);
    QString base = dot < 0 ? name : name.left(dot);
    if (Utf8Size(extension) > kMaxNameBytes / 2) {
        // An "extension" this long is part of the name.
        base = name;
        extension.clear();
    }

    // The name's own number memory; absent: the name itself is tried first.
    const QString key = folder + name;
    const auto known = Numbering ? Numbering->constFind(key) : TAttachmentNumbering::const_iterator();
    const bool numbered = Numbering && known != Numbering->cend();
    const int first = numbered ? known.value() : 2;
    int error = 0;
    // An empty name skips the plain try and is made as "(2)" and onwards.
    if (!name.isEmpty() && !numbered) {
        if (TUniqueFile file = CreateExclusive(folder + CandidateName(base, QString(), extension), error);
            file.Stream) {
            // The next attachment of this name goes straight to "(2)".
            if (Numbering)
                Numbering->insert(key, 2);
            return file;
        }
    }
    // Runs only for positive numbers; a stored number of 0 or below gives no tries.
    for (int n = first; n < first + kNumberTries && n > 0; ++n) {
        const QString number = QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
        if (TUniqueFile file = CreateExclusive(folder + CandidateName(base, number, extension), error); file.Stream) {
            if (Numbering)
                Numbering->insert(key, n + 1);
            return file;
        }
        // EEXIST, ELOOP and EISDIR mean only this name is taken, so the next number may still
        // work.
        if (error != EEXIST && error != ELOOP && error != EISDIR && error != 0)
            break; // the folder refuses every name (no permission, read-only, full)
    }
    return {};
}

// ---- TAttachmentStream ----

TAttachmentStream::TAttachmentStream(const QString &FileName) : FFileName(FileName), FWriter(FileName) {}

TAttachmentStream::~TAttachmentStream()
{
    // Still open means Commit never ran: the content is dropped and the reserved empty file
    // removed.
    if (isOpen()) {
        QIODevice::close();
        FWriter.Discard();
        QFile::remove(FFileName);
    }
}

bool TAttachmentStream::Start()
{
    // Unbuffered, so each write() reaches writeData and the writer at once.
    return FWriter.Open() && open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool TAttachmentStream::Commit()
{
    // Already closed: answers the earlier result, so Finish then the destructor commit only once.
    if (!isOpen())
        return FWriter.IsCommitted();
    // Closed before committing, so the destructor never discards a committed file.
    QIODevice::close();
    if (FWriter.Commit())
        return true;
    FWriter.Discard();
    QFile::remove(FFileName);
    return false;
}

qint64 TAttachmentStream::writeData(const char *Data, qint64 Size)
{
    // All or nothing; -1 makes QIODevice::write fail, which Append turns into EStreamError.
    return FWriter.Write(Data, Size) ? Size : -1;
}

// ---- TSaveAttachedFile ----

std::unique_ptr<TSaveAttachedFile> TSaveAttachedFile::Create(TTransferEncodingKind Kind, const QString &FileName,
                                                             const QString &Folder, TAttachmentNumbering *Numbering)
{
    switch (Kind) {
    case teBase64: return std::make_unique<TSaveAttachedFileBase64>(FileName, Folder, Numbering);
    case teQuotedPrintable: return std::make_unique<TSaveAttachedFileQuotedPrintable>(FileName, Folder, Numbering);
    case teUUEncode: return std::make_unique<TSaveAttachedFileUu>(FileName, Folder, Numbering);
    case teNone: break;
    }
    // teNone and any other kind store lines as they are.
    return std::make_unique<TSaveAttachedFileNon>(FileName, Folder, Numbering);
}

TSaveAttachedFile::TSaveAttachedFile(const QString &FileName, const QString &Folder, TAttachmentNumbering *Numbering)
{
    // When no file could be made, FStream is null and FFileName empty, so later writes do nothing.
    TUniqueFile file = OpenUniqueFile(FileName, Folder, Numbering);
    FStream = std::move(file.Stream);
    FFileName = file.FileName;
}

TSaveAttachedFile::~TSaveAttachedFile()
{
    // The result is ignored here; a failure surfaces only through Finish.
    if (FStream)
        FStream->Commit();
}

QString TSaveAttachedFile::GetFileName() const
{
    return FFileName;
}

void TSaveAttachedFile::Finish()
{
    // After a failed Commit the stream is closed, so the destructor's Commit only repeats the
    // false and throws nothing.
    if (FStream && !FStream->Commit())
        throw EFCreateError(FStream->ErrorString());
}

void TSaveAttachedFile::Append(const QByteArray &Bytes)
{
    // Dereferences FStream unchecked: each caller tests HasFile first.
    if (FStream->write(Bytes) != Bytes.size())
        throw EStreamError(QStringLiteral("ストリームの書き込みエラーです"));
}

TSaveAttachedFileBase64::TSaveAttachedFileBase64(const QString &FileName, const QString &Folder,
                                                 TAttachmentNumbering *Numbering)
    : TSaveAttachedFile(FileName, Folder, Numbering)
{}

void TSaveAttachedFileBase64::WriteText(const QString &Line)
{
    // Empty lines carry no Base64 groups and are skipped.
    if (HasFile() && !Line.isEmpty())
        Write(StringUtility::TUtility::UniToRaw(Line));
}

void TSaveAttachedFileBase64::Write(const QByteArray &Line)
{
    if (HasFile() && !Line.isEmpty())
        Base64::TBase64::Decode(*FStream, Line);
}

TSaveAttachedFileQuotedPrintable::TSaveAttachedFileQuotedPrintable(const QString &FileName, const QString &Folder,
                                                                   TAttachmentNumbering *Numbering)
    : TSaveAttachedFile(FileName, Folder, Numbering)
{}

void TSaveAttachedFileQuotedPrintable::WriteText(const QString &Line)
{
    // Empty lines pass through here, since each still gives a CR LF.
    if (HasFile())
        Write(StringUtility::TUtility::UniToRaw(Line));
}

void TSaveAttachedFileQuotedPrintable::Write(const QByteArray &Line)
{
    if (!HasFile())
        return;
    // A soft line break, also with blanks or tabs after its "=".
    qsizetype end = Line.size();
    // Trailing blanks and tabs are looked past only to find "=": "abc= \t" gives "abc" with no
    // line break, while "abc=41" gives "abcA" and CR LF.
    while (end > 0 && (Line[end - 1] == ' ' || Line[end - 1] == '\t'))
        --end;
    if (end > 0 && Line[end - 1] == '=')
        Append(DecodeQuotedPrintable(Line.first(end - 1)));
    else
        Append(DecodeQuotedPrintable(Line) + "\r\n");
}

TSaveAttachedFileUu::TSaveAttachedFileUu(const QString &FileName, const QString &Folder,
                                         TAttachmentNumbering *Numbering)
    : TSaveAttachedFile(FileName, Folder, Numbering)
{}

void TSaveAttachedFileUu::WriteText(const QString &Line)
{
    if (HasFile() && !Line.isEmpty())
        Write(StringUtility::TUtility::UniToRaw(Line));
}

void TSaveAttachedFileUu::Write(const QByteArray &Line)
{
    if (!HasFile() || Line.isEmpty())
        return;
    // Lines before the begin line and after the end line are ignored.
    switch (FState) {
    case 0:
        if (Line.startsWith("begin "))
            FState = 1;
        break;
    case 1:
        // Only an exact "end" closes the block; any other line inside is decoded.
        if (Line == "end")
            FState = 2;
        else
            UUDecode(*FStream, Line);
        break;
    default: break;
    }
}

TSaveAttachedFileNon::TSaveAttachedFileNon(const QString &FileName, const QString &Folder,
                                           TAttachmentNumbering *Numbering)
    : TSaveAttachedFile(FileName, Folder, Numbering)
{}

void TSaveAttachedFileNon::WriteText(const QString &Line)
{
    if (HasFile())
        Write(StringUtility::TUtility::UnicodeToAnsi(Line, 0));
}

void TSaveAttachedFileNon::Write(const QByteArray &Line)
{
    // Every line, an empty one too, gets CR LF.
    if (HasFile())
        Append(Line + "\r\n");
}
