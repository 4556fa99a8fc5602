/*
 * Checks TFilterRule, a name with a list of root conditions, against mails built in memory and
 * saved order mails. A mail passes when any root passes; roots are tried in order and the first
 * passing one ends the evaluation, a root with children passes only when its own condition and at
 * least one child pass, and a rule with no roots passes every mail. The text form is compared with
 * literal strings and read back with FromString. The default rule of each order type is run
 * against subjects and fixture files to show it passes only its own mails.
 */
#include "quillane/receive/FilterRule.h"

#include "MailSamples.h"
#include "ReceiveTestSupport.h"
#include "quillane/mail/EMLParser.h"
#include "quillane/receive/MailReceive.h"
#include "shared/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using Mall::Types::TOrderType;
using ReceiveTest::MailWithSubject;

namespace {

// A subject condition (kind 2) that passes when the subject contains the text (find type 0), with
// case kept, no line head and no pattern.
TFilterRuleItem SubjectHas(const QString &text)
{
    return TFilterRuleItem(2, {}, text, 0, false, false, false);
}

TEST(FilterRuleTest, RuleWithoutConditionsPassesEveryMail)
{
    const TFilterRule rule;
    // A mail parsed from a lone line end, so it has no headers and an empty body.
    EXPECT_TRUE(rule.IsMatch(*ReceiveTest::ParseMail("\n")));
    EXPECT_EQ(rule.ToString(), QStringLiteral("\"\""));

    // Reading that form back gives an empty name and no conditions, so an empty rule survives
    // storage.
    TFilterRule read;
    ASSERT_TRUE(read.FromString(QStringLiteral("\"\"")));
    EXPECT_EQ(read.Name, QString());
    EXPECT_TRUE(read.Items.empty());
}

TEST(FilterRuleTest, RootsAreAlternativesAndChildrenNarrow)
{
    // (A and (B or C)) or D
    TFilterRuleItem a = SubjectHas(QStringLiteral("A"));
    a.Items = {SubjectHas(QStringLiteral("B")), SubjectHas(QStringLiteral("C"))};
    const TFilterRule rule(QString(), {a, SubjectHas(QStringLiteral("D"))});
    // Worked through (A and (B or C)) or D: "A C" passes through A and its child C, "B" has
    // neither A nor D, "D" passes through the second root, and "A" fails because A's children
    // require B or C.
    EXPECT_TRUE(rule.IsMatch(*MailWithSubject(QStringLiteral("A C"))));
    EXPECT_FALSE(rule.IsMatch(*MailWithSubject(QStringLiteral("B"))));
    EXPECT_TRUE(rule.IsMatch(*MailWithSubject(QStringLiteral("D"))));
    EXPECT_FALSE(rule.IsMatch(*MailWithSubject(QStringLiteral("A"))));
    EXPECT_FALSE(rule.IsMatch(*MailWithSubject(QStringLiteral("x"))));
}

TEST(FilterRuleTest, FirstPassingRootEndsTheEvaluation)
{
    // A passing root before a root with a broken pattern: the broken one is never evaluated.
    const TFilterRule rule(QString(), {SubjectHas(QStringLiteral("A")),
                                       TFilterRuleItem(2, {}, QStringLiteral("("), 0, false, false, true)});
    EXPECT_TRUE(rule.IsMatch(*MailWithSubject(QStringLiteral("A"))));
    // Subject "B" fails the first root, so the second root is reached and its "(" pattern throws
    // out of IsMatch.
    EXPECT_THROW(rule.IsMatch(*MailWithSubject(QStringLiteral("B"))), StringUtility::ERegularExpressionError);
}

TEST(FilterRuleTest, TextFormOfTheDefaultRakutenRule)
{
    const TFilterRule rule = TMailReceive::DefaultFilterRule(TOrderType::mtRakuten);
    // The text starts with a comma because the name is empty; the one condition follows as a
    // quoted field in key form, with lh=-1 for the line head that is on.
    EXPECT_EQ(rule.ToString(),
              QStringLiteral(",\"vr=1,hi=2,te=【楽天市場】注文内容ご確認（自動配信メール）,ft=0,dc=0,lh=-1,re=0\""));

    TFilterRule nested = rule;
    // The child goes into an items= field inside the parent's field, so its quotes are doubled
    // once for the parent and again for the rule: four quotes around the child.
    nested.Items[0].Items.emplace_back(0, QString(), QStringLiteral("shop"), 0, false, false, false);
    EXPECT_EQ(nested.ToString(),
              QStringLiteral(",\"vr=1,hi=2,te=【楽天市場】注文内容ご確認（自動配信メール）,ft=0,dc=0,lh=-1,re=0,"
                             "\"\"items=\"\"\"\"vr=1,hi=0,te=shop,ft=0,dc=0,lh=0,re=0\"\"\"\"\"\"\""));
    TFilterRule read;
    ASSERT_TRUE(read.FromString(nested.ToString()));
    EXPECT_EQ(read, nested);
}

TEST(FilterRuleTest, RoundTripWithNameAndSeveralRoots)
{
    // A custom header (kind -1) whose text holds a comma, a space and quotes, with a body child
    // (kind 6) holding a tab; all must come back unchanged through the quoting.
    TFilterRuleItem root(-1, QStringLiteral("X-Shop"), QStringLiteral("a,b \"c\""), 1, true, false, false);
    root.Items.emplace_back(6, QString(), QStringLiteral("line\t1"), 0, false, true, false);
    const TFilterRule rule(QStringLiteral("C:\\受信 フォルダ"), {root, SubjectHas(QStringLiteral("x"))});
    TFilterRule read;
    ASSERT_TRUE(read.FromString(rule.ToString()));
    EXPECT_EQ(read, rule);
}

TEST(FilterRuleTest, UnreadableConditionsAreDroppedAndReadingAppends)
{
    TFilterRule rule(QStringLiteral("old"), {SubjectHas(QStringLiteral("kept"))});
    // The first stored condition has only five positional fields and is dropped; the second has
    // six and is read. Reading replaces the name but appends after the condition already held,
    // giving two.
    ASSERT_TRUE(rule.FromString(QStringLiteral("name,\"2,,abc,0,0\",\"2,,def,0,0,0\"")));
    EXPECT_EQ(rule.Name, QStringLiteral("name"));
    ASSERT_EQ(rule.Items.size(), 2u);
    EXPECT_EQ(rule.Items[0].Text, QStringLiteral("kept"));
    EXPECT_EQ(rule.Items[1].Text, QStringLiteral("def"));

    TFilterRule broken;
    // A key-form condition without its dc flag is not dropped: reading throws EConvertError.
    EXPECT_THROW(broken.FromString(QStringLiteral(",\"vr=1,hi=2,lh=0,re=0\"")), EConvertError);
}

TEST(FilterRuleTest, EqualityCopiesAndAssignment)
{
    const TFilterRule rule(QStringLiteral("n"), {SubjectHas(QStringLiteral("x"))});
    TFilterRule copy(rule);
    EXPECT_EQ(copy, rule);
    copy.Name = QStringLiteral("N");
    EXPECT_NE(copy, rule) << "names compare exactly";
    // Assignment copies conditions deeply: adding a child to the copy leaves the original's first
    // condition without children.
    copy = rule;
    copy.Items[0].Items.push_back(SubjectHas(QStringLiteral("y")));
    EXPECT_NE(copy, rule) << "children count";
    EXPECT_TRUE(rule.Items[0].Items.empty()) << "a deep copy";
    // Assigning a rule to itself must keep its single condition.
    copy.Assign(copy);
    EXPECT_EQ(copy.Items.size(), 1u);
}

TEST(FilterRuleTest, DefaultRulesLookAtTheSubjectsBeginning)
{
    // One subject per order type; each must pass exactly the default rule of its own type among
    // ReceiveOrderTypes.
    const std::vector<std::pair<TOrderType, QString>> subjects{
        {TOrderType::mtRakuten, QStringLiteral("【楽天市場】注文内容ご確認（自動配信メール）")},
        {TOrderType::mtGroupBuy, QStringLiteral("【楽天市場】共同購入内容ご確認（自動配信メール）")},
        {TOrderType::mtYahoo, QStringLiteral("店舗「テスト店」ご注文確認")},
        {TOrderType::mtRakutenCancel, QStringLiteral("【楽天市場】ご注文のキャンセルについて [1]")}};
    for (const auto &[type, subject] : subjects) {
        for (const TOrderType rule : TMailReceive::ReceiveOrderTypes) {
            EXPECT_EQ(TMailReceive::DefaultFilterRule(rule).IsMatch(*MailWithSubject(subject)), rule == type)
                << subject.toStdString() << " / rule " << static_cast<int>(rule);
        }
        // The default rules look at the start of the subject, so a prefix in front of a subject
        // makes its own rule fail.
        EXPECT_FALSE(TMailReceive::DefaultFilterRule(type).IsMatch(*MailWithSubject(QStringLiteral("Fw: ") + subject)));
    }
}

// ---- real order mails through the default rules ----

struct FixtureCase
{
    const char *File;
    TOrderType Type; // the one default rule the mail passes, NoOrderType for none
};

void PrintTo(const FixtureCase &c, std::ostream *os)
{
    *os << c.File;
}

// Each case names a saved mail and the one order type whose default rule must pass it.
class DefaultRuleFixtureTest : public ::testing::TestWithParam<FixtureCase>
{
};

TEST_P(DefaultRuleFixtureTest, PassesOnlyItsOwnRule)
{
    // FixtureMail returns null when the file cannot be opened or has no subject; the ASSERT turns
    // that into a failure.
    const std::unique_ptr<TMail> mail = ReceiveTest::FixtureMail(QStringLiteral("orders-mail/") + GetParam().File);
    ASSERT_NE(mail, nullptr);
    for (const TOrderType type : TMailReceive::ReceiveOrderTypes) {
        EXPECT_EQ(TMailReceive::DefaultFilterRule(type).IsMatch(*mail), type == GetParam().Type)
            << "rule " << static_cast<int>(type) << ", subject " << mail->GetHeaderValue("Subject:").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Mails, DefaultRuleFixtureTest,
                         ::testing::Values(FixtureCase{"rakuten_order_jis.eml", TOrderType::mtRakuten},
                                           FixtureCase{"rakuten_recipients_base64_utf8.eml", TOrderType::mtRakuten},
                                           FixtureCase{"rakuten_alternative_html.eml", TOrderType::mtRakuten},
                                           // "【楽天共同購入】..." is not the subject the default expects
                                           FixtureCase{"groupbuy_base64_sjis.eml", Mall::Types::NoOrderType},
                                           FixtureCase{"groupbuy_jis_nec.eml", Mall::Types::NoOrderType},
                                           FixtureCase{"yahoo_qp_utf8.eml", Mall::Types::NoOrderType},
                                           FixtureCase{"yahoo_sjis_8bit_thousands.eml", Mall::Types::NoOrderType},
                                           FixtureCase{"rakuten_cancel_attachment.eml", TOrderType::mtRakutenCancel}),
                         [](const ::testing::TestParamInfo<FixtureCase> &info) {
                             // The test name is the file name cut at its first dot:
                             // "groupbuy_jis_nec.eml" gives "groupbuy_jis_nec".
                             std::string name = info.param.File;
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

TEST(FilterRuleFixtureTest, SavedMailsThroughAUserRule)
{
    // From the marketplace's domain (any case) and holding an order number in the body, read
    // through the saved-mail reader: the group-buy mails come from that domain without a number.
    TFilterRuleItem from(0, {}, QStringLiteral("@RAKUTEN.EXAMPLE>"), 0, true, false, false);
    // The child reads the body (kind 6) with a pattern of a bracketed label followed by digit
    // groups of six, eight and one or more; since children narrow, the sender and the pattern must
    // both pass.
    from.Items.emplace_back(6, QString(), QStringLiteral("\\[受注番号\\] \\d{6}-\\d{8}-\\d+"), 0, false, false, true);
    const TFilterRule rule(QString(), {from});

    // Only the .eml files are copied to a private folder, so the parser sees exactly the eight
    // fixtures.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fixtures = QStringLiteral(RONDEL_FIXTURES_DIR "/orders-mail/");
    for (const QString &name : QDir(fixtures).entryList({QStringLiteral("*.eml")}))
        ASSERT_TRUE(QFile::copy(fixtures + name, folder.filePath(name)));
    const QStringList expected{QStringLiteral("rakuten_alternative_html.eml"),
                               QStringLiteral("rakuten_cancel_attachment.eml"), QStringLiteral("rakuten_order_jis.eml"),
                               QStringLiteral("rakuten_recipients_base64_utf8.eml")};
    TEMLParser parser(folder.path(), TMailOptions());
    ASSERT_EQ(parser.GetCount(), 8);
    QStringList passed;
    // Names are collected in the parser's order while the expected list is sorted by name, so this
    // also holds GetMail to that order.
    for (int i = 0; i < parser.GetCount(); ++i) {
        const std::unique_ptr<TEMLMail> mail = parser.GetMail(i, QString());
        if (rule.IsMatch(*mail))
            passed << QFileInfo(mail->GetFileName()).fileName();
    }
    EXPECT_EQ(passed, expected);
}

} // namespace
