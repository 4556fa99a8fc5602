#include "shared/Base64.h"

#include "shared/Exceptions.h"

#include <QIODevice>

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BASE64_SIMD 1
#endif

namespace Base64 {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
constexpr char Pad = '=';
constexpr int LineLetters = 76;

// Value of each byte: 0-63 for letters, 64 for the padding letter, 0xFF for everything else.
constexpr std::array<unsigned char, 256> MakeValues()
{
    std::array<unsigned char, 256> values{};
    for (auto &v : values)
        v = 0xFF;
    for (int i = 0; i < 65; ++i)
        values[static_cast<unsigned char>(Alphabet[i])] = static_cast<unsigned char>(i);
    return values;
}
constexpr std::array<unsigned char, 256> Values = MakeValues();

// The bits of a data letter at each of the four places of a group, shifted into place; a
// padding letter or any other byte has the high bit instead.
constexpr quint32 NoData = 0x80000000u;

constexpr std::array<quint32, 256> MakeShifted(int shift)
{
    std::array<quint32, 256> bits{};
    for (int b = 0; b < 256; ++b)
        bits[size_t(b)] = Values[size_t(b)] < 64 ? quint32(Values[size_t(b)]) << shift : NoData;
    return bits;
}
constexpr std::array<quint32, 256> Shifted18 = MakeShifted(18);
constexpr std::array<quint32, 256> Shifted12 = MakeShifted(12);
constexpr std::array<quint32, 256> Shifted6 = MakeShifted(6);
constexpr std::array<quint32, 256> Shifted0 = MakeShifted(0);

// The 24 bits of four data letters; NoData set when one of them is none.
template <typename Unit>
quint32 GroupBits(const Unit *letters)
{
    const auto at = [letters](int i) { return static_cast<std::make_unsigned_t<Unit>>(letters[i]); };
    if constexpr (sizeof(Unit) > 1) {
        if ((at(0) | at(1) | at(2) | at(3)) > 0xFF)
            return NoData;
    }
    return Shifted18[at(0)] | Shifted12[at(1)] | Shifted6[at(2)] | Shifted0[at(3)];
}

template <typename Unit>
unsigned ValueOf(Unit unit)
{
    const auto code = static_cast<std::make_unsigned_t<Unit>>(unit);
    if constexpr (sizeof(Unit) > 1) {
        if (code > 0xFF)
            return 0xFF;
    }
    return Values[code];
}

// Appends the bytes of one group of up to four letters. Only the letters before the first "="
// carry data: n of them give n - 1 bytes (a group of four gives three).
void FlushGroup(const unsigned char (&group)[4], int count, char *&out)
{
    int letters = 0;
    while (letters < count && group[letters] != 64)
        ++letters;
    if (letters < 2)
        return;
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 6) | (i < letters ? group[i] : 0u);
    *out++ = static_cast<char>((bits >> 16) & 0xFF);
    if (letters >= 3)
        *out++ = static_cast<char>((bits >> 8) & 0xFF);
    if (letters >= 4)
        *out++ = static_cast<char>(bits & 0xFF);
}

// A decoder of whole blocks of data letters: decodes the letters from data[i] on while a full
// block of them lies ahead and the bytes fit before outEnd, stopping before the first block that
// holds anything else ("=", a line break, any other byte).
using BlockDecoder = void (*)(const char *data, qsizetype size, qsizetype &i, char *&out, const char *outEnd);

void NoBlocks(const char *, qsizetype, qsizetype &, char *&, const char *) {}

#if defined(BASE64_SIMD)

// Blocks of sixteen letters to their twelve bytes: the nibble tables flag every byte outside the
// 64 data letters (a byte is one when the entries of its low and its high nibble share no bit),
// the roll table turns a letter into its value, and two multiply-adds pack the values.
constexpr char kLutLo[16] = {0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                             0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A};
constexpr char kLutHi[16] = {0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                             0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10};
// What to add to a letter for its value, by its high nibble ("/" at 1).
constexpr char kLutRoll[16] = {0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0};
// The three bytes of each group of four values, in order.
constexpr char kPack[16] = {2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1};

