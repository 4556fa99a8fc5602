/*
 * Tests quoted-printable body decoding and the header decoding of TCharNkfConv: cutting and
 * parsing encoded words, decoding whole header values with a code page for the plain text, joining
 * neighbouring words, and converting bytes to text. Several tests check fast paths against slower
 * ones that must agree. A value's result is compared with the same value plus " =?", which forces
 * the general loop. Sixteen-byte block scans are checked at every place of a block. IsPlainAscii
 * is checked against a byte-by-byte test.
 */
#include "quillane/mail/CharNkfConv.h"
#include "quillane/mail/QuotedPrintable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Encoded words built from known bytes.
QByteArray BWord(const QByteArray &charset, const QByteArray &bytes)
{
    // Builds a B-encoded word from raw bytes, so tests need no hand-written base64; BWord("UTF-8",
    // "ABC") gives "=?UTF-8?B?QUJD?=".
    return "=?" + charset + "?B?" + bytes.toBase64() + "?=";
}

const QByteArray kJisYamada("\x1b$B;3ED\x1b(B");          // 山田 in ISO-2022-JP
const QByteArray kJisTaro("\x1b$BB@O:\x1b(B");            // 太郎
const QByteArray kSjisChumon("\x92\x8d\x95\xb6");          // 注文 in Shift_JIS
const QByteArray kUtf8Chumon("\xe6\xb3\xa8\xe6\x96\x87"); // 注文 in UTF-8

} // namespace

// Each case is one input with its expected bytes, and the why text is printed when a check fails.
TEST(QuotedPrintable, Decode)
{
    struct Case
    {
        QByteArray in;
        QByteArray out;
        const char *why;
    };
    const Case cases[] = {
        {"", "", "empty"},
        {"=41=4a=4A", "AJJ", "hex digits in either case"},
        {"a=ZZb", "ab", "an escape that is no hex is dropped whole"},
        {"a=4", "a", "an escape cut off by the end"},
        {"a=", "a", "a lone = at the end"},
        {"a=0Db", "ab", "a decoded CR is dropped"},
        {"a\rb", "a\rb", "a CR written as itself stays"},
        {"soft=\nbreak", "softbreak", "= LF"},
        {"soft=\r\nbreak", "softbreak", "= CR LF"},
        {"hard\r\nbreak", "hard\r\nbreak", "hard line breaks stay"},
        {"x=4\ny", "xy", "LF ends a half escape, the kept digit and the LF included"},
        {"=E3=81=82", "\xe3\x81\x82", "bytes above 7F"},
        {"=4=41", "41", "a half escape before a whole one: the whole one's digits stay text"},
        {"==41", "1", "= as the first digit of an escape"},
        {"=41\n=4", "A\n", "an escape cut off after a line end"},
        {"a_b c", "a_b c", "underscores are no business of the body decoder"},
        {"=41=42=43", "ABC", "escapes in a row"},
        {"=41=42=4", "AB", "escapes in a row, the last cut off"},
        {"=41=ZZ=42", "AB", "a bad escape between good ones"},
        {"=0D=0A=41", "\nA", "a decoded CR in a row is dropped, LF kept"},
        {"=E3=81=82=", "\xe3\x81\x82", "escapes in a row, then a soft break at the end"},
        {"=41=\n=42", "AB", "escapes on both sides of a soft break"},
        {"=41=4=42", "A42", "a half escape inside a row"},
    };
    // Each case is run through both entry points. The append form must keep what the target
    // already held, so "kept" must stay in front of the decoded bytes.
    for (const Case &c : cases) {
        EXPECT_EQ(DecodeQuotedPrintable(c.in), c.out) << c.why;
        QByteArray appended("kept");
        AppendDecodedQuotedPrintable(c.in, appended);
        EXPECT_EQ(appended, "kept" + c.out) << c.why;
    }
}

