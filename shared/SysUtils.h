#pragma once
// Number conversion and trimming with the class library's semantics.

#include <QString>

namespace Sys {

// Decimal (or "$"/"0x" hexadecimal) integer; leading blanks and a sign allowed, nothing after the
// digits. Anything else, or a value out of range, gives the default.
int StrToIntDef(const QString &text, int defaultValue);
qint64 StrToInt64Def(const QString &text, qint64 defaultValue);
bool TryStrToInt(const QString &text, int &value);
// Raises EConvertError ("'%s' は有効な整数値ではありません") for text StrToIntDef would refuse.
int StrToInt(const QString &text);
// Floating point with "." as decimal separator; anything else gives the default.
double StrToFloatDef(const QString &text, double defaultValue);

// Value of an ASCII hexadecimal digit (either case), -1 for any other character.
constexpr int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Trim characters with codes 0 to 32 (U+3000 stays).
QString Trim(const QString &text);
QString TrimLeft(const QString &text);
QString TrimRight(const QString &text);
QByteArray Trim(const QByteArray &text);

// Per-code-unit case mapping of ASCII letters only (the length never changes).
QString UpperCaseAscii(const QString &text);
QString LowerCaseAscii(const QString &text);
// Case mapping of every code unit that maps to exactly one code unit (the length never changes).
QString AnsiUpperCase(const QString &text);
QString AnsiLowerCase(const QString &text);
// Comparison ignoring case, per code unit after AnsiUpperCase.
int CompareText(const QString &a, const QString &b);
bool SameText(const QString &a, const QString &b);

} // namespace Sys
