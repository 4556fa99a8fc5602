/*
 * Checks TFilterRuleItem, one condition of a filter rule, and the free functions beside it.
 * MatchText compares a source text with the condition text by find type and three flags; IsMatch
 * applies a condition to a mail by its header kind, with children narrowing the result. The tests
 * cover which headers each kind reads and how absent ones count, the header setters and labels,
 * the key form (vr=1,...) and the positional form that FromString reads, and loading conditions
 * from numbered ini keys.
 */
#include "quillane/receive/FilterRuleItem.h"

#include "MailSamples.h"
#include "ReceiveTestSupport.h"
#include "shared/Exceptions.h"
#include "shared/IniFile.h"
#include "shared/StringUtility.h"

#include <gtest/gtest.h>

#include <string>

using ReceiveTest::ParseMail;

namespace {

// ---- the text test ----

struct TextCase
{
    const char *Name;
    QString Source;
    QString Text;
    // 0 passes when Text is found, 1 when it is not, and any other value passes outright unless a
    // pattern is used.
    int FindType;
    // True folds case, full-width letters included; false compares case as written.
    bool DiscriminateCase;
    // The source must begin with Text.
    bool LineHead;
    bool RegularExpression;
    bool Expected;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.Name;
}

class MatchTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(MatchTextTest, Result)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(MatchText(c.Source, c.Text, c.FindType, c.DiscriminateCase, c.LineHead, c.RegularExpression), c.Expected);
}

// The subject the line-head cases look for, and the same subject behind a reply prefix, which
// contains the head but does not begin with it.
const QString kSubject = QStringLiteral("【楽天市場】注文内容ご確認（自動配信メール）");
const QString kReply = QStringLiteral("Re: 【楽天市場】注文内容ご確認（自動配信メール）");
const QString kHead = QStringLiteral("【楽天市場】");
// An empty text, used both as condition and as source.
const QString kNone;

// Empty plain text is never found, so find type 0 fails and 1 passes, even in an empty source. A
// pattern ignores find type, case folding and line head, and its ^ and $ anchor to the whole text,
// not to each line.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchTextTest,
    ::testing::Values(
        TextCase{"ContainsFound", QStringLiteral("new order 12"), QStringLiteral("order"), 0, false, false, false, true},
        TextCase{"ContainsMissing", QStringLiteral("new item"), QStringLiteral("order"), 0, false, false, false, false},
        TextCase{"NotContainsFound", QStringLiteral("new order"), QStringLiteral("order"), 1, false, false, false, false},
        TextCase{"NotContainsMissing", QStringLiteral("new item"), QStringLiteral("order"), 1, false, false, false, true},
        TextCase{"LineHeadBegins", kSubject, kHead, 0, false, true, false, true},
        TextCase{"LineHeadReplyPrefix", kReply, kHead, 0, false, true, false, false},
        TextCase{"LineHeadMissing", QStringLiteral("x"), kHead, 0, false, true, false, false},
        TextCase{"NotLineHeadBegins", kSubject, kHead, 1, false, true, false, false},
        TextCase{"NotLineHeadReplyPrefix", kReply, kHead, 1, false, true, false, true},
        TextCase{"NotLineHeadMissing", QStringLiteral("x"), kHead, 1, false, true, false, true},
        TextCase{"CaseFoldedMatches", QStringLiteral("NEW ORDER"), QStringLiteral("order"), 0, true, false, false, true},
        TextCase{"CaseKeptDiffers", QStringLiteral("NEW ORDER"), QStringLiteral("order"), 0, false, false, false, false},
        TextCase{"CaseFoldedLineHead", QStringLiteral("Order 1"), QStringLiteral("ORDER"), 0, true, true, false, true},
        TextCase{"FullWidthFolded", QStringLiteral("ご注文ＯＲＤＥＲ"), QStringLiteral("ｏｒｄｅｒ"), 0, true, false, false,
                 true},
        TextCase{"FullWidthKept", QStringLiteral("ＯＲＤＥＲ"), QStringLiteral("ｏｒｄｅｒ"), 0, false, false, false, false},
        TextCase{"EmptyTextNeverContained", QStringLiteral("abc"), kNone, 0, false, false, false, false},
        TextCase{"EmptyTextNotContained", QStringLiteral("abc"), kNone, 1, false, false, false, true},
        TextCase{"EmptyTextNeverBegins", QStringLiteral("abc"), kNone, 0, false, true, false, false},
        TextCase{"EmptyTextNotBegins", QStringLiteral("abc"), kNone, 1, false, true, false, true},
        TextCase{"EmptyTextInEmptySource", kNone, kNone, 0, false, false, false, false},
        TextCase{"EmptySourceNotContains", kNone, QStringLiteral("a"), 1, false, false, false, true},
        TextCase{"OtherFindTypeAlwaysPasses", QStringLiteral("abc"), QStringLiteral("zzz"), 2, false, false, false, true},
        TextCase{"OtherFindTypeWithLineHead", QStringLiteral("abc"), QStringLiteral("zzz"), -1, false, true, false, true},
        TextCase{"RegexMatches", QStringLiteral("受注番号 123-456"), QStringLiteral("\\d{3}-\\d{3}"), 0, false, false,
                 true, true},
        TextCase{"RegexDoesNotMatch", QStringLiteral("受注番号 12-456"), QStringLiteral("\\d{3}-\\d{3}"), 0, false, false,
                 true, false},
        TextCase{"RegexIgnoresFindType", QStringLiteral("order"), QStringLiteral("ord"), 1, false, false, true, true},
        TextCase{"RegexIgnoresCaseFolding", QStringLiteral("ORDER"), QStringLiteral("order"), 0, true, false, true,
                 false},
        TextCase{"RegexIgnoresLineHead", QStringLiteral("new order"), QStringLiteral("order"), 0, false, true, true,
                 true},
        TextCase{"RegexCaretIsWholeText", QStringLiteral("line1\r\nline2"), QStringLiteral("^line2"), 0, false, false,
                 true, false},
        TextCase{"RegexDollarIsWholeText", QStringLiteral("line1\r\nline2"), QStringLiteral("line1$"), 0, false, false,
                 true, false}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.Name); });

