/*
 * Exercises TUtility's code-page layer: mapping encoding indexes to code page numbers, decoding
 * bytes with a given or detected code page, detecting code pages from content or byte order marks,
 * and encoding back with per-code-page mapping fixes. It also covers buffer decoding, URL and HTTP
 * escaping, byte and stream helpers, and conversion through ToIEConv. Hex and Units build byte
 * arrays and code-unit strings from literal values. 0xFFFF acts throughout as the unknown code
 * page, under which bytes are widened one by one.
 */
#include "shared/TextConversion.h"

#include "shared/Exceptions.h"

#include "TextTestHelpers.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <algorithm>
#include <vector>

using namespace StringUtility;

using TextTest::Hex;
using TextTest::Units;

TEST(TextConversion, EncodingIndexToCodePage)
{
    // Indexes 0 to 9 each map to a code page, with 5 and 6 both giving 65001. Anything outside
    // that range, negative or past 9, gives 0xFFFF.
    const std::pair<int, quint16> cases[] = {
        {0, 932},    {1, 20932},  {2, 50220},  {3, 1200},   {4, 1201},  {5, 65001},
        {6, 65001},  {7, 12000},  {8, 12001},  {9, 65000},  {-1, 0xFFFF}, {10, 0xFFFF},
    };
    for (const auto &[index, codePage] : cases)
        EXPECT_EQ(TUtility::EncodingToCodePage(index), codePage) << index;
}

