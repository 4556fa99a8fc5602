#pragma once
// ISO-2022-JP (code pages 50220, 50221, 50222) over the JIS X 0208 table of code page 932.
//
// Decoding is the same for all three: ESC ( B and ESC ( J switch to ASCII (0x5C stays a
// backslash), ESC $ B and ESC $ @ to JIS X 0208 (NEC row 13 and the NEC-selected IBM rows
// included), ESC ( I and SO/SI to half-width katakana; 8-bit bytes A1-DF are half-width
// katakana too. Bytes that make no character become U+FFFD; unknown escape sequences are kept.
//
// Encoding: 50220 writes half-width katakana as full-width ones, 50221 with ESC ( I, 50222 with
// SO/SI. IBM extensions are written as their NEC-selected equivalents. What JIS X 0208 cannot
// hold becomes "?". The text always ends in ASCII.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Iso2022Jp {

QString Decode(QByteArrayView bytes);
QByteArray Encode(QStringView text, quint16 codePage);

} // namespace Iso2022Jp