// An empty pattern throws instead of failing like empty plain text, and a malformed one throws
// even with an empty source and find type 1.
TEST(MatchTextErrors, EmptyOrMalformedPatternRaises)
{
    EXPECT_THROW(MatchText(QStringLiteral("abc"), QString(), 0, false, false, true), StringUtility::ERegularExpressionError);
    EXPECT_THROW(MatchText(QStringLiteral("abc"), QStringLiteral("(ab"), 0, false, false, true),
                 StringUtility::ERegularExpressionError);
    EXPECT_THROW(MatchText(QString(), QStringLiteral("[z-a]"), 1, false, false, true),
                 StringUtility::ERegularExpressionError);
}

// ---- header kinds ----

struct HeaderCase
{
    const char *Name;
    // The kind number; -1 reads the header named by HeaderName.
    int Header;
    QString HeaderName;
    QString Passing; // found only through this kind's headers
    QString Failing; // present in the mail, but elsewhere
};

void PrintTo(const HeaderCase &c, std::ostream *os)
{
    *os << c.Name;
}

class HeaderKindTest : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(HeaderKindTest, LooksAtItsHeaders)
{
    const HeaderCase &c = GetParam();
    // The full mail gives each kind its own value, so the failing text is present in the mail but
    // under other headers.
    const std::unique_ptr<TMail> mail = ParseMail(ReceiveTest::kFullMail);
    const TFilterRuleItem passing(c.Header, c.HeaderName, c.Passing, 0, false, false, false);
    const TFilterRuleItem failing(c.Header, c.HeaderName, c.Failing, 0, false, false, false);
    EXPECT_TRUE(passing.IsMatch(*mail)) << c.Passing.toStdString();
    EXPECT_FALSE(failing.IsMatch(*mail)) << c.Failing.toStdString();
    // The same condition through the base class TBasicMail must give the same result.
    EXPECT_TRUE(failing.IsMatch(static_cast<const TBasicMail &>(*mail)) == false);
}

