// File-type requests: the request file, the helper's command, and the helper carrying them out.

#include "quillane/ui/FileAssociation.h"
#include "quillane/vestrel/Vestrel.h"
#include "shared/Exceptions.h"
#include "shared/IniFile.h"
#include "tests/common/QtPrinters.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A program path with a blank is quoted in COMMAND, with "%1" as a separate quoted argument, while
// ICON_FILE keeps it bare; the last argument true gives ALL=1, and COMMAND 1 marks a registration.
TEST(RequestFile, RegisterHoldsEveryKeyQuoted)
{
    QTemporaryDir dir;
    const QString request = dir.filePath("req");
    FileAssociation::WriteRegisterRequest(request, "/opt/my apps/quillane", ".QLM", "クイラーン ファイル",
                                          "/opt/my apps/quillane", 0, true);
    const Sys::TMemIniFile ini(request);
    EXPECT_EQ(ini.ReadString("EXT", "EXT", ""), ".QLM");
    EXPECT_EQ(ini.ReadString("EXT", "COMMAND", ""), "\"/opt/my apps/quillane\" \"%1\"");
    EXPECT_EQ(ini.ReadString("EXT", "FILE_TYPE", ""), "クイラーン ファイル");
    EXPECT_EQ(ini.ReadString("EXT", "ICON_FILE", ""), "/opt/my apps/quillane");
    EXPECT_EQ(ini.ReadString("EXT", "ICON_INDEX", ""), "0");
    EXPECT_EQ(ini.ReadString("TASK", "CLOSE", ""), "1");
    EXPECT_EQ(ini.ReadString("TASK", "COMMAND", ""), "1");
    EXPECT_EQ(ini.ReadString("USER", "ALL", ""), "1");
    // No other section is written.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"EXT", "TASK", "USER"}));
}

// ReadSection lists key names, so only the extension is written under EXT; COMMAND 2 marks a
// removal, and false gives ALL=0.
TEST(RequestFile, RemovalHoldsOnlyTheExtension)
{
    QTemporaryDir dir;
    const QString request = dir.filePath("req");
    FileAssociation::WriteUnregisterRequest(request, ".QLM", false);
    const Sys::TMemIniFile ini(request);
    EXPECT_EQ(ini.ReadSection("EXT"), QStringList{"EXT"});
    EXPECT_EQ(ini.ReadString("TASK", "COMMAND", ""), "2");
    EXPECT_EQ(ini.ReadString("USER", "ALL", ""), "0");
}

// The request path, quotes and semicolon included, stays one list element, so it reaches the
// helper as a single argument; the all-users form only puts pkexec in front.
TEST(RequestFile, HelperStartedWithAnArgumentListAndPkexecForAllUsers)
{
    const QString request = "/tmp/a \"b\"; rm -rf x";
    EXPECT_EQ(FileAssociation::HelperCommand(request, "/opt/q/vestrel", false), (QStringList{"/opt/q/vestrel", request}));
    EXPECT_EQ(FileAssociation::HelperCommand(request, "/opt/q/vestrel", true),
              (QStringList{"pkexec", "/opt/q/vestrel", request}));
}

// The call must not throw even though no helper can run, and a helper name that cannot be started
// gives NotStarted.
TEST(RequestFile, TemporaryRequestIsGoneAfterTheCallEvenWithoutHelper)
{
    // A private temporary and data folder: other tests write requests too, and the helper
    // beside the test program must not touch the user's own file types.
    QTemporaryDir dir;
    const TestFiles::TScopedEnv temp("TMPDIR", dir.path());
    const TestFiles::TScopedEnv data("XDG_DATA_HOME", dir.filePath("data"));
    const TestFiles::TScopedEnv path("PATH", dir.filePath("no-tools"));
    EXPECT_NO_THROW(FileAssociation::UnregisterFileAssociation(".QLM", false));
    EXPECT_EQ(FileAssociation::RunAssociationHelper(dir.filePath("req"), "no-such-helper", false),
              FileAssociation::THelperResult::NotStarted);
    // Leftover request files would match this pattern in the private temporary folder.
    EXPECT_EQ(QDir(dir.path()).entryList({"quillane-association-*"}), QStringList());
}

