/*
 * Checks TUidl, which keeps a list of unique-ids for each account key, along with pending
 * deletions and retrieve-failure counts per key, and stores them all in one ini section. Lists
 * given to SetUidl come back sorted with exact repeats dropped. In that order letters compare
 * without case first, and an upper-case letter comes before its lower-case twin. Add builds an
 * unsorted list when the key is new. SaveToIni erases the section before writing and escapes keys
 * the ini format cannot hold as names. LoadFromIni replaces all memory with what the section
 * holds, so a save followed by a load is checked with Equals.
 */
#include "quillane/receive/Uidl.h"

#include "ReceiveTestSupport.h"
#include "shared/IniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using MailReceiver::TUidl;
using MailReceiver::TUidlList;

namespace {

// kKey holds an "@", so it is written under its own name; kSection is the section every save and
// load here uses.
const QString kKey = QStringLiteral("shop@pop.example.jp");
const QString kSection = QStringLiteral("POP3_UIDL");

TEST(UidlTest, SetUidlSortsAndDropsExactRepeatsOnly)
{
    TUidl uidl;
    // A key never set has no list at all, so GetUidl returns null rather than an empty list; later
    // tests use this to tell an unknown account from a known one with no UIDLs.
    EXPECT_EQ(uidl.GetUidl(kKey), nullptr);
    // Five inputs with "a" twice give four entries; "A" precedes "a", and both precede "b".
    uidl.SetUidl(kKey, QStringList{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("c"),
                                   QStringLiteral("a")});
    ASSERT_NE(uidl.GetUidl(kKey), nullptr);
    // Unique-ids are case-sensitive: A and a are two mails.
    EXPECT_EQ(uidl.GetUidl(kKey)->Strings(), QStringList({"A", "a", "b", "c"}));

    // A second SetUidl on the same key replaces the whole list, and a std::vector is taken as well
    // as a QStringList; "Z" lands between "y" and "z" because case is only a tie-breaker.
    uidl.SetUidl(kKey, std::vector<QString>{QStringLiteral("Z"), QStringLiteral("y"), QStringLiteral("z")});
    EXPECT_EQ(uidl.GetUidl(kKey)->Strings(), QStringList({"y", "Z", "z"})) << "the old list is replaced";
    // Contains matches exactly, so "Y" is not found though "y" is.
    EXPECT_TRUE(uidl.GetUidl(kKey)->Contains(QStringLiteral("y")));
    EXPECT_FALSE(uidl.GetUidl(kKey)->Contains(QStringLiteral("Y")));
    EXPECT_FALSE(uidl.GetUidl(kKey)->Contains(QStringLiteral("x")));
    EXPECT_EQ(uidl.GetUidl(QStringLiteral("SHOP@pop.example.jp")), nullptr) << "keys compare exactly";
}

TEST(UidlTest, ManyUidlsStayOrderedAndFindable)
{
    QStringList given;
    // Counting down from 999 gives ids in reverse order with the lower and upper twins
    // interleaved, so the sort has real work to do.
    for (int i = 999; i >= 0; --i)
        given << QStringLiteral("uid%1").arg(i, 4, 10, QLatin1Char('0')) << QStringLiteral("UID%1").arg(i, 4, 10, QLatin1Char('0'));
    TUidl uidl;
    // given + given repeats every id, so 4000 inputs collapse to 2000 distinct ids.
    uidl.SetUidl(kKey, given + given);
    const TUidlList &list = *uidl.GetUidl(kKey);
    ASSERT_EQ(list.Count(), 2000);
    for (qsizetype i = 0; i < 1000; ++i) {
        const QString upper = QStringLiteral("UID%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString lower = QStringLiteral("uid%1").arg(i, 4, 10, QLatin1Char('0'));
        // For each number the upper-case id comes first; for example i=1 puts "UID0001" at 2 and
        // "uid0001" at 3.
        EXPECT_EQ(list[2 * i], upper);
        EXPECT_EQ(list[2 * i + 1], lower);
        EXPECT_EQ(list.IndexOf(upper), 2 * i);
        EXPECT_EQ(list.IndexOf(lower), 2 * i + 1);
    }
    // A mixed-case id matches neither twin and yields -1.
    EXPECT_EQ(list.IndexOf(QStringLiteral("Uid0001")), -1);
}

TEST(UidlTest, AddMakesAPlainList)
{
    TUidl uidl;
    // Add on a key with no list creates an unsorted list that keeps insertion order and repeats,
    // giving b, a, b.
    uidl.Add(kKey, QStringLiteral("b"));
    uidl.Add(kKey, QStringLiteral("a"));
    uidl.Add(kKey, QStringLiteral("b"));
    EXPECT_FALSE(uidl.GetUidl(kKey)->Sorted());
    EXPECT_EQ(uidl.GetUidl(kKey)->Strings(), QStringList({"b", "a", "b"}));
    EXPECT_EQ(uidl.GetUidl(kKey)->IndexOf(QStringLiteral("a")), 1);
    EXPECT_EQ(uidl.GetUidl(kKey)->IndexOf(QStringLiteral("A")), -1);

    // Add on a list made by SetUidl inserts each id at its sorted place and skips an exact repeat:
    // adding a, B, b to {b} gives a, B, b.
    uidl.SetUidl(QStringLiteral("k2"), QStringList{QStringLiteral("b")});
    uidl.Add(QStringLiteral("k2"), QStringLiteral("a"));
    uidl.Add(QStringLiteral("k2"), QStringLiteral("B"));
    uidl.Add(QStringLiteral("k2"), QStringLiteral("b"));
    EXPECT_EQ(uidl.GetUidl(QStringLiteral("k2"))->Strings(), QStringList({"a", "B", "b"})) << "a stored list stays sorted";
}

TEST(UidlTest, CopiesAreDeepAndEqualityIsExact)
{
    TUidl uidl;
    uidl.SetUidl(kKey, QStringList{QStringLiteral("a1"), QStringLiteral("b2")});
    // An empty list still makes "k2" a known key, and Equals below counts it.
    uidl.SetUidl(QStringLiteral("k2"), QStringList());
    TUidl copy(uidl);
    EXPECT_TRUE(copy.Equals(uidl));
    // The addresses differ, so the copy holds its own list objects and changing one TUidl leaves
    // the other as it was.
    EXPECT_NE(copy.GetUidl(kKey), uidl.GetUidl(kKey));
    EXPECT_TRUE(copy.GetUidl(kKey)->Sorted()) << "the copy keeps the ordering rules";

    // Changing only the case of one id makes the two unequal, while the source keeps its own
    // lower-case list.
    copy.SetUidl(kKey, QStringList{QStringLiteral("A1"), QStringLiteral("b2")});
    EXPECT_FALSE(copy.Equals(uidl)) << "letter case of one UIDL";
    EXPECT_EQ(uidl.GetUidl(kKey)->Strings(), QStringList({"a1", "b2"}));

    TUidl assigned;
    assigned.Add(QStringLiteral("gone"), QStringLiteral("x"));
    // Assignment drops what the target held before, so "gone" no longer exists.
    assigned = uidl;
    EXPECT_TRUE(assigned.Equals(uidl));
    EXPECT_EQ(assigned.GetUidl(QStringLiteral("gone")), nullptr);

    TUidl fewer;
    fewer.SetUidl(kKey, QStringList{QStringLiteral("a1"), QStringLiteral("b2")});
    // fewer lacks only the empty "k2" list, and Equals fails in both directions, so a key with no
    // ids still counts.
    EXPECT_FALSE(fewer.Equals(uidl));
    EXPECT_FALSE(uidl.Equals(fewer));

    uidl.Init();
    EXPECT_TRUE(uidl.GetUidl().empty());
}

TEST(UidlTest, CompactKeepsListedAccounts)
{
    TUidl uidl;
    uidl.SetUidl(QStringLiteral("a@h"), QStringList{QStringLiteral("1")});
    uidl.SetUidl(QStringLiteral("b@h"), QStringList{QStringLiteral("2")});
    uidl.SetUidl(QStringLiteral("c@h"), QStringList{QStringLiteral("3")});
    // Compact drops "b@h" because it is not listed, and it does not create the listed but missing
    // "x@h", so two keys remain.
    uidl.Compact(QStringList{QStringLiteral("c@h"), QStringLiteral("a@h"), QStringLiteral("x@h")});
    EXPECT_EQ(uidl.GetUidl().size(), 2u);
    EXPECT_NE(uidl.GetUidl(QStringLiteral("a@h")), nullptr);
    EXPECT_EQ(uidl.GetUidl(QStringLiteral("b@h")), nullptr);
}

TEST(UidlTest, StoredFormRoundTrip)
{
    TUidl uidl;
    // Ids holding a comma, a blank or a double quote are written quoted with the quote doubled,
    // while "plain" is written bare.
    uidl.SetUidl(kKey, QStringList{QStringLiteral("a,b"), QStringLiteral("c d"), QStringLiteral("q\"x"),
                                   QStringLiteral("plain")});
    uidl.SetUidl(QStringLiteral("empty@host"), QStringList());
    Sys::TMemIniFile ini;
    // A stale value sits in the section beforehand, to show that the save erases the section
    // first.
    ini.SetStrings({QStringLiteral("[POP3_UIDL]"), QStringLiteral("stale@host=old")});
    uidl.SaveToIni(ini, kSection);
    EXPECT_FALSE(ini.ValueExists(kSection, QStringLiteral("stale@host"))) << "the section is erased first";
    // The items are written in sorted order: "a,b" < "c d" < "plain" < "q\"x", and the quote
    // inside the last one is doubled inside its quotes.
    EXPECT_EQ(ini.ReadString(kSection, kKey, QString()), QStringLiteral("\"a,b\",\"c d\",plain,\"q\"\"x\""));
    // An account with no ids is written with an empty value rather than left out, so it is known
    // again after loading.
    EXPECT_TRUE(ini.ValueExists(kSection, QStringLiteral("empty@host")));
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("empty@host"), QStringLiteral("?")), QString());