// Kind 4 reaches Sender and X-Sender, kind 5 Cc and Bcc, and kind 16 In-Reply-To and References,
// each case naming the header it reaches. The body (kind 6) keeps CR LF between its lines, and a
// custom header name matches in lower case and with a trailing colon.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HeaderKindTest,
    ::testing::Values(
        HeaderCase{"From", 0, {}, QStringLiteral("owner@shop.example"), QStringLiteral("sender@shop.example")},
        HeaderCase{"To", 1, {}, QStringLiteral("b@y.example"), QStringLiteral("c@z.example")},
        HeaderCase{"Subject", 2, {}, QStringLiteral("order notice"), QStringLiteral("body line")},
        HeaderCase{"ReplyTo", 3, {}, QStringLiteral("reply@shop.example"), QStringLiteral("owner@shop.example")},
        HeaderCase{"SenderFallsBackToXSender", 4, {}, QStringLiteral("xsender@"), QStringLiteral("reply@")},
        HeaderCase{"SenderTakesSender", 4, {}, QStringLiteral("Shop Sender"), QStringLiteral("rf@")},
        HeaderCase{"RecipientsReachBcc", 5, {}, QStringLiteral("d@w.example"), QStringLiteral("rt@shop.example")},
        HeaderCase{"RecipientsReachCc", 5, {}, QStringLiteral("c@z.example"), QStringLiteral("rc@shop.example")},
        HeaderCase{"Body", 6, {}, QStringLiteral("line one\r\nbody line two"), QStringLiteral("order notice")},
        HeaderCase{"Date", 7, {}, QStringLiteral("15 Feb 2014"), QStringLiteral("16 Feb 2014")},
        HeaderCase{"Cc", 8, {}, QStringLiteral("c@z.example"), QStringLiteral("d@w.example")},
        HeaderCase{"Bcc", 9, {}, QStringLiteral("d@w.example"), QStringLiteral("c@z.example")},
        HeaderCase{"Sender", 10, {}, QStringLiteral("Shop Sender <sender@shop.example>"), QStringLiteral("owner@")},
        HeaderCase{"XSender", 11, {}, QStringLiteral("xsender@shop.example"), QStringLiteral("owner@")},
        HeaderCase{"ContentType", 12, {}, QStringLiteral("charset=us-ascii"), QStringLiteral("mid@")},
        HeaderCase{"MessageId", 13, {}, QStringLiteral("<mid@shop.example>"), QStringLiteral("ref@")},
        HeaderCase{"References", 14, {}, QStringLiteral("<ref@shop.example>"), QStringLiteral("mid@")},
        HeaderCase{"InReplyTo", 15, {}, QStringLiteral("irt@shop.example"), QStringLiteral("ref@")},
        HeaderCase{"MessageIdsReachInReplyTo", 16, {}, QStringLiteral("irt@"), QStringLiteral("dnt@")},
        HeaderCase{"MessageIdsTakeReferences", 16, {}, QStringLiteral("ref@"), QStringLiteral("owner@")},
        HeaderCase{"DispositionNotificationTo", 17, {}, QStringLiteral("dnt@shop.example"), QStringLiteral("rf@")},
        HeaderCase{"ResentFrom", 18, {}, QStringLiteral("rf@shop.example"), QStringLiteral("rt@")},
        HeaderCase{"ResentTo", 19, {}, QStringLiteral("rt@shop.example"), QStringLiteral("rrt@")},
        HeaderCase{"ResentReplyTo", 20, {}, QStringLiteral("rrt@shop.example"), QStringLiteral("rc@")},
        HeaderCase{"ResentCc", 21, {}, QStringLiteral("rc@shop.example"), QStringLiteral("rb@")},
        HeaderCase{"ResentBcc", 22, {}, QStringLiteral("rb@shop.example"), QStringLiteral("rc@")},
        HeaderCase{"ResentDate", 23, {}, QStringLiteral("16 Feb 2014"), QStringLiteral("15 Feb 2014")},
        HeaderCase{"CustomHeader", -1, QStringLiteral("X-Shop-Id"), QStringLiteral("shop-42"), QStringLiteral("owner")},
        HeaderCase{"CustomHeaderWithColon", -1, QStringLiteral("x-shop-id:"), QStringLiteral("shop-42"),
                   QStringLiteral("order")}),
    [](const ::testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.Name); });

