/*
 * Converts text between code pages, UTF-8, UTF-16 and UCS-4, and applies character-for-character
 * mapping fixes between the JIS X 0208, JIS X 0213, CP932 and Unicode forms. Code-page work goes
 * through Codec, with code page 0 resolved to DefaultAnsiCodePage, while UTF-8 to and from UCS-4
 * is done here by bit pattern. The mapping fixes share ReplaceUnits, which scans the units and
 * copies the text only when one changes. The Unicode-to-CP932 and Unicode-to-JIS X 0208 fixes both
 * finish with the JIS X 0213 to JIS X 0208 fix. NeedsMappingFix_JISX0208ToUnicode answers with
 * SSE2 scans, and AVX2 where the processor has it, before any copy is made. The tables at the end
 * relate code pages to font character sets and charset names.
 */
#include "shared/MECSUtils.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <bitset>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
// Set only for GCC-compatible x86-64 builds with SSE2; the AVX2 code is then compiled through a
// per-function target attribute and chosen at run time by HasAvx2, so the build itself needs no
// AVX2 flag.
#define MECS_MAPPING_AVX2 1
#include <immintrin.h>
#endif

namespace MECSUtils {

namespace {

// High surrogates are D800..DBFF and low ones DC00..DFFF; a high one followed by a low one is one
// code point above U+FFFF.
bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Replaces single UTF-16 units in 00A2..maxUnit by a table; the text is copied only when something
// changes.
template <typename Map>
QString ReplaceUnits(QString result, char16_t maxUnit, Map map)
{
    const qsizetype n = result.size();
    const QChar *src = result.constData();
    QChar *dst = nullptr;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i].unicode();
        // Units below U+00A2 or above maxUnit are never looked up, so maxUnit must be the highest
        // key of the map, and most text costs one or two comparisons per unit.
        if (c < 0xA2 || c > maxUnit)
            continue;
        const char16_t to = map(c);
        if (to == c)
            continue;
        if (dst == nullptr) {
            dst = result.data(); // detaches once, when shared
            // Reading continues from the detached buffer; its unread units equal those of the
            // shared one, and the units already passed are never read again.
            src = dst;
        }
        dst[i] = QChar(to);
    }
    // When nothing changed, the argument's buffer is returned as it came, still shared with the
    // caller's string.
    return result;
}

// Code points between the JIS X 0213 and JIS X 0208 forms; the text is walked as UCS-4 would
// be: lone surrogates are dropped and a text that starts with U+0000 becomes empty.
QString FixJisX0213(const QString &S, bool toJisX0208)
{
    if (S.isEmpty() || S.at(0).unicode() == 0)
        return QString();
    struct Pair
    {
        char32_t x0213;
        char32_t x0208;
    };
    // Each pair holds a JIS X 0213 form and the JIS X 0208 form it is exchanged with; the last JIS
    // X 0213 form is above U+FFFF, so in text it only appears as a surrogate pair.
    static constexpr Pair kPairs[] = {{0x525D, 0x5265}, {0x5861, 0x586B}, {0x9830, 0x982C}, {0x20B9F, 0x53F1}};
    // Most text holds no surrogate and none of the mapped characters: it comes back unchanged.
    {
        const char16_t *p = reinterpret_cast<const char16_t *>(S.constData());
        const char16_t *end = p + S.size();
        for (; p != end; ++p) {
            const char16_t c = *p;
            // Every mapped unit and every surrogate is at or above U+525D, so lower units are
            // passed over with one comparison.
            if (c < 0x525D)
                continue;
            // Any surrogate sends the text to the slow path, which both drops lone surrogates and
            // is the only place the pair for 0x20B9F is matched.
            if (c >= 0xD800 && c <= 0xDFFF)
                break;
            if (toJisX0208 ? (c == 0x525D || c == 0x5861 || c == 0x9830)
                           : (c == 0x5265 || c == 0x586B || c == 0x982C || c == 0x53F1))
                break;
        }
        if (p == end)
            return S;
    }
    QString result;
    result.reserve(S.size());
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = S.at(i).unicode();
        char32_t cp = c;
        // Example: D842 DF9F gives cp 0x20B9F, which becomes 0x53F1 when converting to the JIS X
        // 0208 form; a high surrogate with no low one after it is dropped.
        if (IsHighSurrogate(c)) {
            if (i + 1 < n && IsLowSurrogate(S.at(i + 1).unicode())) {
                cp = QChar::surrogateToUcs4(c, S.at(i + 1).unicode());
                ++i;
            } else {
                continue;
            }
        } else if (IsLowSurrogate(c)) {
            continue;
        }
        // The direction picks which member of a pair is looked for and which replaces it; the
        // first match ends the search.
        for (const Pair &pair : kPairs) {
            const char32_t from = toJisX0208 ? pair.x0213 : pair.x0208;
            if (cp == from) {
                cp = toJisX0208 ? pair.x0208 : pair.x0213;
                break;
            }
        }
        // A mapped value above U+FFFF is written back as a surrogate pair, so converting to the
        // JIS X 0213 form lengthens the text by one unit for each 0x53F1.
        if (cp >= 0x10000) {
            result.append(QChar::highSurrogate(cp));
            result.append(QChar::lowSurrogate(cp));
        } else {
            result.append(QChar(char16_t(cp)));
        }
    }
    // Dropped surrogates may leave U+0000 first, which ends the UCS-4 text at once.
    if (!result.isEmpty() && result.at(0).unicode() == 0)
        return QString();
    return result;
}