    TUidl read;
    // "forgotten" exists before loading; Equals succeeds afterwards, which shows that LoadFromIni
    // replaces memory instead of merging into it.
    read.Add(QStringLiteral("forgotten"), QStringLiteral("1"));
    read.LoadFromIni(ini, kSection);
    EXPECT_TRUE(read.Equals(uidl));
    ASSERT_NE(read.GetUidl(QStringLiteral("empty@host")), nullptr) << "a known account with no UIDLs";
    EXPECT_EQ(read.GetUidl(QStringLiteral("empty@host"))->Count(), 0);
}

TEST(UidlTest, LoadingSortsUnsortedFileValues)
{
    Sys::TMemIniFile ini;
    // File values need not be sorted, and a quoted "x" loses its quotes; an unclosed quote takes
    // the rest of the value, comma included, as a single id.
    ini.SetStrings({QStringLiteral("[POP3_UIDL]"), QStringLiteral("a@h=z,Y,y,\"x\""), QStringLiteral("b@h=\"unclosed,1")});
    TUidl uidl;
    uidl.LoadFromIni(ini, kSection);
    EXPECT_EQ(uidl.GetUidl(QStringLiteral("a@h"))->Strings(), QStringList({"x", "Y", "y", "z"}));
    EXPECT_EQ(uidl.GetUidl(QStringLiteral("b@h"))->Strings(), QStringList({"unclosed,1"}));

    // Loading a section that does not exist leaves memory empty rather than as it was.
    uidl.LoadFromIni(ini, QStringLiteral("Missing"));
    EXPECT_TRUE(uidl.GetUidl().empty());
}

