#include "quillane/mail/EMLParser.h"

#include "shared/Exceptions.h"
#include "shared/ShellUtility.h"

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
// 32-byte blocks where the CPU has AVX2, chosen when the program runs.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RONDEL_SPLIT_AVX2 1
#else
#define RONDEL_SPLIT_AVX2 0
#endif

using StringUtility::TRawByteStringDynArray;

namespace {

[[noreturn]] void CannotRead(const QString &path, int error)
{
    throw EFOpenError(
        StringUtility::TUtility::WithSystemReason(QStringLiteral("ファイル %1 を開けません。").arg(path), error));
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
            if (reuse) {
                inUse = false;
                // A very large mail does not keep its size of memory held for good.
                if (buffer.capacity() > kKeptBufferBytes) {
                    buffer = QByteArray();
                    lines = std::vector<QByteArrayView>();
                }
            }
        });
        ReadMailFile(path, buffer);
        // The list keeps its length from mail to mail: only the first Count entries are this mail's.
        size_t count = SplitMailLines(buffer, lines);
        if (lines[count - 1].isEmpty())
            --count; // the file's final line end
        mail.reset(new TEMLMail(TLineViews(lines.data(), count), FOptions, AttachmentFolder));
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
    // A short ASCII path is its own bytes; any other is encoded as QFile encodes it.
    char ascii[512];
    QByteArray encoded;
    const char *name = ascii;
    const qsizetype length = Path.size();
    const char16_t *const units = reinterpret_cast<const char16_t *>(Path.constData());
    char16_t high = 0;
    if (length < qsizetype(sizeof ascii)) {
        for (qsizetype i = 0; i < length; ++i) {
            high |= units[i];
            ascii[i] = char(units[i]);
        }
        ascii[length] = 0;
    }
    if (length >= qsizetype(sizeof ascii) || high >= 0x80) {
        encoded = QFile::encodeName(Path);
        name = encoded.constData();
    }
    // Non-blocking, so that a pipe put in the file's place cannot stall the open.
    const TDescriptor file(::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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
    views.resize(SplitMailLines(bytes, views));
    TRawByteStringDynArray lines;
    lines.reserve(qsizetype(views.size()));
    for (const QByteArrayView line : views)
        lines.append(line.isEmpty() ? QByteArray() : line.toByteArray());
    return lines;
}

namespace {

// The bits of the LFs and of the CRs among 64 bytes.
struct TLineByteMasks
{
    uint64_t Lf = 0;
    uint64_t Cr = 0;
};

TLineByteMasks LineByteMasks(const char *bytes)
{
    TLineByteMasks masks;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const auto add = [bytes, lf, cr, &masks](int block) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + block));
        masks.Lf |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(units, lf)))) << block;
        masks.Cr |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(units, cr)))) << block;
    };
    add(0);
    add(16);
    add(32);
    add(48);
#else
    for (int i = 0; i < 64; ++i) {
        masks.Lf |= uint64_t(bytes[i] == '\n') << i;
        masks.Cr |= uint64_t(bytes[i] == '\r') << i;
    }
#endif
    return masks;
}

struct TPlainMasks
{
    TLineByteMasks operator()(const char *bytes) const { return LineByteMasks(bytes); }
};

#if RONDEL_SPLIT_AVX2
// The same masks from two 32-byte blocks.
struct TAvx2Masks
{
    __attribute__((target("avx2"))) TLineByteMasks operator()(const char *bytes) const
    {
        const __m256i lf = _mm256_set1_epi8('\n');
        const __m256i cr = _mm256_set1_epi8('\r');
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + 32));
        const auto bits = [](__m256i units, __m256i byte) __attribute__((target("avx2")))
        {
            return uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(units, byte))));
        };
        TLineByteMasks masks;
        masks.Lf = bits(low, lf) | bits(high, lf) << 32;
        masks.Cr = bits(low, cr) | bits(high, cr) << 32;
        return masks;
    }
};
#endif

