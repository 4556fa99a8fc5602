/*
 * Exercises the StringUtility helpers, most of them in TUtility, through table-driven gtest cases:
 * each test lists inputs with their expected outputs and loops over them, tracing the input so a
 * failure names its row. Many helpers come in QString and QByteArray forms, and the loops run both
 * forms on the same ASCII data to show they agree. The S, L and B helpers turn UTF-8 literals into
 * QString, QStringList and byte-string arrays so the tables stay compact. Later tests cover regex
 * compilation from several threads, uudecoding into a device and launching an opener with the
 * target as a single argument.
 */
#include "shared/StringUtility.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <limits>

using namespace StringUtility;
namespace U = StringUtility::TUtility;

namespace {

// Decodes the literal as UTF-8, so the Japanese and other non-ASCII literals in the tables become
// the intended QString characters.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList L(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(S(item));
    return list;
}

// Byte counterpart of L; each literal is copied only up to its first NUL, so rows that need zero
// bytes build their QByteArray with an explicit length.
TRawByteStringDynArray B(std::initializer_list<const char *> items)
{
    TRawByteStringDynArray list;
    for (const char *item : items)
        list.append(QByteArray(item));
    return list;
}

} // namespace

// ---- splitting ----

TEST(StringUtilitySplit, OneSeparatorTextAndBytesAgree)
{
    struct Case {
        const char *text;
        const char *sep;
        bool ret;
        std::initializer_list<const char *> expected;
    };
    // An empty separator leaves the text whole, an empty text still gives one empty piece, and a
    // trailing separator gives a final empty piece.
    const Case cases[] = {
        {"a,b,", ",", false, {"a", "b", ""}},
        {"a,b,", ",", true, {"a,", "b,", ""}},
        {"", ",", false, {""}},
        {",", ",", false, {"", ""}},
        {"abc", "", false, {"abc"}},
        {"abc", ",", false, {"abc"}},
        {"a::b::::c", "::", false, {"a", "b", "", "c"}},
        {"a::b", "::", true, {"a::", "b"}},
        {"aaa", "aa", false, {"", "a"}}, // the search goes on behind the separator
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(std::string(c.text) + " / " + c.sep);
        // Both forms must give the same pieces for each row; since every row is ASCII, character
        // and byte positions coincide.
        EXPECT_EQ(U::Split(S(c.text), S(c.sep), c.ret), L(c.expected));
        EXPECT_EQ(U::Split(QByteArray(c.text), QByteArray(c.sep), c.ret), B(c.expected));
        // An array of exactly one separator behaves the same.
        EXPECT_EQ(U::Split(S(c.text), QStringList{S(c.sep)}, c.ret), L(c.expected));
        EXPECT_EQ(U::Split(QByteArray(c.text), TRawByteStringDynArray{QByteArray(c.sep)}, c.ret), B(c.expected));
    }
}

