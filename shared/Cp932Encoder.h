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
        const quint16 stored = FCodes[Unit].load(std::memory_order_relaxed);
        return stored != 0 ? quint16(stored ^ kUnknown) : LearnCode(Unit);
    }
    // The unit after the CP932 mapping fix; kOther where a text holding the unit is not fixed
    // unit by unit (U+0000, surrogates, combining marks), and for U+FFFF, which is kOther itself.
    quint16 Fixed(char16_t Unit) const
    {
        const quint16 fixed = FFixed[Unit].load(std::memory_order_relaxed);
        return fixed != 0 ? fixed : LearnFixed(Unit);
    }

    // The bytes EncodeFixed writes for a unit (Code(Fixed(Unit))) packed for PutBytes: the first
    // byte in bits 0-7, the second in bits 8-15, bit 16 set, their count (0 to 2) in bits 24-25;
    // kOtherBytes where Fixed is kOther.
    static constexpr quint32 kOtherBytes = 0xFFFFFFFF;
    quint32 FixedBytes(char16_t Unit) const
    {
        const quint32 bytes = FFixedBytes[Unit].load(std::memory_order_relaxed);
        return bytes != 0 ? bytes : LearnFixedBytes(Unit);
    }
    // Writes packed bytes (not kOtherBytes) at Out, two bytes always (Out has room for them);
    // answers the count that belongs to the unit.
    static int PutBytes(quint32 Bytes, char *Out)
    {
        Out[0] = char(Bytes & 0xFF);
        Out[1] = char((Bytes >> 8) & 0xFF);
        return int(Bytes >> 24);
    }
    // Writes the units from S on as EncodeFixed does while each is U+0080 or above and not
    // kOtherBytes; answers where it stopped. Out has room for two bytes a unit.
    const char16_t *PutFixedRun(const char16_t *S, const char16_t *End, char *&Out) const
    {
        const std::atomic<quint32> *const table = FFixedBytes.get();
        char *out = Out;
        for (; S < End && *S >= 0x80; ++S) {
            quint32 bytes = table[*S].load(std::memory_order_relaxed);
            // 0 (not taken yet) and kOtherBytes in one test.
            if (bytes + 1 <= 1) {
                bytes = bytes == 0 ? LearnFixedBytes(*S) : bytes;
                if (bytes == kOtherBytes)
                    break;
            }
            out += PutBytes(bytes, out);
        }
        Out = out;
        return S;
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

    // A code no unit has (no code of 932 starts with the byte FF). FCodes holds each code xor
    // kUnknown, so that its entries not taken yet are 0, as are those of FFixed (no unit is fixed
    // to 0) and FFixedBytes.
    static constexpr quint16 kUnknown = 0xFFFD;

    quint16 LearnCode(char16_t Unit) const;
    quint16 LearnFixed(char16_t Unit) const;
    quint32 LearnFixedBytes(char16_t Unit) const;

    std::unique_ptr<std::atomic<quint16>[]> FCodes;      // by unit, xor kUnknown
    std::unique_ptr<std::atomic<quint16>[]> FFixed;      // by unit
    std::unique_ptr<std::atomic<quint32>[]> FFixedBytes; // by unit, 0 until taken
    bool FAsciiSame = false;
};

} // namespace Codec
