/*
 * Checks each OrderText helper against the general tool it must agree with: a regular expression,
 * comma-text quoting, Sys::Trim, GetRegexText or QString::startsWith. Each case runs both on the
 * same input and compares the answers, and, where a string is returned, whether it is null. kTexts
 * is a shared pool of awkward inputs (null and empty, blanks, line ends, full-width and
 * Arabic-Indic digits, quotes, an embedded NUL) used in every test, and most tests add their own
 * lines. Shown makes an input printable for failure messages.
 */
#include "quillane/orders/OrderText.h"

#include "quillane/orders/RakutenOrderMail.h"

#include "shared/CommaText.h"
#include "shared/StringUtility.h"
#include "shared/SysUtils.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

namespace {

// A readable form of a case: control characters and quotes written out.
std::string Shown(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        // Characters below 0x20 and the double quote print as \x and two hex digits, e.g. a line
        // feed as \x0a and a quote as \x22.
        if (c.unicode() < 0x20 || c == u'"')
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return ("\"" + shown + "\"").toStdString();
}

// Both QString() and an empty literal are listed so null and empty are told apart; the fromUtf16
// entry gives its length, 5, so the NUL inside is kept.
const QStringList kTexts = {
    QString(), QStringLiteral(""), QStringLiteral("0"), QStringLiteral("1234"), QStringLiteral("1,234"),
    QStringLiteral(",,"), QStringLiteral(","), QStringLiteral("  12"), QStringLiteral(" +12"), QStringLiteral("-7"),
    QStringLiteral("+"), QStringLiteral("- 7"), QStringLiteral("  "), QStringLiteral("12 "), QStringLiteral("\t12"),
    QStringLiteral("12\n"), QStringLiteral("12\n\n"), QStringLiteral("12\r\n"), QStringLiteral("12\r"),
    QStringLiteral("\n"), QStringLiteral("1,2\n"), QStringLiteral("\n12"), QStringLiteral("1.5"),
    QStringLiteral("１２"), QStringLiteral("١٢"), QStringLiteral("12円"), QStringLiteral("1,000,000"),
    QStringLiteral("a,b"), QStringLiteral("say \"hi\""), QStringLiteral("\"\""), QStringLiteral("x\"y"),
    QStringLiteral("tab\there"), QString::fromUtf16(u"a\0, b", 5), QStringLiteral("name"),
    QStringLiteral("商品 名"), QStringLiteral("商品名"), QString(1, QChar(0)), QStringLiteral("\""),
};

} // namespace

// The amount tests answer as the regular expressions they stand for, "$" before a final line feed
// included.
TEST(OrderText, NumberTestsAnswerAsTheirPatterns)
{
    // Only blanks may come before the sign, so "  12" and " +12" match while "\t12", "- 7" and "12
    // " don't.
    const QRegularExpression decimal(QStringLiteral("^ *[+-]?[0-9]+$"));
    // Without the Unicode-properties option \d means ASCII digits only, so "１２" is expected to
    // fail while ",," passes.
    const QRegularExpression digitsAndCommas(QStringLiteral("^[\\d,]+$"));
    for (const QString &text : kTexts) {
        EXPECT_EQ(OrderText::IsDecimalText(text), decimal.match(text).hasMatch()) << Shown(text);
        EXPECT_EQ(OrderText::IsDigitsAndCommas(text), digitsAndCommas.match(text).hasMatch()) << Shown(text);
    }
}

// Appending an element gives what the comma-text quoting gives, after text already there.
TEST(OrderText, AppendedElementIsQuotedAsCommaText)
{
    for (const QString &element : kTexts) {
        // Starting from "head," shows that appending keeps the earlier text and adds only the
        // quoted element, with no separator of its own.
        QString text = QStringLiteral("head,");
        OrderText::AppendCommaElement(text, element);
        EXPECT_EQ(text, QStringLiteral("head,") + Sys::QuoteCommaElement(element)) << Shown(element);
    }
}

