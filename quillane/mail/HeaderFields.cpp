#include "quillane/mail/HeaderFields.h"

#include "quillane/mail/CharNkfConv.h"
#include "shared/CodePage.h"
#include "shared/Codec.h"
#include "shared/RecentLookups.h"
#include "shared/SysUtils.h"

#include <QHash>
#include <QVarLengthArray>
#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr int32_t kHeaderNameCodePage = 932;

// The longest Content-Type text whose code page is kept for the next lookup.
constexpr qsizetype kKeptContentTypeSize = 256;
// The longest raw value whose decoded value is kept for the next block.
constexpr qsizetype kKeptValueSize = 128;

void Warn(const THeaderWarning &onWarning, const QString &message)
{
    if (onWarning)
        onWarning(message);
    else
        qWarning("%s", qUtf8Printable(message));
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The raw lines of one value, as views into the header lines; most values have one, a Received
// field three.
using TRawValues = QVarLengthArray<QByteArrayView, 4>;

// Unfolds the physical lines of a header field: the line breaks go, the blank or tab that begins
// a continuation stays, except between two encoded words (blanks after the first word aside),
// where it is folding only. Lines beyond the first are joined in Joined, whose room is reused.
QByteArrayView UnfoldLines(const QByteArrayView *raw, qsizetype count, QByteArray &joined)
{
    if (count == 1)
        return raw[0];
    qsizetype size = 0;
    for (qsizetype i = 0; i < count; ++i)
        size += raw[i].size();
    joined.resize(0);
    joined.reserve(size);
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView line = raw[i];
        if (i == 0) {
            joined.append(line);
            continue;
        }
        qsizetype text = 0;
        while (text < line.size() && IsBlank(line[text]))
            ++text;
        const QByteArrayView before(joined);
        qsizetype end = before.size();
        while (end > 0 && IsBlank(before[end - 1]))
            --end;
        const bool betweenWords = before.first(end).endsWith("?=") && line.sliced(text).startsWith("=?");
        joined += betweenWords ? line.sliced(1) : line;
    }
    return joined;
}

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c;
}

// The first four code units of a key, the first in the high bits, none as 0: keys that differ
// in them are ordered by it as THeaderKeyLess orders them (keys hold no U+0000).
quint64 KeyPrefix(QStringView key)
{
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < key.size() ? key[i].unicode() : 0u);
    return prefix;
}

// The keys of the names every mail has: shared constant keys, answered without an allocation,
// looked up among those of the name's length.
struct TCommonKey
{
    QByteArray Bit5Cleared; // the key's bytes, bit 5 of each cleared
    QString Text;
    quint64 Prefix = 0;
    qsizetype Index = 0; // its place in the list of common keys
};

// Whether the name, bit 5 of each byte cleared, is Bit5Cleared. The keys hold capital letters, "-"
// and ":" only: a name of printable ASCII that passes has the key's letters in either case, its
// "-" and ":" as they are (the other bytes of those bit patterns, 0D and 1A, being no printable
// ASCII). Eight bytes at a time, the last eight overlapping those before.
bool SameBit5Cleared(QByteArrayView name, const QByteArray &bit5Cleared)
{
    const qsizetype size = name.size();
    if (size < 8) {
        for (qsizetype i = 0; i < size; ++i) {
            if ((name[i] & ~0x20) != bit5Cleared[i])
                return false;
        }
        return true;
    }
    constexpr quint64 mask = ~0x2020202020202020ULL;
    const auto same = [&name, &bit5Cleared](qsizetype i) {
        quint64 a;
        quint64 b;
        std::memcpy(&a, name.data() + i, sizeof a);
        std::memcpy(&b, bit5Cleared.constData() + i, sizeof b);
        return (a & mask) == b;
    };
    for (qsizetype i = 0; i + 8 < size; i += 8) {
        if (!same(i))
            return false;
    }
    return same(size - 8);
}

constexpr qsizetype kLongestCommonKey = 26;

class TCommonKeys
{
public:
    // The places of the keys the parse itself looks at.
    static constexpr qsizetype ContentType = 0;
    static constexpr qsizetype Subject = 3;
    static constexpr qsizetype Count = 15;
    // The content keys come first: Content-Type, Content-Transfer-Encoding, Content-Disposition.
    static constexpr qsizetype ContentCount = 3;

    TCommonKeys()
    {
        const QString keys[Count] = {kHeaderContentType,
                                     kHeaderContentTransferEncoding,
                                     kHeaderContentDisposition,
                                     kHeaderSubject,
                                     QStringLiteral("FROM:"),
                                     QStringLiteral("TO:"),
                                     QStringLiteral("CC:"),
                                     QStringLiteral("DATE:"),
                                     QStringLiteral("RECEIVED:"),
                                     QStringLiteral("MESSAGE-ID:"),
                                     QStringLiteral("MIME-VERSION:"),
                                     QStringLiteral("RETURN-PATH:"),
                                     QStringLiteral("REPLY-TO:"),
                                     QStringLiteral("X-MAILER:"),
                                     QStringLiteral("DELIVERED-TO:")};
        for (qsizetype i = 0; i < Count; ++i) {
            const QString &key = keys[i];
            const QByteArray upper = key.toLatin1();
            Q_ASSERT(upper.size() <= kLongestCommonKey);
            QByteArray cleared = upper;
            for (char &c : cleared)
                c = char(c & ~0x20);
            FBySize[size_t(upper.size())].push_back(TCommonKey{cleared, key, KeyPrefix(key), i});
            ByOrder[size_t(i)] = i;
        }
        std::sort(ByOrder.begin(), ByOrder.end(),
                  [&keys](qsizetype a, qsizetype b) { return THeaderKeyLess()(keys[a], keys[b]); });
        for (qsizetype r = 0, c = 0; r < Count; ++r) {
            Rank[size_t(ByOrder[size_t(r)])] = r;
            if (ByOrder[size_t(r)] < ContentCount)
                ContentByOrder[size_t(c++)] = ByOrder[size_t(r)];
        }
        for (qsizetype i = 0; i < ContentCount; ++i) {
            for (const TCommonKey &common : FBySize[size_t(keys[i].size())]) {
                if (common.Index == i)
                    Content[size_t(i)] = &common;
            }
        }
    }

    // The places of the keys in the order of the header map.
    std::array<qsizetype, Count> ByOrder;
    // The place in that order of each key.
    std::array<qsizetype, Count> Rank;
    // The places of the content keys in the order of the map.
    std::array<qsizetype, ContentCount> ContentByOrder;
    // The content keys by their places.
    std::array<const TCommonKey *, ContentCount> Content;

    // The common key of a name of printable ASCII, compared without regard to the case of its
    // letters; null when there is none.
    const TCommonKey *Find(QByteArrayView name) const
    {
        if (name.size() > kLongestCommonKey)
            return nullptr;
        for (const TCommonKey &common : FBySize[size_t(name.size())]) {
            if (SameBit5Cleared(name, common.Bit5Cleared))
                return &common;
        }
        return nullptr;
    }

    // The common key that is the text; null when there is none.
    const TCommonKey *FindText(const QString &key) const
    {
        if (key.size() > kLongestCommonKey)
            return nullptr;
        for (const TCommonKey &common : FBySize[size_t(key.size())]) {
            if (common.Text == key)
                return &common;
        }
        return nullptr;
    }

private:
    std::array<std::vector<TCommonKey>, kLongestCommonKey + 1> FBySize;
};

const TCommonKeys &CommonKeys()
{
    static const TCommonKeys keys;
    return keys;
}

