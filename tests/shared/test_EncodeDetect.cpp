/*
 * Tests the encoding detector. BOMCheck reads a byte-order mark at the start. IsSJIS, IsEUC,
 * IsUTF8 and IsUTF7 walk the bytes and add to a score the caller passes in, IsJIS looks for an
 * escape, and CheckEncoding combines them into one code, or -1 when nothing wins. Each table pairs
 * bytes, written in hex through Hex or encoded from one sample mail, with the expected answer. A
 * TIgnoreEncodes set switches single marks or tests off.
 */
#include "shared/EncodeDetect.h"

#include "shared/Codec.h"
#include "shared/Exceptions.h"

#include "TextTestHelpers.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace EncodeDetect;

using TextTest::Hex;

namespace {

// Kana, kanji, full-width and half-width forms, digits and CR LF endings give every code page
// below a realistic multibyte sample.
const QString kMailText = QStringLiteral(
    "【楽天市場】注文内容ご確認（自動配信メール）\r\n"
    "この度は、ご注文頂き誠にありがとうございます。\r\n"
    "[受注番号] 123456-20240101-0000012345\r\n"
    "[商品] 特選ギフトセット（ｶﾀｶﾅ） 1個 ￥3,980\r\n"
    "株式会社サンプル　髙橋 様\r\n");

// A device that claims more bytes than it delivers.
class ShortDevice : public QIODevice
{
public:
    ShortDevice() { open(QIODevice::ReadOnly); }
    // size() reports 100 bytes while readData stops after 10, so a reader that trusts size() comes
    // up short.
    qint64 size() const override { return 100; }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // pos() counts the bytes already handed out; after 10 the read returns 0, which QIODevice
        // takes as end of data, not as an error.
        const qint64 left = std::min<qint64>(10 - pos(), maxSize);
        if (left <= 0)
            return 0;
        std::fill(data, data + left, 'a');
        return left;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
};

} // namespace