// The value after a label, trimmed, is what trimming a copy of the rest gives, an empty rest (null
// or not) included.
TEST(OrderText, TrimmedRestIsTrimOfTheRest)
{
    for (const QString &text : kTexts) {
        // The label "[受注番号]" is 6 characters, so from 6 the rest starts just after it, from 0 the
        // label is kept and from line.size() the rest is empty.
        const QString line = QStringLiteral("[受注番号]") + text;
        for (const qsizetype from : {qsizetype(0), qsizetype(6), line.size()}) {
            const QString expected = Sys::Trim(line.mid(from));
            const QString trimmed = OrderText::TrimmedFrom(line, from);
            EXPECT_EQ(trimmed, expected) << Shown(line) << " from " << from;
            // Null-ness is checked apart because QString's == treats a null and an empty string as
            // equal.
            EXPECT_EQ(trimmed.isNull(), expected.isNull()) << Shown(line) << " from " << from;
        }
    }
}

// The item code is what the pattern ".*\(([^\(]*)\)$" captures from the item name.
TEST(OrderText, ItemCodeIsWhatItsPatternCaptures)
{
    // Captures the text of the last parenthesis pair when it closes the name: "a(b)(c)" gives c,
    // while "a(b)c" and the full-width parentheses of "名前（全角）" give no match.
    const QString pattern = QStringLiteral(".*\\(([^\\(]*)\\)$");
    QStringList names = {
        QStringLiteral("シャツ(abc-r)"), QStringLiteral("a(b)(c)"), QStringLiteral("(x)"), QStringLiteral("()"),
        QStringLiteral("a(b"), QStringLiteral("a)b)"), QStringLiteral("a(b)\n"), QStringLiteral("a(b)\n\n"),
        QStringLiteral("a(b)c"), QStringLiteral("a\n(b)"), QStringLiteral("x(y\nz)"), QStringLiteral("((a))"),
        QStringLiteral("a(b) "), QStringLiteral("a(b)\r\n"), QStringLiteral("a(b)\r"), QStringLiteral(")"),
        QStringLiteral(")\n"), QStringLiteral("(\n)"), QStringLiteral("名前（全角）"), QStringLiteral("a(b(c)d)"),
    };
    names += kTexts;
    for (const QString &name : names) {
        const QString expected = StringUtility::TUtility::GetRegexText(name, pattern);
        const QString code = Mall::Rakuten::TRakutenOrderItem::GetItemCode(name);
        EXPECT_EQ(code, expected) << Shown(name);
        EXPECT_EQ(code.isNull(), expected.isNull()) << Shown(name);
    }
}