// Compose a base character with the combining marks after it where a precomposed character
// exists, as the code page 932 conversion does.
// The code units with a combining class other than 0, looked up once.
const std::bitset<0x10000> &CombiningUnits()
{
    // Built on the first call and kept: one bit per BMP unit, set for each unit from U+0300 up
    // whose canonical combining class is not 0.
    static const std::bitset<0x10000> units = [] {
        std::bitset<0x10000> marks;
        for (UChar32 c = 0x0300; c < 0x10000; ++c)
            if (u_getCombiningClass(c) != 0)
                marks.set(size_t(c));
        return marks;
    }();
    return units;
}

} // namespace

QString ComposeMarks(const QString &S)
{
    const std::bitset<0x10000> &marks = CombiningUnits();
    bool hasMark = false;
    // The bitset scan lets text with no combining mark come back as the same string without asking
    // ICU for its NFC data.
    for (QChar c : S)
        if (c.unicode() >= 0x0300 && marks.test(c.unicode())) {
            hasMark = true;
            break;
        }
    if (!hasMark)
        return S;
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(err);
    // When ICU cannot supply the NFC data, the text is returned uncomposed.
    if (U_FAILURE(err))
        return S;
    QString result;
    result.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t c = S.at(i).unicode();
        // A mark composes with whatever ends the result so far, so successive marks fold in one
        // after another; example: U+304B then U+3099 becomes U+304C.
        if (!result.isEmpty() && u_getCombiningClass(c) != 0) {
            const char16_t base = result.back().unicode();
            // A surrogate at the end of the result is never used as a base; the mark is appended
            // after it instead.
            if (!QChar::isSurrogate(base)) {
                const UChar32 composed = nfc->composePair(base, c);
                // Only composites in the BMP replace the base, as they fit in the one unit being
                // replaced; a negative value means no composite exists.
                if (composed >= 0 && composed < 0x10000) {
                    result.back() = QChar(char16_t(composed));
                    continue;
                }
            }
        }
        result.append(QChar(c));
    }
    return result;
}

QString MecsStretchElement(const QByteArray &S)
{
    // Each byte becomes the character of the same value, so 0xE9 gives U+00E9 and the length is
    // kept.
    return QString::fromLatin1(S);
}

QByteArray MecsShrinkElement(const QString &S)
{
    QByteArray result(S.size(), Qt::Uninitialized);
    // Only the low byte of each unit is kept: U+3042 gives 0x42, so MecsStretchElement undoes this
    // only for units up to U+00FF.
    for (qsizetype i = 0; i < S.size(); ++i)
        result[i] = char(S.at(i).unicode() & 0xFF);
    return result;
}

QByteArray MecsBytesOf(const QByteArray &S)
{
    QByteArray result = S;
    // The zero byte comes after all of S's own bytes, so zeros already inside S stay in the
    // result.
    result.append('\0');
    return result;
}

QByteArray MecsAnsiBytesOf(const QByteArray &S)
{
    return MecsBytesOf(S);
}