// The key of a header name (through its colon) that is no common key, upper-cased. A name of
// printable ASCII reads as it is and only its letters change; any other is read in code page 932.
QString UncommonKey(QByteArrayView name, bool plainAscii)
{
    if (!plainAscii)
        return Sys::AnsiUpperCase(TCharNkfConv::ToUnicode(name.toByteArray(), kHeaderNameCodePage));
    QString key(name.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (const char c : name)
        *out++ = QLatin1Char(UpperAscii(c));
    return key;
}

// Whether the bytes hold something beyond ASCII and are valid UTF-8 throughout, as Qt's UTF-8
// decoder judges it: no overlong forms, surrogates or code points above 10FFFF, no sequence cut off.
bool IsUtf8BeyondAscii(QByteArrayView bytes)
{
    const auto *at = reinterpret_cast<const uchar *>(bytes.data());
    const auto *const end = at + bytes.size();
    bool beyond = false;
    while (at != end) {
        // ASCII eight bytes at a time.
        quint64 word;
        if (end - at >= 8 && (std::memcpy(&word, at, sizeof word), (word & 0x8080808080808080ULL) == 0)) {
            at += 8;
            continue;
        }
        const uchar lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        beyond = true;
        qsizetype trail;
        char32_t least;
        char32_t code;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
            least = 0x80;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            least = 0x800;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            least = 0x10000;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (end - at <= trail)
            return false;
        for (qsizetype k = 1; k <= trail; ++k) {
            if ((at[k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (at[k] & 0x3F);
        }
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        at += trail + 1;
    }
    return beyond;
}

// Sys::Trim of a text no one else holds, in place.
void Trim(QString &text)
{
    const QStringView view(text);
    // Decoded values seldom have anything to trim.
    if (view.isEmpty() || (view.front().unicode() > 32 && view.back().unicode() > 32))
        return;
    qsizetype end = view.size();
    while (end > 0 && view[end - 1].unicode() <= 32)
        --end;
    qsizetype begin = 0;
    while (begin < end && view[begin].unicode() <= 32)
        ++begin;
    text.truncate(end);
    if (begin > 0)
        text.remove(0, begin);
}

// A value's bytes as a byte string over the header line that holds them, without a copy.
QByteArray InPlace(QByteArrayView bytes)
{
    return QByteArray::fromRawData(bytes.data(), bytes.size());
}

// A code unit lower-cased as Sys::AnsiLowerCase does it.
char16_t LowerCased(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80)
        return unit >= 'A' && unit <= 'Z' ? char16_t(unit + ('a' - 'A')) : unit;
    const char32_t lower = QChar::toLower(char32_t(unit));
    return lower <= 0xFFFF ? char16_t(lower) : unit;
}

// A code unit upper-cased as Sys::AnsiUpperCase does it.
char16_t UpperCased(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80)
        return unit >= 'a' && unit <= 'z' ? char16_t(unit - ('a' - 'A')) : unit;
    const char32_t upper = QChar::toUpper(char32_t(unit));
    return upper <= 0xFFFF ? char16_t(upper) : unit;
}

// Where Word first starts at or after From (not negative) in the text with each code unit mapped
// by Cased; -1 when nowhere. The text is not copied. Cased maps an ASCII unit to itself or to the
// other case of a letter, which differs from it in bit 5 only: an ASCII unit that differs from the
// word's first unit in another bit cannot start the word and is passed without a look at the rest.
template <typename TCased>
qsizetype FindCased(QStringView text, QStringView word, qsizetype from, const TCased &cased)
{
    const qsizetype size = word.size();
    if (size == 0)
        return from <= text.size() ? from : -1;
    const qsizetype last = text.size() - size; // the last place the word may start at
    const char16_t *const units = text.utf16();
    const char16_t first = char16_t(word[0].unicode() | 0x20);
    const auto startsAt = [&](qsizetype at) {
        for (qsizetype k = 0; k < size; ++k) {
            if (cased(QChar(units[at + k])) != word[k].unicode())
                return false;
        }
        return true;
    };
    qsizetype at = from;
#if defined(__SSE2__)
    // Eight places at a time: those whose unit is above 7F or, bit 5 set, the word's first unit.
    const __m128i bit5 = _mm_set1_epi16(0x20);
    const __m128i firstUnit = _mm_set1_epi16(short(first));
    const __m128i aboveAscii = _mm_set1_epi16(short(0xFF80));
    for (; at + 8 <= last + 1; at += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(chunk, aboveAscii), _mm_setzero_si128());
        const __m128i same = _mm_cmpeq_epi16(_mm_or_si128(chunk, bit5), firstUnit);
        // Two mask bits a unit; the lower one of each pair kept.
        for (unsigned found =
                 unsigned(_mm_movemask_epi8(_mm_or_si128(same, _mm_andnot_si128(ascii, _mm_set1_epi16(-1))))) & 0x5555u;
             found != 0; found &= found - 1) {
            if (const qsizetype place = at + std::countr_zero(found) / 2; startsAt(place))
                return place;
        }
    }
#endif
    for (; at <= last; ++at) {
        if (const char16_t unit = units[at]; unit < 0x80 && (unit | 0x20) != first)
            continue;
        if (startsAt(at))
            return at;
    }
    return -1;
}

// Where Word (lower case) first starts in the text lower-cased by Sys::AnsiLowerCase.
qsizetype FindLowerCased(QStringView text, QStringView word, qsizetype from)
{
    return FindCased(text, word, from, [](QChar c) { return LowerCased(c); });
}

// Whether a value, trimmed and upper-cased, contains the word (upper case, no blanks or control
// characters, so trimming cannot change the answer).
bool ContainsWord(const QStringList &values, QStringView word)
{
    for (const QString &value : values) {
        if (FindCased(value, word, 0, [](QChar c) { return UpperCased(c); }) >= 0)
            return true;
    }
    return false;
}

// What one pass over a header line finds: where it ends (at its first NUL), its first colon, and,
// for the bytes before and after that colon, whether they hold a byte that is no printable ASCII
// or tab, a byte above 7F, an "=?". A line without a colon has all its bytes after it.
struct TLineScan
{
    enum : unsigned { OddBit = 1, HighBit = 2, WordStartBit = 4, AfterColon = 3 };

    qsizetype Size = 0;
    qsizetype Colon = -1;
    unsigned Flags = 0; // the bits of the bytes before the colon, then those after it shifted by AfterColon

    bool Odd(unsigned side) const { return (Flags >> side) & OddBit; }
    bool High(unsigned side) const { return (Flags >> side) & HighBit; }
    bool WordStart(unsigned side) const { return (Flags >> side) & WordStartBit; }
};

#if defined(__SSE2__)
// One bit for each of the sixteen bytes from From that may matter to ScanLine: ":", "=" and those
// that are neither printable ASCII nor a tab (NUL among them). Adding 60 moves 20-7E to 80-DE,
// the lowest signed bytes, and every other byte above them.
Q_ALWAYS_INLINE unsigned MarkedBytes(const char *from)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
    const __m128i printable = _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(0x60)), _mm_set1_epi8(char(0xDF)));
    const __m128i plain = _mm_or_si128(printable, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
    const __m128i marked =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(':')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')));
    return unsigned(_mm_movemask_epi8(_mm_andnot_si128(marked, plain))) ^ 0xFFFFu;
}
#endif

Q_ALWAYS_INLINE TLineScan ScanLine(QByteArrayView line)
{
    TLineScan scan;
    const char *const data = line.data();
    const qsizetype size = line.size();
    scan.Size = size;
    unsigned side = 0; // the shift of the flags of the bytes met
    // A byte that may matter; false at the NUL.
    const auto visit = [&scan, &side, data, size](qsizetype at) {
        const char c = data[at];
        if (c == '\0') {
            scan.Size = at;
            return false;
        }
        if (c == ':') {
            if (scan.Colon < 0) {
                scan.Colon = at;
                side = TLineScan::AfterColon;
            }
        } else if (c == '=') {
            if (at + 1 < size && data[at + 1] == '?')
                scan.Flags |= TLineScan::WordStartBit << side;
        } else {
            // No printable ASCII or tab.
            scan.Flags |= (uchar(c) >= 0x80 ? TLineScan::OddBit | TLineScan::HighBit : TLineScan::OddBit) << side;
        }
        return true;
    };
    // A line without a colon has all its bytes after it.
    const auto finish = [&scan]() {
        if (scan.Colon < 0)
            scan.Flags <<= TLineScan::AfterColon;
        return scan;
    };
#if defined(__SSE2__)
    // Sixteen bytes at a time, only those that may matter looked at one by one. The last bytes
    // of a line are looked at as its last sixteen, those looked at before shifted out; a line
    // shorter than that is copied into a block padded with plain bytes.
    qsizetype at = 0;
    for (; at + 16 <= size; at += 16) {
        for (unsigned found = MarkedBytes(data + at); found != 0; found &= found - 1) {
            if (!visit(at + std::countr_zero(found)))
                return finish();
        }
    }
    if (at == size)
        return finish();
    unsigned found;
    if (size >= 16) {
        found = MarkedBytes(data + size - 16) >> (16 - (size - at));
    } else {
        char padded[16];
        std::memset(padded, 'x', sizeof padded);
        std::memcpy(padded, data, size_t(size));
        found = MarkedBytes(padded);
    }
    for (; found != 0; found &= found - 1) {
        if (!visit(at + std::countr_zero(found)))
            break;
    }
#else
    for (qsizetype at = 0; at < size; ++at) {
        if (!visit(at))
            break;
    }
#endif
    return finish();
}

// Writes each byte as the character of its code; answers where the writing ended.
Q_ALWAYS_INLINE QChar *WidenLatin1(QByteArrayView bytes, QChar *out)
{
    const char *at = bytes.data();
    const qsizetype size = bytes.size();
#if defined(__SSE2__)
    // Sixteen or eight bytes at a time, each joined with a zero byte above it; the last block
    // overlaps the one before it.
    const auto widen16 = [](const char *from, QChar *to) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_unpacklo_epi8(chunk, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 8), _mm_unpackhi_epi8(chunk, _mm_setzero_si128()));
    };
    const auto widen8 = [](const char *from, QChar *to) {
        const __m128i chunk = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_unpacklo_epi8(chunk, _mm_setzero_si128()));
    };
    if (size >= 16) {
        for (qsizetype i = 0; i + 16 <= size; i += 16)
            widen16(at + i, out + i);
        if (size % 16 != 0)
            widen16(at + size - 16, out + size - 16);
        return out + size;
    }
    if (size >= 8) {
        widen8(at, out);
        widen8(at + size - 8, out + size - 8);
        return out + size;
    }
#endif
    for (qsizetype i = 0; i < size; ++i)
        out[i] = QLatin1Char(at[i]);
    return out + size;
}

// The folded lines of a plain value as one text: joined as they stand (no "=?" anywhere, so no
// encoded word to fold between), blanks and tabs at the ends removed. The joined bytes are not
// made.
QString JoinedPlainLines(const QByteArrayView *lines, qsizetype count)
{
    QVarLengthArray<QByteArrayView, 4> pieces(lines, lines + count);
    while (!pieces.isEmpty()) {
        QByteArrayView &first = pieces.front();
        while (!first.isEmpty() && IsBlank(first.front()))
            first = first.sliced(1);
        if (!first.isEmpty())
            break;
        pieces.remove(0);
    }
    while (!pieces.isEmpty()) {
        QByteArrayView &last = pieces.back();
        while (!last.isEmpty() && IsBlank(last.back()))
            last.chop(1);
        if (!last.isEmpty())
            break;
        pieces.removeLast();
    }
    qsizetype size = 0;
    for (const QByteArrayView piece : pieces)
        size += piece.size();
    if (size == 0)
        return QString(QLatin1String(""));
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (const QByteArrayView piece : pieces)
        out = WidenLatin1(piece, out);
    return text;
}

