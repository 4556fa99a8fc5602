// The main window: command line, file commands, caption, recent files, close question, settings at
// close, action states, the timer switch, the tray and the timer log.

#include "UiTestSupport.h"

#include "quillane/ui/CommandLine.h"
#include "quillane/ui/FormTimerLog.h"
#include "tests/common/Child.h"
#include "shared/CommaText.h"
#include "shared/IniFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>
#include <climits>

using namespace UiTest;

namespace {

// ---- command line ----

struct TArgsCase
{
    const char *Name;
    QStringList Args; // "@a" and "@b" stand for two existing files, "@dir" for a folder
    bool AutoRun;
    QString Project;  // "@a", "@b" or ""
};

// Makes gtest print only the row's name when a parameterized case fails, instead of the struct's
// raw bytes.
void PrintTo(const TArgsCase &c, std::ostream *os) { *os << c.Name; }

class CommandLineTable : public ::testing::TestWithParam<TArgsCase>
{
};

TEST_P(CommandLineTable, SwitchAndProject)
{
    QTemporaryDir dir;
    // The two files are created empty, since the expected results depend only on whether an
    // argument names an existing file, a folder or nothing; the space in "b b.QLM" checks that one
    // argument with a space stays one path.
    const QString a = dir.filePath("a.QLM"), b = dir.filePath("b b.QLM");
    for (const QString &f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList args;
    // Each "@" name is swapped for a real path; "@missing" names a file that is never created, and
    // any other text, such as a switch, passes through as written.
    for (const QString &arg : GetParam().Args)
        args << (arg == "@a" ? a : arg == "@b" ? b : arg == "@dir" ? dir.path() : arg == "@missing" ? dir.filePath("x.QLM") : arg);
    const Ui::TCommandLine line = Ui::ParseCommandLine(args);
    EXPECT_EQ(line.AutoRun, GetParam().AutoRun);
    // When no argument names an existing file the expected project is an empty QString.
    const QString expected = GetParam().Project == "@a" ? a : GetParam().Project == "@b" ? b : QString();
    EXPECT_EQ(line.ProjectFileName, expected);
}

// The rows pin the rules: only the exact lowercase "-a" turns AutoRun on, before or after the
// file; of several existing files the last one wins; folders, missing files and a switch with a
// leading space are skipped. The third argument names each generated test after the row's Name.
INSTANTIATE_TEST_SUITE_P(
    Args, CommandLineTable,
    ::testing::Values(TArgsCase{"SwitchThenProject", {"-a", "@a"}, true, "@a"},
                      TArgsCase{"ProjectThenSwitch", {"@a", "-a"}, true, "@a"},
                      TArgsCase{"UpperCaseIsNoSwitch", {"-A", "@a"}, false, "@a"},
                      TArgsCase{"SwitchWithMissingFile", {"-a", "@missing"}, true, ""},
                      TArgsCase{"LaterFileWins", {"@a", "@b"}, false, "@b"},
                      TArgsCase{"FolderIsNoProject", {"@a", "@dir"}, false, "@a"},
                      TArgsCase{"SwitchWithSpaceIsNoSwitch", {" -a", "@b"}, false, "@b"},
                      TArgsCase{"Nothing", {}, false, ""}),
    [](const auto &info) { return std::string(info.param.Name); });

using MainWindowTest = TMainWindowTest;

// Steps records each batch step the window starts; because the named project is missing, the
// switch has nothing to run, so no step is recorded and the restore setting reopens the last
// project instead.
TEST_F(MainWindowTest, SwitchWithoutProjectRunsNoBatchButReopensTheLastProject)
{
    const QString last = Path("last.QLM");
    Form->Project().SaveToFile(last);
    Form->Config().SetProjectFileRestore(true);
    Form->Config().SetLastProjectFile(last);
    Form->Startup({"-a", Path("missing.QLM")});
    EXPECT_EQ(Form->ProjectFileName(), last);
    EXPECT_TRUE(Steps->Calls.isEmpty());
    // Events are processed so that a close, had the switch queued one, would be counted before
    // Closes is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(Closes, 0);
}

TEST_F(MainWindowTest, OpeningAProjectSetsCaptionAndRecentListCaseSensitively)
{
    // The two names differ only in letter case; on a case-sensitive file system they are two files
    // and must stay two recent entries.
    const QString lower = Path("shop.QLM"), upper = Path("SHOP.QLM");
    Form->Project().SaveToFile(lower);
    Form->Project().SaveToFile(upper);
    Form->Startup({lower});
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("クイラーン - shop.QLM"));
    Form->OpenProject(upper);
    Form->OpenProject(lower);
    // The most recently opened file comes first: upper and then lower gives {lower, upper}.
    EXPECT_EQ(Form->Config().ProjectFileNameList(), (QStringList{lower, upper}));

    // The reopen submenu is rebuilt when the File menu is clicked, so the click must come before
    // its actions are read; each caption is an accelerator index ("&0.", "&1.") followed by the
    // full path.
    Form->MenuFileClick();
    const QList<QAction *> items = Form->MenuFileReOpen()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "&0." + lower);
    EXPECT_EQ(items[1]->text(), "&1." + upper);

