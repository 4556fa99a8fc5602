/*
 * Checks TMailUtils helpers for mail bodies, headers, dates and addresses against fixed expected
 * strings, and checks MECSUtils' JIS X 0208 mapping fix against its quick test. The body tests
 * pass lines through ToBodyStringArray and ToBodyStringArrayFromViews and compare the result with
 * the fix applied line by line. The header tests split B64HeaderEncode output on CRLF and decode
 * each word back with TBase64 and TUtility::ToUnicode in code page 932. The date tests compare
 * ConvertDateTime_RFC2822 and DateToStrRFC2822 with values built by EncodeDateTime in Japan's
 * local time. The parameterised body-line suite uses one case table for two tests.
 */
#include "shared/MailUtils.h"

#include "shared/Base64.h"
#include "shared/Exceptions.h"
#include "shared/MECSUtils.h"
#include "shared/TextConversion.h"
#include "shared/UtilityCommon.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using StringUtility::TMailUtils;

TEST(MailUtilsBody, MapsEveryLineInOrder)
{
    // An empty input list gives an empty list, not a list holding one empty line.
    EXPECT_TRUE(TMailUtils::ToBodyStringArray({}).isEmpty());
    // The JIS X 0208 wave dash becomes the full-width tilde of code page 932.
    const QStringList lines = TMailUtils::ToBodyStringArray(
        {QStringLiteral("a"), QStringLiteral("b\u301Cc"), QStringLiteral("")});
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), QStringLiteral("a"));
    EXPECT_EQ(lines.at(1), QStringLiteral("b\uFF5Ec"));
    // QString treats null and empty as equal, so this only checks that the third line is empty,
    // not whether it is null.
    EXPECT_EQ(lines.at(2), QString());
}

TEST(MailUtilsHeaderEncode, PlainWordsStayAndEmptyIsEmpty)
{
    EXPECT_EQ(TMailUtils::B64HeaderEncode(QString(), 932), QString());
    // Letters, digits, underscore, minus, equals and question mark count as plain, so this text
    // comes back unchanged even though it contains the =? that opens an encoded word.
    EXPECT_EQ(TMailUtils::B64HeaderEncode(QStringLiteral("Order_123-x=?"), 932), QStringLiteral("Order_123-x=?"));
    // A blank is not a plain character: the text is encoded.
    EXPECT_TRUE(TMailUtils::B64HeaderEncode(QStringLiteral("a b"), 932).startsWith(QStringLiteral("=?SHIFT_JIS?B?")));
}

TEST(MailUtilsHeaderEncode, LongTextFoldsIntoWordsThatDecodeBack)
{
    // Builds 60 hiragana plus one kanji: 61 characters of two bytes each make 122 bytes, which is
    // 164 characters of Base64, so at most 76 per word needs at least three words.
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QChar(0x3042 + (i % 40)); // hiragana, two bytes each in 932
    text += QStringLiteral("終");
    const QString encoded = TMailUtils::B64HeaderEncode(text, 932);
    // Folding puts CRLF and then a blank between words, so after splitting on CRLF every word but
    // the first starts with that blank.
    const QStringList words = encoded.split(QStringLiteral("\r\n"));
    ASSERT_GE(words.size(), 3);
    // Matches one encoded word and captures only its Base64 characters, between ?B? and the
    // closing ?=.
    static const QRegularExpression word(QStringLiteral("^=\\?SHIFT_JIS\\?B\\?([A-Za-z0-9+/=]+)\\?=$"));
    QString decoded;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString w = words.at(i);
        if (i > 0) {
            ASSERT_TRUE(w.startsWith(QLatin1Char(' '))) << i;
            w.remove(0, 1);
        }
        const QRegularExpressionMatch m = word.match(w);
        ASSERT_TRUE(m.hasMatch()) << w.toStdString();
        EXPECT_LE(m.captured(1).size(), 76);
        // Each word is decoded alone, so the encoder must cut only between whole characters; a
        // two-byte character split across two words would not convert back.
        decoded += StringUtility::TUtility::ToUnicode(Base64::TBase64::Decode(m.captured(1).toLatin1()), 932);
    }
    EXPECT_EQ(decoded, text);
    // Folding must not leave a blank after the last word.
    EXPECT_FALSE(encoded.endsWith(QLatin1Char(' ')));
}

