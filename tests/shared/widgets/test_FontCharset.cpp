/*
 * Tests the font helpers. GetCharsetText turns a charset number into its script's name when an
 * installed family supports that script. Otherwise it gives the charset identifier, and an empty
 * text for numbers it does not know. ToQFont and FromQFont convert between TFontData and QFont:
 * Style bit 1 is bold, 2 italic, 4 underline and 8 strike-out, and Charset and Color are taken
 * from the given base. FontToStr and StrToFont carry the same data through a text form and back.
 */
#include "shared/widgets/FontCharset.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QStringList>

#include <optional>

using StringUtility::TFontCharsetUtility;
using StringUtility::TFontData;
using StringUtility::TFontUtility;

namespace {

TEST(FontCharset, ScriptNameWhenAFamilyHasTheCharsetElseItsIdentifier)
{
    // Which scripts have a font depends on the machine: each charset answers its script's name
    // when a family supports it, else the charset identifier.
    struct Case
    {
        // The charset number passed to GetCharsetText.
        int charset;
        // Empty for charsets whose expected answer is always the identifier.
        std::optional<QFontDatabase::WritingSystem> system;
        // The text expected when no family supports the script.
        const char *ident;
    } cases[] = {
        {0, QFontDatabase::Latin, "ANSI_CHARSET"},
        {2, QFontDatabase::Symbol, "SYMBOL_CHARSET"},
        {128, QFontDatabase::Japanese, "SHIFTJIS_CHARSET"},
        {129, QFontDatabase::Korean, "HANGEUL_CHARSET"},
        {130, QFontDatabase::Korean, "JOHAB_CHARSET"},
        {134, QFontDatabase::SimplifiedChinese, "GB2312_CHARSET"},
        {136, QFontDatabase::TraditionalChinese, "CHINESEBIG5_CHARSET"},
        {161, QFontDatabase::Greek, "GREEK_CHARSET"},
        {163, QFontDatabase::Vietnamese, "VIETNAMESE_CHARSET"},
        {177, QFontDatabase::Hebrew, "HEBREW_CHARSET"},
        {178, QFontDatabase::Arabic, "ARABIC_CHARSET"},
        {204, QFontDatabase::Cyrillic, "RUSSIAN_CHARSET"},
        {222, QFontDatabase::Thai, "THAI_CHARSET"},
        // No writing system of its own: always the identifier.
        {1, std::nullopt, "DEFAULT_CHARSET"},
        {77, std::nullopt, "MAC_CHARSET"},
        {162, std::nullopt, "TURKISH_CHARSET"},
        {186, std::nullopt, "BALTIC_CHARSET"},
        {238, std::nullopt, "EASTEUROPE_CHARSET"},
        {255, std::nullopt, "OEM_CHARSET"},
    };
    for (const Case &c : cases) {
        // Evaluated on this machine, so one case table stays valid whatever fonts are installed; a
        // case with no writing system is never counted as having a family.
        const bool hasFamily = c.system && !QFontDatabase::families(*c.system).isEmpty();
        const QString expected =
            hasFamily ? QFontDatabase::writingSystemName(*c.system) : QString::fromLatin1(c.ident);
        EXPECT_EQ(TFontCharsetUtility::GetCharsetText(c.charset), expected) << c.charset;
        // Whichever branch was chosen, the answer is never empty for a known charset.
        EXPECT_FALSE(expected.isEmpty()) << c.charset;
    }
}

TEST(FontCharset, LatinFontsAreAlwaysFoundAndUnknownCharsetsAreEmpty)
{
    // Without any font the Latin expectation below could not hold, so the test stops here instead
    // of failing for a different reason.
    ASSERT_FALSE(QFontDatabase::families().isEmpty()) << "no font installed";
    EXPECT_EQ(TFontCharsetUtility::GetCharsetText(0), QFontDatabase::writingSystemName(QFontDatabase::Latin));
    // Numbers outside the known table, including a negative one and ones above 255, all give an
    // empty text rather than an identifier.
    for (int charset : {-1, 3, 99, 127, 256, 100000})
        EXPECT_EQ(TFontCharsetUtility::GetCharsetText(charset), QString()) << charset;
}

TEST(FontCharset, QFontKeepsNameSizeAndEveryStyleCombination)
{
    // Sixteen values cover every combination of the four style bits; for example, 5 gives bold and
    // underline only.
    for (unsigned style = 0; style < 16; ++style) {
        TFontData data;
        data.Charset = 128;
        data.Color = 0x0000FF;
        data.Name = QStringLiteral("DejaVu Sans");
        data.Size = 11;
        data.Style = style;
        const QFont font = TFontCharsetUtility::ToQFont(data);
        EXPECT_EQ(font.family(), data.Name);
        EXPECT_EQ(font.pointSize(), 11);
        EXPECT_EQ(font.bold(), (style & 1u) != 0) << style;
        EXPECT_EQ(font.italic(), (style & 2u) != 0) << style;
        EXPECT_EQ(font.underline(), (style & 4u) != 0) << style;
        EXPECT_EQ(font.strikeOut(), (style & 8u) != 0) << style;
        // Charset and colour are not a QFont's: they come back from the base.
        EXPECT_EQ(TFontCharsetUtility::FromQFont(font, data), data) << style;
    }
}

TEST(FontCharset, FromQFontTakesOnlyNameSizeAndStyleAndTheTextRoundTrips)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSize(14);
    font.setItalic(true);
    TFontData base;
    base.Charset = 204;
    base.Color = 0x123456;
    // Name, Size and Style come from the font; everything else is kept from base.
    const TFontData data = TFontCharsetUtility::FromQFont(font, base);
    EXPECT_EQ(data.Charset, 204);
    EXPECT_EQ(data.Color, 0x123456);
    EXPECT_EQ(data.Name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(data.Size, 14);
    // Italic alone sets bit 2, so Style is 2.
    EXPECT_EQ(data.Style, 2u);
    // Through the text form and back to a font.
    const auto reread = TFontUtility::StrToFont(TFontUtility::FontToStr(&data));
    // StrToFont's result is dereferenced here, so a parse failure of this text would not be
    // reported as a plain mismatch.
    EXPECT_EQ(*reread, data);
    // The text round trip must also give the same QFont, not only equal data.
    EXPECT_EQ(TFontCharsetUtility::ToQFont(*reread), TFontCharsetUtility::ToQFont(data));

    // A font sized in pixels has no point size: the base's size stays.
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(20);
    // pointSize() is -1 for a pixel-sized font; that value is not copied, and base's Size stays.
    EXPECT_EQ(TFontCharsetUtility::FromQFont(pixels, base).Size, base.Size);
    // A size of 0 or less leaves the QFont's default point size.
    TFontData zero;
    zero.Size = 0;
    EXPECT_EQ(TFontCharsetUtility::ToQFont(zero).pointSize(), QFont(zero.Name).pointSize());
}

} // namespace
