/*
 * Checks the CSV helpers through their public calls: TCsvUtility turning cell lists into text
 * under four quoting modes and mapping column indexes to letter names, TCsvSaveFile writing rows
 * to disk, and TSorter ordering rows and storing sort keys as text. The save tests each get a
 * fresh QTemporaryDir through the fixture and read the bytes back with ReadFile to check byte
 * order marks, CRLF row endings and that an existing file stays as it was until Close succeeds.
 * SaveFaults makes a chosen write fail, or supplies an always-full device or a small disk, so the
 * failure paths can be checked to leave the old file unchanged and no other entries beside it.
 */
#include "shared/CsvWriter.h"

#include "shared/Exceptions.h"

#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace CSV;

using TestFiles::ReadFile;
using TestFiles::WriteFile;

// Q stands for a double quote in the case names.
TEST(CsvRowToText, QuotingModes)
{
    using Q = TCsvUtility;
    // One plain cell, one with a space, one empty and one with a double quote, so each mode's rule
    // shows in a single row.
    const QStringList mixed{"a", "b c", "", "x\"y"};
    struct Case
    {
        QStringList cells;
        Q::TCellQuotation mode;
        QString line;
    };
    // As the expectations read, cqDefault quotes cells holding a space, comma, tab, quote or
    // control character, cqAll quotes every cell, cqBlank quotes every non-empty cell, and cqNone
    // quotes nothing and leaves quotes undoubled. A lone empty cell is written as "" under
    // cqDefault and cqAll but as nothing under cqBlank and cqNone. NUL is dropped, while U+3000
    // and non-ASCII text alone cause no quoting.
    const Case cases[] = {
        {mixed, Q::cqDefault, R"(a,"b c",,"x""y")"},
        {mixed, Q::cqAll, R"("a","b c","","x""y")"},
        {mixed, Q::cqBlank, R"("a","b c",,"x""y")"},
        {mixed, Q::cqNone, R"(a,b c,,x"y)"},
        {{""}, Q::cqDefault, R"("")"},
        {{""}, Q::cqAll, R"("")"},
        {{""}, Q::cqBlank, ""},
        {{""}, Q::cqNone, ""},
        {{}, Q::cqDefault, ""},
        {{}, Q::cqAll, ""},
        {{"", ""}, Q::cqDefault, ","},
        {{"a,b", "tab\there", "日本語"}, Q::cqDefault, "\"a,b\",\"tab\there\",日本語"},
        {{QString("nul") + QChar(0) + "gone"}, Q::cqDefault, "nulgone"},
        {{QString(QChar(0x01)) + "ctl"}, Q::cqDefault, QString("\"") + QChar(0x01) + "ctl\""},
        {{"U+3000\u3000inside"}, Q::cqDefault, "U+3000\u3000inside"},
    };
    // The second argument is the line break put inside cells; streaming the expected line names
    // the failing case.
    for (const Case &c : cases)
        EXPECT_EQ(Q::RowToText(c.cells, "\n", c.mode), c.line) << c.line.toStdString();
}

TEST(CsvRowToText, LineBreaksInsideCells)
{
    using Q = TCsvUtility;
    // The three break forms \r\n, \r and \n in one cell are each turned into the given break
    // string.
    const QStringList cells{"1\r\n2\r3\n4"};
    EXPECT_EQ(Q::RowToText(cells, "\n", Q::cqDefault), "\"1\n2\n3\n4\"");
    EXPECT_EQ(Q::RowToText(cells, "\r\n", Q::cqDefault), "\"1\r\n2\r\n3\r\n4\"");
    EXPECT_EQ(Q::RowToText(cells, "<br>", Q::cqNone), "1<br>2<br>3<br>4");
    // Rows always end with \r\n here; the "\n" only applies to breaks inside cells.
    EXPECT_EQ(Q::CsvToText({{"a"}, {"b", "c d"}}, "\n"), "a\r\nb,\"c d\"\r\n");
}

