#include "shared/CommaText.h"

#include <gtest/gtest.h>

namespace {

struct WriteCase
{
    QStringList Elements;
    QString Text;
};

TEST(CommaText, Writes)
{
    const WriteCase cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"", ""}, ","},
        {{"a", "", "b"}, "a,,b"},
        {{"a b"}, "\"a b\""},
        {{"a,b"}, "\"a,b\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"line\r\nbreak"}, "\"line\r\nbreak\""},
        {{"注文　番号", "-12"}, "注文　番号,-12"},
        {{"0", "\"0,\"\"0,3,0\"\"\""}, "0,\"\"\"0,\"\"\"\"0,3,0\"\"\"\"\"\"\""},
    };
    for (const WriteCase &c : cases)
        EXPECT_EQ(Sys::GetCommaText(c.Elements), c.Text) << c.Text.toStdString();
}

struct ReadCase
{
    QString Text;
    QStringList Elements;
};

TEST(CommaText, Reads)
{
    const ReadCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"\"\"", {""}},
        {"a", {"a"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"a,,b", {"a", "", "b"}},
        {"a b", {"a", "b"}},                  // unquoted blanks separate elements
        {"  a  ,  b  ", {"a", "b"}},          // blanks around elements skipped
        {"a , ,b", {"a", "", "b"}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"x\"\"y\"", {"x\"y"}},
        {"\"ab\"cd", {"ab", "cd"}},           // text after a closing quote starts a new element
        {"\"open", {"open"}},                 // unterminated quote runs to the end
        {"\"line\r\nbreak\",z", {"line\r\nbreak", "z"}},
        {"a, ", {"a"}},                       // a comma followed by blanks only: no trailing element
        {QString::fromUtf16(u"a\0b", 3), {"a", "b"}},                // an unquoted NUL separates
        {QString::fromUtf16(u"\"x\0 y\",z", 9), {QString::fromUtf16(u"x\0 y", 4), "z"}},
        {QString::fromUtf16(u"\0a,\0,b\0", 7), {"a", "", "b"}},
    };
    for (const ReadCase &c : cases)
        EXPECT_EQ(Sys::SetCommaText(c.Text), c.Elements) << c.Text.toStdString();
}

// Text holding a NUL (a template or a setting pasted from a binary file) is written quoted and read
// back whole, also when the list is nested in another; nothing after the NUL is lost.
TEST(CommaText, NulIsKeptWithTheTextAroundIt)
{
    const QString nul(1, QChar(0));
    const QStringList elements{"before" + nul + "after", nul, "x" + nul + " \"y\", z", "<p>" + nul, "", "end"};
    const QString text = Sys::GetCommaText(elements);
    EXPECT_TRUE(text.startsWith("\"before" + nul + "after\",\"" + nul + "\","));
    EXPECT_EQ(Sys::SetCommaText(text), elements);

    const QStringList outer{"rule", text, nul + "tail"};
    const QStringList back = Sys::SetCommaText(Sys::GetCommaText(outer));
    ASSERT_EQ(back, outer);
    EXPECT_EQ(Sys::SetCommaText(back[1]), elements);
}

TEST(CommaText, RoundTripsNestedLists)
{
    const QStringList inner{"商品 A", "1,000", "", "\"quoted\""};
    const QStringList outer{"0", "3", Sys::GetCommaText(inner), ""};
    const QStringList back = Sys::SetCommaText(Sys::GetCommaText(outer));
    ASSERT_EQ(back, outer);
    EXPECT_EQ(Sys::SetCommaText(back[2]), inner);
}

TEST(NameValueLines, MatchIgnoringCaseAndRemoveOnEmpty)
{
    QStringList lines{"RecordType=1", "Name=abc=def"};
    EXPECT_EQ(Sys::GetValue(lines, "recordtype"), "1");
    EXPECT_EQ(Sys::GetValue(lines, "NAME"), "abc=def");
    EXPECT_EQ(Sys::GetValue(lines, "Missing"), "");
    Sys::SetValue(lines, "RECORDTYPE", "2");
    EXPECT_EQ(lines[0], "RECORDTYPE=2");
    Sys::SetValue(lines, "Other", "x");
    EXPECT_EQ(lines.size(), 3);
    Sys::SetValue(lines, "name", "");
    EXPECT_EQ(lines, (QStringList{"RECORDTYPE=2", "Other=x"}));
    Sys::SetValue(lines, "absent", "");
    EXPECT_EQ(lines.size(), 2);
}

} // namespace