TEST(UidlTest, EmptyMemoryLeavesNoSection)
{
    Sys::TMemIniFile ini;
    ini.SetStrings({QStringLiteral("[POP3_UIDL]"), QStringLiteral("a@h=1"), QStringLiteral("[Other]"),
                    QStringLiteral("k=v")});
    // An empty TUidl removes the section entirely instead of leaving a bare header, and the other
    // sections stay.
    TUidl().SaveToIni(ini, kSection);
    EXPECT_FALSE(ini.SectionExists(kSection));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Other")));
}

// Sends a TUidl through the ini text on disk: it saves to memory, writes the file, reads the file
// into a new ini object and loads from it. The temporary folder is removed when dir leaves scope,
// which is after the load.
TUidl ThroughTheFile(const TUidl &uidl)
{
    Sys::TMemIniFile ini;
    uidl.SaveToIni(ini, kSection);
    // Written to a real file and read back, as the project file is.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("project.qlm"));
    ini.SaveToFile(path);
    const Sys::TMemIniFile file(path);
    TUidl read;
    read.LoadFromIni(file, kSection);
    return read;
}

// Account keys the ini file cannot hold as names as they are: each must come back as itself
// with its own list after a save to the file's text and a reload.
struct KeyRow
{
    // Labels the case in the generated test name and in failure output.
    const char *name;
    QStringList keys;
};

