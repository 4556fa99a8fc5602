#include "quillane/orders/PageEncoding.h"

#include "shared/Cp932Encoder.h"
#include "shared/EucJpEncoder.h"
#include "shared/SysUtils.h"
#include "shared/WidenAscii.h"

namespace Project {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// "&#xNNNN;" for a BMP unit.
char *PutReference(char *out, char16_t unit)
{
    for (const char r :
         {'&', '#', 'x', kHex[unit >> 12], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF], kHex[unit & 0xF], ';'})
        *out++ = r;
    return out;
}

// Room for a reference (eight bytes) and `perUnit` bytes for each of the `left` units after it.
void MakeRoom(QByteArray &bytes, char *&out, char *&end, qsizetype left, qsizetype perUnit)
{
    const qsizetype need = 8 + perUnit * left;
    if (end - out >= need)
        return;
    const qsizetype written = out - bytes.data();
    bytes.resize(written + need + left);
    out = bytes.data() + written;
    end = bytes.data() + bytes.size();
}

// Copies the units from `from` on as bytes while they are U+0001 to U+007F, eight at a time where
// it can; answers the index of the first unit not copied.
qsizetype CopyAscii(QStringView text, qsizetype from, char *&out)
{
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    const char16_t *s = Codec::NarrowAscii<0x01>(begin + from, end, out);
    while (s != end && *s != 0 && *s < 0x80)
        *out++ = char(*s++);
    return s - begin;
}

// What an encoder's step answers for a unit that is not ASCII: written, refused (the text is not
// settled unit by unit), or else the fixed unit to write as a reference.
constexpr char32_t kWritten = 0x110000;
constexpr char32_t kRefused = 0x110001;

// Text in a code page of at most MaxBytes bytes a unit: U+0000 dropped, ASCII copied as it is when
// the code page keeps it (Ascii), every other unit given to Step. False, Out untouched, when Step
// refuses a unit.
template <int MaxBytes, class TStep>
bool EncodeWithReferences(QStringView Text, QByteArray &Out, bool Ascii, TStep Step)
{
    // MaxBytes a unit but for references (eight bytes), for which room is made as they come.
    QByteArray bytes(MaxBytes * Text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    char *end = out + bytes.size();
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = Text[i].unicode();
        if (unit < 0x80 && Ascii) {
            if (unit != 0)
                *out++ = char(unit);
            i = CopyAscii(Text, i + 1, out) - 1;
            continue;
        }
        if (unit == 0)
            continue;
        const char32_t step = Step(unit, out);
        if (step == kRefused)
            return false;
        if (step == kWritten)
            continue;
        // The reference, and MaxBytes for each unit after it.
        MakeRoom(bytes, out, end, n - i - 1, MaxBytes);
        out = PutReference(out, char16_t(step));
    }
    bytes.truncate(out - bytes.data());
    Out = std::move(bytes);
    return true;
}

} // namespace

quint16 TPageEncoding::GetCodePage(int Index)
{
    switch (Index) {
    case 1: return 65001;
    case 2: return 20932;
    default: return 932;
    }
}

QString TPageEncoding::GetEncodingName(int Index)
{
    switch (Index) {
    case 0: return QStringLiteral("Shift_JIS");
    case 1: return QStringLiteral("UTF-8");
    case 2: return QStringLiteral("EUC-JP");
    default: return QString();
    }
}

QString TPageEncoding::GetEncodingNames()
{
    QString names;
    for (int i = 0; i < 3; ++i)
        names += GetEncodingName(i) + QStringLiteral("\r\n");
    return Sys::Trim(names);
}

bool TPageEncoding::EncodeShiftJis(QStringView Text, QByteArray &Out)
{
    const Codec::TCp932Encoder &encoder = Codec::TCp932Encoder::Get();
    return EncodeWithReferences<2>(Text, Out, encoder.AsciiSame(), [&encoder](char16_t unit, char *&out) {
        const quint16 fixed = encoder.Fixed(unit);
        if (fixed == Codec::TCp932Encoder::kOther)
            return kRefused;
        const quint16 code = encoder.Code(char16_t(fixed));
        // The converter writes "?" for what it cannot hold, and nothing for some characters.
        if (code != Codec::TCp932Encoder::kEmpty && (code != '?' || fixed == u'?')) {
            out += Codec::TCp932Encoder::Put(code, out);
            return kWritten;
        }
        return char32_t(fixed);
    });
}

bool TPageEncoding::EncodeEucJp(QStringView Text, QByteArray &Out)
{
    const Codec::TEucJpEncoder &encoder = Codec::TEucJpEncoder::Get();
    return EncodeWithReferences<3>(Text, Out, encoder.AsciiSame(), [&encoder](char16_t unit, char *&out) {
        if (QChar::isSurrogate(unit))
            return kRefused;
        const char16_t fixed = encoder.Fixed(unit);
        const quint32 code = encoder.Code(fixed);
        // The converter writes "?" for what it cannot hold, and nothing for some characters.
        if (code != Codec::TEucJpEncoder::kEmpty && (code != Codec::TEucJpEncoder::Single('?') || fixed == u'?')) {
            out += Codec::TEucJpEncoder::Put(code, out);
            return kWritten;
        }
        return char32_t(fixed);
    });
}

QByteArray TPageEncoding::EncodeUtf8(QStringView Text)
{
    QByteArray bytes(3 * Text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    char *end = out + bytes.size();
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = Text[i].unicode();
        if (c < 0x80) {
            if (c != 0)
                *out++ = char(c);
            i = CopyAscii(Text, i + 1, out) - 1;
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(Text[i + 1].unicode())) {
            const char32_t code = QChar::surrogateToUcs4(c, Text[i + 1].unicode());
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
            ++i;
        } else {
            MakeRoom(bytes, out, end, n - i - 1, 3);
            out = PutReference(out, 0xFFFD);
        }
    }
    bytes.truncate(out - bytes.data());
    return bytes;
}

} // namespace Project
