/*
 * Tests TPageProducer and TParsedTemplate, which replace <#name params> tags in a template through
 * a handler and write every line break as CRLF. The Echo handler prints each tag as
 * [kind:name|param...], so each expected string shows the kind, name and parameters the parser
 * found. Each table case runs through Produce once and through one parsed template twice, to check
 * that parsing once and filling again gives the same text. Further tests cover a null or
 * empty-result handler, a long run of unclosed tags, replacement text that is not scanned again,
 * parameter lookup, and the order and count of handler calls.
 */
#include "shared/PageProducer.h"

#include <gtest/gtest.h>

using namespace PageProducer;

namespace {

// Gives Echo one word per TTag; the empty string after the switch covers values outside the
// enumerators.
QString KindName(TTag tag)
{
    switch (tag) {
    case TTag::tgCustom: return QStringLiteral("custom");
    case TTag::tgLink: return QStringLiteral("link");
    case TTag::tgImage: return QStringLiteral("image");
    case TTag::tgTable: return QStringLiteral("table");
    case TTag::tgImageMap: return QStringLiteral("imagemap");
    case TTag::tgObject: return QStringLiteral("object");
    case TTag::tgEmbed: return QStringLiteral("embed");
    }
    return QString();
}

// Shows every tag as [kind:name|param|param...].
QString Echo(TTag tag, const QString &name, const QStringList &params)
{
    QString result = u'[' + KindName(tag) + u':' + name;
    for (const QString &p : params)
        result += u'|' + p;
    return result + u']';
}

struct ProduceCase
{
    const char *name;
    const char *text;
    const char *expected;
};

void PrintTo(const ProduceCase &c, std::ostream *os) { *os << c.name; }

class ProduceTest : public testing::TestWithParam<ProduceCase>
{};

TEST_P(ProduceTest, ReplacesTagsAndNormalisesLines)
{
    const ProduceCase &c = GetParam();
    // Echo is a plain function, passed where a THTMLTagEvent is expected.
    EXPECT_EQ(TPageProducer::Produce(QString::fromUtf8(c.text), Echo), QString::fromUtf8(c.expected));
    // Parsed once and filled twice, the same text comes out each time.
    const TParsedTemplate parsed(QString::fromUtf8(c.text));
    EXPECT_EQ(parsed.Content(Echo), QString::fromUtf8(c.expected));
    QString appended = QStringLiteral("head");
    parsed.AppendContent(appended, Echo);
    EXPECT_EQ(appended, QStringLiteral("head") + QString::fromUtf8(c.expected));
    // IsEmpty must hold only for the cases whose expected output is empty.
    EXPECT_EQ(parsed.IsEmpty(), c.expected[0] == 0);
}

// A final line break adds no empty line; each lone CR, lone LF or CRLF becomes CRLF, and text
// without a break still gets one at the end. Names keep their case, and only a whole reserved
// word, in any case, gives a kind other than custom. A tag left open at the end of the text, or
// with an unclosed quote, is copied as text, while a later tag is still found. An unquoted <#
// inside an open tag becomes one of its parameters.
const ProduceCase kProduceCases[] = {
    {"Empty", "", ""},
    {"PlainLineGetsCrLf", "abc", "abc\r\n"},
    {"TrailingBreakAddsNoLine", "abc\n", "abc\r\n"},
    {"MixedBreaks", "a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
    {"EmptyLinesKept", "a\n\n", "a\r\n\r\n"},
    {"OnlyBreak", "\r\n", "\r\n"},
    {"TagWithoutParams", "x<#BANNER>y", "x[custom:BANNER]y\r\n"},
    {"NameKeepsCase", "<#banner>", "[custom:banner]\r\n"},
    {"NameCharacters", "<#Ab_9z>", "[custom:Ab_9z]\r\n"},
    {"Params", "<#P name=a value=1>", "[custom:P|name=a|value=1]\r\n"},
    {"QuotedValueHoldsBlanksAndCommas", "<#P PickList=\"_blank, _top\">", "[custom:P|PickList=_blank, _top]\r\n"},
    {"QuotedValueHoldsGreaterThan", "<#P v=\"a>b\">c", "[custom:P|v=a>b]c\r\n"},
    {"ManyBlanksAndTabsBetweenParams", "<#P  a=1\t b=2 >", "[custom:P|a=1|b=2]\r\n"},
    {"ParamWithoutValue", "<#P flag>", "[custom:P|flag]\r\n"},
    {"EmptyValue", "<#P name=>", "[custom:P|name=]\r\n"},
    {"ValueWithEquals", "<#P a=b=c>", "[custom:P|a=b=c]\r\n"},
    {"SingleQuotesAreText", "<#P attr=\"align='left'\">", "[custom:P|attr=align='left']\r\n"},
    {"JapaneseValue", "<#p name=リンク先URL>", "[custom:p|name=リンク先URL]\r\n"},
    {"InsideAttribute", "<a href=\"<#P name=u>\">t</a>", "<a href=\"[custom:P|name=u]\">t</a>\r\n"},
    {"TwoTagsOneLine", "<#A><#B>", "[custom:A][custom:B]\r\n"},
    {"TagAcrossLines", "<#P a=1\nb=2>", "[custom:P|a=1|b=2]\r\n"},
    {"ReservedKinds", "<#link><#IMAGE><#Table><#imagemap><#OBJECT><#embed>",
     "[link:link][image:IMAGE][table:Table][imagemap:imagemap][object:OBJECT][embed:embed]\r\n"},
    {"ReservedPrefixIsCustom", "<#LINKS>", "[custom:LINKS]\r\n"},
    {"HashWithoutName", "a<#>b<# x>", "a<#>b<# x>\r\n"},
    {"UnclosedTagIsText", "a<#P name=x", "a<#P name=x\r\n"},
    {"UnclosedQuoteIsText", "a<#P v=\"x>", "a<#P v=\"x>\r\n"},
    {"UnclosedThenTag", "<#<#B>", "<#[custom:B]\r\n"},
    {"UnclosedQuoteThenTag", "<#A \"x <#B >", "<#A \"x [custom:B]\r\n"},
    {"UnclosedTagThenTag", "<#A x <#B y>z", "[custom:A|x|<#B|y]z\r\n"},
    {"QuotedTagIsAValue", "<#A v=\"<#B \">", "[custom:A|v=<#B ]\r\n"},
    {"QuoteOpenedInsideUnclosedTag", "<#A \"<#B \"x\" <#C>", "<#A \"[custom:B|x|<#C]\r\n"},
    {"OrdinaryHtmlUntouched", "<p>&amp; \"q\" <b>x</b></p>", "<p>&amp; \"q\" <b>x</b></p>\r\n"},
};

INSTANTIATE_TEST_SUITE_P(PageProducer, ProduceTest, testing::ValuesIn(kProduceCases),
                         [](const testing::TestParamInfo<ProduceCase> &info) { return std::string(info.param.name); });

TEST(PageProducer, TagsVanishWithoutHandlerOrWithEmptyReplacement)
{
    // With a null handler every tag is removed, and the text around it is kept.
    EXPECT_EQ(TPageProducer::Produce(QStringLiteral("a<#X>b"), nullptr), QStringLiteral("ab\r\n"));
    TPageProducer producer([](TTag, const QString &, const QStringList &) { return QString(); });
    producer.SetHTMLDoc(QStringLiteral("a<#X y=1>b"));
    // A handler that returns an empty string removes the whole tag, parameters included.
    EXPECT_EQ(producer.Content(), QStringLiteral("ab\r\n"));
}

// Each unclosed tag scanned to the end of the text on its own would take hours for this text.
TEST(PageProducer, ManyUnclosedTagsAreCopiedInOnePass)
{
    QString text;
    // 200000 repeats of six characters make a text of 1.2 million characters.
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("<#a b ");
    int calls = 0;
    const QString content = TPageProducer::Produce(text, [&calls](TTag, const QString &, const QStringList &) {
        ++calls;
        return QString();
    });
    // No tag is ever closed, so the handler must never be called.
    EXPECT_EQ(calls, 0);
    // Uses == inside EXPECT_TRUE so that a failure does not print both texts of over a million
    // characters.
    EXPECT_TRUE(content == text + QStringLiteral("\r\n"));
}

TEST(PageProducer, ReplacementIsNotScannedAgain)
{
    const auto handler = [](TTag, const QString &, const QStringList &) { return QStringLiteral("<#X>\n"); };
    // The handler's <#X> and its LF come out as given: replacement text is neither parsed nor
    // normalised, and only the template's own end gets CRLF.
    EXPECT_EQ(TPageProducer::Produce(QStringLiteral("<#X>"), handler), QStringLiteral("<#X>\n\r\n"));
}

TEST(PageProducer, ParamLookupIgnoresCaseAndTakesFirst)
{
    const QStringList params{QStringLiteral("Name=a"), QStringLiteral("NAME=b"), QStringLiteral("flag"),
                             QStringLiteral("v=x=y")};
    // Names match in any case, the first of two matching entries wins, and the value is everything
    // after the first =.
    EXPECT_EQ(ParamValue(params, QStringLiteral("name")), QStringLiteral("a"));
    EXPECT_EQ(ParamValue(params, QStringLiteral("V")), QStringLiteral("x=y"));
    EXPECT_EQ(ParamValue(params, QStringLiteral("missing")), QString());
    // HasParam accepts a bare flag and a name=value entry alike.
    EXPECT_TRUE(HasParam(params, QStringLiteral("FLAG")));
    EXPECT_TRUE(HasParam(params, QStringLiteral("nAmE")));
    EXPECT_FALSE(HasParam(params, QStringLiteral("missing")));
}

TEST(PageProducer, HandlerSeesTagsInDocumentOrder)
{
    QStringList seen;
    TPageProducer producer;
    producer.SetOnHTMLTag([&](TTag, const QString &name, const QStringList &) {
        seen.append(name);
        return name.toLower();
    });
    producer.SetHTMLDoc(QStringLiteral("<#ONE>\n<#Two><#THREE>"));
    // The handler's lower-cased names replace the tags, and the LF after ONE becomes CRLF.
    EXPECT_EQ(producer.Content(), QStringLiteral("one\r\ntwothree\r\n"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ONE"), QStringLiteral("Two"), QStringLiteral("THREE")}));
}

TEST(PageProducer, ParsedTemplateAsksTheHandlerOfEachFilling)
{
    const TParsedTemplate parsed(QStringLiteral("a<#N>b<#N>"));
    int calls = 0;
    const THTMLTagEvent counter = [&](TTag, const QString &, const QStringList &) { return QString::number(++calls); };
    // The handler is called once for each tag on each filling; results are not kept between
    // fillings, so the count goes on to 3 and 4.
    EXPECT_EQ(parsed.Content(counter), QStringLiteral("a1b2\r\n"));
    EXPECT_EQ(parsed.Content(counter), QStringLiteral("a3b4\r\n"));
    EXPECT_EQ(parsed.Content(nullptr), QStringLiteral("ab\r\n"));
}

} // namespace
