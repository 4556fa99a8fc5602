/*
 * Tests the in-memory ini store TMemIniFile. The tests cover case-insensitive section and key
 * lookup, verbatim values, typed reads and writes, where written keys land, repeated sections and
 * keys, saving and loading in UTF-8 or code page 932, failed saves, and reads from several
 * threads. Each test builds its own object, either from lines through SetStrings or from a file
 * path. It then changes the object and checks ReadString and the other reads, or the whole text
 * through GetStrings. The failed-save test relies on TFullDiskFolder to make writing impossible
 * only after the old file exists.
 */
#include "shared/Exceptions.h"
#include "shared/IniFile.h"
#include "test_IniFileFullDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using Sys::TMemIniFile;

namespace {

TEST(IniFile, ReadsVerbatimValuesIgnoringCase)
{
    TMemIniFile ini;
    // The section appears twice, as "[Html]" and "[html]", each with its own ITEM_MASK. The
    // expected reads show that the first copy wins, that quotes are kept as written, and that
    // spaces around keys and values are trimmed.
    ini.SetStrings({"[Html]", "ITEM_MASK=\"0,\"\"0,3,0\"\"\"", "Empty=", " Spaced = v a l ", "[html]", "ITEM_MASK=second",
                    "; comment", "[FTP]", "Port=21", "Passive=true", "Hex=0x1F", "Flag=2"});
    EXPECT_EQ(ini.ReadString("HTML", "item_mask", "d"), "\"0,\"\"0,3,0\"\"\"");
    EXPECT_EQ(ini.ReadString("html", "Empty", "d"), "");
    EXPECT_EQ(ini.ReadString("html", "Spaced", "d"), "v a l");
    EXPECT_EQ(ini.ReadString("html", "Missing", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("ftp", "PORT", 0), 21);
    // A value with a 0x prefix is read as hex: 0x1F = 1*16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger("ftp", "Hex", 0), 31);
    // Both defaults are tried, because "true" only shows through which default comes back.
    EXPECT_TRUE(ini.ReadBool("ftp", "Passive", true));   // not a number: the default
    EXPECT_FALSE(ini.ReadBool("ftp", "Passive", false));
    EXPECT_TRUE(ini.ReadBool("ftp", "Flag", false));     // any number other than 0
    EXPECT_TRUE(ini.ValueExists("FTP", "port"));
    EXPECT_FALSE(ini.ValueExists("FTP", "Host"));
    // Key names come back in file order with the case they were written in.
    EXPECT_EQ(ini.ReadSection("ftp"), (QStringList{"Port", "Passive", "Hex", "Flag"}));
}

TEST(IniFile, WritesInPlaceOrAtTheEndOfTheSection)
{
    TMemIniFile ini;
    ini.WriteInteger("ORDER", "COUNT", 1);
    ini.WriteString("ORDER", "ITEM_0", "a,b");
    ini.WriteBool("FTP", "IsUse", true);
    // Writing "order"/"count" replaces COUNT in place. The key takes the new spelling while the
    // header keeps "[ORDER]".
    ini.WriteInteger("order", "count", 2);
    ini.WriteString("ORDER", "Multi", "line1\r\nline2\nline3");
    // Each line break, CRLF or LF, became one space. Every section ends with an empty line, and
    // the new section [FTP] was appended after [ORDER].
    EXPECT_EQ(ini.GetStrings(), (QStringList{"[ORDER]", "count=2", "ITEM_0=a,b", "Multi=line1 line2 line3", "",
                                             "[FTP]", "IsUse=1", ""}));
    ini.DeleteKey("order", "ITEM_0");
    ini.EraseSection("ftp");
    EXPECT_EQ(ini.ReadSections(), QStringList{"ORDER"});
}

TEST(IniFile, SavesAtomicallyAndReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("project.QLM");
    TMemIniFile ini;
    ini.WriteString("HTML", "TITLE", QStringLiteral("現在の注文状況"));
    ini.WriteString("FTP", "Password", "secret");
    ini.SaveToFile(path, true);
    // The saved file must not be readable by group or others, nor writable by the group.
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup), 0);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with a UTF-8 byte order mark and ends its lines with CRLF.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF[HTML]\r\n"));