// DecodeHeaderValue; High tells whether the bytes may hold one above 7F.
Q_ALWAYS_INLINE QString DecodeRawValue(QByteArrayView raw, int32_t codePage, bool high)
{
    if (high && IsUtf8BeyondAscii(raw))
        return TCharNkfConv::DecodeHeaderInCodePage(InPlace(raw), TCharNkfConv::Utf8CodePage);
    return TCharNkfConv::DecodeHeader(InPlace(raw), codePage);
}

// DecodeRawValue, trimmed. Blanks in front of an "=?" are text before any word, read as they
// stand by both code pages used there (ANSI and UTF-8), and trimmed off again: they are left out
// of the decoding, only their making the text not null is kept.
QString DecodeTrimmed(QByteArrayView raw, int32_t codePage, bool high)
{
    static_assert(Codec::AnsiCodePage == 932, "text before a word is read in 932, which reads ASCII as it stands");
    qsizetype blanks = 0;
    while (blanks < raw.size() && IsBlank(raw[blanks]))
        ++blanks;
    const bool blanksBeforeWord = blanks > 0 && raw.sliced(blanks).startsWith("=?");
    QString text = DecodeRawValue(blanksBeforeWord ? raw.sliced(blanks) : raw, codePage, high);
    Trim(text);
    if (blanksBeforeWord && text.isNull())
        text = QString(QLatin1String(""));
    return text;
}

// The longest raw value whose decoded text is kept for the next value alike.
constexpr qsizetype kKeptDecodedSize = 256;

// The decoded texts of raw values, kept per thread in a few slots picked by the value's size, code
// page and some of its bytes; a value put into a taken slot takes the place of the one there.
class TDecodedValues
{
public:
    const QString *Find(QByteArrayView raw, int32_t codePage, bool high) const
    {
        const TEntry &entry = FEntries[Slot(raw, codePage)];
        // An empty value may have no bytes at all (a null view): only bytes are compared.
        const bool same = entry.Size == raw.size() && entry.CodePage == codePage && entry.High == high &&
                          (raw.isEmpty() || std::memcmp(entry.Bytes.data(), raw.data(), size_t(raw.size())) == 0);
        return same ? &entry.Text : nullptr;
    }

    void Keep(QByteArrayView raw, int32_t codePage, bool high, const QString &text)
    {
        TEntry &entry = FEntries[Slot(raw, codePage)];
        entry.Size = raw.size();
        entry.CodePage = codePage;
        entry.High = high;
        if (!raw.isEmpty())
            std::memcpy(entry.Bytes.data(), raw.data(), size_t(raw.size()));
        entry.Text = text;
    }

private:
    static constexpr unsigned SlotBits = 6;

    static size_t Slot(QByteArrayView raw, int32_t codePage)
    {
        constexpr quint64 spread = 0x9E3779B97F4A7C15ULL;
        const qsizetype size = raw.size();
        quint64 hash = (quint64(size) << 32) ^ quint32(codePage);
        if (size >= 8) {
            // The last eight bytes and eight from the middle.
            quint64 last;
            quint64 middle;
            std::memcpy(&last, raw.data() + size - 8, sizeof last);
            std::memcpy(&middle, raw.data() + (size - 8) / 2, sizeof middle);
            hash = ((hash ^ last) * spread ^ middle) * spread;
        } else {
            for (const char c : raw)
                hash = (hash ^ uchar(c)) * spread;
            hash *= spread;
        }
        return size_t(hash >> (64 - SlotBits));
    }

    struct TEntry
    {
        qsizetype Size = -1;
        int32_t CodePage = 0;
        bool High = false;
        std::array<char, kKeptDecodedSize> Bytes;
        QString Text;
    };
    std::array<TEntry, size_t(1) << SlotBits> FEntries;
};

// DecodeTrimmed. The values that need decoding (encoded words, bytes beyond ASCII) repeat from
// mail to mail in a folder (the subject and the sender of each order mail): their texts are kept
// per thread. A value that fails to decode is not kept, and fails again.
Q_NEVER_INLINE QString TrimmedRawValue(QByteArrayView raw, int32_t codePage, bool high)
{
    if (raw.size() > kKeptDecodedSize)
        return DecodeTrimmed(raw, codePage, high);
    thread_local TDecodedValues kept;
    if (const QString *known = kept.Find(raw, codePage, high))
        return *known;
    QString text = DecodeTrimmed(raw, codePage, high);
    kept.Keep(raw, codePage, high, text);
    return text;
}

// What the line scans found over the lines of a value.
struct TValueBytes
{
    bool Odd = false;       // a byte that is no printable ASCII or tab
    bool High = false;      // a byte above 7F
    bool WordStart = false; // "=?" within a line

    Q_ALWAYS_INLINE void Add(const TLineScan &scan, unsigned side)
    {
        Odd = Odd || scan.Odd(side);
        High = High || scan.High(side);
        WordStart = WordStart || scan.WordStart(side);
    }
    Q_ALWAYS_INLINE void Add(const TValueBytes &bytes)
    {
        Odd = Odd || bytes.Odd;
        High = High || bytes.High;
        WordStart = WordStart || bytes.WordStart;
    }
};

// The decoded, trimmed value of the lines. PlainReadsUnchanged: the code page reads plain ASCII
// as it stands.
QString DecodedValue(const QByteArrayView *lines, qsizetype count, int32_t codePage, bool plainReadsUnchanged,
                     const TValueBytes &bytes)
{
    bool plain = plainReadsUnchanged && !bytes.Odd && !bytes.WordStart;
    if (count > 1) {
        // Plain when every line is and no "=" ending one line meets a "?" opening the next.
        qsizetype size = lines[0].size();
        for (qsizetype i = 1; plain && i < count; ++i) {
            plain = !(lines[i - 1].endsWith('=') && lines[i].startsWith('?'));
            size += lines[i].size();
        }
        if (plain)
            return size == 0 ? QString() : JoinedPlainLines(lines, count);
        // The joined lines of a thread's values, kept from value to value; a larger buffer than
        // this is let go.
        constexpr qsizetype keptBytes = 64 * 1024;
        thread_local QByteArray joined;
        QString text = TrimmedRawValue(UnfoldLines(lines, count, joined), codePage, bytes.High);
        if (joined.capacity() > keptBytes)
            joined = QByteArray();
        return text;
    }
    const QByteArrayView unfolded = lines[0];
    if (plain) {
        if (unfolded.isEmpty())
            return QString();
        QByteArrayView value(unfolded);
        while (!value.isEmpty() && IsBlank(value.back()))
            value.chop(1);
        while (!value.isEmpty() && IsBlank(value.front()))
            value = value.sliced(1);
        if (value.isEmpty())
            return QString(QLatin1String(""));
        QString text(value.size(), Qt::Uninitialized);
        WidenLatin1(value, text.data());
        return text;
    }
    return TrimmedRawValue(unfolded, codePage, bytes.High);
}

} // namespace

QString DecodeHeaderValue(const QByteArray &Raw, int32_t CodePage)
{
    return DecodeRawValue(QByteArrayView(Raw), CodePage, true);
}

namespace {

// CodePageFromContentType of a Content-Type of one line of plain ASCII, read as it stands. The
// lines of a folder repeat: the last ones are kept with their code pages, per thread.
int32_t PlainContentTypeCodePage(QByteArrayView line)
{
    thread_local TRecentLookups<QByteArray, int32_t, 16> kept;
    if (const auto known = kept.Find([line](const QByteArray &key) { return QByteArrayView(key) == line; }))
        return *known;
    const int32_t codePage = CodePageFromContentType(QString::fromLatin1(line));
    if (line.size() <= kKeptContentTypeSize)
        kept.Keep(line.toByteArray(), codePage);
    return codePage;
}

// The code page of a Content-Type given as the raw lines of its fields (the first line of each
// from behind its colon), read one by one and joined with one blank. Plain: no line holds a
// byte that is no printable ASCII or tab.
Q_NEVER_INLINE int32_t ContentTypeLinesCodePage(const QByteArrayView *lines, qsizetype count, bool plain)
{
    if (plain && count == 1) {
        // One line of plain ASCII, the usual case.
        return PlainContentTypeCodePage(lines[0]);
    }
    if (plain) {
        // Lines of plain ASCII, each read as it stands: their bytes joined with one blank.
        QVarLengthArray<char, 256> joined;
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0)
                joined.append(' ');
            joined.append(lines[i].data(), lines[i].size());
        }
        return PlainContentTypeCodePage(QByteArrayView(joined.constData(), joined.size()));
    }
    QString contentType;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            contentType += QLatin1Char(' ');
        // Plain ASCII is what the detecting conversion would read byte for byte.
        contentType += TCharNkfConv::IsPlainAscii(lines[i]) ? QString::fromLatin1(lines[i])
                                                            : TCharNkfConv::ToUnicode(InPlace(lines[i]));
    }
    return CodePageFromContentType(contentType);
}

} // namespace

THeaderMap ParseHeaderLines(const StringUtility::TRawByteStringDynArray &HeaderLines, const THeaderWarning &OnWarning)
{
    return ParseHeaderLines(HeaderLines.constData(), HeaderLines.size(), OnWarning);
}