__attribute__((target("ssse3"))) void Ssse3Blocks(const char *data, qsizetype size, qsizetype &i, char *&out,
                                                  const char *outEnd)
{
    const __m128i lutLo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kLutLo));
    const __m128i lutHi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kLutHi));
    const __m128i lutRoll = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kLutRoll));
    const __m128i pack = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kPack));
    const __m128i slash = _mm_set1_epi8(0x2F);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    // Sixteen bytes are stored for twelve.
    while (size - i >= 16 && outEnd - out >= 16) {
        const __m128i letters = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i hiNibbles = _mm_and_si128(_mm_srli_epi32(letters, 4), nibble);
        const __m128i loNibbles = _mm_and_si128(letters, nibble);
        const __m128i flags = _mm_and_si128(_mm_shuffle_epi8(lutLo, loNibbles), _mm_shuffle_epi8(lutHi, hiNibbles));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(flags, _mm_setzero_si128())) != 0xFFFF)
            return;
        const __m128i roll = _mm_shuffle_epi8(lutRoll, _mm_add_epi8(_mm_cmpeq_epi8(letters, slash), hiNibbles));
        const __m128i values = _mm_add_epi8(letters, roll);
        // 00aaaaaa 00bbbbbb ... to aaaaaabb bbbbcccc ccdddddd per group.
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(groups, pack));
        out += 12;
        i += 16;
    }
}

__attribute__((target("avx2"))) void Avx2Blocks(const char *data, qsizetype size, qsizetype &i, char *&out,
                                                const char *outEnd)
{
    const __m128i lutLo128 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kLutLo));
    const __m128i lutHi128 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kLutHi));
    const __m128i lutRoll128 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kLutRoll));
    const __m128i pack128 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kPack));
    const __m256i lutLo = _mm256_broadcastsi128_si256(lutLo128);
    const __m256i lutHi = _mm256_broadcastsi128_si256(lutHi128);
    const __m256i lutRoll = _mm256_broadcastsi128_si256(lutRoll128);
    const __m256i pack = _mm256_broadcastsi128_si256(pack128);
    // The twelve bytes of each half side by side.
    const __m256i gather = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    const __m256i slash = _mm256_set1_epi8(0x2F);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // Thirty-two bytes are stored for twenty-four.
    while (size - i >= 32 && outEnd - out >= 32) {
        const __m256i letters = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i));
        const __m256i hiNibbles = _mm256_and_si256(_mm256_srli_epi32(letters, 4), nibble);
        const __m256i loNibbles = _mm256_and_si256(letters, nibble);
        const __m256i flags =
            _mm256_and_si256(_mm256_shuffle_epi8(lutLo, loNibbles), _mm256_shuffle_epi8(lutHi, hiNibbles));
        if (!_mm256_testz_si256(flags, flags))
            break;
        const __m256i roll =
            _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(_mm256_cmpeq_epi8(letters, slash), hiNibbles));
        const __m256i values = _mm256_add_epi8(letters, roll);
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, pack), gather);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), packed);
        out += 24;
        i += 32;
    }
    // A last block of sixteen.
    Ssse3Blocks(data, size, i, out, outEnd);
}

#endif

BlockDecoder BestBlockDecoder()
{
#if defined(BASE64_SIMD)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return Avx2Blocks;
    if (__builtin_cpu_supports("ssse3"))
        return Ssse3Blocks;
#endif
    return NoBlocks;
}

// Chosen on first use (not at static initialisation, which another file's may precede).
BlockDecoder BestBlocks()
{
    static const BlockDecoder blocks = BestBlockDecoder();
    return blocks;
}

