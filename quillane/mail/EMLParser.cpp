#include "quillane/mail/EMLParser.h"

#include "shared/Exceptions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    thread_local std::vector<QByteArrayView> keptLines;
    thread_local bool inUse = false;
    QByteArray ownBuffer;
    std::vector<QByteArrayView> ownLines;
    const bool reuse = !inUse;
    QByteArray &buffer = reuse ? keptBuffer : ownBuffer;
    std::vector<QByteArrayView> &lines = reuse ? keptLines : ownLines;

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
                    lines = std::vector<QByteArrayView>();
                }
            }
        });
        lines.clear();
        ReadMailFile(path, buffer);
        SplitLines(buffer, lines);
        if (lines.back().isEmpty())
            lines.pop_back(); // the file's final line end
        mail.reset(new TEMLMail(TLineViews(lines), FOptions, AttachmentFolder));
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
    // Split over a copy that shares Bytes until a line with a CR inside is written over; the
    // views stay valid while both live. Each line is then a byte string of its own, so that no
    // line keeps the whole file in memory.
    QByteArray bytes = Bytes;
    std::vector<QByteArrayView> views;
    SplitLines(bytes, views);
    TRawByteStringDynArray lines;
    lines.reserve(qsizetype(views.size()));
    for (const QByteArrayView line : views)
        lines.append(line.isEmpty() ? QByteArray() : line.toByteArray());
    return lines;
}

namespace {

// Where the next CR or LF stands at or after From; Size when there is none.
qsizetype NextLineByte(const char *data, qsizetype from, qsizetype size)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; from + 16 <= size; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from));
        const unsigned found =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        if (found != 0)
            return from + std::countr_zero(found);
    }
#endif
    while (from < size && data[from] != '\r' && data[from] != '\n')
        ++from;
    return from;
}

} // namespace

void TEMLParser::SplitLines(QByteArray &Bytes, std::vector<QByteArrayView> &Lines)
{
    // Each LF ends a line and every CR is dropped; an empty line is a null view. The list is
    // sized ahead for lines of about 32 bytes.
    Lines.reserve(Lines.size() + size_t(Bytes.size() / 32 + 16));
    const char *data = Bytes.constData();
    const qsizetype size = Bytes.size();
    const auto add = [&Lines, &data](qsizetype start, qsizetype end) {
        Lines.push_back(end > start ? QByteArrayView(data + start, end - start) : QByteArrayView());
    };
    qsizetype start = 0;
    for (qsizetype at = NextLineByte(data, 0, size);; at = NextLineByte(data, at + 1, size)) {
        if (at == size) {
            add(start, size);
            return;
        }
        if (data[at] == '\n') {
            add(start, at);
            start = at + 1;
            continue;
        }
        if (at + 1 < size && data[at + 1] == '\n') {
            add(start, at);
            start = at + 2;
            ++at;
            continue;
        }
        // A CR that ends no line: the rest of the line is moved together over its CRs.
        const void *found = std::memchr(data + at, '\n', size_t(size - at));
        const qsizetype end = found ? static_cast<const char *>(found) - data : size;
        char *const writable = Bytes.data();
        data = writable;
        qsizetype out = at;
        for (qsizetype i = at; i < end; ++i) {
            if (writable[i] != '\r')
                writable[out++] = writable[i];
        }
        add(start, out);
        if (!found)
            return;
        start = end + 1;
        at = end;
    }
}
