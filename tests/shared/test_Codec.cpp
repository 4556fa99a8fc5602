#include "shared/Codec.h"
#include "shared/Iso2022Jp.h"
#include "shared/WidenAscii.h"
#include "shared/MECSUtils.h"

#include "TextTestHelpers.h"
#include "tests/common/DecodeReference.h"

#include <gtest/gtest.h>

#include <QThread>

#include <unicode/ucnv.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>
#include <vector>

using TextTest::Hex;
using TextTest::Units;

TEST(Codec, OpensTheJapaneseConvertersByCanonicalName)
{
    EXPECT_STREQ(Codec::ConverterName(932), "ibm-943_P15A-2003");
    EXPECT_STREQ(Codec::ConverterName(20932), "euc-jp-2007");
    EXPECT_STREQ(Codec::ConverterName(51932), "euc-jp-2007");
    EXPECT_STREQ(Codec::ConverterName(12000), "UTF-32LE");
    EXPECT_STREQ(Codec::ConverterName(12001), "UTF-32BE");
    EXPECT_EQ(Codec::ConverterName(50220), nullptr);
    EXPECT_EQ(Codec::ConverterName(1234), nullptr);
}

TEST(Codec, EveryCodePageOfTheCharsetTablesCanBeConverted)
{
    const char *labels[] = {"shift_jis", "euc-jp", "iso-2022-jp", "_iso-2022-jp", "_iso-2022-jp$SIO",
                            "utf-8", "utf-7", "utf-16", "utf-16be", "utf-32", "utf-32be", "us-ascii",
                            "iso-8859-1", "iso-8859-2", "iso-8859-5", "iso-8859-7", "iso-8859-15",
                            "windows-1250", "windows-1251", "windows-1252", "windows-1253",
                            "windows-1254", "windows-1255", "windows-1256", "windows-1257",
                            "windows-1258", "windows-874", "koi8-r", "koi8-u", "ibm437", "ibm850",
                            "ibm852", "cp866", "macintosh", "euc-kr", "iso-2022-kr", "gb2312",
                            "gb18030", "hz-gb-2312", "big5"};
    for (const char *label : labels) {
        const quint16 codePage = Codec::CharsetToInternetCodePage(QString::fromLatin1(label));
        ASSERT_NE(codePage, 0xFFFF) << label;
        EXPECT_TRUE(Codec::IsSupported(codePage)) << label << " " << codePage;
        bool ok = false;
        const QByteArray bytes = Codec::Encode(u"abc", codePage, &ok);
        EXPECT_TRUE(ok) << label;
        EXPECT_EQ(Codec::Decode(bytes, codePage, &ok), QStringLiteral("abc")) << label;
        EXPECT_TRUE(ok) << label;
        EXPECT_FALSE(Codec::CodePageToWebCharset(codePage).isEmpty()) << label;
    }
}

TEST(Codec, CharsetLabelsIgnoreCaseButNothingElse)
{
    EXPECT_EQ(Codec::CharsetToInternetCodePage(u"Windows-1252"), 1252);
    EXPECT_EQ(Codec::CharsetToInternetCodePage(u"UTF-16BE"), 1201);
    EXPECT_EQ(Codec::CharsetToInternetCodePage(u"EUC-JP"), 51932);
    EXPECT_EQ(Codec::CharsetToInternetCodePage(u" utf-8"), 0xFFFF);
    EXPECT_EQ(Codec::CharsetToInternetCodePage(u"utf-8x"), 0xFFFF);
    EXPECT_EQ(Codec::CharsetToInternetCodePage(u"utf-"), 0xFFFF);
    EXPECT_EQ(Codec::CharsetToInternetCodePage(u""), 0xFFFF);
}

