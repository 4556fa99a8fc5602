/*
 * Loads and saves TConfigBase against real INI files in a temporary folder: defaults when keys are
 * missing, rejection of out-of-range values, a full round trip including names outside code page
 * 932, kept foreign sections, and folder and write failures. The fixture writes input files as raw
 * bytes and reads output back as raw bytes, so the byte-order mark and old code-page-932 files can
 * be checked directly. DerivedConfig shows that SaveToFile and LoadFromFile call the SaveToIni and
 * LoadFromIni hooks. The recent-file list is tested for case-insensitive deduplication on add, for
 * no deduplication on load, and for pruning of vanished files.
 */
#include "shared/ConfigBase.h"

#include "shared/Exceptions.h"
#include "shared/IniFile.h"
#include "test_IniFileFullDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using ConfigBase::TConfigBase;
using ConfigBase::TRect;

// Each test gets a fresh QTemporaryDir, which is removed with everything in it when the fixture is
// destroyed.
class ConfigBaseTest : public ::testing::Test
{
protected:
    QString PathOf(const QString &name) const { return FDir.filePath(name); }

    // Parent folders are created first, so names such as "new/sub/x.ini" work. The bytes are
    // written as they are. The QFile closes at return, so the file is complete before the caller
    // reads it.
    QString WriteFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = PathOf(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Returns an empty array when the file cannot be opened, so a missing file compares as empty.
    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
};

// Counts the hook calls and carries one setting of its own.
class DerivedConfig : public TConfigBase
{
public:
    void SaveToIni(Sys::TMemIniFile &ini) override { ini.WriteString("EXTRA", "Colour", Colour); }
    // "none" is the value when the EXTRA section or its key is absent.
    void LoadFromIni(Sys::TMemIniFile &ini) override { Colour = ini.ReadString("EXTRA", "Colour", "none"); }
    QString Colour;
};

} // namespace

// The non-default values set before loading show that LoadFromFile resets each setting rather than
// keeping it when the STARTUP keys are absent. This is checked both for a file with another
// section and for a missing file.
TEST_F(ConfigBaseTest, FileWithoutStartupKeysLoadsTheDefaultsOverEarlierValues)
{
    const QString path = WriteFile("quillane.ini", "[OTHER]\r\nKey=1\r\n");
    for (const QString &file : {path, PathOf("missing.ini")}) {
        SCOPED_TRACE(testing::PrintToString(file));
        TConfigBase config;
        config.SetWindowPosition(TRect{5, 6, 494, 278});
        config.SetWindowState(2);
        config.SetWindowPositionRestore(true);
        config.SetProjectFileRestore(true);
        config.SetInTaskTray(true);
        config.SetLastProjectFile("x.qlm");
        config.ProjectFileNameList() << "a.qlm";

        config.LoadFromFile(file);
        // The default window rectangle is left 0, top 0, right 800, bottom 600.
        EXPECT_EQ(config.WindowPosition(), (TRect{0, 0, 800, 600})) << file.toStdString();
        EXPECT_EQ(config.WindowState(), 0);
        EXPECT_FALSE(config.WindowPositionRestore());
        EXPECT_FALSE(config.ProjectFileRestore());
        EXPECT_FALSE(config.InTaskTray());
        EXPECT_TRUE(config.LastProjectFile().isEmpty());
        EXPECT_TRUE(config.ProjectFileNameList().isEmpty());
    }
}

