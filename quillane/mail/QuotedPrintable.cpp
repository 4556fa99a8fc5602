#include "quillane/mail/QuotedPrintable.h"

#include "shared/SysUtils.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace {

// The value of each byte as a hexadecimal digit (either case); -1 for the others.
constexpr std::array<qint8, 256> MakeHexValues()
{
    std::array<qint8, 256> values{};
    for (int b = 0; b < 256; ++b)
        values[size_t(b)] = qint8(Sys::HexDigitValue(char16_t(b)));
    return values;
}
constexpr std::array<qint8, 256> HexValues = MakeHexValues();

// The byte of each two hexadecimal digits, by the two bytes as one little-endian word (the first
// digit low); -1 where either is no hex digit.
constexpr std::array<qint16, 65536> MakeHexPairs()
{
    std::array<qint16, 65536> pairs{};
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            const int high = HexValues[size_t(first)];
            const int low = HexValues[size_t(second)];
            pairs[size_t(first | second << 8)] = qint16(high < 0 || low < 0 ? -1 : high * 16 + low);
        }
    return pairs;
}
// Made when first read: too many steps for a constant expression on some compilers.
const std::array<qint16, 65536> &HexPairs()
{
    static const std::array<qint16, 65536> pairs = MakeHexPairs();
    return pairs;
}

// The usual escapes, "=" and two hexadecimal digits each, in a row from At: their bytes (but
// CR) written to Out; answers where they end (At when there is none).
qsizetype EscapesEnd(QByteArrayView text, qsizetype at, char *&out)
{
    if (text.size() < 3)
        return at;
    const auto *const data = reinterpret_cast<const uchar *>(text.data());
    const uchar *p = data + at;
    const uchar *const last = data + text.size() - 2; // escapes start before it
    const std::array<qint16, 65536> &pairs = HexPairs();
    char *o = out;
    while (p < last && *p == '=') {
        // Negative when either digit is no hex digit.
        quint16 digits;
        std::memcpy(&digits, p + 1, 2);
        const int value = pairs[qFromLittleEndian(digits)];
        if (value < 0)
            break;
        p += 3;
        if (value != '\r')
            *o++ = char(value);
    }
    out = o;
    return p - data;
}

// Decodes Text into Begin, which has room for Text.size() bytes (the decoded bytes are never
// more); answers the bytes written.
qsizetype DecodeTo(QByteArrayView Text, char *const begin)
{
    char *out = begin;
    enum { Plain, First, Second } state = Plain;
    char first = 0;
    const qsizetype size = Text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = Text[i];
        switch (state) {
        case Plain:
            if (c != '=') {
                // The run up to the next "=" is copied as it stands.
                const void *mark = std::memchr(Text.data() + i, '=', size_t(size - i));
                const qsizetype end = mark ? static_cast<const char *>(mark) - Text.data() : size;
                std::memcpy(out, Text.data() + i, size_t(end - i));
                out += end - i;
                i = end - 1;
            } else if (const qsizetype escaped = EscapesEnd(Text, i, out); escaped > i) {
                i = escaped - 1;
            } else {
                // "=" with nothing but blanks, tabs or CR after it up to the line end is a soft
                // line break: the padding that transports add after it is no text.
                qsizetype end = i + 1;
                while (end < size && (Text[end] == ' ' || Text[end] == '\t' || Text[end] == '\r'))
                    ++end;
                if (end == size || Text[end] == '\n') {
                    i = end;
                    break;
                }
                state = First;
            }
            break;
        case First:
            if (c == '\n') {
                state = Plain;
            } else {
                first = c;
                state = Second;
            }
            break;
        case Second: {
            state = Plain;
            if (c == '\n')
                break;
            const int high = Sys::HexDigitValue(first);
            const int low = Sys::HexDigitValue(c);
            if (high >= 0 && low >= 0) {
                const char byte = char(high * 16 + low);
                if (byte != '\r')
                    *out++ = byte;
            }
            break;
        }
        }
    }
    return out - begin;
}

} // namespace

QByteArray DecodeQuotedPrintable(const QByteArray &Text)
{
    if (Text.isEmpty())
        return Text;
    QByteArray result(Text.size(), Qt::Uninitialized);
    result.truncate(DecodeTo(Text, result.data()));
    return result;
}

void AppendDecodedQuotedPrintable(QByteArrayView Text, QByteArray &Out)
{
    const qsizetype start = Out.size();
    Out.resize(start + Text.size());
    Out.resize(start + DecodeTo(Text, Out.data() + start));
}