TEST(Codec, UnknownCodePagesReportFailureWithEmptyResults)
{
    bool ok = true;
    EXPECT_TRUE(Codec::Decode("abc", 1234, &ok).isEmpty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(Codec::Encode(u"abc", 1234, &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Codec::IsSupported(1234));
    EXPECT_FALSE(Codec::IsSupported(0xFFFF));
}

TEST(Codec, Cp932DecodesBackslashAndTildeAndReplacesBadBytes)
{
    struct Case { const char *hex; QString text; };
    const Case cases[] = {
        {"5c7e", QStringLiteral("\\~")},
        {"82a0", QStringLiteral("あ")},
        {"b1", QStringLiteral("ｱ")},
        {"8160817c", QStringLiteral("～－")},
        {"8740878a", QStringLiteral("①㈱")},
        {"fbfceee0fab1", QStringLiteral("髙髙﨑")},
        {"f040", Units({0xE000})},                 // user-defined area
        {"80", Units({0xFFFD})},                   // not a character in 932
        {"a0fdfeff", Units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"4182", Units({0x41, 0xFFFD})},           // lead byte cut by the end
        {"822041", Units({0xFFFD, 0x20, 0x41})},   // lead byte with a bad trail byte
        {"eb40", Units({0xFFFD})},                 // undefined double-byte code
        {"1a1b1c7f0e0f", Units({0x1A, 0x1B, 0x1C, 0x7F, 0x0E, 0x0F})}, // control codes as themselves
    };
    for (const Case &c : cases)
        EXPECT_EQ(Codec::Decode(Hex(c.hex), 932), c.text) << c.hex;
}

// ICU's own reading of code page 932 bytes on the shared converter, with the control codes
// 1A, 1C and 7F as themselves.
QString IcuCp932(const QByteArray &bytes)
{
    return DecodeReference::Cp932ControlsAsThemselves(DecodeReference::IcuThen(bytes, 932, nullptr));
}

// Every byte and every lead byte with every second byte, alone, between other characters and
// all in one text, read as ICU reads them: good and bad sequences alike.
TEST(Codec, Cp932ReadsEveryByteAndPairAsIcuDoes)
{
    QByteArray all;
    QByteArray good;
    int mismatches = 0;
    const auto check = [&](const QByteArray &bytes) {
        const QString got = Codec::Decode(bytes, 932);
        const QString want = IcuCp932(bytes);
        if (got != want && ++mismatches <= 10)
            ADD_FAILURE() << "bytes " << bytes.toHex().constData();
    };
    for (int first = 0; first < 256; ++first) {
        const QByteArray one(1, char(first));
        check(one);
        check("a" + one + "z");
        if (!(first >= 0x81 && first <= 0x9F) && !(first >= 0xE0 && first <= 0xFC))
            continue;
        for (int second = 0; second < 256; ++second) {
            QByteArray pair;
            pair.append(char(first)).append(char(second));
            check(pair);
            check("\x82\xa0" + pair + "x");
            all += pair;
            const QString alone = IcuCp932(pair);
            if (alone.size() == 1 && alone != Units({0xFFFD}))
                good += pair;
        }
    }
    check(all);
    check(good);
    EXPECT_EQ(mismatches, 0);
}

// ---- decoding with a fix in the same pass ----

namespace {

const Codec::UnitFix kJisFix = &MECSUtils::MecsMappingFix_JISX0208ToUnicode;

using DecodeReference::IcuThen;

QString IcuThenFix(const QByteArray &bytes, quint16 codePage)
{
    return IcuThen(bytes, codePage, kJisFix);
}

// Compares one text and the same between other characters; reports the first few differences.
class SameAsIcu
{
public:
    explicit SameAsIcu(quint16 codePage) : FCodePage(codePage) {}
    ~SameAsIcu() { EXPECT_EQ(FMismatches, 0) << "code page " << FCodePage; }

    void Check(const QByteArray &bytes)
    {
        if (Codec::Decode(bytes, FCodePage, kJisFix) != IcuThenFix(bytes, FCodePage) && ++FMismatches <= 10)
            ADD_FAILURE() << "code page " << FCodePage << " bytes " << bytes.toHex().constData();
    }
    void CheckAloneAndAmid(const QByteArray &bytes)
    {
        Check(bytes);
        Check("a" + bytes + "z");
    }

private:
    quint16 FCodePage;
    int FMismatches = 0;
};

} // namespace

// Every byte, pair and triple that can start with a lead byte, alone and between other
// characters, and all of them in one text: what the EUC-JP table reads is what ICU reads, fixed.
// A longer text the table reads is a row of such characters; any other text goes to ICU whole.
TEST(Codec, EucJpWithTheJisFixReadsEverySequenceAsIcuThenTheFix)
{
    SameAsIcu same(20932);
    QByteArray all;
    for (int first = 0; first < 256; ++first) {
        same.CheckAloneAndAmid(QByteArray(1, char(first)));
        for (int second = 0; second < 256; ++second) {
            const QByteArray pair = QByteArray(1, char(first)) + char(second);
            same.CheckAloneAndAmid(pair);
            if (first >= 0x8E)
                all += pair;
            if (first != 0x8F)
                continue;
            for (int third = 0; third < 256; ++third) {
                const QByteArray triple = pair + char(third);
                same.Check(triple);
                all += triple;
            }
        }
    }
    same.Check(all);
    // Only good characters: the table reads them all at once.
    const auto IsOneCharacter = [](const QByteArray &bytes) {
        const QString text = IcuThenFix(bytes, 20932);
        return text.size() == 1 && text != Units({0xFFFD});
    };
    QByteArray good;
    for (int first = 0x8E; first < 256; ++first)
        for (int second = 0xA1; second < 0xFF; ++second) {
            const QByteArray pair = QByteArray(1, char(first)) + char(second);
            if (first != 0x8F) {
                if (IsOneCharacter(pair))
                    good += pair;
                continue;
            }
            for (int third = 0xA1; third < 0xFF; ++third)
                if (IsOneCharacter(pair + char(third)))
                    good += pair + char(third);
        }
    ASSERT_GT(good.size(), 7000 * 2);
    same.Check(good);
    EXPECT_EQ(Codec::Decode(good, 51932, kJisFix), IcuThenFix(good, 20932));
    // Without the fix the table is ICU's own.
    EXPECT_EQ(Codec::Decode(good, 20932), IcuThen(good, 20932, nullptr));
    EXPECT_NE(Codec::Decode(good, 20932), Codec::Decode(good, 20932, kJisFix));
}

// Every byte and pair, alone and amid ASCII; every triple whose first two bytes can begin a
// longer form (the only ones whose third byte is looked at); every code point in long texts; the
// edges of the four-byte forms.
TEST(Codec, Utf8WithTheJisFixReadsEverySequenceAsIcuThenTheFix)
{
    SameAsIcu same(65001);
    for (int first = 0; first < 256; ++first) {
        same.CheckAloneAndAmid(QByteArray(1, char(first)));
        for (int second = 0; second < 256; ++second) {
            const QByteArray pair = QByteArray(1, char(first)) + char(second);
            same.CheckAloneAndAmid(pair);
            if (first < 0xE0 || (second & 0xC0) != 0x80)
                continue;
            for (int third = 0; third < 256; ++third)
                same.Check(pair + char(third));
        }
    }
    QString text;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (QChar::isSurrogate(code))
            continue;
        text += QString::fromUcs4(&code, 1);
        if (text.size() > 60000 || code == 0x10FFFF) {
            same.Check(text.toUtf8());
            text.clear();
        }
    }
    for (const char *hex : {"f0908080", "f48fbfbf", "f08fbfbf", "f4908080", "f5808080", "f0908080f090",
                            "efbbbf41", "eda080", "ed9fbf", "c0af", "e08080", "f880808080"})
        same.CheckAloneAndAmid(Hex(hex));
}

// Runs of three-byte sequences and of ASCII are read whole, up to the first sequence that ends
// them: pieces of each kind (well-formed, fixed by the JIS fix, overlong, surrogate, cut short,
// with a bad trail byte) and ASCII runs shorter and longer than sixteen bytes, joined at random
// (fixed seed), read as ICU then the fix read them.
TEST(Codec, RunsOfCharactersAndOfAsciiReadAsIcuThenTheFix)
{
    const std::pair<quint16, std::vector<QByteArray>> pages[] = {
        {65001,
         {"\xE3\x81\x82", "\xE6\xB3\xA8\xE6\x96\x87", "\xE3\x80\x9C", "\xE2\x88\x92", "\xEF\xBD\xB1",
          "\xE0\xA0\x80", "\xEF\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80", "\xE0\x80\x80", "\xE0\x9F\xBF",
          "\xED\xA0\x80", "\xED\xBF\xBF", "\xE3\x81", "\xE3", "\xE3\x41\x82", "\xE3\x81\xC0",
          "\xC2\xA2", "\xC3\xA9", "\xF0\x9F\x98\x80", "\x80", "\xFF"}},
        {932, {"\x82\xA0", "\x92\x8D\x95\xB6", "\x81\x60", "\xB1", "\x87\x40", "\x82", "\x82\x20", "\xFF"}},
        {20932, {"\xA4\xA2", "\xC3\xED\xCA\xB8", "\xA1\xC1", "\x8E\xB1", "\x8F\xA2\xB7", "\xA4", "\xA4\x41"}},
    };
    const QByteArray ascii = "[order] 2024-01-15 10:23:45, total 3,980 yen (tax incl.)";
    std::mt19937 random(20240116);
    for (const auto &[codePage, pieces] : pages) {
        SameAsIcu same(codePage);
        std::uniform_int_distribution<size_t> piece(0, pieces.size() + 2);
        std::uniform_int_distribution<int> count(1, 30);
        std::uniform_int_distribution<qsizetype> length(1, ascii.size());
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes;
            for (int k = count(random); k > 0; --k) {
                const size_t at = piece(random);
                bytes += at < pieces.size() ? pieces[at] : ascii.left(length(random));
            }
            same.Check(bytes);
        }
    }
}

