#pragma once
// Text to code page 932 bytes by a table of the BMP code units, each entry taken from the code
// page's converter (Codec::Encode) the first time the unit is met, so that each result is the
// converter's byte for byte. Text the table cannot settle unit by unit (surrogates; combining marks
// where they are composed first) goes the converter's way whole. Safe on several threads: an
// entry is written whole, and only ever with the one value it can have.

#include <QByteArray>
#include <QStringView>

#include <atomic>
#include <memory>

namespace Codec {

class TCp932Encoder
{
public:
    // A unit the table does not settle alone.
    static constexpr quint16 kOther = 0xFFFF;
    // A unit the converter writes no byte for (it leaves out default-ignorable characters).
    static constexpr quint16 kEmpty = 0xFFFE;

    // The table of the process, built on first use.
    static const TCp932Encoder &Get();

    // Encode(Text, 932).
    QByteArray Encode(QStringView Text) const;
    // StringUtility::TUtility::UnicodeToAnsi(Text, 932): up to the first U+0000, the CP932 mapping
    // fix applied and combining marks composed.
    QByteArray EncodeFixed(QStringView Text) const;

    // The bytes of one unit as Encode gives them: below 0x100 one byte, otherwise the lead byte
    // high and the trail byte low; kEmpty for none; kOther for surrogates.
    quint16 Code(char16_t Unit) const
    {
        const quint16 code = FCodes[Unit].load(std::memory_order_relaxed);
        return code != kUnknown ? code : LearnCode(Unit);
    }
    // The unit after the CP932 mapping fix; kOther where a text holding the unit is not fixed
    // unit by unit (U+0000, surrogates, combining marks), and for U+FFFF, which is kOther itself.
    quint16 Fixed(char16_t Unit) const
    {
        const quint16 fixed = FFixed[Unit].load(std::memory_order_relaxed);
        return fixed != 0 ? fixed : LearnFixed(Unit);
    }

    // Whether each unit from U+0001 to U+007F is written as its own byte, fixed or not.
    bool AsciiSame() const { return FAsciiSame; }

    // Writes a code (not kOther) at Out; answers the bytes written.
    static int Put(quint16 Code, char *Out)
    {
        if (Code < 0x100) {
            Out[0] = char(Code);
            return 1;
        }
        if (Code == kEmpty)
            return 0;
        Out[0] = char(Code >> 8);
        Out[1] = char(Code & 0xFF);
        return 2;
    }

    TCp932Encoder(const TCp932Encoder &) = delete;
    TCp932Encoder &operator=(const TCp932Encoder &) = delete;

private:
    TCp932Encoder();

    // An entry of FCodes not taken yet (no code of 932 starts with the byte FF); FFixed marks
    // such entries 0, which no unit is fixed to.
    static constexpr quint16 kUnknown = 0xFFFD;

    quint16 LearnCode(char16_t Unit) const;
    quint16 LearnFixed(char16_t Unit) const;

    std::unique_ptr<std::atomic<quint16>[]> FCodes; // by unit
    std::unique_ptr<std::atomic<quint16>[]> FFixed; // by unit
    bool FAsciiSame = false;
};

} // namespace Codec