// An address with a display name is tested as name and address, one without as the bare address.
// With line head on, the second To address begins with its name, so its bare address does not
// pass, while the first, which has no name, does.
TEST(HeaderKindTest, AddressIsTestedAsNameAndAddress)
{
    const std::unique_ptr<TMail> mail = ParseMail(ReceiveTest::kFullMail);
    EXPECT_TRUE(TFilterRuleItem(0, {}, QStringLiteral("Shop Owner <owner@shop.example>"), 0, false, true, false)
                    .IsMatch(*mail));
    EXPECT_TRUE(TFilterRuleItem(1, {}, QStringLiteral("Buyer B <b@y.example>"), 0, false, true, false).IsMatch(*mail));
    EXPECT_TRUE(TFilterRuleItem(1, {}, QStringLiteral("b@y"), 0, false, true, false).IsMatch(*mail) == false)
        << "the second address begins with its name";
    EXPECT_TRUE(TFilterRuleItem(1, {}, QStringLiteral("a@x"), 0, false, true, false).IsMatch(*mail))
        << "a bare address begins with itself";
}

TEST(HeaderKindTest, AbsentAddressHeaderNeverPassesButAbsentValueIsEmpty)
{
    // A mail with a subject, a To header without a value, and no other headers.
    const std::unique_ptr<TMail> mail = ParseMail("Subject: x\nTo: \n\nbody\n");
    // Address kinds without an address never pass, not with find type 1 and not with 2, which
    // MatchText always passes; the empty To header counts as no address.
    for (const int kind : {0, 1, 3, 4, 5, 8, 9, 10, 15, 17, 18, 19, 20, 21, 22}) {
        EXPECT_FALSE(TFilterRuleItem(kind, {}, QStringLiteral("zzz"), 1, false, false, false).IsMatch(*mail))
            << "kind " << kind;
        EXPECT_FALSE(TFilterRuleItem(kind, {}, QStringLiteral("zzz"), 2, false, false, false).IsMatch(*mail))
            << "kind " << kind << ", even a find type that always passes";
    }
    // Value kinds read an absent header as empty text, so a not-contained condition passes; the
    // same holds for a missing custom header and for kind 16.
    for (const int kind : {7, 11, 12, 13, 14, 23}) {
        EXPECT_TRUE(TFilterRuleItem(kind, {}, QStringLiteral("zzz"), 1, false, false, false).IsMatch(*mail))
            << "kind " << kind;
    }
    EXPECT_TRUE(TFilterRuleItem(-1, QStringLiteral("X-Missing"), QStringLiteral("zzz"), 1, false, false, false)
                    .IsMatch(*mail));
    EXPECT_TRUE(TFilterRuleItem(16, {}, QStringLiteral("zzz"), 1, false, false, false).IsMatch(*mail))
        << "the value kinds come first";
}

TEST(HeaderKindTest, NotContainedPassesWhenAnyAddressLacksTheText)
{
    const std::unique_ptr<TMail> mail = ParseMail(ReceiveTest::kFullMail);
    // With find type 1 an address kind passes when any one address lacks the text: the first To
    // address is missing from the second, while a word every address holds fails.
    EXPECT_TRUE(TFilterRuleItem(1, {}, QStringLiteral("a@x.example"), 1, false, false, false).IsMatch(*mail));
    EXPECT_FALSE(TFilterRuleItem(1, {}, QStringLiteral("example"), 1, false, false, false).IsMatch(*mail));
}

TEST(HeaderKindTest, KindOutsideTheTableNeverPasses)
{
    const std::unique_ptr<TMail> mail = ParseMail(ReceiveTest::kFullMail);
    TFilterRuleItem item;
    // The key form takes the kind without a range check; with find type 1 an absent header would
    // pass, so the failure comes from the kind itself.
    ASSERT_TRUE(item.FromString(QStringLiteral("vr=1,hi=24,ft=1,dc=0,lh=0,re=0")));
    EXPECT_EQ(item.Header, 24);
    EXPECT_FALSE(item.IsMatch(*mail));
    // A kind below -1 fails the same way and has no label.
    item.Header = -2;
    EXPECT_FALSE(item.IsMatch(*mail));
    EXPECT_EQ(item.GetHeaderLabel(), QString());
}