// Long runs of three-byte sequences are read block by block: a piece that ends a run (or that
// the fix changes) at every place of the first few blocks, with and without the fix.
TEST(Codec, Utf8RunsWithAnOddPieceAtEveryPlaceReadAsIcu)
{
    const QByteArray kanji = "\xE6\xB3\xA8"; // U+6CE8, no fix
    const struct
    {
        const char *name;
        QByteArray piece;
    } pieces[] = {
        {"fixed wave dash", "\xE3\x80\x9C"},
        {"fixed minus", "\xE2\x88\x92"},
        {"lowest three-byte", "\xE0\xA0\x80"},
        {"highest three-byte", "\xEF\xBF\xBF"},
        {"below surrogates", "\xED\x9F\xBF"},
        {"above surrogates", "\xEE\x80\x80"},
        {"overlong", "\xE0\x9F\xBF"},
        {"surrogate", "\xED\xA0\x80"},
        {"last surrogate", "\xED\xBF\xBF"},
        {"cut short", "\xE3\x81"},
        {"bad trail", "\xE3\x41\x82"},
        {"trail C0", "\xE3\x81\xC0"},
        {"two-byte", "\xC3\xA9"},
        {"four-byte", "\xF0\x9F\x98\x80"},
        {"ASCII", "a"},
        {"lone trail", "\x80"},
    };
    for (const auto &p : pieces) {
        for (int before = 0; before < 14; ++before) {
            QByteArray bytes;
            for (int k = 0; k < before; ++k)
                bytes += kanji;
            bytes += p.piece;
            for (int k = 0; k < 10; ++k)
                bytes += kanji;
            EXPECT_EQ(Codec::Decode(bytes, 65001, kJisFix), IcuThenFix(bytes, 65001)) << p.name << " after " << before;
            EXPECT_EQ(Codec::Decode(bytes, 65001), IcuThen(bytes, 65001, nullptr)) << p.name << " after " << before;
        }
    }
}