QByteArray MecsBytesOf(const QString &S)
{
    QByteArray result = Codec::Encode(S, 1200);
    // Two zero bytes form one zero UTF-16 unit as the end mark.
    result.append(2, '\0');
    return result;
}

QByteArray MecsWideBytesOf(const QString &S)
{
    return MecsBytesOf(S);
}

QByteArray MecsStringOf(const QByteArray &Bytes)
{
    const qsizetype zero = Bytes.indexOf('\0');
    return zero < 0 ? Bytes : Bytes.left(zero);
}

QByteArray MecsAnsiStringOf(const QByteArray &Bytes)
{
    return MecsStringOf(Bytes);
}

QString MecsWideStringOf(const QByteArray &Bytes)
{
    // The whole buffer is decoded before the cut, so the search is for a zero unit, not a zero
    // byte: a unit such as 0x3000, whose low byte is zero, does not end the text.
    QString text = Codec::Decode(Bytes, 1200);
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

quint16 MecsGetCodePage(const QByteArray &)
{
    return DefaultAnsiCodePage;
}

QString AnsiToUTF16(const QByteArray &S, quint16 CodePage)
{
    if (CodePage == 0)
        CodePage = MecsGetCodePage(S);
    // Empty bytes give empty text without calling Codec for any code page.
    if (S.isEmpty())
        return QString();
    return Codec::Decode(S, CodePage);
}

QByteArray UTF16ToAnsi(const QString &S, quint16 CodePage)
{
    if (CodePage == 0)
        CodePage = DefaultAnsiCodePage;
    QStringView text(S);
    // The text is cut at its first U+0000 before encoding, so a text starting with U+0000 encodes
    // to empty bytes.
    const qsizetype zero = S.indexOf(QChar(0));
    if (zero >= 0)
        text = text.left(zero);
    if (text.isEmpty())
        return QByteArray();
    if (CodePage == 932) {
        // When there is no U+0000 the original string is passed instead of a copy of the view;
        // only code page 932 composes marks first, so U+304B U+3099 is encoded as the one
        // character U+304C.
        const QString composed = ComposeMarks(zero < 0 ? S : text.toString());
        return Codec::Encode(composed, CodePage);
    }
    return Codec::Encode(text, CodePage);
}

UCS4String UTF16ToUTF32(const QString &S)
{
    UCS4String result;
    if (S.isEmpty())
        return result;
    // One extra slot for the end mark; surrogate pairs only make the count smaller.
    result.reserve(S.size() + 1);
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = S.at(i).unicode();
        // A high surrogate not followed by a low one is dropped by this continue, and a low one on
        // its own by the next check.
        if (IsHighSurrogate(c)) {
            if (i + 1 < n && IsLowSurrogate(S.at(i + 1).unicode())) {
                result.append(QChar::surrogateToUcs4(c, S.at(i + 1).unicode()));
                ++i;
            }
            continue;
        }
        if (IsLowSurrogate(c))
            continue;
        result.append(c);
    }
    // The end mark is appended even when every unit was a dropped surrogate, which gives {0}.
    result.append(0);
    return result;
}

QString UTF32ToUTF16(const UCS4String &S)
{
    // A first element 0 ends the text at once, so {0, 65} gives empty text.
    if (S.isEmpty() || S.first() == 0)
        return QString();
    qsizetype count = S.size();
    // Only one end mark is removed; zeros before it are copied as U+0000 units.
    if (S.last() == 0)
        --count;
    QString result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const UCS4Char value = S.at(i);
        if (value >= 0x10000) {
            // Values above U+10FFFF keep the bits that fit into a surrogate pair.
            const UCS4Char v = value - 0x10000;
            // Example: 0x1F600 gives v 0xF600, then D800 | 0x3D = D83D and DC00 | 0x200 = DE00;
            // 0x110000 gives D800 DC00, the same units as 0x10000.
            result.append(QChar(char16_t(0xD800 | ((v >> 10) & 0x3FF))));
            result.append(QChar(char16_t(0xDC00 | (v & 0x3FF))));
        } else {
            result.append(QChar(char16_t(value)));
        }
    }
    return result;
}

bool ConvertMultiByteToUnicode(quint16 CodePage, const QByteArray &S, QString &Result)
{
    bool ok = false;
    Result = Codec::Decode(S, CodePage == 0 ? DefaultAnsiCodePage : CodePage, &ok);
    // The result is cleared when Codec reports failure, so a caller never sees a partial
    // conversion.
    if (!ok)
        Result.clear();
    return ok;
}

