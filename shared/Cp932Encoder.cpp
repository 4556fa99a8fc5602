#include "shared/Cp932Encoder.h"

#include "shared/Codec.h"
#include "shared/MECSUtils.h"
#include "shared/WidenAscii.h"

#include <QString>

#include <unicode/uchar.h>

namespace Codec {

TCp932Encoder::TCp932Encoder()
    : FCodes(std::make_unique<std::atomic<quint16>[]>(0x10000)),
      FFixed(std::make_unique<std::atomic<quint16>[]>(0x10000)),
      FFixedBytes(std::make_unique<std::atomic<quint32>[]>(0x10000))
{
    // The tables start as zeros, their marks of an entry not taken yet.
    FAsciiSame = true;
    for (char16_t unit = 1; unit < 0x80; ++unit)
        FAsciiSame = FAsciiSame && Code(unit) == unit && Fixed(unit) == unit;
}

const TCp932Encoder &TCp932Encoder::Get()
{
    static const TCp932Encoder encoder;
    return encoder;
}

// The converter's bytes for the unit alone: it writes each unit but the surrogates on its own,
// whatever stands around it.
quint16 TCp932Encoder::LearnCode(char16_t Unit) const
{
    quint16 code = kOther;
    if (!QChar::isSurrogate(Unit)) {
        const QByteArray bytes = Codec::Encode(QStringView(&Unit, 1), 932);
        const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
        if (bytes.isEmpty())
            code = kEmpty; // default-ignorable characters are left out
        else if (bytes.size() == 1)
            code = b[0];
        else if (bytes.size() == 2 && b[0] != 0)
            code = quint16((b[0] << 8) | b[1]);
        if (code == kUnknown || (bytes.size() == 2 && code == kEmpty))
            code = kOther;
    }
    FCodes[Unit].store(quint16(code ^ kUnknown), std::memory_order_relaxed);
    return code;
}

// The CP932 mapping fix changes a text without U+0000 and surrogates unit by unit; a unit it turns
// into a combining mark (composed with what stands before it) is not settled alone.
quint16 TCp932Encoder::LearnFixed(char16_t Unit) const
{
    quint16 fixed = kOther;
    if (Unit != 0 && !QChar::isSurrogate(Unit)) {
        const QString to = MECSUtils::MecsMappingFix_UnicodeToCP932(QString(QChar(Unit)));
        const char16_t t = to.size() == 1 ? to.at(0).unicode() : 0;
        if (t != 0 && t != kOther && !QChar::isSurrogate(t) && u_getCombiningClass(t) == 0)
            fixed = t;
    }
    FFixed[Unit].store(fixed, std::memory_order_relaxed);
    return fixed;
}

quint32 TCp932Encoder::LearnFixedBytes(char16_t Unit) const
{
    const quint16 fixed = Fixed(Unit);
    quint32 bytes = kOtherBytes;
    if (fixed != kOther) {
        char out[2] = {0, 0};
        const int count = Put(Code(char16_t(fixed)), out);
        bytes = uchar(out[0]) | quint32(uchar(out[1])) << 8 | 1u << 16 | quint32(count) << 24;
    }
    FFixedBytes[Unit].store(bytes, std::memory_order_relaxed);
    return bytes;
}

QByteArray TCp932Encoder::Encode(QStringView Text) const
{
    if (Text.isEmpty())
        return QByteArray();
    QByteArray result(2 * Text.size(), Qt::Uninitialized);
    char *const begin = result.data();
    char *out = begin;
    for (const QChar c : Text) {
        const quint16 code = Code(c.unicode());
        if (code == kOther)
            return Codec::Encode(Text, 932);
        out += Put(code, out);
    }
    result.truncate(out - begin);
    return result;
}

QByteArray TCp932Encoder::EncodeFixed(QStringView Text) const
{
    const qsizetype zero = Text.indexOf(QChar(0));
    if (zero >= 0)
        Text = Text.first(zero);
    if (Text.isEmpty())
        return QByteArray();
    // Eight bytes of room past the longest result for the runs of ASCII written eight at a time.
    QByteArray result(2 * Text.size() + 8, Qt::Uninitialized);
    char *const begin = result.data();
    char *out = begin;
    const char16_t *s = Text.utf16();
    const char16_t *const end = s + Text.size();
    const bool ascii = FAsciiSame;
    while (s < end) {
        if (*s >= 0x80) {
            s = PutFixedRun(s, end, out);
            if (s == end)
                break;
            if (*s >= 0x80)
                return MECSUtils::UTF16ToAnsi(MECSUtils::MecsMappingFix_UnicodeToCP932(Text.toString()), 932);
            continue;
        }
        if (ascii) {
            s = NarrowAscii<u'\x01'>(s, end, out);
            if (s == end || *s >= 0x80)
                continue;
            *out++ = char(*s++);
            continue;
        }
        const quint32 bytes = FixedBytes(*s++);
        if (bytes == kOtherBytes)
            return MECSUtils::UTF16ToAnsi(MECSUtils::MecsMappingFix_UnicodeToCP932(Text.toString()), 932);
        out += PutBytes(bytes, out);
    }
    result.truncate(out - begin);
    return result;
}

} // namespace Codec
