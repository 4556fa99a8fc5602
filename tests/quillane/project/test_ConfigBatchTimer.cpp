/*
 * Tests the stored forms of three settings classes and of the shell script writer.
 * TBatchProcessConfig keeps its enabled steps as a set of numbers, written as one comma-separated
 * FIELD key; its load is checked against a table of damaged values and against a missing key.
 * TTimerConfig needs positive minutes to be valid, and TConfig round-trips through a file.
 * MakeAutoExecBatchFile is checked for quoting by running its output under /bin/sh, for refusing
 * line breaks and NUL, and for leaving an old file intact when a save step fails.
 */
#include "quillane/project/BatchProcessConfig.h"
#include "quillane/project/Config.h"
#include "quillane/project/TimerConfig.h"

#include "shared/Exceptions.h"
#include "shared/IniFile.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

// Every batch test reads and writes this one section.
const QString Section = QStringLiteral("BATCH_PROCESS");

// ---- TBatchProcessConfig -----------------------------------------------------------------

TEST(BatchProcessConfig, DefaultStepsAndTheirStoredForm)
{
    // The defaults leave out step 2. The four getters below map to steps 0, 1, 3 and 4 in turn, as
    // the setter test shows.
    TBatchProcessConfig config;
    EXPECT_EQ(config.Steps, (std::set<int>{0, 1, 3, 4}));
    EXPECT_TRUE(config.IsTestDataReceive());
    EXPECT_TRUE(config.IsEmlReceive());
    EXPECT_TRUE(config.IsHtmlMake());
    EXPECT_TRUE(config.IsFtpUpload());

    Sys::TMemIniFile ini;
    config.SaveToIni(ini, Section);
    EXPECT_EQ(ini.ReadString(Section, "FIELD", "<none>"), QStringLiteral("0,1,3,4"));
}

TEST(BatchProcessConfig, SettersTakeStepsOutAndPutThemBack)
{
    TBatchProcessConfig config;
    // Turning off test data receive and HTML make removes steps 0 and 3 from {0,1,3,4}, which
    // leaves {1,4}.
    config.SetTestDataReceive(false);
    config.SetHtmlMake(false);
    EXPECT_EQ(config.Steps, (std::set<int>{1, 4}));
    EXPECT_FALSE(config.IsTestDataReceive());
    EXPECT_FALSE(config.IsHtmlMake());
    // Putting 3 back and then removing 1 and 4 leaves {3}.
    config.SetHtmlMake(true);
    config.SetEmlReceive(false);
    config.SetFtpUpload(false);
    EXPECT_EQ(config.Steps, (std::set<int>{3}));
    config.Reset();
    EXPECT_TRUE(config == TBatchProcessConfig());
}

// One table row holds the text put under FIELD (or none), the step set expected after loading it,
// and the FIELD text that SaveToIni writes back.
struct FieldCase
{
    const char *name;
    const char *field; // nullptr: key missing
    std::set<int> steps;
    const char *saved;
};

class BatchProcessFieldTest : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(BatchProcessFieldTest, LoadsAndWritesBack)
{
    const FieldCase &c = GetParam();
    Sys::TMemIniFile ini;
    // An unrelated key keeps the section present even when FIELD is absent, so the Missing row
    // tests a missing key rather than a missing section.
    ini.WriteString(Section, "OTHER", "x");
    if (c.field)
        ini.WriteString(Section, "FIELD", QString::fromUtf8(c.field));
    TBatchProcessConfig config;
    config.LoadFromIni(ini, Section);
    EXPECT_EQ(config.Steps, c.steps);

    Sys::TMemIniFile out;
    config.SaveToIni(out, Section);
    EXPECT_EQ(out.ReadString(Section, "FIELD", "<none>"), QString::fromUtf8(c.saved));
}