// gtest calls this when printing a failing parameter, so only the row's name is shown.
void PrintTo(const KeyRow &row, std::ostream *out) { *out << row.name; }

class UidlKeys : public ::testing::TestWithParam<KeyRow>
{
};

TEST_P(UidlKeys, SurviveSaveAndReload)
{
    TUidl uidl;
    int n = 0;
    for (const QString &key : GetParam().keys)
        uidl.SetUidl(key, QStringList{QStringLiteral("u%1").arg(++n), QStringLiteral("shared")});
    const TUidl read = ThroughTheFile(uidl);
    EXPECT_TRUE(read.Equals(uidl));
    n = 0;
    for (const QString &key : GetParam().keys) {
        const MailReceiver::TUidlList *list = read.GetUidl(key);
        ASSERT_NE(list, nullptr) << key.toStdString();
        // "shared" sorts before "u<n>" because "s" precedes "u".
        EXPECT_EQ(list->Strings(), QStringList({QStringLiteral("shared"), QStringLiteral("u%1").arg(++n)}));
    }
}

// The last argument names each instantiation after its row's name, for example EscapeLike.
INSTANTIATE_TEST_SUITE_P(
    Awkward, UidlKeys,
    ::testing::Values(KeyRow{"Plain", {"shop@pop.example.jp", "ショップ@例え.jp"}},
                      KeyRow{"EqualsSign", {"a=b@h", "=@h", "a@h="}},
                      KeyRow{"LeadingSemicolon", {";shop@h"}},
                      KeyRow{"Blanks", {" shop@h", "shop@h ", "\tshop@h"}},
                      KeyRow{"CaseTwins", {"Shop@Host", "shop@host", "SHOP@HOST"}},
                      KeyRow{"SectionLike", {"[POP3_UIDL]", "[x]@h"}},
                      KeyRow{"EscapeLike", {"%shop@h", "%73hop@h", "%!shop@h", "%"}},
                      KeyRow{"ControlCharacters", {QString("a\nb@h"), QString("a") + QChar(0) + "b@h"}},
                      KeyRow{"Empty", {""}}),
    [](const ::testing::TestParamInfo<KeyRow> &info) { return std::string(info.param.name); });

TEST(UidlTest, StoredNamesStayReadableAndOldFilesLoad)
{
    TUidl uidl;
    uidl.SetUidl(QStringLiteral("Shop@h"), QStringList{QStringLiteral("1")});
    uidl.SetUidl(QStringLiteral("shop@h"), QStringList{QStringLiteral("2")});
    uidl.SetUidl(QStringLiteral("a=b@h"), QStringList{QStringLiteral("3")});
    uidl.SetPendingDeletions(QStringLiteral("shop@h"), QStringList{QStringLiteral("2")});
    Sys::TMemIniFile ini;
    uidl.SaveToIni(ini, kSection);
    // ReadSectionValues gives name=value lines; sorting them makes the comparison independent of
    // write order.
    QStringList lines = ini.ReadSectionValues(kSection);
    lines.sort();
    // A plain key as before; the case twin and the "=" key escaped; the pending line apart.
    EXPECT_EQ(lines, QStringList({"%!shop%40h=2", "%a%3Db%40h=3", "%shop%40h=2", "Shop@h=1"}));

    // Names of older files (account keys hold "@") are their keys, also those starting with "%";
    // the first of two equal names wins, case twins keep their own lists.
    Sys::TMemIniFile old;
    // "x@h" appears twice; the first value "1,2" is kept and "9" is ignored, while "X@h" is a
    // separate account.
    old.SetStrings({QStringLiteral("[POP3_UIDL]"), QStringLiteral("x@h=1,2"), QStringLiteral("X@h=3"),
                    QStringLiteral("x@h=9"), QStringLiteral("%zz@h=4"), QStringLiteral("%7e@h=5"),
                    QStringLiteral("%!zz@h=6")});
    TUidl read;
    read.LoadFromIni(old, kSection);
    EXPECT_EQ(read.GetUidl(QStringLiteral("x@h"))->Strings(), QStringList({"1", "2"}));
    EXPECT_EQ(read.GetUidl(QStringLiteral("X@h"))->Strings(), QStringList({"3"}));
    EXPECT_EQ(read.GetUidl(QStringLiteral("%zz@h"))->Strings(), QStringList({"4"}));
    EXPECT_EQ(read.GetUidl(QStringLiteral("%7e@h"))->Strings(), QStringList({"5"}));
    EXPECT_EQ(read.GetUidl(QStringLiteral("%!zz@h"))->Strings(), QStringList({"6"}));
    // Six lines with one repeated name give five accounts, and "%!zz@h" stays an account, so no
    // pending deletions are read.
    EXPECT_EQ(read.GetUidl().size(), 5u);
    EXPECT_TRUE(read.GetPendingDeletions().empty());
}