THeaderMap ParseHeaderLines(const QByteArray *HeaderLines, qsizetype Count, const THeaderWarning &OnWarning)
{
    QVarLengthArray<QByteArrayView, 64> views;
    views.reserve(Count);
    for (qsizetype i = 0; i < Count; ++i)
        views.append(HeaderLines[i]);
    return ParseHeaderLines(views.constData(), Count, OnWarning);
}

namespace {

// The values of a content key given by one field of one line of plain ASCII without "=?", read in
// a code page that reads such bytes as they stand. The blocks of a folder repeat such values (the
// Content-Type and Content-Transfer-Encoding of mail after mail): the last ones are kept with
// their values, per thread.
QStringList PlainOneLineValues(QByteArrayView value)
{
    const TValueBytes plain;
    if (value.size() > kKeptValueSize) {
        QStringList values(1);
        values.first() = DecodedValue(&value, 1, TCharNkfConv::DetectCodePage, true, plain);
        return values;
    }
    thread_local TRecentLookups<QByteArray, QStringList, 16> kept;
    std::optional<QStringList> values =
        kept.Find([value](const QByteArray &known) { return QByteArrayView(known) == value; });
    if (!values) {
        values.emplace(1);
        values->first() = DecodedValue(&value, 1, TCharNkfConv::DetectCodePage, true, plain);
        kept.Keep(value.toByteArray(), *values);
    }
    return *std::move(values);
}

// The entries of a header block, read in two steps: Read takes the lines into fields, chained
// per key, and finds the code page of the Content-Type; HandOver decodes the fields of each key
// and hands its values over. Every key is read; with ContentOnly, only the Content-Type,
// Content-Transfer-Encoding and Content-Disposition keys; with OnlyKey, only that key and the
// Content-Type (whose code page the values are read in).
class TBlockParser
{
public:
    TBlockParser(const QByteArrayView *HeaderLines, qsizetype Count, bool ContentOnly, const QString *OnlyKey)
        : FHeaderLines(HeaderLines), FCount(Count), FContentOnly(ContentOnly), FOnlyKey(OnlyKey),
          FPicking(ContentOnly || (OnlyKey && !OnlyKey->isEmpty()))
    {
        FCommonKeys.fill(-1);
    }

    // Throws what the reading of the Content-Type throws.
    void Read()
    {
        FLines.reserve(FCount);
        for (qsizetype i = 0; i < FCount; ++i)
            ReadLine(i);
        FCodePage = ContentTypeCodePage();
        FPlainReadsUnchanged = TCharNkfConv::ReadsPlainAsciiUnchanged(FCodePage);
    }

    // The code page the values are read in, once read.
    int32_t CodePage() const { return FCodePage; }

    // Hands the entries to Add(key, values) in the order of the map; with OnlyKey, that key's
    // alone. Throws what the decoding throws, the entries completed before it handed over.
    template <typename TAdd>
    void HandOver(const TAdd &Add) const
    {
        if (FOnlyKey) {
            if (const TKey *key = FindOnlyKey())
                Add(key->Text, ValuesOf(*key));
            return;
        }
        for (const TKey *key : KeysInMapOrder())
            Add(key->Text, ValuesOf(*key));
    }

private:
    // Each field is a run of lines: its first line (from behind the colon) and the continuations
    // after it. The fields of a key are chained in their order.
    struct TField
    {
        qsizetype First;      // its first line
        qsizetype Count;      // its lines
        qsizetype ValueStart; // where the value starts in the first line
        qsizetype Next;       // the key's next field; -1 after the last
        TValueBytes Bytes;    // what its value's bytes hold
    };
    struct TKey
    {
        QString Text;
        quint64 Prefix;
        qsizetype First; // its first field
        qsizetype Last;  // its last field
        bool Common;     // one of the common keys
        qsizetype Rank;  // a common key's place in the order of the map
        bool Content;    // Content-Type, Content-Transfer-Encoding or Content-Disposition
    };
    using TKeyOrder = QVarLengthArray<const TKey *, 24>;

    // Other keys are looked up one by one while they are few, through a hash once they are many,
    // so that a block of many distinct names costs time in proportion to its lines.
    static constexpr qsizetype HashFrom = 16;

    Q_ALWAYS_INLINE void ReadLine(qsizetype i)
    {
        if (FPicking && PassesOver(FHeaderLines[i])) {
            FSkipping = true;
            FLines.append(FHeaderLines[i]);
            return;
        }
        const TLineScan scan = ScanLine(FHeaderLines[i]);
        const QByteArrayView line = FHeaderLines[i].first(scan.Size);
        FLines.append(line);
        if (!line.isEmpty() && IsBlank(line[0]))
            ReadContinuation(i, scan);
        else
            ReadFieldStart(i, line, scan);
    }

    // Whether a line is passed over without a look at the rest while keys are picked out: a line
    // of a field left out, or a continuation of one. The content keys start with a C, a name of
    // printable ASCII has the key's first letter in either case.
    bool PassesOver(QByteArrayView line) const
    {
        const char first = line.isEmpty() ? '\0' : line[0];
        if (IsBlank(first))
            return FSkipping || FFields.isEmpty();
        const char upper = UpperAscii(first);
        if (FContentOnly)
            return upper != 'C';
        return uchar(first) < 0x80 && upper != 'C' && char16_t(uchar(upper)) != FOnlyKey->front().unicode();
    }

    void ReadContinuation(qsizetype i, const TLineScan &scan)
    {
        if (FSkipping)
            return; // a continuation of a field left out
        TValueBytes bytes;
        bytes.Add(scan, 0);
        bytes.Add(scan, TLineScan::AfterColon);
        if (FFields.isEmpty()) {
            // A continuation with no field before it stands alone under the empty key.
            StartField(LooseLineKey(), i, 0, bytes);
            return;
        }
        ++FFields.last().Count;
        FFields.last().Bytes.Add(bytes);
    }

    Q_ALWAYS_INLINE void ReadFieldStart(qsizetype i, QByteArrayView line, const TLineScan &scan)
    {
        TValueBytes bytes;
        bytes.Add(scan, TLineScan::AfterColon);
        if (scan.Colon < 0)
            StartField(LooseLineKey(), i, 0, bytes);
        else
            StartField(NameKey(line.first(scan.Colon + 1), !scan.Odd(0)), i, scan.Colon + 1, bytes);
    }

    // A new field of the key, chained after the key's last one; none for a key below 0, and its
    // continuations are left out with it.
    Q_ALWAYS_INLINE void StartField(qsizetype key, qsizetype line, qsizetype valueStart, const TValueBytes &bytes)
    {
        FSkipping = key < 0;
        if (FSkipping)
            return;
        FFields.append(TField{line, 1, valueStart, -1, bytes});
        TKey &owner = FKeys[key];
        if (owner.Last < 0)
            owner.First = FFields.size() - 1;
        else
            FFields[owner.Last].Next = FFields.size() - 1;
        owner.Last = FFields.size() - 1;
    }

    // The key of a line without a colon, or of a continuation with no field before it: the empty
    // key, left out while keys are picked out.
    qsizetype LooseLineKey() { return FPicking ? -1 : KeyOf(QString()); }

    // The key of a name through its colon; -1 when it is left out.
    Q_ALWAYS_INLINE qsizetype NameKey(QByteArrayView name, bool plainAscii)
    {
        if (FContentOnly)
            return ContentKeyOf(name, plainAscii);
        if (FOnlyKey)
            return OnlyKeyOf(name, plainAscii);
        const TCommonKey *found = plainAscii ? FCommon.Find(name) : nullptr;
        return found ? CommonKeyOf(*found) : OtherNameKeyOf(name, plainAscii);
    }

    qsizetype AddKey(QString text, quint64 prefix, bool isCommon, qsizetype rank, bool content)
    {
        FKeys.append(TKey{std::move(text), prefix, -1, -1, isCommon, rank, content});
        return FKeys.size() - 1;
    }

    qsizetype CommonKeyOf(const TCommonKey &key)
    {
        qsizetype &at = FCommonKeys[size_t(key.Index)];
        if (at < 0)
            at = AddKey(key.Text, key.Prefix, true, FCommon.Rank[size_t(key.Index)],
                        key.Index < TCommonKeys::ContentCount);
        return at;
    }

    // The key of a text that is no common key.
    qsizetype KeyOf(QString text)
    {
        const quint64 prefix = KeyPrefix(text);
        if (FKeys.size() < HashFrom) {
            for (qsizetype k = 0; k < FKeys.size(); ++k) {
                if (FKeys[k].Prefix == prefix && FKeys[k].Text == text)
                    return k;
            }
            return AddKey(std::move(text), prefix, false, -1, false);
        }
        if (FIndex.isEmpty()) {
            for (qsizetype k = 0; k < FKeys.size(); ++k)
                FIndex.insert(FKeys[k].Text, k);
        }
        const auto found = FIndex.constFind(text);
        if (found != FIndex.cend())
            return found.value();
        FIndex.insert(text, FKeys.size());
        return AddKey(std::move(text), prefix, false, -1, false);
    }

    // The key of a name through its colon that is no common name of printable ASCII.
    Q_DECL_COLD_FUNCTION qsizetype OtherNameKeyOf(QByteArrayView name, bool plainAscii)
    {
        if (plainAscii)
            return KeyOf(UncommonKey(name, true));
        QString text = UncommonKey(name, false);
        if (const TCommonKey *key = FCommon.FindText(text))
            return CommonKeyOf(*key);
        return KeyOf(std::move(text));
    }

