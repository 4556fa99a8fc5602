/*
 * Checks how TEMailAddressList splits an address header text into entries of name and address, and
 * how GetEMailAddresses renders them back. One table checks entry lists and rendered text for
 * quoted names, comments, groups and unclosed brackets. A second table probes entries with and
 * without quotes, escapes or comments. A third compares each single-entry text with the same text
 * read after a leading comma, down to null versus empty strings.
 */
#include "quillane/mail/EMailAddressList.h"

#include "MailTestLines.h"

#include <gtest/gtest.h>

#include <ostream>

// gtest calls this to print an item in failure messages, showing the name in quotes and the
// address in angle brackets.
void PrintTo(const TEMailAddressItem &item, std::ostream *out)
{
    *out << '"' << item.GetName().toStdString() << "\" <" << item.GetAddress().toStdString() << '>';
}

namespace {

// The list's entries, name and address, against the expected ones in order.
void ExpectItems(const TEMailAddressList &list, const QList<TEMailAddressItem> &items, const QString &text)
{
    // ASSERT_EQ returns only from this helper on a count mismatch, so the loop never indexes past
    // either list; the caller still goes on to its next case.
    ASSERT_EQ(list.Count(), items.size()) << text.toStdString();
    // Name and address are compared apart, so a failure shows which half differs; the input text
    // labels every failure.
    for (qsizetype i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Item(i).GetName(), items[i].GetName()) << text.toStdString();
        EXPECT_EQ(list.Item(i).GetAddress(), items[i].GetAddress()) << text.toStdString();
    }
}

} // namespace

TEST(EMailAddressList, Entries)
{
    struct Case
    {
        QString text;
        QList<TEMailAddressItem> items;
        // The text GetEMailAddresses must give, which joins entries with ", " and shows an unnamed
        // entry without brackets.
        QString rendered;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"  ,  ; ", {}, ""},
        {"a@example.com", {{"", "a@example.com"}}, "a@example.com"},
        {"Taro <taro@example.com>", {{"Taro", "taro@example.com"}}, "Taro <taro@example.com>"},
        {"\"Yamada, Taro\" <taro@example.com>, b@example.com",
         {{"Yamada, Taro", "taro@example.com"}, {"", "b@example.com"}},
         "\"Yamada, Taro\" <taro@example.com>, b@example.com"},
        {"山田 太郎 <yamada@example.jp>", {{"山田 太郎", "yamada@example.jp"}}, "山田 太郎 <yamada@example.jp>"},
        {"c@example.com (Comment, with comma)", {{"Comment, with comma", "c@example.com"}},
         "\"Comment, with comma\" <c@example.com>"},
        {"<only@example.com>", {{"", "only@example.com"}}, "only@example.com"},
        {"team: a@example.com, b@example.com;", {{"", "a@example.com"}, {"", "b@example.com"}},
         "a@example.com, b@example.com"},
        {"undisclosed-recipients:;", {}, ""},
        {"\"Quote \\\" inside\" <q@example.com>", {{"Quote \" inside", "q@example.com"}},
         "\"Quote \\\" inside\" <q@example.com>"},
        {"Broken <open@example.com", {{"Broken", "open@example.com"}}, "Broken <open@example.com>"},
    };
    for (const Case &c : cases) {
        const TEMailAddressList list(c.text);
        ExpectItems(list, c.items, c.text);
        EXPECT_EQ(list.GetEMailAddresses(), c.rendered) << c.text.toStdString();
    }
}

