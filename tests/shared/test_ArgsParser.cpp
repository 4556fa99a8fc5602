/*
 * Exercises TArgsParser's case-blind prefix lookup of switches and TFontUtility's conversion of
 * TFontData to and from text and to style and charset names.
 */
#include "shared/ArgsParser.h"
#include "shared/FontUtility.h"

#include "shared/Exceptions.h"

#include <gtest/gtest.h>

TEST(ArgsParser, SwitchesMatchByPrefixIgnoringCase)
{
    TArgsParser args;
    // Both "/" and "-" mark a switch, and the name matches as a prefix of what follows. So "-ab"
    // answers Has("a") with the value "b".
    args.Add(QStringLiteral("/name:Gothic"));
    args.Add(QStringLiteral("-ab"));
    args.Add(QStringLiteral("-size::12"));
    args.Add(QStringLiteral("plain"));
    EXPECT_TRUE(args.Has(QStringLiteral("name")));
    EXPECT_TRUE(args.Has(QStringLiteral("NAME")));
    EXPECT_EQ(args.Get(QStringLiteral("Name")), QStringLiteral("Gothic"));
    EXPECT_TRUE(args.Has(QStringLiteral("a")));
    EXPECT_EQ(args.Get(QStringLiteral("a")), QStringLiteral("b"));
    EXPECT_EQ(args.Get(QStringLiteral("size")), QStringLiteral(":12")); // only one colon is removed
    EXPECT_FALSE(args.Has(QStringLiteral("plain")));
    // An empty name matches no switch, although every switch starts with it.
    EXPECT_FALSE(args.Has(QString()));
    EXPECT_EQ(args.Get(QString()), QString());
    EXPECT_EQ(args.Get(QStringLiteral("missing")), QString());
}

using StringUtility::TFontData;
using StringUtility::TFontUtility;

TEST(FontText, RoundTripAndPartialText)
{
    EXPECT_EQ(TFontUtility::FontToStr(nullptr), QString());
    TFontData font;
    font.Charset = 128;
    // 0x0000FF is written as "clRed", so the colour holds red in its low byte. A value with no
    // name, like 0x123456, is written as "$00123456".
    font.Color = 0x0000FF;
    font.Name = QStringLiteral("MS Gothic");
    font.Size = 10;
    font.Style = 0b0101;
    const QString text = TFontUtility::FontToStr(&font);
    // Entries come out sorted by key. The name entry is quoted because of its space, and the style
    // mask 0b0101 is written as 5.
    EXPECT_EQ(text, QStringLiteral("-charset:128,-color:clRed,\"-name:MS Gothic\",-size:10,-style:5"));
    EXPECT_EQ(*TFontUtility::StrToFont(text), font);

    font.Color = 0x123456;
    EXPECT_EQ(*TFontUtility::StrToFont(TFontUtility::FontToStr(&font)), font);
    EXPECT_EQ(TFontUtility::ColorToString(0x123456), QStringLiteral("$00123456"));

    // Keys missing from the text keep their TFontData defaults.
    const auto partial = TFontUtility::StrToFont(QStringLiteral("-size:14"));
    TFontData expected;
    expected.Size = 14;
    EXPECT_EQ(*partial, expected);
}

TEST(FontText, StyleTexts)
{
    EXPECT_EQ(TFontUtility::GetStyleText(StringUtility::fsStrikeOut), QStringLiteral("打ち消し線"));
    // GetStyleText takes a style index, while GetStylesText takes a mask: 0b1011 sets bits 0, 1
    // and 3, giving three names. Index 4 has no style and throws.
    EXPECT_EQ(TFontUtility::GetStylesText(0b1011), QStringLiteral("太字,斜体,打ち消し線"));
    EXPECT_EQ(TFontUtility::GetStylesText(0), QString());
    EXPECT_THROW(TFontUtility::GetStyleText(4), EArgumentException);
    EXPECT_EQ(TFontUtility::CharsetToIdent(128), QStringLiteral("SHIFTJIS_CHARSET"));
    // A charset with no known identifier, like 99, gives an empty string.
    EXPECT_EQ(TFontUtility::CharsetToIdent(99), QString());
}