TEST_F(ConfigBaseTest, ValuesReadFromTheFile)
{
    struct Case
    {
        const char *line;
        int windowState;
        bool restore;
    };
    // WindowState 7 and -1 fall back to 0, while 1 and 2 are kept. WindowPositionRestore is true
    // for any nonzero number, including -5, and false for 0, for text and for an empty value.
    const Case cases[] = {
        {"WindowState=7\r\nWindowPositionRestore=1", 0, true},
        {"WindowState=-1\r\nWindowPositionRestore=-5", 0, true},
        {"WindowState=2\r\nWindowPositionRestore=0", 2, false},
        {"WindowState=1\r\nWindowPositionRestore=true", 1, false}, // not a number: the default
        {"WindowState=max\r\nWindowPositionRestore=", 0, false},
    };
    for (const Case &c : cases) {
        // The same file name is rewritten on each pass, and each pass loads into a fresh config.
        const QString path = WriteFile("c.ini", QByteArray("[STARTUP]\r\n") + c.line + "\r\n");
        TConfigBase config;
        config.LoadFromFile(path);
        EXPECT_EQ(config.WindowState(), c.windowState) << c.line;
        EXPECT_EQ(config.WindowPositionRestore(), c.restore) << c.line;
    }

    // The setter also rejects values outside 0 to 2. It sets 0 rather than keeping the earlier 2.
    TConfigBase config;
    for (int state : {-1, 3, 7}) {
        config.SetWindowState(2);
        config.SetWindowState(state);
        EXPECT_EQ(config.WindowState(), 0) << state;
    }
}

TEST_F(ConfigBaseTest, SaveThenLoadKeepsEverySetting)
{
    TConfigBase saved;
    saved.SetWindowPositionRestore(true);
    saved.SetWindowPosition(TRect{-10, 20, 1024, 768});
    saved.SetWindowState(2);
    saved.AddProjectFileName("/home/user/注文 一覧.QLM");
    saved.AddProjectFileName("/home/user/with,comma \"quoted\".QLM");
    saved.AddProjectFileName("/home/사용자/ünïcode.QLM"); // outside code page 932
    saved.SetProjectFileRestore(true);
    saved.SetLastProjectFile("/home/사용자/ünïcode.QLM");
    saved.SetInTaskTray(true);

    const QString path = PathOf("new/folder/quillane.ini");
    ASSERT_TRUE(saved.SaveToFile(path)); // the folder is created
    // The saved file is UTF-8 with a byte-order mark, which is why the Korean and accented names
    // survive.
    EXPECT_TRUE(ReadFile(path).startsWith("\xEF\xBB\xBF"));

    TConfigBase loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.WindowPositionRestore(), true);
    EXPECT_EQ(loaded.WindowPosition(), (TRect{-10, 20, 1024, 768}));
    EXPECT_EQ(loaded.WindowState(), 2);
    EXPECT_EQ(loaded.ProjectFileNameList(), saved.ProjectFileNameList());
    EXPECT_EQ(loaded.ProjectFileNameList().size(), 3);
    EXPECT_EQ(loaded.LastProjectFile(), QStringLiteral("/home/사용자/ünïcode.QLM"));
    EXPECT_TRUE(loaded.ProjectFileRestore());
    EXPECT_TRUE(loaded.InTaskTray());

    // Reading the file back with TMemIniFile checks the stored form: Version is "0", booleans are
    // stored as "1", and the rectangle is stored as separate keys.
    Sys::TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("SYSTEM", "Version", "?"), "0");
    EXPECT_EQ(ini.ReadString("STARTUP", "WindowPositionRight", "?"), "1024");
    EXPECT_EQ(ini.ReadString("STARTUP", "WindowPositionBottom", "?"), "768");
    EXPECT_EQ(ini.ReadString("STARTUP", "InTaskTray", "?"), "1");
}

TEST_F(ConfigBaseTest, SavingKeepsOtherSectionsAndCallsTheHooks)
{
    // The PLUGIN section and an unknown STARTUP key must survive the save beside the hook's EXTRA
    // section.
    const QString path = WriteFile("keep.ini", "[PLUGIN]\r\nName=value kept\r\n[STARTUP]\r\nUnknownKey=7\r\n");
    DerivedConfig config;
    config.Colour = "blue";
    ASSERT_TRUE(config.SaveToFile(path));

    Sys::TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("PLUGIN", "Name", ""), "value kept");
    EXPECT_EQ(ini.ReadString("STARTUP", "UnknownKey", ""), "7");
    EXPECT_EQ(ini.ReadString("EXTRA", "Colour", ""), "blue");

    DerivedConfig loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Colour, "blue");
}