TEST(EncodeDetect, BOMCheckTestsUtf32MarksBeforeUtf16Ones)
{
    struct Case { const char *hex; TBOMType type; };
    // The four-byte UTF-32 marks win over the two-byte ones: fffe0000 is UTF-32LE, but fffe
    // followed by any other pair, or by one byte, stays UTF-16LE. A mark counts only at offset 0.
    const Case cases[] = {
        {"", btNone},          {"ef", btNone},        {"efbb", btNone},
        {"efbbbf", btUTF8},    {"fffe", bt16LE},      {"feff", bt16BE},
        {"fffe0000", bt32LE},  {"0000feff", bt32BE},  {"fffe4100", bt16LE},
        {"fffe00", bt16LE},    {"0000fe", btNone},    {"41efbbbf", btNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BOMCheck(Hex(c.hex)), c.type) << c.hex;
    EXPECT_EQ(BOMCheck(Hex("efbbbf"), {ieBOM}), btNone);
}

TEST(EncodeDetect, CheckEncodingAnswersTheStrictWinner)
{
    struct Case { const char *name; QByteArray data; TIgnoreEncodes ignore; int expected; };
    // Expected values are CheckEncoding's codes, named by each case. The -1 answers show that a
    // winner needs a strict, non-zero top score from a test that passed.
    const Case cases[] = {
        {"empty", "", {}, -1},
        {"UTF-8 mark", Hex("efbbbf"), {}, 6},
        {"UTF-16LE mark", Hex("fffe"), {}, 3},
        {"UTF-16BE mark", Hex("feff"), {}, 4},
        {"UTF-32LE mark, not UTF-16LE", Hex("fffe0000"), {}, 7},
        {"UTF-32BE mark", Hex("0000feff"), {}, 8},
        {"mark ignored: scored as text", Hex("efbbbf"), {ieBOM}, 5},
        {"JIS escape", "abc\x1B$B$\"\x1B(B", {}, 2},
        {"JIS escape, 8-bit bytes behind it", "\x1B$B$\"\x82\xA0\xFF", {}, 2},
        {"JIS ignored", "\x1B$B$\"\x1B(B", {ieJIS}, -1},
        {"plain ASCII", "Hello, world.\r\n", {}, -1},
        {"Shift_JIS hiragana", Hex("82a0"), {}, 0},
        {"EUC-JP hiragana", Hex("a4a2"), {}, 1},
        {"UTF-8 hiragana", Hex("e38182"), {}, 5},
        {"tie of Shift_JIS and UTF-8", Hex("e38182e38182"), {}, -1},
        {"UTF-7 run", "A+B", {}, 9},
        {"UTF-7 ignored", "A+B", {ieUTF7}, -1},
        {"top score of a failed test", Hex("82a082a2fd"), {}, -1},
        {"EUC-JP ignored: Shift_JIS scores 0 on the same bytes", Hex("a4a2"), {ieEUC}, -1},
        {"Shift_JIS text", Codec::Encode(kMailText, 932), {}, 0},
        {"EUC-JP text", Codec::Encode(kMailText, 20932), {}, 1},
        {"UTF-8 text", Codec::Encode(kMailText, 65001), {}, 5},
        {"ISO-2022-JP text", Codec::Encode(kMailText, 50220), {}, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckEncoding(c.data, c.ignore), c.expected) << c.name;
}

TEST(EncodeDetect, TestsAddToTheScoreTheyAreGivenAlsoWhenFailing)
{
    int score = 10;
    // The score grows from the value passed in: 10 becomes 14 from the two pairs before the
    // failing byte, and the pair after it is never counted.
    EXPECT_FALSE(IsSJIS(Hex("82a082a2fd82a4"), score));
    EXPECT_EQ(score, 14);

    score = 1;
    EXPECT_TRUE(IsEUC(Hex("a4a28eb18fa1a1"), score));
    // The sum follows the units scored alone in the byte-rules table: 2 for a plain pair, 2 for an
    // 8E kana pair and 3 for an 8F three-byte sequence.
    EXPECT_EQ(score, 1 + 2 + 2 + 3);

    score = 0;
    EXPECT_FALSE(IsUTF8(Hex("e38182c3a9f09f9880ff"), score));
    // Each sequence adds its length, 3, 2 and then 4, before the final ff fails the test.
    EXPECT_EQ(score, 3 + 2 + 4);

    score = 0;
    EXPECT_TRUE(IsUTF7("+AGEA-x y+Z", score));
    // Each character of a run, the plus sign included, adds 2: five for "+AGEA" and two for "+Z".
    // The "-" and the plain text after it add nothing.
    EXPECT_EQ(score, 2 * 5 + 2 * 2);

    score = 5;
    EXPECT_FALSE(IsUTF8(Hex("e38182"), score, {ieUTF8}));
    EXPECT_FALSE(IsSJIS(Hex("82a0"), score, {ieSJIS}));
    EXPECT_FALSE(IsEUC(Hex("a4a2"), score, {ieEUC}));
    EXPECT_FALSE(IsUTF7("+A", score, {ieUTF7}));
    // An ignored test returns false and leaves the score as it was.
    EXPECT_EQ(score, 5);
}

TEST(EncodeDetect, ByteRulesOfTheScoreTests)
{
    using Test = bool (*)(QByteArrayView, int &, TIgnoreEncodes);
    struct Case { const char *name; Test test; QByteArray data; bool ok; int score; };
    // Only complete multibyte sequences score. A lead or sequence cut off at the end passes
    // without adding, and so does Shift_JIS half-width katakana, while EUC's 8E kana scores 2.
    const Case cases[] = {
        {"SJIS half-width katakana", IsSJIS, Hex("b1dfa1"), true, 0},
        {"SJIS lead last", IsSJIS, Hex("4182"), true, 0},
        {"SJIS trail 7F", IsSJIS, Hex("827f"), false, 0},
        {"SJIS trail 40 and FC", IsSJIS, Hex("8240e0fc"), true, 4},
        {"SJIS 80 not allowed", IsSJIS, Hex("80"), false, 0},
        {"SJIS A0 not allowed", IsSJIS, Hex("a0"), false, 0},
        {"SJIS FD not allowed", IsSJIS, Hex("fd"), false, 0},
        {"EUC half-width kana", IsEUC, Hex("8eb1"), true, 2},
        {"EUC bad kana", IsEUC, Hex("8ee0"), false, 0},
        {"EUC 3-byte", IsEUC, Hex("8fa1a1"), true, 3},
        {"EUC 3-byte cut after 2", IsEUC, Hex("8fa1"), true, 0},
        {"EUC 3-byte cut, bad byte", IsEUC, Hex("8f41"), false, 0},
        {"EUC 80 not allowed", IsEUC, Hex("80"), false, 0},
        {"EUC lead last", IsEUC, Hex("a4"), true, 0},
        {"UTF-8 4-byte", IsUTF8, Hex("f09f9880"), true, 4},
        {"UTF-8 continuation first", IsUTF8, Hex("80"), false, 0},
        {"UTF-8 F8", IsUTF8, Hex("f8808080"), false, 0},
        {"UTF-8 bad continuation", IsUTF8, Hex("e341"), false, 0},
        {"UTF-8 cut after lead", IsUTF8, Hex("41e3"), true, 0},
        {"UTF-8 cut after 2 of 3", IsUTF8, Hex("e38182e381"), true, 3},
        {"UTF-8 cut after 3 of 4", IsUTF8, Hex("f09f98"), true, 0},
        {"UTF-8 cut, bad byte", IsUTF8, Hex("e38141"), false, 0},
        {"UTF-7 blank in run", IsUTF7, "+a b", false, 4},
        {"UTF-7 punctuation", IsUTF7, "a!b", false, 0},
        {"UTF-7 allowed punctuation", IsUTF7, "a'(),-./:?", true, 0},
        {"UTF-7 open run at end", IsUTF7, "x+AB", true, 6},
        {"UTF-7 8-bit", IsUTF7, "a\xC3", false, 0},
    };
    for (const Case &c : cases) {
        int score = 0;
        EXPECT_EQ(c.test(c.data, score, {}), c.ok) << c.name;
        EXPECT_EQ(score, c.score) << c.name;
    }
}

TEST(EncodeDetect, IsJISNeedsAnEscapeBeforeAny8BitByte)
{
    struct Case { QByteArray data; bool jis; };
    // An 8-bit byte before the first complete escape rules JIS out, but one after it does not. A
    // cut-off escape or an unknown final byte is no escape at all.
    const Case cases[] = {
        {"\x1B(B", true},   {"\x1B(J", true},       {"\x1B(I", true},
        {"\x1B$@", true},   {"a\x1B$B", true},      {"\x1B$(D", true},
        {"\x1B&@\x1B$B", true},
        {"\x1B$", false},   {"\x1B$(", false},      {"\x1B(X", false},
        {"\x82\x1B$B", false},
        {"\x1B$B\x82", true},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsJIS(c.data), c.jis) << c.data.toHex().constData();
}

// ASCII runs are skipped sixteen bytes at a time: ASCII of any length before and after the
// cases above changes neither the answer nor the score (as long as the case does not end the
// text), and an escape or an 8-bit byte is found wherever it stands in a run.
TEST(EncodeDetect, AsciiAroundTheBytesChangesNothing)
{
    using Test = bool (*)(QByteArrayView, int &, TIgnoreEncodes);
    struct Case { const char *name; Test test; QByteArray data; };
    const Case cases[] = {
        {"SJIS pair", IsSJIS, Hex("82a0")},        {"SJIS kana", IsSJIS, Hex("b1")},
        {"SJIS trail 7F", IsSJIS, Hex("827f")},    {"SJIS 80", IsSJIS, Hex("80")},
        {"EUC pair", IsEUC, Hex("a4a2")},          {"EUC 3-byte", IsEUC, Hex("8fa1a1")},
        {"EUC 80", IsEUC, Hex("80")},              {"EUC bad trail", IsEUC, Hex("a441")},
        {"UTF-8 3-byte", IsUTF8, Hex("e38182")},   {"UTF-8 4-byte", IsUTF8, Hex("f09f9880")},
        {"UTF-8 lone trail", IsUTF8, Hex("80")},   {"UTF-8 bad trail", IsUTF8, Hex("e341")},
    };
    const QByteArray ascii = "The order 123456-20240101 (3,980 yen) was received.\r\n\t~";
    for (const Case &c : cases) {
        int alone = 0;
        // The case alone, closed by "z", gives the reference answer and score, because a sequence
        // that ends the text is judged as cut off.
        const bool ok = c.test(c.data + "z", alone, {});
        // Prefixes of 0 to 40 bytes put the case at every offset within and across the
        // sixteen-byte steps. At least 15 bytes of the 55-byte line always follow it.
        for (qsizetype before = 0; before <= 40; ++before) {
            const QByteArray text = ascii.left(before) + c.data + ascii.mid(before);
            int score = 0;
            EXPECT_EQ(c.test(text, score, {}), ok) << c.name << " after " << before;
            EXPECT_EQ(score, alone) << c.name << " after " << before;
        }
    }
    for (qsizetype before = 0; before <= 40; ++before) {
        const QByteArray run = ascii.left(before);
        EXPECT_TRUE(IsJIS(run + "\x1B$B" + ascii)) << before;
        EXPECT_FALSE(IsJIS(run + "\x80\x1B$B" + ascii)) << before;
        EXPECT_FALSE(IsJIS(run + "\x1B$" + ascii)) << before;
        EXPECT_EQ(CheckEncoding(run + "\x1B$B" + ascii), ENC_JIS) << before;
        EXPECT_EQ(CheckEncoding(run + Hex("82a082a0") + ascii), ENC_SJIS) << before;
        EXPECT_EQ(CheckEncoding(run + ascii), ENC_UNKNOWN) << before;
    }
}

TEST(EncodeDetect, StreamFormReadsTheFirstBytesFromTheStart)
{
    // The two leading pairs score as Shift_JIS. The fd, 24 bytes in, fails that test, so only a
    // read that reaches it changes the answer.
    QByteArray data = Hex("82a082a2");
    data.append(QByteArray(20, 'a'));
    data.append(Hex("fd")); // breaks Shift_JIS when read

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(10);
    // Though the buffer stands at offset 10, the four bytes are read from offset 0, and the
    // position is left just past them.
    EXPECT_EQ(CheckEncoding(buffer, 4), 0);
    EXPECT_EQ(buffer.pos(), 4);
    // A size of 0, a negative size or a size beyond the data reads the whole stream, fd included,
    // and leaves the position at its end.
    for (qint32 size : {0, -1, 1000}) {
        buffer.seek(3);
        EXPECT_EQ(CheckEncoding(buffer, size), -1) << size;
        EXPECT_EQ(buffer.pos(), data.size()) << size;
    }

    QByteArray empty;
    QBuffer emptyBuffer(&empty);
    emptyBuffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(CheckEncoding(emptyBuffer, 100), -1);

    ShortDevice shortDevice;
    // Only 10 of the 50 bytes asked for arrive, and the short read raises EStreamError.
    EXPECT_THROW(CheckEncoding(shortDevice, 50), EStreamError);
}