TEST(CharNkfConv, CutEncodedWord)
{
    // A cut word ends at the first "?=" after the third "?". So "=?UTF-8?Q?a?=b?=" stops after
    // "a?=", and an input with no such end gives an empty result.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"=?UTF-8?B?QUJD?= rest", "=?UTF-8?B?QUJD?="},
        {"=?UTF-8?Q?a?=b?=", "=?UTF-8?Q?a?="},
        {"=?UTF-8?B?QUJD?x?=", ""},  // "=" must follow the third "?"
        {"=?UTF-8?B?QUJD", ""},      // no third "?"
        {"=?UTF-8?B", ""},
        {"=?", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TCharNkfConv::CutEncodedWord(in), out) << in.toStdString();
}

TEST(CharNkfConv, ParseEncodedWord)
{
    // The charset and the encoding letter come back upper-cased, while Text and Raw keep the
    // input's own bytes.
    const TCharNkfConv::TEncodedWord word = TCharNkfConv::ParseEncodedWord("=?iso-2022-jp?b?GyRCOzMbKEI=?=");
    EXPECT_EQ(word.Charset, "ISO-2022-JP");
    EXPECT_EQ(word.Encoding, "B");
    EXPECT_EQ(word.Text, "GyRCOzMbKEI=");
    EXPECT_EQ(word.Raw, "=?iso-2022-jp?b?GyRCOzMbKEI=?=");
}

// A word's marks are looked for sixteen bytes at a time: words whose marks fall at every place of
// those blocks decode as the word taken apart one mark after the other does, and a word cut
// short anywhere stays text as it stands.
TEST(CharNkfConv, WordMarksAtEveryPlace)
{
    // The unknown charset is included, so a word that stays raw is also checked at every block
    // place.
    for (const QByteArray charset : {"UTF-8", "Shift_JIS", "ISO-2022-JP", "EUC-JP", "no-such-charset"}) {
        // Lengths 0 to 24 give base64 texts of 0 to 32 characters. Each is tried with and without
        // the trailing "=" padding, so the closing marks move through two sixteen-byte blocks.
        for (int length = 0; length <= 24; ++length) {
            const QByteArray bytes(length, 'a');
            for (const QByteArray &text :
                 {bytes.toBase64(), bytes.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals)}) {
                const QByteArray word = "=?" + charset + "?B?" + text + "?=";
                const QString decoded =
                    TCharNkfConv::DecodeEncodedWord(TCharNkfConv::ParseEncodedWord(word)) + QStringLiteral(" tail");
                // The expected text comes from decoding the parsed word on its own, so this checks
                // agreement rather than one fixed string.
                EXPECT_EQ(TCharNkfConv::DecodeHeader(word + " tail", 932), decoded) << word.toStdString();
                // Every proper prefix, from an empty one up to one missing only its last byte, is
                // incomplete and must come back unchanged. For example, cut 0 gives just " tail".
                for (qsizetype cut = 0; cut < word.size(); ++cut) {
                    const QByteArray value = word.left(cut) + " tail";
                    EXPECT_EQ(TCharNkfConv::DecodeHeader(value, 932), QString::fromLatin1(value)) << value.toStdString();
                }
            }
        }
    }
}