TEST(RequestFile, HelperEndsAreToldApart)
{
    // The helper beside the test program refuses a request file that is not there.
    QTemporaryDir dir;
    // The helper starts but ends with an error, which is Failed rather than NotStarted.
    EXPECT_EQ(FileAssociation::RunAssociationHelper(dir.filePath("missing"), FileAssociation::HELPER_FILE_NAME, false),
              FileAssociation::THelperResult::Failed);

    using FileAssociation::ResultMessage;
    using FileAssociation::THelperResult;
    EXPECT_EQ(ResultMessage(true, THelperResult::Succeeded), "ファイルの関連づけを登録しました。");
    EXPECT_EQ(ResultMessage(false, THelperResult::Succeeded), "ファイルの関連づけを削除しました。");
    EXPECT_EQ(ResultMessage(true, THelperResult::Failed), "ファイルの関連づけを登録できませんでした。");
    EXPECT_EQ(ResultMessage(false, THelperResult::Failed), "ファイルの関連づけを削除できませんでした。");
    // Only this case is empty, so nothing is told when the helper could not be started.
    EXPECT_EQ(ResultMessage(true, THelperResult::NotStarted), "");
}

struct TQuoteCase
{
    const char *Name;
    QString Path;
    QString Exec;
};
void PrintTo(const TQuoteCase &c, std::ostream *os) { *os << c.Name; }

class ExecQuoting : public ::testing::TestWithParam<TQuoteCase>
{
};

TEST_P(ExecQuoting, DesktopEntryEscaping)
{
    EXPECT_EQ(Vestrel::QuoteExecArgument(GetParam().Path), GetParam().Exec);
}

// Plain paths stay as they are; a blank makes the argument quoted; inside quotes "$", a double
// quote, "`" and a backslash each get a backslash that is doubled again, e.g. "/opt/$HOME/q"
// becomes "/opt/" + two backslashes + "$HOME/q" in quotes; "%" is doubled and needs no quotes.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExecQuoting,
    ::testing::Values(TQuoteCase{"Plain", "/usr/bin/quillane", "/usr/bin/quillane"},
                      TQuoteCase{"Blank", "/opt/my apps/quillane", "\"/opt/my apps/quillane\""},
                      TQuoteCase{"Dollar", "/opt/$HOME/q", "\"/opt/\\\\$HOME/q\""},
                      TQuoteCase{"Quote", "/opt/a\"b/q", "\"/opt/a\\\\\"b/q\""},
                      TQuoteCase{"Backslash", "/opt/a\\b/q", "\"/opt/a\\\\\\\\b/q\""},
                      TQuoteCase{"Percent", "/opt/100%/q", "/opt/100%%/q"},
                      TQuoteCase{"Backtick", "/opt/`id`/q", "\"/opt/\\\\`id\\\\`/q\""}),
    [](const auto &info) { return std::string(info.param.Name); });

// The first quoted token is the program, and a doubled quote inside it stands for one quote, so
// "/opt/a""b/q" gives /opt/a"b/q.
TEST(Vestrel, ProgramOfCommandUndoesTheQuoting)
{
    EXPECT_EQ(Vestrel::ProgramOfCommand("\"/opt/my apps/q\" \"%1\""), "/opt/my apps/q");
    EXPECT_EQ(Vestrel::ProgramOfCommand("\"/opt/a\"\"b/q\" \"%1\""), "/opt/a\"b/q");
}