bool ConvertUnicodeToMultiByte(quint16 CodePage, const QString &S, QByteArray &Result)
{
    bool ok = false;
    Result = Codec::Encode(S, CodePage == 0 ? DefaultAnsiCodePage : CodePage, &ok);
    if (!ok)
        Result.clear();
    return ok;
}

bool ConvertString(quint16 SrcCodePage, quint16 DstCodePage, const QByteArray &S, QByteArray &Result)
{
    // Result is cleared before either step, so it is also empty after a failure in the decoding
    // step.
    Result.clear();
    QString text;
    if (!ConvertMultiByteToUnicode(SrcCodePage, S, text))
        return false;
    if (!ConvertUnicodeToMultiByte(DstCodePage, text, Result)) {
        Result.clear();
        return false;
    }
    return true;
}

QByteArray AnsiToUTF8(const QByteArray &S, quint16 CodePage)
{
    if (CodePage == 0)
        CodePage = MecsGetCodePage(S);
    // UTF-8 input is returned as it is: not validated and not cut at a zero byte, unlike the path
    // through UTF-16 that other code pages take.
    if (CodePage == 65001)
        return S;
    // The round trip through UTF16ToAnsi means the output ends at the first U+0000 of the decoded
    // text.
    return UTF16ToAnsi(AnsiToUTF16(S, CodePage), 65001);
}

QByteArray UTF8ToAnsi(const QByteArray &S, quint16 CodePage)
{
    if (CodePage == 0)
        CodePage = DefaultAnsiCodePage;
    if (CodePage == 65001)
        return S;
    return UTF16ToAnsi(AnsiToUTF16(S, 65001), CodePage);
}

QString UTF8ToUTF16(const QByteArray &S)
{
    return AnsiToUTF16(S, 65001);
}

QByteArray UTF16ToUTF8(const QString &S)
{
    return UTF16ToAnsi(S, 65001);
}

UCS4String AnsiToUTF32(const QByteArray &S, quint16 CodePage)
{
    // The result carries the end mark, or is empty for empty bytes.
    return UTF16ToUTF32(AnsiToUTF16(S, CodePage));
}

QByteArray UTF32ToAnsi(const UCS4String &S, quint16 CodePage)
{
    return UTF16ToAnsi(UTF32ToUTF16(S), CodePage);
}

UCS4String UTF8ToUTF32(const QByteArray &S)
{
    UCS4String result;
    if (S.isEmpty())
        return result;
    result.reserve(S.size() + 1);
    const auto *p = reinterpret_cast<const uchar *>(S.constData());
    const qsizetype n = S.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar lead = p[i];
        if (lead < 0x80) {
            result.append(lead);
            ++i;
            continue;
        }
        if (lead < 0xC0) { // a continuation byte where a character should start
            ++i;
            continue;
        }
        // The length is 2 plus the count of 1 bits that follow the lead byte's first two, at most
        // 6: 0xC3 gives 2, 0xE3 gives 3, 0xF0 gives 4, and 0xFE or 0xFF give 6.
        int length = 2;
        while (length < 6 && (lead & (0x80 >> length)) != 0)
            ++length;
        // A sequence cut off by the end of the bytes ends the conversion; the characters before it
        // are kept and the end mark is still appended.
        if (i + length > n)
            break;
        // The lead keeps its low 7 - length bits and each further byte adds 6 bits: E3 81 82 gives
        // 0x03, then 0xC1, then 0x3042; the further bytes are used as they are, continuation bytes
        // or not.
        UCS4Char value = lead & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k)
            value = (value << 6) | (p[i + k] & 0x3F);
        result.append(value);
        i += length;
    }
    result.append(0);
    return result;
}