    // With ContentOnly, the key of a name through its colon when it is a content key; -1
    // otherwise.
    qsizetype ContentKeyOf(QByteArrayView name, bool plainAscii)
    {
        const TCommonKey *found = plainAscii ? FCommon.Find(name) : FCommon.FindText(UncommonKey(name, false));
        return found && found->Index < TCommonKeys::ContentCount ? CommonKeyOf(*found) : -1;
    }

    // With OnlyKey, the key of a name through its colon when it is that key or the
    // Content-Type's; -1 otherwise.
    qsizetype OnlyKeyOf(QByteArrayView name, bool plainAscii)
    {
        if (!plainAscii)
            return OnlyKeyOfText(UncommonKey(name, false));
        if (const TCommonKey *found = FCommon.Find(name))
            return OnlyCommonKeyOf(*found);
        if (name.size() != FOnlyKey->size())
            return -1;
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (char16_t(uchar(UpperAscii(name[i]))) != (*FOnlyKey)[i].unicode())
                return -1;
        }
        return KeyOf(*FOnlyKey);
    }

    // OnlyKeyOf of a name read beyond ASCII.
    qsizetype OnlyKeyOfText(QString text)
    {
        if (const TCommonKey *found = FCommon.FindText(text))
            return OnlyCommonKeyOf(*found);
        return text == *FOnlyKey ? KeyOf(std::move(text)) : -1;
    }

    qsizetype OnlyCommonKeyOf(const TCommonKey &found)
    {
        return found.Index == TCommonKeys::ContentType || found.Text == *FOnlyKey ? CommonKeyOf(found) : -1;
    }

    // The first line of a field, from behind its colon.
    QByteArrayView ValueLine(const TField &field) const { return FLines[field.First].sliced(field.ValueStart); }

    // The raw lines of a field, the first one from behind its colon.
    void FieldLines(const TField &field, TRawValues &raw) const
    {
        raw.push_back(ValueLine(field));
        for (qsizetype i = 1; i < field.Count; ++i)
            raw.push_back(FLines[field.First + i]);
    }

    // Whether the values of the chain of fields from First hold printable ASCII and tabs alone.
    bool PlainFields(qsizetype first) const
    {
        for (qsizetype f = first; f >= 0; f = FFields[f].Next) {
            if (FFields[f].Bytes.Odd)
                return false;
        }
        return true;
    }

    qsizetype FieldCount(const TKey &key) const
    {
        qsizetype count = 0;
        for (qsizetype f = key.First; f >= 0; f = FFields[f].Next)
            ++count;
        return count;
    }

    // The code page of the block's Content-Type.
    int32_t ContentTypeCodePage() const
    {
        const qsizetype contentTypeKey = FCommonKeys[TCommonKeys::ContentType];
        if (contentTypeKey < 0)
            return TCharNkfConv::DetectCodePage;
        const TKey &key = FKeys[contentTypeKey];
        const TField &first = FFields[key.First];
        if (first.Next < 0 && first.Count == 1 && !first.Bytes.Odd) {
            // One line of plain ASCII, the usual case.
            return PlainContentTypeCodePage(ValueLine(first));
        }
        TRawValues raw;
        for (qsizetype f = key.First; f >= 0; f = FFields[f].Next)
            FieldLines(FFields[f], raw);
        return ContentTypeLinesCodePage(raw.constData(), raw.size(), PlainFields(key.First));
    }

    bool IsSubject(const TKey &key) const
    {
        const qsizetype subjectKey = FCommonKeys[TCommonKeys::Subject];
        return subjectKey >= 0 && &key == &FKeys[subjectKey];
    }

    // The values of a key, its fields decoded in their order.
    Q_ALWAYS_INLINE QStringList ValuesOf(const TKey &key) const
    {
        if (IsSubject(key))
            return SubjectValues(key);
        const qsizetype count = FieldCount(key);
        if (count == 1 && key.Content) {
            const TField &field = FFields[key.First];
            if (field.Count == 1 && FPlainReadsUnchanged && !field.Bytes.Odd && !field.Bytes.WordStart)
                return PlainOneLineValues(ValueLine(field));
        }
        // Made at its size, each value decoded into its place.
        QStringList values(count);
        QString *out = values.data();
        for (qsizetype f = key.First; f >= 0; f = FFields[f].Next)
            *out++ = FieldValue(FFields[f]);
        return values;
    }

    // Every subject line, of every Subject field, makes one value.
    QStringList SubjectValues(const TKey &key) const
    {
        TRawValues raw;
        TValueBytes bytes;
        for (qsizetype f = key.First; f >= 0; f = FFields[f].Next) {
            FieldLines(FFields[f], raw);
            bytes.Add(FFields[f].Bytes);
        }
        QStringList values(1);
        values.first() = DecodedValue(raw.data(), raw.size(), FCodePage, FPlainReadsUnchanged, bytes);
        return values;
    }

    Q_ALWAYS_INLINE QString FieldValue(const TField &field) const
    {
        if (field.Count == 1) {
            const QByteArrayView value = ValueLine(field);
            return DecodedValue(&value, 1, FCodePage, FPlainReadsUnchanged, field.Bytes);
        }
        TRawValues raw;
        FieldLines(field, raw);
        return DecodedValue(raw.data(), raw.size(), FCodePage, FPlainReadsUnchanged, field.Bytes);
    }

    // The key OnlyKey names; null when the block has none.
    const TKey *FindOnlyKey() const
    {
        for (const TKey &key : FKeys) {
            if (key.Text == *FOnlyKey)
                return &key;
        }
        return nullptr;
    }

    // Keys are compared by their first code units, then all of them as THeaderKeyLess does.
    static bool KeyLess(const TKey *a, const TKey *b)
    {
        return a->Prefix != b->Prefix ? a->Prefix < b->Prefix : THeaderKeyLess()(a->Text, b->Text);
    }

    // The keys in the order of the map. The common keys met are taken in their known order, the
    // others (few) sorted and merged in.
    TKeyOrder KeysInMapOrder() const
    {
        QVarLengthArray<const TKey *, 8> others;
        QVarLengthArray<const TKey *, TCommonKeys::Count> commons;
        for (const TKey &key : FKeys) {
            if (key.Common) {
                // Few: each put in its place as it comes.
                qsizetype at = commons.size();
                commons.append(&key);
                for (; at > 0 && commons[at - 1]->Rank > key.Rank; --at)
                    commons[at] = commons[at - 1];
                commons[at] = &key;
            } else {
                others.append(&key);
            }
        }
        std::sort(others.begin(), others.end(), [](const TKey *a, const TKey *b) { return KeyLess(a, b); });
        TKeyOrder order;
        const TKey *const *other = others.cbegin();
        for (const TKey *key : commons) {
            for (; other != others.cend() && KeyLess(*other, key); ++other)
                order.append(*other);
            order.append(key);
        }
        order.append(other, others.cend() - other);
        return order;
    }

    const TCommonKeys &FCommon = CommonKeys();
    const QByteArrayView *const FHeaderLines;
    const qsizetype FCount;
    const bool FContentOnly;
    const QString *const FOnlyKey;
    const bool FPicking;    // ContentOnly, or a key not empty picked out: lines are passed over
    bool FSkipping = false; // the lines belong to a field left out
    QVarLengthArray<QByteArrayView, 64> FLines;
    QVarLengthArray<TField, 32> FFields;
    QVarLengthArray<TKey, 24> FKeys;
    // The keys of the common names, by their place among them; -1 when not met.
    std::array<qsizetype, TCommonKeys::Count> FCommonKeys;
    QHash<QString, qsizetype> FIndex;
    int32_t FCodePage = TCharNkfConv::DetectCodePage;
    bool FPlainReadsUnchanged = false;
};

// Hands the entries of the header lines to Add(key, values) in the order of the map, as
// TBlockParser reads them. The code page the values are read in goes to CodePageOut when given.
// Throws what the decoding throws, the entries completed before it handed over.
template <typename TAdd>
void ParseBlockInto(const QByteArrayView *HeaderLines, qsizetype Count, bool ContentOnly, const QString *OnlyKey,
                    const TAdd &Add, int32_t *CodePageOut = nullptr)
{
    TBlockParser parser(HeaderLines, Count, ContentOnly, OnlyKey);
    parser.Read();
    if (CodePageOut)
        *CodePageOut = parser.CodePage();
    parser.HandOver(Add);
}

// The same into Result.
void ParseBlock(const QByteArrayView *HeaderLines, qsizetype Count, bool ContentOnly, const QString *OnlyKey,
                THeaderMap &result)
{
    ParseBlockInto(HeaderLines, Count, ContentOnly, OnlyKey, [&result](const QString &key, QStringList &&values) {
        result.emplace_hint(result.end(), key, std::move(values));
    });
}

// The content fields of a header block in the form most blocks have them: each content key's
// field met once at most, its lines without NUL, its name of printable ASCII, its lines of
// printable ASCII and tabs without "=?".
struct TPlainContentFields
{
    // The first line of each key's field and the number of its lines; no lines when absent.
    std::array<qsizetype, TCommonKeys::ContentCount> First;
    std::array<qsizetype, TCommonKeys::ContentCount> Count{};
    // Where the value starts in each first line.
    std::array<qsizetype, TCommonKeys::ContentCount> ValueStart;
};