    // A vanished file opens nothing and leaves the list.
    ASSERT_TRUE(QFile::remove(upper));
    // Triggering the entry of a removed file keeps the current project and drops the entry, so the
    // rebuilt menu holds one action.
    items[1]->trigger();
    EXPECT_EQ(Form->ProjectFileName(), lower);
    Form->MenuFileClick();
    EXPECT_EQ(Form->MenuFileReOpen()->actions().size(), 1);

    // New clears the file name, so the caption falls back to the bare program title.
    Form->Action("ActionFileNew")->trigger();
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("クイラーン"));
    EXPECT_TRUE(Form->ProjectFileName().isEmpty());
}

TEST_F(MainWindowTest, FailedLoadLeavesAnUnnamedResetProjectAndStoppedTimer)
{
    const QString good = Path("good.QLM");
    // TTimerConfig(5, true) is a five-minute interval with the switch on, so opening good starts
    // the timer, which the failed load must then undo.
    Form->Project().TimerConfig = TTimerConfig(5, true);
    Form->Project().SaveToFile(good);
    Form->OpenProject(good);
    ASSERT_TRUE(Form->Timer()->isActive());
    const QString folder = Path("folder.QLM");
    // A folder with a project's name cannot be read as a file, which makes OpenProject throw.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_THROW(Form->OpenProject(folder), std::exception);
    // After the throw the window holds a reset project: no name, plain caption, stopped timer and
    // a timer configuration that is not valid.
    EXPECT_TRUE(Form->ProjectFileName().isEmpty());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("クイラーン"));
    EXPECT_FALSE(Form->Timer()->isActive());
    EXPECT_FALSE(Form->Project().TimerConfig.IsValid());
}

