/*
 * Checks the TCodePage lookups between charset labels and code page numbers: GetCodePage matches a
 * single label on the shared instance, and GetCodePageFromString searches a whole header text.
 * CodePageToCharset maps a number back to a label, and GetPreamble gives the leading bytes written
 * for a code page. 0xFFFF is the result wherever no label is matched.
 */
#include "shared/CodePage.h"

#include <gtest/gtest.h>

using StringUtility::TCodePage;

TEST(CodePage, GetCodePageLooksLabelsUpIgnoringCase)
{
    struct Case { const char *label; TCodePage::Code codePage; };
    // A label must match whole, with only case ignored, so a leading or trailing space, quotes or
    // an extra suffix ("sjis2") all give 0xFFFD-free 0xFFFF rather than the nearest code page.
    const Case cases[] = {
        {"shift_jis", 932}, {"Shift_JIS", 932}, {"SHIFT_JIS", 932}, {"x-sjis", 932},
        {"windows-31j", 932}, {"ms_kanji", 932},
        {"euc-jp", 20932}, {"EUC-JP", 20932}, {"x-euc-jp", 20932}, {"eucjis", 20932},
        {"iso-2022-jp", 50220}, {"ISO-2022-JP", 50220}, {"jis", 50220}, {"csISO2022JP", 50220},
        {"_iso-2022-jp", 50221},
        {"utf-8", 65001}, {"UTF8", 65001}, {"unicode-1-1-utf-8", 65001},
        {"utf-7", 65000}, {"x-unicode-2-0-utf-7", 65000},
        {"us-ascii", 20127}, {"ascii", 20127}, {"code", 20127},
        // "pdc" rule, any case
        {"pdc", 50220}, {"PDC", 50220}, {"Pdc", 50220},
        // labels outside the built-in table: the code page each is converted with
        {"windows-1252", 1252}, {"iso-8859-1", 28591}, {"utf-16", 1200}, {"utf-16be", 1201},
        {"UTF-16LE", 1200}, {"utf-32", 12000}, {"utf-32be", 12001}, {"euc-kr", 949},
        {"ks_c_5601-1987", 949}, {"gb2312", 936}, {"GBK", 936}, {"big5", 950},
        {"koi8-r", 20866}, {"iso-8859-15", 28605}, {"gb18030", 54936},
        // not known, or not a whole label
        {"", 0xFFFF}, {"x-unknown", 0xFFFF}, {" shift_jis", 0xFFFF}, {"shift_jis ", 0xFFFF},
        {"\"shift_jis\"", 0xFFFF}, {"sjis2", 0xFFFF},
    };
    // GetCodePage is a member, so it is called through the shared instance, while the other
    // lookups in this file are static.
    const TCodePage &table = TCodePage::GetInstance();
    // Streaming the label into each failure names the case that failed, since all cases share one
    // assertion.
    for (const Case &c : cases)
        EXPECT_EQ(table.GetCodePage(QString::fromLatin1(c.label)), c.codePage) << c.label;
}

TEST(CodePage, GetCodePageFromStringMatchesWholeLabelsInSearchOrder)
{
    struct Case { const char *text; TCodePage::Code codePage; };
    // The winner is picked by code page search order, not by position in the text: "charset=utf-8;
    // x=us-ascii" gives 20127. A label next to a letter, digit or underscore is not matched, and
    // that includes a non-ASCII letter, so "日本JIS" gives 0xFFFF while "日本 JIS" gives 50220.
    const Case cases[] = {
        {"text/plain; charset=\"x-sjis\"", 932},
        {"text/plain; charset=Shift_JIS", 932},
        {"text/plain; charset=CSSHIFTJIS", 932},
        {"text/plain; charset=unicode-1-1-utf-8", 65001},
        {"text/plain; charset=utf-8", 65001},
        {"text/plain; charset=\"ISO-2022-JP\"", 50220},
        {"text/plain; charset=_iso-2022-jp", 50221},
        {"text/plain; charset=euc-jp; format=flowed", 20932},
        {"text/plain;charset=us-ascii", 20127},
        {"charset=jis", 50220},
        {"x-unicode-2-0-utf-7", 65000},
        // the earlier code page of the search order wins over a later one anywhere in the text
        {"text/plain; charset=utf-8; x=us-ascii", 20127},
        {"text/plain; charset=shift_jis; name=jis", 50220},
        // labels inside longer words are not labels
        {"text/plain; STATUS=ok", 0xFFFF},
        {"multipart/mixed; boundary=\"USER_CODE_1\"", 0xFFFF},
        {"text/plain; charset=utf-8x", 0xFFFF},
        {"text/plain; charset=sjis2004", 0xFFFF},
        {"日本JIS", 0xFFFF},
        {"日本 JIS", 50220},
        {"", 0xFFFF},
        {"text/plain", 0xFFFF},
    };
    // fromUtf8 is used because some cases hold non-Latin-1 text, unlike the labels decoded with
    // fromLatin1 above.
    for (const Case &c : cases)
        EXPECT_EQ(TCodePage::GetCodePageFromString(QString::fromUtf8(c.text)), c.codePage) << c.text;
}

TEST(CodePage, CodePageToCharsetNamesEucJpAs51932)
{
    EXPECT_EQ(TCodePage::CodePageToCharset(20932), QStringLiteral("euc-jp"));
    // Both 20932 and 51932 map back to "euc-jp", while unknown numbers such as 1 and 0xFFFF give a
    // null QString.
    EXPECT_EQ(TCodePage::CodePageToCharset(51932), QStringLiteral("euc-jp"));
    EXPECT_EQ(TCodePage::CodePageToCharset(932), QStringLiteral("shift_jis"));
    EXPECT_EQ(TCodePage::CodePageToCharset(50220), QStringLiteral("iso-2022-jp"));
    EXPECT_EQ(TCodePage::CodePageToCharset(65001), QStringLiteral("utf-8"));
    EXPECT_EQ(TCodePage::CodePageToCharset(1), QString());
    EXPECT_EQ(TCodePage::CodePageToCharset(0xFFFF), QString());
}

TEST(CodePage, PreamblesOfUnicodeCodePagesOnly)
{
    EXPECT_EQ(TCodePage::GetPreamble(65001), QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(TCodePage::GetPreamble(1200), QByteArray("\xFF\xFE"));
    EXPECT_EQ(TCodePage::GetPreamble(1201), QByteArray("\xFE\xFF"));
    // Every other code page, UTF-7 65000 and UTF-32 12000 included, gives an empty preamble.
    for (TCodePage::Code codePage : {0, 932, 20932, 50220, 65000, 12000, 0xFFFF})
        EXPECT_TRUE(TCodePage::GetPreamble(codePage).isEmpty()) << codePage;
}

TEST(CodePage, OneInstance)
{
    // Comparing addresses shows that each call to GetInstance returns the same object.
    EXPECT_EQ(&TCodePage::GetInstance(), &TCodePage::GetInstance());
}
