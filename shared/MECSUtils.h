#pragma once
// Multi-byte text conversions: code pages, UTF-8, UTF-16 and UTF-32, byte-for-character
// conversions, and the mapping fixes that make the JIS X 0208 based code pages and CP932 agree.
//
// Byte strings are QByteArray and carry no code page of their own; code page 0 therefore always
// means DefaultAnsiCodePage. UCS-4 arrays end with one element 0 where the routines say so.

#include "shared/Codec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <bitset>

namespace MECSUtils {

using ByteString = QByteArray;
using TBytes = QByteArray;
using UTF8Char = quint8;
using PUTF8Char = const UTF8Char *;
using UnicodeChar = char16_t;
using PUnicodeChar = const UnicodeChar *;
using UCS4Char = quint32;
using UCS4String = QList<UCS4Char>;
using TLeadBytes = std::bitset<256>;

// Fixed for the whole program: it was made for Japanese Windows.
inline constexpr quint16 DefaultAnsiCodePage = Codec::AnsiCodePage;
inline constexpr quint16 DefaultOEMCodePage = Codec::OemCodePage;
inline constexpr quint32 DefaultLCID = 1041; // ja-JP

// Byte-for-character conversions.
QString MecsStretchElement(const QByteArray &S); // each byte to the character of its value
QByteArray MecsShrinkElement(const QString &S);  // each character to its low 8 bits

// The bytes followed by one zero byte.
QByteArray MecsBytesOf(const QByteArray &S);
QByteArray MecsAnsiBytesOf(const QByteArray &S);
// The UTF-16 little-endian bytes followed by two zero bytes.
QByteArray MecsBytesOf(const QString &S);
QByteArray MecsWideBytesOf(const QString &S);
// The bytes up to the first zero byte (all of them when there is none).
QByteArray MecsStringOf(const QByteArray &Bytes);
QByteArray MecsAnsiStringOf(const QByteArray &Bytes);
// The little-endian units up to the first zero unit (all of them when there is none).
QString MecsWideStringOf(const QByteArray &Bytes);

// The code page of a byte string: always DefaultAnsiCodePage, as byte strings carry none.
quint16 MecsGetCodePage(const QByteArray &S);

// Bytes of a code page (0: the string's own) to UTF-16; invalid bytes become U+FFFD; an unknown
// code page gives empty text.
QString AnsiToUTF16(const QByteArray &S, quint16 CodePage = 0);
// UTF-16 to bytes of a code page (0: DefaultAnsiCodePage), up to the first U+0000; what the code
// page cannot hold becomes "?". Code page 932 first composes base characters with the combining
// marks after them where a precomposed character exists.
QByteArray UTF16ToAnsi(const QString &S, quint16 CodePage = 0);

// UTF-16 to UCS-4 with an end mark 0 (empty text: empty array); lone surrogates are dropped.
UCS4String UTF16ToUTF32(const QString &S);
// UCS-4 to UTF-16; a last element 0 is the end mark; a first element 0 gives empty text.
QString UTF32ToUTF16(const UCS4String &S);

// Conversions through the code-page service; false and an empty result for an unknown page.
bool ConvertMultiByteToUnicode(quint16 CodePage, const QByteArray &S, QString &Result);
bool ConvertUnicodeToMultiByte(quint16 CodePage, const QString &S, QByteArray &Result);
bool ConvertString(quint16 SrcCodePage, quint16 DstCodePage, const QByteArray &S, QByteArray &Result);

QByteArray AnsiToUTF8(const QByteArray &S, quint16 CodePage = 0);
QByteArray UTF8ToAnsi(const QByteArray &S, quint16 CodePage = 0);
QString UTF8ToUTF16(const QByteArray &S);
QByteArray UTF16ToUTF8(const QString &S);
UCS4String AnsiToUTF32(const QByteArray &S, quint16 CodePage = 0);
QByteArray UTF32ToAnsi(const UCS4String &S, quint16 CodePage = 0);
// UTF-8 and UCS-4 by bit pattern (1 to 6 bytes per character), without validation.
UCS4String UTF8ToUTF32(const QByteArray &S);
QByteArray UTF32ToUTF8(const UCS4String &S);
QString CodePointToUTF16(UCS4Char CodePoint);
QByteArray CodePointToUTF8(UCS4Char CodePoint);

// Remove all trailing zero units, elements or bytes.
void TrimNullTerm(QString &S);
void TrimNullTerm(UCS4String &S);
void TrimNullTerm(QByteArray &S);

// Mapping fixes, one character for another.
// A base character and the combining marks after it composed where a precomposed character
// exists, as the conversion to code page 932 does before it encodes.
QString ComposeMarks(const QString &S);
QString MecsMappingFix_CP932ToUnicode(const QString &S);
QString MecsMappingFix_JISX0208ToUnicode(const QString &S);
// The same, in place when the text is not shared.
QString MecsMappingFix_JISX0208ToUnicode(QString &&S);
// Whether MecsMappingFix_JISX0208ToUnicode would change the text.
bool NeedsMappingFix_JISX0208ToUnicode(QStringView S);
QString MecsMappingFix_UnicodeToCP932(const QString &S);
QString MecsMappingFix_UnicodeToJISX0208(const QString &S);
QString MecsMappingFix_JISX0213ToJISX0208(const QString &S);
QString MecsMappingFix_JISX0208ToJISX0213(const QString &S);

// Code pages, font character sets and charset names.
quint8 CodePageToFontCharset(quint16 CodePage);
quint16 FontCharsetToCodePage(quint8 Charset);
bool IsFarEastCharSet(quint8 Charset);
bool IsFarEastLCID(quint32 LCID);
TLeadBytes MecsGetLeadBytes(quint16 CodePage = 0);
QString MecsCodePageToCharset(quint16 CodePage);       // empty when unknown
quint16 MecsCharsetToCodepage(const QString &Charset); // 0 when unknown

} // namespace MECSUtils
