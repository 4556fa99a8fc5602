#pragma once
// Code-page conversions over ICU, addressed by Windows code-page numbers.
//
// Converters are opened by canonical ICU name (never by an ambiguous alias), one per code page and
// thread, and reset before every use. Bytes that cannot be decoded become U+FFFD; characters a code
// page cannot hold become "?". ISO-2022-JP (50220/50221/50222) is our own codec (Iso2022Jp.h).
// 932 and EUC-JP are read through tables taken once from their converters, well-formed UTF-8 by a
// loop of our own; a text holding anything else goes to ICU whole, so every result is ICU's.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <bitset>
#include <vector>

struct UConverter;

namespace Codec {

// The system ANSI and OEM code pages: the programs were made for Japanese Windows.
inline constexpr quint16 AnsiCodePage = 932;
inline constexpr quint16 OemCodePage = 932;
// "No known code page": the bytes' charset is to be detected, or each byte is one character.
inline constexpr quint16 UnknownCodePage = 0xFFFF;

// The canonical ICU converter name of a code page, or nullptr when none is used for it
// (1200/1201 and the ISO-2022-JP family are handled without a converter).
const char *ConverterName(quint16 codePage);

// True when Decode and Encode can handle the code page.
bool IsSupported(quint16 codePage);

// The calling thread's converter for a code page, reset and ready; nullptr when the code page
// has no ICU converter. Owned by the thread's cache; do not close it.
UConverter *ThreadConverter(quint16 codePage);

// Bytes of a code page to UTF-16. 1200/1201: the code units as they are (lone surrogates kept,
// an odd trailing byte dropped). No byte-order mark is removed. *ok is false (and the result
// empty) for a code page that is not supported.
QString Decode(QByteArrayView bytes, quint16 codePage, bool *ok = nullptr);

// A change made to decoded text one code unit at a time, each unit's replacement depending on
// that unit alone (a mapping fix); the length stays.
using UnitFix = QString (*)(QString &&);

// Each code unit's replacement under a fix, taken once by fixing a text of all 65536 units.
// Empty when the fix changes the text's length (it is then no unit-for-unit fix).
std::vector<char16_t> UnitMap(UnitFix fix);

// The longest run DecodePairs reads.
constexpr int kMaxPairRun = 256;

// Count two-byte sequences (bytes holds 2 * Count) decoded by the converter as one run, after a
// reset: true when each gave exactly one code unit of its own, written to Units[k] (undefined
// characters come out as the converter's substitute); false otherwise, Units then unspecified.
bool DecodePairs(UConverter *cnv, const char *bytes, int count, char16_t *units);

// fix(Decode(bytes, codePage, ok)). The code pages with decoders of their own (932, 20932, 51932,
// 65001, ISO-2022-JP) fix each character as they decode it, in the same pass.
QString Decode(QByteArrayView bytes, quint16 codePage, UnitFix fix, bool *ok = nullptr);

// Bytes of 932, 20932, 51932 or 65001 that are only complete, valid characters, decoded and
// fixed into text as Decode(bytes, codePage, fix) would (text's room is reused). False for any
// other bytes or code page; text is then unspecified.
bool DecodeComplete(QByteArrayView bytes, quint16 codePage, UnitFix fix, QString &text);
// DecodeComplete written to out, which has room for bytes.size() units; answers the units
// written, or -1 where DecodeComplete answers false (out is then unspecified).
qsizetype DecodeCompleteTo(QByteArrayView bytes, quint16 codePage, UnitFix fix, char16_t *out);

// UTF-16 to the bytes of a code page, the whole text (U+0000 included). 1200/1201: the code
// units, no mark. *ok is false (and the result empty) for a code page that is not supported.
QByteArray Encode(QStringView text, quint16 codePage, bool *ok = nullptr);

// Lead bytes of a multi-byte code page (empty for single-byte ones, UTF-8 and unknown pages).
std::bitset<256> LeadBytes(quint16 codePage);

// The code page a charset label is converted with (case-insensitive); UnknownCodePage when unknown.
quint16 CharsetToInternetCodePage(QStringView label);

// The web charset name of a code page; empty when unknown.
QString CodePageToWebCharset(quint16 codePage);

} // namespace Codec
