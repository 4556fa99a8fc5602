/*
 * Exercises the MECSUtils conversion layer: carrying bytes through text, terminated byte buffers,
 * conversions between code pages, UTF-8, UTF-16 and UTF-32, the Japanese mapping fixes, and
 * charset and font-charset lookups. Inputs are built with the Hex and Units helpers so that zero
 * units, lone surrogates and exact byte sequences can be written directly. Each test compares a
 * function's result against a literal. The tests share no state and can run in any order.
 */
#include "shared/MECSUtils.h"

#include "TextTestHelpers.h"

#include <gtest/gtest.h>

using namespace MECSUtils;

using TextTest::Hex;
using TextTest::Units;

// Stretch turns each byte into one UTF-16 unit of the same value (0x41 becomes U+0041). Shrink
// keeps only the low byte of each unit, so "あ" (U+3042) gives 0x42. The 256-byte loop shows that
// stretching and then shrinking returns every byte value unchanged.
TEST(MECSUtils, StretchAndShrinkCarryBytesThroughText)
{
    EXPECT_EQ(MecsStretchElement(Hex("0041ff")), Units({0x00, 0x41, 0xFF}));
    EXPECT_EQ(MecsShrinkElement(QStringLiteral("あ")), Hex("42"));
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(MecsShrinkElement(MecsStretchElement(all)), all);
    EXPECT_TRUE(MecsStretchElement(QByteArray()).isEmpty());
}

// The BytesOf functions append a terminator: one zero byte for narrow text and two for wide text,
// so even an empty string yields one. The StringOf functions read up to the first terminator, so
// 41 42 00 43 gives "AB".
TEST(MECSUtils, BytesOfAndStringOf)
{
    EXPECT_EQ(MecsBytesOf(QByteArray("AB")), Hex("414200"));
    EXPECT_EQ(MecsAnsiBytesOf(QByteArray()), Hex("00"));
    // Wide bytes are little-endian. "A" is 41 00 and あ (U+3042) is 42 30, followed by the 00 00
    // terminator.
    EXPECT_EQ(MecsBytesOf(QStringLiteral("Aあ")), Hex("410042300000"));
    EXPECT_EQ(MecsWideBytesOf(QString()), Hex("0000"));
    EXPECT_EQ(MecsStringOf(Hex("41420043")), QByteArray("AB"));
    EXPECT_EQ(MecsAnsiStringOf(Hex("4142")), QByteArray("AB"));
    EXPECT_TRUE(MecsStringOf(QByteArray()).isEmpty());
    // The units are read in pairs until 00 00, so the odd byte 43 after the terminator is never
    // read.
    EXPECT_EQ(MecsWideStringOf(Hex("41004230000043")), QStringLiteral("Aあ"));
    EXPECT_EQ(MecsWideStringOf(Hex("4100")), QStringLiteral("A"));
    EXPECT_TRUE(MecsWideStringOf(QByteArray()).isEmpty());
}

// Both defaults are 932, and MecsGetCodePage reports 932 for any byte string here, including an
// empty one.
TEST(MECSUtils, DefaultsAreJapanese)
{
    EXPECT_EQ(DefaultAnsiCodePage, 932);
    EXPECT_EQ(DefaultOEMCodePage, 932);
    EXPECT_EQ(MecsGetCodePage(QByteArray("x")), 932);
    EXPECT_EQ(MecsGetCodePage(QByteArray()), 932);
}

TEST(MECSUtils, AnsiToUTF16)
{
    // Empty input gives empty output, whatever the code page.
    EXPECT_TRUE(AnsiToUTF16(QByteArray(), 932).isEmpty());
    EXPECT_TRUE(AnsiToUTF16(QByteArray(), 65001).isEmpty());
    EXPECT_EQ(AnsiToUTF16(Hex("82a0"), 932), QStringLiteral("あ"));
    EXPECT_EQ(AnsiToUTF16(Hex("82a0")), QStringLiteral("あ"));        // 0: the string's own, 932
    EXPECT_EQ(AnsiToUTF16(Hex("4100420043"), 932), Units({'A', 0, 'B', 0, 'C'})); // zero bytes kept
    EXPECT_EQ(AnsiToUTF16(Hex("a4a2"), 20932), QStringLiteral("あ"));
    // A code page the converter cannot handle gives an empty string rather than falling back to
    // another code page.
    EXPECT_TRUE(AnsiToUTF16(Hex("41"), 1234).isEmpty());
}