TEST_F(ConfigBaseTest, FolderThatCannotBeMadeWarnsAndWritesNothing)
{
    // A plain file where a folder must go makes folder creation fail.
    WriteFile("blocker", "a file where the folder should be");
    QString warning;
    // The handler is static, so it is reset to nullptr afterwards to keep it from reaching other
    // tests.
    TConfigBase::SetWarningHandler([&warning](const QString &message) { warning = message; });
    TConfigBase config;
    // A folder that cannot be created gives false and a warning, not an exception.
    EXPECT_FALSE(config.SaveToFile(PathOf("blocker/sub/quillane.ini")));
    TConfigBase::SetWarningHandler(nullptr);
    EXPECT_EQ(warning, QStringLiteral("設定ファイルを保存するためのフォルダの作成に失敗しました。"));
    // The blocking file is left untouched.
    EXPECT_EQ(ReadFile(PathOf("blocker")), "a file where the folder should be");
}

TEST_F(ConfigBaseTest, WriteFailureIsReported)
{
    QDir().mkpath(PathOf("is-a-folder.ini"));
    TConfigBase config;
    // When the target itself is a folder, SaveToFile throws Exception instead of returning false.
    EXPECT_THROW(config.SaveToFile(PathOf("is-a-folder.ini")), Exception);
}

// A full disk or a folder that refuses new files: the save raises with the file's name and the old
// settings file stays byte for byte.
TEST_F(ConfigBaseTest, FailedSaveRaisesAndKeepsTheOldFile)
{
    TFullDiskFolder disk;
    // The test is skipped, with the reason, when the full-disk folder cannot be set up here.
    if (!disk.Ready())
        GTEST_SKIP() << disk.Reason().toStdString();
    const QString path = disk.FilePath("quillane.ini");
    TConfigBase before;
    // The first save, made before the disk is filled, gives the old bytes to compare with.
    ASSERT_TRUE(before.SaveToFile(path));
    const QByteArray old = ReadFile(path);
    disk.Fill();

    TConfigBase config;
    config.SetInTaskTray(true);
    // The long history entry makes the new content much larger than the old file.
    config.AddProjectFileName("/home/user/" + QString(8192, u'x') + ".QLM");
    try {
        config.SaveToFile(path);
        ADD_FAILURE() << "the save reported success";
    } catch (const EFCreateError &e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
    EXPECT_EQ(ReadFile(path), old);
}

// A settings file with repeated keys and sections (edited by hand): after a save each setting is
// in the file once, with the value saved.
TEST_F(ConfigBaseTest, SavedFileHoldsEachSettingOnce)
{
    // This input repeats a key within STARTUP and adds a second section whose name differs only by
    // case.
    const QString path = WriteFile("twice.ini", "[STARTUP]\r\nInTaskTray=0\r\nInTaskTray=0\r\n"
                                                "[startup]\r\nInTaskTray=0\r\nLastProjectFile=/old.QLM\r\n");
    TConfigBase config;
    config.LoadFromFile(path);
    config.SetInTaskTray(true);
    config.SetLastProjectFile("/new.QLM");
    ASSERT_TRUE(config.SaveToFile(path));

    const QByteArray bytes = ReadFile(path);
    // Each key must appear once in the saved file. The loaded value of InTaskTray, 0, must not
    // survive beside the new 1.
    EXPECT_EQ(bytes.count("InTaskTray="), 1) << bytes.toStdString();
    EXPECT_EQ(bytes.count("LastProjectFile="), 1) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("InTaskTray=1"));
    TConfigBase loaded;
    loaded.LoadFromFile(path);
    EXPECT_TRUE(loaded.InTaskTray());
    EXPECT_EQ(loaded.LastProjectFile(), "/new.QLM");
}

TEST_F(ConfigBaseTest, RecentFilesIgnoreCaseNewestFirst)
{
    TConfigBase config;
    // For example, adding "C:\\a.dat" removes both A entries, whatever their case, and puts the
    // new spelling first. Adding "C:\\b.dat" then moves it to the front.
    config.ProjectFileNameList() = QStringList{"c:\\A.DAT", "C:\\b.dat", "C:\\A.dat"};
    config.AddProjectFileName("C:\\a.dat");
    EXPECT_EQ(config.ProjectFileNameList(), (QStringList{"C:\\a.dat", "C:\\b.dat"}));
    config.AddProjectFileName("C:\\b.dat");
    EXPECT_EQ(config.ProjectFileNameList(), (QStringList{"C:\\b.dat", "C:\\a.dat"}));
}

