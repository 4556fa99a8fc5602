#pragma once
// Character indexing of byte strings and UTF-16 text, combining sequences, East Asian display
// width, normalisation, locale string mapping and HTML entities.
//
// Positions are 1-based element (byte or UTF-16 unit), character or sequence numbers; 0 means none
// or out of range. Where a character begins:
//   UTF-8 (65001): at every byte below 80 or from C0 (80-BF continue a character);
//   double-byte code pages: a lead byte and the byte after it (a lead byte at the end stands alone);
//   single-byte code pages: at every byte;
//   UTF-16: at every unit that is not a low surrogate (a surrogate pair is one character).
// Elements before the first character start (a string opening with UTF-8 continuation bytes or a
// low surrogate) belong to no character. Code page 0 means DefaultAnsiCodePage. The string forms
// work on the whole string; the pointer forms stop at the terminating zero.
// A combining sequence is a base character with the combining marks after it.

#include "shared/MECSUtils.h"

#include <QByteArray>
#include <QChar>
#include <QString>

namespace MECSUtils {

enum TElementType { etSingle, etLead, etTrail };
enum TEastAsianWidth { eawNeutral, eawFullwidth, eawHalfwidth, eawWide, eawNarrow, eawAmbiguous };
enum TCombiningType { ctBase, ctCombining };

struct TIndexCount
{
    qsizetype StartIndex = 0;
    qsizetype EndIndex = 0;
    qsizetype Count = 0;
};

enum TNORM_FORM {
    NormalizationOther = 0,
    NormalizationC = 1,
    NormalizationD = 2,
    NormalizationKC = 5,
    NormalizationKD = 6
};

// Locale string mapping flags of MecsStrConv.
inline constexpr quint32 LCMAP_LOWERCASE = 0x00000100;
inline constexpr quint32 LCMAP_UPPERCASE = 0x00000200;
inline constexpr quint32 LCMAP_HIRAGANA = 0x00100000;
inline constexpr quint32 LCMAP_KATAKANA = 0x00200000;
inline constexpr quint32 LCMAP_HALFWIDTH = 0x00400000;
inline constexpr quint32 LCMAP_FULLWIDTH = 0x00800000;
inline constexpr quint32 LCMAP_LINGUISTIC_CASING = 0x01000000;

// ---- single elements ----

bool MecsIsLeadElement(quint8 Element, quint16 CodePage = 0);
bool MecsIsLeadElement(char16_t Element);
inline bool MecsIsLeadElement(QChar Element)
{
    return MecsIsLeadElement(Element.unicode());
}
bool MecsIsTrailElement(quint8 Element, quint16 CodePage = 0);
bool MecsIsTrailElement(char16_t Element);
inline bool MecsIsTrailElement(QChar Element)
{
    return MecsIsTrailElement(Element.unicode());
}
bool MecsIsMECElement(quint8 Element, quint16 CodePage = 0);
bool MecsIsMECElement(char16_t Element);
inline bool MecsIsMECElement(QChar Element)
{
    return MecsIsMECElement(Element.unicode());
}

// Element type at a 0-based position of a zero-terminated buffer; etSingle for a null buffer or a
// position outside it.
TElementType MecsStrElementType(const char *Str, qsizetype Index, quint16 CodePage = 0);
TElementType MecsStrElementType(const char16_t *Str, qsizetype Index);
// Element type at a 1-based position.
TElementType MecsElementType(const QByteArray &S, qsizetype Index, quint16 CodePage = 0);
TElementType MecsElementType(const QString &S, qsizetype Index);

// ---- characters ----

qsizetype MecsStrLen(const char *Str, quint16 CodePage = 0);
qsizetype MecsStrLen(const char16_t *Str);
qsizetype MecsLength(const QByteArray &S, quint16 CodePage = 0);
qsizetype MecsLength(const QString &S);

qsizetype MecsCharToElementIndex(const QByteArray &S, qsizetype CharIndex, quint16 CodePage = 0);
qsizetype MecsCharToElementIndex(const QString &S, qsizetype CharIndex);
// Fills IndexCount with the element run of CharCount characters from CharIndex and returns its
// element count.
qsizetype MecsCharToElementIndexCount(const QByteArray &S, qsizetype CharIndex, qsizetype CharCount,
                                      TIndexCount &IndexCount, quint16 CodePage = 0);
qsizetype MecsCharToElementIndexCount(const QString &S, qsizetype CharIndex, qsizetype CharCount,
                                      TIndexCount &IndexCount);
qsizetype MecsCharToElementLen(const QByteArray &S, qsizetype CharCount, quint16 CodePage = 0);
qsizetype MecsCharToElementLen(const QString &S, qsizetype CharCount);
qsizetype MecsElementToCharIndex(const QByteArray &S, qsizetype ElementIndex, quint16 CodePage = 0);
qsizetype MecsElementToCharIndex(const QString &S, qsizetype ElementIndex);
qsizetype MecsElementToCharLen(const QByteArray &S, qsizetype ElementIndex, quint16 CodePage = 0);
qsizetype MecsElementToCharLen(const QString &S, qsizetype ElementIndex);
// Byte string: the element length of character CharIndex (1 when there is none). UTF-16: 2 when the
// unit at ElementIndex is a high surrogate with a unit after it, else 1. Never more than the
// elements left.
qsizetype MecsCharLength(const QByteArray &S, qsizetype CharIndex, quint16 CodePage = 0);
qsizetype MecsCharLength(const QString &S, qsizetype ElementIndex);
// Where the character after the one holding ElementIndex begins (the length plus one after the
// last character).
qsizetype MecsNextCharIndex(const QByteArray &S, qsizetype ElementIndex, quint16 CodePage = 0);
qsizetype MecsNextCharIndex(const QString &S, qsizetype ElementIndex);
// Length of the first character (never past the terminating zero); 0 for a null or empty buffer.
qsizetype MecsStrCharLength(const char *Str, quint16 CodePage = 0);
qsizetype MecsStrCharLength(const char16_t *Str);
const char *MecsStrNextChar(const char *Str, quint16 CodePage = 0);
const char16_t *MecsStrNextChar(const char16_t *Str);

QByteArray MecsCopy(const QByteArray &S, qsizetype CharIndex, qsizetype CharCount, quint16 CodePage = 0);
QString MecsCopy(const QString &S, qsizetype CharIndex, qsizetype CharCount);
QByteArray MecsLeftStr(const QByteArray &S, qsizetype CharCount, quint16 CodePage = 0);
QString MecsLeftStr(const QString &S, qsizetype CharCount);
QByteArray MecsMidStr(const QByteArray &S, qsizetype CharIndex, qsizetype CharCount, quint16 CodePage = 0);
QString MecsMidStr(const QString &S, qsizetype CharIndex, qsizetype CharCount);
QByteArray MecsRightStr(const QByteArray &S, qsizetype CharCount, quint16 CodePage = 0);
QString MecsRightStr(const QString &S, qsizetype CharCount);
void MecsDelete(QByteArray &S, qsizetype CharIndex, qsizetype CharCount, quint16 CodePage = 0);
void MecsDelete(QString &S, qsizetype CharIndex, qsizetype CharCount);
// Inserts Source before character CharIndex; appends it when there is no such character.
void MecsInsert(const QByteArray &Source, QByteArray &S, qsizetype CharIndex, quint16 CodePage = 0);
void MecsInsert(const QString &Source, QString &S, qsizetype CharIndex);
QByteArray MecsReverseString(const QByteArray &S, quint16 CodePage = 0);
QString MecsReverseString(const QString &S);

// First occurrence of SubStr that does not begin on a trail byte; nullptr for none or for a null
// or empty argument.
const char *MecsAnsiStrPos(const char *Str, const char *SubStr, quint16 CodePage = 0);
const char16_t *MecsAnsiStrPos(const char16_t *Str, const char16_t *SubStr);
// 1-based element position of SubStr at or after Offset; 0 for none or an Offset outside S.
qsizetype MecsAnsiPosEx(const QByteArray &SubStr, const QByteArray &S, qsizetype Offset = 1, quint16 CodePage = 0);
qsizetype MecsAnsiPosEx(const QString &SubStr, const QString &S, qsizetype Offset = 1);
qsizetype MecsAnsiPos(const QByteArray &SubStr, const QByteArray &S, quint16 CodePage = 0);
qsizetype MecsAnsiPos(const QString &SubStr, const QString &S);

// ---- combining sequences (UTF-16) ----

// ctCombining for the combining marks (Mn, Mc, Me) of Unicode 5.1.
TCombiningType MecsCombiningType(UCS4Char CodePoint);

qsizetype MecsLengthC(const QString &S);
qsizetype MecsCCSToElementIndex(const QString &S, qsizetype CCSIndex);
void MecsCCSToElementIndexCount(const QString &S, qsizetype CCSIndex, qsizetype CCSCount, TIndexCount &IndexCount);
qsizetype MecsCCSToElementLen(const QString &S, qsizetype CCSCount);
qsizetype MecsElementToCCSIndex(const QString &S, qsizetype ElementIndex);
qsizetype MecsElementToCCSLen(const QString &S, qsizetype ElementIndex);
qsizetype MecsCCSLength(const QString &S, qsizetype CCSIndex);
qsizetype MecsNextCCSIndex(const QString &S, qsizetype ElementIndex);
QString MecsCopyC(const QString &S, qsizetype CCSIndex, qsizetype CCSCount);
QString MecsLeftStrC(const QString &S, qsizetype CCSCount);
QString MecsMidStrC(const QString &S, qsizetype CCSIndex, qsizetype CCSCount);
QString MecsRightStrC(const QString &S, qsizetype CCSCount);
void MecsDeleteC(QString &S, qsizetype CCSIndex, qsizetype CCSCount);
void MecsInsertC(const QString &Source, QString &S, qsizetype CCSIndex);
QString MecsReverseStringC(const QString &S);
// Elements up to the end of the first sequence (0 for a null or empty buffer), the sequence
// count, and the buffer advanced past the first sequence.
qsizetype MecsStrCCSLength(const char16_t *Str);
qsizetype MecsStrLenC(const char16_t *Str);
const char16_t *MecsStrNextCCS(const char16_t *Str);

// ---- display width ----

// East Asian Width of the Unicode 5.1 character database; eawNeutral for code points it does not
// list (planes 15 and 16 included).
TEastAsianWidth MecsEastAsianWidth(UCS4Char CodePoint);
// The system's locale is a double-byte one, so ambiguous characters count as full width unless
// told otherwise.
inline constexpr bool AmbiguousIsFullWidthByDefault = true;
bool MecsIsFullWidth(UCS4Char CodePoint, bool AmbiguousIsFull = AmbiguousIsFullWidthByDefault);
// Character CharIndex counted in code points; false when there is none.
bool MecsIsFullWidth(const QString &S, qsizetype CharIndex, bool AmbiguousIsFull = AmbiguousIsFullWidthByDefault);
// 65001: the UTF-16 test after conversion; otherwise whether the character takes more than one
// byte (the flag plays no part); false when there is no such character.
bool MecsIsFullWidth(const QByteArray &S, qsizetype CharIndex, bool AmbiguousIsFull = AmbiguousIsFullWidthByDefault,
                     quint16 CodePage = 0);
// 2 for every full-width character, 1 for any other.
qsizetype MecsStringWidth(const QString &S, bool AmbiguousIsFull);

// ---- normalisation and mapping ----

// Dest is cleared; true for empty text. False (Dest empty) for another form or for text holding
// lone surrogates.
bool MecsNormalize(const QString &Src, QString &Dest, TNORM_FORM NormForm);
bool MecsIsNormalized(const QString &Src, TNORM_FORM NormForm);
// Width, kana and case mapping by LCMAP_ flags; the text unchanged for flags that cannot be
// applied (none, unknown ones, or contradicting pairs). The byte form works in code page 932.
QString MecsStrConv(const QString &S, quint32 MapFlags, quint32 Locale = 0);
QByteArray MecsStrConv(const QByteArray &S, quint32 MapFlags, quint32 Locale = 0);

// ---- HTML entities ----

// " & < > as entities, code points above FFFF as "&#x...;"; the apostrophe is kept.
QString MecsHTMLEncode(const QString &S);
// &amp; &lt; &gt; &quot; (any case) and numeric references "&#65;", "&#x41;"; anything else kept.
QString MecsHTMLDecode(const QString &S);

} // namespace MECSUtils
