// Awkward header values and blocks, each with the text it must give: encoded words split or cut
// short, charsets that change from word to word, control bytes, NUL bytes, keys that differ only
// in case or spelling, blocks of many distinct names.

#include "quillane/mail/CharNkfConv.h"
#include "quillane/mail/HeaderFields.h"
#include "shared/CodePage.h"
#include "shared/SysUtils.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

using StringUtility::TRawByteStringDynArray;

namespace {

// Builds an encoded word with base64 text and puts the charset in verbatim, so cases can pass odd
// or unknown spellings. BWord("UTF-8", "a") gives "=?UTF-8?B?YQ==?=".
QByteArray BWord(const QByteArray &charset, const QByteArray &bytes)
{
    return "=?" + charset + "?B?" + bytes.toBase64() + "?=";
}

// Every byte is hex-escaped in upper case, printable ones too, so QWord("UTF-8", "b_") gives
// "=?UTF-8?Q?=62=5F?=" with no literal underscore.
QByteArray QWord(const QByteArray &charset, const QByteArray &bytes)
{
    QByteArray text;
    for (const char c : bytes)
        text += "=" + QByteArray(1, c).toHex().toUpper();
    return "=?" + charset + "?Q?" + text + "?=";
}

const QByteArray kJisYamada("\x1b$B;3ED\x1b(B"); // 山田 in ISO-2022-JP
const QByteArray kSjisChumon("\x92\x8d\x95\xb6"); // 注文 in Shift_JIS
const QByteArray kUtf8Chumon("\xe6\xb3\xa8\xe6\x96\x87"); // 注文 in UTF-8

// Test names: letters and digits only.
std::string CaseName(const char *name)
{
    // gtest parameter names may hold only letters, digits and underscores, so every other byte
    // becomes '_'; the unsigned char cast keeps std::isalnum defined for bytes above 7F.
    std::string result;
    for (const char *c = name; *c; ++c)
        result += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return result;
}

struct TDecodeCase
{
    const char *Name;
    QByteArray Value;
    // Passed as the second argument of either decoding call.
    int32_t CodePage;
    bool InCodePage; // DecodeHeaderInCodePage instead of DecodeHeader
    // Compared both by value and by null-ness, since some cases expect a null string and others an
    // empty one.
    QString Text;
};

// Prints only the case name, so failures do not dump the raw header bytes.
void PrintTo(const TDecodeCase &c, std::ostream *os)
{
    *os << c.Name;
}

class DecodeHeaderCases : public testing::TestWithParam<TDecodeCase>
{
};

TEST_P(DecodeHeaderCases, GivesTheText)
{
    const TDecodeCase &c = GetParam();
    const QString text = c.InCodePage ? TCharNkfConv::DecodeHeaderInCodePage(c.Value, c.CodePage)
                                      : TCharNkfConv::DecodeHeader(c.Value, c.CodePage);
    EXPECT_EQ(text, c.Text);
    // EXPECT_EQ alone would pass an empty result where a null one is wanted; for example "empty B
    // word alone" expects null while "empty encoding and text" expects empty.
    EXPECT_EQ(text.isNull(), c.Text.isNull());
    // The same value again: nothing of the first call is carried over.
    EXPECT_EQ(c.InCodePage ? TCharNkfConv::DecodeHeaderInCodePage(c.Value, c.CodePage)
                           : TCharNkfConv::DecodeHeader(c.Value, c.CodePage),
              c.Text);
}

// An encoded word whose charset is unknown; the cases expect it kept as raw text.
const QByteArray kUnknownWord = "=?X-UNKNOWN?B?QUJD?=";

// In "unknown charset between two words of one charset", the two UTF-8 halves are not joined
// across the unknown word, so the first half gives U+FFFD and the second gives U+FFFD and the
// rest. Blanks between adjacent encoded words vanish, as "many words of one charset" gives
// "abcde". An empty charset or one with a language suffix leaves the word as raw text.
INSTANTIATE_TEST_SUITE_P(
    Words, DecodeHeaderCases,
    testing::Values(
        TDecodeCase{"empty value", "", 932, false, QString()},
        TDecodeCase{"empty value in code page", "", 65001, true, QString()},
        TDecodeCase{"escape sequence split between two words", BWord("ISO-2022-JP", "\x1b$B;3") + " " +
                                                                   BWord("ISO-2022-JP", "ED\x1b(B"),
                    0xFFFF, false, QStringLiteral("山田")},
        TDecodeCase{"escape sequence cut short in the only word", BWord("ISO-2022-JP", "ab\x1b$"), 0xFFFF, false,
                    QStringLiteral("ab\x1b$")},
        TDecodeCase{"word without a closing escape", BWord("ISO-2022-JP", "\x1b$B;3ED"), 0xFFFF, false,
                    QStringLiteral("山田")},
        TDecodeCase{"shift out and shift in in a word", BWord("ISO-2022-JP", "a\x0e\x31\x0f" "b"), 0xFFFF, false,
                    QStringLiteral("a\uFF71b")},
        TDecodeCase{"NUL byte inside a word", BWord("UTF-8", QByteArray("a\0b", 3)), 0xFFFF, false,
                    QString::fromLatin1("a\0b", 3)},
        TDecodeCase{"CR alone before a word", "a\rb " + BWord("UTF-8", "c"), 0xFFFF, false, QStringLiteral("a\rb c")},
        TDecodeCase{"CR alone after a word", BWord("UTF-8", "c") + " a\rb", 0xFFFF, false, QStringLiteral("c a\rb")},
        TDecodeCase{"unknown charset between two words of one charset",
                    BWord("UTF-8", kUtf8Chumon.left(2)) + " " + kUnknownWord + " " + BWord("UTF-8", kUtf8Chumon.mid(2)),
                    0xFFFF, false, QStringLiteral("\uFFFD") + kUnknownWord + QStringLiteral("\uFFFD文")},
        TDecodeCase{"two spellings of one code page are not joined",
                    BWord("Shift_JIS", kSjisChumon.left(1)) + BWord("x-sjis", kSjisChumon.mid(1)), 0xFFFF, false,
                    QStringLiteral("\uFFFD黒ｶ")},
        TDecodeCase{"charset changing word by word", BWord("UTF-8", "a") + " " + BWord("Shift_JIS", kSjisChumon) + " " +
                                                          BWord("UTF-8", kUtf8Chumon) + " " + BWord("ISO-2022-JP", kJisYamada),
                    0xFFFF, false, QStringLiteral("a注文注文山田")},
        TDecodeCase{"eight folded words with characters split between them",
                    [] {
                        QByteArray value;
                        // Four copies of the 6-byte UTF-8 text give 24 bytes, and the loop takes
                        // eight 3-byte slices at offsets 0, 3, ... 21, putting a blank only
                        // between words.
                        const QByteArray bytes = kUtf8Chumon.repeated(4);
                        for (qsizetype i = 0; i < 8; ++i)
                            value += (i > 0 ? " " : "") + BWord("UTF-8", bytes.mid(i * 3, 3));
                        return value + " <a@example.jp>";
                    }(),
                    0xFFFF, false, QStringLiteral("注文注文注文注文 <a@example.jp>")},
        TDecodeCase{"nine folded words with characters split between them",
                    [] {
                        QByteArray value;
                        // Twenty-five bytes: the first word holds one byte, then slices of three
                        // start at offsets 1, 4, ... 22, so nine words in all, the last holding
                        // two bytes and "a".
                        const QByteArray bytes = kUtf8Chumon.repeated(4) + "a";
                        value += BWord("UTF-8", bytes.left(1));
                        // From offset 1 on, each 3-byte UTF-8 character starts in one word and
                        // ends in the next, so the expected text needs bytes joined across words.
                        for (qsizetype i = 1; i < bytes.size(); i += 3)
                            value += " " + BWord("UTF-8", bytes.mid(i, 3));
                        return value;
                    }(),
                    0xFFFF, false, QStringLiteral("注文注文注文注文a")},
        TDecodeCase{"ISO-2022-JP words folded, then an address", BWord("ISO-2022-JP", "\x1b$B;3") + " " +
                                                                    BWord("ISO-2022-JP", "ED\x1b(B") + " <a@example.jp>",
                    0xFFFF, false, QStringLiteral("山田 <a@example.jp>")},
        TDecodeCase{"ISO-2022-JP word of escapes only, then an address", BWord("ISO-2022-JP", "\x1b$B\x1b(B") + " <a>",
                    0xFFFF, false, QStringLiteral(" <a>")},
        TDecodeCase{"two runs of one charset with text between",
                    BWord("UTF-8", kUtf8Chumon) + " and " + BWord("UTF-8", "x"), 0xFFFF, false,
                    QStringLiteral("注文 and x")},
        TDecodeCase{"many words of one charset", BWord("UTF-8", "a") + BWord("UTF-8", "b") + " " + BWord("utf-8", "c") +
                                                     " " + BWord("UTF-8", "d") + BWord("UTF-8", "e"),
                    0xFFFF, false, QStringLiteral("abcde")},
        TDecodeCase{"empty charset", "=??B?QUJD?=", 0xFFFF, false, QStringLiteral("=??B?QUJD?=")},
        TDecodeCase{"empty encoding and text", "=?UTF-8??" "?=", 0xFFFF, false, QLatin1String("")},
        TDecodeCase{"empty B word alone", "=?UTF-8?B?" "?=", 0xFFFF, false, QString()},
        TDecodeCase{"two empty words alone", "=?UTF-8?Q?" "?= =?UTF-8?Q?" "?=", 0xFFFF, false, QString()},
        TDecodeCase{"empty Shift_JIS word alone", "=?Shift_JIS?B?" "?=", 0xFFFF, false, QString()},
        TDecodeCase{"empty word of a charset read by ICU", "=?windows-1252?B?" "?=", 0xFFFF, false, QString()},
        TDecodeCase{"empty B text", "=?UTF-8?B?" "?= x", 0xFFFF, false, QStringLiteral(" x")},
        TDecodeCase{"charset with a language", "=?UTF-8*ja?B?QUJD?=", 0xFFFF, false, QStringLiteral("=?UTF-8*ja?B?QUJD?=")},
        TDecodeCase{"base64 with a letter outside the alphabet", "=?UTF-8?B?QU.JD?=", 0xFFFF, false, QStringLiteral("ABC")},
        TDecodeCase{"base64 with padding in the middle", "=?UTF-8?B?QQ==QUJD?=", 0xFFFF, false, QStringLiteral("AABC")},
        TDecodeCase{"base64 cut short", "=?UTF-8?B?QUJDR?= x", 0xFFFF, false, QStringLiteral("ABC x")},
        TDecodeCase{"Q escape cut short", "=?UTF-8?Q?a=4?=", 0xFFFF, false, QStringLiteral("a")},
        TDecodeCase{"Q word with CR escape", "=?UTF-8?Q?a=0Db?=", 0xFFFF, false, QStringLiteral("ab")},
        TDecodeCase{"B word followed by Q word of one charset", BWord("UTF-8", "a") + QWord("UTF-8", "b_"), 0xFFFF,
                    false, QStringLiteral("ab ")},
        TDecodeCase{"UTF-8 byte order mark opening a run", BWord("UTF-8", "\xEF\xBB\xBF" "a") + " " +
                                                               BWord("UTF-8", "\xEF\xBB\xBF" "b"),
                    0xFFFF, false, QStringLiteral("a\uFEFFb")},
        TDecodeCase{"invalid UTF-8 in a word", BWord("UTF-8", "a\xff" "b"), 0xFFFF, false, QStringLiteral("a\uFFFDb")},
        TDecodeCase{"a word start at the very end", "abc=?", 932, false, QStringLiteral("abc=?")},
        TDecodeCase{"a word start after a word", BWord("UTF-8", "a") + "=?", 932, false, QStringLiteral("a=?")},
        TDecodeCase{"DEL before a word is read in 932", "\x7f " + BWord("UTF-8", "a"), 65001, false,
                    QStringLiteral("\x7f a")},
        TDecodeCase{"DEL after a word is read in the code page", BWord("UTF-8", "a") + " \x7f", 65001, false,
                    QStringLiteral("a \x7f")},
        TDecodeCase{"tab and text after a word in UTF-16", BWord("UTF-8", "a") + "\tb", 1200, false, QStringLiteral("a\u6209")},
        TDecodeCase{"ISO-2022-JP text before a word is read in 932", kJisYamada + " " + BWord("UTF-8", "a"), 65001,
                    false, QString::fromLatin1(kJisYamada + " a")},
        TDecodeCase{"Shift_JIS after a word, detected", BWord("UTF-8", "a") + " " + kSjisChumon, -1, false,
                    QStringLiteral("a 注文")},
        TDecodeCase{"plain text before a word in the code page", kUtf8Chumon + " " + BWord("UTF-8", "a"), 65001, true,
                    QStringLiteral("注文 a")},
        TDecodeCase{"Q word first in Shift_JIS with underscores and a trail byte 5F",
                    "=?Shift_JIS?Q?a_=83=5F_b?= tail", 0xFFFF, false, QStringLiteral("a ダ b tail")},
        TDecodeCase{"Q word first in UTF-8 with an underscore", "=?UTF-8?Q?a_b?=", 0xFFFF, false, QStringLiteral("a b")},
        TDecodeCase{"EUC-JP word then a long tail", BWord("EUC-JP", "\xc3\xed\xca\xb8") + " " + QByteArray(100, 't'),
                    0xFFFF, false, QStringLiteral("注文 ") + QString(100, QLatin1Char('t'))},
        TDecodeCase{"plain text only, in the code page", "plain\ttext", 932, true, QStringLiteral("plain\ttext")},
        TDecodeCase{"plain text only, detected", "plain text", -1, false, QStringLiteral("plain text")}),
    [](const testing::TestParamInfo<TDecodeCase> &info) { return CaseName(info.param.Name); });

// The words that open a value are converted as the code page's decoder converts their bytes,
// whether or not those bytes are complete characters, and whatever follows them.
TEST(DecodeHeader, OpeningWordsAsTheirDecoder)
{
    const struct
    {
        // Code page 0 means the number is looked up from this charset name below.
        QByteArray Charset;
        int32_t CodePage;
    } charsets[] = {{"Shift_JIS", 932}, {"EUC-JP", 0}, {"UTF-8", 65001}, {"ISO-2022-JP", 50220}};
    // Complete characters, ones cut short, a lone lead byte, invalid bytes, escapes with nothing
    // between them, control bytes, and long runs of several hundred bytes.
    const QList<QByteArray> bytes{kSjisChumon,
                                  kSjisChumon.left(3),
                                  "\x81",
                                  "\xc3\xed\xca\xb8",
                                  "\xc3\xed\xca",
                                  kUtf8Chumon,
                                  kUtf8Chumon.left(4),
                                  "\xEF\xBB\xBF" "a",
                                  "a\xff" "b",
                                  "\xed\xa0\x80",
                                  kJisYamada,
                                  "\x1b$B\x1b(B",
                                  "plain",
                                  "a\x7f\x1a\x1c" "b",
                                  kSjisChumon.repeated(150),
                                  kUtf8Chumon.repeated(100) + "\xff",
                                  "\x1b$B" + QByteArray("ED").repeated(300) + "\x1b(B"};
    // Text, a word of another charset right after, a tail longer than the value before it.
    const QList<QByteArray> tails{"", " tail", BWord("ISO-8859-1", "x"), QByteArray(" ") + QByteArray(200, 'y')};
    // The ISO-8859-1 tail sits right after the word with no blank, so it tests two adjacent words
    // of different charsets.
    for (const auto &[charset, knownCodePage] : charsets) {
        // Only EUC-JP has 0 here, so only its code page comes from TCodePage.
        const int32_t codePage = knownCodePage != 0 ? knownCodePage
                                                    : StringUtility::TCodePage::GetInstance().GetCodePage(
                                                          QString::fromLatin1(charset));
        for (const QByteArray &word : bytes) {
            for (const QByteArray &tail : tails) {
                const QByteArray value = BWord(charset, word) + tail;
                // The word's bytes converted straight in its code page, plus the tail decoded
                // alone: the word must neither borrow bytes from the tail nor lend any to it.
                const QString expected = TCharNkfConv::ToUnicode(word, codePage) +
                                         TCharNkfConv::DecodeHeader(tail, 0xFFFF);
                EXPECT_EQ(TCharNkfConv::DecodeHeader(value, 0xFFFF), expected)
                    << charset.toStdString() << " " << value.toStdString();
            }
        }
    }
}

// A raw value is read as UTF-8 exactly when its bytes are valid UTF-8 beyond ASCII, as Qt's UTF-8
// decoder judges it: every lead byte with every kind of following byte, at the end of the value
// and before more text.
TEST(DecodeHeaderValue, ReadsValidUtf8AsUtf8)
{
    const auto isUtf8 = [](const QByteArray &bytes) {
        // A stateless decoder judges an incomplete sequence at the end of the bytes at once
        // instead of holding it for a later call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes);
        return !text.isNull() && !decoder.hasError();
    };
    std::vector<QByteArray> sequences;
    // Lead bytes on both sides of each UTF-8 range boundary, including bytes that can never lead.
    const std::vector<int> leads{0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF,
                                 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFE, 0xFF};
    // Second bytes on both sides of the continuation range and of the narrower ranges some leads
    // allow.
    const std::vector<int> seconds{0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    // -1 stands for no byte at all, giving shorter sequences.
    const std::vector<int> laters{-1, 0x41, 0x80, 0xBF, 0xC0};
    for (const int lead : leads) {
        for (const int second : seconds) {
            for (const int third : laters) {
                for (const int fourth : laters) {
                    QByteArray bytes{char(lead), char(second)};
                    if (third >= 0)
                        bytes += char(third);
                    // A fourth byte is added only after a third, so when the third is -1 all five
                    // fourth values build the same two bytes and repeat one check.
                    if (third >= 0 && fourth >= 0)
                        bytes += char(fourth);
                    sequences.push_back(bytes);
                }
            }
        }
    }
    // Noncharacters, the byte order mark, the highest code point, surrogates and overlong forms.
    for (const char *bytes : {"\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xEF\xB7\x90", "\xEF\xBB\xBF", "\xF4\x8F\xBF\xBF",
                              "\xF4\x90\x80\x80", "\xED\x9F\xBF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xE0\x9F\xBF",
                              "\xE0\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF0\x90\x80\x80", "\xC1\xBF", "\xC2\x80"})
        sequences.push_back(bytes);
    // Counts every mismatch but reports only the first five, so one fault does not flood the
    // output.
    int wrong = 0;
    for (const QByteArray &sequence : sequences) {
        // Each sequence after ASCII at the end of the value, with ASCII after it, and doubled.
        for (const QByteArray &value : {"a" + sequence, "a" + sequence + "z", sequence + sequence}) {
            // Valid UTF-8 must read as the UTF-8 code page reads it; anything else must read as
            // the general decoding with the same code page passed in.
            const QString expected = isUtf8(value) ? TCharNkfConv::DecodeHeaderInCodePage(value, 65001)
                                                   : TCharNkfConv::DecodeHeader(value, 1252);
            if (DecodeHeaderValue(value, 1252) != expected && ++wrong <= 5)
                ADD_FAILURE() << "bytes " << value.toHex(' ').toStdString();
        }
    }
    EXPECT_EQ(wrong, 0);
    // The two readings differ, so the test above tells them apart.
    EXPECT_NE(TCharNkfConv::DecodeHeaderInCodePage(kUtf8Chumon, 65001), TCharNkfConv::DecodeHeader(kUtf8Chumon, 1252));
}

struct TBlockCase
{
    const char *Name;
    // Raw header lines; a line starting with a blank or tab continues the field before it.
    TRawByteStringDynArray Lines;
    // Keys are upper-cased field names with their colon, and a key's values keep the order of the
    // lines.
    THeaderMap Map;
};

void PrintTo(const TBlockCase &c, std::ostream *os)
{
    *os << c.Name;
}

class HeaderBlockCases : public testing::TestWithParam<TBlockCase>
{
};

TEST_P(HeaderBlockCases, GivesTheMap)
{
    const TBlockCase &c = GetParam();
    const THeaderMap map = ParseHeaderLines(c.Lines);
    EXPECT_EQ(map, c.Map);
    // Null values where the map wants them, empty ones elsewhere.
    for (const auto &[key, values] : map) {
        const QStringList expected = c.Map.Values(key);
        for (qsizetype i = 0; i < std::min(values.size(), expected.size()); ++i)
            EXPECT_EQ(values[i].isNull(), expected[i].isNull()) << key.toStdString() << " " << i;
    }
}

// Many distinct names, then repeats of the first and last of them.
TBlockCase ManyNames()
{
    // Forty names ensure a block with many distinct keys; each key is "X-NAME-i:" upper-cased.
    TBlockCase c{"many distinct names then repeats", {}, {}};
    for (int i = 0; i < 40; ++i) {
        c.Lines << "x-name-" + QByteArray::number(i) + ": v" + QByteArray::number(i);
        c.Map[QStringLiteral("X-NAME-%1:").arg(i)] = QStringList{QStringLiteral("v%1").arg(i)};
    }
    // Repeats in other case join the keys already there; "  last " and " folded" are concatenated
    // as they stand and then trimmed, giving "last  folded" with both blanks kept.
    c.Lines << "X-Name-0: again" << "x-NAME-39:  last " << " folded";
    c.Map[QStringLiteral("X-NAME-0:")] << QStringLiteral("again");
    c.Map[QStringLiteral("X-NAME-39:")] << QStringLiteral("last  folded");
    return c;
}

// ｆｒｏｍ and ＦＲＯＭ in Shift_JIS: two spellings of one key once upper-cased.
const QByteArray kSjisWideFromLower("\x82\x86\x82\x92\x82\x8f\x82\x8d");
const QByteArray kSjisWideFromUpper("\x82\x65\x82\x71\x82\x6e\x82\x6c");

// A blank before the colon stays in the key, so "From :" is its own key. The two Shift_JIS
// spellings share one key after upper-casing, but not the ASCII one. A NUL byte ends its line,
// leaving "X-A" a line without a colon under the empty key. Two "X-Empty:" lines give two null
// values, while blank values give empty strings. Subject lines join across other fields, so a
// character split between them decodes whole.
INSTANTIATE_TEST_SUITE_P(
    Blocks, HeaderBlockCases,
    testing::Values(
        TBlockCase{"empty block", {}, {}},
        TBlockCase{"names of one key in any case",
                   {"From: a", "FROM: b", "from: c", "fRoM: d"},
                   {{"FROM:", {"a", "b", "c", "d"}}}},
        TBlockCase{"names close to the common ones",
                   {"From : a", "Fro: b", "Fromm: c", "X-From: d", "To: e", "T: f", "Tox: g", "Cc: h", "Date: i",
                    "Content-Type: text/plain", "Content-Typ: j", "Content-Types: k", "Content-Transfer-Encoding: 7bit",
                    "Content-Transfer-Encodin: l", "Content-Disposition: inline", "Received: m", "Message-ID: n",
                    "Message-Id: o", "MIME-Version: 1.0", "Return-Path: p", "Reply-To: q", "X-Mailer: r",
                    "Delivered-To: s", "Delivered-To : t"},
                   {{"FROM :", {"a"}}, {"FRO:", {"b"}}, {"FROMM:", {"c"}}, {"X-FROM:", {"d"}}, {"TO:", {"e"}},
                    {"T:", {"f"}}, {"TOX:", {"g"}}, {"CC:", {"h"}}, {"DATE:", {"i"}},
                    {"CONTENT-TYPE:", {"text/plain"}}, {"CONTENT-TYP:", {"j"}}, {"CONTENT-TYPES:", {"k"}},
                    {"CONTENT-TRANSFER-ENCODING:", {"7bit"}}, {"CONTENT-TRANSFER-ENCODIN:", {"l"}},
                    {"CONTENT-DISPOSITION:", {"inline"}}, {"RECEIVED:", {"m"}}, {"MESSAGE-ID:", {"n", "o"}},
                    {"MIME-VERSION:", {"1.0"}}, {"RETURN-PATH:", {"p"}}, {"REPLY-TO:", {"q"}}, {"X-MAILER:", {"r"}},
                    {"DELIVERED-TO:", {"s"}}, {"DELIVERED-TO :", {"t"}}}},
        TBlockCase{"names with a tab, a digit and punctuation",
                   {"X\tA: a", "x-1_2.3: b", "~{}: c", ": d"},
                   {{"X\tA:", {"a"}}, {"X-1_2.3:", {"b"}}, {"~{}:", {"c"}}, {":", {"d"}}}},
        TBlockCase{"two Shift_JIS spellings of one key",
                   {kSjisWideFromLower + ": a", kSjisWideFromUpper + ": b", "From: c"},
                   {{QStringLiteral("ＦＲＯＭ:"), {"a", "b"}}, {"FROM:", {"c"}}}},
        TBlockCase{"a control byte in a name",
                   {"X-\x01Name: a", "X-\x01name: b"},
                   {{QStringLiteral("X-\x01NAME:"), {"a", "b"}}}},
        TBlockCase{"NUL bytes in names and values",
                   {QByteArray("X-A\0: b", 7), QByteArray("X-B: c\0d", 8), QByteArray("\0X-C: e", 7),
                    QByteArray(" f\0g", 4)},
                   {{"", {"X-A", "f"}}, {"X-B:", {"c"}}}},
        TBlockCase{"empty and blank values",
                   {"X-Empty:", "X-Blank:   ", "X-Tab:\t", "X-Folded-Empty:", " ", "X-Empty:"},
                   {{"X-EMPTY:", {QString(), QString()}}, {"X-BLANK:", {""}}, {"X-TAB:", {""}}, {"X-FOLDED-EMPTY:", {""}}}},
        TBlockCase{"control bytes in values",
                   {"X-Cr: a\rb", "X-Del: a\x7f", "X-Esc: \x1b(Bab", "X-Trail: a\x01"},
                   {{"X-CR:", {"a\rb"}}, {"X-DEL:", {QStringLiteral("a\x7f")}}, {"X-ESC:", {"ab"}},
                    {"X-TRAIL:", {"a"}}}},
        TBlockCase{"word starts that are no words",
                   {"X-A: a=?b", "X-B: a=", "X-C: =?", "X-D: a=", " ?b", "X-E: ?=a=?"},
                   {{"X-A:", {"a=?b"}}, {"X-B:", {"a="}}, {"X-C:", {"=?"}}, {"X-D:", {"a= ?b"}},
                    {"X-E:", {"?=a=?"}}}},
        TBlockCase{"subject fields with others between make one value",
                   {"Subject: " + BWord("UTF-8", kUtf8Chumon.left(2)), "X-Between: x",
                    "subject: " + BWord("UTF-8", kUtf8Chumon.mid(2)), " tail"},
                   {{"SUBJECT:", {QStringLiteral("注文 tail")}}, {"X-BETWEEN:", {"x"}}}},
        TBlockCase{"subject fields meeting in a word start",
                   {"Subject: a=", "X-Between: x", "Subject:?UTF-8?B?QUJD?="},
                   {{"SUBJECT:", {"aABC"}}, {"X-BETWEEN:", {"x"}}}},
        TBlockCase{"empty subject fields", {"Subject:", "subject:"}, {{"SUBJECT:", {QString()}}}},
        TBlockCase{"blank subject fields", {"Subject: ", "Subject:\t", " "}, {{"SUBJECT:", {""}}}},
        TBlockCase{"plain folded lines with blanks at the ends",
                   {"Received: ", "  from a  ", "\tby b ", " "},
                   {{"RECEIVED:", {"from a  \tby b"}}}},
        TBlockCase{"a folded line ending in = before a line starting with ?",
                   {"X-A: a=", "?b", "X-B: a=", " ?b"},
                   {{"X-A:", {"a="}}, {"", {"?b"}}, {"X-B:", {"a= ?b"}}}},
        TBlockCase{"lines without a colon among fields",
                   {"first", "From: a", "second", " folded", "To: b"},
                   {{"", {"first", "second folded"}}, {"FROM:", {"a"}}, {"TO:", {"b"}}}},
        TBlockCase{"the code page of a folded Content-Type",
                   {"X-Name: " + kSjisChumon, "Content-Type: text/plain;", "\tcharset=\"Shift_JIS\"",
                    "Subject: " + kSjisChumon},
                   {{"X-NAME:", {QStringLiteral("注文")}}, {"SUBJECT:", {QStringLiteral("注文")}},
                    {"CONTENT-TYPE:", {"text/plain;\tcharset=\"Shift_JIS\""}}}},
        TBlockCase{"blanks before a word",
                   {"X-A: =?UTF-8?B?QUJD?=", "X-B:\t =?UTF-8?B?QUJD?= d", "X-C:  =?UTF-8?B?" "?=", "X-D:=?UTF-8?B?" "?=",
                    "X-E:  =?broken", "X-F:", "  =?UTF-8?B?QUJD?=", "X-G: " + BWord("UTF-8", "  "),
                    "X-H: \x01 =?UTF-8?B?QUJD?="},
                   {{"X-A:", {"ABC"}},
                    {"X-B:", {"ABC d"}},
                    {"X-C:", {""}},
                    {"X-D:", {QString()}},
                    {"X-E:", {"=?broken"}},
                    {"X-F:", {"ABC"}},
                    {"X-G:", {""}},
                    {"X-H:", {"ABC"}}}},
        ManyNames()),
    [](const testing::TestParamInfo<TBlockCase> &info) { return CaseName(info.param.Name); });

// A header line is looked at sixteen bytes at a time: a byte that matters (NUL, colon, "=?",
// control bytes and bytes above 7F) gives the same key and value wherever it stands, in the name or
// the value, as the general decoding of the cut line gives them.
TEST(ParseHeaderLines, SpecialBytesAtEveryPlace)
{
    const QList<QByteArray> pieces{QByteArray(1, '\0'), ":", "=?", "=", "?", kSjisChumon, kUtf8Chumon, "\x7f",
                                   "\x01", "\t", "=?UTF-8?B?QUJD?=", " =?UTF-8?B?" "?=", "\x1b$B;3ED\x1b(B"};
    // The key and value the general decoding gives one line without a Content-Type.
    const auto expected = [](QByteArray line) {
        // The expected reading stops a line at its first NUL, as the block cases above show.
        if (const qsizetype nul = line.indexOf('\0'); nul >= 0)
            line.truncate(nul);
        const qsizetype colon = line.indexOf(':');
        // The name keeps its colon; with no colon the name is empty, the key null and the whole
        // line the value, since mid(0) takes every byte.
        const QByteArray name = colon < 0 ? QByteArray() : line.left(colon + 1);
        // An empty name gives a null key instead of an empty one.
        const QString key = Sys::AnsiUpperCase(name.isEmpty() ? QString() : TCharNkfConv::ToUnicode(name, 932));
        // The value is decoded with code page detection, as no Content-Type names one, then
        // trimmed.
        const QString value = Sys::Trim(DecodeHeaderValue(line.mid(colon + 1), TCharNkfConv::DetectCodePage));
        return std::pair{key, value};
    };
    int wrong = 0;
    for (const QByteArray &piece : pieces) {
        // Pads 0 to 40 move the piece across more than two 16-byte boundaries; after the 7 bytes
        // of "X-Name:", pad 9 puts it at offset 16.
        for (int pad = 0; pad <= 40; ++pad) {
            const QByteArray filler(pad, 'a');
            // The piece in the value, in the name before its colon, and in a line with no colon at
            // all.
            for (const QByteArray &line : {"X-Name:" + filler + piece + "tail", "X-" + filler + piece + "b: value",
                                           filler + piece + "tail"}) {
                const THeaderMap map = ParseHeaderLines(TRawByteStringDynArray{line});
                const auto [key, value] = expected(line);
                // The map must hold exactly one key with one value equal to the expected one,
                // null-ness included.
                const bool same = map.size() == 1 && map.begin()->first == key &&
                                  map.begin()->second == QStringList{value} &&
                                  map.begin()->second[0].isNull() == value.isNull();
                if (!same && ++wrong <= 5)
                    ADD_FAILURE() << "line " << line.toHex(' ').toStdString();
            }
            // The same bytes in a continuation line.
            const QByteArray folded = " " + filler + piece + "tail";
            const THeaderMap map = ParseHeaderLines(TRawByteStringDynArray{"X-Name: a", folded});
            // The first line's value " a" followed by the continuation bytes as they stand, which
            // is what the parser joins before decoding.
            QByteArray unfolded = " a" + folded;
            const QString value =
                Sys::Trim(DecodeHeaderValue(unfolded.left(unfolded.indexOf('\0') < 0 ? unfolded.size() : unfolded.indexOf('\0')),
                                            TCharNkfConv::DetectCodePage));
            if (map.Values("X-NAME:") != QStringList{value} && ++wrong <= 5)
                ADD_FAILURE() << "continuation " << folded.toHex(' ').toStdString();
        }
    }
    // Any mismatch in either placement fails here, even after the first five reports stopped
    // printing.
    EXPECT_EQ(wrong, 0);
}

} // namespace