QByteArray UTF32ToUTF8(const UCS4String &S)
{
    QByteArray result;
    if (S.isEmpty())
        return result;
    result.reserve(S.size() * 3);
    // The loop stops before the last element, which is taken as the end mark whatever its value,
    // so {0x41} alone gives empty bytes.
    for (qsizetype i = 0; i + 1 < S.size(); ++i) {
        const UCS4Char v = S.at(i);
        int length;
        if (v < 0x80)
            length = 1;
        else if (v < 0x800)
            length = 2;
        else if (v <= 0xFFFF)
            length = 3;
        else if (v <= 0x1FFFFF)
            length = 4;
        else if (v <= 0x3FFFFFF)
            length = 5;
        else
            length = 6;
        if (length == 1) {
            result.append(char(v));
            continue;
        }
        // The lead byte starts with length 1 bits and a 0; the low byte of 0xFF00 >> length holds
        // them: 0xC0 for 2, 0xE0 for 3. Example 0x3042: length 3, lead 0xE0 | (0x3042 >> 12 &
        // 0x0F) = 0xE3, then 0x81 and 0x82.
        const uchar leadMark = uchar(0xFF00 >> length);
        result.append(char(leadMark | ((v >> (6 * (length - 1))) & (0x7F >> length))));
        for (int k = length - 2; k >= 0; --k)
            result.append(char(0x80 | ((v >> (6 * k)) & 0x3F)));
    }
    return result;
}

QString CodePointToUTF16(UCS4Char CodePoint)
{
    // Code point 0 gives empty text, as UTF32ToUTF16 reads a first 0 as the end.
    return UTF32ToUTF16(UCS4String{CodePoint, 0});
}

QByteArray CodePointToUTF8(UCS4Char CodePoint)
{
    // The added 0 is the end mark, so only CodePoint is encoded; CodePoint 0 gives one zero byte.
    return UTF32ToUTF8(UCS4String{CodePoint, 0});
}

void TrimNullTerm(QString &S)
{
    qsizetype n = S.size();
    while (n > 0 && S.at(n - 1).unicode() == 0)
        --n;
    S.truncate(n);
}

void TrimNullTerm(UCS4String &S)
{
    while (!S.isEmpty() && S.last() == 0)
        S.removeLast();
}

void TrimNullTerm(QByteArray &S)
{
    qsizetype n = S.size();
    while (n > 0 && S.at(n - 1) == '\0')
        --n;
    S.truncate(n);
}

QString MecsMappingFix_CP932ToUnicode(const QString &S)
{
    return S;
}

QString MecsMappingFix_JISX0208ToUnicode(const QString &S)
{
    // The copy shares S's buffer, so the rvalue overload allocates a separate buffer only when a
    // unit changes.
    return MecsMappingFix_JISX0208ToUnicode(QString(S));
}

QString MecsMappingFix_JISX0208ToUnicode(QString &&S)
{
    // 0x301C is the highest key in the table, so ReplaceUnits passes over every higher unit
    // without calling the map.
    return ReplaceUnits(std::move(S), 0x301C, [](char16_t c) -> char16_t {
        switch (c) {
        case 0x00A2: return 0xFFE0;
        case 0x00A3: return 0xFFE1;
        case 0x00AC: return 0xFFE2;
        case 0x2014: return 0x2015;
        case 0x2016: return 0x2225;
        case 0x203E: return 0xFFE3;
        case 0x2212: return 0xFF0D;
        case 0x301C: return 0xFF5E;
        default: return c;
        }
    });
}

#if defined(MECS_MAPPING_AVX2)
namespace {

// From At on, the groups of 64 units without a unit in 00A2..2212 or the unit 301C, sixteen
// units at a time: At is left on the first group with one, or behind the last whole group.
__attribute__((target("avx2"))) void SkipPlainGroups(const char16_t *Units, qsizetype Size, qsizetype &At)
{
    // The range test takes one subtraction and one saturating subtraction: chunk minus 0x00A2
    // wraps lower units to large values, and taking 0x2170 off with saturation leaves 0 only for
    // 00A2..2212. Example: 0x2014 gives 0x1F72, which saturates to 0; 0x3042 gives 0x2FA0 - 0x2170
    // = 0x0E30, no candidate.
    const __m256i base = _mm256_set1_epi16(0x00A2);
    const __m256i span = _mm256_set1_epi16(0x2212 - 0x00A2);
    const __m256i wave = _mm256_set1_epi16(short(0x301C));
    const __m256i zero = _mm256_setzero_si256();
    const auto candidates = [&](qsizetype From) __attribute__((target("avx2")))
    {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Units + From));
        const __m256i beyond = _mm256_subs_epu16(_mm256_sub_epi16(chunk, base), span);
        return _mm256_or_si256(_mm256_cmpeq_epi16(beyond, zero), _mm256_cmpeq_epi16(chunk, wave));
    };
    // At + 64 <= Size keeps each 32-byte load inside the text; the remainder is left to the
    // caller's loops.
    for (; At + 64 <= Size; At += 64) {
        const __m256i any = _mm256_or_si256(_mm256_or_si256(candidates(At), candidates(At + 16)),
                                            _mm256_or_si256(candidates(At + 32), candidates(At + 48)));
        if (!_mm256_testz_si256(any, any))
            return;
    }
}