// Fixes that change ASCII or the length cannot go into the tables: they run after the decoding.
TEST(Codec, DecodeWithAFixIsTheFixOfTheDecodedText)
{
    const Codec::UnitFix fixes[] = {
        kJisFix,
        [](QString &&text) { return text.replace(QLatin1Char('a'), QLatin1Char('b')); },
        [](QString &&text) { return text.replace(QStringLiteral("a"), QStringLiteral("aa")); },
        [](QString &&text) { return text.toUpper(); },
        // A character of three UTF-8 bytes made NUL: the marker of the three-byte table.
        [](QString &&text) { return text.replace(QChar(0x9AD9), QChar(0)); },
    };
    const QString text = QStringLiteral("abc 〜−¢ 髙﨑①ｱ 😀 \\~ 髙﨑髙﨑髙﨑");
    for (quint16 codePage : {932, 20932, 51932, 65001, 1200, 1201, 50220, 50221, 12000, 1252}) {
        const QByteArray bytes = Codec::Encode(text, codePage);
        for (const QByteArray &sample : {bytes, bytes + "\xff", QByteArray()}) {
            for (size_t f = 0; f < std::size(fixes); ++f)
                EXPECT_EQ(Codec::Decode(sample, codePage, fixes[f]), fixes[f](Codec::Decode(sample, codePage)))
                    << "code page " << codePage << " fix " << f << " bytes " << sample.toHex().constData();
        }
    }
    bool ok = true;
    EXPECT_TRUE(Codec::Decode("abc", 1234, kJisFix, &ok).isNull());
    EXPECT_FALSE(ok);
}