TEST(TextConversion, ToUnicodeFollowsTheMarkRulesOfEachCodePage)
{
    struct Case { const char *name; QByteArray bytes; quint16 codePage; QString text; };
    // A byte order mark is dropped only when it matches the code page: fffe under 1201 stays as
    // U+FFFE. Under 0xFFFF every byte becomes one unit, mark included, and an odd trailing UTF-16
    // byte is discarded. 0 reads as 932, and 51932 reads as EUC-JP like 20932.
    const Case cases[] = {
        {"UTF-8 mark dropped", Hex("efbbbfe38182"), 65001, QStringLiteral("あ")},
        {"UTF-8 without mark", Hex("e38182"), 65001, QStringLiteral("あ")},
        {"widened bytes", Hex("efbbbfe38182"), 0xFFFF,
         Units({0xEF, 0xBB, 0xBF, 0xE3, 0x81, 0x82})},
        {"UTF-16LE mark dropped", Hex("fffe4100"), 1200, QStringLiteral("A")},
        {"UTF-16BE with the other mark", Hex("fffe4100"), 1201, Units({0xFFFE, 0x4100})},
        {"UTF-16BE mark dropped", Hex("feff0041"), 1201, QStringLiteral("A")},
        {"UTF-16 odd byte dropped", Hex("410042"), 1200, QStringLiteral("A")},
        {"UTF-32LE with mark", Hex("fffe000042300000"), 12000, QStringLiteral("あ")},
        {"UTF-32BE with mark", Hex("0000feff00003042"), 12001, QStringLiteral("あ")},
        {"UTF-32LE without mark", Hex("42300000"), 12000, QStringLiteral("あ")},
        {"UTF-7", "+MEI-", 65000, QStringLiteral("あ")},
        {"932", Hex("82a0815c8160"), 932, QStringLiteral("あ―～")},
        {"0 is 932", Hex("82a0"), 0, QStringLiteral("あ")},
        {"EUC-JP", Hex("a4a2a1c1"), 20932, QStringLiteral("あ～")},
        {"EUC-JP as 51932", Hex("a4a2"), 51932, QStringLiteral("あ")},
        {"ISO-2022-JP ESC ( J", "\x1B$B$\"\x1B(J\\", 50220, QStringLiteral("あ\\")},
        {"empty", QByteArray(), 932, QString()},
        {"empty widened", QByteArray(), 0xFFFF, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUtility::ToUnicode(c.bytes, c.codePage), c.text) << c.name;
}

TEST(TextConversion, MappingFixInRunsAfterUnicodeAndJisCodePagesOnly)
{
    // U+301C wave dash and U+2212 minus sign become the CP932 forms
    const QString jisForms = Units({0x301C, 0x2212, 0x2016, 0x00A2});
    // Each JIS form maps to the CP932 form at the same position, so the two lists must stay
    // aligned.
    const QString cp932Forms = Units({0xFF5E, 0xFF0D, 0x2225, 0xFFE0});
    // ToUnicode applies the fix itself after decoding UTF-8, UTF-16LE and UTF-16BE, not only when
    // MappingFixIn is called directly.
    EXPECT_EQ(TUtility::ToUnicode(jisForms.toUtf8(), 65001), cp932Forms);
    EXPECT_EQ(TUtility::ToUnicode(TUtility::UnicodeToUTF16LE(jisForms), 1200), cp932Forms);
    EXPECT_EQ(TUtility::ToUnicode(TUtility::UnicodeToUTF16BE(jisForms), 1201), cp932Forms);
    // EUC-JP, the ISO-2022-JP family, 51932, UTF-8 and both UTF-16 orders get the fix.
    for (quint16 codePage : {20932, 50220, 50221, 50222, 51932, 65001, 1200, 1201})
        EXPECT_EQ(TUtility::MappingFixIn(jisForms, codePage), cp932Forms) << codePage;
    // 932 already decodes to the CP932 forms, while 0, 1252, UTF-7, UTF-32LE and the unknown page
    // are left alone.
    for (quint16 codePage : {932, 0, 1252, 65000, 12000, 0xFFFF})
        EXPECT_EQ(TUtility::MappingFixIn(jisForms, codePage), jisForms) << codePage;
    // widened bytes are never fixed
    EXPECT_EQ(TUtility::ToUnicode(Hex("a2"), 0xFFFF), Units({0xA2}));
}

TEST(TextConversion, ToUnicodeDetectsTheCodePage)
{
    const QString text = QStringLiteral("ご注文ありがとうございます。");
    // With no code page given, ToUnicode detects one, so each encoding of the same text must
    // round-trip.
    EXPECT_EQ(TUtility::ToUnicode(TUtility::UnicodeToAnsi(text, 932)), text);
    EXPECT_EQ(TUtility::ToUnicode(TUtility::UnicodeToAnsi(text, 20932)), text);
    EXPECT_EQ(TUtility::ToUnicode(TUtility::UnicodeToAnsi(text, 50220)), text);
    EXPECT_EQ(TUtility::ToUnicode(TUtility::UnicodeToAnsi(text, 65001)), text);
    // UTF-16LE is recognised here through its leading mark, and the mark does not appear in the
    // result.
    EXPECT_EQ(TUtility::ToUnicode(QByteArray("\xFF\xFE") + TUtility::UnicodeToUTF16LE(text)), text);
    EXPECT_EQ(TUtility::ToUnicode(QByteArray("plain text")), QStringLiteral("plain text"));
    EXPECT_EQ(TUtility::ToUnicode(QByteArray()), QString());
    // undetectable bytes are widened one by one
    EXPECT_EQ(TUtility::ToUnicode(Hex("e38182e38182")), Units({0xE3, 0x81, 0x82, 0xE3, 0x81, 0x82}));

    QByteArray bytes = TUtility::UnicodeToAnsi(text, 20932);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    // The stream is decoded from its start, not from the current position: after seeking to 5 the
    // whole text still comes back.
    stream.seek(5);
    EXPECT_EQ(TUtility::ToUnicode(stream), text);
}

TEST(TextConversion, RealTextsRoundTripThroughEachCodePage)
{
    // expected: what comes back when it differs from the text (the CP932 forms)
    struct Case { QString text; quint16 codePage; QString expected; };
    const QString greeting = QStringLiteral("この度は、ご注文頂き誠にありがとうございます。");
    const QString extensions = QStringLiteral("①②⑳Ⅰⅰⅹ㈱㈲№℡∵￢ 髙橋 﨑 德 神﨑");
    const QString halfWidth = QStringLiteral("ｱｲｳｴｵｶﾞﾊﾟｰ｡｢｣");
    const QString ascii = QStringLiteral("Order No. 123456-20240101-0000012345 <shop@example.jp> ~{}|");
    // Half-width katakana survive 50221 and 50222 but become full-width forms under 50220. The yen
    // sign folds into backslash in the Japanese pages. Each character a page cannot hold becomes
    // one ?, a surrogate pair counting once, so two Hangul and one emoji give three.
    const Case cases[] = {
        {greeting, 932, {}}, {greeting, 20932, {}}, {greeting, 50220, {}}, {greeting, 65001, {}},
        {extensions, 932, {}}, {extensions, 20932, {}}, {extensions, 50220, {}}, {extensions, 65001, {}},
        {halfWidth, 932, {}}, {halfWidth, 20932, {}}, {halfWidth, 50221, {}}, {halfWidth, 50222, {}},
        {halfWidth, 65001, {}},
        {halfWidth, 50220, QStringLiteral("アイウエオカ゛ハ゜ー。「」")},
        {ascii, 932, {}}, {ascii, 20932, {}}, {ascii, 50220, {}}, {ascii, 65001, {}},
        // wave dash and full-width tilde
        {QStringLiteral("10〜20～30"), 932, QStringLiteral("10～20～30")},
        {QStringLiteral("10〜20～30"), 20932, QStringLiteral("10～20～30")},
        {QStringLiteral("10〜20～30"), 50220, QStringLiteral("10～20～30")},
        {QStringLiteral("10〜20～30"), 65001, QStringLiteral("10～20～30")},
        // minus sign and full-width hyphen-minus
        {QStringLiteral("−5－3"), 932, QStringLiteral("－5－3")},
        {QStringLiteral("−5－3"), 20932, QStringLiteral("－5－3")},
        {QStringLiteral("−5－3"), 50220, QStringLiteral("－5－3")},
        {QStringLiteral("−5－3"), 65001, QStringLiteral("－5－3")},
        // yen sign and backslash: the Japanese code pages have one byte 5C for both
        {QStringLiteral("¥100 C:\\tmp"), 932, QStringLiteral("\\100 C:\\tmp")},
        {QStringLiteral("¥100 C:\\tmp"), 20932, QStringLiteral("\\100 C:\\tmp")},
        {QStringLiteral("¥100 C:\\tmp"), 50220, QStringLiteral("\\100 C:\\tmp")},
        {QStringLiteral("¥100 C:\\tmp"), 65001, {}},
        {QStringLiteral("￥100"), 932, {}}, {QStringLiteral("￥100"), 50220, {}},
        // dashes, double vertical line, cent, pound and not signs
        {QStringLiteral("—‖¢£¬"), 932, QStringLiteral("―∥￠￡￢")},
        {QStringLiteral("—‖¢£¬"), 20932, QStringLiteral("―∥￠￡￢")},
        {QStringLiteral("—‖¢£¬"), 50220, QStringLiteral("―∥￠￡￢")},
        {QStringLiteral("—‖¢£¬"), 65001, QStringLiteral("―∥￠￡￢")},
        {QStringLiteral("‐–"), 932, QStringLiteral("‐-")},
        // JIS X 0213 forms are written in their JIS X 0208 forms
        {QStringLiteral("𠮟る"), 932, QStringLiteral("叱る")},
        {QStringLiteral("𠮟る"), 20932, QStringLiteral("叱る")},
        {QStringLiteral("𠮟る"), 50220, QStringLiteral("叱る")},
        {QStringLiteral("𠮟る"), 65001, {}},
        // what a code page cannot hold
        {QStringLiteral("한글😀"), 932, QStringLiteral("???")},
        {QStringLiteral("한글😀"), 20932, QStringLiteral("???")},
        {QStringLiteral("한글😀"), 50220, QStringLiteral("???")},
        {QStringLiteral("한글😀"), 65001, {}},
    };
    for (const Case &c : cases) {
        // Encoding and decoding use the same code page, so any difference comes from lossy
        // mapping, not from detection.
        const QByteArray bytes = TUtility::UnicodeToAnsi(c.text, c.codePage);
        // Cases written with {} leave expected null, which stands for the text itself.
        const QString expected = c.expected.isNull() ? c.text : c.expected;
        EXPECT_EQ(TUtility::ToUnicode(bytes, c.codePage), expected)
            << c.codePage << " " << c.text.toStdString();
    }
}

TEST(TextConversion, UnicodeToAnsiChoosesTheFixByTheCodePageAsPassed)
{
    // 932 applies the CP932 fix (en dash to hyphen-minus, JIS X 0213 forms); 0 does not
    EXPECT_EQ(TUtility::UnicodeToAnsi(QStringLiteral("–𠮟"), 932), Hex("2d8eb6"));
    // With 0 neither fix runs, so both characters come out as ?, yet 0 still encodes あ exactly as
    // 932 does.
    EXPECT_EQ(TUtility::UnicodeToAnsi(QStringLiteral("–𠮟"), 0), QByteArray("??"));
    EXPECT_EQ(TUtility::UnicodeToAnsi(QStringLiteral("あ"), 0), Hex("82a0"));
    // 51932 is written as 20932 with the JIS X 0208 fix
    const QString text = QStringLiteral("～－∥￠あ①");
    EXPECT_EQ(TUtility::UnicodeToAnsi(text, 51932), TUtility::UnicodeToAnsi(text, 20932));
    EXPECT_EQ(TUtility::UnicodeToAnsi(text, 20932), Hex("a1c1a1dda1c2a1f1a4a2ada1"));
    // UTF-16: code units without mark, all of them
    EXPECT_EQ(TUtility::UnicodeToAnsi(Units({'A', 0, 0x3042}), 1200), Hex("410000004230"));
    EXPECT_EQ(TUtility::UnicodeToAnsi(Units({'A', 0x3042}), 1201), Hex("00413042"));
    // no mark for UTF-8 either; output stops at U+0000
    EXPECT_EQ(TUtility::UnicodeToAnsi(QStringLiteral("あ"), 65001), Hex("e38182"));
    // The 932 and UTF-8 paths stop at the embedded U+0000, whereas the UTF-16 paths above keep it.
    EXPECT_EQ(TUtility::UnicodeToAnsi(Units({'A', 0, 'B'}), 932), QByteArray("A"));
    EXPECT_EQ(TUtility::UnicodeToAnsi(Units({'A', 0, 'B'}), 65001), QByteArray("A"));
    // Null text yields empty bytes.
    EXPECT_EQ(TUtility::UnicodeToAnsi(QString(), 932), QByteArray());
    // lone surrogates are dropped by the mapping fix
    EXPECT_EQ(TUtility::UnicodeToAnsi(Units({'A', 0xD800, 'B'}), 932), QByteArray("AB"));
}

TEST(TextConversion, MappingFixOutTable)
{
    // Under 932 only the minus sign becomes full-width hyphen-minus. The JIS pages turn the
    // full-width tilde back into wave dash, and every fixed page turns the en dash into 0x2D.
    const QString text = Units({0xFF5E, 0x2212, 0x2013});
    EXPECT_EQ(TUtility::MappingFixOut(text, 932), Units({0xFF5E, 0xFF0D, 0x2D}));
    for (quint16 codePage : {20932, 50220, 50221, 50222, 51932})
        EXPECT_EQ(TUtility::MappingFixOut(text, codePage), Units({0x301C, 0x2212, 0x2D})) << codePage;
    // The unfixed pages, Unicode and Western ones included, return the text unchanged.
    for (quint16 codePage : {0, 65001, 1200, 1201, 1252})
        EXPECT_EQ(TUtility::MappingFixOut(text, codePage), text) << codePage;
}

TEST(TextConversion, CheckCharsetAndCheckEncoding)
{
    // A 932 pair, an EUC-JP pair, UTF-8 with or without its mark, the UTF-32LE mark and an ESC $ B
    // escape each pick their page. Empty input gives 0xFFFF.
    EXPECT_EQ(TUtility::CheckCharset(Hex("82a0"), 102400), 932);
    EXPECT_EQ(TUtility::CheckCharset(Hex("a4a2"), 102400), 20932);
    EXPECT_EQ(TUtility::CheckCharset(Hex("e38182"), 102400), 65001);
    EXPECT_EQ(TUtility::CheckCharset(Hex("efbbbf41"), 102400), 65001);
    EXPECT_EQ(TUtility::CheckCharset(Hex("fffe0000"), 102400), 12000);
    EXPECT_EQ(TUtility::CheckCharset(QByteArray("ab\x1B$B"), 102400), 50220);
    EXPECT_EQ(TUtility::CheckCharset(QByteArray(), 102400), 0xFFFF);
    // only the first BufferSize bytes count
    EXPECT_EQ(TUtility::CheckCharset(Hex("82a0ff"), 2), 932);
    // Counting the trailing byte makes the sample undecidable, so the answer is 0xFFFF. A size of
    // zero or below looks at nothing at all.
    EXPECT_EQ(TUtility::CheckCharset(Hex("82a0ff"), 3), 0xFFFF);
    EXPECT_EQ(TUtility::CheckCharset(Hex("82a0"), 0), 0xFFFF);
    EXPECT_EQ(TUtility::CheckCharset(Hex("82a0"), -5), 0xFFFF);
    // UTF-7 only through CheckEncoding
    EXPECT_EQ(TUtility::CheckCharset(QByteArray("A+B"), 102400), 0xFFFF);
    // CheckEncoding adds UTF-7 recognition on top of CheckCharset for the same bytes.
    EXPECT_EQ(TUtility::CheckEncoding(QByteArray("A+B"), 102400), 65000);

    QByteArray utf7 = "A+B";
    QBuffer stream(&utf7);
    stream.open(QIODevice::ReadOnly);
    // The stream overloads give 0xFFFF for these bytes, so UTF-7 is recognised only through the
    // byte-array form.
    EXPECT_EQ(TUtility::CheckEncoding(stream, 100), 0xFFFF);
    EXPECT_EQ(TUtility::CheckCharset(stream, 100), 0xFFFF);
}

TEST(TextConversion, DetectionReadsAtMostTheFirst102400Bytes)
{
    // A long UTF-8 mail body: the limit may cut a character anywhere.
    const QByteArray line = QStringLiteral("注文番号 12345 ありがとうございます。\r\n").toUtf8();
    // Shifting the start by one to three bytes moves where the 102400-byte limit falls inside a
    // three-byte UTF-8 character. Every alignment must still detect 65001.
    for (int shift = 0; shift < 3; ++shift) {
        QByteArray body(shift + 1, 'x');
        while (body.size() < 102400 + 100)
            body.append(line);
        EXPECT_EQ(TUtility::CheckCharset(body, 102400), 65001) << shift;
        // The leading x's plus the next five characters show the whole body decodes, not just the
        // sampled part.
        EXPECT_EQ(TUtility::ToUnicode(body).left(shift + 1 + 5), QString(shift + 1, u'x') + QStringLiteral("注文番号 "));

        QBuffer stream(&body);
        stream.open(QIODevice::ReadOnly);
        EXPECT_EQ(TUtility::CheckCharset(stream, 102400), 65001) << shift;
        // Detecting from a stream consumes exactly the limit, leaving the position at 102400.
        EXPECT_EQ(stream.pos(), 102400);
    }
    // bytes behind the limit do not change the answer
    QByteArray sjis = TUtility::UnicodeToAnsi(QStringLiteral("ご注文"), 932);
    // The filler pushes the trailing ff bytes past the limit, where they cannot spoil the 932
    // answer.
    sjis.append(QByteArray(102400, 'a'));
    sjis.append(Hex("ffff"));
    EXPECT_EQ(TUtility::CheckCharset(sjis, 102400), 932);
    EXPECT_EQ(TUtility::ToUnicode(sjis).left(3), QStringLiteral("ご注文"));
}

TEST(TextConversion, ByteOrderMarks)
{
    // Each mark check needs the complete mark; a shorter prefix is false.
    EXPECT_TRUE(TUtility::HasUtf8Bom(Hex("efbbbf")));
    EXPECT_FALSE(TUtility::HasUtf8Bom(Hex("efbb")));
    EXPECT_TRUE(TUtility::HasUtf16LEBom(Hex("fffe41")));
    EXPECT_FALSE(TUtility::HasUtf16LEBom(Hex("ff")));
    EXPECT_TRUE(TUtility::HasUtf16BEBom(Hex("feff")));
    EXPECT_FALSE(TUtility::HasUtf16BEBom(Hex("fffe")));
    EXPECT_EQ(TUtility::CheckFileBom(Hex("efbbbf41")), 65001);
    // CheckFileBom answers 1200 for fffe0000, where CheckCharset answers 12000. It gives 0 when no
    // complete mark leads.
    EXPECT_EQ(TUtility::CheckFileBom(Hex("fffe0000")), 1200);
    EXPECT_EQ(TUtility::CheckFileBom(Hex("feff")), 1201);
    EXPECT_EQ(TUtility::CheckFileBom(Hex("efbb")), 0);
    EXPECT_EQ(TUtility::CheckFileBom(QByteArray()), 0);
    // GetPreamble gives the UTF-8 mark for 65001 and nothing for 932.
    EXPECT_EQ(TUtility::GetPreamble(65001), Hex("efbbbf"));
    EXPECT_TRUE(TUtility::GetPreamble(932).isEmpty());
}

// Decoding into a buffer gives what ToUnicode gives wherever it answers, answers for the code pages
// and bytes it promises to, and writes no further than the bytes' count of units.
TEST(TextConversion, ToUnicodeIntoAgreesWithToUnicode)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int32_t codePage;
        bool taken; // decoded without a converter
    };
    const Case cases[] = {
        {"932 kana and kanji", Hex("82a082a2928d95b6"), 932, true},
        {"932 wave dash, backslash, parallel and minus", Hex("8160815f8161817c"), 932, true},
        {"932 NEC and IBM rows", Hex("8740875cfa40ed40"), 932, true},
        {"932 half-width katakana and ASCII", Hex("b1b2b3416263"), 932, true},
        {"932 control bytes read in places of their own", Hex("411a1c7f42"), 932, true},
        {"932 lead byte cut off", Hex("4182"), 932, false},
        {"932 lead byte without a trail", Hex("8241"), 932, false},
        {"EUC-JP kanji and wave dash", Hex("c3edcab8a1c1"), 20932, true},
        {"EUC-JP half-width katakana", Hex("8eb1"), 20932, true},
        {"EUC-JP cut off", Hex("c3edca"), 20932, false},
        {"UTF-8 kana and wave dash", Hex("e38182e3809c"), 65001, true},
        {"UTF-8 four-byte character", Hex("41f09f988042"), 65001, true},
        {"UTF-8 with a mark", Hex("efbbbfe38182"), 65001, false},
        {"UTF-8 invalid byte", Hex("41ff42"), 65001, false},
        {"UTF-8 surrogate", Hex("eda080"), 65001, false},
        {"UTF-8 cut off", Hex("e381"), 65001, false},
        {"ISO-2022-JP kanji", Hex("1b24423b3345441b2842"), 50220, true},
        {"ISO-2022-JP wave dash and katakana shift", Hex("1b244221411b2842610e310f62"), 50221, true},
        {"ISO-2022-JP escapes only", Hex("1b24421b2842"), 50222, true},
        {"ISO-2022-JP escape cut short", Hex("61621b24"), 50220, true},
        {"ISO-2022-JP odd bytes", Hex("1b2442ff217f1b2842"), 50220, true},
        {"empty bytes", QByteArray(), 65001, false},
        {"empty ISO-2022-JP bytes", QByteArray(), 50220, false},
        {"windows-1252", Hex("41e942"), 1252, false},
        {"UTF-16", Hex("41004200"), 1200, false},
        {"unknown code page", Hex("4142"), 0xFFFF, false},
        {"code page beyond 16 bits that wraps to ISO-2022-JP", Hex("4142"), 50220 + 0x10000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        constexpr char16_t guard = 0x5A5A;
        // Sixteen guard units sit past the byte count, so any write beyond bytes.size() units is
        // caught below.
        std::vector<char16_t> out(size_t(c.bytes.size()) + 16, guard);
        const qsizetype units = TUtility::ToUnicodeInto(c.bytes, c.codePage, out.data());
        // 932, EUC-JP and UTF-8 are taken only when complete, valid and unmarked. ISO-2022-JP is
        // taken even with a cut escape or odd bytes, as long as there are bytes. Empty input and
        // other pages give a negative count.
        EXPECT_EQ(units >= 0, c.taken);
        if (units >= 0) {
            // The unit count must not exceed the byte count, the room the caller is expected to
            // provide.
            ASSERT_LE(units, c.bytes.size());
            // ToUnicode takes the page narrowed to 16 bits, where 50220 + 0x10000 would wrap to
            // 50220. ToUnicodeInto must therefore refuse that page itself.
            EXPECT_EQ(QStringView(out.data(), units).toString(), TUtility::ToUnicode(c.bytes, quint16(c.codePage)));
        }
        // Guards are checked whether or not the bytes were taken, so a refused call must not write
        // past the byte count either.
        EXPECT_TRUE(std::all_of(out.begin() + c.bytes.size(), out.end(), [](char16_t u) { return u == guard; }));
    }
}