// Whether a line scanned holds printable ASCII and tabs alone, no NUL and no "=?".
bool PlainScan(const TLineScan &scan, QByteArrayView line, unsigned side)
{
    return scan.Size == line.size() && !scan.Odd(side) && !scan.WordStart(side);
}

// Reads the content fields of a block that has them in the plain form. With ContentOnly the other
// fields are passed over as TBlockParser passes them; without it the block may hold nothing
// else. False when the block is of any other form: TBlockParser reads it.
bool ReadPlainContentFields(const QByteArrayView *lines, qsizetype count, bool contentOnly, TPlainContentFields &out)
{
    const TCommonKeys &common = CommonKeys();
    qsizetype current = -1; // the content key whose field the lines continue
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView line = lines[i];
        const uchar first = line.isEmpty() ? 0 : uchar(line.front());
        // The content keys start with a C in either case.
        if ((first | 0x20) != 'c') {
            if (first == ' ' || first == '\t') {
                if (current >= 0) {
                    // A continuation of a content field.
                    const TLineScan scan = ScanLine(line);
                    if (!PlainScan(scan, line, 0) || !PlainScan(scan, line, TLineScan::AfterColon))
                        return false;
                    ++out.Count[size_t(current)];
                    continue;
                }
                // A continuation of another field, or (without ContentOnly) of none.
                if (!contentOnly)
                    return false;
                continue;
            }
            // A name of printable ASCII that does not start with a C, a name beyond ASCII or an
            // empty line.
            if (!contentOnly)
                return false;
            current = -1;
            continue;
        }
        current = -1;
        const TLineScan scan = ScanLine(line);
        if (scan.Colon < 0) {
            if (!contentOnly)
                return false;
            continue;
        }
        // A name beyond ASCII may still read as a content key.
        if (scan.Odd(0))
            return false;
        const TCommonKey *key = common.Find(line.first(scan.Colon + 1));
        if (!key || key->Index >= TCommonKeys::ContentCount) {
            if (!contentOnly)
                return false;
            continue;
        }
        const size_t k = size_t(key->Index);
        if (out.Count[k] != 0 || !PlainScan(scan, line, TLineScan::AfterColon))
            return false;
        out.First[k] = i;
        out.Count[k] = 1;
        out.ValueStart[k] = scan.Colon + 1;
        current = key->Index;
    }
    return true;
}

// Hands the entries of the content fields of a block that has them in the plain form (as
// ReadPlainContentFields reads it) to Add(key text, values) in the order of the map, as
// TBlockParser does, and gives the code page they are read in. False, nothing handed over, for a
// block of another form, or when there are values and that code page does not read plain ASCII as
// it stands.
template <typename TAdd>
bool AddPlainContentFields(const QByteArrayView *lines, qsizetype count, bool contentOnly, const TAdd &Add,
                           int32_t &codePage)
{
    TPlainContentFields fields;
    if (!ReadPlainContentFields(lines, count, contentOnly, fields))
        return false;
    const TCommonKeys &common = CommonKeys();
    // The lines of a key's field, the first from behind its colon.
    const auto fieldLines = [lines, &fields](qsizetype k, TRawValues &raw) {
        const size_t at = size_t(k);
        raw.push_back(lines[fields.First[at]].sliced(fields.ValueStart[at]));
        for (qsizetype i = 1; i < fields.Count[at]; ++i)
            raw.push_back(lines[fields.First[at] + i]);
    };
    codePage = TCharNkfConv::DetectCodePage;
    if (fields.Count[TCommonKeys::ContentType] == 1) {
        codePage = PlainContentTypeCodePage(
            lines[fields.First[TCommonKeys::ContentType]].sliced(fields.ValueStart[TCommonKeys::ContentType]));
    } else if (fields.Count[TCommonKeys::ContentType] > 1) {
        TRawValues raw;
        fieldLines(TCommonKeys::ContentType, raw);
        codePage = ContentTypeLinesCodePage(raw.constData(), raw.size(), true);
    }
    const bool any = std::any_of(fields.Count.cbegin(), fields.Count.cend(), [](qsizetype c) { return c > 0; });
    if (any && !TCharNkfConv::ReadsPlainAsciiUnchanged(codePage))
        return false;
    for (const qsizetype k : common.ContentByOrder) {
        const qsizetype lineCount = fields.Count[size_t(k)];
        if (lineCount == 1) {
            Add(common.Content[size_t(k)]->Text,
                PlainOneLineValues(lines[fields.First[size_t(k)]].sliced(fields.ValueStart[size_t(k)])));
        } else if (lineCount > 1) {
            TRawValues raw;
            fieldLines(k, raw);
            QStringList values(1);
            values.first() = DecodedValue(raw.constData(), raw.size(), codePage, true, TValueBytes());
            Add(common.Content[size_t(k)]->Text, std::move(values));
        }
    }
    return true;
}

// The values of a content key into their place in Result.
void SetContentField(TContentHeaders &Result, const QString &key, QStringList &&values)
{
    if (key == kHeaderContentType) {
        Result.ContentType = std::move(values);
        Result.HasContentType = true;
    } else if (key == kHeaderContentTransferEncoding) {
        Result.TransferEncoding = std::move(values);
        Result.HasTransferEncoding = true;
    } else {
        Result.Disposition = std::move(values);
        Result.HasDisposition = true;
    }
}

// ParseContentHeaders of a block whose content fields are plain; false, Result untouched, for
// another.
bool ParsePlainContentHeaders(const QByteArrayView *HeaderLines, qsizetype Count, TContentHeaders &Result)
{
    int32_t codePage = 0;
    const auto add = [&Result](const QString &key, QStringList &&values) {
        SetContentField(Result, key, std::move(values));
    };
    if (!AddPlainContentFields(HeaderLines, Count, true, add, codePage))
        return false;
    Result.CodePage = codePage;
    return true;
}

// ParseBlock of a whole block (no key picked out) that holds plain content fields alone; false,
// Result untouched, for another.
bool ParsePlainContentBlock(const QByteArrayView *HeaderLines, qsizetype Count, THeaderMap &Result)
{
    int32_t codePage = 0;
    return AddPlainContentFields(
        HeaderLines, Count, false,
        [&Result](const QString &key, QStringList &&values) {
            Result.emplace_hint(Result.end(), key, std::move(values));
        },
        codePage);
}

// ParseHeaderLines, the shortcut for plain content blocks taken or not.
THeaderMap ParseHeaderLinesAs(const QByteArrayView *HeaderLines, qsizetype Count, const THeaderWarning &OnWarning,
                              bool shortcut)
{
    THeaderMap result;
    try {
        if (!shortcut || !ParsePlainContentBlock(HeaderLines, Count, result))
            ParseBlock(HeaderLines, Count, false, nullptr, result);
    } catch (const Exception &e) {
        Warn(OnWarning, e.Message());
    } catch (const std::exception &e) {
        Warn(OnWarning, QString::fromUtf8(e.what()));
    }
    return result;
}

} // namespace

THeaderMap ParseHeaderLines(const QByteArrayView *HeaderLines, qsizetype Count, const THeaderWarning &OnWarning)
{
    return ParseHeaderLinesAs(HeaderLines, Count, OnWarning, true);
}

THeaderMap ParseHeaderLinesInFull(const QByteArrayView *HeaderLines, qsizetype Count, const THeaderWarning &OnWarning)
{
    return ParseHeaderLinesAs(HeaderLines, Count, OnWarning, false);
}

namespace {

enum class TKeyLookup { Done, Failed, Other };

// A key TKeysFinder looks for; no key (Key null) is passed over.
struct TKeyScan
{
    static constexpr qsizetype LongestKey = 64;

    const QString *Key;
    qsizetype Size;
    bool Subject;
    char Bytes[LongestKey];
};

// Whether TKeysFinder can look for the key, filling Scan (its Key left null when not): not
// where TBlockParser is left to read it (a content key, a key not of printable ASCII capitals
// through one colon at its end).
bool PrepareKeyScan(const TCommonKeys &common, const QString &Key, TKeyScan &Scan)
{
    Scan.Key = nullptr;
    const qsizetype keySize = Key.size();
    if (keySize < 2 || keySize > TKeyScan::LongestKey)
        return false;
    const TCommonKey *const commonKey = common.FindText(Key);
    if (commonKey && commonKey->Index < TCommonKeys::ContentCount)
        return false;
    // The common keys are of capitals, "-" and ":" at the end; another is looked at.
    for (qsizetype i = 0; !commonKey && i < keySize; ++i) {
        const char16_t c = Key[i].unicode();
        if (c <= 0x20 || c >= 0x7F || (c >= 'a' && c <= 'z') || (c == ':') != (i == keySize - 1))
            return false;
    }
    for (qsizetype i = 0; i < keySize; ++i)
        Scan.Bytes[i] = char(Key[i].unicode());
    Scan.Key = &Key;
    Scan.Size = keySize;
    Scan.Subject = commonKey && commonKey->Index == TCommonKeys::Subject;
    return true;
}

// Looks for the keys (those prepared by PrepareKeyScan, no two alike) over the header lines, one
// pass over the lines for all: only the lines that may matter are scanned, those whose first
// letter is a key's, or a C while the Content-Type's code page is not given. Decodes as
// TBlockParser does.
class TKeysFinder
{
public:
    TKeysFinder(const QByteArrayView *HeaderLines, qsizetype Count, const TKeyScan *Keys, qsizetype KeyCount,
                std::optional<int32_t> GivenCodePage)
        : FHeaderLines(HeaderLines), FCount(Count), FKeys(Keys), FKeyCount(KeyCount), FGivenCodePage(GivenCodePage)
    {}

