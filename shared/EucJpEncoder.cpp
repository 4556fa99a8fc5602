/*
 * Encodes UTF-16 text to EUC-JP through two per-unit tables, FCodes (packed bytes) and FFixed
 * (mapping-fix result), each entry learned from the converter or the fix on first lookup. Encode
 * writes packed codes with Put and hands the whole text to the converter on the first kOther.
 */
#include "shared/EucJpEncoder.h"

#include "shared/Codec.h"
#include "shared/MECSUtils.h"

#include <QString>

namespace Codec {

TEucJpEncoder::TEucJpEncoder()
    : FCodes(std::make_unique<std::atomic<quint32>[]>(0x10000)),
      FFixed(std::make_unique<std::atomic<char16_t>[]>(0x10000))
{
    for (int unit = 0; unit < 0x10000; ++unit) {
        FCodes[unit].store(kUnknown, std::memory_order_relaxed);
        FFixed[unit].store(0, std::memory_order_relaxed);
    }
    FAsciiSame = true;
    for (char16_t unit = 1; unit < 0x80; ++unit)
        FAsciiSame = FAsciiSame && Code(unit) == Single(char(unit)) && Fixed(unit) == unit;
}

const TEucJpEncoder &TEucJpEncoder::Get()
{
    static const TEucJpEncoder encoder;
    return encoder;
}

// The converter's bytes for the unit alone: it writes each unit but the surrogates on its own,
// whatever stands around it.
quint32 TEucJpEncoder::LearnCode(char16_t Unit) const
{
    quint32 code = kOther;
    if (!QChar::isSurrogate(Unit)) {
        const QByteArray bytes = Codec::Encode(QStringView(&Unit, 1), 20932);
        // Output of more than three bytes does not fit the packing, so such a unit also becomes
        // kOther.
        if (bytes.size() <= 3) {
            // Example: bytes 0xA4 0xA2 go 0x82000000, 0x820000A4, 0x8200A4A2; the kEmpty bit keeps
            // a zero-byte code from equalling kUnknown.
            code = kEmpty | (quint32(bytes.size()) << 24);
            for (const char b : bytes)
                code = (code & 0xFF000000) | ((code << 8) & 0x00FFFFFF) | quint8(b);
        }
    }
    FCodes[Unit].store(code, std::memory_order_relaxed);
    return code;
}

char16_t TEucJpEncoder::LearnFixed(char16_t Unit) const
{
    const QString to = MECSUtils::MecsMappingFix_UnicodeToJISX0208(QString(QChar(Unit)));
    // The fix keeps the length of such a text; U+0000 and surrogates are not asked for.
    const char16_t fixed = to.size() == 1 ? to.at(0).unicode() : Unit;
    // 0 marks an unlearned entry, so a result of 0 is never stored.
    if (fixed != 0)
        FFixed[Unit].store(fixed, std::memory_order_relaxed);
    return fixed;
}

QByteArray TEucJpEncoder::Encode(QStringView Text) const
{
    if (Text.isEmpty())
        return QByteArray();
    // At most three bytes per unit bound the buffer.
    QByteArray result(3 * Text.size(), Qt::Uninitialized);
    char *const begin = result.data();
    char *out = begin;
    for (const QChar c : Text) {
        const quint32 code = Code(c.unicode());
        if (code == kOther)
            return Codec::Encode(Text, 20932);
        out += Put(code, out);
    }
    result.truncate(out - begin);
    return result;
}

} // namespace Codec