// Decodes the units into Out, which has room for DecodedRoom(size) bytes; answers the bytes
// written. Blocks decodes runs of whole blocks of data letters (bytes only).
template <typename Unit>
qsizetype DecodeUnitsTo(const Unit *data, qsizetype size, char *const begin, BlockDecoder blocks = NoBlocks)
{
    char *out = begin;
    const char *const outEnd = begin + TBase64::DecodedRoom(size);
    unsigned char group[4];
    int count = 0;
    qsizetype i = 0;
    while (i < size) {
        // At the start of a group, four data letters in a row (the usual case) give three bytes
        // at once; anything else (a "=", a line break, any other character) goes one at a time.
        if (count == 0) {
            if constexpr (sizeof(Unit) == 1)
                blocks(data, size, i, out, outEnd);
            while (size - i >= 4) {
                const quint32 bits = GroupBits(data + i);
                if (bits & NoData)
                    break;
                out[0] = static_cast<char>(bits >> 16);
                out[1] = static_cast<char>((bits >> 8) & 0xFF);
                out[2] = static_cast<char>(bits & 0xFF);
                out += 3;
                i += 4;
            }
            if (i == size)
                break;
        }
        const unsigned value = ValueOf(data[i++]);
        if (value > 64)
            continue;
        group[count++] = static_cast<unsigned char>(value);
        if (count == 4) {
            FlushGroup(group, 4, out);
            count = 0;
        }
    }
    // An incomplete last group gives what its letters hold.
    if (count > 0)
        FlushGroup(group, count, out);
    return out - begin;
}

template <typename Unit>
QByteArray DecodeUnits(const Unit *data, qsizetype size, BlockDecoder blocks = NoBlocks)
{
    // Written straight into a buffer of the largest size.
    QByteArray result(TBase64::DecodedRoom(size), Qt::Uninitialized);
    result.truncate(DecodeUnitsTo(data, size, result.data(), blocks));
    return result;
}