// Entries without quotes, escapes or comments are read by a shorter way; these are its edges,
// next to entries that hold one of those and take the full walk.
TEST(EMailAddressList, EntriesWithAndWithoutQuotesOrComments)
{
    // Only entries are checked here; rendering is covered by the table above.
    struct Case
    {
        QString text;
        QList<TEMailAddressItem> items;
    };
    const Case cases[] = {
        {"  <a@example.com>  ", {{"", "a@example.com"}}},
        {"Name\t<a@example.com>", {{"Name", "a@example.com"}}},
        {"a b@example.com", {{"", "ab@example.com"}}},
        {"Name <a@example.com> trailing", {{"Name", "a@example.com"}}},
        {"a@example.com)", {{"", "a@example.com)"}}},
        {"Name <>", {{"Name", ""}}},
        {"Name < a@example.com ", {{"Name", "a@example.com"}}},
        {"@group: x@example.com", {{"", "@group:x@example.com"}}},
        {"Taro \\ Back <t@example.com>", {{"Taro  Back", "t@example.com"}}},
        {"\"\" <e@example.com>", {{"", "e@example.com"}}},
        {"(only a comment)", {{"only a comment", ""}}},
        {"x@example.com,,\t, y@example.com", {{"", "x@example.com"}, {"", "y@example.com"}}},
    };
    for (const Case &c : cases) {
        const TEMailAddressList list(c.text);
        ExpectItems(list, c.items, c.text);
    }
}

// A text holding no quote, escape, comment, separator or colon is read as one entry without the
// walk; a comma put before it makes the walk read the same entry. Name and address come out
// alike, null or not.
TEST(EMailAddressList, SingleEntryReadAsTheWalkReadsIt)
{
    // Each text here lacks quotes, backslashes, parentheses, commas, semicolons and colons, so
    // only the leading comma added below changes how it is read.
    const QString texts[] = {
        "a@example.com", "  a@example.com\t", "a b @example.com", "   ", "\t",
        "Name <a@example.com>", " Name\t< a@example.com > ", "Name <a@example.com", "Name <", "Name <>",
        "Name <a@example.com> <b@example.com>", "N>ame <a@example.com>", "a@example.com>", "<a@example.com>",
        "  <a@example.com>", "山田 太郎 <yamada@example.jp>", "全角\u3000<a@example.com>",
        "a\u3000b@example.com", "a@example.com)",
    };
    for (const QString &text : texts) {
        const TEMailAddressList plain(text);
        // The comma adds an empty first entry, which is skipped, so both lists should hold the
        // same entries.
        const TEMailAddressList walked(QLatin1Char(',') + text);
        ASSERT_EQ(plain.Count(), walked.Count()) << text.toStdString();
        for (qsizetype i = 0; i < plain.Count(); ++i) {
            EXPECT_EQ(plain.Item(i), walked.Item(i)) << text.toStdString();
            // QString's == treats null and empty as equal, so null-ness is compared on its own.
            EXPECT_EQ(plain.Item(i).GetName().isNull(), walked.Item(i).GetName().isNull()) << text.toStdString();
            EXPECT_EQ(plain.Item(i).GetAddress().isNull(), walked.Item(i).GetAddress().isNull())
                << text.toStdString();
        }
    }
    // Each refusal, and a text with two entries, reads as before.
    const struct
    {
        // Each text holds a colon, quote, comment, backslash, semicolon or comma; "Na\me" shows
        // the backslash dropped from the name.
        QString text;
        QList<TEMailAddressItem> items;
    } refused[] = {
        {"team: a@example.com", {{"", "a@example.com"}}},
        {"\"Name\" <a@example.com>", {{"Name", "a@example.com"}}},
        {"a@example.com (Name)", {{"Name", "a@example.com"}}},
        {"Na\\me <a@example.com>", {{"Name", "a@example.com"}}},
        {"a@example.com; b@example.com", {{"", "a@example.com"}, {"", "b@example.com"}}},
        {"a@example.com, Name <b@example.com>", {{"", "a@example.com"}, {"Name", "b@example.com"}}},
    };
    // The temporary list lives until ExpectItems returns, since it is bound to the const
    // reference.
    for (const auto &c : refused)
        ExpectItems(TEMailAddressList(c.text), c.items, c.text);
}