    TMemIniFile back(path);
    EXPECT_EQ(back.ReadString("html", "title", ""), QStringLiteral("現在の注文状況"));
    // Loading the saved file gives back exactly the lines held in memory.
    EXPECT_EQ(back.GetStrings(), ini.GetStrings());
}

TEST(IniFile, ReadsFilesWithoutMarkAndInCodePage932)
{
    QTemporaryDir dir;
    const QString utf8 = dir.filePath("utf8.ini");
    const QString sjis = dir.filePath("sjis.ini");
    {
        QFile f(utf8);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[A]\nK=注文\n").toUtf8());
        QFile g(sjis);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("[A]\r\nK=\x92\x8D\x95\xB6\r\n"); // 注文 in Shift_JIS
    }
    EXPECT_EQ(TMemIniFile(utf8).ReadString("A", "K", ""), QStringLiteral("注文"));
    // The UTF-8 file and the code page 932 file must both read as the same text.
    EXPECT_EQ(TMemIniFile(sjis).ReadString("A", "K", ""), QStringLiteral("注文"));
    // A missing file gives an empty object rather than an exception.
    EXPECT_EQ(TMemIniFile(dir.filePath("missing.ini")).ReadSections(), QStringList());
}

TEST(IniFile, ReportsAFileThatCannotBeWritten)
{
    TMemIniFile ini;
    ini.WriteString("A", "B", "C");
    EXPECT_THROW(ini.SaveToFile("/nonexistent-folder/x.ini"), EFCreateError);
}

// A save that cannot be completed (the disk is full, the folder refuses new files) raises with the
// reason and leaves the old file as it was, without a stray temporary file beside it.
TEST(IniFile, FailedSaveKeepsTheOldFileAndRaises)
{
    // Without root a read-only folder is used; the test skips only when even the temporary folder
    // could not be made.
    TFullDiskFolder disk;
    if (!disk.Ready())
        GTEST_SKIP() << disk.Reason().toStdString();
    const QString path = disk.FilePath("project.QLM");
    const QByteArray old = "\xEF\xBB\xBF[HTML]\r\nDIR=/old/page.html\r\n\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    TMemIniFile ini(path);
    ini.WriteString("HTML", "DIR", "/new/page.html");
    // The folder is filled only after the old file was loaded and changed, so only the save meets
    // the failure.
    disk.Fill();

    try {
        ini.UpdateFile(true);
        FAIL() << "the save reported success";
    } catch (const EFCreateError &e) {
        // The error message must name the file that could not be saved.
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // Only the original file and the filler written by TFullDiskFolder may remain; a leftover
    // temporary file fails here.
    const QStringList left = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
    for (const QString &name : left)
        EXPECT_TRUE(name == "project.QLM" || name == "filler") << name.toStdString();
}

} // namespace