// Values of the usual shape (B-encoded words of one charset, single blanks or nothing between
// them, plain ASCII after them) are decoded without the general loop. With " =?" behind them the
// general loop reads them (the plain text after the words then in the ANSI code page, which reads
// printable ASCII as it stands), and the two must give the same text.
TEST(CharNkfConv, UsualValuesAsTheGeneralLoop)
{
    const QByteArray utf8 = BWord("UTF-8", kUtf8Chumon);
    const QByteArray sjis = BWord("Shift_JIS", kSjisChumon);
    QByteArray nineWords;
    for (int i = 0; i < 9; ++i)
        nineWords += (i > 0 ? " " : "") + BWord("UTF-8", QByteArray(1, char('a' + i)));
    const struct
    {
        const char *name;
        QByteArray value;
    } cases[] = {
        {"one UTF-8 word", utf8},
        {"a word and an address", sjis + " <shop@example.com>"},
        {"ISO-2022-JP words with a blank between", BWord("ISO-2022-JP", kJisYamada) + " " + BWord("ISO-2022-JP", kJisTaro)},
        {"words without a blank between", sjis + sjis + " x"},
        {"two blanks between words", utf8 + "  " + utf8},
        {"a tab between words", utf8 + "\t" + utf8},
        {"a character split between words", BWord("UTF-8", kUtf8Chumon.left(2)) + " " + BWord("UTF-8", kUtf8Chumon.mid(2))},
        {"the charset in another case", BWord("utf-8", kUtf8Chumon.left(2)) + " " + BWord("UTF-8", kUtf8Chumon.mid(2))},
        {"two charsets", utf8 + " " + sjis},
        {"a lower-case b", "=?UTF-8?b?" + kUtf8Chumon.toBase64() + "?= x"},
        {"a Q word", "=?UTF-8?Q?=E6=B3=A8_x?= y"},
        {"an empty word", "=?UTF-8?B?" "?="},
        {"an empty word and text", "=?UTF-8?B?" "?= x"},
        {"a byte-order mark", BWord("UTF-8", "\xEF\xBB\xBF" + kUtf8Chumon)},
        {"UTF-8 cut short", BWord("UTF-8", kUtf8Chumon.left(4)) + " x"},
        {"Shift_JIS cut short", BWord("Shift_JIS", "\x81") + " x"},
        {"EUC-JP", BWord("EUC-JP", "\xc3\xed\xca\xb8") + " x"},
        {"an unknown charset", BWord("x-unknown", "abc") + " x"},
        {"nine words", nineWords + " x"},
        {"an ISO-2022-JP word and an address", BWord("ISO-2022-JP", kJisYamada) + " <shop@example.com>"},
        {"an ISO-2022-JP word of escapes only", BWord("ISO-2022-JP", "\x1b$B\x1b(B") + " x"},
        {"an ISO-2022-JP word cut within a character", BWord("ISO-2022-JP", kJisYamada.left(4)) + " x"},
        {"words of more bytes than the stack holds", BWord("Shift_JIS", kSjisChumon.repeated(150)) + " " +
                                                          BWord("Shift_JIS", kSjisChumon.repeated(150)) + " x"},
        {"UTF-8 words of more bytes than the stack holds, cut short", BWord("UTF-8", kUtf8Chumon.repeated(200).chopped(1))},
        {"a blank then a word cut short", utf8 + " =?UTF-8?B?"},
        {"words with text between", utf8 + " x " + utf8},
        {"a word cut short", "=?UTF-8?B?abc"},
        {"blanks at the end", utf8 + "   "},
    };
    for (const auto &c : cases) {
        // DetectCodePage and several fixed pages are tried, because the text after the words is
        // read in the page passed.
        for (const int32_t codePage : {932, 65001, int32_t(TCharNkfConv::DetectCodePage), 1252, 50220}) {
            // The general loop's result for the longer value must equal the short value's result
            // followed by the literal " =?".
            EXPECT_EQ(TCharNkfConv::DecodeHeader(c.value, codePage) + " =?",
                      TCharNkfConv::DecodeHeader(c.value + " =?", codePage))
                << c.name << " in " << codePage;
        }
    }
    EXPECT_EQ(TCharNkfConv::DecodeHeader(sjis + " <a@b>", 932), QStringLiteral("注文 <a@b>"));
    // An empty word with nothing after it yields a null string, not an empty one.
    EXPECT_TRUE(TCharNkfConv::DecodeHeader("=?UTF-8?B?" "?=", 932).isNull()) << "nothing decoded, nothing after";
    // The blank before plain text is kept even though the word before it decodes to nothing.
    EXPECT_EQ(TCharNkfConv::DecodeHeader("=?UTF-8?B?" "?= x", 932), " x");
}

