#include "quillane/mail/EMLParser.h"

#include "shared/Exceptions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using StringUtility::TRawByteStringDynArray;

namespace {

[[noreturn]] void CannotRead(const QString &path, int error)
{
    throw EFOpenError(
        QStringLiteral("ファイル %1 を開けません。%2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

// Closes the descriptor when the read is done or fails.
struct TDescriptor
{
    explicit TDescriptor(int fd) : Fd(fd) {}
    ~TDescriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
    int Fd;
};

// The largest read buffer a thread keeps for the next mail.
constexpr qsizetype kKeptBufferBytes = qsizetype(1) << 20;

const QString &PathOf(const QStringList &files, int32_t index)
{
    if (index < 0 || index >= files.size())
        throw std::out_of_range("mail index out of range");
    return files.at(index);
}

} // namespace

TEMLParser::TEMLParser(const QString &Folder, const TMailOptions &Options) : FFolder(Folder)
{
    FOptions = Options;
    FOptions.Reserved4 = 0;

    QString search = Folder;
    if (!search.endsWith(QLatin1Char('/')))
        search += QLatin1Char('/');
    if (Folder.isEmpty())
        return;

    // Regular files only (links to them included): a device or pipe named *.eml is never opened.
    QDirIterator entries(Folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        if (entry.fileName().endsWith(QLatin1String(".eml"), Qt::CaseInsensitive) && entry.isFile())
            FFileNames.append(search + entry.fileName());
    }
    // Ordinal order of the names: the listing order of the file system decides nothing.
    std::sort(FFileNames.begin(), FFileNames.end(),
              [](const QString &a, const QString &b) { return QStringView(a).compare(QStringView(b)) < 0; });
}

int32_t TEMLParser::GetCount() const
{
    return int32_t(FFileNames.size());
}

std::unique_ptr<TEMLMail> TEMLParser::GetMail(int32_t Index, const QString &AttachmentFolder)
{
    const QString &path = PathOf(FFileNames, Index);
    // The file is read into a buffer this thread keeps from mail to mail, and its lines are views
    // into it: the mail copies what it keeps, so neither outlives the parse. A parse started from
    // within one on the same thread (by a warning handler) takes buffers of its own.
    thread_local QByteArray keptBuffer;
    thread_local TRawByteStringDynArray keptLines;
    thread_local bool inUse = false;
    QByteArray ownBuffer;
    TRawByteStringDynArray ownLines;
    const bool reuse = !inUse;
    QByteArray &buffer = reuse ? keptBuffer : ownBuffer;
    TRawByteStringDynArray &lines = reuse ? keptLines : ownLines;

    std::unique_ptr<TEMLMail> mail;
    {
        inUse = true;
        const auto release = qScopeGuard([reuse, &buffer, &lines] {
            lines.clear();
            if (reuse) {
                inUse = false;
                // A very large mail does not keep its size of memory held for good.
                if (buffer.capacity() > kKeptBufferBytes) {
                    buffer = QByteArray();
                    lines = TRawByteStringDynArray();
                }
            }
        });
        lines.clear();
        ReadMailFile(path, buffer);
        SplitLines(buffer, lines, true);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast(); // the file's final line end
        mail.reset(new TEMLMail(lines, FOptions, AttachmentFolder, TEMLMail::TSplitLines()));
    }
    mail->SetFileName(path);
    return mail;
}

QString TEMLParser::GetFolder() const
{
    return FFolder;
}

TRawByteStringDynArray TEMLParser::LoadLines(int32_t Index)
{
    return SplitSavedMail(ReadMailFile(PathOf(FFileNames, Index)));
}

QByteArray TEMLParser::ReadMailFile(const QString &Path)
{
    QByteArray bytes;
    ReadMailFile(Path, bytes);
    return bytes;
}

void TEMLParser::ReadMailFile(const QString &Path, QByteArray &Bytes)
{
    // Non-blocking, so that a pipe put in the file's place cannot stall the open.
    const TDescriptor file(::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Fd < 0)
        CannotRead(Path, errno);
    struct stat status = {};
    if (::fstat(file.Fd, &status) != 0)
        CannotRead(Path, errno);
    if (!S_ISREG(status.st_mode))
        CannotRead(Path, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);

    // The size is a hint: the file may have changed since. A buffer kept from an earlier file is
    // filled over its whole capacity.
    Bytes.resize(std::max(qsizetype(status.st_size) + 1, Bytes.capacity()));
    qsizetype size = 0;
    for (;;) {
        if (size == Bytes.size())
            Bytes.resize(Bytes.size() * 2);
        const ssize_t got = ::read(file.Fd, Bytes.data() + size, size_t(Bytes.size() - size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            CannotRead(Path, errno);
        if (got == 0)
            break;
        size += got;
    }
    Bytes.truncate(size);
}

TRawByteStringDynArray TEMLParser::SplitSavedMail(const QByteArray &Bytes)
{
    // Each line is a byte string of its own, so that no line keeps the whole file in memory.
    TRawByteStringDynArray lines;
    SplitLines(Bytes, lines, false);
    return lines;
}

void TEMLParser::SplitLines(const QByteArray &Bytes, TRawByteStringDynArray &Lines, bool InPlace)
{
    const char *data = Bytes.constData();
    const qsizetype size = Bytes.size();

    // The list is sized ahead (doubled when that is too short) and its lines, made null, are
    // filled in place; the room left over is cut off at the end.
    qsizetype used = Lines.size();
    Lines.resize(used + size / 32 + 16);
    QByteArray *lines = Lines.data();
    qsizetype start = 0;
    for (;;) {
        const void *found = size > start ? std::memchr(data + start, '\n', size_t(size - start)) : nullptr;
        const qsizetype end = found ? static_cast<const char *>(found) - data : size;
        qsizetype last = end;
        if (last > start && data[last - 1] == '\r')
            --last;
        if (used == Lines.size()) {
            Lines.resize(used * 2);
            lines = Lines.data();
        }
        QByteArray &line = lines[used++];
        if (last == start) {
            // stays null
        } else if (std::memchr(data + start, '\r', size_t(last - start))) {
            QByteArray text(data + start, last - start);
            text.removeIf([](char c) { return c == '\r'; });
            line = std::move(text);
        } else if (InPlace) {
            line = QByteArray::fromRawData(data + start, last - start);
        } else {
            line = QByteArray(data + start, last - start);
        }
        if (!found)
            break;
        start = end + 1;
    }
    Lines.resize(used);
    // A list handed out keeps no room it does not use.
    if (!InPlace)
        Lines.squeeze();
}