TEST(TextConversion, ByteStringsAndStreams)
{
    // At most the given count of bytes is taken, and fewer when the input is shorter.
    EXPECT_EQ(TUtility::RawByteStringToBytes("abcdef", 3), QByteArray("abc"));
    EXPECT_EQ(TUtility::RawByteStringToBytes("ab", 5), QByteArray("ab"));
    EXPECT_EQ(TUtility::BytesToRawByteString(Hex("00ff")), Hex("00ff"));
    // Only the low byte of each unit is kept, so U+3042 contributes 42.
    EXPECT_EQ(TUtility::UniToRaw(Units({0x41, 0x3042, 0xFF})), Hex("4142ff"));
    EXPECT_EQ(TUtility::UnicodeToUTF16LE(QStringLiteral("Aあ")), Hex("41004230"));
    EXPECT_EQ(TUtility::UnicodeToUTF16BE(QStringLiteral("Aあ")), Hex("00413042"));

    QByteArray data = "0123456789";
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    stream.seek(4);
    // StreamToRawByteString reads the whole stream from its start and restores the position
    // afterwards.
    EXPECT_EQ(TUtility::StreamToRawByteString(stream), data);
    EXPECT_EQ(stream.pos(), 4);
    // ReadByteFromStream also returns every byte from the start, but leaves the position at the
    // end.
    EXPECT_EQ(TUtility::ReadByteFromStream(stream), data);
    EXPECT_EQ(stream.pos(), 10);
}