// The text after the words is looked at sixteen bytes at a time: a word start or a byte the code
// page reads in a place of its own, at every place of those blocks, still has the text after the
// words read as the code page reads it.
TEST(CharNkfConv, TextAfterTheWordsAtEveryPlace)
{
    const QByteArray word = BWord("UTF-8", kUtf8Chumon);
    const QString chumon = QStringLiteral("注文");
    // Run lengths 0 to 40 move the second word's start, and then an odd byte, across every place
    // of the sixteen-byte blocks.
    for (qsizetype before = 0; before <= 40; ++before) {
        for (const qsizetype after : {0, 1, 7, 16}) {
            const QByteArray a(before, 'a');
            const QByteArray b(after, 'b');
            // The second word follows plain text, so it is decoded alone, and the blank before it
            // stays.
            const QByteArray withWord = word + " " + a + " " + BWord("UTF-8", "ABC") + b;
            EXPECT_EQ(TCharNkfConv::DecodeHeader(withWord, 932),
                      chumon + " " + QString::fromLatin1(a) + " ABC" + QString::fromLatin1(b))
                << withWord.toStdString();
            // The expected text is built by ToUnicode on the whole tail in code page 932, not from
            // a fixed string. So a byte the page reads in a way of its own must push the whole
            // tail through that page.
            for (const char odd : {'\x7f', '\x1a', '\x85', '\r'}) {
                const QByteArray tail = " " + a + odd + b;
                EXPECT_EQ(TCharNkfConv::DecodeHeader(word + tail, 932), chumon + TCharNkfConv::ToUnicode(tail, 932))
                    << before << " bytes, then byte " << int(uchar(odd)) << ", then " << after << " bytes";
            }
        }
    }
}

TEST(CharNkfConv, DecodeHeaderWords)
{
    struct Case
    {
        QByteArray value;
        int codePage;
        QString text;
        const char *why;
    };
    // Most cases pass 0xFFFF, the page that test BytesToText shows reading each byte as one
    // character.
    const Case cases[] = {
        {"", 0xFFFF, "", "empty value"},
        {BWord("ISO-2022-JP", kJisYamada), 0xFFFF, QStringLiteral("山田"), "B word"},
        {BWord("iso-2022-jp", kJisYamada).replace("?B?", "?b?"), 0xFFFF, QStringLiteral("山田"), "lower-case word"},
        {BWord("ISO-2022-JP", kJisYamada) + " " + BWord("ISO-2022-JP", kJisTaro), 0xFFFF,
         QStringLiteral("山田太郎"), "one blank between two words vanishes"},
        {BWord("ISO-2022-JP", kJisYamada) + "  " + BWord("ISO-2022-JP", kJisTaro), 0xFFFF,
         QStringLiteral("山田  太郎"), "two blanks stay"},
        {BWord("ISO-2022-JP", kJisYamada) + "\t" + BWord("ISO-2022-JP", kJisTaro), 0xFFFF,
         QStringLiteral("山田\t太郎"), "a tab stays"},
        {BWord("ISO-2022-JP", kJisYamada) + " <a@example.com>", 0xFFFF, QStringLiteral("山田 <a@example.com>"),
         "a blank before plain text stays"},
        {BWord("ISO-2022-JP", kJisYamada) + " =?broken", 0xFFFF, QStringLiteral("山田 =?broken"),
         "a blank before an incomplete word stays"},
        {"=?UTF-8?Q?caf=C3=A9_au_lait?=", 0xFFFF, QStringLiteral("café au lait"), "Q word, underscores"},
        {"=?UTF-8?Q?=41=5F?=", 0xFFFF, QStringLiteral("A "), "=5F gives a blank too"},
        // ダ is 83 5F in Shift_JIS: the trail byte must survive the underscore rule.
        {"=?Shift_JIS?Q?=83_=83=5F?=", 0xFFFF, QStringLiteral("ダダ"), "Shift_JIS trail byte 5F"},
        {"=?X-UNKNOWN-CHARSET?B?QUJD?= tail", 0xFFFF, QStringLiteral("=?X-UNKNOWN-CHARSET?B?QUJD?= tail"),
         "unknown charset leaves the raw word"},
        {"=?UTF-8?X?QUJD?=", 0xFFFF, QStringLiteral("QUJD"), "unknown encoding letter gives the text"},
        {"price =? 100", 932, QStringLiteral("price =? 100"), "incomplete word stays text"},
        {"a=?b?c d", 932, QStringLiteral("a=?b?c d"), "a word missing its end"},
        {kSjisChumon + " " + BWord("UTF-8", "x"), 65001, QStringLiteral("注文 x"), "plain text before a word is 932"},
        {BWord("UTF-8", "x") + " " + kUtf8Chumon, 65001, QStringLiteral("x 注文"),
         "plain text after the last word is in the code page passed"},
        {kUtf8Chumon, 65001, QStringLiteral("注文"), "no word: all in the code page passed"},
        {BWord("UTF-8", "x") + " " + kUtf8Chumon, -1, QStringLiteral("x 注文"), "-1 detects"},
        // み is 24 5F in JIS X 0208: a trail byte 5F stays, an underscore in ASCII becomes a blank.
        {"a_b =?ISO-2022-JP?Q?=1B$B$_=1B(B_x?=", 0xFFFF, QStringLiteral("a_b み x"),
         "an ISO-2022-JP Q word after text: only its own underscores become blanks"},
        {BWord("UTF-8", "a_") + " x " + BWord("ISO-2022-JP", kJisYamada) + "_", 0xFFFF, QStringLiteral("a_ x 山田_"),
         "an ISO-2022-JP word after another run and text"},
        {BWord("ISO-2022-JP", "\x1b(B") + " x", 0xFFFF, QStringLiteral(" x"), "an ISO-2022-JP word of an escape only"},
    };
    // Each case prints its why text when it fails.
    for (const Case &c : cases)
        EXPECT_EQ(TCharNkfConv::DecodeHeader(c.value, c.codePage), c.text) << c.why;
    // Escapes only decode to an empty text, not to none.
    const QByteArray escapesOnly[] = {BWord("ISO-2022-JP", "\x1b(B"), "=?ISO-2022-JP?Q?=1B$B=1B(B?="};
    // Both values decode to nothing visible, yet the result must be an empty string, unlike the
    // null result for an empty word alone.
    for (const QByteArray &value : escapesOnly)
        EXPECT_FALSE(TCharNkfConv::DecodeHeader(value, 0xFFFF).isNull()) << value.constData();
}