// The helper runs as a separate process with its own environment, so XDG_DATA_HOME and PATH are
// set on the process rather than with scoped variables.
TEST(Vestrel, RegistersAndRemovesForTheUser)
{
    QTemporaryDir dir;
    const QString request = dir.filePath("req");
    FileAssociation::WriteRegisterRequest(request, "/opt/my apps/quillane", ".QLM", "クイラーン ファイル",
                                          "/opt/my apps/quillane", 0, false);
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("PATH", dir.filePath("no-tools")); // the desktop tools are left out
    helper.setProcessEnvironment(env);
    helper.start(QStringLiteral(VESTREL_EXE), {request});
    ASSERT_TRUE(helper.waitForFinished(30000));
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();

    QFile desktop(dir.filePath("data/applications/quillane.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    // The program in Exec goes through the desktop-entry quoting, and the file argument is %f.
    EXPECT_TRUE(entry.contains("Exec=\"/opt/my apps/quillane\" %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("MimeType=application/x-quillane-qlm;\n"));
    EXPECT_TRUE(entry.contains("Icon=quillane\n")) << "the program's own icon";
    // Named as the program's installed entry is named.
    const QByteArray installed =
        TestFiles::ReadFile(QStringLiteral(RONDEL_FIXTURES_DIR "/../../quillane/resources/rondel-quillane.desktop"));
    for (const QByteArray &line : installed.split('\n')) {
        if (line.startsWith("Name=") || line.startsWith("Name[ja]=")) {
            EXPECT_TRUE(entry.contains(QString::fromUtf8(line) + '\n')) << line.toStdString() << "\n"
                                                                        << entry.toStdString();
        }
    }
    // Exactly two lines start with Name, so only the two copied from the installed entry are
    // written.
    EXPECT_EQ(entry.count(QStringLiteral("\nName")), 2) << entry.toStdString();
    QFile mime(dir.filePath("data/mime/packages/quillane-qlm.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    // The glob is case-sensitive, so only the upper-case ".QLM" is claimed.
    EXPECT_TRUE(mime.readAll().contains("<glob pattern=\"*.QLM\" case-sensitive=\"true\"/>"));
    desktop.close();
    mime.close();

    // The same request path is overwritten with a removal, which must delete both files the
    // registration wrote.
    FileAssociation::WriteUnregisterRequest(request, ".QLM", false);
    helper.start(QStringLiteral(VESTREL_EXE), {request});
    ASSERT_TRUE(helper.waitForFinished(30000));
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("data/applications/quillane.desktop")));
    EXPECT_FALSE(QFile::exists(dir.filePath("data/mime/packages/quillane-qlm.xml")));
}

TEST(Vestrel, RefusesARequestWithoutUsableExtension)
{
    QTemporaryDir dir;
    const QString request = dir.filePath("req");
    // "../../x" is not a usable extension, so reading the request fails and tells why.
    FileAssociation::WriteRegisterRequest(request, "/opt/q", "../../x", "t", "/opt/q", 0, false);
    Vestrel::TRequest parsed;
    QString error;
    EXPECT_FALSE(Vestrel::ReadRequest(request, parsed, error));
    EXPECT_FALSE(error.isEmpty());
}

// A request or registration file that cannot be saved is an error, and an earlier file stays.
TEST(RequestFile, FailedSaveRaisesAndKeepsTheOldRequest)
{
    using SafeFile::Testing::TStep;
    QTemporaryDir dir;
    const QString request = dir.filePath("req");
    // Each save step fails in turn with EIO; SCOPED_TRACE names the step in a failure.
    for (const TStep step : {TStep::Write, TStep::Sync, TStep::Rename}) {
        SCOPED_TRACE(int(step));
        TestFiles::WriteFile(request, "old request");
        {
            const SaveFaults::TFault fault(step, EIO);
            EXPECT_THROW(FileAssociation::WriteUnregisterRequest(request, ".QLM", false), EFCreateError);
        }
        EXPECT_EQ(TestFiles::ReadFile(request), "old request");
        // Only "req" is left, so the failed save left no temporary file beside it.
        EXPECT_EQ(SaveFaults::Entries(dir.path()), QStringList{"req"});
    }
    // A device that is full at write time fails the same way.
    const SaveFaults::TFullDevice full;
    EXPECT_THROW(FileAssociation::WriteUnregisterRequest(full.Path(), ".QLM", false), EFCreateError);
}

TEST(Vestrel, FailedRegistrationKeepsTheEarlierEntries)
{
    QTemporaryDir dir;
    const TestFiles::TScopedEnv data("XDG_DATA_HOME", dir.filePath("data"));
    const QString package = dir.filePath("data/mime/packages/quillane-qlm.xml");
    const QString desktop = dir.filePath("data/applications/quillane.desktop");
    Vestrel::TRequest request;
    request.Ext = QStringLiteral(".QLM");
    request.Program = QStringLiteral("/opt/q/quillane");
    // Command 1 is a registration, as in the request file written for one.
    request.Command = 1;
    // The package is written first, then the desktop entry.
    for (const int skip : {0, 1}) {
        SCOPED_TRACE(skip);
        TestFiles::WriteFile(package, "old package");
        TestFiles::WriteFile(desktop, "old entry");
        QString error;
        {
            const SaveFaults::TFault fault(SafeFile::Testing::TStep::Write, ENOSPC, skip);
            EXPECT_EQ(Vestrel::Perform(request, error), 1);
        }
        EXPECT_TRUE(error.contains(skip == 0 ? package : desktop)) << error.toStdString();
        EXPECT_EQ(TestFiles::ReadFile(desktop), "old entry");
        if (skip == 0) {
            EXPECT_EQ(TestFiles::ReadFile(package), "old package");
        }
        // No temporary file is left beside the desktop entry.
        EXPECT_EQ(SaveFaults::Entries(dir.filePath("data/applications")), QStringList{"quillane.desktop"});
    }
}

} // namespace