// Writes the lines of the bytes into Lines from First on (each LF ends a line, every CR is
// dropped; an empty line is a null view) with the masks of each 64 bytes that MasksOf gives, and
// answers the index past the last line. Lines is grown ahead, and again before a block when it
// has less room than the block can end lines; it is never shrunk.
template <typename MasksOf>
[[gnu::always_inline]] inline size_t SplitLinesWith(QByteArray &Bytes, std::vector<QByteArrayView> &Lines, size_t First,
                                                    MasksOf masksOf)
{
    constexpr qsizetype kBlockRoom = 66; // the lines one block ends, and the last one
    const qsizetype size = Bytes.size();
    const char *data = Bytes.constData();
    const size_t ahead = First + size_t(size / 32 + kBlockRoom);
    if (Lines.size() < ahead)
        Lines.resize(ahead);
    QByteArrayView *out = Lines.data() + First;
    QByteArrayView *limit = Lines.data() + Lines.size();
    // A line never ends before it starts; an empty one is a null view.
    const auto add = [&](qsizetype from, qsizetype end) {
        const qsizetype length = end - from;
        *out++ = QByteArrayView(length > 0 ? data + from : nullptr, length);
    };

    // The line ends are read from masks of the LFs and CRs of each 64 bytes; a CR or LF before
    // Start belongs to a line already taken. The byte before Start is always an LF.
    qsizetype start = 0;
    uint64_t crCarry = 0; // whether the byte before the block is a CR
    char last[65];        // the last bytes, padded with bytes that are no line break
    for (qsizetype chunk = 0; chunk < size; chunk += 64) {
        if (limit - out < kBlockRoom) {
            const size_t used = size_t(out - Lines.data());
            Lines.resize(Lines.size() * 2);
            out = Lines.data() + used;
            limit = Lines.data() + Lines.size();
        }
        const char *bytes = data + chunk;
        if (size - chunk < 65) {
            std::memset(last, 0, sizeof last);
            std::memcpy(last, bytes, size_t(size - chunk));
            bytes = last;
        }
        const TLineByteMasks masks = masksOf(bytes);
        uint64_t lf = masks.Lf;
        const uint64_t cr = masks.Cr;
        // Bit k: the byte before byte k is a CR (the carry is read before any line's CRs are
        // moved, and a moved line ends past every line end it covers).
        const uint64_t crBefore = (cr << 1) | crCarry;
        crCarry = cr >> 63;
        // Usually each CR stands directly before an LF: the LFs alone then end the lines.
        const uint64_t lone = cr & ~(lf >> 1);
        if (lone == 0 || (lone == uint64_t(1) << 63 && bytes[64] == '\n')) {
            if (start > chunk)
                lf &= start - chunk >= 64 ? 0 : ~uint64_t(0) << (start - chunk);
            for (; lf != 0; lf &= lf - 1) {
                const unsigned bit = unsigned(std::countr_zero(lf));
                const qsizetype at = chunk + qsizetype(bit);
                add(start, at - qsizetype((crBefore >> bit) & 1));
                start = at + 1;
            }
            continue;
        }
        for (uint64_t mask = lf | cr; mask != 0; mask &= mask - 1) {
            const qsizetype at = chunk + std::countr_zero(mask);
            if (at < start)
                continue;
            if (data[at] == '\n') {
                add(start, at);
                start = at + 1;
            } else if (at + 1 < size && data[at + 1] == '\n') {
                add(start, at);
                start = at + 2;
            } else {
                // A CR that ends no line: the rest of the line is moved together over its CRs.
                const void *found = std::memchr(data + at, '\n', size_t(size - at));
                const qsizetype end = found ? static_cast<const char *>(found) - data : size;
                char *const writable = Bytes.data(); // a shared buffer detaches here
                data = writable;
                qsizetype out = at;
                for (qsizetype i = at; i < end; ++i) {
                    if (writable[i] != '\r')
                        writable[out++] = writable[i];
                }
                add(start, out);
                start = end + 1; // past the end when the line is the last one
            }
        }
    }
    if (start <= size)
        add(start, size);
    return size_t(out - Lines.data());
}

#if RONDEL_SPLIT_AVX2
__attribute__((target("avx2"))) size_t SplitLinesAvx2(QByteArray &Bytes, std::vector<QByteArrayView> &Lines,
                                                      size_t First)
{
    return SplitLinesWith(Bytes, Lines, First, TAvx2Masks());
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

size_t SplitMailLines(QByteArray &Bytes, std::vector<QByteArrayView> &Lines, size_t First, bool Wide)
{
#if RONDEL_SPLIT_AVX2
    if (Wide && HasAvx2())
        return SplitLinesAvx2(Bytes, Lines, First);
#endif
    return SplitLinesWith(Bytes, Lines, First, TPlainMasks());
}