TEST(CharNkfConv, NeighbouringWordsOfOneCharsetAreDecodedTogether)
{
    // A character split between two words of one charset and encoding comes out whole.
    struct Case
    {
        QByteArray value;
        QString text;
        const char *why;
    };
    // The first two bytes of 注 go in one word, and its last byte plus all of 文 go in the next.
    const QByteArray firstHalf = kUtf8Chumon.left(2);
    const QByteArray secondHalf = kUtf8Chumon.mid(2);
    // Writes every byte as an upper-case hex escape, so the bytes e6 b3 become "=E6=B3".
    const auto qWord = [](const QByteArray &charset, const QByteArray &bytes) {
        QByteArray text;
        for (const char c : bytes)
            text += "=" + QByteArray(1, c).toHex().toUpper();
        return "=?" + charset + "?Q?" + text + "?=";
    };
    const Case cases[] = {
        {BWord("UTF-8", firstHalf) + " " + BWord("UTF-8", secondHalf), QStringLiteral("注文"), "B words, one blank"},
        {BWord("UTF-8", firstHalf) + BWord("utf-8", secondHalf), QStringLiteral("注文"), "adjacent, charset in any case"},
        {qWord("UTF-8", firstHalf) + " " + qWord("UTF-8", secondHalf), QStringLiteral("注文"), "Q words"},
        {BWord("UTF-8", firstHalf) + " x " + BWord("UTF-8", secondHalf), QString(), "text between: each alone"},
        {BWord("UTF-8", firstHalf) + " " + qWord("UTF-8", secondHalf), QString(), "B then Q: each alone"},
        {BWord("UTF-8", "a") + " " + BWord("ISO-2022-JP", "\x1b$BCmJ8\x1b(B"), QStringLiteral("a注文"),
         "two charsets: each its own"},
    };
    for (const Case &c : cases) {
        const QString text = TCharNkfConv::DecodeHeader(c.value, 0xFFFF);
        // A null expected text marks cases where the words must be decoded one by one. Then 注 can
        // never appear, since its bytes are split between the words, but 文 lies wholly in the
        // second word and must appear.
        if (c.text.isNull()) {
            EXPECT_FALSE(text.contains(QStringLiteral("注"))) << c.why;
            EXPECT_TRUE(text.contains(QStringLiteral("文"))) << c.why;
        } else {
            EXPECT_EQ(text, c.text) << c.why;
        }
    }
}

