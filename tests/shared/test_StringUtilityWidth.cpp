/*
 * Tests the display-width helpers. When cutting and wrapping, narrow characters take one column,
 * while wide, full-width and ambiguous characters and surrogate pairs take two. SetByteLength cuts
 * text to a column count without splitting a wide character, and WordRap and WordRapSingleLine
 * insert a given line-feed string wherever the next character would pass the line length.
 * HtmlEscape and HTMLUnescape are checked to round-trip.
 */
#include "shared/StringUtilityWidth.h"

#include <gtest/gtest.h>

using namespace StringUtility;

TEST(StringUtilityWidth, SetByteLengthCutsAtTheColumnCount)
{
    const struct {
        QString text;
        qsizetype count;
        QString out;
    } cases[] = {
        {QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
        {QStringLiteral("あいう"), 4, QStringLiteral("あい")},
        {QStringLiteral("あいう"), 5, QStringLiteral("あい")},   // a wide character is not split
        {QStringLiteral("aあb"), 3, QStringLiteral("aあ")},
        {QStringLiteral("aあb"), 2, QStringLiteral("a")},
        {QStringLiteral("ｱｲｳ"), 2, QStringLiteral("ｱｲ")},
        {QStringLiteral("§§"), 2, QStringLiteral("§")},          // ambiguous counts 2
        {QStringLiteral("\U00020000x"), 1, QString()},           // a pair is one wide character
        {QStringLiteral("\U00020000x"), 3, QStringLiteral("\U00020000x")},
        {QStringLiteral("abc"), 0, QString()},
        {QStringLiteral("abc"), -1, QString()},
        {QStringLiteral("abc"), 10, QStringLiteral("abc")},
        {QString(), 3, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TUtility::SetByteLength(c.text, c.count), c.out) << c.text.toStdString() << " " << c.count;
}

TEST(StringUtilityWidth, IsSingleLengthChar)
{
    const struct {
        char16_t c;
        bool single;
    } cases[] = {
        {u'A', true},     {u'\uFF71', true}, {u'\u00A7', true},  // ambiguous is single here
        {u'\u0100', true}, {u'\u3042', false}, {u'\uFF21', false}, {u'\u3000', false}, {u'\u4E00', false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TUtility::IsSingleLengthChar(QChar(c.c)), c.single) << std::hex << int(c.c);
}

TEST(StringUtilityWidth, WordRapInsertsLineFeeds)
{
    const QString lf = QStringLiteral("|");
    const struct {
        const char *name;
        QString text;
        qsizetype length;
        QString out;
    } cases[] = {
        {"narrow", QStringLiteral("abcdefg"), 3, QStringLiteral("abc|def|g")},
        {"exact fit adds nothing at the end", QStringLiteral("abcdef"), 3, QStringLiteral("abc|def")},
        {"wide", QStringLiteral("あいうえ"), 4, QStringLiteral("あい|うえ")},
        {"wide does not pass the line", QStringLiteral("aあい"), 4, QStringLiteral("aあ|い")},
        {"ambiguous counts two", QStringLiteral("§§§"), 4, QStringLiteral("§§|§")},
        {"half-width katakana", QStringLiteral("ｱｲｳｴ"), 2, QStringLiteral("ｱｲ|ｳｴ")},
        {"line ends restart the count", QStringLiteral("ab\ncd\r\nef"), 2, QStringLiteral("ab\ncd\r\nef")},
        {"neutral takes no column", QStringLiteral("ab\u0100\u0100c"), 2, QStringLiteral("ab|\u0100\u0100c")},
        {"neutral after a full line", QStringLiteral("ab\u0100"), 2, QStringLiteral("ab|\u0100")},
        {"wide wider than the line", QStringLiteral("あい"), 1, QStringLiteral("あ|い")},
        {"plane 2 ideograph is wide", QStringLiteral("a\U00020000b"), 2, QStringLiteral("a|\U00020000|b")},
        {"zero length", QStringLiteral("abc"), 0, QStringLiteral("abc")},
        {"empty", QString(), 3, QString()},
    };
    // WordRapSingleLine must give the same result as WordRap on every row, including the row whose
    // line ends restart the column count.
    for (const auto &c : cases) {
        EXPECT_EQ(TUtility::WordRapSingleLine(c.text, c.length, lf), c.out) << c.name;
        EXPECT_EQ(TUtility::WordRap(c.text, c.length, lf), c.out) << c.name;
    }
    // The line-feed string is inserted as given, so a two-character CR LF works like the
    // one-character marker used above.
    EXPECT_EQ(TUtility::WordRap(QStringLiteral("abcd"), 2, QStringLiteral("\r\n")), QStringLiteral("ab\r\ncd"));
}

TEST(StringUtilityWidth, HtmlEscapeRoundTrips)
{
    // The text holds each of <, >, the double quote and &, so every escape is checked, and
    // unescaping must restore the text exactly, Japanese characters included.
    const QString text = QStringLiteral("<b title=\"注文&発送\">5 > 3</b>");
    EXPECT_EQ(StringUtility::TUtility::HtmlEscape(text),
              QStringLiteral("&lt;b title=&quot;注文&amp;発送&quot;&gt;5 &gt; 3&lt;/b&gt;"));
    EXPECT_EQ(StringUtility::TUtility::HTMLUnescape(StringUtility::TUtility::HtmlEscape(text)), text);
}