TEST(MailUtilsDates, RFC2822ReadsZonesIntoLocalTime)
{
    // Tests run in Asia/Tokyo.
    struct Case
    {
        const char *text;
        // The expected local date and time; the JST case has no seconds in its text, so it expects
        // 0.
        int y, mo, d, h, mi, s;
    } cases[] = {
        {"Sun, 2 Jan 2022 10:20:30 +0900", 2022, 1, 2, 10, 20, 30},
        {"2 Jan 2022 01:20:30 +0000", 2022, 1, 2, 10, 20, 30},
        {"Sat, 01 Jan 2022 20:20:30 -0500 (EST)", 2022, 1, 2, 10, 20, 30},
        {"Sun, 2 jan 2022 01:20:30 GMT", 2022, 1, 2, 10, 20, 30},
        {"2 Jan 2022 10:20 JST", 2022, 1, 2, 10, 20, 0},
    };
    // Every zone is turned into Tokyo time. 01:20:30 +0000 is 10:20:30 in Japan, and 20:20:30
    // -0500 on 1 Jan is 01:20:30 UTC on 2 Jan, again 10:20:30 in Japan. A lower-case month and a
    // zone comment in parentheses are accepted.
    for (const Case &c : cases) {
        const Sys::TDateTime value = TMailUtils::ConvertDateTime_RFC2822(QString::fromUtf8(c.text));
        EXPECT_EQ(value, Sys::TDateTime::EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.text;
    }
}

TEST(MailUtilsDates, RFC2822OwnReadingWhenTheMailDateReaderFails)
{
    // Text the mail-date reader refuses: read field by field, the zone turned into Japan time.
    struct Case
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"Sun, 2 Jan 2022 01:20:30 +0000 trailing", "2022/01/02 10:20:30.000"},
        {"Sat, 1 jan 2022 20:20:30 -0500 x", "2022/01/02 10:20:30.000"},
        {"2 JAN 2022 12:20:30 +0230 x", "2022/01/02 18:50:30.000"},
        {"Sun, 2 Jan 2022 10:20:30 XYZ", "2022/01/02 10:20:30.000"},    // unreadable zone: nothing added
        {"Sun, 2 Jan 2022 10:20:30 +09:00", "2022/01/02 10:20:30.000"}, // likewise
        {"Mon,  31   Dec 2018 23:00:00.5", "2018/12/31 23:00:00.500"},  // no zone: nothing added
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Makes sure each case really reaches the fallback: GMTToLocalDateTime must return the
        // zero date for it.
        ASSERT_EQ(Utility::Common::GMTToLocalDateTime(text), Sys::TDateTime()) << c.text;
        // The fallback turns the zone into Japan time. 12:20:30 +0230 is 09:50:30 UTC, so 18:50:30
        // here. Repeated blanks and a fraction of a second are read as well.
        EXPECT_EQ(TMailUtils::ConvertDateTime_RFC2822(text).Format(QStringLiteral("yyyy/mm/dd hh:nn:ss.zzz")),
                  QString::fromUtf8(c.expected))
            << c.text;
    }
}

TEST(MailUtilsDates, RFC2822Failures)
{
    // Empty text, words with no date, and an out-of-range day with an unknown month must each
    // raise EConvertError.
    for (const char *text : {"", "not a date", "32 Foo 2022 10:00:00"}) {
        try {
            TMailUtils::ConvertDateTime_RFC2822(QString::fromUtf8(text));
            ADD_FAILURE() << text;
        } catch (const EConvertError &e) {
            // The message quotes the given text in full, empty text included.
            EXPECT_EQ(e.Message(), QStringLiteral("E0313:\"%1\" は日付または時刻ではありません").arg(QString::fromUtf8(text)));
        }
    }
}

TEST(MailUtilsDates, ConvertDateTimeEmptyIsZero)
{
    // Empty text gives the zero TDateTime instead of raising.
    EXPECT_EQ(TMailUtils::ConvertDateTime(QString()), Sys::TDateTime());
    EXPECT_EQ(TMailUtils::ConvertDateTime(QStringLiteral("2021/03/04 05:06:07")),
              Sys::TDateTime::EncodeDateTime(2021, 3, 4, 5, 6, 7));
}

TEST(MailUtilsDates, DateToStrRFC2822AndMessageId)
{
    const Sys::TDateTime value = Sys::TDateTime::EncodeDateTime(2022, 1, 2, 3, 4, 5, 678);
    // In both cases the text ends in +0900 (JST), the day of the month has no leading zero, and
    // milliseconds are dropped.
    EXPECT_EQ(TMailUtils::DateToStrRFC2822(value), QStringLiteral("Sun, 2 Jan 2022 03:04:05 +0900 (JST)"));
    EXPECT_EQ(TMailUtils::DateToStrRFC2822(Sys::TDateTime::EncodeDateTime(2021, 12, 25, 23, 0, 0)),
              QStringLiteral("Sat, 25 Dec 2021 23:00:00 +0900 (JST)"));
    // The id joins the date down to milliseconds, the number in upper-case hex padded to four
    // digits (0x1A gives 001A), a Base64 part and the domain after @.
    EXPECT_EQ(TMailUtils::GenerateMessageId(QStringLiteral("Shop <shop@example.jp>"), 0x1A, value),
              QStringLiteral("<20220102030405678.001A.c2hvcA==@example.jp>"));
    // A number wider than four hex digits is printed in full, and a bare address works as well as
    // one with a display name.
    EXPECT_EQ(TMailUtils::GenerateMessageId(QStringLiteral("a@b.c"), 0x12345, value),
              QStringLiteral("<20220102030405678.12345.YQ==@b.c>"));
}