TEST(CharNkfConv, BytesToText)
{
    EXPECT_EQ(TCharNkfConv::ToUnicode(kSjisChumon, 932), QStringLiteral("注文"));
    // With no code page passed, the encoding is detected from the bytes.
    EXPECT_EQ(TCharNkfConv::ToUnicode(QByteArray("\x1b$B;3ED\x1b(B")), QStringLiteral("山田")) << "detected";
    // Nothing to detect: one character per byte.
    EXPECT_EQ(TCharNkfConv::ToUnicode(QByteArray("\x80\xff\x80", 3), 0xFFFF), QString::fromLatin1("\x80\xff\x80"));
    EXPECT_EQ(TCharNkfConv::Base64ToRaw("QUJD"), "ABC");
    EXPECT_EQ(TCharNkfConv::QuotedPrintableToRaw("a=3Db"), "a=b");
    // A line ending in "=" is a soft break and joins the next line directly, while other line ends
    // become LF. So "soft=" joins "joined", then "\n", then "=41" becomes "A".
    EXPECT_EQ(TCharNkfConv::QuotedPrintableLinesToRaw({"soft=", "joined", "=41"}), "softjoined\nA");
    // GetInstance must hand out the same object on every call.
    EXPECT_EQ(&TCharNkfConv::GetInstance(), &TCharNkfConv::GetInstance());
}

// Plain ASCII is tested eight or sixteen bytes at a time: every byte value at every place of texts around the
// word size must get the answer of the byte-by-byte test.
TEST(CharNkfConv, IsPlainAscii)
{
    // The byte-by-byte reference: printable ASCII from 0x20 to 0x7E, or a tab.
    const auto plain = [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; };
    // An empty view holds no byte that fails the test, so it counts as plain.
    EXPECT_TRUE(TCharNkfConv::IsPlainAscii(QByteArrayView()));
    int wrong = 0;
    // The sizes sit on both sides of 8, 16 and 32, so word-wide scans, their tails and lengths
    // shorter than a word are all reached.
    for (const qsizetype size : {1, 7, 8, 9, 12, 15, 16, 17, 24, 31, 32, 33}) {
        for (qsizetype at = 0; at < size; ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                // Every other byte is plain ('~', and ' ' in front), so the result depends only on
                // the byte placed at `at`. When `at` is 0, that byte replaces the blank.
                QByteArray text(size, '~');
                text[0] = ' ';
                text[at] = char(byte);
                const bool expected = std::all_of(text.cbegin(), text.cend(), plain);
                // Mismatches are counted over all cases, but only the first five are reported,
                // which keeps the output short.
                if (TCharNkfConv::IsPlainAscii(text) != expected && ++wrong <= 5)
                    ADD_FAILURE() << "size " << size << ", byte " << byte << " at " << at;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The code pages said to read printable ASCII and tabs unchanged really do.
TEST(CharNkfConv, ReadsPlainAsciiUnchanged)
{
    // Tab followed by 0x20 to 0x7E makes 96 bytes, the same set as the plain test above.
    QByteArray printable("\t");
    for (int c = 0x20; c < 0x7F; ++c)
        printable += char(c);
    // Only pages that claim to read ASCII unchanged are checked. A page answering false is
    // skipped, not failed.
    for (const int32_t codePage : {932, 20932, 50220, 50221, 50222, 65001, 0xFFFF, 1200, 437, 0}) {
        if (TCharNkfConv::ReadsPlainAsciiUnchanged(codePage)) {
            EXPECT_EQ(TCharNkfConv::ToUnicode(printable, codePage), QString::fromLatin1(printable)) << codePage;
        }
    }
    // Code page 1200 must refuse the claim, since its text is read two bytes at a time.
    EXPECT_FALSE(TCharNkfConv::ReadsPlainAsciiUnchanged(1200)) << "UTF-16 reads bytes in pairs";
}