TEST(StringUtilitySplit, SeveralSeparators)
{
    struct Case {
        const char *text;
        std::initializer_list<const char *> seps;
        bool ret;
        std::initializer_list<const char *> expected;
    };
    // Unlike the one-separator form, an empty text gives no pieces at all and a trailing separator
    // adds no empty last piece, while empty pieces at the front or in the middle stay, as ";;a"
    // shows.
    const Case cases[] = {
        {"", {";", ","}, false, {}},
        {"a;b,c", {";", ","}, false, {"a", "b", "c"}},
        {"a;b,", {";", ","}, false, {"a", "b"}},
        {"a;b,", {";", ","}, true, {"a;", "b,"}},
        {";;a", {";", ","}, false, {"", "", "a"}},
        // At the same position the separator that comes first in the array wins.
        {"a<>b", {"<", "<>"}, false, {"a", ">b"}},
        {"a<>b", {"<>", "<"}, false, {"a", "b"}},
        // The earliest position wins over array order.
        {"a,b;c", {";", ","}, false, {"a", "b", "c"}},
        // Empty separators never match.
        {"a,b", {"", ","}, false, {"a", "b"}},
        {"abc", {}, false, {"abc"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(c.text);
        QStringList seps;
        for (const char *s : c.seps)
            seps.append(S(s));
        EXPECT_EQ(U::Split(S(c.text), seps, c.ret), L(c.expected));
        EXPECT_EQ(U::Split(QByteArray(c.text), B(c.seps), c.ret), B(c.expected));
    }
}

TEST(StringUtilitySplit, LinesAtAnyLineEnd)
{
    struct Case {
        const char *text;
        std::initializer_list<const char *> expected;
    };
    // CR LF, a lone CR and a lone LF each end a line; a final line end adds no empty last line,
    // but every further one does, so "\n\n" gives two empty lines.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two line ends
        {"a\r\r\nb", {"a", "", "b"}}, // lone CR then CR LF
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"あ\r\nい\rう\nえ", {"あ", "い", "う", "え"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(U::SplitLine(S(c.text)), L(c.expected));
        // SplitLines is the free form and must return exactly what TUtility::SplitLine returns for
        // the same text.
        EXPECT_EQ(SplitLines(S(c.text)), L(c.expected));
        EXPECT_EQ(U::SplitLine(QByteArray(c.text)), B(c.expected));
    }
}

TEST(StringUtilitySplit, SplitRawByteStringKeepsSeparatorsOnRequest)
{
    // Unlike SplitLine, a separator at the very end here does yield a final empty piece.
    EXPECT_EQ(SplitRawByteString("a\r\nb\r\n", "\r\n", false), B({"a", "b", ""}));
    EXPECT_EQ(SplitRawByteString("a\r\nb\r\n", "\r\n", true), B({"a\r\n", "b\r\n", ""}));
    // Both arrays are built with explicit lengths so the NUL byte itself acts as the separator
    // instead of ending the literal.
    EXPECT_EQ(SplitRawByteString(QByteArray("a\0b", 3), QByteArray("\0", 1), false), B({"a", "b"}));
}

TEST(StringUtilitySplit, StreamToLinesReadsFromTheStartAndSplitsAtCrLfOnly)
{
    struct Case {
        QByteArray bytes;
        TRawByteStringDynArray expected;
    };
    // Only CR LF splits; a lone LF or CR stays inside its line, and an empty stream still gives
    // one empty line.
    const Case cases[] = {
        {"a\r\nb\r\n", B({"a", "b", ""})},
        {"a\nb\rc", B({"a\nb\rc"})},
        {"", B({""})},
        {QByteArray("\x82\xa0\r\n\x00", 5), {QByteArray("\x82\xa0"), QByteArray("\x00", 1)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // A copy is taken because QBuffer needs a non-const byte array to work on.
        QByteArray data = c.bytes;
        QBuffer buffer(&data);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        buffer.seek(buffer.size()); // the position must not matter
        EXPECT_EQ(StreamToLines(buffer), c.expected) << c.bytes.toStdString();
    }
}

// ---- searching ----

TEST(StringUtilitySearch, MultiStrPos)
{
    struct Case {
        const char *text;
        std::initializer_list<const char *> strs;
        qsizetype offset;
        qsizetype pos;
        const char *found; // nullptr: Found stays untouched
    };
    // Offsets and results are 1-based and 0 means not found. At the earliest position the first
    // matching entry in strs wins ("bc" before "b"), an offset past the end or an empty needle
    // finds nothing, and offset 0 behaves like 1.
    const Case cases[] = {
        {"abc", {"bc", "b"}, 1, 2, "bc"},
        {"abc", {"b", "bc"}, 1, 2, "b"},
        {"abc", {"c", "b"}, 1, 2, "b"},
        {"abcabc", {"a"}, 2, 4, "a"},
        {"abc", {"x", "y"}, 1, 0, nullptr},
        {"abc", {"a"}, 5, 0, nullptr},
        {"abc", {""}, 1, 0, nullptr},
        {"abc", {"a"}, 0, 1, "a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(c.text);
        QStringList strs;
        for (const char *s : c.strs)
            strs.append(S(s));
        // Seeded with a marker so the test can tell whether a failed search wrote to Found.
        QString found = QStringLiteral("untouched");
        EXPECT_EQ(U::MultiStrPos(S(c.text), strs, c.offset, found), c.pos);
        EXPECT_EQ(found, c.found ? S(c.found) : QStringLiteral("untouched"));

        QByteArray foundBytes = "untouched";
        EXPECT_EQ(U::MultiStrPos(QByteArray(c.text), B(c.strs), c.offset, foundBytes), c.pos);
        EXPECT_EQ(foundBytes, c.found ? QByteArray(c.found) : QByteArray("untouched"));
    }
}

TEST(StringUtilitySearch, PositionsAndCounts)
{
    struct Case {
        const char *sub;
        const char *text;
        qsizetype offset;
        qsizetype posEx;
        qsizetype right;
        qsizetype count;
    };
    // posEx is the 1-based match position searched from offset, right the 1-based start of the
    // last match, and count the number of non-overlapping matches. Example: "aa" in "aaaa" starts
    // last at 3 but counts 2, and from offset 2 the next match is at 2.
    const Case cases[] = {
        {"aa", "aaa", 1, 1, 2, 1},
        {"aa", "aaaa", 2, 2, 3, 2},
        {"b", "abcb", 3, 4, 4, 2},
        {"b", "abcb", 5, 0, 4, 2},
        {"x", "abc", 1, 0, 0, 0},
        {"", "abc", 1, 0, 0, 0},
        {"abcd", "abc", 1, 0, 0, 0},
        {"abc", "abc", 1, 1, 1, 1},
        {"a", "", 1, 0, 0, 0},
        {"い", "あいうい", 1, 2, 4, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(std::string(c.sub) + " in " + c.text);
        EXPECT_EQ(U::PosEx(S(c.sub), S(c.text), c.offset), c.posEx);
        EXPECT_EQ(U::RightPos(S(c.sub), S(c.text)), c.right);
        // RPos takes text and substring in the opposite order from RightPos but must give the same
        // position.
        EXPECT_EQ(U::RPos(S(c.text), S(c.sub)), c.right);
        EXPECT_EQ(U::CountString(S(c.text), S(c.sub)), c.count);
        if (QByteArray(c.text).size() == S(c.text).size()) { // ASCII: byte positions agree
            EXPECT_EQ(U::PosEx(QByteArray(c.sub), QByteArray(c.text), c.offset), c.posEx);
            EXPECT_EQ(U::CountString(QByteArray(c.text), QByteArray(c.sub)), c.count);
        }
    }
}

TEST(StringUtilitySearch, CheckReturn)
{
    struct Case {
        const char *text;
        TReturnCode expected;
    };
    // Empty text and text without any line end default to IS_RETURN_CRLF, and so does a tie
    // between lone CR and lone LF; otherwise the most frequent kind wins, with the tie rules noted
    // on the rows.
    const Case cases[] = {
        {"", IS_RETURN_CRLF},
        {"abc", IS_RETURN_CRLF},
        {"a\r\nb\r\n", IS_RETURN_CRLF},
        {"a\nb\n", IS_RETURN_LF},
        {"a\rb\r", IS_RETURN_CR},
        {"a\r\nb\n", IS_RETURN_LF},       // one each: LF wins a tie with CR LF
        {"a\r\nb\r", IS_RETURN_CR},       // one each: CR wins a tie with CR LF
        {"a\rb\n", IS_RETURN_CRLF},       // CR and LF tie: neither is more than the other
        {"a\r\nb\r\nc\n", IS_RETURN_CRLF},
        {"a\nb\nc\r\nd\r", IS_RETURN_LF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(U::CheckReturn(S(c.text)), c.expected);
        EXPECT_EQ(U::CheckReturn(QByteArray(c.text)), c.expected);
    }
}

TEST(StringUtilitySearch, GetRangeText)
{
    struct Case {
        const char *text;
        const char *from;
        const char *to;
        const char *expected;
    };
    // The result is the text between the first FromStr and the first ToStr behind it, and an empty
    // marker acts as a missing one. Example: "ab" with FromStr "ab" and no ToStr keeps the end,
    // which is empty.
    const Case cases[] = {
        {"<b>bold</b>", "<b>", "</b>", "bold"},
        {"x[a]y[b]", "[", "]", "a"},
        {"abc", "", "", "abc"},
        {"abc", "x", "c", "ab"},   // missing FromStr keeps the beginning
        {"abc", "a", "x", "bc"},   // missing ToStr keeps the end
        {"a]b[c", "[", "]", "c"},  // ToStr is looked for behind FromStr only
        {"", "a", "b", ""},
        {"ab", "ab", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(U::GetRangeText(S(c.text), S(c.from), S(c.to)), S(c.expected));
    }
}

// ---- joining and lists ----

TEST(StringUtilityJoin, ListsArraysAndEnumerators)
{
    EXPECT_EQ(U::Join(L({"a", "b", "c"}), S(", ")), S("a, b, c"));
    EXPECT_EQ(U::Join(QStringList(), S(",")), QString());
    // A list holding one empty string joins to an empty result, just as an empty list does.
    EXPECT_EQ(U::Join(L({""}), S(",")), QString());
    EXPECT_EQ(U::Join(B({"a", "", "c"}), QByteArray("\r\n")), QByteArray("a\r\n\r\nc"));

    TRawByteStringDynArray source = B({"x", "y"});
    const auto enumerator = TRawByteStringsEnumerator::Create(source);
    source[0] = "changed"; // the enumerator holds its own copy
    EXPECT_EQ(U::Join(*enumerator, QByteArray("-")), QByteArray("x-y"));
    EXPECT_EQ(U::Join(*TRawByteStringsEnumerator::Create({}), QByteArray("-")), QByteArray());

    std::vector<QString> items{S("a"), S("b"), S("c"), S("d")};
    EXPECT_EQ(JoinStrings(items, S(" ")), S("a b c d"));
    // The iterator form joins the half-open range, here the second and third items, and an empty
    // range gives an empty string.
    EXPECT_EQ(JoinStrings(items.cbegin() + 1, items.cbegin() + 3, S("/")), S("b/c"));
    EXPECT_EQ(JoinStrings(items.cbegin(), items.cbegin(), S("/")), QString());
    EXPECT_EQ(JoinStrings(std::vector<QString>{}, S(" ")), QString());
    // Empty items still get their separators on both sides, so "a", "" and "c" become "a, , c".
    EXPECT_EQ(JoinStrings(QStringList{S("a"), S(""), S("c")}, S(", ")), S("a, , c"));
    EXPECT_EQ(JoinStrings(QStringList{}, S(",")), QString());
}

TEST(StringUtilityJoin, EnumeratorWalk)
{
    TRawByteStringsEnumerator e(B({"a", "b"}));
    EXPECT_EQ(e.Current(), QByteArray()); // before the first MoveNext
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.Current(), QByteArray("a"));
    ASSERT_TRUE(e.MoveNext());
    EXPECT_EQ(e.GetCurrent(), QByteArray("b"));
    // Once past the end, MoveNext keeps returning false and Current goes back to an empty byte
    // string.
    EXPECT_FALSE(e.MoveNext());
    EXPECT_FALSE(e.MoveNext());
    EXPECT_EQ(e.Current(), QByteArray());
}

TEST(StringUtilityJoin, ListHelpers)
{
    QStringList list = L({"a"});
    U::AddStringsFromStringDynArray(list, L({"b", "c"}));
    EXPECT_EQ(list, L({"a", "b", "c"}));
    EXPECT_EQ(U::StringsToStringDynArray(list), list);
    EXPECT_EQ(U::GetStringArrayFromStringList(list), list);
    EXPECT_EQ(U::StringDynArrayToStrings(list), list);

    U::StringListSwap(list, 0, 2);
    EXPECT_EQ(list, L({"c", "b", "a"}));
    // Both indices are checked against the list bounds, and EStringListError is thrown before
    // anything moves, so the list stays as it was.
    EXPECT_THROW(U::StringListSwap(list, 0, 3), EStringListError);
    EXPECT_THROW(U::StringListSwap(list, -1, 0), EStringListError);
    EXPECT_EQ(list, L({"c", "b", "a"}));

    EXPECT_TRUE(U::Has({1, 5, -3}, -3));
    EXPECT_FALSE(U::Has({1, 5, -3}, 3));
    EXPECT_FALSE(U::Has({}, 0));
}

// ---- regular expressions ----

TEST(StringUtilityRegex, GetRegexText)
{
    struct Case {
        const char *text;
        const char *pattern;
        const char *expected;
    };
    // The result is the first capture group of the first match; no match, no group or a group that
    // took no part all give an empty string.
    const Case cases[] = {
        {"order 123-45", R"((\d+)-(\d+))", "123"},
        {"abc", "b", ""},                      // matches but has no group
        {"abc", "(x)", ""},
        {"", "(.*)", ""},
        {"abc", "", ""},
        {"ab", "(x)?b", ""},                   // group 1 took no part in the match
        {"１２３ 45", R"((\d+))", "45"},        // \d is ASCII only
        {"text/plain; charset=\"iso-2022-jp\"", R"re(charset="?([-_\w]+)"?)re", "iso-2022-jp"},
        {"ご注文番号  123-abc 9", "ご注文番号 +([^ ]+)", "123-abc"},
        {"商品名 (A1)(B2)", R"(.*\(([^\(]*)\)$)", "B2"},
        {"商品名", R"(.*\(([^\(]*)\)$)", ""},
        {"12-34-5678", R"((\d+)$)", "5678"},
        {"合計 　1234 円", R"(.*合計[^\d]+(\d+)\s*円)", "1234"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(U::GetRegexText(S(c.text), S(c.pattern)), S(c.expected));
    }
    // Matching is case-sensitive unless options are passed, so "(b)" misses "ABC" until
    // CaseInsensitiveOption is given.
    EXPECT_EQ(U::GetRegexText(S("ABC"), S("(b)")), QString());
    EXPECT_EQ(U::GetRegexText(S("ABC"), S("(b)"), QRegularExpression::CaseInsensitiveOption), S("B"));
}

TEST(StringUtilityRegex, GroupLists)
{
    struct Case {
        const char *text;
        const char *pattern;
        std::initializer_list<const char *> expected;
    };
    // Lists capture groups 1..n of the first match; a group that took no part but lies between
    // groups that did gives an empty entry, as in "(a)(b)?(c)" on "ac".
    const Case cases[] = {
        {"ご注文日    2010-05-06 07:08:09", R"(ご注文日 +(\d+)\D+(\d+)\D+(\d+)\D+(\d+)\D+(\d+)\D+(\d+)\D*)",
         {"2010", "05", "06", "07", "08", "09"}},
        {"(ラッピング:赤いリボン)", R"(^\(([^:]+):(.+)\))", {"ラッピング", "赤いリボン"}},
        {"123-4567-89012abc", R"(\A(\d+-\d+-)(\d+)([^\d].*)\Z)", {"123-4567-", "89012", "abc"}},
        {"abc", "b", {}},
        {"abc", "(x)", {}},
        {"", "(a)", {}},
        {"abc", "", {}},
        {"ac", "(a)(b)?(c)", {"a", "", "c"}},
        {"a", "(a)(b)?", {"a"}}, // groups behind the last one that took part are not listed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(U::GetRegexTextList(S(c.text), S(c.pattern)), L(c.expected));
        const QStringList expected = L(c.expected);
        // GetRegexTextVector must return the same groups as GetRegexTextList, only as a
        // std::vector.
        EXPECT_EQ(GetRegexTextVector(S(c.text), S(c.pattern)),
                  std::vector<QString>(expected.cbegin(), expected.cend()));
    }
}

TEST(StringUtilityRegex, InvalidPatterns)
{
    // Each of these fails to compile: an unclosed group, an unclosed class, a reversed repeat
    // range and a quantifier with nothing before it.
    const char *invalid[] = {"(", "[a-", "a{2,1}", "*"};
    for (const char *pattern : invalid) {
        SCOPED_TRACE(pattern);
        EXPECT_FALSE(U::ValidateRegexp(S(pattern)));
        EXPECT_THROW(U::GetRegexText(S("text"), S(pattern)), ERegularExpressionError);
        EXPECT_THROW(U::GetRegexTextList(S("text"), S(pattern)), ERegularExpressionError);
        EXPECT_THROW(U::IsMatchRegex(S("text"), S(pattern)), ERegularExpressionError);
        EXPECT_THROW(GetRegexTextVector(S("text"), S(pattern)), ERegularExpressionError);
        // Asking twice fails the same way: a bad pattern is never kept as compiled.
        EXPECT_FALSE(U::ValidateRegexp(S(pattern)));
    }
    EXPECT_TRUE(U::ValidateRegexp(S(R"((\d+)-\w)")));
    // The empty pattern compiles and matches, although GetRegexText with it yields empty because
    // it has no group.
    EXPECT_TRUE(U::ValidateRegexp(S("")));
    EXPECT_TRUE(U::IsMatchRegex(S("abc"), S("^a.c$")));
    EXPECT_FALSE(U::IsMatchRegex(S("abc"), S("^b")));
}

TEST(StringUtilityRegex, IsUrl)
{
    struct Case {
        const char *text;
        bool expected;
    };
    // Only http or https followed by "://" and at least one more character count, and the whole
    // string must match, so a blank, a leading space or a non-ASCII host rejects it.
    const Case cases[] = {
        {"http://example.com/", true},
        {"https://example.com/a?b=c&d=%20#top", true},
        {"https://user@host:8080/~x/(y)*!'", true},
        {"ftp://example.com/", false},
        {"http:/example.com", false},
        {"http://", false},
        {"http://exa mple.com", false},
        {"http://例え.jp", false},
        {" http://example.com", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(U::IsUrl(S(c.text)), c.expected) << c.text;
}

TEST(StringUtilityRegex, DeleteBlankLine)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    // Removes empty lines by keeping only the first line end of each run of CR LF and LF ends;
    // "a\r\n\r\n\r\nb" keeps a single CR LF.
    const Case cases[] = {
        {"", ""},
        {"a\r\n\r\n\r\nb", "a\r\nb"},
        {"a\n\n\nb\n", "a\nb\n"},
        {"a\n\r\n\nb", "a\nb"},       // a run keeps its first line end
        {"a\r\n\nb", "a\r\nb"},
        {"a\r\rb", "a\r\rb"},          // lone CRs are not line ends here
        {"a\r\nb", "a\r\nb"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(U::DeleteBlankLine(S(c.text)), S(c.expected));
    }
}

TEST(StringUtilityRegex, ToCommaText)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    // Commas go in every third digit from the right of each ASCII digit run while signs and other
    // characters stay, so "1234567" becomes "1,234,567" and "-999" is left as it is.
    const Case cases[] = {
        {"", ""},
        {"0", "0"},
        {"999", "999"},
        {"1000", "1,000"},
        {"1234567", "1,234,567"},
        {"-1000", "-1,000"},
        {"-999", "-999"},
        {"+1234567890", "+1,234,567,890"},
        {"2147483647", "2,147,483,647"},
        {"1234.5678", "1,234.5,678"}, // every digit run is grouped, decimals too
        {"価格 12345 円 と 6789 円", "価格 12,345 円 と 6,789 円"},
        {"１２３４", "１２３４"},      // full-width digits are not \d
        {"abc", "abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(U::ToCommaText(S(c.text)), S(c.expected));
    }
}

TEST(StringUtilityRegex, CompiledPatternsAreSharedBetweenThreads)
{
    std::vector<QThread *> threads;
    std::atomic<int> failures{0};
    // Four threads each run 300 lookups over 40 patterns of their own, t * 1000 keeping the sets
    // apart, so compiled patterns are requested and created from several threads at once; every
    // wrong capture counts as a failure.
    for (int t = 0; t < 4; ++t) {
        threads.push_back(QThread::create([t, &failures] {
            for (int i = 0; i < 300; ++i) {
                // Example: t = 1 and i = 45 give pattern "(\d+)x1005" and text "45x1005", whose
                // first group must be "45".
                const QString pattern = QStringLiteral("(\\d+)x%1").arg(i % 40 + t * 1000);
                const QString text = QStringLiteral("%1x%2").arg(i).arg(i % 40 + t * 1000);
                if (U::GetRegexText(text, pattern) != QString::number(i))
                    ++failures;
            }
        }));
        threads.back()->start();
    }
    // Each thread is waited for before it is deleted, since destroying a QThread that still runs
    // is not allowed.
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(failures.load(), 0);
}

// ---- other text helpers ----

TEST(StringUtilityText, QuotesAndTrimming)
{
    EXPECT_EQ(U::DequotedStr(S("\"\"\""), QLatin1Char('"')), QString());
    EXPECT_EQ(U::DequotedStr(S("\"\"word\"\""), QLatin1Char('"')), S("word"));
    EXPECT_EQ(U::DequotedStr(S("\"a\"b\""), QLatin1Char('"')), S("a\"b"));
    EXPECT_EQ(U::DequotedStr(S("'x'"), QLatin1Char('"')), S("'x'"));
    EXPECT_EQ(U::DequotedStr(QString(), QLatin1Char('"')), QString());

    struct Extract {
        const char *src;
        const char *expected;
    };
    // ExtractQuoted reads from an opening quote up to the next lone quote and turns a doubled
    // quote into one; without an opening quote the result is empty, and without a closing quote
    // the rest of the text is kept.
    const Extract extracts[] = {
        {"\"abc\"def", "abc"},
        {"\"a\"\"b\"", "a\"b"},
        {"\"open", "open"},
        {"abc\"", ""},
        {"", ""},
        {"\"\"", ""},
    };
    for (const Extract &c : extracts)
        EXPECT_EQ(U::ExtractQuoted(S(c.src), QLatin1Char('"')), S(c.expected)) << c.src;

    struct Trim {
        QString text;
        QString both;
        QString left;
        QString right;
    };
    // Trim drops characters up to U+0020 and the ideographic space U+3000 but keeps the no-break
    // space U+00A0, as the second row shows; text made only of such blanks trims to empty.
    const Trim trims[] = {
        {S("\u3000a b\t"), S("a b"), S("a b\t"), S("\u3000a b")},
        {S(" \u00a0a\u00a0"), S("\u00a0a\u00a0"), S("\u00a0a\u00a0"), S(" \u00a0a\u00a0")},
        {S("\x01\x1f\x20x\r\n"), S("x"), S("x\r\n"), S("\x01\x1f\x20x")},
        {S(" \u3000 "), QString(), QString(), QString()},
        {QString(), QString(), QString(), QString()},
    };
    for (const Trim &c : trims) {
        EXPECT_EQ(U::Trim(c.text), c.both) << c.text.toStdString();
        EXPECT_EQ(U::TrimLeft(c.text), c.left) << c.text.toStdString();
        EXPECT_EQ(U::TrimRight(c.text), c.right) << c.text.toStdString();
    }
}

TEST(StringUtilityText, LineEndHelpers)
{
    struct Case {
        const char *text;
        const char *trimMultiLine;
        const char *deleteReturn;
        const char *deleteLastReturn;
        const char *br;
    };
    // TrimMultiLine trims each line and keeps its line end, DeleteReturn drops every CR and LF,
    // DeleteLastReturn drops only a trailing run, and Crlf2Br turns each CR LF, lone CR and lone
    // LF into one "<br />", giving three in the second row.
    const Case cases[] = {
        {" a \r\n\tb\u3000\n", "a\r\nb\n", " a \tb\u3000", " a \r\n\tb\u3000", " a <br />\tb\u3000<br />"},
        {"a\n\r\r\n", "a\n\r\r\n", "a", "a", "a<br /><br /><br />"},
        {"  ", "", "  ", "  ", "  "},
        {"", "", "", "", ""},
        {"\r\nx", "\r\nx", "x", "\r\nx", "<br />x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(U::TrimMultiLine(S(c.text)), S(c.trimMultiLine));
        EXPECT_EQ(U::DeleteReturn(S(c.text)), S(c.deleteReturn));
        EXPECT_EQ(U::DeleteLastReturn(S(c.text)), S(c.deleteLastReturn));
        EXPECT_EQ(U::Crlf2Br(S(c.text)), S(c.br));
    }
}

TEST(StringUtilityText, RemoveHtmlTag)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"<p>Hello <b>world</b></p>", "Hello world"},
        {"no tags", "no tags"},
        {"", ""},
        {"a<b<c>d>e", "ad>e"},          // a tag runs to the first ">" behind its "<"
        {"1 < 2", "1 < 2"},             // a "<" without ">" behind it ends the work
        {"<b>x</b> 1 < 2", "x 1 < 2"},
        {"a > b <i>c</i>", "a > b c"},  // a ">" in front of every "<" stays
        {"x<", "x<"},
        {"<>", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(U::RemoveHtmlTag(S(c.text)), S(c.expected));
    }
}

TEST(StringUtilityText, CapitalizeAndIsInt)
{
    struct Cap {
        const char *text;
        const char *expected;
    };
    const Cap caps[] = {
        {"hELLO wORLD", "Hello world"},
        {"ÉCOLE", "école"}, // lower-cased, but only an ASCII first letter is raised
        {"1ABC", "1abc"},
        {"", ""},
        {"x", "X"},
    };
    for (const Cap &c : caps)
        EXPECT_EQ(U::Capitalize(S(c.text)), S(c.expected)) << c.text;

    struct Int {
        const char *text;
        bool expected;
    };
    // Only a non-empty run of ASCII digits passes: no sign, blank, decimal point or full-width
    // digit, and no length limit, as the 22-digit row shows.
    const Int ints[] = {
        {"", false}, {"007", true}, {"-7", false}, {"+7", false}, {"1.0", false},
        {" 1", false}, {"１２", false}, {"1234567890123456789012", true},
    };
    for (const Int &c : ints)
        EXPECT_EQ(U::IsInt(S(c.text)), c.expected) << c.text;
}

TEST(StringUtilityText, ToZenkakuExamples)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    // Half-width katakana and punctuation become full-width, a following voiced or semi-voiced
    // mark merges into one letter where such a letter exists, and all other characters pass
    // through unchanged.
    const Case cases[] = {
        {"ｶﾞｷﾞｸﾞｹﾞｺﾞ", "ガギグゲゴ"},
        {"ﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ", "ダヂヅデド"},
        {"ﾊﾞﾋﾟﾌﾞﾍﾟﾎﾞ", "バピブペボ"},
        {"ｳﾞｧｲｵﾘﾝ", "ヴァイオリン"},
        {"ｱﾞﾏﾟﾟ", "ア゛マ゜゜"},           // no voiced form: letter and sound mark
        {"｡｢｣､･ｰ", "。「」、・ー"},
        {"ｯﾃｨｰ ABC 123 漢字ガ", "ッティー ABC 123 漢字ガ"},
        {"ﾞｶ", "゛カ"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(U::ToZenkaku(S(c.text)), S(c.expected));
    }
}

TEST(StringUtilityText, ToZenkakuAgreesWithCompatibilityForms)
{
    // Every half-width form and every voiced pair the table knows has the same full-width form as
    // the compatibility decomposition (composed); the sound marks map to the spacing marks. The
    // table has 26 pairs: ｦﾞ and ﾜﾞ are not among them and stay a letter and a mark.
    int pairs = 0;
    // Walks the whole half-width block U+FF61..U+FF9F; the two sound marks on their own must
    // become the spacing marks, and every other character must become its NFKC form.
    for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) {
        const QString single(QChar{c});
        const QString expected = c == 0xFF9E ? S("゛") : c == 0xFF9F ? S("゜")
                                                                   : single.normalized(QString::NormalizationForm_KC);
        EXPECT_EQ(U::ToZenkaku(single), expected) << int(c);
        for (char16_t mark : {char16_t(0xFF9E), char16_t(0xFF9F)}) {
            const QString pair = single + QChar{mark};
            const QString composed = pair.normalized(QString::NormalizationForm_KC);
            const QString got = U::ToZenkaku(pair);
            // A pair that NFKC composes into one character is one of the table's pairs, apart from
            // U+FF66 and U+FF9C. In every other case ToZenkaku must return two characters that
            // start with the letter's own full-width form.
            if (composed.size() == 1 && c != 0xFF66 && c != 0xFF9C) {
                EXPECT_EQ(got, composed) << int(c) << " " << int(mark);
                ++pairs;
            } else {
                EXPECT_EQ(got.size(), 2) << int(c) << " " << int(mark);
                EXPECT_EQ(got.at(0), expected.at(0)) << int(c) << " " << int(mark);
            }
        }
    }
    EXPECT_EQ(pairs, 26);
}

// ---- free helpers ----

TEST(StringUtilityFree, SubString)
{
    struct Case {
        const char *text;
        qsizetype start;
        qsizetype count;
        const char *expected;
    };
    // Start is 1-based. A start below 1 moves to 1 without shortening the count (-5 with count 2
    // gives "ab"), a start past the end or a count of 0 or less gives empty, and a count past the
    // end is clipped, even the largest qsizetype, which must not overflow.
    const Case cases[] = {
        {"abcdef", 1, 3, "abc"},
        {"abcdef", 0, 3, "abc"},
        {"abcdef", -5, 2, "ab"},
        {"abcdef", 4, 10, "def"},
        {"abcdef", 6, 1, "f"},
        {"abcdef", 7, 1, ""},
        {"abcdef", 2, 0, ""},
        {"abcdef", 2, -1, ""},
        {"abcdef", 3, std::numeric_limits<qsizetype>::max(), "cdef"},
        {"", 1, 1, ""},
        {"あいう", 2, 1, "い"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.start) + " " + std::to_string(c.count));
        EXPECT_EQ(SubString(S(c.text), c.start, c.count), S(c.expected));
    }
}

TEST(StringUtilityFree, UUDecode)
{
    // all45 holds the bytes 0..44 and high the bytes 200..244, each exactly one full 45-byte line.
    QByteArray all45;
    for (int i = 0; i < 45; ++i)
        all45.append(char(i));
    QByteArray high;
    for (int i = 200; i < 245; ++i)
        high.append(char(i));

    struct Case {
        QByteArray source;
        QByteArray expected;
    };
    // Each line's first character gives its byte count. The rows show that blanks, backticks and
    // missing trailing characters decode alike, that several lines with CR LF or LF ends decode
    // one after another, and that a zero-length line or an empty source adds nothing.
    const Case cases[] = {
        {"#0V%T", "Cat"},
        {"\"86( ", "ab"},
        {"\"86(", "ab"},                      // trailing blank stripped in transit
        {"$        ", QByteArray(4, '\0')},
        {"$", QByteArray(4, '\0')},
        {"$````````", QByteArray(4, '\0')},
        {"M  $\" P0%!@<(\"0H+# T.#Q 1$A,4%187&!D:&QP='A\\@(2(C)\"4F)R@I*BLL", all45},
        {"M``$\"`P0%!@<(\"0H+#`T.#Q`1$A,4%187&!D:&QP='A\\@(2(C)\"4F)R@I*BLL", all45},
        {"MR,G*R\\S-SL_0T=+3U-76U]C9VMO<W=[?X.'BX^3EYN?HZ>KK[.WN[_#Q\\O/T", high},
        {"#0V%T\r\n#0V%T\n", "CatCat"},
        {"`", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.source));
        SCOPED_TRACE(c.source.toStdString());
        QByteArray data = "head:";
        QBuffer buffer(&data);
        ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
        // Positioned at the end so the decoded bytes land behind "head:" instead of overwriting
        // it.
        buffer.seek(data.size());
        UUDecode(buffer, c.source);
        EXPECT_EQ(data, QByteArray("head:") + c.expected);
    }
}

TEST(StringUtilityFree, UUDecodeReportsAFailedWrite)
{
    QByteArray data;
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The buffer is opened read-only, so the write fails and UUDecode must report it by throwing
    // EStreamError.
    EXPECT_THROW(UUDecode(buffer, "#0V%T"), EStreamError);
}

TEST(StringUtilityFree, ShellOpenPassesTheTargetAsOneArgument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("args.txt"));
    const QString script = dir.filePath(QStringLiteral("opener.sh"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes the argument count and then each argument, each followed by "|", into
        // a temporary file and then moves that file into place, so the test never reads a
        // half-written result.
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"%1.tmp\"\nmv \"%1.tmp\" \"%1\"\n")
                       .arg(out)
                       .toUtf8());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    struct Case {
        QString target;
        QString received;
    };
    // Each target carries shell syntax or starts with a dash; the opener must receive exactly one
    // argument holding the target verbatim, except that a target starting with "-" arrives with
    // "./" in front.
    const Case cases[] = {
        {S("https://example.com/a?b=1&c=$(touch injected)"), S("1|https://example.com/a?b=1&c=$(touch injected)|")},
        {S("/tmp/注文 一覧.html; touch injected"), S("1|/tmp/注文 一覧.html; touch injected|")},
        {S("-help.html"), S("1|./-help.html|")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.target));
        QFile::remove(out);
        ShellOpen(c.target, script);
        QElapsedTimer timer;
        timer.start();
        // ShellOpen may return before the opener has run, so the test polls for the output file
        // for up to ten seconds.
        while (!QFile::exists(out) && timer.elapsed() < 10000)
            QThread::msleep(20);
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.target.toStdString();
        EXPECT_EQ(QString::fromUtf8(file.readAll()), c.received);
    }
    // No file named injected may appear, either in the temporary directory or in the working
    // directory, which shows that no part of a target ran as a command.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("injected"))));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("injected"))));
}
