#include "shared/Base64.h"

#include "shared/Exceptions.h"

#include <QIODevice>

#include <array>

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

// Decodes the units into Out, which has room for size / 4 * 3 + 3 bytes; answers the bytes written.
template <typename Unit>
qsizetype DecodeUnitsTo(const Unit *data, qsizetype size, char *const begin)
{
    char *out = begin;
    unsigned char group[4];
    int count = 0;
    qsizetype i = 0;
    while (i < size) {
        // At the start of a group, four data letters in a row (the usual case) give three bytes
        // at once; anything else (a "=", a line break, any other character) goes one at a time.
        if (count == 0) {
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

// Four letters give at most three bytes.
qsizetype DecodedRoom(qsizetype letters)
{
    return letters / 4 * 3 + 3;
}

template <typename Unit>
QByteArray DecodeUnits(const Unit *data, qsizetype size)
{
    // Written straight into a buffer of the largest size.
    QByteArray result(DecodedRoom(size), Qt::Uninitialized);
    result.truncate(DecodeUnitsTo(data, size, result.data()));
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
    return DecodeUnits(S.constData(), S.size());
}

void TBase64::DecodeAppend(QByteArrayView S, QByteArray &Out)
{
    const qsizetype start = Out.size();
    Out.resize(start + DecodedRoom(S.size()));
    Out.resize(start + DecodeUnitsTo(S.data(), S.size(), Out.data() + start));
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
