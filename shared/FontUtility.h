#pragma once
// Font descriptions as text: the comma text of "-charset:%d", "-color:%s", "-name:%s", "-size:%d"
// and "-style:%d" (style bits: 0 bold, 1 italic, 2 underline, 3 strike-out).

#include <QString>

#include <memory>

namespace StringUtility {

enum TFontStyle { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };
using TFontStyles = unsigned; // bit n set for TFontStyle n

// Colours are the class library's numbers: 0x00BBGGRR, system colours from 0xFF000000.
struct TFontData
{
    int Charset = 1;                                // DEFAULT_CHARSET
    qint32 Color = static_cast<qint32>(0xFF000008); // clWindowText
    QString Name = QStringLiteral("Tahoma");
    int Size = 8;
    TFontStyles Style = 0;

    bool operator==(const TFontData &) const = default;
};

struct TFontUtility
{
    TFontUtility() = delete;

    // Empty for no font.
    static QString FontToStr(const TFontData *Font);
    // A new font with each item present in the text set (the others keep their defaults).
    static std::unique_ptr<TFontData> StrToFont(const QString &Text);
    // Raises EArgumentException "不明なフォントのスタイル特性です" for another value.
    static QString GetStyleText(int FontStyle);
    static QString GetStylesText(TFontStyles FontStyles);
    // The class library's colour name ("clRed") or, for other values, "$" and eight hex digits.
    static QString ColorToString(qint32 Color);
    // Reads a name or a number ("$00FF0000", "255"); false for other text.
    static bool IdentToColor(const QString &Text, qint32 &Color);
    // The identifier of a character set number ("SHIFTJIS_CHARSET"); empty when unknown.
    static QString CharsetToIdent(int Charset);
};

} // namespace StringUtility