TEST(TextConversion, CaseNulsAndAscii)
{
    // Only ASCII letters change case; multibyte UTF-8 sequences pass through untouched.
    EXPECT_EQ(TUtility::UpperCase(QByteArray("abc\xE3\x81\x82z1")), QByteArray("ABC\xE3\x81\x82Z1"));
    EXPECT_EQ(TUtility::LowerCase(QByteArray("ABC\xC3\x89Z")), QByteArray("abc\xC3\x89z"));
    // Every U+0000 is removed, inside as well as at both ends.
    EXPECT_EQ(TUtility::TrimNullText(Units({0, 'A', 0, 'B', 0})), QStringLiteral("AB"));
    EXPECT_EQ(TUtility::TrimNullText(QStringLiteral("AB")), QStringLiteral("AB"));
    EXPECT_TRUE(TUtility::IsAsciiOnly(QStringLiteral("abc\r\n~")));
    EXPECT_FALSE(TUtility::IsAsciiOnly(QStringLiteral("abcé")));
    // Null text counts as ASCII-only. For bytes, 0x7F is still in range and 0x80 is not.
    EXPECT_TRUE(TUtility::IsAsciiOnly(QString()));
    EXPECT_TRUE(TUtility::IsAsciiOnly(QByteArray("abc\x7F")));
    EXPECT_FALSE(TUtility::IsAsciiOnly(QByteArray("abc\x80")));
}