TEST(UidlTest, PendingDeletionsAreKeptCopiedComparedAndForgotten)
{
    TUidl uidl;
    EXPECT_TRUE(uidl.GetPendingDeletions(kKey).isEmpty());
    uidl.SetPendingDeletions(kKey, QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b"),
                                               QStringLiteral("B")});
    // Pending deletions are sorted with repeats dropped, but "B" precedes "a" here, unlike a UIDL
    // list where "a" comes before "B".
    EXPECT_EQ(uidl.GetPendingDeletions(kKey), QStringList({"B", "a", "b"}));

    TUidl copy(uidl);
    EXPECT_TRUE(copy.Equals(uidl));
    // Changing only the copy's pending list makes the two unequal, so Equals compares pending
    // deletions too.
    copy.SetPendingDeletions(kKey, QStringList{QStringLiteral("a")});
    EXPECT_FALSE(copy.Equals(uidl));
    copy.SetPendingDeletions(kKey, QStringList());
    EXPECT_TRUE(copy.GetPendingDeletions().empty()) << "an empty list forgets the key";

    // Only pending deletions: the section is still written.
    Sys::TMemIniFile ini;
    // The store holds pending deletions but no ids; the section must still be written, and
    // reloading must not turn the pending key into an account.
    uidl.SaveToIni(ini, kSection);
    EXPECT_TRUE(ini.SectionExists(kSection));
    TUidl read;
    read.LoadFromIni(ini, kSection);
    EXPECT_TRUE(read.Equals(uidl));
    EXPECT_TRUE(read.GetUidl().empty());

    // Under keys the ini file cannot hold as they are, too.
    for (const QString key : {"a=b@h", ";x@h", " x@h", "X@h", "x@h"})
        uidl.SetPendingDeletions(key, QStringList{key + "-uidl"});
    EXPECT_TRUE(ThroughTheFile(uidl).Equals(uidl));

    uidl.SetPendingDeletions(QStringLiteral("other@h"), QStringList{QStringLiteral("x")});
    // Compact drops the pending deletions of unlisted keys as well.
    uidl.Compact(QStringList{kKey});
    EXPECT_TRUE(uidl.GetPendingDeletions(QStringLiteral("other@h")).isEmpty());
    EXPECT_FALSE(uidl.GetPendingDeletions(kKey).isEmpty());
    uidl.Init();
    EXPECT_TRUE(uidl.GetPendingDeletions().empty());
}