// Asked on first use (which may come before the processor model is set at start-up).
bool HasAvx2()
{
    // The answer is worked out on the first call and kept for the rest of the run.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

} // namespace
#endif

bool NeedsMappingFix_JISX0208ToUnicode(QStringView S)
{
    // The units MecsMappingFix_JISX0208ToUnicode maps to another.
    const auto mapped = [](char16_t c) {
        switch (c) {
        case 0x00A2:
        case 0x00A3:
        case 0x00AC:
        case 0x2014:
        case 0x2016:
        case 0x203E:
        case 0x2212:
        case 0x301C: return true;
        default: return false;
        }
    };
    const char16_t *const units = S.utf16();
    const qsizetype size = S.size();
    qsizetype at = 0;
#if defined(__SSE2__)
    // Eight units at a time. A unit in 00A2..2212 or the unit 301C (every mapped unit, and few of
    // the other units of Japanese text) marks a block as a candidate, whose units are compared
    // with each mapped unit. Four blocks are tested together; the last units of a text of eight or
    // more are looked at as its last block, which overlaps the one before it.
    const auto candidates = [units](qsizetype from) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + from));
        const __m128i beyond =
            _mm_subs_epu16(_mm_sub_epi16(chunk, _mm_set1_epi16(0x00A2)), _mm_set1_epi16(0x2212 - 0x00A2));
        return _mm_or_si128(_mm_cmpeq_epi16(beyond, _mm_setzero_si128()),
                            _mm_cmpeq_epi16(chunk, _mm_set1_epi16(short(0x301C))));
    };
    const auto blockMapped = [units](qsizetype from) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + from));
        __m128i hit = _mm_setzero_si128();
        // The exact comparison is needed because the range test also lets through the many units
        // between the mapped ones.
        for (const char16_t unit : {0x00A2, 0x00A3, 0x00AC, 0x2014, 0x2016, 0x203E, 0x2212, 0x301C})
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(chunk, _mm_set1_epi16(short(unit))));
        return _mm_movemask_epi8(hit) != 0;
    };
#if defined(MECS_MAPPING_AVX2)
    // With AVX2 the groups of 64 units without a candidate are passed over first.
    const bool avx2 = HasAvx2();
#endif
    // Each pass range-tests 32 units as four 8-unit blocks and compares blocks exactly only when
    // one of them holds a candidate.
    for (; at + 32 <= size; at += 32) {
#if defined(MECS_MAPPING_AVX2)
        if (avx2) {
            // SkipPlainGroups may move at past the last whole 64-unit group; when fewer than 32
            // units remain, they go to the 8-unit loop.
            SkipPlainGroups(units, size, at);
            if (at + 32 > size)
                break;
        }
#endif
        const __m128i any = _mm_or_si128(_mm_or_si128(candidates(at), candidates(at + 8)),
                                         _mm_or_si128(candidates(at + 16), candidates(at + 24)));
        if (_mm_movemask_epi8(any) == 0)
            continue;
        for (qsizetype block = at; block < at + 32; block += 8) {
            if (blockMapped(block))
                return true;
        }
    }
    for (; at + 8 <= size; at += 8) {
        if (_mm_movemask_epi8(candidates(at)) != 0 && blockMapped(at))
            return true;
    }
    // At most 7 units remain; the last block re-reads some units already checked, which cannot
    // turn a correct false into true. A text shorter than 8 units falls through to the unit loop.
    if (at < size && size >= 8)
        return blockMapped(size - 8);
#endif
    for (; at < size; ++at) {
        if (mapped(units[at]))
            return true;
    }
    return false;
}