// The line matchers of the order-mail parsers answer and capture as the patterns they stand for:
// "." stops at a line feed, "$" also matches before a final one, blanks belong to the class of
// the postal test but not to that of the split, the wrapping name ends at its last parenthesis
// and the wrapping amounts may begin anywhere in the line.
TEST(OrderText, LineMatchersAnswerAsTheirPatterns)
{
    using StringUtility::TUtility::GetRegexTextList;
    QStringList lines = {
        QStringLiteral("           〒100-0001 東京都千代田区1-1"), QStringLiteral(" 〒1 a"), QStringLiteral("〒1 a"),
        QStringLiteral("  〒 1 a"), QStringLiteral("  〒1 "), QStringLiteral("  〒1  "), QStringLiteral("  〒1 a\n"),
        QStringLiteral("  〒1 a\n\n"), QStringLiteral("  〒1 a\nb"), QStringLiteral("  〒1 \n"), QStringLiteral("  〒1 a\r"),
        QStringLiteral("  〒-- x"), QStringLiteral("  〒12a 3"), QStringLiteral("  〒 "), QStringLiteral("  〒"),
        QStringLiteral("  〒1 2 3 x"), QStringLiteral(" \t〒1 a"), QStringLiteral("  〒１ a"), QStringLiteral("   (TEL)03-1"),
        QStringLiteral(" (TEL)"), QStringLiteral("(TEL)1"), QStringLiteral("  (TEL) 1 \n2"), QStringLiteral("  (TEL)\n"),
        QStringLiteral("  (TEL"), QStringLiteral("(のし:蝶結び)"), QStringLiteral("(a:b)c)"), QStringLiteral("(a:b)\nc)"),
        QStringLiteral("(a:)"), QStringLiteral("(:b)"), QStringLiteral("(a:b"), QStringLiteral("(a\n:b)"),
        QStringLiteral("(a:b:c)"), QStringLiteral("x(a:b)"), QStringLiteral("(a:))"), QStringLiteral("(a:\n)"),
        QStringLiteral("価格  100(円) x 1(個) = 100(円)"), QStringLiteral("価格  1,000(円) x 2(個) = 2,000(円) 余り"),
        QStringLiteral("前 価格  x 価格  5(円) x 1(個) = 5(円)"), QStringLiteral("価格  (円) x 1(個) = 1(円)"),
        QStringLiteral("価格  1(円) x 1(個) = 1(円"), QStringLiteral("価格 1(円) x 1(個) = 1(円)"),
        QStringLiteral("価格  1(円)x 1(個) = 1(円)"), QStringLiteral("価格  １(円) x 1(個) = 1(円)"),
    };
    lines += kTexts;
    // Because the test's class holds a blank and the split's doesn't, "  〒 1 a" passes
    // IsPostAddressLine but must not split.
    const QRegularExpression postTest(QStringLiteral("^ +〒[0-9 \\-]+ .+$"));
    for (const QString &line : lines) {
        EXPECT_EQ(OrderText::IsPostAddressLine(line), postTest.match(line).hasMatch()) << Shown(line);

        QStringView post, address;
        const QStringList split = GetRegexTextList(line, QStringLiteral("^ +〒([0-9\\-]+) (.+)$"));
        // ASSERT ends the test on a wrong answer so the views aren't read when they were not set.
        ASSERT_EQ(OrderText::SplitPostAddressLine(line, post, address), !split.isEmpty()) << Shown(line);
        if (!split.isEmpty()) {
            EXPECT_EQ(QStringList({post.toString(), address.toString()}), split) << Shown(line);
        }

        QStringView tel;
        // With no "$" and "." stopping at a line feed, "  (TEL) 1 \n2" captures " 1 ".
        const QStringList telGroups = GetRegexTextList(line, QStringLiteral("^ +\\(TEL\\)(.*)"));
        ASSERT_EQ(OrderText::MatchTelLine(line, tel), !telGroups.isEmpty()) << Shown(line);
        if (!telGroups.isEmpty()) {
            EXPECT_EQ(tel.toString(), telGroups.first()) << Shown(line);
        }

        QStringView classification, name;
        // The greedy name runs to the last ")", so "(a:b)c)" gives a and "b)c".
        const QStringList names = GetRegexTextList(line, QStringLiteral("^\\(([^:]+):(.+)\\)"));
        ASSERT_EQ(OrderText::MatchWrappingName(line, classification, name), !names.isEmpty()) << Shown(line);
        if (!names.isEmpty()) {
            EXPECT_EQ(QStringList({classification.toString(), name.toString()}), names) << Shown(line);
        }

        QStringView amounts[3];
        const QStringList amountGroups = GetRegexTextList(
            line, QStringLiteral("価格  ([0-9,]+)\\(円\\) x ([0-9,]+)\\(個\\) = ([0-9,]+)\\(円\\)"));
        ASSERT_EQ(OrderText::MatchWrappingPrice(line, amounts), !amountGroups.isEmpty()) << Shown(line);
        if (!amountGroups.isEmpty()) {
            EXPECT_EQ(QStringList({amounts[0].toString(), amounts[1].toString(), amounts[2].toString()}), amountGroups)
                << Shown(line);
        }
    }
}

// The inline prefix test answers as QString::startsWith, null and empty texts and labels included.
TEST(OrderText, PrefixTestAnswersAsStartsWith)
{
    QStringList labels = {QString(), QStringLiteral(""), QStringLiteral("1"), QStringLiteral("12"),
                          QStringLiteral("[受注番号]"), QStringLiteral("商品")};
    labels += kTexts;
    // Every text is tried against every label, and kTexts is on both sides, so null and empty
    // strings meet as text and as label.
    for (const QString &text : kTexts + QStringList{QStringLiteral("[受注番号] 1"), QStringLiteral("商品名")}) {
        for (const QString &label : labels)
            EXPECT_EQ(OrderText::StartsWith(text, label), text.startsWith(label)) << Shown(text) << " " << Shown(label);
    }
}