// How often mails broke a connection is kept per account in a line of its own, which an older
// program takes for an account of that name; counts not above 0 and odd items are dropped.
TEST(UidlTest, RetrieveFailuresAreKeptCopiedComparedAndForgotten)
{
    TUidl uidl;
    EXPECT_TRUE(uidl.GetRetrieveFailures(kKey).empty());
    uidl.SetUidl(kKey, QStringList{QStringLiteral("done")});
    // A count of 0 is dropped when set, so "z" is absent from expected.
    uidl.SetRetrieveFailures(kKey, {{QStringLiteral("b,1"), 2}, {QStringLiteral("a:x"), 1}, {QStringLiteral("z"), 0}});
    const std::map<QString, int> expected{{QStringLiteral("b,1"), 2}, {QStringLiteral("a:x"), 1}};
    EXPECT_EQ(uidl.GetRetrieveFailures(kKey), expected);

    Sys::TMemIniFile ini;
    uidl.SaveToIni(ini, kSection);
    QStringList lines = ini.ReadSectionValues(kSection);
    lines.sort();
    // The counts line is named "%#" plus the escaped key. Each item is count:id, in id order, and
    // "2:b,1" is quoted for its comma. In "1:a:x" only the first colon splits, so the id "a:x"
    // keeps its own colon.
    EXPECT_EQ(lines, QStringList({"%#shop%40pop.example.jp=1:a:x,\"2:b,1\"", "shop@pop.example.jp=done"}));
    TUidl read;
    read.LoadFromIni(ini, kSection);
    EXPECT_TRUE(read.Equals(uidl));
    EXPECT_EQ(read.GetRetrieveFailures(kKey), expected);
    EXPECT_EQ(read.GetUidl().size(), 1u) << "the counts are no account";

    TUidl copy(uidl);
    EXPECT_TRUE(copy.Equals(uidl));
    copy.SetRetrieveFailures(kKey, {{QStringLiteral("b,1"), 3}});
    EXPECT_FALSE(copy.Equals(uidl));
    // An empty map forgets the key's counts.
    copy.SetRetrieveFailures(kKey, {});
    EXPECT_TRUE(copy.GetRetrieveFailures(kKey).empty());

    Sys::TMemIniFile odd;
    // Only two of the eight items survive: "0:u2" and "-1:u3" are not above 0, "u4" has no colon,
    // ":u5" has no count, "7:" has no id, and "x:u6" has no number.
    odd.SetStrings({QStringLiteral("[POP3_UIDL]"), QStringLiteral("%#x%40h=3:u1,0:u2,-1:u3,u4,:u5,7:,x:u6,2:u7")});
    TUidl parsed;
    parsed.LoadFromIni(odd, kSection);
    EXPECT_EQ(parsed.GetRetrieveFailures(QStringLiteral("x@h")),
              (std::map<QString, int>{{QStringLiteral("u1"), 3}, {QStringLiteral("u7"), 2}}));

    uidl.SetRetrieveFailures(QStringLiteral("other@h"), {{QStringLiteral("x"), 1}});
    uidl.Compact(QStringList{kKey});
    EXPECT_TRUE(uidl.GetRetrieveFailures(QStringLiteral("other@h")).empty());
    EXPECT_FALSE(uidl.GetRetrieveFailures(kKey).empty());
    uidl.Init();
    EXPECT_TRUE(uidl.GetRetrieveFailures(kKey).empty());
}

// Counts above the cap, even beyond the range of an int, are read as the cap and so kept; stored
// counts are lowered to it too.
TEST(UidlTest, RetrieveFailureCountsAreCapped)
{
    // From the expectations below, 1000 reads as Max and 999 as Max - 1, so the cap is 1000.
    constexpr int Max = TUidl::MaxRetrieveFailures;
    Sys::TMemIniFile ini;
    ini.SetStrings({QStringLiteral("[POP3_UIDL]"),
                    QStringLiteral("%#x%40h=2147483647:u1,99999999999999999999999:u2,1001:u3,1000:u4,999:u5,"
                                   "0000000000000000000007:u6,0:u7")});
    TUidl read;
    read.LoadFromIni(ini, kSection);
    // Every count at or above the cap becomes Max, even one beyond the range of an int; leading
    // zeros still give 7; and "0:u7" is dropped.
    EXPECT_EQ(read.GetRetrieveFailures(QStringLiteral("x@h")),
              (std::map<QString, int>{{QStringLiteral("u1"), Max},
                                      {QStringLiteral("u2"), Max},
                                      {QStringLiteral("u3"), Max},
                                      {QStringLiteral("u4"), Max},
                                      {QStringLiteral("u5"), Max - 1},
                                      {QStringLiteral("u6"), 7}}));

    TUidl uidl;
    // SetRetrieveFailures lowers the int maximum to the cap and leaves 3 as it is.
    uidl.SetRetrieveFailures(kKey, {{QStringLiteral("a"), std::numeric_limits<int>::max()}, {QStringLiteral("b"), 3}});
    EXPECT_EQ(uidl.GetRetrieveFailures(kKey),
              (std::map<QString, int>{{QStringLiteral("a"), Max}, {QStringLiteral("b"), 3}}));
}

} // namespace