// In these rows, an absent or empty key loads no steps and saves an empty FIELD, while non-numbers
// and negatives are dropped. The values 2 and 10 are kept although no getter reads them.
// Duplicates collapse and the output is sorted, so 4,3,4,0,10 saves as 0,3,4,10. Quotes and spaces
// around items are stripped.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchProcessFieldTest,
    ::testing::Values(FieldCase{"Missing", nullptr, {}, ""}, FieldCase{"Empty", "", {}, ""},
                      FieldCase{"UnreadableAndNegativeDropped", "4,x,1,-3", {1, 4}, "1,4"},
                      FieldCase{"UnknownStepKept", "2", {2}, "2"},
                      FieldCase{"UnsortedAndDuplicates", "4,3,4,0,10", {0, 3, 4, 10}, "0,3,4,10"},
                      FieldCase{"QuotedItems", "\"3\", 1", {1, 3}, "1,3"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BatchProcessConfig, NoStepRunsForAMissingKey)
{
    TBatchProcessConfig config;
    // Loading from an empty file, unlike building a fresh object, leaves no steps at all, so every
    // getter is false and the result differs from the default.
    config.LoadFromIni(Sys::TMemIniFile(), Section);
    EXPECT_FALSE(config.IsTestDataReceive());
    EXPECT_FALSE(config.IsEmlReceive());
    EXPECT_FALSE(config.IsHtmlMake());
    EXPECT_FALSE(config.IsFtpUpload());
    EXPECT_FALSE(config == TBatchProcessConfig());
}

// ---- TTimerConfig --------------------------------------------------------------------------

TEST(TimerConfig, ValidityNeedsPositiveMinutes)
{
    // A default timer has no positive minutes and is invalid. IsEnableOnStartup needs both
    // positive minutes and the flag, so 0 with true gives false, and so does 10 with false.
    EXPECT_FALSE(TTimerConfig().IsValid());
    EXPECT_FALSE(TTimerConfig(0, true).IsEnableOnStartup());
    EXPECT_FALSE(TTimerConfig(-5, true).IsValid());
    EXPECT_FALSE(TTimerConfig(10, false).IsEnableOnStartup());
    EXPECT_TRUE(TTimerConfig(10, false).IsValid());
    EXPECT_TRUE(TTimerConfig(1, true).IsEnableOnStartup());
    TTimerConfig t(7, true);
    t.Reset();
    EXPECT_TRUE(t == TTimerConfig());
    // Equality takes both the minutes and the flag into account.
    EXPECT_FALSE(TTimerConfig(7, true) == TTimerConfig(7, false));
    EXPECT_FALSE(TTimerConfig(7, true) == TTimerConfig(8, true));
}

TEST(TimerConfig, KeysRoundTripAndDamagedValues)
{
    Sys::TMemIniFile ini;
    TTimerConfig(15, true).SaveToIni(ini, "TIMER");
    // The minutes are written as a number and the flag as 1, in this key order.
    EXPECT_EQ(ini.ReadSectionValues("TIMER"), (QStringList{"MINUTE=15", "ENABLE_ON_STARTUP=1"}));
    // Starting from other values shows that the load overwrites both fields.
    TTimerConfig loaded(99, false);
    loaded.LoadFromIni(ini, "TIMER");
    EXPECT_TRUE(loaded == TTimerConfig(15, true));

    Sys::TMemIniFile damaged;
    // Unreadable text loads as 0 minutes and a false flag, not as the earlier 15 and true, which
    // leaves the timer invalid.
    damaged.WriteString("TIMER", "MINUTE", "ten");
    damaged.WriteString("TIMER", "ENABLE_ON_STARTUP", "yes");
    loaded.LoadFromIni(damaged, "TIMER");
    EXPECT_TRUE(loaded == TTimerConfig(0, false));
    EXPECT_FALSE(loaded.IsValid());
}

// ---- TConfig ---------------------------------------------------------------------------------

TEST(Config, DefaultWindowAndFileName)
{
    TConfig config;
    EXPECT_EQ(config.WindowPosition(), (ConfigBase::TRect{0, 0, 494, 278}));
    // The file lives under the user's writable generic config location.
    EXPECT_EQ(GetConfigFileName(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                       QStringLiteral("/Rondel/quillane/quillane.ini"));
}

TEST(Config, SavesAndLoadsThroughTheBase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The nested folders do not exist yet, so the save has to make them for the assertion to pass.
    const QString path = dir.filePath("Rondel/quillane/quillane.ini");
    TConfig config;
    config.SetInTaskTray(true);
    // A non-ASCII path must survive the round trip unchanged.
    config.SetLastProjectFile(QStringLiteral("/home/u/注文.QLM"));
    config.AddProjectFileName(QStringLiteral("/home/u/a.QLM"));
    ASSERT_TRUE(config.SaveToFile(path));
    TConfig loaded;
    loaded.LoadFromFile(path);
    EXPECT_TRUE(loaded.InTaskTray());
    EXPECT_EQ(loaded.LastProjectFile(), QStringLiteral("/home/u/注文.QLM"));
    EXPECT_EQ(loaded.ProjectFileNameList(), QStringList{"/home/u/a.QLM"});
    // A window position that was never set loads back as the default.
    EXPECT_EQ(loaded.WindowPosition(), (ConfigBase::TRect{0, 0, 494, 278}));
}

// ---- MakeAutoExecBatchFile ----------------------------------------------------------------

TEST(AutoExecBatchFile, OneQuotedShellLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString batch = dir.filePath("run" + AutoExecBatchFileExt);
    MakeAutoExecBatchFile(batch, QStringLiteral("/home/u/my shop/注文 'A'.QLM"), QStringLiteral("/opt/q app/quillane"));
    // Each path is wrapped in single quotes, and each embedded quote becomes '\'' (close, escaped
    // quote, reopen), so 注文 'A' turns into 注文 '\''A'\''. The program comes first, then -a, then
    // the project.
    const QByteArray expected = QStringLiteral("'/opt/q app/quillane' -a '/home/u/my shop/注文 '\\''A'\\''.QLM'").toUtf8();
    EXPECT_EQ(TestFiles::ReadFile(batch), expected);
    // The mask 0x7077 keeps the owner, group and other bits of QFileDevice permissions and drops
    // the current-user bits, so the file must be rwxr-xr-x.
    EXPECT_EQ(QFileInfo(batch).permissions() & 0x7077, // owner, group, other
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                  QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);

    // The same command again gives the same bytes, replacing the file.
    MakeAutoExecBatchFile(batch, QStringLiteral("/home/u/my shop/注文 'A'.QLM"), QStringLiteral("/opt/q app/quillane"));
    EXPECT_EQ(TestFiles::ReadFile(batch), expected);
}

TEST(AutoExecBatchFile, TheShellSeesExactlyTheTwoPaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A stand-in program that prints its arguments one per line.
    const QString program = dir.filePath("prog $(x) `y` \"q\" 'p'");
    TestFiles::WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The project path holds a semicolon, a command, a variable, a tilde, quotes, a backslash and
    // a glob; the printed argument must match it byte for byte.
    const QString project = QStringLiteral("/tmp/x; rm -rf ~ $HOME 'q' \\ *.QLM");
    const QString batch = dir.filePath("auto.sh");
    MakeAutoExecBatchFile(batch, project, program);

    QProcess sh;
    sh.start(QStringLiteral("/bin/sh"), {batch});
    ASSERT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    // The output is exactly two lines, -a and the project, which shows the script passed two
    // arguments untouched.
    EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), QStringLiteral("-a\n") + project + "\n");
}