TEST_F(MainWindowTest, SaveWithoutNameIsSaveAsAndOpenNeverAsks)
{
    // FileDialogs hands out its queued answers in order; an empty string is a cancelled dialog,
    // which leaves the project unnamed.
    FileDialogs.Answers = {QString()}; // cancelled: nothing happens
    Form->Action("ActionFileSave")->trigger();
    EXPECT_TRUE(Form->ProjectFileName().isEmpty());

    // The name is given without an extension; Save As appends ".QLM", and every later check uses
    // that full name.
    const QString file = Path("new");
    FileDialogs.Answers = {file};
    Form->Project().TestDataConfig.Number = "42";
    Form->Action("ActionFileSave")->trigger();
    EXPECT_EQ(Form->ProjectFileName(), file + ".QLM");
    EXPECT_EQ(Form->StatusText(), QStringLiteral("プロジェクトを名前をつけて保存しました。"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("クイラーン - new.QLM"));
    // Reading the saved file back shows the value reached disk under section TEST_DATA, key
    // NUMBER.
    EXPECT_EQ(Sys::TMemIniFile(file + ".QLM").ReadString("TEST_DATA", "NUMBER", ""), "42");

    Form->Project().TestDataConfig.Number = "43";
    // The project now has a name, so Save overwrites without a dialog and reports the overwrite
    // message instead of the save-as one.
    Form->Action("ActionFileSave")->trigger();
    EXPECT_EQ(Form->StatusText(), QStringLiteral("プロジェクトを上書き保存しました。"));
    EXPECT_EQ(Sys::TMemIniFile(file + ".QLM").ReadString("TEST_DATA", "NUMBER", ""), "43");

    // Unsaved changes are dropped by Open and New without a question.
    Form->Project().TestDataConfig.Number = "44";
    FileDialogs.Answers = {file + ".QLM"};
    Form->Action("ActionFileOpen")->trigger();
    // Open reloads from disk, so the unsaved 44 is lost and the saved 43 returns.
    EXPECT_EQ(Form->Project().TestDataConfig.Number, "43");
    Form->Project().TestDataConfig.Number = "45";
    Form->Action("ActionFileNew")->trigger();
    // Messages records each message box shown; staying empty proves neither Open nor New asked
    // about the changes.
    EXPECT_TRUE(Messages.Messages.empty());
}

// ---- close ----

TEST_F(MainWindowTest, NeverSavedProjectClosesWithoutQuestion)
{
    // A changed project that has never had a file name closes with no question; Closes counts the
    // window's completed closes.
    Form->Project().TestDataConfig.Number = "changed";
    EXPECT_TRUE(Form->close());
    EXPECT_TRUE(Messages.Messages.empty());
    EXPECT_EQ(Closes, 1);
    EXPECT_TRUE(QFile::exists(ConfigPath())); // settings always written
}

struct TCloseCase
{
    // Answer is the queued reply to the confirm box, Closed whether close() succeeds, and Saved
    // whether the change reached the project file.
    const char *Name;
    Ports::TMsgResult Answer;
    bool Closed;
    bool Saved;
};
void PrintTo(const TCloseCase &c, std::ostream *os) { *os << c.Name; }

// Deriving from both the window fixture and WithParamInterface gives each parameterized case the
// fixture's set-up.
class CloseQuestion : public TMainWindowTest, public ::testing::WithParamInterface<TCloseCase>
{
};

TEST_P(CloseQuestion, ChangedProjectWithFileAsks)
{
    const QString file = Path("p.QLM");
    Form->Project().SaveToFile(file);
    Form->OpenProject(file);
    Form->Project().TestDataConfig.Number = "changed";
    // The answer is queued before close() so the confirm box takes it when it is shown.
    Messages.Answers.push_back(GetParam().Answer);
    EXPECT_EQ(Form->close(), GetParam().Closed);
    ASSERT_EQ(Messages.Messages.size(), 1u);
    EXPECT_EQ(Messages.Messages[0].Kind, "confirm");
    // Only the start of the text is checked, so the message may carry more after the question.
    EXPECT_TRUE(Messages.Messages[0].Text.startsWith(QStringLiteral("プロジェクトが変更されています。\n保存しますか？")));
    EXPECT_EQ(Closes, GetParam().Closed ? 1 : 0);
    // Saved is measured by whether the file on disk now holds "changed": Yes writes it, while No
    // and Cancel leave the file as first saved.
    EXPECT_EQ(Sys::TMemIniFile(file).ReadString("TEST_DATA", "NUMBER", "") == "changed", GetParam().Saved);
    if (GetParam().Closed) {
        // Only a completed close writes the settings, naming the project as the last file for the
        // next start.
        EXPECT_EQ(Sys::TMemIniFile(ConfigPath()).ReadString("STARTUP", "LastProjectFile", ""), file);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestion,
                         ::testing::Values(TCloseCase{"Yes", Ports::TMsgResult::Yes, true, true},
                                           TCloseCase{"No", Ports::TMsgResult::No, true, false},
                                           TCloseCase{"Cancel", Ports::TMsgResult::Cancel, false, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(MainWindowTest, UnchangedProjectClosesWithoutQuestion)
{
    const QString file = Path("p.QLM");
    Form->Project().SaveToFile(file);
    Form->OpenProject(file);
    // Opening a file and changing nothing leaves the project unchanged, so close() asks nothing.
    EXPECT_TRUE(Form->close());
    EXPECT_TRUE(Messages.Messages.empty());
}

// ---- actions and timer ----

TEST_F(MainWindowTest, ActionStatesFollowTheProject)
{
    auto enabled = [this](const char *name) { return Form->Action(name)->isEnabled(); };
    EXPECT_FALSE(enabled("ActionTestDataReceive"));
    EXPECT_FALSE(enabled("ActionEmlReceive"));
    EXPECT_TRUE(enabled("ActionHtmlMake")); // a new project has the default page name
    EXPECT_FALSE(enabled("ActionFtpUpload"));
    EXPECT_FALSE(enabled("ActionExecTimer"));
    EXPECT_TRUE(enabled("ActionLoadMakeUpdate"));

    // SetUpFullProject fills in what each command needs; the test calls RefreshActionStates after
    // each project change to bring the actions and the timer in line.
    SetUpFullProject();
    Form->Project().TimerConfig = TTimerConfig(5, true);
    Form->RefreshActionStates();
    EXPECT_TRUE(enabled("ActionTestDataReceive"));
    EXPECT_TRUE(enabled("ActionEmlReceive"));
    EXPECT_TRUE(enabled("ActionFtpUpload"));
    EXPECT_TRUE(enabled("ActionExecTimer"));
    EXPECT_TRUE(Form->Action("ActionExecTimer")->isChecked());
    EXPECT_TRUE(Form->Timer()->isActive());
    // Five minutes at 60000 ms per minute gives 300000 ms.
    EXPECT_EQ(Form->Timer()->interval(), 300000);

    // Clearing the page name disables HTML making, and an interval of 0 disables the timer command
    // even with the switch on; the check mark and the running timer follow it.
    Form->Project().HtmlFileName.clear();
    Form->Project().TimerConfig = TTimerConfig(0, true);
    Form->RefreshActionStates();
    EXPECT_FALSE(enabled("ActionHtmlMake"));
    EXPECT_FALSE(enabled("ActionExecTimer"));
    EXPECT_FALSE(Form->Action("ActionExecTimer")->isChecked());
    EXPECT_FALSE(Form->Timer()->isActive());
}

TEST_F(MainWindowTest, TimerSwitchAndSettingsCommand)
{
    // Two minutes with the switch off: the command is usable but the timer stays stopped until the
    // action is triggered.
    Form->Project().TimerConfig = TTimerConfig(2, false);
    Form->RefreshActionStates();
    EXPECT_FALSE(Form->Timer()->isActive());
    Form->Action("ActionExecTimer")->trigger();
    EXPECT_TRUE(Form->Timer()->isActive());
    // 2 × 60000 = 120000 ms.
    EXPECT_EQ(Form->Timer()->interval(), 120000);
    Form->Action("ActionExecTimer")->trigger();
    EXPECT_FALSE(Form->Timer()->isActive());

    // The timer dialog stops the timer whatever it answers.
    Form->SetTimerActive(true);
    // DialogHooks replaces the timer dialog; this one returns false, as a cancelled dialog would,
    // and the timer must still end up stopped and unchecked.
    Ui::DialogHooks().ConfigTimer = [](QWidget *, TProject &) { return false; };
    Form->Action("ActionConfigTimer")->trigger();
    EXPECT_FALSE(Form->Timer()->isActive());
    EXPECT_FALSE(Form->Action("ActionExecTimer")->isChecked());
}

TEST(TimerInterval, MinutesInMillisecondsClampedToTheTimersRange)
{
    // Minutes become milliseconds: 5 × 60000 = 300000.
    EXPECT_EQ(TFormMain::TimerInterval(5), 300000);
    // 35791 × 60000 = 2147460000, which still fits in an int.
    EXPECT_EQ(TFormMain::TimerInterval(35791), 2147460000);
    // 35792 × 60000 = 2147520000 exceeds INT_MAX (2147483647), so the result is clamped.
    EXPECT_EQ(TFormMain::TimerInterval(35792), INT_MAX);
    // Even INT_MAX minutes gives INT_MAX, so the multiplication never wraps into a small or
    // negative interval.
    EXPECT_EQ(TFormMain::TimerInterval(INT_MAX), INT_MAX);
}

TEST_F(MainWindowTest, SettingsCommandsRefreshTheirOneAction)
{
    // The FTP hook turns FTP on and reports OK; the upload command becoming enabled shows the
    // settings command refreshes that action without a separate call.
    Ui::DialogHooks().ConfigFtp = [](QWidget *, TProject &p) {
        p.FtpConfig.SetIsUse(true);
        return true;
    };
    Form->Action("ActionConfigFtp")->trigger();
    EXPECT_TRUE(Form->Action("ActionFtpUpload")->isEnabled());

    // The POP3 hook empties the accounts but reports cancel, and it runs only when the command is
    // triggered, after SetUpFullProject; the mail command staying enabled shows the cancel kept
    // the accounts.
    Ui::DialogHooks().ConfigPop3 = [](QWidget *, TMailReceive &m) {
        m.Pop3Configs.clear();
        return false; // cancelled: nothing changes
    };
    SetUpFullProject();
    Form->RefreshActionStates();
    Form->Action("ActionConfigPop3")->trigger();
    EXPECT_TRUE(Form->Action("ActionEmlReceive")->isEnabled());
}

TEST_F(MainWindowTest, FolderCommandWithoutPageNameDoesNothing)
{
    // Without a page name, neither the folder command nor the page command opens anything or shows
    // a message.
    Form->Project().HtmlFileName.clear();
    Form->Action("ActionViewDirHtml")->trigger();
    Form->Action("ActionViewHtmlFile")->trigger();
    EXPECT_TRUE(Desktop.Opened.isEmpty());
    EXPECT_TRUE(Messages.Messages.empty());
    // With a page path set, the folder command opens the page's parent folder, here "out".
    Form->Project().HtmlFileName = Path("out/order.html");
    Form->Action("ActionViewDirHtml")->trigger();
    EXPECT_EQ(Desktop.Opened, QStringList{Path("out")});
}

// The help menu opens the pages shipped with the program: the help contents (also on F1), the
// product page and the page about new versions.
TEST_F(MainWindowTest, HelpMenuOpensTheShippedPages)
{
    EXPECT_EQ(Form->Action("ActionHelpHelp")->shortcut(), QKeySequence(Qt::Key_F1));
    Form->Action("ActionHelpHelp")->trigger();
    Form->Action("ActionHelpWebSite")->trigger();
    Form->Action("ActionHelpShowVersionupMailmagazine")->trigger();
    // Desktop records each path handed over to be opened; if the count is wrong, the joined list
    // is printed.
    ASSERT_EQ(Desktop.Opened.size(), 3) << Desktop.Opened.join(u'\n').toStdString();
    const QStringList pages = {"0.html", "product.html", "version.html"};
    for (int i = 0; i < 3; ++i) {
        const QFileInfo page(Desktop.Opened[i]);
        EXPECT_TRUE(page.isFile()) << Desktop.Opened[i].toStdString();
        EXPECT_EQ(page.fileName(), pages[i]);
        // Each page must be a real file inside a folder ending in "quillane/help".
        EXPECT_TRUE(page.absolutePath().endsWith("quillane/help")) << Desktop.Opened[i].toStdString();
    }
}

TEST_F(MainWindowTest, SavedMailImportKeepsFilesAndCancelDoesNothing)
{
    // A cancelled mail-folder dialog starts no step at all.
    Ui::DialogHooks().EmlLoadConfig = [](QWidget *, Ui::TMailFolders &) { return false; };
    Form->Action("ActionEmlLoad")->trigger();
    EXPECT_TRUE(Steps->Calls.isEmpty());
    // With a folder set and OK, only the load step runs, and both flags stay off: importing saved
    // mail neither deletes the files nor closes the window.
    Ui::DialogHooks().EmlLoadConfig = [](QWidget *, Ui::TMailFolders &f) {
        f[Mall::Types::TOrderType::mtRakuten] = "/x";
        return true;
    };
    Form->Action("ActionEmlLoad")->trigger();
    EXPECT_EQ(Steps->Calls, QStringList{"load"});
    EXPECT_FALSE(Steps->LastDeleteFiles);
    EXPECT_FALSE(Steps->LastAutoClose);
}

TEST_F(MainWindowTest, MailCommandImportsWithoutAutoClose)
{
    SetUpFullProject();
    Form->RefreshActionStates();
    Form->Action("ActionEmlReceive")->trigger();
    // The interactive command runs receive before load, passes AutoMode off, asks for the received
    // files to be deleted after loading, and never closes the window.
    EXPECT_EQ(Steps->Calls, (QStringList{"receive", "load"}));
    EXPECT_FALSE(Steps->LastAutoMode);
    EXPECT_TRUE(Steps->LastDeleteFiles);
    EXPECT_FALSE(Steps->LastAutoClose);
    // The status line adds each source with its count after the import message.
    EXPECT_EQ(Form->StatusText(),
              QStringLiteral("受信したメールから注文情報を取り込みました。楽天市場(5) 楽天共同購入(6) Yahoo! ショッピング(7)"));
}

// ---- tray ----

TEST_F(MainWindowTest, MinimisingHidesToTrayOnlyWithATray)
{
    // InTaskTray asks for the window to hide on minimise, but that only takes effect when the tray
    // reports itself available.
    Form->Config().SetInTaskTray(true);
    Form->show();
    Tray->Available = false;
    Form->showMinimized();
    // Events are processed so the window-state change is handled before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Tray->Visible);

    Form->showNormal();
    Tray->Available = true;
    Form->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Tray->Visible);
    EXPECT_FALSE(Form->isVisible());
    // Hiding to the tray is no close, so Closes stays 0.
    EXPECT_EQ(Closes, 0); // hiding the window never ends the program

    // Restoring from the tray's action shows the window again and removes the tray icon.
    Form->Action("ActionWindowRestore")->trigger();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Tray->Visible);
}

// ---- timer log ----

TEST_F(MainWindowTest, TimerLogKeepsTheNewest101LinesAndOnlyHides)
{
    TFormTimerLog *log = Form->FormTimerLog();
    for (int i = 0; i < 150; ++i)
        log->AddLog(QString::number(i));
    const QStringList lines = log->Lines();
    ASSERT_EQ(lines.size(), 101);
    // Each line starts with a time stamp followed by the logged text.
    EXPECT_EQ(lines.first(), QStringLiteral("2024/05/06 07:08:09 49"));
    EXPECT_EQ(lines.last(), QStringLiteral("2024/05/06 07:08:09 149"));
    Form->Action("ActionViewTimerLog")->trigger();
    EXPECT_TRUE(log->isVisible());
    // Closing the log window only hides it; opening it again shows the same 101 lines.
    log->close();
    EXPECT_FALSE(log->isVisible());
    Form->Action("ActionViewTimerLog")->trigger();
    EXPECT_EQ(log->Lines().size(), 101);
}

TEST_F(MainWindowTest, TimerLogWritesNothingOutsideTimerRuns)
{
    // Outside a timer run TimerLog writes nothing, so a call at another time leaves the log empty.
    Form->TimerLog("x");
    EXPECT_TRUE(Form->FormTimerLog()->Lines().isEmpty());
}

// ---- placements ----

TEST_F(MainWindowTest, MailCommandDisabledEverywhereWithoutAccount)
{
    QAction *mail = Form->Action("ActionEmlReceive");
    ASSERT_NE(mail, nullptr);
    EXPECT_FALSE(mail->isEnabled());
    // The tray popup is found by object name; separators are listed as "-" so the menu's full
    // order can be compared as one list.
    auto *tray = TestWidgets::Child<QMenu>(*Form, "PopupMenuTrayIcon");
    QStringList captions;
    for (QAction *a : tray->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{"一括処理(&A)", "-", "メール受信(&M)", "メール取り込み(&R)", "HTMLファイル作成(&H)",
                                     "FTPアップロード(&U)", "-", "元のサイズに戻す(&W)"}));
    // The tray holds the same QAction object as the main window, so the one disabled state applies
    // in every place the command appears.
    EXPECT_TRUE(tray->actions().contains(mail));
    // Each named widget must exist on the window; the name is printed for any one that is missing.
    for (const char *name : {"ToolBar1", "PanelButton", "CategoryButtons1", "StatusBar1", "MainMenu1"})
        EXPECT_NE(Form->findChild<QWidget *>(name), nullptr) << name;
    EXPECT_EQ(Form->Action("ActionFileSave")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
}


// ---- load warnings ----

// A project file with an unreadable order line and an unreadable mail rule.
void WritePartlyUnreadableProject(const QString &file)
{
    TProject p;
    // Every batch step is switched off so that an auto run on this file succeeds without doing any
    // work, which the AutoRun case relies on.
    p.BatchProcessConfig.SetTestDataReceive(false);
    p.BatchProcessConfig.SetEmlReceive(false);
    p.BatchProcessConfig.SetHtmlMake(false);
    p.BatchProcessConfig.SetFtpUpload(false);
    p.SaveToFile(file);
    // After a normal save, the file is reopened as INI text and two entries are overwritten with
    // values the project reader cannot use.
    Sys::TMemIniFile ini(file);
    // COUNT 1 makes the reader read ORDER's ITEM_0.
    ini.WriteInteger("ORDER", "COUNT", 1);
    ini.WriteString("ORDER", "ITEM_0", "0,3,2011");
    ini.WriteString("POP3", "RULE_1", Sys::GetCommaText({"rule", "2,,件名,0,yes,1"}));
    ini.UpdateFile(true);
}

// The five ways a project file can be opened, each driven differently in the test below.
enum class TOpenRoute { CommandLine, AutoRun, Unattended, Menu, RecentFile };

struct TLoadWarningCase
{
    const char *Name;
    TOpenRoute Route;
    bool Box; // a warning box; otherwise standard error
};

void PrintTo(const TLoadWarningCase &c, std::ostream *os) { *os << c.Name; }

class LoadWarnings : public TMainWindowTest, public ::testing::WithParamInterface<TLoadWarningCase>
{
};

TEST_P(LoadWarnings, AreShownAfterTheProjectOpens)
{
    const TLoadWarningCase &c = GetParam();
    const QString file = Path("part.QLM");
    WritePartlyUnreadableProject(file);
    // Standard error is captured before opening, so a warning written there by any route can be
    // checked afterwards.
    testing::internal::CaptureStderr();
    switch (c.Route) {
    case TOpenRoute::CommandLine: Form->Startup({file}); break;
    case TOpenRoute::AutoRun: Form->Startup({QStringLiteral("-a"), file}); break;
    case TOpenRoute::Unattended:
        // Unattended without the switch still reports on standard error rather than in a box.
        Form->SetUnattended(true);
        Form->Startup({file});
        break;
    case TOpenRoute::Menu:
        FileDialogs.Answers = {file};
        Form->Action(QStringLiteral("ActionFileOpen"))->trigger();
        break;
    case TOpenRoute::RecentFile:
        // The recent list is set directly, so the reopen menu holds exactly this file.
        Form->Config().ProjectFileNameList() = QStringList{file};
        Form->MenuFileClick();
        ASSERT_FALSE(Form->MenuFileReOpen()->actions().isEmpty());
        Form->MenuFileReOpen()->actions().first()->trigger();
        break;
    }
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(Form->ProjectFileName(), file);

    QString shown;
    if (c.Box) {
        // With a box, exactly one warning is shown and ITEM_0 does not also appear on standard
        // error, so the warning is not given twice.
        ASSERT_EQ(Messages.Messages.size(), 1u) << Messages.Texts().join('|').toStdString();
        EXPECT_EQ(Messages.Messages[0].Kind, "warning");
        shown = Messages.Messages[0].Text;
        EXPECT_FALSE(err.contains("ITEM_0"));
    } else {
        EXPECT_TRUE(Messages.Messages.empty()) << Messages.Texts().join('|').toStdString();
        shown = err;
    }
    // Whichever route is taken, the text names the file and both unreadable places.
    EXPECT_TRUE(shown.contains(file)) << shown.toStdString();
    EXPECT_TRUE(shown.contains("ITEM_0")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("POP3")) << shown.toStdString();
    if (c.Route == TOpenRoute::AutoRun) {
        // The run goes on: the batch (no step enabled) succeeds and closes the window.
        QCoreApplication::processEvents();
        // The processed events deliver the close; exit code 0 shows the load warnings did not fail
        // the run.
        EXPECT_EQ(Closes, 1);
        EXPECT_EQ(LastExitCode, 0);
    }
}

// The interactive routes warn in a box; AutoRun and Unattended write to standard error instead.
INSTANTIATE_TEST_SUITE_P(MainWindow, LoadWarnings,
                         ::testing::Values(TLoadWarningCase{"CommandLine", TOpenRoute::CommandLine, true},
                                           TLoadWarningCase{"AutoRun", TOpenRoute::AutoRun, false},
                                           TLoadWarningCase{"Unattended", TOpenRoute::Unattended, false},
                                           TLoadWarningCase{"OpenCommand", TOpenRoute::Menu, true},
                                           TLoadWarningCase{"RecentFile", TOpenRoute::RecentFile, true}),
                         [](const auto &info) { return std::string(info.param.Name); });

// A project that reads whole shows nothing.
TEST_F(MainWindowTest, WholeProjectOpensWithoutWarning)
{
    // A freshly saved default project reads back whole, so opening it shows no message at all.
    const QString file = Path("whole.QLM");
    Form->Project().SaveToFile(file);
    Form->OpenProject(file);
    EXPECT_TRUE(Messages.Messages.empty()) << Messages.Texts().join('|').toStdString();
}

} // namespace