TEST(HeaderKindTest, LineHeadOfTheBodyIsItsFirstLine)
{
    const std::unique_ptr<TMail> mail = ParseMail(ReceiveTest::kFullMail);
    // Line head on the body means its first line, so text starting the second line fails.
    EXPECT_TRUE(TFilterRuleItem(6, {}, QStringLiteral("body line one"), 0, false, true, false).IsMatch(*mail));
    EXPECT_FALSE(TFilterRuleItem(6, {}, QStringLiteral("body line two"), 0, false, true, false).IsMatch(*mail));
}

TEST(HeaderKindTest, InvalidPatternRaisesFromIsMatch)
{
    const std::unique_ptr<TMail> mail = ParseMail(ReceiveTest::kFullMail);
    // IsMatch lets pattern errors through: a malformed and an empty pattern both throw.
    EXPECT_THROW(TFilterRuleItem(2, {}, QStringLiteral("(order"), 0, false, false, true).IsMatch(*mail),
                 StringUtility::ERegularExpressionError);
    EXPECT_THROW(TFilterRuleItem(2, {}, QString(), 0, false, false, true).IsMatch(*mail),
                 StringUtility::ERegularExpressionError);
}

// ---- children ----

TFilterRuleItem SubjectHas(const QString &text)
{
    // Subject (kind 2) contains the text, case kept, no line head, no pattern.
    return TFilterRuleItem(2, {}, text, 0, false, false, false);
}

TEST(FilterRuleItemTest, ChildrenNarrowTheCondition)
{
    TFilterRuleItem a = SubjectHas(QStringLiteral("A"));
    a.Items = {SubjectHas(QStringLiteral("B")), SubjectHas(QStringLiteral("C"))};
    // A passes with either child; A alone fails because it has children, and "B C" fails because A
    // is missing.
    EXPECT_TRUE(a.IsMatch(*ReceiveTest::MailWithSubject(QStringLiteral("A C"))));
    EXPECT_TRUE(a.IsMatch(*ReceiveTest::MailWithSubject(QStringLiteral("A B"))));
    EXPECT_FALSE(a.IsMatch(*ReceiveTest::MailWithSubject(QStringLiteral("A"))));
    EXPECT_FALSE(a.IsMatch(*ReceiveTest::MailWithSubject(QStringLiteral("B C"))));
}

// ---- header setters, labels ----

TEST(FilterRuleItemTest, SetHeaderAcceptsOnlyKnownKinds)
{
    // The constructor drops one trailing colon from a custom header name; the label adds it back,
    // and the display text is the label, a space and the text.
    TFilterRuleItem item(-1, QStringLiteral("X-Shop:"), QStringLiteral("t"), 0, false, false, false);
    EXPECT_EQ(item.Header, -1);
    EXPECT_EQ(item.HeaderName, QStringLiteral("X-Shop"));
    EXPECT_EQ(item.GetHeaderLabel(), QStringLiteral("X-Shop:"));
    EXPECT_EQ(item.GetDisplayText(), QStringLiteral("X-Shop: t"));
    // Kinds outside -1..23 are ignored, leaving both kind and name as they were.
    item.SetHeader(24);
    item.SetHeader(-2);
    EXPECT_EQ(item.Header, -1);
    EXPECT_EQ(item.HeaderName, QStringLiteral("X-Shop"));
    // A known kind clears the custom name, and the display text takes that kind's label.
    item.SetHeader(23);
    EXPECT_EQ(item.Header, 23);
    EXPECT_EQ(item.HeaderName, QString());
    EXPECT_EQ(item.GetDisplayText(), QStringLiteral("Resent-Date: t"));
    // Back at -1 the name stays empty, and an empty name gives an empty label.
    item.SetHeader(-1);
    EXPECT_EQ(item.GetHeaderLabel(), QString()) << "no name, no label";
    item.SetHeaderName(QStringLiteral("X-A::"));
    EXPECT_EQ(item.HeaderName, QStringLiteral("X-A:")) << "one colon goes";
    item.SetHeaderName(QString());
    EXPECT_EQ(item.HeaderName, QString());

    // The constructor keeps a header name only with kind -1 and turns an unknown kind into -1.
    const TFilterRuleItem dropped(2, QStringLiteral("X-Dropped"), QString(), 0, false, false, false);
    EXPECT_EQ(dropped.HeaderName, QString());
    const TFilterRuleItem unknown(30, QStringLiteral("X"), QString(), 0, false, false, false);
    EXPECT_EQ(unknown.Header, -1) << "an unknown kind is not taken";
}

