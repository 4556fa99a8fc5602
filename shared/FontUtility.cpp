/*
 * Turns font descriptions, colours, character sets and style sets into text, and colours and fonts
 * back again. ColorToString and IdentToColor use the same name table in both directions and fall
 * back to "$" and hex digits for other values. FontToStr writes one "-key:value" item per field as
 * comma text. StrToFont splits that text, feeds each item to a TArgsParser and overwrites a field
 * of a default TFontData only when its key is present and its value reads.
 */
#include "shared/FontUtility.h"

#include "shared/ArgsParser.h"
#include "shared/CommaText.h"
#include "shared/Exceptions.h"
#include "shared/SysUtils.h"

namespace StringUtility {

namespace {

struct ColorName
{
    qint32 Value;
    const char *Name;
};

// Searched from the top in both directions, so the first entry with a matching value or name wins;
// the numbers follow the 0x00BBGGRR layout, so 0x0000FF is red and 0xFF0000 is blue.
const ColorName kColors[] = {
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {static_cast<qint32>(0xFF000005), "clWindow"},
    {static_cast<qint32>(0xFF000008), "clWindowText"},
    {static_cast<qint32>(0xFF00000F), "clBtnFace"},
    {static_cast<qint32>(0xFF000012), "clBtnText"},
    {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
};

struct CharsetName
{
    int Value;
    const char *Name;
};

// Only CharsetToIdent reads this table; StrToFont takes the charset item only as a number.
const CharsetName kCharsets[] = {
    {0, "ANSI_CHARSET"},          {1, "DEFAULT_CHARSET"},      {2, "SYMBOL_CHARSET"},    {77, "MAC_CHARSET"},
    {128, "SHIFTJIS_CHARSET"},    {129, "HANGEUL_CHARSET"},    {130, "JOHAB_CHARSET"},   {134, "GB2312_CHARSET"},
    {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"},      {162, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},      {178, "ARABIC_CHARSET"},     {186, "BALTIC_CHARSET"},  {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"},        {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
};

} // namespace

QString TFontUtility::ColorToString(qint32 Color)
{
    for (const ColorName &c : kColors)
        if (c.Value == Color)
            return QLatin1String(c.Name);
    // A value missing from the table is cast to unsigned first, so system colours print without a
    // sign: 0x00123456 gives "$00123456" and 0xFF000001 gives "$FF000001".
    return QStringLiteral("$%1").arg(static_cast<quint32>(Color), 8, 16, QLatin1Char('0')).toUpper();
}

bool TFontUtility::IdentToColor(const QString &Text, qint32 &Color)
{
    for (const ColorName &c : kColors) {
        // Names match without regard to case, so "CLRED" and "clred" both give 0x0000FF.
        if (Sys::SameText(Text, QLatin1String(c.Name))) {
            Color = c.Value;
            return true;
        }
    }
    bool ok = false;
    // A "$" prefix means hex and anything else decimal; parsing into 64 bits lets both the signed
    // and unsigned spellings of a 32-bit value pass, so "4278190088" and "-16777208" both yield
    // 0xFF000008.
    const qint64 value = Text.startsWith(QLatin1Char('$')) ? Text.mid(1).toLongLong(&ok, 16) : Text.toLongLong(&ok, 10);
    if (!ok || value < INT32_MIN || value > static_cast<qint64>(UINT32_MAX))
        return false;
    // The double cast wraps values above INT32_MAX into the negative range that system colours
    // use.
    Color = static_cast<qint32>(static_cast<quint32>(value));
    return true;
}

QString TFontUtility::CharsetToIdent(int Charset)
{
    for (const CharsetName &c : kCharsets)
        if (c.Value == Charset)
            return QLatin1String(c.Name);
    return QString();
}

QString TFontUtility::FontToStr(const TFontData *Font)
{
    if (!Font)
        return QString();
    // Charset, Size and Style are written as decimal numbers and Color through ColorToString, so
    // StrToFont can read each of them back.
    return Sys::GetCommaText({QStringLiteral("-charset:%1").arg(Font->Charset),
                              QStringLiteral("-color:%1").arg(ColorToString(Font->Color)),
                              QStringLiteral("-name:%1").arg(Font->Name), QStringLiteral("-size:%1").arg(Font->Size),
                              QStringLiteral("-style:%1").arg(Font->Style)});
}

std::unique_ptr<TFontData> TFontUtility::StrToFont(const QString &Text)
{
    TArgsParser args;
    for (const QString &item : Sys::SetCommaText(Text))
        args.Add(item);
    auto font = std::make_unique<TFontData>();
    // A value that does not read as a number keeps the field's default, because the current field
    // is passed as the fallback.
    if (args.Has(QStringLiteral("charset")))
        font->Charset = Sys::StrToIntDef(args.Get(QStringLiteral("charset")), font->Charset);
    if (args.Has(QStringLiteral("color"))) {
        qint32 color = 0;
        // Unreadable colour text leaves the default colour in place.
        if (IdentToColor(args.Get(QStringLiteral("color")), color))
            font->Color = color;
    }
    if (args.Has(QStringLiteral("name")))
        font->Name = args.Get(QStringLiteral("name"));
    if (args.Has(QStringLiteral("size")))
        font->Size = Sys::StrToIntDef(args.Get(QStringLiteral("size")), font->Size);
    if (args.Has(QStringLiteral("style")))
        font->Style = static_cast<TFontStyles>(Sys::StrToIntDef(args.Get(QStringLiteral("style")), 0)) & 0x0F;
    return font;
}

QString TFontUtility::GetStyleText(int FontStyle)
{
    // Takes a bit number (0 to 3), not a mask; fsBold | fsItalic is 1 and would be read as italic.
    switch (FontStyle) {
    case fsBold: return QStringLiteral("太字");
    case fsItalic: return QStringLiteral("斜体");
    case fsUnderline: return QStringLiteral("下線");
    case fsStrikeOut: return QStringLiteral("打ち消し線");
    default: throw EArgumentException(QStringLiteral("不明なフォントのスタイル特性です"));
    }
}

QString TFontUtility::GetStylesText(TFontStyles FontStyles)
{
    QStringList texts;
    // Walks the bits from bold to strike-out, so the text always lists styles in that order; an
    // empty set gives the comma text of an empty list.
    for (int style = fsBold; style <= fsStrikeOut; ++style)
        if (FontStyles & (1u << style))
            texts.append(GetStyleText(style));
    return Sys::GetCommaText(texts);
}

} // namespace StringUtility