TEST_F(ConfigBaseTest, LoadedHistoryIsTakenAsStored)
{
    // The loaded history keeps case variants as they are. The quoted element is read as comma
    // text, without its quotes.
    const QString path = WriteFile("h.ini", "[STARTUP]\r\nHISTORY=a.qlm,A.QLM,\"b c.qlm\"\r\n");
    TConfigBase config;
    config.LoadFromFile(path);
    EXPECT_EQ(config.ProjectFileNameList(), (QStringList{"a.qlm", "A.QLM", "b c.qlm"}));
}

TEST_F(ConfigBaseTest, GetProjectFileNameDropsVanishedFiles)
{
    const QString present = WriteFile("present.qlm", "x");
    const QString gone = PathOf("gone.qlm");
    TConfigBase config;
    config.ProjectFileNameList() = QStringList{present, gone, FDir.path()};

    // Indexes out of range return an empty string and leave the list unchanged.
    EXPECT_EQ(config.GetProjectFileName(-1), "");
    EXPECT_EQ(config.GetProjectFileName(3), "");
    EXPECT_EQ(config.ProjectFileNameList().size(), 3);

    EXPECT_EQ(config.GetProjectFileName(0), present);
    // A missing file returns an empty string and is removed, so the folder moves up to index 1.
    EXPECT_EQ(config.GetProjectFileName(1), "");
    EXPECT_EQ(config.ProjectFileNameList(), (QStringList{present, FDir.path()}));
    EXPECT_EQ(config.GetProjectFileName(1), ""); // a folder is no project file
    EXPECT_EQ(config.ProjectFileNameList(), QStringList{present});
}

// Fixes the order of sections and keys in a new file. Right comes before Top, HISTORY lists the
// newest entry first, and "b c.qlm" is quoted because of its blank.
TEST_F(ConfigBaseTest, NewFileHoldsTheKeysInTheirOrder)
{
    TConfigBase config;
    config.SetWindowPosition(TRect{1, 2, 3, 4});
    config.AddProjectFileName("b c.qlm");
    config.AddProjectFileName("a.qlm");
    config.SetLastProjectFile("a.qlm");
    const QString path = PathOf("layout.ini");
    ASSERT_TRUE(config.SaveToFile(path));

    Sys::TMemIniFile ini(path);
    EXPECT_EQ(ini.ReadSections(), (QStringList{"SYSTEM", "STARTUP"}));
    EXPECT_EQ(ini.ReadSectionValues("SYSTEM"), QStringList{"Version=0"});
    EXPECT_EQ(ini.ReadSectionValues("STARTUP"),
              (QStringList{"WindowPositionRestore=0", "WindowPositionLeft=1", "WindowPositionRight=3",
                           "WindowPositionTop=2", "WindowPositionBottom=4", "WindowState=0",
                           "HISTORY=a.qlm,\"b c.qlm\"", "ProjectFileRestore=0", "LastProjectFile=a.qlm",
                           "InTaskTray=0"}));
}

TEST_F(ConfigBaseTest, OlderFilesInCodePage932AreStillRead)
{
    // "C:\注文\表示.QLM" in code page 932, no byte-order mark.
    const QString path = WriteFile("old.ini", "[STARTUP]\r\nLastProjectFile=C:\\\x92\x8D\x95\xB6\\\x95\x5C\x8E\xA6.QLM\r\n"
                                              "HISTORY=C:\\\x92\x8D\x95\xB6\\\x95\x5C\x8E\xA6.QLM\r\n");
    TConfigBase config;
    config.LoadFromFile(path);
    EXPECT_EQ(config.LastProjectFile(), QStringLiteral("C:\\注文\\表示.QLM"));
    EXPECT_EQ(config.ProjectFileNameList(), QStringList{QStringLiteral("C:\\注文\\表示.QLM")});
}