TEST(FilterRuleItemTest, LabelsOfTheKinds)
{
    // Labels in kind order; combined kinds list their headers, and the body shows as [body]:.
    const QStringList labels{"From:",        "To:",           "Subject:",       "Reply-To:",
                             "From, Sender, X-Sender:",       "To, Cc, Bcc:",   "[body]:",
                             "Date:",        "Cc:",           "Bcc:",           "Sender:",
                             "X-Sender:",    "Content-Type:", "Message-Id:",    "References:",
                             "In-Reply-To:", "Message-Id, References, In-Reply-To:",
                             "Disposition-Notification-To:",  "Resent-From:",   "Resent-To:",
                             "Resent-Reply-To:",              "Resent-Cc:",     "Resent-Bcc:",
                             "Resent-Date:"};
    // The ASSERT keeps labels[kind] in range if HEADER_COUNT changes.
    ASSERT_EQ(labels.size(), TFilterRuleItem::HEADER_COUNT);
    for (int kind = 0; kind < TFilterRuleItem::HEADER_COUNT; ++kind) {
        TFilterRuleItem item;
        item.SetHeader(kind);
        EXPECT_EQ(item.GetHeaderLabel(), labels[kind]) << "kind " << kind;
    }
}

// ---- stored forms ----

TEST(FilterRuleItemFormTest, KeyFormOfADefaultCondition)
{
    // Key form: vr=1 first, then hi, te, ft, dc, lh and re, with flags written -1 for on and 0 for
    // off.
    const TFilterRuleItem item(2, {}, QStringLiteral("【楽天市場】注文内容ご確認（自動配信メール）"), 0, false, true, false);
    EXPECT_EQ(item.ToString(), QStringLiteral("vr=1,hi=2,te=【楽天市場】注文内容ご確認（自動配信メール）,ft=0,dc=0,lh=-1,re=0"));

    TFilterRuleItem parent = item;
    // Children follow in one quoted items= field, their own quotes doubled.
    parent.Items.emplace_back(0, QString(), QStringLiteral("shop"), 0, false, false, false);
    EXPECT_EQ(parent.ToString(),
              QStringLiteral("vr=1,hi=2,te=【楽天市場】注文内容ご確認（自動配信メール）,ft=0,dc=0,lh=-1,re=0,"
                             "\"items=\"\"vr=1,hi=0,te=shop,ft=0,dc=0,lh=0,re=0\"\"\""));
    TFilterRuleItem read;
    ASSERT_TRUE(read.FromString(parent.ToString()));
    EXPECT_EQ(read, parent);
}

TEST(FilterRuleItemFormTest, KeyFormRoundTripOfAwkwardTexts)
{
    // Commas, quotes, runs of spaces, a trailing comma, a header name with a space, find type 7, a
    // pattern flag, two levels of children and an empty text must all read back equal.
    TFilterRuleItem item(-1, QStringLiteral("X-Shop Id"), QStringLiteral("a, \"b\"  c,"), 1, true, true, false);
    TFilterRuleItem child(5, {}, QStringLiteral("=eq=\"q\", x"), 7, false, false, true);
    child.Items.emplace_back(-1, QStringLiteral("X-Deep"), QStringLiteral(" lead,trail "), 0, true, false, false);
    child.Items.emplace_back(2, QString(), QStringLiteral("\"\""), 1, false, true, false);
    item.Items = {child, TFilterRuleItem(2, {}, QString(), 0, false, false, false)};

    TFilterRuleItem read;
    ASSERT_TRUE(read.FromString(item.ToString()));
    EXPECT_EQ(read, item) << item.ToString().toStdString();
    ASSERT_EQ(read.Items.size(), 2u);
    ASSERT_EQ(read.Items[0].Items.size(), 2u);
    // Leading and trailing spaces inside a field must survive reading.
    EXPECT_EQ(read.Items[0].Items[0].Text, QStringLiteral(" lead,trail "));
}