    // The values of the keys into Values, the answers into Results. Other (for every key): a name
    // beyond ASCII names the Content-Type while its code page is given, left to TBlockParser.
    // Failed: the Content-Type's code page failed (for every key), or the key's values failed to
    // decode.
    void Find(QStringList *Values, TKeyLookup *Results)
    {
        TKeyLookup read = TKeyLookup::Failed;
        try {
            read = ReadLines();
        } catch (...) {
            read = TKeyLookup::Failed;
        }
        for (qsizetype k = 0; k < FKeyCount; ++k) {
            if (!FKeys[k].Key)
                continue;
            if (read == TKeyLookup::Done) {
                DecodeKey(k, Values[k], Results[k]);
            } else {
                Values[k].clear();
                Results[k] = read;
            }
        }
    }

private:
    // A field of a key: the key and where its lines start among the raw lines.
    struct TField
    {
        qsizetype Key;
        qsizetype First;
        TValueBytes Bytes;
    };
    // The field a line continues.
    enum class TCurrent { None, OfKey, OfContentType };
    // The first letters that start a field looked for: those of the keys, and the C of the
    // Content-Type while its code page is to be found.
    struct TLetters
    {
        quint64 Firsts[2] = {0, 0}; // the first letters of the keys, one bit each (all are printable ASCII)
        bool FindContentType = false;

        bool MayStartField(char upper) const
        {
            return ((Firsts[uchar(upper) >> 6] >> (upper & 63)) & 1) != 0 || (upper == 'C' && FindContentType);
        }
    };
    // What a name through its colon is.
    struct TNameMatch
    {
        qsizetype Key = -1;       // the key it names; -1 for none
        bool ContentType = false; // the Content-Type, whose code page is to be found
        bool Other = false;       // the Content-Type beyond ASCII while its code page is given
    };

    // Done, or Other; throws what the reading of the Content-Type throws.
    TKeyLookup ReadLines()
    {
        // Locals, which the loop keeps in registers.
        const TLetters letters = Letters();
        const QByteArrayView *const lines = FHeaderLines;
        const qsizetype count = FCount;
        TCurrent current = TCurrent::None;
        for (qsizetype i = 0; i < count; ++i) {
            if (!ReadLine(lines[i], letters, current))
                return TKeyLookup::Other;
        }
        // The code page is found even for absent keys: its failure fails every lookup.
        if (FGivenCodePage)
            FCodePage = *FGivenCodePage;
        else if (!FContentTypeLines.isEmpty())
            FCodePage =
                ContentTypeLinesCodePage(FContentTypeLines.constData(), FContentTypeLines.size(), FContentTypePlain);
        FPlainReadsUnchanged = TCharNkfConv::ReadsPlainAsciiUnchanged(FCodePage);
        return TKeyLookup::Done;
    }

    TLetters Letters() const
    {
        TLetters letters;
        letters.FindContentType = !FGivenCodePage;
        for (qsizetype k = 0; k < FKeyCount; ++k) {
            if (FKeys[k].Key) {
                const uchar first = uchar(FKeys[k].Bytes[0]);
                letters.Firsts[first >> 6] |= quint64(1) << (first & 63);
            }
        }
        return letters;
    }

    // False when the line leaves the lookup to TBlockParser. Current: the field the line
    // continues, and then the field the next line may continue.
    Q_ALWAYS_INLINE bool ReadLine(QByteArrayView whole, const TLetters &letters, TCurrent &current)
    {
        const char first = whole.isEmpty() ? '\0' : whole[0];
        if (IsBlank(first)) {
            ReadContinuation(whole, current);
            return true;
        }
        current = TCurrent::None;
        const char upper = UpperAscii(first);
        if (uchar(first) < 0x80 && !letters.MayStartField(upper))
            return true;
        const TLineScan scan = ScanLine(whole);
        if (scan.Colon < 0)
            return true;
        const QByteArrayView line = whole.first(scan.Size);
        const QByteArrayView name = line.first(scan.Colon + 1);
        const TNameMatch match = scan.Odd(0) ? MatchOtherName(name, upper) : MatchPlainName(name, upper);
        if (match.Other)
            return false;
        if (match.Key >= 0) {
            StartKeyField(match.Key, line, scan);
            current = TCurrent::OfKey;
        } else if (match.ContentType) {
            StartContentTypeField(line, scan);
            current = TCurrent::OfContentType;
        }
        return true;
    }

    Q_ALWAYS_INLINE void ReadContinuation(QByteArrayView whole, TCurrent current)
    {
        if (current == TCurrent::None)
            return;
        const TLineScan scan = ScanLine(whole);
        const QByteArrayView line = whole.first(scan.Size);
        if (current == TCurrent::OfKey) {
            FRaw.append(line);
            FFields.last().Bytes.Add(scan, 0);
            FFields.last().Bytes.Add(scan, TLineScan::AfterColon);
        } else {
            FContentTypeLines.append(line);
            FContentTypePlain = FContentTypePlain && !scan.Odd(0) && !scan.Odd(TLineScan::AfterColon);
        }
    }

    // A name of printable ASCII: a key's letters in either case.
    Q_ALWAYS_INLINE TNameMatch MatchPlainName(QByteArrayView name, char upper) const
    {
        TNameMatch match;
        for (qsizetype k = 0; match.Key < 0 && k < FKeyCount; ++k) {
            const TKeyScan &key = FKeys[k];
            bool same = key.Key && name.size() == key.Size;
            for (qsizetype b = 0; same && b < key.Size; ++b)
                same = UpperAscii(name[b]) == key.Bytes[b];
            if (same)
                match.Key = k;
        }
        if (match.Key < 0 && upper == 'C' && !FGivenCodePage) {
            const TCommonKey *found = FCommon.Find(name);
            match.ContentType = found && found->Index == TCommonKeys::ContentType;
        }
        return match;
    }

    // A name beyond ASCII, read in code page 932.
    TNameMatch MatchOtherName(QByteArrayView name, char upper) const
    {
        TNameMatch match;
        const QString text = UncommonKey(name, false);
        const TCommonKey *found = FCommon.FindText(text);
        match.ContentType = found && found->Index == TCommonKeys::ContentType;
        for (qsizetype k = 0; !match.ContentType && match.Key < 0 && k < FKeyCount; ++k) {
            if (FKeys[k].Key && text == *FKeys[k].Key)
                match.Key = k;
        }
        if (match.ContentType && FGivenCodePage) {
            // Unless this line's first letter is a C, the given code page was found without it.
            match.Other = upper != 'C';
            match.ContentType = false;
        }
        return match;
    }

    Q_ALWAYS_INLINE void StartKeyField(qsizetype key, QByteArrayView line, const TLineScan &scan)
    {
        FFields.append(TField{key, FRaw.size(), TValueBytes()});
        FFields.last().Bytes.Add(scan, TLineScan::AfterColon);
        const QByteArrayView value = line.sliced(scan.Colon + 1);
        FRaw.append(value);
    }

    void StartContentTypeField(QByteArrayView line, const TLineScan &scan)
    {
        FContentTypeLines.append(line.sliced(scan.Colon + 1));
        FContentTypePlain = FContentTypePlain && !scan.Odd(TLineScan::AfterColon);
    }

    // The values of the key K into Values, the answer into Result.
    void DecodeKey(qsizetype k, QStringList &Values, TKeyLookup &Result) const
    {
        Result = TKeyLookup::Done;
        try {
            const qsizetype count = FieldCount(k);
            if (count == 0)
                Values.clear();
            else if (FKeys[k].Subject)
                Values = SubjectValues(k, count);
            else
                Values = FieldValues(k, count);
        } catch (...) {
            Values.clear();
            Result = TKeyLookup::Failed;
        }
    }

    qsizetype FieldCount(qsizetype k) const
    {
        qsizetype count = 0;
        for (const TField &field : FFields)
            count += field.Key == k ? 1 : 0;
        return count;
    }

    // The lines of a field run to the next field's first line.
    qsizetype FieldEnd(qsizetype f) const { return f + 1 < FFields.size() ? FFields[f + 1].First : FRaw.size(); }

    QString FieldValue(qsizetype f, const TValueBytes &bytes) const
    {
        const qsizetype first = FFields[f].First;
        return DecodedValue(FRaw.constData() + first, FieldEnd(f) - first, FCodePage, FPlainReadsUnchanged, bytes);
    }

    // Every subject line, of every Subject field, makes one value.
    QStringList SubjectValues(qsizetype k, qsizetype count) const
    {
        TValueBytes bytes;
        QVarLengthArray<QByteArrayView, 8> lines;
        qsizetype only = -1;
        for (qsizetype f = 0; f < FFields.size(); ++f) {
            if (FFields[f].Key != k)
                continue;
            bytes.Add(FFields[f].Bytes);
            only = f;
            if (count > 1)
                lines.append(FRaw.constData() + FFields[f].First, FieldEnd(f) - FFields[f].First);
        }
        QStringList values(1);
        values.first() = count == 1
                             ? FieldValue(only, bytes)
                             : DecodedValue(lines.constData(), lines.size(), FCodePage, FPlainReadsUnchanged, bytes);
        return values;
    }

    QStringList FieldValues(qsizetype k, qsizetype count) const
    {
        QStringList values(count);
        QString *out = values.data();
        for (qsizetype f = 0; f < FFields.size(); ++f) {
            if (FFields[f].Key == k)
                *out++ = FieldValue(f, FFields[f].Bytes);
        }
        return values;
    }