// Unlike AnsiToUTF16, this direction stops at the first zero unit. A zero in the first unit
// therefore gives an empty result.
TEST(MECSUtils, UTF16ToAnsiStopsAtTheFirstNul)
{
    EXPECT_EQ(UTF16ToAnsi(Units({'A', 0, 'B'})), QByteArray("A"));
    EXPECT_EQ(UTF16ToAnsi(Units({0, 'B'}), 65001), QByteArray());
    EXPECT_EQ(UTF16ToAnsi(QStringLiteral("あ")), Hex("82a0"));
    EXPECT_EQ(UTF16ToAnsi(QStringLiteral("あ"), 65001), Hex("e38182"));
    // A character with no mapping in the target code page is written as '?'.
    EXPECT_EQ(UTF16ToAnsi(QStringLiteral("Aあ"), 1252), QByteArray("A?"));
    // An unsupported code page gives an empty result.
    EXPECT_TRUE(UTF16ToAnsi(QStringLiteral("A"), 1234).isEmpty());
}

TEST(MECSUtils, UTF16ToAnsiComposesMarksFor932)
{
    // か + combining voiced mark, は + semi-voiced mark
    EXPECT_EQ(UTF16ToAnsi(Units({0x304B, 0x3099, 0x306F, 0x309A}), 932), Hex("82aa82cf"));
    // nothing to compose with: the mark alone cannot be written
    EXPECT_EQ(UTF16ToAnsi(Units({0x3099}), 932), QByteArray("?"));
    // For 65001 nothing is composed: the base and the mark are each encoded on their own, three
    // bytes apiece.
    EXPECT_EQ(UTF16ToAnsi(Units({0x304B, 0x3099}), 65001), Hex("e3818be38299"));
}

// UTF16ToUTF32 appends a zero end mark. A pair is combined: D83D DE00 gives ((0xD83D-0xD800)<<10)
// + (0xDE00-0xDC00) + 0x10000 = 0xF400 + 0x200 + 0x10000 = 0x1F600.
TEST(MECSUtils, UTF16AndUTF32)
{
    // A high surrogate followed by a non-surrogate is dropped.
    EXPECT_EQ(UTF16ToUTF32(Units({0xD800, 'A'})), (UCS4String{0x41, 0}));
    EXPECT_EQ(UTF16ToUTF32(Units({0xD83D, 0xDE00})), (UCS4String{0x1F600, 0}));
    // A lone low surrogate is dropped. The zero unit is kept, and the end mark is added after it.
    EXPECT_EQ(UTF16ToUTF32(Units({'A', 0xDC00, 0})), (UCS4String{0x41, 0, 0}));
    // Empty input gives an empty result with no end mark.
    EXPECT_TRUE(UTF16ToUTF32(QString()).isEmpty());

    // A trailing zero is taken as the end mark and dropped, and interior zeros are kept. A zero in
    // the first element gives an empty string.
    EXPECT_EQ(UTF32ToUTF16({0x1F600, 0}), Units({0xD83D, 0xDE00}));
    EXPECT_EQ(UTF32ToUTF16({0, 0x41}), QString());
    EXPECT_EQ(UTF32ToUTF16({0x41, 0, 0x42, 0}), Units({'A', 0, 'B'}));
    EXPECT_EQ(UTF32ToUTF16({0x41, 0x42}), QStringLiteral("AB")); // no end mark: all converted
    EXPECT_EQ(UTF32ToUTF16({}), QString());
    EXPECT_EQ(CodePointToUTF16(0x20B9F), QStringLiteral("𠮟"));
}