TEST(FilterRuleItemFormTest, KeyFormLeavesEmptyValuesOut)
{
    const TFilterRuleItem item(6, {}, QString(), 1, true, false, true);
    // Empty text and empty header name leave their te and he keys out entirely.
    EXPECT_EQ(item.ToString(), QStringLiteral("vr=1,hi=6,ft=1,dc=-1,lh=0,re=-1"));
}

struct ReadCase
{
    const char *Name;
    // The stored form given to FromString; Text2 is the Text the item must then hold.
    QString Text;
    bool Accepted;
    int Header;
    QString HeaderName;
    QString Text2;
    int FindType;
    bool DiscriminateCase;
    bool LineHead;
    bool RegularExpression;
    std::size_t Children;
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.Name;
}

class FilterRuleItemReadTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(FilterRuleItemReadTest, Reads)
{
    const ReadCase &c = GetParam();
    TFilterRuleItem item;
    // Compares FromString's result; a refused text checks nothing more.
    ASSERT_EQ(item.FromString(c.Text), c.Accepted);
    if (!c.Accepted)
        return;
    EXPECT_EQ(item.Header, c.Header);
    EXPECT_EQ(item.HeaderName, c.HeaderName);
    EXPECT_EQ(item.Text, c.Text2);
    EXPECT_EQ(item.FindType, c.FindType);
    EXPECT_EQ(item.DiscriminateCase, c.DiscriminateCase);
    EXPECT_EQ(item.LineHead, c.LineHead);
    EXPECT_EQ(item.RegularExpression, c.RegularExpression);
    EXPECT_EQ(item.Items.size(), c.Children);
}

// Key form: names in any case, unreadable numbers keep defaults (kind -1, find type 0), the kind
// is taken unchecked, flags read true or false in any case or a number where nonzero is on, the
// first of duplicate keys wins, unreadable children are dropped. Positional form: kind, header
// name, text, find type, case and line-head flags, six fields at least, fewer or none refused; an
// unknown kind keeps -1 while the rest is read, and later fields are children in either form. A
// first field other than vr=1 means positional form.
INSTANTIATE_TEST_SUITE_P(
    Forms, FilterRuleItemReadTest,
    ::testing::Values(
        ReadCase{"KeyFormMinimal", "vr=1,dc=0,lh=0,re=0", true, -1, {}, {}, 0, false, false, false, 0},
        ReadCase{"KeyFormUnreadableNumbers", "vr=1,hi=x,ft=y,dc=0,lh=0,re=0", true, -1, {}, {}, 0, false, false, false, 0},
        ReadCase{"KeyFormHeaderTakenUnchecked", "vr=1,hi=99,he=X-A,dc=0,lh=0,re=0", true, 99, "X-A", {}, 0, false,
                 false, false, 0},
        ReadCase{"KeyFormNamesIgnoreCase", "VR=1,HI=3,TE=abc,FT=1,DC=-1,LH=-1,RE=0", true, 3, {}, "abc", 1, true, true,
                 false, 0},
        ReadCase{"KeyFormBooleanWords", "vr=1,hi=2,dc=True,lh=FALSE,re=true", true, 2, {}, {}, 0, true, false, true, 0},
        ReadCase{"KeyFormBooleanNumbers", "vr=1,hi=2,dc=2,lh=0,re=-5", true, 2, {}, {}, 0, true, false, true, 0},
        ReadCase{"KeyFormUnreadableChildDropped", "vr=1,hi=2,dc=0,lh=0,re=0,\"items=a,\"\"2,,x,0,0,0\"\"\"", true, 2,
                 {}, {}, 0, false, false, false, 1},
        ReadCase{"KeyFormVersionFirstOfDuplicates", "vr=1,hi=1,hi=2,dc=0,lh=0,re=0", true, 1, {}, {}, 0, false, false,
                 false, 0},
        ReadCase{"Positional", "2,,abc,0,0,-1", true, 2, {}, "abc", 0, false, true, false, 0},
        ReadCase{"PositionalTooShort", "2,,abc,0,0", false, -1, {}, {}, 0, false, false, false, 0},
        ReadCase{"Empty", "", false, -1, {}, {}, 0, false, false, false, 0},
        ReadCase{"PositionalCustomHeader", "-1,X-Shop,abc,1,-1,0", true, -1, "X-Shop", "abc", 1, true, false, false, 0},
        ReadCase{"PositionalUnknownKindKeepsDefault", "40,X-Kept,abc,x,0,0", true, -1, "X-Kept", "abc", 0, false, false,
                 false, 0},
        ReadCase{"PositionalChildrenOfEitherForm",
                 "2,,abc,0,0,-1,\"0,,shop,0,0,0\",\"vr=1,hi=1,te=to,dc=0,lh=0,re=0\",\"1,2\"", true, 2, {}, "abc", 0,
                 false, true, false, 2},
        ReadCase{"VersionTwoIsPositional", "vr=2,b,c,3,0,-1", true, -1, "b", "c", 3, false, true, false, 0}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.Name); });