TEST(TextConversion, UrlDecode)
{
    struct Case { QByteArray encoded; QByteArray decoded; };
    // Escapes accept either hex case, + decodes to a space and %% to a single percent sign.
    const Case cases[] = {
        {"%E3%81%82", Hex("e38182")},
        {"%e3%81%82", Hex("e38182")},
        {"a+b", "a b"},
        {"100%%", "100%"},
        {"%41%2b", "A+"},
        {"plain.txt", "plain.txt"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TUtility::UrlDecode(c.encoded), c.decoded) << c.encoded.constData();
        EXPECT_EQ(TUtility::UrlDecodeLenient(c.encoded), c.decoded) << c.encoded.constData();
    }
    // broken percent sequences: an error, or kept as they are
    const std::pair<QByteArray, QByteArray> broken[] = {
        {"abc%", "abc%"}, {"abc%4", "abc%4"}, {"%zz.txt", "%zz.txt"}, {"%4g%41", "%4gA"},
    };
    for (const auto &[encoded, lenient] : broken) {
        EXPECT_THROW(TUtility::UrlDecode(encoded), EConvertError) << encoded.constData();
        EXPECT_EQ(TUtility::UrlDecodeLenient(encoded), lenient) << encoded.constData();
    }
    // the text form writes the text in the code page first (437: one byte per ASCII character)
    EXPECT_EQ(TUtility::UrlDecode(QStringLiteral("%E6%B3%A8%E6%96%87.pdf"), 437),
              QStringLiteral("注文.pdf").toUtf8());
    // A lone percent sign is kept by the lenient text form but makes the strict one throw, the
    // same as with the byte forms.
    EXPECT_EQ(TUtility::UrlDecodeLenient(QStringLiteral("50%.pdf"), 437), QByteArray("50%.pdf"));
    EXPECT_THROW(TUtility::UrlDecode(QStringLiteral("50%.pdf"), 437), EConvertError);
}