TEST(CsvColumnNames, BothWays)
{
    // Names count in bijective base 26: 27 is 1*26 + 1, giving "A" then "B", so "AB"; 701 is the
    // last two-letter name "ZZ", and 16383 "XFD" is the last index accepted.
    const std::pair<int, const char *> names[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"},
        {676, "ZA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"},
    };
    for (const auto &[index, name] : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        EXPECT_EQ(TCsvUtility::GetColName(index), name) << index;
        EXPECT_EQ(TCsvUtility::GetColIndex(name), index) << name;
        // Lookup ignores case, so "xfd" also gives 16383.
        EXPECT_EQ(TCsvUtility::GetColIndex(QString(name).toLower()), index) << name;
        EXPECT_EQ(TCsvUtility::TColumnName::Instance().Get(index), name);
    }
    // One past the last index, and negative indexes, give an empty name.
    EXPECT_EQ(TCsvUtility::GetColName(16384), "");
    EXPECT_EQ(TCsvUtility::GetColName(-1), "");
    // Past the last name, a letter-digit mix, empty, too long, a full-width letter and a sign all
    // give -1.
    for (const char *bad : {"XFE", "A1", "", "AAAAAAAAAAAAAAAAAAAA", "Ａ", "-"})
        EXPECT_EQ(TCsvUtility::GetColIndex(bad), -1) << bad;

    // Prefix and suffix wrap each name.
    EXPECT_EQ(TCsvUtility::GetColNames(3, "[", "]"), (QStringList{"[A]", "[B]", "[C]"}));
    EXPECT_TRUE(TCsvUtility::GetColNames(-5).isEmpty());
    // The count is clamped to the 16384 names there are.
    EXPECT_EQ(TCsvUtility::GetColNames(20000).size(), 16384);
    QStringList appended{"x"};
    // This overload appends to the given list rather than returning a new one.
    TCsvUtility::GetColNames(2, appended, "", "1");
    EXPECT_EQ(appended, (QStringList{"x", "A1", "B1"}));

    const QStringList all = TCsvUtility::GetAllColNames();
    ASSERT_EQ(all.size(), 16384);
    EXPECT_EQ(all.last(), "XFD");
    // After clearing, the full list is built again and must come out identical.
    TCsvUtility::ClearAllColNames();
    EXPECT_EQ(TCsvUtility::GetAllColNames(), all);
}

class CsvSaveFileTest : public ::testing::Test
{
protected:
    // Every path points into the temporary folder, which the fixture gives each test afresh.
    QString PathOf(const QString &name) const { return FDir.filePath(name); }
    QTemporaryDir FDir;
};

