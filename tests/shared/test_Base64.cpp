#include "shared/Base64.h"

#include "shared/Exceptions.h"

#include <gtest/gtest.h>

#include <QBuffer>

using Base64::TBase64;

namespace {

QByteArray AllBytes(qsizetype n)
{
    QByteArray data;
    for (qsizetype i = 0; i < n; ++i)
        data.append(static_cast<char>((i * 37 + 11) & 0xFF));
    return data;
}

} // namespace

TEST(Base64Encode, OneLineMatchesKnownValues)
{
    const struct {
        QByteArray data;
        QByteArray text;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {QByteArray("\x00", 1), "AA=="},
        {QByteArray("\x00\x00\x00", 3), "AAAA"},
        {"\xFF\xFF\xFF", "////"},
        {"\xFB\xEF\xBE", "++++"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "5pel5pys"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TBase64::Encode(c.data), c.text) << c.data.toHex().constData();
        EXPECT_EQ(TBase64::Encode(c.data, false), c.text) << c.data.toHex().constData();
    }
}

TEST(Base64Encode, OneLineAgreesWithReferenceForEveryLength)
{
    for (qsizetype n = 0; n <= 200; ++n) {
        const QByteArray data = AllBytes(n);
        const QByteArray text = TBase64::Encode(data);
        EXPECT_EQ(text, data.toBase64()) << n;
        EXPECT_FALSE(text.contains('\r') || text.contains('\n')) << n;
    }
}