    const TCommonKeys &FCommon = CommonKeys();
    const QByteArrayView *const FHeaderLines;
    const qsizetype FCount;
    const TKeyScan *const FKeys;
    const qsizetype FKeyCount;
    const std::optional<int32_t> FGivenCodePage;
    // The raw lines of the keys' fields (the first line of each from behind its colon), and
    // whose each field is and where its lines start among them; those of the Content-Type's
    // fields alike.
    QVarLengthArray<QByteArrayView, 8> FRaw;
    QVarLengthArray<TField, 4> FFields;
    QVarLengthArray<QByteArrayView, 4> FContentTypeLines;
    bool FContentTypePlain = true;
    int32_t FCodePage = TCharNkfConv::DetectCodePage;
    bool FPlainReadsUnchanged = false;
};

// ParseHeaderKey where TKeysFinder leaves the key: TBlockParser over the key alone.
bool ParseOtherKey(const QByteArrayView *HeaderLines, qsizetype Count, const QString &Key, QStringList &Values)
{
    Values.clear();
    try {
        // Only the key's entry is handed over.
        ParseBlockInto(HeaderLines, Count, false, &Key,
                       [&Values](const QString &, QStringList &&values) { Values = std::move(values); });
        return true;
    } catch (...) {
        Values.clear();
        return false;
    }
}

} // namespace

bool ParseHeaderKey(const QByteArrayView *HeaderLines, qsizetype Count, const QString &Key, QStringList &Values,
                    std::optional<int32_t> CodePage)
{
    const QString *const keys[] = {&Key};
    bool parsed = false;
    ParseHeaderKeys(HeaderLines, Count, keys, 1, &Values, &parsed, CodePage);
    return parsed;
}

void ParseHeaderKeys(const QByteArrayView *HeaderLines, qsizetype Count, const QString *const *Keys, qsizetype KeyCount,
                     QStringList *Values, bool *Parsed, std::optional<int32_t> CodePage)
{
    Q_ASSERT(KeyCount <= kMostKeysTogether);
    const TCommonKeys &common = CommonKeys();
    TKeyScan scans[kMostKeysTogether];
    bool scanned = false;
    for (qsizetype k = 0; k < KeyCount; ++k)
        scanned = PrepareKeyScan(common, *Keys[k], scans[k]) || scanned;
    TKeyLookup results[kMostKeysTogether];
    if (scanned)
        TKeysFinder(HeaderLines, Count, scans, KeyCount, CodePage).Find(Values, results);
    for (qsizetype k = 0; k < KeyCount; ++k) {
        if (scans[k].Key && results[k] != TKeyLookup::Other)
            Parsed[k] = results[k] == TKeyLookup::Done;
        else
            Parsed[k] = ParseOtherKey(HeaderLines, Count, *Keys[k], Values[k]);
    }
}

bool ParseContentHeaderLines(const QByteArrayView *HeaderLines, qsizetype Count, THeaderMap &Result)
{
    Result.clear();
    try {
        ParseBlock(HeaderLines, Count, true, nullptr, Result);
        return true;
    } catch (...) {
        Result.clear();
        return false;
    }
}

bool ParseContentHeaders(const QByteArrayView *HeaderLines, qsizetype Count, TContentHeaders &Result)
{
    Result = TContentHeaders();
    try {
        if (ParsePlainContentHeaders(HeaderLines, Count, Result))
            return true;
    } catch (...) {
        Result = TContentHeaders();
        return false;
    }
    return ParseContentHeadersInFull(HeaderLines, Count, Result);
}

bool ParseContentHeadersInFull(const QByteArrayView *HeaderLines, qsizetype Count, TContentHeaders &Result)
{
    Result = TContentHeaders();
    try {
        ParseBlockInto(
            HeaderLines, Count, true, nullptr,
            [&Result](const QString &key, QStringList &&values) { SetContentField(Result, key, std::move(values)); },
            &Result.CodePage);
        return true;
    } catch (...) {
        Result = TContentHeaders();
        return false;
    }
}

THeaderMap TContentHeaders::ToMap() const
{
    THeaderMap map;
    if (HasContentType)
        map.emplace(kHeaderContentType, ContentType);
    if (HasTransferEncoding)
        map.emplace(kHeaderContentTransferEncoding, TransferEncoding);
    if (HasDisposition)
        map.emplace(kHeaderContentDisposition, Disposition);
    return map;
}

QString GetCharsetName(const QString &ContentType)
{
    // The first "charset=" of the lower-cased text followed (after one optional quote) by
    // letters, digits, "-" or "_".
    const QStringView text(ContentType);
    const auto isNameChar = [](char16_t c) {
        return c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    static constexpr QStringView parameter = u"charset=";
    constexpr qsizetype length = parameter.size();
    for (qsizetype at = FindLowerCased(text, parameter, 0); at >= 0; at = FindLowerCased(text, parameter, at + 1)) {
        qsizetype start = at + length;
        if (start < text.size() && text[start] == QLatin1Char('"'))
            ++start;
        qsizetype end = start;
        while (end < text.size() && isNameChar(LowerCased(text[end])))
            ++end;
        if (end == start)
            continue;
        QString name(end - start, Qt::Uninitialized);
        for (qsizetype i = start; i < end; ++i)
            name[i - start] = QChar(LowerCased(text[i]));
        return name;
    }
    return QString();
}

namespace {

// CodePageFromContentType of a text that is not empty.
int32_t LookUpContentTypeCodePage(const QString &ContentType)
{
    constexpr int32_t detect = TCharNkfConv::DetectCodePage;
    const QString name = GetCharsetName(ContentType);
    if (name.isEmpty())
        return detect;
    int32_t codePage = StringUtility::TCodePage::GetInstance().GetCodePage(name);
    if (codePage == detect)
        codePage = StringUtility::TCodePage::GetCodePageFromString(ContentType);
    return codePage == 51932 ? 20932 : codePage;
}

} // namespace

int32_t CodePageFromContentType(const QString &ContentType)
{
    constexpr int32_t detect = TCharNkfConv::DetectCodePage;
    if (ContentType.isEmpty())
        return detect;
    thread_local TRecentLookups<QString, int32_t, 32> kept;
    if (const auto known = kept.Find([&ContentType](const QString &key) { return key == ContentType; }))
        return *known;
    const int32_t codePage = LookUpContentTypeCodePage(ContentType);
    if (ContentType.size() <= kKeptContentTypeSize)
        kept.Keep(ContentType, codePage);
    return codePage;
}

int32_t CodePageFromContentType(const QStringList &Values)
{
    return CodePageFromContentType(Values.join(QLatin1Char(' ')));
}

qsizetype IndexOfLowerCased(QStringView Text, QStringView Word, qsizetype From)
{
    return FindLowerCased(Text, Word, std::max<qsizetype>(From, 0));
}

QString BoundaryFromContentType(const QString &ContentType)
{
    static constexpr QStringView parameter = u"boundary=";
    const qsizetype found = FindLowerCased(ContentType, parameter, 0);
    if (found < 0)
        return QString();
    qsizetype start = found + parameter.size();
    const bool quoted = start < ContentType.size() && ContentType[start] == QLatin1Char('"');
    if (quoted)
        ++start;
    // A quoted value keeps its blanks; an unquoted one ends at a blank or tab too.
    const auto ends = [quoted](QChar c) {
        return c == QLatin1Char('"') || c == QLatin1Char(';') ||
               (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t')));
    };
    qsizetype end = start;
    while (end < ContentType.size() && !ends(ContentType[end]))
        ++end;
    return end > start ? ContentType.mid(start, end - start) : QString();
}

QString GetBoundaryParameter(THeaderMap &Headers)
{
    return BoundaryFromContentType(Headers[kHeaderContentType].join(QString()));
}

bool IsBase64Encoding(const QStringList &Values)
{
    return ContainsWord(Values, u"BASE64");
}

bool IsQuotedPrintableEncoding(const QStringList &Values)
{
    return ContainsWord(Values, u"QUOTED-PRINTABLE");
}

bool IsUUEncoding(const QStringList &Values)
{
    return ContainsWord(Values, u"X-UUENCODE");
}

namespace {

// Whether the text is the word (lower-case ASCII) with its ASCII letters in either case.
bool IsWordInEitherCase(QStringView text, std::string_view word)
{
    if (text.size() != qsizetype(word.size()))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const char letter = word[size_t(i)];
        if (unit != char16_t(letter) && !(letter >= 'a' && letter <= 'z' && unit == char16_t(letter - ('a' - 'A'))))
            return false;
    }
    return true;
}

} // namespace

TTransferEncodingKind TransferEncodingKind(const THeaderMap &Headers)
{
    const auto found = Headers.find(kHeaderContentTransferEncoding);
    return found == Headers.end() ? teNone : TransferEncodingKind(found->second);
}

TTransferEncodingKind TransferEncodingKind(const QStringList &values)
{
    if (values.size() == 1) {
        // The usual single value: shorter than the shortest word it holds none of them, and a word
        // as it stands is that word.
        const QString &value = values.front();
        if (value.size() < 6)
            return teNone;
        if (IsWordInEitherCase(value, "base64"))
            return teBase64;
        if (IsWordInEitherCase(value, "quoted-printable"))
            return teQuotedPrintable;
    }
    if (IsBase64Encoding(values))
        return teBase64;
    if (IsQuotedPrintableEncoding(values))
        return teQuotedPrintable;
    if (IsUUEncoding(values))
        return teUUEncode;
    return teNone;
}