TEST(TextConversion, HttpAndUrlEncode)
{
    // Only letters, digits, -, . and _ pass through; everything else becomes an upper-case hex
    // escape.
    EXPECT_EQ(TUtility::HTTPEncode(" "), QByteArray("%20"));
    EXPECT_EQ(TUtility::HTTPEncode("AZaz09-._"), QByteArray("AZaz09-._"));
    EXPECT_EQ(TUtility::HTTPEncode("~+/"), QByteArray("%7E%2B%2F"));
    // Output stops at the zero byte, so only the first three bytes are escaped.
    EXPECT_EQ(TUtility::HTTPEncode(Hex("e3818200ff")), QByteArray("%E3%81%82"));
    // The text is first encoded in the given code page, so the same kind of text escapes to
    // different bytes under 65001 and 932.
    EXPECT_EQ(TUtility::UrlEncode(QStringLiteral("注文 a"), 65001), QStringLiteral("%E6%B3%A8%E6%96%87%20a"));
    EXPECT_EQ(TUtility::UrlEncode(QStringLiteral("あ"), 932), QStringLiteral("%82%A0"));
}

TEST(TextConversion, ToIEConv)
{
    // Equal source and target pages return the bytes untouched, even bytes that are invalid in
    // that page.
    EXPECT_EQ(TUtility::ToIEConv(Hex("ff"), 932, 932), Hex("ff"));
    EXPECT_EQ(TUtility::ToIEConv(Hex("82a0"), 932, 65001), Hex("e38182"));
    // A UTF-8 mark on the input does not reach the 932 output.
    EXPECT_EQ(TUtility::ToIEConv(Hex("efbbbfe38182"), 65001, 932), Hex("82a0"));
    // Converting from 20932 to 51932 leaves these EUC-JP bytes unchanged.
    EXPECT_EQ(TUtility::ToIEConv(Hex("a4a2"), 20932, 51932), Hex("a4a2"));
    // Output to 50220 ends by shifting back with ESC ( B.
    EXPECT_EQ(TUtility::ToIEConv(Hex("82a0"), 932, 50220), QByteArray("\x1B$B$\"\x1B(B"));
    try {
        // An unsupported target page such as 1234 throws Exception with the initialisation message
        // numbered (2).
        TUtility::ToIEConv(Hex("41"), 932, 1234);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("IEコンポーネントの初期化に失敗しました。(2)"));
    }
    try {
        // Empty input throws the conversion-failure message instead of returning empty bytes.
        TUtility::ToIEConv(QByteArray(), 932, 65001);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("IEコンポーネントによる変換に失敗しました。"));
    }
}
