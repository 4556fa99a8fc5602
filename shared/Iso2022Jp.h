#pragma once
// ISO-2022-JP (code pages 50220, 50221, 50222) over the JIS X 0208 table of code page 932.
//
// Decoding is the same for all three: ESC ( B, ESC ( J and ESC ( H switch to ASCII (0x5C stays
// a backslash), ESC $ B, ESC $ @ and ESC $ ( D to JIS X 0208 (NEC row 13 and the NEC-selected
// IBM rows included), ESC ( I to half-width katakana; SO shifts to half-width katakana and SI
// back to the mode before it, and a designation ends the shift. 8-bit bytes A1-DF are
// half-width katakana too. Bytes that make no character become U+FFFD; unknown escape
// sequences are kept.
//
// Encoding: 50220 writes half-width katakana as full-width ones, 50221 with ESC ( I, 50222 with
// SO/SI. IBM extensions are written as their NEC-selected equivalents. What JIS X 0208 cannot
// hold becomes "?". The text always ends in ASCII.

#include "shared/Codec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>

namespace Iso2022Jp {

constexpr bool IsIso2022JpPage(quint16 codePage)
{
    return codePage == 50220 || codePage == 50221 || codePage == 50222;
}

QString Decode(QByteArrayView bytes);
// fix(Decode(bytes)), the fix folded into the decoding table where it leaves every character
// written without the table as it is (the table is made once per fix).
QString Decode(QByteArrayView bytes, Codec::UnitFix fix);
QByteArray Encode(QStringView text, quint16 codePage);

// Decode(bytes, fix) of many texts, written where the caller says; the fix's table is looked up
// once.
class TFixedDecoder
{
public:
    explicit TFixedDecoder(Codec::UnitFix fix);
    // Whether the fix has a table (DecodeTo answers -1 otherwise).
    bool HasTable() const { return FTable != nullptr; }
    // Decode(bytes, fix) written to out, which has room for bytes.size() units (no more are ever
    // needed); answers the units written, or -1, with nothing written, where the fix has no table.
    qsizetype DecodeTo(QByteArrayView bytes, char16_t *out) const;

private:
    const std::array<char16_t, 65536> *FTable; // by the two bytes of a pair
};

} // namespace Iso2022Jp