QString MecsMappingFix_UnicodeToCP932(const QString &S)
{
    // 0xFE63 is the highest key and bounds the scan; the JIS X 0213 step that follows drops lone
    // surrogates from any text that holds a surrogate.
    const QString fixed = ReplaceUnits(S, 0xFE63, [](char16_t c) -> char16_t {
        switch (c) {
        case 0x2011:
        case 0x2012:
        case 0x2013: return 0x002D;
        case 0x2014: return 0x2015;
        case 0x203E: return 0xFFE3;
        case 0x2212:
        case 0xFE58:
        case 0xFE63: return 0xFF0D;
        default: return c;
        }
    });
    return MecsMappingFix_JISX0213ToJISX0208(fixed);
}

QString MecsMappingFix_UnicodeToJISX0208(const QString &S)
{
    // 0xFFE2 is the highest key; U+2225, U+FF0D, U+FF5E and U+FFE0..FFE2 go back to the units
    // MecsMappingFix_JISX0208ToUnicode takes them from, while several dash-like units are folded
    // together.
    const QString fixed = ReplaceUnits(S, 0xFFE2, [](char16_t c) -> char16_t {
        switch (c) {
        case 0x2011:
        case 0x2012:
        case 0x2013: return 0x002D;
        case 0x2014: return 0x2015;
        case 0x203E: return 0xFFE3;
        case 0x2225: return 0x2016;
        case 0xFE58:
        case 0xFE63:
        case 0xFF0D: return 0x2212;
        case 0xFF5E: return 0x301C;
        case 0xFFE0: return 0x00A2;
        case 0xFFE1: return 0x00A3;
        case 0xFFE2: return 0x00AC;
        default: return c;
        }
    });
    return MecsMappingFix_JISX0213ToJISX0208(fixed);
}

QString MecsMappingFix_JISX0213ToJISX0208(const QString &S)
{
    return FixJisX0213(S, true);
}

QString MecsMappingFix_JISX0208ToJISX0213(const QString &S)
{
    return FixJisX0213(S, false);
}

namespace {

struct PageCharset
{
    quint16 codePage;
    quint8 charset;
};

// The code pages the system's charset information knows, with their font character sets.
constexpr PageCharset kFontCharsets[] = {
    {1252, 0},   {932, 128},  {949, 129},  {1361, 130}, {936, 134},  {950, 136}, {1253, 161}, {1254, 162},
    {1258, 163}, {1255, 177}, {1256, 178}, {1257, 186}, {1251, 204}, {874, 222}, {1250, 238},
};

} // namespace

quint8 CodePageToFontCharset(quint16 CodePage)
{
    for (const PageCharset &entry : kFontCharsets)
        if (entry.codePage == CodePage)
            return entry.charset;
    return 1; // DEFAULT_CHARSET
}

quint16 FontCharsetToCodePage(quint8 Charset)
{
    // Each charset appears once in the table, so a listed code page comes back from
    // CodePageToFontCharset followed by this; an unlisted charset gives DefaultAnsiCodePage.
    for (const PageCharset &entry : kFontCharsets)
        if (entry.charset == Charset)
            return entry.codePage;
    return DefaultAnsiCodePage;
}

bool IsFarEastCharSet(quint8 Charset)
{
    // These are the charsets the table pairs with code pages 932, 949, 1361, 936 and 950.
    return Charset == 128 || Charset == 129 || Charset == 130 || Charset == 134 || Charset == 136;
}

bool IsFarEastLCID(quint32 LCID)
{
    return LCID == 1028 || LCID == 1041 || LCID == 1042 || LCID == 2052 || LCID == 3076 || LCID == 4100;
}

TLeadBytes MecsGetLeadBytes(quint16 CodePage)
{
    if (CodePage == 0)
        CodePage = DefaultAnsiCodePage;
    return Codec::LeadBytes(CodePage);
}

QString MecsCodePageToCharset(quint16 CodePage)
{
    // Code page 20932 is looked up under the charset name of 51932; every other page goes to Codec
    // unchanged.
    return Codec::CodePageToWebCharset(CodePage == 20932 ? 51932 : CodePage);
}

quint16 MecsCharsetToCodepage(const QString &Charset)
{
    // An empty name gives 0 without a lookup, and Codec's unknown value is turned into 0, so 0 is
    // the only failure value.
    if (Charset.isEmpty())
        return 0;
    const quint16 codePage = Codec::CharsetToInternetCodePage(Charset);
    return codePage == Codec::UnknownCodePage ? 0 : codePage;
}

} // namespace MECSUtils