namespace {

// A file may repeat a section or a key (edited by hand, or merged). Reading takes the first copy;
// once the program writes, deletes or erases, no later copy may come back in its place.
struct DuplicateCase
{
    const char *Name;
    // Applied to a fresh object loaded from the shared lines, before the read and the text are
    // compared.
    std::function<void(TMemIniFile &)> Change;
    QString Read;        // "S"/"key" afterwards, "<none>" when it is not there
    QStringList Strings; // the whole ini afterwards
};

TEST(IniFile, RepeatedSectionsAndKeysNeverComeBack)
{
    // [S] holds Key twice, a second copy "[s]" holds key once more plus other, and [T] is a
    // separate section that must stay untouched.
    const QStringList file{"[S]", "Key=first", "KEY=second", "[s]", "key=third", "other=o", "[T]", "key=t"};
    const DuplicateCase cases[] = {
        {"read", [](TMemIniFile &) {}, "first",
         {"[S]", "Key=first", "KEY=second", "", "[s]", "key=third", "other=o", "", "[T]", "key=t", ""}},
        {"write", [](TMemIniFile &ini) { ini.WriteString("S", "key", "changed"); }, "changed",
         {"[S]", "key=changed", "", "[s]", "other=o", "", "[T]", "key=t", ""}},
        {"write then delete",
         [](TMemIniFile &ini) {
             ini.WriteBool("S", "key", true);
             // Deleting after a write still removes the key from every copy of the section.
             ini.DeleteKey("S", "key");
         },
         "<none>", {"[S]", "", "[s]", "other=o", "", "[T]", "key=t", ""}},
        {"delete", [](TMemIniFile &ini) { ini.DeleteKey("s", "KEY"); }, "<none>",
         {"[S]", "", "[s]", "other=o", "", "[T]", "key=t", ""}},
        {"erase", [](TMemIniFile &ini) { ini.EraseSection("S"); }, "<none>", {"[T]", "key=t", ""}},
        {"erase then write",
         [](TMemIniFile &ini) {
             // Erasing by the lower-case name removes both copies. The write that follows makes a
             // new [S] at the end.
             ini.EraseSection("s");
             ini.WriteString("S", "key", "new");
         },
         "new", {"[T]", "key=t", "", "[S]", "key=new", ""}},
        {"key only in the later copy of the section",
         [](TMemIniFile &ini) { ini.WriteString("S", "other", "written"); }, "first",
         {"[S]", "Key=first", "KEY=second", "other=written", "", "[s]", "key=third", "", "[T]", "key=t", ""}},
    };
    for (const DuplicateCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TMemIniFile ini;
        ini.SetStrings(file);
        // In the "write" case the first copy becomes "key=changed", while KEY=second and the [s]
        // copy's key=third both go.
        c.Change(ini);
        EXPECT_EQ(ini.ReadString("S", "key", "<none>"), c.Read);
        EXPECT_EQ(ini.GetStrings(), c.Strings);
        // What a save and a load give is what the program saw before.
        TMemIniFile again;
        // Reloading the produced lines must give the same reads. Otherwise a dropped copy, such as
        // key=third, could resurface.
        again.SetStrings(ini.GetStrings());
        EXPECT_EQ(again.ReadString("S", "key", "<none>"), c.Read);
        EXPECT_EQ(again.ReadString("S", "other", "<none>"), ini.ReadString("S", "other", "<none>"));
    }
}

// The duplicate index stays right after a value is written over a key that was repeated.
TEST(IniFile, KeysAfterARemovedCopyAreStillFound)
{
    TMemIniFile ini;
    // a=1 and A=3 are the same key. Writing A rewrites the first line and drops the later one,
    // which shifts c up one line.
    ini.SetStrings({"[S]", "a=1", "b=2", "A=3", "c=4"});
    ini.WriteString("S", "A", "5");
    EXPECT_EQ(ini.ReadString("S", "a", ""), "5");
    EXPECT_EQ(ini.ReadString("S", "b", ""), "2");
    EXPECT_EQ(ini.ReadString("S", "c", ""), "4");
    ini.WriteString("S", "c", "6");
    // The key takes the spelling of the write, "A", and the dropped A=3 leaves no gap.
    EXPECT_EQ(ini.GetStrings(), (QStringList{"[S]", "A=5", "b=2", "c=6", ""}));
}

// Workers read shared settings at the same time; a read must never change the object.
TEST(IniFile, ReadsFromSeveralThreadsAtOnce)
{
    constexpr int keyCount = 300;
    QStringList lines{"[Main]"};
    for (int i = 0; i < keyCount; ++i)
        lines.append(QStringLiteral("Key%1=value%1").arg(i));
    TMemIniFile ini;
    ini.SetStrings(lines);
    ini.DeleteKey("Main", "Key0"); // a removal must leave a ready index behind, too
    ini.WriteString("Other", "Name", "x");

    // Atomic, because all eight readers may count a wrong read at the same moment.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&ini, &wrong, t] {
            for (int round = 0; round < 20; ++round) {
                for (int i = 1; i < keyCount; ++i) {
                    // The index stays within 1..299 and so never asks for the deleted Key0. For
                    // example, i=1, t=0, round=0 gives 7 % 299 + 1 = 8.
                    const int k = (i * 7 + t * 13 + round) % (keyCount - 1) + 1;
                    if (ini.ReadString("main", QStringLiteral("KEY%1").arg(k), "") != QStringLiteral("value%1").arg(k))
                        ++wrong;
                }
                // Key0 must stay deleted, and the section written after the load must still be
                // found.
                if (ini.ValueExists("Main", "Key0") || ini.ReadString("other", "name", "") != "x")
                    ++wrong;
            }
        });
    }
    // Every reader is joined before the counter is read.
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
