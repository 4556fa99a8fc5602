/*
 * Guesses the encoding of a byte buffer by running the checks in a fixed order. Empty and pure
 * seven-bit data are settled first, then a byte-order mark, then an ISO-2022-JP escape, and only
 * then the four scored tests for Shift_JIS, EUC-JP, UTF-8 and UTF-7. Each scored test walks the
 * bytes once, adds points to its own counter and answers whether no byte broke its rules.
 * SkipAscii lets every walk jump over seven-bit runs, sixteen bytes at a time where SSE2 is
 * available.
 */
#include "shared/EncodeDetect.h"

#include "shared/Exceptions.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace EncodeDetect {

namespace {

const quint8 *Bytes(QByteArrayView data)
{
    return reinterpret_cast<const quint8 *>(data.data());
}

bool InRange(quint8 b, quint8 low, quint8 high)
{
    return b >= low && b <= high;
}

// The first byte from i on that is above 7F (or an escape, with StopAtEscape); n when none is.
template <bool StopAtEscape = false>
qsizetype SkipAscii(const quint8 *p, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    // movemask gathers the high bit of each byte. With StopAtEscape, the equality mask also sets
    // that bit for 0x1B bytes, and countr_zero finds the first stop. Example: if only p[i+5] is
    // 0xC3, the mask is 0x20 and the answer is i+5.
    for (; n - i >= 16; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if constexpr (StopAtEscape)
            bytes = _mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x1B)));
        if (const unsigned stops = unsigned(_mm_movemask_epi8(bytes)))
            return i + std::countr_zero(stops);
    }
#endif
    // Covers the last fewer-than-sixteen bytes, or all of them without SSE2.
    while (i < n && p[i] <= 0x7F && (!StopAtEscape || p[i] != 0x1B))
        ++i;
    return i;
}

enum class SjisKind : quint8 { Ascii, Kana, Lead, None };

// What a byte is where a Shift_JIS character starts.
constexpr std::array<SjisKind, 256> kSjisKinds = [] {
    std::array<SjisKind, 256> kinds{};
    for (int b = 0; b < 256; ++b) {
        if (b <= 0x7F)
            kinds[size_t(b)] = SjisKind::Ascii;
        else if (b >= 0xA1 && b <= 0xDF)
            kinds[size_t(b)] = SjisKind::Kana;
        else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
            kinds[size_t(b)] = SjisKind::Lead;
        else
            kinds[size_t(b)] = SjisKind::None;
    }
    return kinds;
}();

// The second bytes of a Shift_JIS pair.
constexpr std::array<bool, 256> kSjisTrails = [] {
    std::array<bool, 256> trails{};
    for (int b = 0; b < 256; ++b)
        trails[size_t(b)] = (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    return trails;
}();

} // namespace

TBOMType BOMCheck(QByteArrayView Data, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieBOM))
        return btNone;
    const quint8 *p = Bytes(Data);
    const qsizetype n = Data.size();
    // The four-byte marks are tried first because the UTF-32LE mark begins with the UTF-16LE one.
    if (n >= 4) {
        if (p[0] == 0xFF && p[1] == 0xFE && p[2] == 0x00 && p[3] == 0x00)
            return bt32LE;
        if (p[0] == 0x00 && p[1] == 0x00 && p[2] == 0xFE && p[3] == 0xFF)
            return bt32BE;
    }
    if (n >= 2) {
        if (p[0] == 0xFF && p[1] == 0xFE)
            return bt16LE;
        if (p[0] == 0xFE && p[1] == 0xFF)
            return bt16BE;
    }
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return btUTF8;
    return btNone;
}

bool IsASCII(quint8 Value)
{
    return Value <= 0x7F;
}

