#include "shared/Cp932Encoder.h"

#include "shared/Codec.h"
#include "shared/MECSUtils.h"

#include <QString>

#include <unicode/uchar.h>

namespace Codec {

TCp932Encoder::TCp932Encoder()
    : FCodes(std::make_unique<std::atomic<quint16>[]>(0x10000)), FFixed(std::make_unique<std::atomic<quint16>[]>(0x10000))
{
    for (int unit = 0; unit < 0x10000; ++unit) {
        FCodes[unit].store(kUnknown, std::memory_order_relaxed);
        FFixed[unit].store(0, std::memory_order_relaxed);
    }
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
    FCodes[Unit].store(code, std::memory_order_relaxed);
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
    QByteArray result(2 * Text.size(), Qt::Uninitialized);
    char *const begin = result.data();
    char *out = begin;
    const bool ascii = FAsciiSame;
    for (const QChar c : Text) {
        if (c.unicode() < 0x80 && ascii) {
            *out++ = char(c.unicode());
            continue;
        }
        const quint16 unit = Fixed(c.unicode());
        if (unit == kOther)
            return MECSUtils::UTF16ToAnsi(MECSUtils::MecsMappingFix_UnicodeToCP932(Text.toString()), 932);
        out += Put(Code(char16_t(unit)), out);
    }
    result.truncate(out - begin);
    return result;
}

} // namespace Codec