// Each row is checked in both directions. The last two rows use five- and six-byte sequences, so
// values above U+10FFFF are converted by bit pattern as well.
TEST(MECSUtils, UTF8AndUTF32ByBitPattern)
{
    struct Case { const char *hex; UCS4String ucs4; };
    const Case cases[] = {
        {"41", {0x41, 0}},
        {"c3a9", {0xE9, 0}},
        {"e38182", {0x3042, 0}},
        {"f09f9880", {0x1F600, 0}},
        {"f888808080", {0x200000, 0}},
        {"fc8480808080", {0x4000000, 0}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UTF8ToUTF32(Hex(c.hex)), c.ucs4) << c.hex;
        EXPECT_EQ(UTF32ToUTF8(c.ucs4), Hex(c.hex)) << c.hex;
    }
    // continuation bytes where a character should start are skipped; a cut sequence is dropped
    EXPECT_EQ(UTF8ToUTF32(Hex("8041bf")), (UCS4String{0x41, 0}));
    EXPECT_EQ(UTF8ToUTF32(Hex("41e381")), (UCS4String{0x41, 0}));
    // Empty input gives an empty result in both directions, with no end mark added.
    EXPECT_TRUE(UTF8ToUTF32(QByteArray()).isEmpty());
    EXPECT_TRUE(UTF32ToUTF8({}).isEmpty());
    EXPECT_EQ(UTF32ToUTF8({0x41, 0x42}), QByteArray("A")); // the last element is the end mark
    EXPECT_EQ(CodePointToUTF8(0x3042), Hex("e38182"));
}

TEST(MECSUtils, ConversionsBetweenCodePages)
{
    EXPECT_EQ(AnsiToUTF8(Hex("82a0"), 932), Hex("e38182"));
    EXPECT_EQ(AnsiToUTF8(Hex("ff41"), 65001), Hex("ff41")); // unchanged for 65001
    EXPECT_EQ(UTF8ToAnsi(Hex("e38182"), 20932), Hex("a4a2"));
    // Without a code page, the default 932 is used.
    EXPECT_EQ(UTF8ToAnsi(Hex("e38182")), Hex("82a0"));
    EXPECT_EQ(UTF8ToUTF16(Hex("e38182")), QStringLiteral("あ"));
    EXPECT_EQ(UTF16ToUTF8(QStringLiteral("あ")), Hex("e38182"));
    EXPECT_EQ(AnsiToUTF32(Hex("82a0"), 932), (UCS4String{0x3042, 0}));
    EXPECT_EQ(UTF32ToAnsi({0x3042, 0}, 932), Hex("82a0"));

    // The output starts as "old". This shows that success overwrites it and failure empties it.
    QByteArray out = "old";
    EXPECT_TRUE(ConvertString(932, 65001, Hex("82a0"), out));
    EXPECT_EQ(out, Hex("e38182"));
    EXPECT_FALSE(ConvertString(932, 1234, Hex("82a0"), out));
    EXPECT_TRUE(out.isEmpty());
    QString text = QStringLiteral("old");
    // The input is an escape-sequence encoded byte string for code page 50220, and it decodes to
    // あ.
    EXPECT_TRUE(ConvertMultiByteToUnicode(50220, "\x1B$B$\"\x1B(B", text));
    EXPECT_EQ(text, QStringLiteral("あ"));
    EXPECT_FALSE(ConvertMultiByteToUnicode(1234, "A", text));
    EXPECT_TRUE(text.isEmpty());
    QByteArray bytes;
    EXPECT_TRUE(ConvertUnicodeToMultiByte(20932, QStringLiteral("あ"), bytes));
    EXPECT_EQ(bytes, Hex("a4a2"));
}

// TrimNullTerm removes every trailing zero but keeps interior ones. This holds for all three
// string types, so an all-zero buffer becomes empty.
TEST(MECSUtils, TrimNullTerm)
{
    QString s = Units({'A', 0, 'B', 0, 0});
    TrimNullTerm(s);
    EXPECT_EQ(s, Units({'A', 0, 'B'}));
    UCS4String u{0x41, 0, 0};
    TrimNullTerm(u);
    EXPECT_EQ(u, UCS4String{0x41});
    QByteArray b = Hex("000000");
    TrimNullTerm(b);
    EXPECT_TRUE(b.isEmpty());
}

