#pragma once
// Text to EUC-JP (code page 20932) bytes by a table of the BMP code units, each entry taken from
// the code page's converter (Codec::Encode) the first time the unit is met, so that each result is
// the converter's byte for byte. Text holding surrogates goes the converter's way whole. Safe on
// several threads: an entry is written whole, and only ever with the one value it can have.

#include <QByteArray>
#include <QStringView>

#include <atomic>
#include <memory>

namespace Codec {

class TEucJpEncoder
{
public:
    // A unit the table does not settle alone (the surrogates).
    static constexpr quint32 kOther = 0xFFFFFFFF;
    // A unit the converter writes no byte for (it leaves out default-ignorable characters).
    static constexpr quint32 kEmpty = 0x80000000;

    // The code of a single byte.
    static constexpr quint32 Single(char Byte) { return kEmpty | (1u << 24) | quint8(Byte); }

    // The table of the process, built on first use.
    static const TEucJpEncoder &Get();

    // Encode(Text, 20932).
    QByteArray Encode(QStringView Text) const;

    // The bytes of one unit as Encode gives them: the byte count in bits 24 to 30 (0 to 3, 0 being
    // kEmpty), the bytes in the low bits, the first one highest; kOther for surrogates.
    quint32 Code(char16_t Unit) const
    {
        const quint32 code = FCodes[Unit].load(std::memory_order_relaxed);
        return code != kUnknown ? code : LearnCode(Unit);
    }
    // The unit after the JIS X 0208 mapping fix (StringUtility::TUtility::MappingFixOut for 20932),
    // which changes a text without U+0000 and surrogates unit by unit. Not for those units.
    char16_t Fixed(char16_t Unit) const
    {
        const char16_t fixed = FFixed[Unit].load(std::memory_order_relaxed);
        return fixed != 0 ? fixed : LearnFixed(Unit);
    }

    // Whether each unit from U+0001 to U+007F is written as its own byte, fixed or not.
    bool AsciiSame() const { return FAsciiSame; }

    // Writes a code (not kOther) at Out; answers the bytes written.
    static int Put(quint32 Code, char *Out)
    {
        const int count = int((Code >> 24) & 0x7F);
        for (int k = 0; k < count; ++k)
            Out[k] = char(Code >> (8 * (count - 1 - k)));
        return count;
    }

    TEucJpEncoder(const TEucJpEncoder &) = delete;
    TEucJpEncoder &operator=(const TEucJpEncoder &) = delete;

private:
    TEucJpEncoder();

    // An entry of FCodes not taken yet; FFixed marks such entries 0, which no unit is fixed to.
    static constexpr quint32 kUnknown = 0;

    quint32 LearnCode(char16_t Unit) const;
    char16_t LearnFixed(char16_t Unit) const;

    std::unique_ptr<std::atomic<quint32>[]> FCodes;  // by unit
    std::unique_ptr<std::atomic<char16_t>[]> FFixed; // by unit
    bool FAsciiSame = false;
};

} // namespace Codec