bool IsUTF8(QByteArrayView Data, int &Score, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieUTF8))
        return false;
    const quint8 *p = Bytes(Data);
    const qsizetype n = Data.size();
    qsizetype i = 0;
    while (i < n) {
        const quint8 b = p[i];
        int following;
        if (b <= 0x7F) {
            i = SkipAscii(p, i + 1, n);
            continue;
        }
        // Any other byte above 7F, whether a bare continuation byte or F8 to FF, ends the test
        // with false.
        if (InRange(b, 0xC0, 0xDF))
            following = 1;
        else if (InRange(b, 0xE0, 0xEF))
            following = 2;
        else if (InRange(b, 0xF0, 0xF7))
            following = 3;
        else
            return false;
        // A character cut by the end of the data passes without points as long as the bytes
        // present are continuation bytes: the data may be the first part of a longer text.
        qsizetype k = 1;
        for (; k <= following && i + k < n; ++k)
            if (!InRange(p[i + k], 0x80, 0xBF))
                return false;
        // Example: data ending in E3 81 leaves k at 2, which is not past following, so the answer
        // is true.
        if (k <= following)
            return true;
        // A character's points equal its length, so a three-byte character adds 3.
        Score += following + 1;
        i += following + 1;
    }
    return true;
}

bool IsSJIS(QByteArrayView Data, int &Score, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieSJIS))
        return false;
    const quint8 *p = Bytes(Data);
    const qsizetype n = Data.size();
    // Each whole pair counts two points, added at every way out.
    int pairs = 0;
    // Every return goes through this lambda, so pairs read before a failing byte still reach
    // Score.
    const auto answer = [&](bool sjis) {
        Score += 2 * pairs;
        return sjis;
    };
    qsizetype i = 0;
    while (i < n) {
        const quint8 b = p[i];
        switch (kSjisKinds[b]) {
        case SjisKind::Lead:
            // A lead byte at the very end is taken as a cut character and accepted.
            if (i + 1 >= n)
                return answer(true);
            if (!kSjisTrails[p[i + 1]])
                return answer(false);
            ++pairs;
            i += 2;
            break;
        case SjisKind::Ascii: i = SkipAscii(p, i + 1, n); break;
        // A single-byte kana passes without points.
        case SjisKind::Kana: ++i; break;
        case SjisKind::None: return answer(false);
        }
    }
    return answer(true);
}

bool IsEUC(QByteArrayView Data, int &Score, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieEUC))
        return false;
    const quint8 *p = Bytes(Data);
    const qsizetype n = Data.size();
    qsizetype i = 0;
    // Score grows as each character completes, so points earned before a rejecting byte stay. Two
    // bytes from A1 to FE score 2, 8E with A1 to DF scores 2, and 8F with two bytes from A1 to FE
    // scores 3.
    while (i < n) {
        const quint8 b = p[i];
        if (b <= 0x7F) {
            i = SkipAscii(p, i + 1, n);
            continue;
        }
        if (InRange(b, 0xA1, 0xFE)) {
            if (i + 1 >= n)
                return true;
            if (!InRange(p[i + 1], 0xA1, 0xFE))
                return false;
            Score += 2;
            i += 2;
        } else if (b == 0x8E) {
            if (i + 1 >= n)
                return true;
            if (!InRange(p[i + 1], 0xA1, 0xDF))
                return false;
            Score += 2;
            i += 2;
        } else if (b == 0x8F) {
            if (i + 1 >= n)
                return true;
            if (!InRange(p[i + 1], 0xA1, 0xFE))
                return false;
            if (i + 2 >= n)
                return true;
            if (!InRange(p[i + 2], 0xA1, 0xFE))
                return false;
            Score += 3;
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

bool IsUTF7(QByteArrayView Data, int &Score, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieUTF7))
        return false;
    const quint8 *p = Bytes(Data);
    const qsizetype n = Data.size();
    bool inRun = false;
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = p[i];
        // These seven-bit characters, and any 8-bit byte, reject the data both inside and outside
        // a run.
        if (b > 0x7F || InRange(b, 0x21, 0x26) || b == 0x2A || InRange(b, 0x3B, 0x3E) || b == 0x40 ||
            InRange(b, 0x5B, 0x60) || InRange(b, 0x7B, 0x7E))
            return false;
        // Outside a run, other bytes pass without points. A '+' opens a run and is scored with it.
        // Example: "+AGE-" scores 8 for '+', A, G and E, while '-' closes the run unscored.
        if (!inRun) {
            if (b != '+')
                continue;
            inRun = true;
        } else if (b == '-') {
            inRun = false;
            continue;
        }
        const bool base64 =
            InRange(b, 'A', 'Z') || InRange(b, 'a', 'z') || InRange(b, '0', '9') || b == '+' || b == '/';
        if (!base64)
            return false;
        Score += 2;
    }
    return true;
}