TEST_F(CsvSaveFileTest, ByteOrderMarkOnlyWhenTheFileIsCreated)
{
    struct Case
    {
        quint16 codePage;
        QByteArray bytes; // "a" into a new file, then "b" appended
    };
    // The 1200 and 1201 expectations hold NUL bytes, so they pass an explicit length of 14; a
    // plain literal would stop at the first NUL. The mark escapes are closed as a separate literal
    // so the following 'a' is not read as a further hex digit.
    const Case cases[] = {
        {65001, "\xEF\xBB\xBF" "a\r\nb\r\n"},
        {1200, QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0\r\0\n\0", 14)},
        {1201, QByteArray("\xFE\xFF" "\0a\0\r\0\n\0b\0\r\0\n", 14)},
        {0, "a\r\nb\r\n"},
        {932, "a\r\nb\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.codePage));
        const QString path = PathOf(QString("bom%1.csv").arg(c.codePage));
        {
            // Open(true) starts a new file; Open(false) at 126 appends to what is there, and the
            // cases show no second mark is written then.
            TCsvSaveFile file(path, "\n", c.codePage);
            ASSERT_TRUE(file.Open(true));
            EXPECT_TRUE(file.IsNewFile());
            EXPECT_TRUE(file.Write(QStringList{"a"}));
            ASSERT_TRUE(file.Close());
        }
        {
            TCsvSaveFile file(path, "\n", c.codePage);
            ASSERT_TRUE(file.Open(false));
            EXPECT_FALSE(file.IsNewFile());
            EXPECT_TRUE(file.Write(QStringList{"b"}));
        } // the destructor closes
        EXPECT_EQ(ReadFile(path), c.bytes) << c.codePage;
    }
}

TEST_F(CsvSaveFileTest, EveryLineEndsWithCrLfInTheCodePage)
{
    const QString path = PathOf("sjis.csv");
    TCsvSaveFile file(path, "\n", 932);
    ASSERT_TRUE(file.Open(true));
    // The second cell's \r\n becomes the "\n" break inside its quotes, while the row itself ends
    // with \r\n; the expected bytes are the cells in code page 932.
    ASSERT_TRUE(file.Write(QStringList{"表示", "複数\r\n行"}));
    ASSERT_TRUE(file.Write(QStringList{"ソ"}));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(path), QByteArray("\x95\x5C\x8E\xA6,\"\x95\xA1\x90\x94\n\x8D\x73\"\r\n\x83\x5C\r\n"));

    TCsv back;
    ASSERT_TRUE(back.LoadFromFile(path));
    // Reading back gives the break as \n inside the cell.
    EXPECT_EQ(back.GetRow(0), (QStringList{"表示", "複数\n行"}));
}

TEST_F(CsvSaveFileTest, HeaderRowOnlyIntoNewOrEmptyFiles)
{
    const TStringDynArrayArray rows{{"name", "price"}, {"shirt", "100"}};

    const QString empty = PathOf("empty.csv");
    WriteFile(empty, "");
    {
        TCsvSaveFile file(empty, "\n", 65001);
        ASSERT_TRUE(file.Open(false));
        EXPECT_TRUE(file.IsNewFile()); // an empty file counts as new ...
        // The two flags are read against WriteFirstLine below: the first row is a row-name line
        // and should be written.
        ASSERT_TRUE(file.Write(rows, true, true));
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadFile(empty), "name,price\r\nshirt,100\r\n"); // ... but gets no mark

    {
        TCsvSaveFile file(empty, "\n", 65001);
        ASSERT_TRUE(file.Open(false));
        ASSERT_TRUE(file.Write(rows, true, true)); // header skipped on a file with content
        ASSERT_TRUE(file.Write(rows, false, false)); // every row is data
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadFile(empty), "name,price\r\nshirt,100\r\nshirt,100\r\nname,price\r\nshirt,100\r\n");

    struct Case
    {
        bool fileIsNew, firstLineIsRowName, writeRowName, result;
    };
    // The table shows that a first line that is not a row-name line is always written, while a
    // row-name line is written only into a new file and only when writeRowName is set.
    const Case cases[] = {{true, false, false, true}, {false, false, false, true}, {true, true, true, true},
                          {true, true, false, false}, {false, true, true, false}};
    for (const Case &c : cases)
        EXPECT_EQ(TCsvSaveFile::WriteFirstLine(c.fileIsNew, c.firstLineIsRowName, c.writeRowName), c.result);
}

TEST_F(CsvSaveFileTest, NewFileReplacesOnlyWhenClosed)
{
    const QString path = PathOf("replace.csv");
    WriteFile(path, "old content\r\n");
    {
        // Open(true) does not touch the existing file while rows are written; the new contents
        // replace it only at Close.
        TCsvSaveFile file(path, "\n", 0);
        ASSERT_TRUE(file.Open(true));
        ASSERT_TRUE(file.Write(QStringList{"new"}));
        EXPECT_EQ(ReadFile(path), "old content\r\n"); // still the old file while writing
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadFile(path), "new\r\n");
    // With false the rows are added after the existing content, and the first row {"x"} is left
    // out as a header row on a file that already has content.
    EXPECT_TRUE(TCsvUtility::SaveToFile(path, {{"x"}, {"y"}}, "\n", false));
    EXPECT_EQ(ReadFile(path), "new\r\ny\r\n");
}

TEST_F(CsvSaveFileTest, FailuresAreReported)
{
    TCsvSaveFile inMissingFolder(PathOf("no/such/folder/x.csv"), "\n", 0);
    // A failed Open leaves nothing to write to, so the Write after it fails too.
    EXPECT_FALSE(inMissingFolder.Open(true));
    EXPECT_FALSE(inMissingFolder.Write(QStringList{"a"}));

    QDir().mkpath(PathOf("folder.csv"));
    TCsvSaveFile onFolder(PathOf("folder.csv"), "\n", 0);
    // A folder at the path makes even appending fail.
    EXPECT_FALSE(onFolder.Open(false));

    TCsvSaveFile closed(PathOf("never-opened.csv"), "\n", 0);
    EXPECT_FALSE(closed.Write(QStringList{"a"}));
    // Close without Open succeeds and creates no file.
    EXPECT_TRUE(closed.Close());
    EXPECT_FALSE(QFile::exists(PathOf("never-opened.csv")));

    EXPECT_FALSE(TCsvUtility::SaveToFile(PathOf("no/such/folder/y.csv"), {{"a"}}, "\n", true));
    try {
        TCsvUtility::LoadFromFile(PathOf("missing.csv"));
        FAIL() << "no exception";
    } catch (const EInOutError &e) {
        // The exception carries this exact message text.
        EXPECT_EQ(e.Message(), QStringLiteral("CSVファイルの読み込みに失敗しました。"));
    }
}

TEST_F(CsvSaveFileTest, BackupCopiesToTheBakTwin)
{
    const QString report = PathOf("report.csv");
    // With no file to copy, Backup succeeds and creates no backup.
    TCsvSaveFile noFile(report, "\n", 0);
    EXPECT_TRUE(noFile.Backup());
    EXPECT_FALSE(QFile::exists(PathOf("report.bak")));

    WriteFile(report, "current");
    WriteFile(PathOf("report.bak"), "older backup");
    TCsvSaveFile file(report, "\n", 0);
    // An existing backup is replaced by a copy of the current file, and the file itself is left as
    // it was.
    EXPECT_TRUE(file.Backup());
    EXPECT_EQ(ReadFile(PathOf("report.bak")), "current");
    EXPECT_EQ(ReadFile(report), "current");

    WriteFile(PathOf("noext"), "plain");
    // A name without extension gets ".bak" added; "report.csv" above has its extension replaced.
    EXPECT_TRUE(TCsvSaveFile(PathOf("noext"), "\n", 0).Backup());
    EXPECT_EQ(ReadFile(PathOf("noext.bak")), "plain");

    QDir().mkpath(PathOf("stuck.bak"));
    // A file is put inside the folder so that "stuck.bak" is a folder with content standing where
    // the backup must go.
    QFile::copy(report, PathOf("stuck.bak/inner"));
    WriteFile(PathOf("stuck.csv"), "x");
    EXPECT_FALSE(TCsvSaveFile(PathOf("stuck.csv"), "\n", 0).Backup()); // the old backup cannot be removed
}

TEST(CsvSorter, CompareAndSort)
{
    // TSortInfo(1, 1) sorts on column 1 in the descending order the checks below show.
    const TSorter byB({TSortInfo(1, 1)});
    EXPECT_LT(byB.Compare({"x", "b"}, {"x", "a"}), 0);
    EXPECT_GT(byB.Compare({"x", "a"}, {"x", "b"}), 0);
    EXPECT_LT(byB.Compare({"x", "a"}, {"x"}), 0); // a row with the cell comes first
    EXPECT_GT(byB.Compare({"x"}, {"x", "a"}), 0);
    EXPECT_EQ(byB.Compare({"x"}, {"y"}), 0);
    // An order value other than 0 or 1 makes every pair compare equal.
    EXPECT_EQ(TSorter({TSortInfo(0, 2)}).Compare({"a"}, {"b"}), 0); // unknown order

    TStringDynArrayArray data{{"title", "T"}, {"2", "b"}, {"1"}, {"3", "c"}, {"1", "a"}, {"0", "B"}};
    // With true the first row stays in place and only the rows after it are sorted; "B" comes
    // after "a" in descending order, as upper-case letters compare lower, and the row without
    // column 1 goes last.
    TSorter::Sort({TSortInfo(1, 1)}, data, true);
    EXPECT_EQ(data, (TStringDynArrayArray{{"title", "T"}, {"3", "c"}, {"2", "b"}, {"1", "a"}, {"0", "B"}, {"1"}}));

    // Ascending on column 0, then on column 1; the two "1" rows tie on column 0, and the one with
    // a second cell comes first.
    TSorter::Sort({TSortInfo(0, 0), TSortInfo(1, 0)}, data, false);
    EXPECT_EQ(data, (TStringDynArrayArray{{"0", "B"}, {"1", "a"}, {"1"}, {"2", "b"}, {"3", "c"}, {"title", "T"}}));

    TStringDynArrayArray untouched{{"b"}, {"a"}};
    TSorter::Sort({}, untouched, false);
    EXPECT_EQ(untouched, (TStringDynArrayArray{{"b"}, {"a"}}));
}

TEST(CsvSorter, KeysAsText)
{
    const TSortInfoDynArray infos{TSortInfo(2, 0), TSortInfo(0, 1)};
    // Each key is written as its column then its order, all joined by commas.
    EXPECT_EQ(TSorter::SaveToString(infos), "2,0,0,1");
    EXPECT_TRUE(TSortInfoDynArrayUtility::Equals(TSorter::LoadFromString("2,0,0,1"), infos));
    // "x" is read as column 0, and the lone "5" without a partner is dropped.
    EXPECT_EQ(TSorter::LoadFromString("x,1,5"), (TSortInfoDynArray{TSortInfo(0, 1)}));
    EXPECT_TRUE(TSorter::LoadFromString("").isEmpty());
}

// A write that fails on the way (a full disk, a device that takes nothing) makes Close false and
// leaves the old file byte for byte: new and appending writers alike, also when the failure comes
// only with the last block.
TEST_F(CsvSaveFileTest, FailedWriteKeepsTheOldFile)
{
    const QByteArray old = "name,price\r\nshirt,100\r\n";
    struct Case
    {
        const char *name;
        bool isNew;
        // 5000 rows of three cells with a 20-character cell run to several blocks; one row fits in
        // one.
        int rows;        // enough rows for several blocks, or one
        int failAtWrite; // the failing write; when appending, the old contents are write 0
    };
    const Case cases[] = {
        {"new file, first block", true, 1, 0},
        {"new file, later block", true, 5000, 2},
        {"appended, the old contents", false, 1, 0},
        {"appended, the last block", false, 5000, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathOf("list.csv");
        WriteFile(path, old);
        {
            TCsvSaveFile file(path, "\n", 65001);
            // ENOSPC is reported at the write counted by failAtWrite, from 0.
            const SaveFaults::TFault fault(SafeFile::Testing::TStep::Write, ENOSPC, c.failAtWrite);
            // When appending, the old contents are copied during Open, so a failure at write 0 can
            // already make Open return false.
            if (file.Open(c.isNew)) {
                for (int i = 0; i < c.rows; ++i)
                    file.Write(QStringList{"shirt", QString::number(i), QString(20, u'x')});
                EXPECT_FALSE(file.Close());
            } else {
                EXPECT_TRUE(!c.isNew && c.failAtWrite == 0) << "only the old contents' write fails in Open";
            }
        }
        EXPECT_TRUE(ReadFile(path) == old);
        // No temporary or leftover file remains beside list.csv.
        EXPECT_EQ(SaveFaults::Entries(FDir.path()), QStringList{"list.csv"});
    }

    // The device that is always full (and reads without end), created or appended to.
    const SaveFaults::TFullDevice device;
    for (const bool isNew : {true, false}) {
        TCsvSaveFile full(device.Path(), "\n", 0);
        // Open succeeds on the device in both modes; the failure shows only at Close.
        ASSERT_TRUE(full.Open(isNew));
        full.Write(QStringList{"a"});
        EXPECT_FALSE(full.Close());
    }
    EXPECT_FALSE(TCsvUtility::SaveToFile(device.Path(), {{"a"}}, "\n", true));
}

TEST_F(CsvSaveFileTest, FullDiskKeepsTheOldFile)
{
    SaveFaults::TSmallDisk disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Reason();
    const QString path = disk.FilePath("list.csv");
    WriteFile(path, "old\r\n");
    // More rows than the disk holds; then one row on a disk that is full already.
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full disk" : "too big");
        if (full)
            disk.Fill();
        // On the full disk already the copy of the old rows fails, in Open.
        TCsvSaveFile file(path, "\n", 0);
        // Opening to append fails only on the full disk, where copying the old rows has no room.
        EXPECT_EQ(file.Open(false), !full);
        for (int i = 0; i < (full ? 1 : 10000); ++i)
            file.Write(QStringList{"row", QString::number(i)});
        // On the full disk Open already failed, so Close has nothing to do and returns true;
        // otherwise the overflowing rows make it false.
        EXPECT_EQ(file.Close(), full) << "nothing was open to close";
        EXPECT_TRUE(ReadFile(path) == "old\r\n");
        EXPECT_EQ(SaveFaults::Entries(disk.Path()), QStringList{"list.csv"});
    }
}