// Each row gives a unit and what each of the three fixes turns it into. Surrounding 'x' and 'y'
// show that only that unit changes and the length stays the same. For example, U+2212 becomes
// U+FF0D in both the JIS-to-Unicode and Unicode-to-CP932 fixes, but stays U+2212 in the
// Unicode-to-JIS fix, which in turn maps U+FF0D to U+2212.
TEST(MECSUtils, MappingFixTables)
{
    struct Case { char16_t from; char16_t jisToUni; char16_t uniToCp932; char16_t uniToJis; };
    const Case cases[] = {
        {0x00A2, 0xFFE0, 0x00A2, 0x00A2}, {0x00A3, 0xFFE1, 0x00A3, 0x00A3},
        {0x00AC, 0xFFE2, 0x00AC, 0x00AC}, {0x2011, 0x2011, 0x002D, 0x002D},
        {0x2012, 0x2012, 0x002D, 0x002D}, {0x2013, 0x2013, 0x002D, 0x002D},
        {0x2014, 0x2015, 0x2015, 0x2015}, {0x2016, 0x2225, 0x2016, 0x2016},
        {0x203E, 0xFFE3, 0xFFE3, 0xFFE3}, {0x2212, 0xFF0D, 0xFF0D, 0x2212},
        {0x2225, 0x2225, 0x2225, 0x2016}, {0x301C, 0xFF5E, 0x301C, 0x301C},
        {0xFE58, 0xFE58, 0xFF0D, 0x2212}, {0xFE63, 0xFE63, 0xFF0D, 0x2212},
        {0xFF0D, 0xFF0D, 0xFF0D, 0x2212}, {0xFF5E, 0xFF5E, 0xFF5E, 0x301C},
        {0xFFE0, 0xFFE0, 0xFFE0, 0x00A2}, {0xFFE1, 0xFFE1, 0xFFE1, 0x00A3},
        {0xFFE2, 0xFFE2, 0xFFE2, 0x00AC}, {0x3042, 0x3042, 0x3042, 0x3042},
        {0x0041, 0x0041, 0x0041, 0x0041},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(int(c.from)));
        const QString text = Units({'x', c.from, 'y'});
        EXPECT_EQ(MecsMappingFix_JISX0208ToUnicode(text), Units({'x', c.jisToUni, 'y'})) << int(c.from);
        EXPECT_EQ(MecsMappingFix_UnicodeToCP932(text), Units({'x', c.uniToCp932, 'y'})) << int(c.from);
        EXPECT_EQ(MecsMappingFix_UnicodeToJISX0208(text), Units({'x', c.uniToJis, 'y'})) << int(c.from);
        // The CP932-to-Unicode fix leaves every unit in the table unchanged.
        EXPECT_EQ(MecsMappingFix_CP932ToUnicode(text), text);
    }
}

TEST(MECSUtils, MappingFixCheckFindsAMappedUnitAtAnyPlace)
{
    // Fillers in and around the ranges the check looks at first (punctuation, a unit past the
    // minus sign, neighbours of the mapped units), texts across the bounds of blocks of 8, 32 and
    // 64 units.
    const QString filler = Units({0x3001, 'a', 0x300C, 0x4E00, 0x00A4, 0x2015, 0x301B, 0x2213, 0x3042, 0x203B, 0x301D});
    // Each mapped unit is placed at every position of filler texts of length 1 to 136. The check
    // must find it every time, and the unmarked filler must never trigger it.
    for (const char16_t unit : {0x00A2, 0x00A3, 0x00AC, 0x2014, 0x2016, 0x203E, 0x2212, 0x301C}) {
        for (qsizetype size = 1; size <= 136; ++size) {
            QString text;
            for (qsizetype i = 0; i < size; ++i)
                text.append(filler.at(i % filler.size()));
            EXPECT_FALSE(NeedsMappingFix_JISX0208ToUnicode(text)) << size;
            for (qsizetype at = 0; at < size; ++at) {
                QString marked = text;
                marked[at] = QChar(unit);
                ASSERT_TRUE(NeedsMappingFix_JISX0208ToUnicode(marked)) << int(unit) << " " << size << " " << at;
                // The fix must also change the marked text, so the check and the fix agree.
                ASSERT_NE(MecsMappingFix_JISX0208ToUnicode(marked), marked);
            }
        }
    }
}