TEST(MailUtilsAddresses, FindNameAndCheck)
{
    // The address inside the angle brackets is returned without the name.
    EXPECT_EQ(TMailUtils::GetMailAddress(QStringLiteral("山田 <taro.y@example.co.jp>")), QStringLiteral("taro.y@example.co.jp"));
    // The search goes on past a first line that has no address, and keeps characters such as the
    // plus sign.
    EXPECT_EQ(TMailUtils::GetMailAddress(QStringLiteral("no address\nsecond a+b@x.jp")), QStringLiteral("a+b@x.jp"));
    EXPECT_EQ(TMailUtils::GetMailAddress(QStringLiteral("nothing here")), QString());

    struct Case
    {
        const char *text;
        const char *name;
    } names[] = {
        {"\"Taro Yamada\" <taro@example.jp>", "Taro Yamada"},
        {"Taro<taro@example.jp>", "Taro"},
        {"taro@example.jp (Taro)", "Taro"},
        {"taro@example.jp", ""},
        {"no address", ""},
    };
    // Surrounding quotes are removed, a name may touch the bracket, and a name in parentheses
    // after the address is found; with no name, or no address, the result is empty.
    for (const Case &c : names)
        EXPECT_EQ(TMailUtils::GetMailName(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;

    QStringList list{QStringLiteral("b@x.jp")};
    TMailUtils::GetMailAddressAll(QStringLiteral("a@x.jp, b@x.jp\nc@y.jp a@x.jp"), list);
    EXPECT_EQ(list, (QStringList{QStringLiteral("b@x.jp"), QStringLiteral("a@x.jp"), QStringLiteral("c@y.jp")}));

    struct Check
    {
        const char *text;
        bool ok;
    } checks[] = {{"user.name+tag@example.co.jp", true}, {"A_B@EXAMPLE.JP", true}, {"@example.jp", false},
                  {"user@", false}, {"us er@example.jp", false}, {"user@exa mple.jp", false},
                  {"user@ex!ample.jp", false}, {"", false}, {"   ", false}, {"usér@example.jp", false}};
    // Rejected: a missing local or domain part, a blank in either part, a ! in the domain, empty
    // or blank text, and a non-ASCII letter.
    for (const Check &c : checks)
        EXPECT_EQ(TMailUtils::IsMailAddress(QString::fromUtf8(c.text)), c.ok) << c.text;
}

TEST(MailUtilsAddresses, AddressListGivesAddressParts)
{
    // The comma inside the quoted name does not split the list, and the addresses are joined with
    // a comma and a blank.
    EXPECT_EQ(TMailUtils::GetAddressesText(QStringLiteral(
                  "\"Yamada, Taro\" <taro@example.jp>, hanako@example.jp (Hanako), 次郎 <jiro@example.jp>")),
              QStringLiteral("taro@example.jp, hanako@example.jp, jiro@example.jp"));
    EXPECT_EQ(TMailUtils::GetAddressesText(QString()), QString());
    // A group with no members gives empty text.
    EXPECT_EQ(TMailUtils::GetAddressesText(QStringLiteral("undisclosed-recipients:;")), QString());
    // The group name and the closing semicolon are dropped, and only the members' addresses stay.
    EXPECT_EQ(TMailUtils::GetAddressesText(QStringLiteral("team: a@x.jp, B <b@x.jp>;")),
              QStringLiteral("a@x.jp, b@x.jp"));
}

namespace {

// Body lines for the check that skips the JIS X 0208 mapping fix: each mapped unit alone, at
// either end and past the first block of eight, and the units either side of the mapped ones.
struct BodyLineCase
{
    const char *Name;
    QString Line;
};

// Lets gtest show a failing case by its name instead of printing the line.
void PrintTo(const BodyLineCase &c, std::ostream *os)
{
    *os << c.Name;
}

// The eight mapped units are U+00A2, U+00A3, U+00AC, U+2014, U+2016, U+203E, U+2212 and U+301C.
// NeighboursOfMappedUnits holds the code point just below and just above each of them.
const BodyLineCase kBodyLines[] = {
    {"Empty", QString()},
    {"Ascii", QStringLiteral("Order number 123-456 total 1,980 yen")},
    {"KanjiAndKana", QStringLiteral("ご注文ありがとうございます。商品名：りんご")},
    {"WaveDashFirst", QStringLiteral("\u301C10日")},
    {"WaveDashLastOfLongLine", QStringLiteral("お届け予定日は三日後から五日後まで\u301C")},
    {"FullWidthTildeStays", QStringLiteral("一\uFF5E五")},
    {"CentSign", QStringLiteral("price \u00A2")},
    {"PoundSignInSecondBlock", QStringLiteral("0123456789 \u00A3")},
    {"NotSign", QStringLiteral("\u00AC")},
    {"EmDash", QStringLiteral("\u2014\u2014\u2014")},
    {"DoubleVerticalLine", QStringLiteral("ab\u2016cd")},
    {"Overline", QStringLiteral("x\u203E")},
    {"MinusSign", QStringLiteral("\u2212100")},
    {"HorizontalBarStays", QStringLiteral("\u2015 already fixed")},
    {"NeighboursOfMappedUnits", QStringLiteral("\u00A1\u00A4\u00AB\u00AD\u2013\u2015\u2017\u203D\u203F\u2211\u2213\u301B\u301D")},
    {"PunctuationInRangeOnly", QStringLiteral("「お届け先」、〒100-0001。【注意】")},
    {"Surrogates", QStringLiteral("\U00020B9F\U0001F600 text")},
    {"EmDashInsideFirstBlock", QStringLiteral("abc\u2014defghijklmnop")},
    {"MinusInsideSecondBlock", QStringLiteral("01234567「」\u2212abcdefghij")},
    {"EveryMappedUnitInOneBlock", QStringLiteral("\u00A2\u00A3\u00AC\u2014\u2016\u203E\u2212\u301C")},
    {"InRangeBlocksWithoutMappedUnits", QStringLiteral("、。「」『』【】\u00A4\u00AB\u2015\u2017\u203D\u2211\u301B\u301D")},
};

// Empty fixture; it only carries the BodyLineCase parameter.
class MailUtilsBodyLine : public testing::TestWithParam<BodyLineCase>
{
};

} // namespace

TEST_P(MailUtilsBodyLine, CheckAgreesWithTheFix)
{
    const QString &line = GetParam().Line;
    const QString fixed = MECSUtils::MecsMappingFix_JISX0208ToUnicode(line);
    // The quick check must be true exactly when the fix would change the line, so a caller that
    // skips the fix when the check is false loses nothing.
    EXPECT_EQ(MECSUtils::NeedsMappingFix_JISX0208ToUnicode(line), fixed != line);
}

TEST_P(MailUtilsBodyLine, ListAndViewsGiveEachLineFixed)
{
    // The line among others that need no change, in the middle and at the end.
    const QString &line = GetParam().Line;
    // The line appears twice, once among unchanged lines and once at the end, next to a null line.
    const QStringList lines = {QStringLiteral("plain"), line, QString(), QStringLiteral("ascii only"), line};
    QStringList expected;
    for (const QString &l : lines)
        expected.append(MECSUtils::MecsMappingFix_JISX0208ToUnicode(l));
    const QStringList fromList = TMailUtils::ToBodyStringArray(lines);
    EXPECT_EQ(fromList, expected);
    QList<QStringView> views;
    for (const QString &l : lines)
        views.append(l);
    // The views point into lines, which outlives the call.
    const QStringList fromViews = TMailUtils::ToBodyStringArrayFromViews(std::span<const QStringView>(views.constData(), size_t(views.size())));
    EXPECT_EQ(fromViews, expected);
    // A null line must stay null and a non-null line must stay non-null; QString equality alone
    // would not show this.
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(fromViews.at(i).isNull(), lines.at(i).isNull()) << i;
}

// gtest test names must be letters, digits and underscores, which the Name fields keep to.
INSTANTIATE_TEST_SUITE_P(Lines, MailUtilsBodyLine, testing::ValuesIn(kBodyLines),
                         [](const testing::TestParamInfo<BodyLineCase> &info) { return std::string(info.param.Name); });

TEST(MailUtilsBody, ListWithNothingToFixIsHandedBackShared)
{
    const QStringList lines = {QStringLiteral("ご注文"), QStringLiteral("a"), QString()};
    const QStringList result = TMailUtils::ToBodyStringArray(lines);
    // Same data pointer: when no line needs fixing, the result shares the given list's storage
    // instead of copying it.
    EXPECT_EQ(result.constData(), lines.constData());
    // A list with a line to fix is a new one; the given list keeps its lines.
    const QStringList withDash = {QStringLiteral("a"), QStringLiteral("1\u301C2")};
    const QStringList fixed = TMailUtils::ToBodyStringArray(withDash);
    // A list that needs fixing comes back as new storage, and the input list is left unchanged.
    EXPECT_NE(fixed.constData(), withDash.constData());
    EXPECT_EQ(withDash.at(1), QStringLiteral("1\u301C2"));
    EXPECT_EQ(fixed.at(1), QStringLiteral("1\uFF5E2"));
}