TEST(AutoExecBatchFile, RefusesLineBreaksAndNul)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString batch = dir.filePath("auto.sh");
    // Each bad string is tried as the project and then as the program, and every call must throw
    // before anything is written, so no file exists afterwards.
    for (const QString &bad : {QStringLiteral("/a\nb.QLM"), QStringLiteral("/a\rb.QLM"), QStringLiteral("/a") + QChar(u'\0') + "b"}) {
        EXPECT_THROW(MakeAutoExecBatchFile(batch, bad, QStringLiteral("/usr/bin/quillane")), EArgumentException);
        EXPECT_THROW(MakeAutoExecBatchFile(batch, QStringLiteral("/p.QLM"), bad), EArgumentException);
    }
    EXPECT_FALSE(QFileInfo::exists(batch));
}

TEST(AutoExecBatchFile, UnwritableFolderRaises)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A parent folder that does not exist raises EFCreateError and is not created.
    EXPECT_THROW(MakeAutoExecBatchFile(dir.filePath("missing/auto.sh"), "/p.QLM", "/usr/bin/quillane"), EFCreateError);
}

TEST(AutoExecBatchFile, FailedSaveRaisesAndKeepsTheOldFile)
{
    using SafeFile::Testing::TStep;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString batch = dir.filePath("auto.sh");
    // There is one injected failure per save step, each with the errno shown.
    const std::pair<TStep, int> faults[] = {
        {TStep::Open, EACCES}, {TStep::Write, ENOSPC}, {TStep::Sync, EIO}, {TStep::Rename, EIO}};
    for (const auto &[step, error] : faults) {
        SCOPED_TRACE(int(step));
        // Each round starts from an owner-only file with known text, so the checks show that it
        // was neither changed nor replaced.
        TestFiles::WriteFile(batch, "old batch");
        QFile::setPermissions(batch, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            // The injected failure lasts only for this block; the checks after it run without it.
            const SaveFaults::TFault fault(step, error);
            try {
                MakeAutoExecBatchFile(batch, "/p.QLM", "/usr/bin/quillane");
                ADD_FAILURE() << "no exception";
            } catch (const EFCreateError &e) {
                // The message must name the batch file.
                EXPECT_TRUE(e.Message().contains(batch)) << e.Message().toStdString();
            }
        }
        EXPECT_EQ(TestFiles::ReadFile(batch), "old batch");
        EXPECT_EQ(QFileInfo(batch).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // No temporary file may be left beside the batch file.
        EXPECT_EQ(SaveFaults::Entries(dir.path()), QStringList{"auto.sh"});
    }
    // Without a fault the old owner-only file becomes the program it should be.
    MakeAutoExecBatchFile(batch, "/p.QLM", "/usr/bin/quillane");
    // A successful save also widens the old owner-only mode to rwxr-xr-x.
    EXPECT_EQ(QFileInfo(batch).permissions() & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                  QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // A save to the path that TFullDevice gives must raise EFCreateError as well.
    const SaveFaults::TFullDevice full;
    EXPECT_THROW(MakeAutoExecBatchFile(full.Path(), "/p.QLM", "/usr/bin/quillane"), EFCreateError);
}

} // namespace