bool IsJIS(QByteArrayView Data, TIgnoreEncodes Ignore)
{
    if (Ignore.Contains(ieJIS))
        return false;
    static constexpr const char *kSequences[] = {"\x1B(B", "\x1B(J",  "\x1B(I",      "\x1B$@",
                                                 "\x1B$B", "\x1B$(D", "\x1B&@\x1B$B"};
    const quint8 *p = Bytes(Data);
    const qsizetype n = Data.size();
    // SkipAscii<true> stops at escapes and at 8-bit bytes, so the loop visits only these. The
    // first 8-bit byte ends the search with false, and an escape matching no listed sequence is
    // stepped over.
    for (qsizetype i = SkipAscii<true>(p, 0, n); i < n; i = SkipAscii<true>(p, i + 1, n)) {
        if (p[i] > 0x7F)
            return false;
        const QByteArrayView rest = Data.sliced(i);
        for (const char *seq : kSequences)
            if (rest.startsWith(QByteArrayView(seq)))
                return true;
    }
    return false;
}

int CheckEncoding(QByteArrayView Data, TIgnoreEncodes Ignore)
{
    if (Data.isEmpty())
        return ENC_UNKNOWN;
    // Seven-bit data without an escape holds no mark and no JIS sequence and scores nothing as
    // Shift_JIS, EUC or UTF-8: only UTF-7 is left to test.
    const quint8 *p = Bytes(Data);
    if (SkipAscii<true>(p, 0, Data.size()) == Data.size()) {
        int utf7 = 0;
        // UTF-7 needs at least one scored byte, so seven-bit text without a '+' run stays unknown.
        return IsUTF7(Data, utf7, Ignore) && utf7 > 0 ? ENC_UTF7 : ENC_UNKNOWN;
    }
    // Every mark BOMCheck knows contains a byte above 7F, so this check is only reached when one
    // could be present.
    switch (BOMCheck(Data, Ignore)) {
    case btUTF8: return ENC_UTF8_BOM;
    case bt16LE: return ENC_UTF16LE;
    case bt16BE: return ENC_UTF16BE;
    case bt32LE: return ENC_UTF32LE;
    case bt32BE: return ENC_UTF32BE;
    case btNone: break;
    }
    if (IsJIS(Data, Ignore))
        return ENC_JIS;
    int sjis = 0;
    int euc = 0;
    int utf8 = 0;
    int utf7 = 0;
    const bool isSjis = IsSJIS(Data, sjis, Ignore);
    const bool isEuc = IsEUC(Data, euc, Ignore);
    const bool isUtf8 = IsUTF8(Data, utf8, Ignore);
    const bool isUtf7 = IsUTF7(Data, utf7, Ignore);
    // All comparisons are strict, so at most one branch matches, and a tie for the top score gives
    // ENC_UNKNOWN. A test that answered false still counts its points. Example: 82 A0 scores 2 as
    // Shift_JIS while the other three reject it with 0, giving ENC_SJIS.
    if (isEuc && euc > sjis && euc > utf8 && euc > utf7)
        return ENC_EUC;
    if (isSjis && sjis > euc && sjis > utf8 && sjis > utf7)
        return ENC_SJIS;
    if (isUtf8 && utf8 > sjis && utf8 > euc && utf8 > utf7)
        return ENC_UTF8;
    if (isUtf7 && utf7 > sjis && utf7 > euc && utf7 > utf8)
        return ENC_UTF7;
    return ENC_UNKNOWN;
}

int CheckEncoding(QIODevice &Stream, qint32 Size, TIgnoreEncodes Ignore)
{
    const qint64 streamSize = Stream.size();
    // A stream whose size is not positive is unknown without reading.
    if (streamSize <= 0)
        return ENC_UNKNOWN;
    // Reading starts at the beginning whatever the stream's position was.
    Stream.seek(0);
    // Example: Size 100 on a 40-byte stream falls back to all 40 bytes, while Size 10 reads 10.
    qint64 count =
        Size > 0 && Size <= streamSize ? Size : std::min<qint64>(streamSize, std::numeric_limits<qint32>::max());
    const QByteArray buffer = Stream.read(count);
    if (buffer.size() != count)
        throw EStreamError(QStringLiteral("ストリームの読み込みエラー"));
    return CheckEncoding(QByteArrayView(buffer), Ignore);
}

} // namespace EncodeDetect