TEST(Codec, Cp932WritesQuestionMarksAndBestFitCharacters)
{
    struct Case { QString text; const char *hex; };
    const Case cases[] = {
        {QStringLiteral("\\~"), "5c7e"},
        {QStringLiteral("¥"), "5c"},
        {QStringLiteral("¢£¬"), "8191819281ca"},
        {QStringLiteral("〜"), "8160"},
        {QStringLiteral("髙"), "fbfc"},
        {QStringLiteral("한A"), "3f41"},
        {QStringLiteral("😀"), "3f"},
        {Units({0x41, 0x00, 0x42}), "410042"}, // the codec itself converts U+0000 too
        {Units({0x1A, 0x1C, 0x7F, 0xA2}), "1a1c7f8191"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Codec::Encode(c.text, 932).toHex(), Hex(c.hex).toHex()) << c.hex;
}

TEST(Codec, EucJpHoldsTheNecAndIbmExtensions)
{
    const QString text = QStringLiteral("①㈱髙﨑ｱ漢字");
    const QByteArray bytes = Codec::Encode(text, 20932);
    EXPECT_EQ(bytes.toHex(), QByteArray("ada1adeafce2f9f58eb1b4c1bbfa"));
    EXPECT_EQ(Codec::Decode(bytes, 20932), text);
    EXPECT_EQ(Codec::Encode(text, 51932), bytes);
    EXPECT_EQ(Codec::Decode(Hex("a4a2ff"), 20932), Units({0x3042, 0xFFFD}));
}

TEST(Codec, Utf16KeepsCodeUnitsAndDropsAnOddByte)
{
    EXPECT_EQ(Codec::Decode(Hex("41004200"), 1200), QStringLiteral("AB"));
    EXPECT_EQ(Codec::Decode(Hex("00410042"), 1201), QStringLiteral("AB"));
    EXPECT_EQ(Codec::Decode(Hex("410042"), 1200), QStringLiteral("A"));
    EXPECT_EQ(Codec::Decode(Hex("00d84100"), 1200), Units({0xD800, 0x41}));
    EXPECT_EQ(Codec::Encode(Units({0x3042, 0xD800}), 1200).toHex(), QByteArray("423000d8"));
    EXPECT_EQ(Codec::Encode(Units({0x3042, 0xD800}), 1201).toHex(), QByteArray("3042d800"));
}

TEST(Codec, Utf32DecodesToText)
{
    EXPECT_EQ(Codec::Decode(Hex("42300000" "00f60100"), 12000), QStringLiteral("あ😀"));
    EXPECT_EQ(Codec::Decode(Hex("00003042" "0001f600"), 12001), QStringLiteral("あ😀"));
    EXPECT_EQ(Codec::Decode(Hex("00001100"), 12000), Units({0xFFFD}));
    EXPECT_EQ(Codec::Encode(QStringLiteral("あ😀"), 12001).toHex(), QByteArray("000030420001f600"));
}

TEST(Codec, Utf8ReplacesEachBadSequence)
{
    EXPECT_EQ(Codec::Decode(Hex("e38182"), 65001), QStringLiteral("あ"));
    EXPECT_EQ(Codec::Decode(Hex("41ff42"), 65001), Units({0x41, 0xFFFD, 0x42}));
    EXPECT_EQ(Codec::Decode(Hex("e381"), 65001), Units({0xFFFD}));
    EXPECT_EQ(Codec::Decode(Hex("efbbbf41"), 65001), Units({0xFEFF, 0x41})); // mark kept here
    EXPECT_EQ(Codec::Encode(Units({0x41, 0xDC00}), 65001).toHex(), QByteArray("41efbfbd"));
}

TEST(Codec, LeadBytesOfMultiByteCodePages)
{
    const std::bitset<256> sjis = Codec::LeadBytes(932);
    EXPECT_EQ(sjis.count(), size_t(0x9F - 0x81 + 1 + 0xFC - 0xE0 + 1));
    EXPECT_TRUE(sjis.test(0x81));
    EXPECT_TRUE(sjis.test(0xFC));
    EXPECT_FALSE(sjis.test(0xA1));
    EXPECT_FALSE(sjis.test(0x80));
    EXPECT_TRUE(Codec::LeadBytes(20932).test(0x8E));
    EXPECT_TRUE(Codec::LeadBytes(20932).test(0xFE));
    EXPECT_TRUE(Codec::LeadBytes(65001).none());
    EXPECT_TRUE(Codec::LeadBytes(1252).none());
    EXPECT_TRUE(Codec::LeadBytes(1234).none());
}

// ---- ISO-2022-JP ----

TEST(Codec, Iso2022JpDecodesTheEscapesAsWindowsDoes)
{
    struct Case { const char *name; QByteArray bytes; QString text; };
    const Case cases[] = {
        {"ESC $ B", "\x1B$B$\"\x1B(B", QStringLiteral("あ")},
        {"ESC $ @", "\x1B$@$\"\x1B(BA", QStringLiteral("あA")},
        {"ESC ( J keeps 5C and 7E", "\x1B(J\\~\x1B(B", QStringLiteral("\\~")},
        {"ESC ( I", "\x1B(I1^\x1B(B", QStringLiteral("ｱﾞ")},
        {"SO/SI", "A\x0E" "1\x0F" "B", QStringLiteral("AｱB")},
        {"SO inside kanji mode", "\x1B$B$\"\x0E" "1\x0F$\"\x1B(B", QStringLiteral("あｱあ")},
        {"8-bit katakana", "\xB1\xDF", QStringLiteral("ｱﾟ")},
        {"NEC row 13", "\x1B$B-!-j\x1B(B", QStringLiteral("①㈱")},
        {"NEC-selected IBM rows", "\x1B$B|byu\x1B(B", QStringLiteral("髙﨑")},
        {"wave dash and minus in the 932 form", "\x1B$B!A!]\x1B(B", QStringLiteral("～－")},
        {"line ends inside kanji mode", "\x1B$B$\"\r\n$\"\x1B(B", QStringLiteral("あ\r\nあ")},
        {"revision announcer", "\x1B&@\x1B$B$\"\x1B(B", QStringLiteral("あ")},
        {"unknown escape kept", "\x1B(XA", Units({0x1B, '(', 'X', 'A'})},
        {"cut escape kept", "A\x1B$", Units({'A', 0x1B, '$'})},
        // JIS X 0212 designation reads the JIS X 0208 table, ESC ( H is ASCII
        {"ESC $ ( D", "\x1B$(D$\"\x1B(B", QStringLiteral("あ")},
        {"ESC ( H", "\x1B(H\\A", QStringLiteral("\\A")},
        // a designation ends a shift-out
        {"SO then ESC ( B", "\x0E" "1\x1B(B1", QStringLiteral("ｱ1")},
        {"SO then ESC $ B", "\x0E" "1\x1B$B$\"\x0F$\"\x1B(B", QStringLiteral("ｱああ")},
        {"SI back to the mode before SO", "\x1B(I1\x0E" "2\x0F" "3\x1B(B", QStringLiteral("ｱｲｳ")},
        {"ESC & @ alone leaves kanji mode", "\x1B$B$\"\x1B&@$\"", QStringLiteral("あ$\"")},
        // row 10 ("*" lead byte) in kanji mode is half-width katakana
        {"kanji mode * lead", "\x1B$B*1*^$\"\x1B(B", QStringLiteral("ｱﾞあ")},
        {"kanji byte cut by the end", "\x1B$B$", Units({0xFFFD})},
        {"kanji pairs then a control trail", QByteArray("\x1B$B$\"$$$\x01", 9), Units({0x3042, 0x3044, 0xFFFD, 0x01})},
        {"kanji pair then an 8-bit byte", "\x1B$B$\"\xB1$\"", QStringLiteral("あｱあ")},
        {"ASCII run then SO", "abc\x0E" "1", QStringLiteral("abcｱ")},
        {"bad 8-bit byte", "A\xFF", Units({'A', 0xFFFD})},
        {"undefined JIS code", "\x1B$B)!\x1B(B", Units({0xFFFD})},
        {"no escape at all", "plain", QStringLiteral("plain")},
    };
    for (const Case &c : cases)
        for (quint16 codePage : {50220, 50221, 50222})
            EXPECT_EQ(Codec::Decode(c.bytes, codePage), c.text) << c.name << " " << codePage;
}

TEST(Codec, Iso2022JpWritesKanaPerCodePage)
{
    struct Case { QString text; quint16 codePage; QByteArray bytes; };
    const Case cases[] = {
        {QStringLiteral("Aあ"), 50220, "A\x1B$B$\"\x1B(B"},
        {QStringLiteral("ｱｶﾞ"), 50220, "\x1B$B%\"%+!+\x1B(B"},
        {QStringLiteral("ｱｶﾞ"), 50221, "\x1B(I16^\x1B(B"},
        {QStringLiteral("ｱｶﾞ"), 50222, "\x0E" "16^\x0F"},
        {QStringLiteral("あｱA"), 50222, "\x1B$B$\"\x1B(B\x0E" "1\x0F" "A"},
        {QStringLiteral("あｱA"), 50221, "\x1B$B$\"\x1B(I1\x1B(BA"},
        {QStringLiteral("①㈱"), 50220, "\x1B$B-!-j\x1B(B"},
        {QStringLiteral("髙﨑ⅰ"), 50220, "\x1B$B|byu|q\x1B(B"}, // IBM extensions as NEC-selected
        {QStringLiteral("～〜"), 50220, "\x1B$B!A!A\x1B(B"},
        {QStringLiteral("¥\\"), 50220, "\\\\"},
        {QStringLiteral("あ😀"), 50220, "\x1B$B$\"\x1B(B?"},
        {Units({0xE000}), 50220, "?"},                             // user-defined area
        {QString(), 50220, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Codec::Encode(c.text, c.codePage), c.bytes) << c.codePage << " " << c.text.toStdString();
}

TEST(Codec, Iso2022JpRoundTripsEveryJisX0208CharacterOf932)
{
    // Every character the 932 table holds in rows 1-94 comes back through 50221.
    QString all;
    for (int lead = 0x81; lead <= 0xEF; ++lead) {
        if (lead > 0x9F && lead < 0xE0)
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            const char pair[2] = {char(lead), char(trail)};
            const QString c = Codec::Decode(QByteArray(pair, 2), 932);
            if (c.size() == 1 && c.at(0).unicode() != 0xFFFD)
                all.append(c);
        }
    }
    ASSERT_GT(all.size(), 7000);
    const QByteArray jis = Codec::Encode(all, 50221);
    // The 932 table maps a few characters twice (NEC row 13 and the NEC-selected rows share
    // some); compare by re-encoding to 932.
    EXPECT_EQ(Codec::Encode(Codec::Decode(jis, 50221), 932), Codec::Encode(all, 932));
}

using DecodeReference::Iso2022JpByteByByte;

// Every JIS X 0208 pair reads as its Shift_JIS pair of code page 932 read alone by ICU (row 10 of
// the "*" lead aside, which holds half-width katakana).
TEST(Codec, Iso2022JpReadsEveryPairAsTheSjisPairAlone)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(Codec::ConverterName(932), &err);
    ASSERT_TRUE(U_SUCCESS(err) && cnv != nullptr);
    int mismatches = 0;
    for (int row = 1; row <= 94; ++row) {
        for (int cell = 1; cell <= 94; ++cell) {
            if (row == 10 && cell <= 63)
                continue;
            const char16_t expected = DecodeReference::JisPairBySjis(cnv, row, cell);
            const QString text = Codec::Decode(QByteArray("\x1B$B") + char(row + 0x20) + char(cell + 0x20), 50220);
            if (text != QString(QChar(expected)) && ++mismatches <= 10)
                ADD_FAILURE() << "row " << row << " cell " << cell;
        }
    }
    ucnv_close(cnv);
    EXPECT_EQ(mismatches, 0);
}