TEST(MECSUtils, JisX0213FormsAndTheUcs4RoundTrip)
{
    const QString x0213 = QStringLiteral("剝塡頰𠮟");
    const QString x0208 = QStringLiteral("剥填頬叱");
    EXPECT_EQ(MecsMappingFix_JISX0213ToJISX0208(x0213), x0208);
    EXPECT_EQ(MecsMappingFix_JISX0208ToJISX0213(x0208), x0213);
    // 𠮟 is a surrogate pair in UTF-16, so replacing it with 叱 shortens the string by one unit.
    EXPECT_EQ(MecsMappingFix_UnicodeToCP932(QStringLiteral("𠮟る")), QStringLiteral("叱る"));
    EXPECT_EQ(MecsMappingFix_UnicodeToJISX0208(QStringLiteral("𠮟")), QStringLiteral("叱"));
    // lone surrogates are dropped, a leading U+0000 empties the text, other NULs stay
    EXPECT_EQ(MecsMappingFix_UnicodeToCP932(Units({'A', 0xDC00, 'B', 0xD800})), QStringLiteral("AB"));
    EXPECT_EQ(MecsMappingFix_UnicodeToJISX0208(Units({0, 'A'})), QString());
    EXPECT_EQ(MecsMappingFix_UnicodeToCP932(Units({0xDC00, 0, 'A'})), QString()); // U+0000 first once the surrogate is gone
    EXPECT_EQ(MecsMappingFix_JISX0208ToJISX0213(Units({0xD800, 0xD800, 0, 'A'})), QString());
    EXPECT_EQ(MecsMappingFix_UnicodeToCP932(Units({'A', 0, 'B'})), Units({'A', 0, 'B'}));
    // A pair with no mapping passes through intact.
    EXPECT_EQ(MecsMappingFix_UnicodeToCP932(QStringLiteral("😀")), QStringLiteral("😀"));
    // the decoding fix keeps the length and leaves surrogates alone
    EXPECT_EQ(MecsMappingFix_JISX0208ToUnicode(Units({0xD800, 0x301C})), Units({0xD800, 0xFF5E}));
}

TEST(MECSUtils, CharsetsAndFontCharsets)
{
    // Code page 932 maps to font charset 128, 1252 to 0, and 65001 to 1.
    EXPECT_EQ(CodePageToFontCharset(932), 128);
    EXPECT_EQ(CodePageToFontCharset(1252), 0);
    EXPECT_EQ(CodePageToFontCharset(65001), 1);
    EXPECT_EQ(FontCharsetToCodePage(128), 932);
    EXPECT_EQ(FontCharsetToCodePage(134), 936);
    // An unrecognised font charset falls back to DefaultAnsiCodePage.
    EXPECT_EQ(FontCharsetToCodePage(77), DefaultAnsiCodePage);
    for (int cs : {128, 129, 130, 134, 136})
        EXPECT_TRUE(IsFarEastCharSet(quint8(cs))) << cs;
    EXPECT_FALSE(IsFarEastCharSet(0));
    for (quint32 lcid : {1028u, 1041u, 1042u, 2052u, 3076u, 4100u})
        EXPECT_TRUE(IsFarEastLCID(lcid)) << lcid;
    EXPECT_FALSE(IsFarEastLCID(1033));

    // Name lookup ignores case ("Shift_JIS" finds 932). Unknown or empty names give 0, and an
    // unknown code page gives an empty name.
    EXPECT_EQ(MecsCodePageToCharset(932), QStringLiteral("shift_jis"));
    EXPECT_EQ(MecsCodePageToCharset(20932), QStringLiteral("euc-jp"));
    EXPECT_EQ(MecsCodePageToCharset(1), QString());
    EXPECT_EQ(MecsCharsetToCodepage(QStringLiteral("Shift_JIS")), 932);
    EXPECT_EQ(MecsCharsetToCodepage(QStringLiteral("windows-1252")), 1252);
    EXPECT_EQ(MecsCharsetToCodepage(QStringLiteral("x-unknown")), 0);
    EXPECT_EQ(MecsCharsetToCodepage(QString()), 0);

    // The default lead-byte set equals the one for 932. Code page 65001 reports no lead bytes.
    const TLeadBytes lead = MecsGetLeadBytes();
    EXPECT_TRUE(lead.test(0x82));
    EXPECT_FALSE(lead.test(0x41));
    EXPECT_EQ(lead, MecsGetLeadBytes(932));
    EXPECT_TRUE(MecsGetLeadBytes(65001).none());
}