bool IsLeadByte932(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace

QByteArray TBase64::Encode(const QByteArray &S, bool Format)
{
    QByteArray out;
    if (S.isEmpty())
        return out;
    const auto *data = reinterpret_cast<const unsigned char *>(S.constData());
    const qsizetype size = S.size();
    const qsizetype groups = (size + 2) / 3;
    out.reserve(groups * 4 + (Format ? groups / 19 * 2 : 0));

    int lineLetters = 0;
    for (qsizetype i = 0; i < size; i += 3) {
        const qsizetype left = size - i;
        quint32 bits = quint32(data[i]) << 16;
        if (left > 1)
            bits |= quint32(data[i + 1]) << 8;
        if (left > 2)
            bits |= data[i + 2];
        out.append(Alphabet[(bits >> 18) & 0x3F]);
        out.append(Alphabet[(bits >> 12) & 0x3F]);
        out.append(left > 1 ? Alphabet[(bits >> 6) & 0x3F] : Pad);
        out.append(left > 2 ? Alphabet[bits & 0x3F] : Pad);
        if (Format) {
            lineLetters += 4;
            if (lineLetters > LineLetters - 1) {
                out.append("\r\n", 2);
                lineLetters = 0;
            }
        }
    }
    return out;
}

QByteArray TBase64::Encode(QIODevice &Stream)
{
    if (!Stream.isReadable())
        throw EStreamError(QStringLiteral("ストリームの読み込みエラー"));
    if (!Stream.isSequential() && !Stream.seek(0))
        throw EStreamError(QStringLiteral("ストリームの読み込みエラー"));
    return Encode(Stream.readAll(), false);
}

QByteArray TBase64::Decode(const QByteArray &S)
{
    return DecodeUnits(S.constData(), S.size(), BestBlocks());
}

void TBase64::DecodeAppend(QByteArrayView S, QByteArray &Out)
{
    const qsizetype start = Out.size();
    Out.resize(start + DecodedRoom(S.size()));
    Out.resize(start + DecodeUnitsTo(S.data(), S.size(), Out.data() + start, BestBlocks()));
}

qsizetype TBase64::DecodeTo(QByteArrayView S, char *Out)
{
    // A short text of whole groups of data letters, the last one perhaps padded with one or two
    // "=" (an encoded word, say), group by group without the block decoders' setup.
    const qsizetype size = S.size();
    if (size > 0 && size <= 64 && size % 4 == 0) {
        const auto *letters = reinterpret_cast<const uchar *>(S.data());
        const uchar *const last = letters + size - 4;
        char *out = Out;
        for (; letters != last; letters += 4) {
            const quint32 bits = GroupBits(letters);
            if (bits & NoData)
                return DecodeUnitsTo(S.data(), size, Out, BestBlocks());
            out[0] = static_cast<char>(bits >> 16);
            out[1] = static_cast<char>((bits >> 8) & 0xFF);
            out[2] = static_cast<char>(bits & 0xFF);
            out += 3;
        }
        const quint32 two = Shifted18[last[0]] | Shifted12[last[1]];
        const quint32 three = two | Shifted6[last[2]];
        if (!(three & NoData) && last[3] == Pad) {
            out[0] = static_cast<char>(three >> 16);
            out[1] = static_cast<char>((three >> 8) & 0xFF);
            return out + 2 - Out;
        }
        if (!(two & NoData) && last[2] == Pad && last[3] == Pad) {
            out[0] = static_cast<char>(two >> 16);
            return out + 1 - Out;
        }
        const quint32 four = three | Shifted0[last[3]];
        if (!(four & NoData)) {
            out[0] = static_cast<char>(four >> 16);
            out[1] = static_cast<char>((four >> 8) & 0xFF);
            out[2] = static_cast<char>(four & 0xFF);
            return out + 3 - Out;
        }
    }
    return DecodeUnitsTo(S.data(), size, Out, BestBlocks());
}

bool TBase64::KernelAvailable(TDecodeKernel Kernel)
{
#if defined(BASE64_SIMD)
    __builtin_cpu_init();
#endif
    switch (Kernel) {
    case TDecodeKernel::Scalar: return true;
#if defined(BASE64_SIMD)
    case TDecodeKernel::Ssse3: return __builtin_cpu_supports("ssse3");
    case TDecodeKernel::Avx2: return __builtin_cpu_supports("avx2");
#endif
    default: return false;
    }
}

QByteArray TBase64::DecodeWithKernel(QByteArrayView S, TDecodeKernel Kernel)
{
    BlockDecoder blocks = NoBlocks;
#if defined(BASE64_SIMD)
    if (Kernel == TDecodeKernel::Ssse3)
        blocks = Ssse3Blocks;
    else if (Kernel == TDecodeKernel::Avx2)
        blocks = Avx2Blocks;
#endif
    if (!KernelAvailable(Kernel))
        blocks = NoBlocks;
    return DecodeUnits(S.data(), S.size(), blocks);
}

void TBase64::Decode(QIODevice &Stream, const QByteArray &S)
{
    const QByteArray bytes = Decode(S);
    if (bytes.isEmpty())
        return;
    if (Stream.write(bytes) != bytes.size())
        throw EStreamError(QStringLiteral("ストリームの書き込みエラー"));
}

QByteArray TBase64::Decode(const QString &S)
{
    // Any character above U+00FF is skipped inside DecodeUnits; U+0080 to U+00FF are not
    // alphabet letters either.
    return DecodeUnits(S.utf16(), S.size());
}

bool TBase64::IsKanji(const SJISString &S, int Index)
{
    const qsizetype target = qsizetype(Index) - 1;
    if (target < 0 || target >= S.size())
        return false;
    const auto *data = reinterpret_cast<const unsigned char *>(S.constData());
    qsizetype i = 0;
    while (i < target) {
        if (IsLeadByte932(data[i])) {
            if (i + 1 == target)
                return true; // trail byte
            i += 2;
        } else {
            ++i;
        }
    }
    return IsLeadByte932(data[target]);
}

} // namespace Base64