TEST(Base64Encode, FormattedLinesHold76LettersWithCrLfAfterEveryFullLine)
{
    const struct {
        qsizetype bytes;
        QList<int> lineLengths; // letters per line
        bool endsWithCrLf;
    } cases[] = {
        {0, {}, false},
        {1, {4}, false},
        {3, {4}, false},
        {56, {76}, true},  // 18 full groups and a padded one still make 76 letters
        {57, {76}, true},
        {58, {76, 4}, false},
        {113, {76, 76}, true},
        {114, {76, 76}, true},
        {115, {76, 76, 4}, false},
        {200, {76, 76, 76, 40}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const QByteArray data = AllBytes(c.bytes);
        const QByteArray text = TBase64::Encode(data, true);
        SCOPED_TRACE(c.bytes);
        if (c.lineLengths.isEmpty()) {
            EXPECT_TRUE(text.isEmpty());
            continue;
        }
        EXPECT_EQ(text.endsWith("\r\n"), c.endsWithCrLf);
        QList<QByteArray> lines = text.split('\n');
        if (c.endsWithCrLf) {
            ASSERT_TRUE(lines.last().isEmpty());
            lines.removeLast();
        }
        ASSERT_EQ(lines.size(), c.lineLengths.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            const bool hasCr = line.endsWith('\r');
            EXPECT_EQ(hasCr, i + 1 < lines.size() || c.endsWithCrLf) << "line " << i;
            if (hasCr)
                line.chop(1);
            EXPECT_EQ(line.size(), c.lineLengths[i]) << "line " << i;
        }
        // Without the line ends it is the one-line text.
        EXPECT_EQ(QByteArray(text).replace("\r\n", ""), TBase64::Encode(data, false));
    }
}

TEST(Base64Encode, StreamFormReadsWholeContentAndEndsAtItsEnd)
{
    QByteArray content("foobar");
    QBuffer buffer(&content);
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    buffer.seek(4);
    EXPECT_EQ(TBase64::Encode(buffer), "Zm9vYmFy");
    EXPECT_EQ(buffer.pos(), 6);

    QByteArray empty;
    QBuffer emptyBuffer(&empty);
    ASSERT_TRUE(emptyBuffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(TBase64::Encode(emptyBuffer), "");

    // Long content stays on one line.
    QByteArray longContent = AllBytes(300);
    QBuffer longBuffer(&longContent);
    ASSERT_TRUE(longBuffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(TBase64::Encode(longBuffer), longContent.toBase64());
}

TEST(Base64Encode, StreamFormRefusesUnreadableStream)
{
    QByteArray content("abc");
    QBuffer buffer(&content);
    EXPECT_THROW(TBase64::Encode(buffer), EStreamError);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_THROW(TBase64::Encode(buffer), EStreamError);
}

TEST(Base64Decode, ByteStringForm)
{
    const struct {
        QByteArray text;
        QByteArray data;
    } cases[] = {
        {"", ""},
        {"YWJj", "abc"},
        {"YWI=", "ab"},
        {"YQ==", "a"},
        {"YW\r\nJj", "abc"},
        {" Y\tW J\nj ", "abc"},
        {"YQ==YQ==", "aa"},            // groups stand alone
        {"YWI=YWJj", "ababc"},
        {"YQ==\r\nYWI=\r\n", "aab"},
        {"!!!\r\n--- ***", ""},        // no alphabet letter at all
        {"Y\x83W\x80J\xFFj", "abc"},  // bytes outside ASCII are skipped
        {"////", "\xFF\xFF\xFF"},
        {"++++", "\xFB\xEF\xBE"},
        {"AAAA", QByteArray("\x00\x00\x00", 3)},
        // Incomplete last group: its whole bytes.
        {"YWJjYW", "abca"},
        {"YWJjYWI", "abcab"},
        {"YWJjY", "abc"},
        // Padding inside a group: only the letters before the first "=" carry data.
        {"YW=j", "a"},
        {"====", ""},
        {"=YWJ", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TBase64::Decode(c.text), c.data) << c.text.toHex().constData();
    }
    EXPECT_EQ(TBase64::Decode(QByteArray("Y\0W\0J\0j", 7)), "abc");
}

TEST(Base64Decode, RoundTripsEncodedTextOfEveryLength)
{
    for (qsizetype n = 0; n <= 200; ++n) {
        const QByteArray data = AllBytes(n);
        EXPECT_EQ(TBase64::Decode(TBase64::Encode(data, false)), data) << n;
        EXPECT_EQ(TBase64::Decode(TBase64::Encode(data, true)), data) << n;
    }
}

TEST(Base64Decode, LinesOfWholeGroupsDecodeLikeTheJoinedText)
{
    const QByteArray data = AllBytes(500);
    const QList<QByteArray> lines = TBase64::Encode(data, true).split('\n');
    QByteArray joined;
    for (const QByteArray &line : lines)
        joined += TBase64::Decode(line);
    EXPECT_EQ(joined, data);
}

namespace {

// Decoding letter by letter as the rules read: letters gather in groups of four, each group
// giving the bytes of its letters before the first "=", an incomplete last group likewise.
QByteArray DecodeByTheRules(const QByteArray &text)
{
    static const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
    QByteArray out;
    QList<int> group;
    const auto flush = [&out, &group] {
        const qsizetype letters = group.contains(64) ? group.indexOf(64) : group.size();
        quint32 bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = (bits << 6) | quint32(i < letters ? group.at(i) : 0);
        for (qsizetype n = 0; n + 1 < letters; ++n)
            out.append(char((bits >> (16 - 8 * n)) & 0xFF));
        group.clear();
    };
    for (const char c : text) {
        const qsizetype value = c == '\0' ? -1 : alphabet.indexOf(c);
        if (value < 0)
            continue;
        group.append(int(value));
        if (group.size() == 4)
            flush();
    }
    if (!group.isEmpty())
        flush();
    return out;
}

} // namespace

// Runs of whole groups are decoded apart from odd letters, so every mix of the two, at every
// offset, must still decode as the rules read.
TEST(Base64Decode, MixedTextDecodesAsTheRulesRead)
{
    const QByteArray groups = TBase64::Encode(AllBytes(30), false); // 40 letters, no "="
    const QList<QByteArray> oddBits = {"=", "==", "\r\n", "\n", " ", "*", "\x80", "\xFF", "Q", "QQ", "QQQ",
                                       "YQ==", "YW=j", QByteArray("\0", 1)};
    for (const QByteArray &odd : oddBits) {
        for (qsizetype at = 0; at <= groups.size(); ++at) {
            for (const QByteArray &text : {groups.left(at) + odd + groups.mid(at),
                                           groups.left(at) + odd + groups.mid(at) + odd,
                                           odd + groups.left(at) + odd + odd + groups.mid(at)}) {
                EXPECT_EQ(TBase64::Decode(text), DecodeByTheRules(text)) << text.toPercentEncoding().constData();
                EXPECT_EQ(TBase64::Decode(QString::fromLatin1(text)), DecodeByTheRules(text))
                    << text.toPercentEncoding().constData();
            }
        }
    }
}

// Appending decodes as Decode does, after what the buffer holds, run after run into one buffer.
TEST(Base64Decode, AppendsAfterTheBufferContent)
{
    const QByteArray groups = TBase64::Encode(AllBytes(30), false);
    const QList<QByteArray> texts = {"", "YWJj", "YWI=", "YQ==YQ==", "YW\r\nJj", "YWJjYW", "=YWJ", "!!!",
                                     groups, groups.left(17) + "\x80" + groups.mid(17), groups + "Q"};
    QByteArray runs("head");
    QByteArray expected("head");
    for (const QByteArray &text : texts) {
        QByteArray out("prefix");
        TBase64::DecodeAppend(text, out);
        EXPECT_EQ(out, "prefix" + TBase64::Decode(text)) << text.toPercentEncoding().constData();
        TBase64::DecodeAppend(text, runs);
        expected += TBase64::Decode(text);
    }
    EXPECT_EQ(runs, expected);
    QByteArray empty;
    TBase64::DecodeAppend(QByteArrayView(), empty);
    EXPECT_TRUE(empty.isEmpty());
}

// Writing into a buffer gives the bytes Decode gives and stays inside the room it is promised,
// for texts of every length up to a few blocks of the widest kernel.
TEST(Base64Decode, WritesIntoTheRoomItPromises)
{
    const QByteArray groups = TBase64::Encode(AllBytes(60), false); // 80 letters
    QList<QByteArray> texts = {"", "Q", "QQ", "YQ==", "YWI=", "YQ==YQ==", "YW\r\nJj", "=YWJ", "!!!", "\x80\xFF",
                               "Y===", "YW=j", "Y=Jj", "====", "YWJ\n", "YWJj\x80==="};
    for (qsizetype n = 0; n <= groups.size(); ++n) {
        texts << groups.left(n);
        texts << groups.left(n) + "=";
        texts << groups.left(n) + "\n" + groups.mid(n);
        // Padded texts of every length, and with an odd letter in each place.
        const QByteArray padded = TBase64::Encode(AllBytes(n), false);
        texts << padded;
        for (const char odd : {'=', '.', '\x80'}) {
            for (qsizetype at = 0; at < padded.size(); at += 3) {
                QByteArray changed = padded;
                changed[at] = odd;
                texts << changed;
            }
        }
    }
    constexpr char guard = '\x5A';
    for (const QByteArray &text : texts) {
        const qsizetype room = TBase64::DecodedRoom(text.size());
        QByteArray buffer(room + 64, guard);
        const qsizetype written = TBase64::DecodeTo(text, buffer.data());
        EXPECT_EQ(buffer.left(written), TBase64::Decode(text)) << text.toPercentEncoding().constData();
        EXPECT_LE(written, room);
        EXPECT_EQ(buffer.mid(room), QByteArray(64, guard)) << text.toPercentEncoding().constData();
    }
}

namespace {

using Kernel = TBase64::TDecodeKernel;

struct KernelCase
{
    Kernel kernel;
    const char *name;
};

class Base64Kernel : public testing::TestWithParam<KernelCase>
{
protected:
    void SetUp() override
    {
        if (!TBase64::KernelAvailable(GetParam().kernel))
            GTEST_SKIP() << "the processor lacks " << GetParam().name;
    }

    // The kernel's bytes against the scalar reading and the rules.
    static void ExpectSame(const QByteArray &text)
    {
        const QByteArray expected = DecodeByTheRules(text);
        ASSERT_EQ(TBase64::DecodeWithKernel(text, Kernel::Scalar), expected) << text.toPercentEncoding().constData();
        ASSERT_EQ(TBase64::DecodeWithKernel(text, GetParam().kernel), expected) << text.toPercentEncoding().constData();
    }
};

void PrintTo(const KernelCase &c, std::ostream *os)
{
    *os << c.name;
}

const QByteArray kAlphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");

} // namespace

// Every letter at every place of a block decodes to its value.
TEST_P(Base64Kernel, EveryLetterAtEveryPlace)
{
    for (qsizetype shift = 0; shift < 64; ++shift) {
        const QByteArray rotated = kAlphabet.mid(shift) + kAlphabet.left(shift);
        ExpectSame(rotated + rotated + rotated);
    }
}

// A block stops at any byte that is no data letter, wherever it stands, and the bytes around it
// decode as the scalar reading does (lengths 31-97 cross the block sizes and the buffer end).
TEST_P(Base64Kernel, EveryOtherByteAtEveryPlace)
{
    const QByteArray letters = TBase64::Encode(AllBytes(72), false); // 96 letters, no "="
    for (int byte = 0; byte < 256; ++byte) {
        if (kAlphabet.contains(char(byte)))
            continue;
        for (qsizetype at = 0; at < 70; ++at) {
            QByteArray text = letters.left(at + 27);
            text[at] = char(byte);
            ExpectSame(text);
            ExpectSame(letters.left(at) + char(byte) + letters.mid(at));
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_P(Base64Kernel, AwkwardTexts)
{
    const QByteArray line = TBase64::Encode(AllBytes(57), false); // one line of 76 letters
    const QByteArray texts[] = {
        QByteArray(),
        line.left(15),
        line.left(16),
        line.left(31),
        line.left(32),
        line.left(33),
        line,
        line + "\r\n" + line + "\r\n" + line,
        line + "\n" + line + "\n",
        TBase64::Encode(AllBytes(1000), true),
        TBase64::Encode(AllBytes(1001), false),
        TBase64::Encode(AllBytes(1002), false),
        line + "YQ==" + line,
        line.left(30) + "==" + line,
        line.left(33) + "=" + line,
        line + QByteArray(1, '\0') + line,
        line.left(17) + "\x80\xFF" + line,
        QByteArray(64, '/') + QByteArray(64, '+'),
        QByteArray(100, 'A'),
    };
    for (const QByteArray &text : texts)
        ExpectSame(text);
}

// Random texts, mostly letters with odd bytes between them, of every length up to a few blocks.
TEST_P(Base64Kernel, RandomTextsDecodeAsTheScalarReading)
{
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        const qsizetype length = next() % 200;
        const int oddEvery = int(next() % 80) + 2;
        QByteArray text;
        for (qsizetype i = 0; i < length; ++i)
            text.append(next() % quint32(oddEvery) == 0 ? char(next() & 0xFF) : kAlphabet.at(next() % 64));
        ExpectSame(text);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Base64Kernel,
                         testing::Values(KernelCase{Kernel::Scalar, "Scalar"}, KernelCase{Kernel::Ssse3, "Ssse3"},
                                         KernelCase{Kernel::Avx2, "Avx2"}),
                         [](const testing::TestParamInfo<KernelCase> &info) { return std::string(info.param.name); });

TEST(Base64Decode, TextForm)
{
    EXPECT_EQ(TBase64::Decode(QStringLiteral("YWJj")), "abc");
    EXPECT_EQ(TBase64::Decode(QStringLiteral("YQ==YQ==")), "aa");
    EXPECT_EQ(TBase64::Decode(QString()), "");
    // Characters outside the alphabet are skipped whole: neither the Shift_JIS trail byte of
    // "ア" (0x41, "A") nor the low byte of U+0141 or U+4E41 (0x41) may count as a letter.
    EXPECT_EQ(TBase64::Decode(QStringLiteral("YW\u30A2\r\nJj")), "abc");
    EXPECT_EQ(TBase64::Decode(QStringLiteral("Y\u0141W\u4E41Jj")), "abc");
    EXPECT_EQ(TBase64::Decode(QStringLiteral("Y\u00C1WJ\u00FFj")), "abc");
}

TEST(Base64Decode, StreamFormWritesAtCurrentPosition)
{
    QByteArray content("xyz");
    QBuffer buffer(&content);
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    buffer.seek(3);
    TBase64::Decode(buffer, "YWJj");
    EXPECT_EQ(content, "xyzabc");
    EXPECT_EQ(buffer.pos(), 6);
    TBase64::Decode(buffer, "\r\n");
    EXPECT_EQ(content, "xyzabc");
    EXPECT_EQ(buffer.pos(), 6);
    TBase64::Decode(buffer, "YQ==");
    EXPECT_EQ(content, "xyzabca");

    // In the middle it overwrites and grows the stream as needed.
    buffer.seek(5);
    TBase64::Decode(buffer, "Zm9vYmFy");
    EXPECT_EQ(content, "xyzabfoobar");
    EXPECT_EQ(buffer.pos(), 11);
}

TEST(Base64Decode, StreamFormRefusesUnwritableStream)
{
    QByteArray content;
    QBuffer buffer(&content);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_THROW(TBase64::Decode(buffer, "YWJj"), EStreamError);
    // Nothing to write is no error.
    EXPECT_NO_THROW(TBase64::Decode(buffer, "***"));
}

TEST(Base64IsKanji, LeadAndTrailBytesOfCodePage932)
{
    // "aア" + "b" + "日" + half-width katakana "ｱ" (0xB1, single byte) + lead byte at the end.
    const QByteArray s("a\x83\x41" "b\x93\xFA\xB1\xE0", 8);
    const struct {
        int index;
        bool kanji;
    } cases[] = {
        {0, false}, {1, false}, {2, true}, {3, true}, {4, false},
        {5, true},  {6, true},  {7, false}, {8, true}, {9, false}, {-1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TBase64::IsKanji(s, c.index), c.kanji) << c.index;

    // A trail byte that looks like a lead byte is still the trail of the character before it.
    const QByteArray t("\x81\x81\x81\x40", 4);
    EXPECT_TRUE(TBase64::IsKanji(t, 2));
    EXPECT_TRUE(TBase64::IsKanji(t, 3));
    EXPECT_TRUE(TBase64::IsKanji(t, 4));
    EXPECT_FALSE(TBase64::IsKanji(QByteArray("ABC"), 2));
}