TEST(FilterRuleItemFormTest, UnreadableFlagRaises)
{
    // A flag key that is missing or holds neither a number nor true or false throws EConvertError
    // in the key form, as does an empty or unreadable flag field in the positional form.
    for (const QString &text : {QStringLiteral("vr=1,hi=2,lh=0,re=0"), QStringLiteral("vr=1,hi=2,dc=yes,lh=0,re=0"),
                                QStringLiteral("vr=1,hi=2,dc=0,lh=0"), QStringLiteral("2,,abc,0,,0"),
                                QStringLiteral("2,,abc,0,0,maybe")}) {
        TFilterRuleItem item;
        EXPECT_THROW(item.FromString(text), EConvertError) << text.toStdString();
    }
}

TEST(FilterRuleItemFormTest, OlderLayoutKeys)
{
    Sys::TMemIniFile ini;
    // POP3 holds a count and numbered keys: the empty FILTER_RULE1 is skipped and FILTER_RULE_3 is
    // not read. Huge claims a count far beyond its single key; Sparse has only index 5 inside its
    // count of 6 and index 6 outside it.
    ini.SetStrings({QStringLiteral("[POP3]"), QStringLiteral("FILTER_RULE_COUNT=3"),
                    QStringLiteral("FILTER_RULE0=2,,abc,0,0,-1"), QStringLiteral("FILTER_RULE1="),
                    QStringLiteral("FILTER_RULE2=vr=1,hi=0,te=shop,ft=0,dc=0,lh=0,re=0"),
                    QStringLiteral("FILTER_RULE_3=2,,no,0,0,0"), QStringLiteral("[Huge]"),
                    QStringLiteral("FILTER_RULE_COUNT=2000000000"), QStringLiteral("FILTER_RULE0=2,,abc,0,0,-1"),
                    QStringLiteral("[Sparse]"), QStringLiteral("FILTER_RULE_COUNT=6"),
                    QStringLiteral("FILTER_RULE5=2,,abc,0,0,-1"), QStringLiteral("FILTER_RULE6=2,,beyond,0,0,-1")});
    // Two conditions come back, the positional one and the key-form one, in key order.
    const std::vector<TFilterRuleItem> items = LoadFilterRuleItems(ini, QStringLiteral("POP3"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], TFilterRuleItem(2, {}, QStringLiteral("abc"), 0, false, true, false));
    EXPECT_EQ(items[1], TFilterRuleItem(0, {}, QStringLiteral("shop"), 0, false, false, false));
    // A missing section yields no conditions.
    EXPECT_TRUE(LoadFilterRuleItems(ini, QStringLiteral("Missing")).empty());
    EXPECT_EQ(LoadFilterRuleItems(ini, QStringLiteral("Huge")).size(), 1u) << "a huge count reads what is there";
    EXPECT_EQ(LoadFilterRuleItems(ini, QStringLiteral("Sparse")).size(), 1u) << "the last key within the count";

    const std::unique_ptr<TMail> mail = ReceiveTest::MailWithSubject(QStringLiteral("abc order"));
    // Passes when any condition passes: the first begins the subject, while the second needs a
    // From header the mail lacks and so fails alone. An empty list passes, as an empty rule does.
    EXPECT_TRUE(IsMatchFilterRuleItems(items, *mail));
    EXPECT_TRUE(IsMatchFilterRuleItems({}, *mail));
    EXPECT_FALSE(IsMatchFilterRuleItems({items[1]}, *mail));
}

} // namespace