// Inputs made of escape sequences (whole, cut short, unknown), SO/SI, pairs, 8-bit and control
// bytes and ASCII runs longer than the decoder reads at once, joined at random (fixed seed).
TEST(Codec, Iso2022JpReadsAsTheByteByByteReading)
{
    const auto jis = [](uchar lead, uchar trail) {
        const QString c = Codec::Decode(QByteArray("\x1B$B") + char(lead) + char(trail), 50220);
        return c.size() == 1 ? c.at(0).unicode() : char16_t(0);
    };
    const QByteArray pieces[] = {
        "\x1B(B", "\x1B(J", "\x1B(H", "\x1B(I", "\x1B$B", "\x1B$@", "\x1B$(D", "\x1B&@",
        "\x1B", "\x1B(", "\x1B$", "\x1B$(", "\x1B(X", "\x1B$A", "\x1B&", "\x1B\x1B$B",
        "\x0E", "\x0F", "$\"", "*1", "*~", "!A", "!]", "-!", "|b", ")!", "~~", "!",
        "A", "\\", "~", "\x7F", " ", QByteArray(1, '\0'), "\r", "\n", "\r\n", "\t",
        "\x80", "\xA1", "\xDF", "\xE0", "\xFF", "\x21", "\x7E", "\x5F", "\x60",
        "0123456789abcdefghij", "[order] 2024-01-15 10:23:45", "$\"$$$&$($*%\"%$%&%(%*!!!#",
    };
    std::mt19937 random(20240115);
    std::uniform_int_distribution<size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(0, 24);
    int mismatches = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray bytes;
        for (int k = count(random); k > 0; --k)
            bytes += pieces[piece(random)];
        const QString expected = Iso2022JpByteByByte(bytes, jis);
        for (quint16 codePage : {50220, 50221, 50222}) {
            const bool same = Codec::Decode(bytes, codePage) == expected &&
                              Codec::Decode(bytes, codePage, kJisFix) == kJisFix(QString(expected));
            if (!same && ++mismatches <= 10)
                ADD_FAILURE() << "code page " << codePage << " bytes " << bytes.toHex().constData();
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Pairs are read two at a time, ASCII sixteen then eight bytes at a time: runs of lengths around
// those blocks, each pair run cut at every place by a byte that ends it, read as the byte-by-byte
// reading does, also into room of exactly the input's size.
TEST(Codec, Iso2022JpRunsAroundTheBlockEdges)
{
    const auto jis = [](uchar lead, uchar trail) {
        const QString c = Codec::Decode(QByteArray("\x1B$B") + char(lead) + char(trail), 50220);
        return c.size() == 1 ? c.at(0).unicode() : char16_t(0);
    };
    struct Breaker
    {
        const char *name;
        QByteArray bytes;
    };
    const Breaker breakers[] = {
        {"nothing", QByteArray()},
        {"escape to ASCII", "\x1B(B"},
        {"escape to kana", "\x1B(I"},
        {"unknown escape", "\x1B(X"},
        {"8-bit byte", "\x80"},
        {"half-width kana byte", "\xB1"},
        {"control byte", "\r"},
        {"lead without trail", "!\x7F"},
        {"undefined pair", "\"/"},
        {"SO", "\x0E"},
    };
    const QByteArray pairs = QByteArray("F|K\\$\"*1!!~~-!|b").repeated(3); // 24 pairs, "*1" kana
    const QByteArray ascii = QByteArray("[order] 2024-01-15 10:23:45 ~\\ ").repeated(2);
    const Iso2022Jp::TFixedDecoder decoder(kJisFix);
    int mismatches = 0;
    for (const int asciiRun : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33}) {
        for (const int pairRun : {0, 1, 7, 8, 9, 15, 16, 17}) {
            for (int cut = 0; cut <= pairRun; ++cut) {
                for (const Breaker &breaker : breakers) {
                    const QByteArray run = pairs.left(2 * pairRun);
                    const QByteArray bytes = ascii.left(asciiRun) + "\x1B$B" + run.left(2 * cut) + breaker.bytes +
                                             run.mid(2 * cut) + "\x1B(B" + ascii.left(asciiRun);
                    const QString expected = Iso2022JpByteByByte(bytes, jis);
                    std::vector<char16_t> room(size_t(bytes.size()));
                    const qsizetype units = decoder.DecodeTo(bytes, room.data());
                    const bool same = Codec::Decode(bytes, 50220) == expected && units >= 0 &&
                                      QStringView(room.data(), units) == kJisFix(QString(expected));
                    if (!same && ++mismatches <= 10)
                        ADD_FAILURE() << asciiRun << " ASCII bytes, " << pairRun << " pairs, " << breaker.name
                                      << " after pair " << cut << ": " << bytes.toHex().constData();
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A fix that changes a character the decoder writes without its table (here ASCII) cannot be
// folded into the table: it runs over the decoded text.
TEST(Codec, Iso2022JpFixesOutsideTheTableRunAfterTheDecoding)
{
    const Codec::UnitFix fixes[] = {
        [](QString &&text) { return text.replace(QLatin1Char('a'), QLatin1Char('b')); },
        [](QString &&text) { return text.replace(QChar(0xFF71), QChar(0x30A2)); },
        [](QString &&text) { return text.replace(QChar(0xFFFD), QLatin1Char('?')); },
        [](QString &&text) { return text.replace(QChar(0x3042), QChar(0x3044)); },
    };
    for (const QByteArray &bytes : {QByteArray("a\x1B$B$\"\x1B(I1\x1B(B\xFF" "a"), QByteArray(), QByteArray("a"),
                                    QByteArray("\x1B$B$\"*1)!\x1B(B")}) {
        for (size_t f = 0; f < std::size(fixes); ++f)
            EXPECT_EQ(Codec::Decode(bytes, 50220, fixes[f]), fixes[f](Codec::Decode(bytes, 50220)))
                << "fix " << f << " bytes " << bytes.toHex().constData();
    }
}

// The decoder that looks its table up once writes what Decode makes, into room of exactly the
// input's size: runs of pairs of every length, ended by the end, an escape, a lone or a bad byte.
TEST(Codec, Iso2022JpFixedDecoderWritesWhatDecodeMakes)
{
    QList<QByteArray> inputs{QByteArray("a"), QByteArray("plain ascii\t~"), QByteArray("\x0e" "12\x0f" "ab"),
                             QByteArray("\x1b(I12\x1b(B\xb1\xff")};
    for (int pairs = 0; pairs <= 20; ++pairs) {
        const QByteArray run = "\x1b$B" + QByteArray("F|K\\$\"*1!!~~").repeated(4).left(2 * pairs);
        for (const QByteArray &end : {QByteArray(), QByteArray("\x1b(B"), QByteArray("!"), QByteArray("! x"),
                                      QByteArray("\x80!"), QByteArray("\x1b(Babc")})
            inputs += {run + end, "[" + run + end + "] 2024-01-15"};
    }
    const Codec::UnitFix noTable = [](QString &&text) { return text.replace(QLatin1Char('a'), QLatin1Char('b')); };
    for (const Codec::UnitFix fix : {Codec::UnitFix(nullptr), kJisFix, noTable}) {
        const Iso2022Jp::TFixedDecoder decoder(fix);
        EXPECT_EQ(decoder.HasTable(), fix != noTable);
        for (const QByteArray &bytes : inputs) {
            std::vector<char16_t> room(size_t(bytes.size()));
            const qsizetype units = decoder.DecodeTo(bytes, room.data());
            if (fix == noTable) {
                EXPECT_EQ(units, -1);
                continue;
            }
            ASSERT_GE(units, 0) << bytes.toHex().constData();
            EXPECT_EQ(QStringView(room.data(), units), Iso2022Jp::Decode(bytes, fix)) << bytes.toHex().constData();
        }
    }
}

// ASCII runs are widened sixteen, then eight bytes at a time, then one by one: a run of every
// length up to forty, ended by the end, by a byte above 7F or by a stop byte at every place,
// after a start at every place, into room of exactly the text's size.
TEST(Codec, WidenAsciiStopsAtTheFirstStopOrHighByte)
{
    for (const char ender : {'\0', '\x80', '\xFF', '\x1B', '\x0E', '\x0F'}) {
        for (int length = 0; length <= 40; ++length) {
            for (int start = 0; start <= 3 && start <= length; ++start) {
                for (int at = start; at <= length; ++at) {
                    QByteArray bytes(length, 'x');
                    for (int k = 0; k < length; ++k)
                        bytes[k] = char('!' + k % 90);
                    if (at < length && ender != '\0')
                        bytes[at] = ender;
                    const auto *src = reinterpret_cast<const uchar *>(bytes.constData());
                    std::vector<char16_t> room(size_t(length - start));
                    qsizetype i = start;
                    qsizetype w = 0;
                    Codec::WidenAscii<'\x1B', '\x0E', '\x0F'>(src, length, i, room.data(), w);
                    const qsizetype end = ender == '\0' ? length : at;
                    ASSERT_EQ(i, end) << "ender " << int(uchar(ender)) << " length " << length << " start " << start
                                      << " at " << at;
                    ASSERT_EQ(w, end - start);
                    for (qsizetype k = 0; k < w; ++k)
                        ASSERT_EQ(room[size_t(k)], char16_t(src[start + k])) << "unit " << k;
                }
            }
        }
    }
}

// ---- one converter per thread ----

namespace {

struct Sample { quint16 codePage; QString text; };

std::vector<Sample> Samples()
{
    const QString text = QStringLiteral("ご注文ありがとうございます。①㈱髙﨑～－ｱｲｳ ABC\\123");
    return {{932, text}, {20932, text}, {50221, text}, {65001, text}, {1252, QStringLiteral("café")}};
}

int ConvertMany(const std::vector<Sample> &samples, int rounds, int offset)
{
    int failures = 0;
    for (int i = 0; i < rounds; ++i) {
        const Sample &s = samples[(i + offset) % samples.size()];
        const QByteArray bytes = Codec::Encode(s.text, s.codePage);
        // A cut sequence leaves state behind in the converter; the next use must not see it.
        Codec::Decode(bytes.left(bytes.size() - 1), s.codePage);
        if (Codec::Decode(bytes, s.codePage) != s.text)
            ++failures;
    }
    return failures;
}

} // namespace

TEST(Codec, ConvertersAreSafeOnSeveralStdThreads)
{
    const std::vector<Sample> samples = Samples();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { failures += ConvertMany(samples, 300, t); });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(Codec, ConvertersAreSafeOnSeveralQThreads)
{
    const std::vector<Sample> samples = Samples();
    std::atomic<int> failures{0};
    std::vector<QThread *> threads;
    for (int t = 0; t < 6; ++t)
        threads.push_back(QThread::create([&, t] { failures += ConvertMany(samples, 300, t); }));
    for (QThread *thread : threads)
        thread->start();
    for (QThread *thread : threads) {
        EXPECT_TRUE(thread->wait(60000));
        delete thread;
    }
    EXPECT_EQ(failures.load(), 0);
}
