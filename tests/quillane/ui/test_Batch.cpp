// The batch over faked step windows: which windows run, the status text, the timer log, the
// sections written to the project file, and the close of an "-a" run.

#include "UiTestSupport.h"

#include "quillane/ui/FormTimerLog.h"
#include "shared/Exceptions.h"
#include "shared/IniFile.h"
#include "shared/ShellUtility.h"
#include "tests/common/TestFiles.h"
#include "tests/servers/ftp/FtpTestServer.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>

using namespace UiTest;

namespace {

// This is the summary of the fake's Received counts {1, 2, 3, 4, 0}. Only the first three counts
// are named, as the OrderCountSummary test at the end shows.
const QString RECEIVED = QStringLiteral("楽天市場(1) 楽天共同購入(2) Yahoo! ショッピング(3)");
// The summary of the fake's Loaded counts {5, 6, 7, 0, 0}.
const QString LOADED = QStringLiteral("楽天市場(5) 楽天共同購入(6) Yahoo! ショッピング(7)");

// Timer picks the timer route over RunBatch. Arrange changes the full project or the fakes before
// the run. Calls are the step windows expected, in order. Status is the text left in the status
// bar.
struct TBatchCase
{
    const char *Name;
    bool Timer;
    std::function<void(TProject &, TFakeSteps &)> Arrange;
    QStringList Calls;
    QString Status;
    QStringList Log; // timer runs only, time stamps cut off
    // Compared only on the by-hand route, where RunBatch returns a result.
    bool Succeeds;
};

void PrintTo(const TBatchCase &c, std::ostream *os) { *os << c.Name; }

// Drops the first 20 characters of each timer-log line, the time stamp, so lines compare as plain
// text.
QStringList Strip(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines)
        out << line.mid(20);
    return out;
}

// The expected step lines are built as S plus the message, so they match the indented lines of the
// log.
const QString S = QStringLiteral("　"); // every step line starts with U+3000

std::vector<TBatchCase> Cases()
{
    // The five fake steps in the order a full batch calls them.
    const QStringList all{"test", "receive", "load", "html", "upload"};
    const QStringList fullLog{"タイマー処理開始",
                              S + "メール受信処理を開始します。",
                              S + "メールを受信しました。" + RECEIVED,
                              S + "受信したメールから注文情報を取り込みます。",
                              S + "取り込みました。" + LOADED,
                              S + "HTMLファイルを作成します。",
                              S + "作成しました。",
                              S + "FTPでアップロードします。",
                              S + "アップロードしました。",
                              "タイマー処理終了"};
    // Each case changes one thing in the full project. For example, with FTP off the calls stop at
    // "html" and the status says the page was made. With a failing receive on the timer, the log
    // keeps only the last error, "second", and the import still runs. With a failing import the
    // batch goes on through the page and the upload and still succeeds.
    return {
        {"AllStepsByHand", false, {}, all, "作成したHTMLファイルをFTPでアップロードしました。", {}, true},
        {"AllStepsOnTimer", true, {}, all, "作成したHTMLファイルをFTPでアップロードしました。", fullLog, true},
        {"NoStepsEnabled", true, [](TProject &p, TFakeSteps &) { p.BatchProcessConfig = TBatchProcessConfig(); p.BatchProcessConfig.SetTestDataReceive(false); p.BatchProcessConfig.SetEmlReceive(false); p.BatchProcessConfig.SetHtmlMake(false); p.BatchProcessConfig.SetFtpUpload(false); },
         {}, "", {"タイマー処理開始", "タイマー処理終了"}, true},
        {"DemonstrationOrdersUnusedSkipped", false, [](TProject &p, TFakeSteps &) { p.TestDataConfig.IsUsed = false; },
         {"receive", "load", "html", "upload"}, "作成したHTMLファイルをFTPでアップロードしました。", {}, true},
        {"NoAccountSkipsReceive", false, [](TProject &p, TFakeSteps &) { p.MailReceive.Pop3Configs.clear(); },
         {"test", "html", "upload"}, "作成したHTMLファイルをFTPでアップロードしました。", {}, true},
        {"FtpOffSkipsUpload", false, [](TProject &p, TFakeSteps &) { p.FtpConfig.SetIsUse(false); },
         {"test", "receive", "load", "html"}, "注文情報からHTMLファイルを作成しました。", {}, true},
        {"NoHtmlNameSkipsPageAndUpload", false, [](TProject &p, TFakeSteps &) { p.HtmlFileName.clear(); },
         {"test", "receive", "load"}, "受信したメールから注文情報を取り込みました。" + LOADED, {}, true},
        {"DemonstrationFails", true, [](TProject &, TFakeSteps &s) { s.TestDataOk = false; },
         {"test"}, "テストデータの受信に失敗しました。", {"タイマー処理開始", "タイマー処理終了"}, false},
        {"ReceiveFailsOnTimerNamesLastError", true,
         [](TProject &, TFakeSteps &s) { s.ReceiveState = 2; s.ReceiveErrors = QStringList{"first", "second"}; },
         {"test", "receive", "load"}, "メールの受信に失敗しました。",
         {"タイマー処理開始", S + "メール受信処理を開始します。", S + "メールの受信に失敗しました。second",
          S + "受信したメールから注文情報を取り込みます。", S + "取り込みました。" + LOADED, "タイマー処理終了"},
         false},
        {"ImportFailureGoesOn", true, [](TProject &, TFakeSteps &s) { s.LoadOk = false; }, all,
         "作成したHTMLファイルをFTPでアップロードしました。",
         {"タイマー処理開始", S + "メール受信処理を開始します。", S + "メールを受信しました。" + RECEIVED,
          S + "受信したメールから注文情報を取り込みます。", S + "取り込みに失敗しました。", S + "HTMLファイルを作成します。",
          S + "作成しました。", S + "FTPでアップロードします。", S + "アップロードしました。", "タイマー処理終了"},
         true},
        {"HtmlFails", true, [](TProject &, TFakeSteps &s) { s.HtmlOk = false; }, {"test", "receive", "load", "html"},
         "作成に失敗しました。",
         {"タイマー処理開始", S + "メール受信処理を開始します。", S + "メールを受信しました。" + RECEIVED,
          S + "受信したメールから注文情報を取り込みます。", S + "取り込みました。" + LOADED, S + "HTMLファイルを作成します。",
          S + "作成に失敗しました。", "タイマー処理終了"},
         false},
        {"UploadFailsOnTimerNamesLastError", true,
         [](TProject &, TFakeSteps &s) { s.Upload = Ui::TUploadResult::Failed; s.FtpErrors = QStringList{"e1", "e2"}; }, all,
         "アップロードに失敗しました。",
         {"タイマー処理開始", S + "メール受信処理を開始します。", S + "メールを受信しました。" + RECEIVED,
          S + "受信したメールから注文情報を取り込みます。", S + "取り込みました。" + LOADED, S + "HTMLファイルを作成します。",
          S + "作成しました。", S + "FTPでアップロードします。", S + "アップロードに失敗しました。e2", "タイマー処理終了"},
         false},
        // Cancel in the overwrite question: said as such, not as a failure; nothing after it runs.
        {"UploadCancelledByHand", false, [](TProject &, TFakeSteps &s) { s.Upload = Ui::TUploadResult::Cancelled; },
         all, "アップロードをキャンセルしました。", {}, false},
        {"UploadCancelledOnTimer", true, [](TProject &, TFakeSteps &s) { s.Upload = Ui::TUploadResult::Cancelled; },
         all, "アップロードをキャンセルしました。",
         {"タイマー処理開始", S + "メール受信処理を開始します。", S + "メールを受信しました。" + RECEIVED,
          S + "受信したメールから注文情報を取り込みます。", S + "取り込みました。" + LOADED, S + "HTMLファイルを作成します。",
          S + "作成しました。", S + "FTPでアップロードします。", S + "アップロードをキャンセルしました。", "タイマー処理終了"},
         false},
    };
}

class BatchTable : public TMainWindowTest, public ::testing::WithParamInterface<TBatchCase>
{
};

TEST_P(BatchTable, StepsStatusAndLog)
{
    const TBatchCase &c = GetParam();
    // SetUpFullProject turns on test data, one account, a page and feed path under "out", and FTP.
    // Any of these can be taken back by Arrange.
    SetUpFullProject();
    // An empty page file is written so the upload step finds a page; without it the batch warns
    // instead of uploading, as MissingPageAtUploadWarnsWithoutStatus shows.
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    QFile html(Path("out/order.html"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.close();
    if (c.Arrange)
        c.Arrange(Form->Project(), *Steps);

    bool ok = false;
    if (c.Timer) {
        Form->SetTimerActive(true);
        Form->TimerExecTaskAllTimer();
        // The timer route returns nothing, so its outcome is read from the status text, where a
        // failure message contains "失敗".
        ok = !Form->StatusText().contains(QStringLiteral("失敗"));
    } else {
        ok = Form->RunBatch();
        EXPECT_EQ(ok, c.Succeeds);
    }
    EXPECT_EQ(Steps->Calls, c.Calls);
    EXPECT_EQ(Form->StatusText(), c.Status);
    // By hand the timer log stays empty, which is what the {} in those cases expects.
    EXPECT_EQ(Strip(Form->FormTimerLog()->Lines()), c.Log);
    if (c.Timer) {
        // No boxes in a timer run: the errors go into the log.
        EXPECT_TRUE(Messages.Messages.empty()) << Messages.Texts().join(u'|').toStdString();
        // After a timer run, whatever its outcome, the processing flag is cleared and the timer is
        // running again.
        EXPECT_FALSE(Form->TimerProcessing());
        EXPECT_TRUE(Form->Timer()->isActive());
    }
    // Every batch runs the receive in auto mode, and every import deletes its mail files and
    // closes itself.
    if (Steps->Calls.contains("receive")) {
        EXPECT_TRUE(Steps->LastAutoMode);
    }
    if (Steps->Calls.contains("load")) {
        EXPECT_TRUE(Steps->LastAutoClose);
        EXPECT_TRUE(Steps->LastDeleteFiles);
    }
    EXPECT_EQ(Closes, 0); // no "-a": nothing closes the window
    // A close is queued rather than done at once, so events are processed before Closes is checked
    // a second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(Closes, 0);
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchTable, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.Name); });

// The upload command over the program's own FTP window and a real FTP server that holds the page
// already, with the overwrite question on: the question, the status and the page on the server.
struct TUploadAnswer
{
    const char *Name;
    Ports::TMsgResult Answer;
    bool Succeeds;
    QString Status;
    QByteArray ServerPage;
};
void PrintTo(const TUploadAnswer &c, std::ostream *os) { *os << c.Name; }

// Each case may plug dialog hooks; resetting them here keeps them from reaching the next test.
class UploadCommand : public ::testing::TestWithParam<TUploadAnswer>
{
protected:
    ~UploadCommand() override { Ui::DialogHooks() = Ui::TDialogHooks(); }
};

TEST_P(UploadCommand, SaysWhatBecameOfThePage)
{
    TestServers::FtpTestServer server;
    RONDEL_REQUIRE_FTP_SERVER(server);
    // The server already holds a page of that name, which is what makes the window ask before
    // overwriting.
    TestFiles::WriteFile(server.Path("html/order.html"), "old page");
    QTemporaryDir dir;
    TestFiles::WriteFile(dir.filePath("order.html"), "new page");
    TestPorts::TFakeMessages messages;
    // One answer is queued, for the single question the test expects.
    messages.Answers = {GetParam().Answer};
    // No fake steps are given, so UploadHtml goes through the FTP window the form builds itself.
    TFormMain form(nullptr, std::make_unique<TFakeTray>(), dir.filePath("quillane.ini"));
    form.Project().HtmlFileName = dir.filePath("order.html");
    form.Project().FtpConfig = FTP::TFtpConfig::New(true, server.Host(), server.User(), server.Password(), "/html",
                                                    server.Port(), true, true);

    // "No" keeps the server's page yet still counts as success; only "Cancel" fails the command.
    EXPECT_EQ(form.UploadHtml(), GetParam().Succeeds);
    EXPECT_EQ(form.StatusText(), GetParam().Status);
    // The question alone: a cancel is no error to show.
    ASSERT_EQ(messages.Messages.size(), 1u) << messages.Texts().join(u'|').toStdString();
    EXPECT_EQ(messages.Messages[0].Kind, "confirm");
    EXPECT_EQ(messages.Messages[0].Text, QStringLiteral("order.htmlは既に存在します。\n上書きしますか？"));
    // Yes is the default button, so pressing Enter in the question overwrites.
    EXPECT_EQ(messages.Messages[0].DefaultButton, Ports::TMsgResult::Yes) << "Enter overwrites";
    // Yes leaves "new page" on the server; No and Cancel leave "old page".
    EXPECT_EQ(TestFiles::ReadFile(server.Path("html/order.html")), GetParam().ServerPage);
    // Checks every top-level widget, so a leftover upload window is found even without a parent.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == "FormFtpDir") << "the upload window closed itself";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UploadCommand,
    ::testing::Values(
        TUploadAnswer{"Yes", Ports::TMsgResult::Yes, true, "作成したHTMLファイルをFTPでアップロードしました。", "new page"},
        TUploadAnswer{"No", Ports::TMsgResult::No, true, "作成したHTMLファイルをFTPでアップロードしました。", "old page"},
        TUploadAnswer{"Cancel", Ports::TMsgResult::Cancel, false, "アップロードをキャンセルしました。", "old page"}),
    [](const auto &info) { return std::string(info.param.Name); });

using BatchTest = TMainWindowTest;

TEST_F(BatchTest, ErrorsOutsideTimerRunAreBoxesOnePerError)
{
    SetUpFullProject();
    // A receive with state 1 that reports two errors; by hand each error becomes its own message
    // box, in order.
    Steps->ReceiveState = 1;
    Steps->ReceiveErrors = QStringList{"a", "b"};
    EXPECT_FALSE(Form->RunBatch());
    EXPECT_EQ(Messages.Texts(), (QStringList{"a", "b"}));
    // Errors outside a timer run go to boxes and never into the timer log.
    EXPECT_TRUE(Form->FormTimerLog()->Lines().isEmpty());
}

TEST_F(BatchTest, InvalidMailSettingsWarnBeforeAnyConnection)
{
    SetUpFullProject();
    // An account without a host is caught before the receive window is opened, so only the
    // test-data step runs.
    Form->Project().MailReceive.Pop3Configs.front().Host.clear();
    EXPECT_FALSE(Form->RunBatch());
    EXPECT_EQ(Steps->Calls, QStringList{"test"});
    EXPECT_EQ(Form->StatusText(), QStringLiteral("メールを受信できませんでした。"));
    ASSERT_EQ(Messages.Messages.size(), 1u);
    EXPECT_EQ(Messages.Messages[0].Kind, "warning");
}

TEST_F(BatchTest, MissingPageAtUploadWarnsWithoutStatus)
{
    SetUpFullProject();
    // With the three earlier steps off, only the upload is left, and SetUpFullProject never wrote
    // the page. The upload finds no page, warns, and sets no status, so no fake step is called.
    Form->Project().BatchProcessConfig.SetHtmlMake(false);
    Form->Project().BatchProcessConfig.SetTestDataReceive(false);
    Form->Project().BatchProcessConfig.SetEmlReceive(false);
    EXPECT_FALSE(Form->RunBatch());
    EXPECT_TRUE(Steps->Calls.isEmpty());
    EXPECT_EQ(Messages.Texts(), QStringList{"アップロードするHTMLファイルが見つかりませんでした。"});
    EXPECT_EQ(Form->StatusText(), QString());
}

TEST_F(BatchTest, UploadQueuesPageAndFeedWhenTheFeedExists)
{
    SetUpFullProject();
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    // Both the page and the feed exist, so the upload queues two files: the page first, to "/pub"
    // under its own name, then the feed.
    for (const char *name : {"out/order.html", "out/order.rss"}) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(Form->UploadHtml());
    ASSERT_EQ(Steps->Uploaded.size(), 2u);
    EXPECT_EQ(Steps->Uploaded[0].RemoteDir, "/pub");
    EXPECT_EQ(Steps->Uploaded[0].RemoteName, "order.html");
    EXPECT_EQ(Steps->Uploaded[1].LocalPath, Path("out/order.rss"));
    // With the feed gone, the next upload queues the page alone.
    QFile::remove(Path("out/order.rss"));
    ASSERT_TRUE(Form->UploadHtml());
    EXPECT_EQ(Steps->Uploaded.size(), 1u);
}

TEST_F(BatchTest, PageFolderIsMadeAndAnUnmakeableOneIsReported)
{
    SetUpFullProject();
    // MakeHtml makes the missing folders a/b/c before the page is written.
    Form->Project().HtmlFileName = Path("a/b/c/order.html");
    EXPECT_TRUE(Form->MakeHtml());
    EXPECT_TRUE(QDir(Path("a/b/c")).exists());

    // A plain file named "file" means "file/sub" can never be made as a folder.
    QFile blocker(Path("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Form->Project().HtmlFileName = Path("file/sub/order.html");
    Steps->Calls.clear();
    // The folder check fails before the html step window is called; the message names the full
    // page path.
    EXPECT_FALSE(Form->MakeHtml());
    EXPECT_TRUE(Steps->Calls.isEmpty());
    EXPECT_EQ(Messages.Last(), QStringLiteral("HTMLファイルを保存するフォルダーに間違いがあります。\n(%1)\n"
                                              "HTMLファイルを保存するフォルダーを作成できませんでした。")
                                   .arg(Path("file/sub/order.html")));
}

TEST_F(BatchTest, NoPageNameAsksForOneThroughTheTemplateDialog)
{
    SetUpFullProject();
    Form->Project().HtmlFileName.clear();
    // With no page name and no template dialog hooked, MakeHtml warns and makes nothing.
    EXPECT_FALSE(Form->MakeHtml()); // no dialog plugged in: nothing made
    EXPECT_EQ(Messages.Texts(), QStringList{"HTMLファイルを保存するファイル名が指定されていません。"});

    bool fileSavePage = false;
    // The hooked dialog is asked with its page flag set and supplies a name, after which the html
    // step runs once.
    Ui::DialogHooks().ConfigHtmlTemplate = [&](QWidget *, TProject &p, bool page) {
        fileSavePage = page;
        p.HtmlFileName = Path("chosen/order.html");
        return true;
    };
    EXPECT_TRUE(Form->MakeHtml());
    EXPECT_TRUE(fileSavePage);
    EXPECT_EQ(Steps->Calls, QStringList{"html"});
}

// Sections of a project with a file: the batch rewrites its own sections only.
TEST_F(BatchTest, SectionsRewrittenOnlyWhenTheProjectHasAFile)
{
    SetUpFullProject();
    const QString file = Path("p.QLM");
    // Saving and opening gives the project a file, which is the condition for the batch to write
    // its sections.
    Form->Project().SaveToFile(file);
    Form->OpenProject(file);
    Form->Project().FtpConfig.SetIsUse(false);
    Form->Project().BatchProcessConfig.SetHtmlMake(false);
    // The fake steps change the project the way the windows do.
    Steps->During = [this](const QString &step) {
        if (step == "test")
            Form->Project().TestDataConfig.Number = QStringLiteral("777");
    };
    Form->Project().RssConfig.ChannelTitle = QStringLiteral("not saved by the batch");
    ASSERT_TRUE(Form->RunBatch());
    Sys::TMemIniFile ini(file);
    // TEST_DATA took the value a step set during the batch; RSS, not a batch section, kept its
    // saved title.
    EXPECT_EQ(ini.ReadString("TEST_DATA", "NUMBER", ""), "777");
    EXPECT_NE(ini.ReadString("RSS", "CHANNEL_TITLE", ""), "not saved by the batch");

    // Without a file nothing is written anywhere.
    Form->SetProjectFileName(QString());
    Form->Project().TestDataConfig.Number = QStringLiteral("888");
    ASSERT_TRUE(Form->RunBatch());
    EXPECT_EQ(Sys::TMemIniFile(file).ReadString("TEST_DATA", "NUMBER", ""), "777");
}

TEST_F(BatchTest, OrderSaveFailureEndsTheBatchWithItsMessage)
{
    SetUpFullProject();
    const QString file = Path("p.QLM");
    // With test data off, the timer batch runs receive then load.
    Form->Project().TestDataConfig.IsUsed = false;
    Form->Project().SaveToFile(file);
    Form->OpenProject(file);
    // While the import runs the file turns into a folder: the order save fails.
    Steps->During = [&](const QString &step) {
        if (step == "load") {
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QDir().mkpath(file));
        }
    };
    Form->Project().TimerConfig.Minute = 1;
    Form->SetTimerActive(true);
    Form->TimerExecTaskAllTimer();
    EXPECT_EQ(Steps->Calls, (QStringList{"receive", "load"}));
    EXPECT_TRUE(Form->StatusText().startsWith(QStringLiteral("注文情報の保存に失敗しました。")));
    // The status carries more than the failure message; the reason is appended to it.
    EXPECT_GT(Form->StatusText().size(), QStringLiteral("注文情報の保存に失敗しました。").size());
    const QStringList log = Strip(Form->FormTimerLog()->Lines());
    // Five lines up to the import's result (start, receive start, received, import start,
    // imported), then two error lines and the end line.
    ASSERT_EQ(log.size(), 8);
    EXPECT_EQ(log[5], S + "ERROR:注文情報の保存に失敗しました。");
    EXPECT_TRUE(log[6].startsWith(S + "ERROR:"));
    EXPECT_EQ(log[7], "タイマー処理終了");
}

TEST_F(BatchTest, TimerRunRestartsTheTimerWhenTheBatchRaises)
{
    SetUpFullProject();
    Form->Project().TimerConfig.Minute = 5;
    Form->SetTimerActive(true);
    // Every step throws. The exception leaves TimerExecTaskAllTimer, yet the timer state is
    // restored and the log is closed with its end line.
    Steps->During = [](const QString &) { throw std::runtime_error("boom"); };
    EXPECT_THROW(Form->TimerExecTaskAllTimer(), std::runtime_error);
    EXPECT_FALSE(Form->TimerProcessing());
    EXPECT_TRUE(Form->Timer()->isActive());
    EXPECT_EQ(Strip(Form->FormTimerLog()->Lines()), (QStringList{"タイマー処理開始", "タイマー処理終了"}));
}

TEST_F(BatchTest, TickDroppedWhileABatchRunsOrAModalWindowIsOpen)
{
    SetUpFullProject();
    Form->Project().TimerConfig.Minute = 1;
    Form->SetTimerActive(true);
    int nested = 0;
    Steps->During = [&](const QString &step) {
        if (step == "test") {
            // A tick that arrives while a batch runs is dropped, so "test" is called only once
            // and, the batch being by hand, the log stays empty.
            Form->TimerExecTaskAllTimer(); // a tick inside the batch's step window
            ++nested;
        }
    };
    Form->RunBatch();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(Steps->Calls.count("test"), 1);
    EXPECT_TRUE(Form->FormTimerLog()->Lines().isEmpty());

    Steps->Calls.clear();
    Steps->During = {};
    QDialog modal;
    // singleShot(0) fires inside modal.exec's event loop, so the tick arrives while a modal window
    // is open. The dialog is then rejected to end exec.
    QTimer::singleShot(0, &modal, [&] {
        Form->TimerExecTaskAllTimer();
        modal.reject();
    });
    modal.exec();
    EXPECT_TRUE(Steps->Calls.isEmpty());
}

TEST_F(BatchTest, BalloonOnlyWhileInTheTray)
{
    // This project is not filled with SetUpFullProject; the test-data step is also turned off.
    Form->Project().BatchProcessConfig.SetTestDataReceive(false);
    ASSERT_TRUE(Form->RunBatch());
    EXPECT_TRUE(Tray->Balloons.isEmpty());
    Tray->Visible = true;
    ASSERT_TRUE(Form->RunBatch());
    // The balloon appears only while the tray icon is visible. Its text is the fake clock's time
    // of day plus the update message, shown with a timeout of 500.
    EXPECT_EQ(Tray->Balloons, QStringList{"クイラーン|07:08:09更新しました。|500"});
}

TEST_F(BatchTest, AutoRunClosesAfterSuccessWithoutQuestionAndExitsZero)
{
    SetUpFullProject();
    // With FTP off and no accounts, the "-a" batch runs only the test-data and html steps.
    Form->Project().FtpConfig.SetIsUse(false);
    Form->Project().MailReceive.Pop3Configs.clear();
    const QString file = Path("p.QLM");
    Form->Project().SaveToFile(file);
    // An edit made during the run never reaches the project file, since an "-a" run closes without
    // asking to save.
    Steps->During = [this](const QString &step) {
        if (step == "test")
            Form->Project().RssConfig.ChannelTitle = QStringLiteral("changed, never saved"); // as step 0 changes orders
    };
    Form->show();
    Form->Startup({QStringLiteral("-a"), file});
    EXPECT_EQ(Steps->Calls, (QStringList{"test", "html"}));
    // The close after a successful "-a" run is queued, so it is seen only after events are
    // processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(Closes, 1);
    EXPECT_EQ(LastExitCode, 0);
    EXPECT_TRUE(Messages.Messages.empty()) << Messages.Texts().join('|').toStdString();
    EXPECT_NE(Sys::TMemIniFile(file).ReadString("RSS", "CHANNEL_TITLE", ""), "changed, never saved");
    // The settings are written at close, the project as the last one.
    EXPECT_EQ(Sys::TMemIniFile(ConfigPath()).ReadString("STARTUP", "LastProjectFile", ""), file);
}

TEST_F(BatchTest, AutoRunFailureExitsNonZero)
{
    SetUpFullProject();
    const QString file = Path("p.QLM");
    Form->Project().MailReceive.Pop3Configs.clear();
    Form->Project().SaveToFile(file);
    Steps->HtmlOk = false;
    // Marked unattended, a failed "-a" run also closes, with exit code 1 and the failure as its
    // reason.
    Form->SetUnattended(true);
    // "-a" is found after the file name as well as before it.
    Form->Startup({file, QStringLiteral("-a")});
    EXPECT_EQ(Form->StatusText(), QStringLiteral("作成に失敗しました。"));
    EXPECT_EQ(Form->ExitCode(), 1);
    EXPECT_EQ(Form->AutoRunError(), QStringLiteral("作成に失敗しました。"));
    QCoreApplication::processEvents();
    // Without a display nobody could close the window: it closes with the failure code.
    EXPECT_EQ(Closes, 1);
    EXPECT_EQ(LastExitCode, 1);
}

// A step that fails with a warning and no status of its own: the reason is that warning, never the
// status an earlier step left behind.
TEST_F(BatchTest, AutoRunFailureWithoutStatusGivesItsWarningAsTheReason)
{
    SetUpFullProject();
    const QString file = Path("p.QLM");
    Form->Project().MailReceive.Pop3Configs.clear();
    // The page is never made, so the upload step warns; that warning, not the earlier status,
    // becomes the reason.
    Form->Project().BatchProcessConfig.SetHtmlMake(false); // the page was never made
    Form->Project().SaveToFile(file);
    Form->SetUnattended(true);
    Form->Startup({QStringLiteral("-a"), file});
    EXPECT_EQ(Steps->Calls, QStringList{"test"});
    EXPECT_EQ(Form->ExitCode(), 1);
    EXPECT_EQ(Form->AutoRunError(), QStringLiteral("アップロードするHTMLファイルが見つかりませんでした。"));
}

// "-a" belongs to the first batch: after it failed with the window left open, a later batch that
// succeeds does not close the window, and the user's edits are still asked about at the close.
TEST_F(BatchTest, FailedAutoRunLeavesLaterBatchesAndTheCloseToTheUser)
{
    SetUpFullProject();
    const QString file = Path("p.QLM");
    Form->Project().MailReceive.Pop3Configs.clear();
    Form->Project().FtpConfig.SetIsUse(false);
    Form->Project().SaveToFile(file);
    Steps->HtmlOk = false;
    // Not unattended: the failed "-a" run leaves the window open, sets exit code 1, and no longer
    // counts as an "-a" run.
    Form->Startup({QStringLiteral("-a"), file});
    QCoreApplication::processEvents();
    EXPECT_EQ(Closes, 0);
    EXPECT_EQ(Form->ExitCode(), 1);
    EXPECT_FALSE(Form->AutoRun());

    Form->Project().RssConfig.ChannelTitle = QStringLiteral("the user's edit");
    Steps->HtmlOk = true;
    ASSERT_TRUE(Form->RunBatch());
    QCoreApplication::processEvents();
    EXPECT_EQ(Closes, 0);

    // With unsaved edits, the close asks first; Cancel keeps the window open, and Yes closes it
    // and saves the edit to the file.
    Messages.DefaultAnswer = Ports::TMsgResult::Cancel;
    Form->close();
    EXPECT_EQ(Closes, 0);
    ASSERT_FALSE(Messages.Messages.empty());
    EXPECT_EQ(Messages.Messages.back().Kind, "confirm");
    Messages.DefaultAnswer = Ports::TMsgResult::Yes;
    Form->close();
    EXPECT_EQ(Closes, 1);
    EXPECT_EQ(Sys::TMemIniFile(file).ReadString("RSS", "CHANNEL_TITLE", ""), "the user's edit");
}

// Any error of an unattended "-a" run ends the program with exit code 1 and the reason.
struct TAutoRunErrorCase
{
    const char *Name;
    std::function<void(const QString &file)> Arrange;
    // Also "raise", which makes the html step throw instead.
    const char *Step; // the step during which the project file turns into a folder; "" for none
    QString Error;    // the start of the reason
    QStringList Calls;
};

void PrintTo(const TAutoRunErrorCase &c, std::ostream *os) { *os << c.Name; }

// Truncate empties an existing file, so WriteBytes(file, {}) leaves an empty project file.
void WriteBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class AutoRunErrors : public TMainWindowTest, public ::testing::WithParamInterface<TAutoRunErrorCase>
{
};

TEST_P(AutoRunErrors, EndTheUnattendedRunWithExitCodeOne)
{
    const TAutoRunErrorCase &c = GetParam();
    SetUpFullProject();
    Form->Project().FtpConfig.SetIsUse(false);
    const QString file = Path("p.QLM");
    Form->Project().SaveToFile(file);
    if (c.Arrange)
        c.Arrange(file);
    const QString step = QString::fromLatin1(c.Step);
    // At the "html" step of a "raise" case, an EInOutError is thrown. At the step named by Step,
    // the project file turns into a folder so the save after that step fails. An empty Step
    // matches no step name.
    Steps->During = [&](const QString &current) {
        if (current == QLatin1String("html") && step == QLatin1String("raise"))
            throw EInOutError(QStringLiteral("boom"));
        if (current == step) {
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QDir().mkpath(file));
        }
    };
    Form->SetUnattended(true);
    // Even a step that throws must be caught inside Startup and turned into the run's reason.
    EXPECT_NO_THROW(Form->Startup({QStringLiteral("-a"), file}));
    QCoreApplication::processEvents();
    EXPECT_EQ(Steps->Calls, c.Calls);
    EXPECT_EQ(Closes, 1);
    EXPECT_EQ(LastExitCode, 1);
    EXPECT_TRUE(Form->AutoRunError().startsWith(c.Error)) << Form->AutoRunError().toStdString();
}

// Each case stops the run at its step. For example, OrderSaveFails calls test, receive and load
// and nothing after. The three project-file cases run no step at all.
INSTANTIATE_TEST_SUITE_P(
    Batch, AutoRunErrors,
    ::testing::Values(
        TAutoRunErrorCase{"TestDataSaveFails", {}, "test", "テストデータの保存に失敗しました。", {"test"}},
        TAutoRunErrorCase{"ReceiveStateSaveFails", {}, "receive", "受信状態の保存に失敗しました。", {"test", "receive"}},
        TAutoRunErrorCase{"OrderSaveFails", {}, "load", "注文情報の保存に失敗しました。", {"test", "receive", "load"}},
        TAutoRunErrorCase{"StepRaises", {}, "raise", "boom", {"test", "receive", "load", "html"}},
        TAutoRunErrorCase{"EmptyProject", [](const QString &file) { WriteBytes(file, {}); }, "",
                          "プロジェクトファイル", {}},
        TAutoRunErrorCase{"CorruptProject",
                          [](const QString &file) { WriteBytes(file, QByteArray("\x00\x01\xff garbage\n\x1b[2J", 17)); },
                          "", "プロジェクトファイル", {}},
        TAutoRunErrorCase{"MissingProject", [](const QString &file) { QFile::remove(file); }, "",
                          "プロジェクトファイルが見つかりません。", {}}),
    [](const auto &info) { return std::string(info.param.Name); });

// The orders of an import are only in memory until the project's file holds them: their mails
// are removed after that save, never before.
TEST_F(BatchTest, ImportedMailsAreRemovedOnlyOnceTheOrdersAreSaved)
{
    SetUpFullProject();
    Form->Project().TestDataConfig.IsUsed = false;
    Form->Project().BatchProcessConfig.SetHtmlMake(false);
    Form->Project().FtpConfig.SetIsUse(false);
    const QString file = Path("p.QLM");
    Form->Project().SaveToFile(file);
    Form->OpenProject(file);
    const QStringList mails{Path("spool/1.eml"), Path("spool/2.eml"), Path("spool/3.eml")};
    ASSERT_TRUE(QDir().mkpath(Path("spool")));
    for (const QString &mail : mails)
        WriteBytes(mail, "mail");

    // The order save fails: the mails stay, waiting for a save.
    Steps->Imported = mails.mid(0, 2);
    Steps->During = [&](const QString &step) {
        if (step == "load") {
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QDir().mkpath(file));
        }
    };
    EXPECT_FALSE(Form->RunBatch());
    for (const QString &mail : mails)
        EXPECT_TRUE(QFile::exists(mail)) << mail.toStdString();
    // Mails whose orders were not saved wait in PendingMails until a save holds their orders.
    EXPECT_EQ(Form->PendingMails(), mails.mid(0, 2));

    // The next import passes them over; its save removes them with the new one.
    ASSERT_TRUE(QDir().rmdir(file));
    Steps->During = {};
    Steps->Imported = mails.mid(2);
    EXPECT_TRUE(Form->RunBatch());
    // The waiting mails are handed to the next import as files to pass over, not to import again.
    EXPECT_EQ(Steps->LastSkipFiles(), mails.mid(0, 2));
    for (const QString &mail : mails)
        EXPECT_FALSE(QFile::exists(mail)) << mail.toStdString();
    EXPECT_TRUE(Form->PendingMails().isEmpty());
    // The fake import adds no orders, so the saved order count is 0; what is checked is the
    // removal of the mails.
    EXPECT_EQ(Sys::TMemIniFile(file).ReadInteger("ORDER", "COUNT", -1), 0);
}

// What a batch goes on past (the import's failed mails, a mail file that cannot be removed) goes to
// standard error in "-a" only, once each; a batch by hand or on the timer prints nothing new.
enum class TBatchRoute { AutoRun, ByHand, Timer };

struct TPassedFailureCase
{
    const char *Name;
    TBatchRoute Route;
    bool Printed;
};

void PrintTo(const TPassedFailureCase &c, std::ostream *os) { *os << c.Name; }

class PassedFailures : public TMainWindowTest, public ::testing::WithParamInterface<TPassedFailureCase>
{
};

TEST_P(PassedFailures, GoToStandardErrorOnlyInAutoRun)
{
    const TPassedFailureCase &c = GetParam();
    SetUpFullProject();
    TProject &project = Form->Project();
    project.TestDataConfig.IsUsed = false;
    project.BatchProcessConfig.SetHtmlMake(false);
    project.FtpConfig.SetIsUse(false);
    project.TimerConfig.Minute = 1;
    const QString file = Path("p.QLM");
    project.SaveToFile(file);
    // A folder in the mail's place cannot be unlinked.
    const QString mail = Path("spool/1.eml");
    ASSERT_TRUE(QDir().mkpath(mail));
    Steps->Imported = {mail};
    const QString failedMail = QStringLiteral("楽天市場 1通目：解析に失敗しました。");
    Steps->LoadFailures = {failedMail};

    // gtest's internal capture collects what each route writes to standard error.
    testing::internal::CaptureStderr();
    switch (c.Route) {
    case TBatchRoute::AutoRun: Form->Startup({QStringLiteral("-a"), file}); break;
    case TBatchRoute::ByHand:
        Form->OpenProject(file);
        Form->RunBatch();
        break;
    case TBatchRoute::Timer:
        Form->OpenProject(file);
        Form->SetTimerActive(true);
        Form->TimerExecTaskAllTimer();
        break;
    }
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(Steps->Calls, (QStringList{"receive", "load"}));
    // The status is the removal message with the system's text for EISDIR appended.
    const QString removal = QStringLiteral("メールファイルの削除に失敗しました。") +
                            StringUtility::TUtility::GetErrorMessage(EISDIR);
    EXPECT_EQ(Form->StatusText(), removal);
    // In "-a" the import's error line and the removal line are printed once each, in that order;
    // the other routes print nothing.
    EXPECT_EQ(err, c.Printed ? failedMail + u'\n' + removal + u'\n' : QString());
    if (c.Route == TBatchRoute::AutoRun) {
        QCoreApplication::processEvents();
        // These failures are passed over, so the "-a" run still exits with 0.
        EXPECT_EQ(LastExitCode, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, PassedFailures,
                         ::testing::Values(TPassedFailureCase{"AutoRun", TBatchRoute::AutoRun, true},
                                           TPassedFailureCase{"ByHand", TBatchRoute::ByHand, false},
                                           TPassedFailureCase{"Timer", TBatchRoute::Timer, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Without a file nothing durable holds the orders: the mails wait for the first save, and a new
// or opened project leaves them for a later import.
TEST_F(BatchTest, MailsOfAProjectWithoutFileWaitForItsSave)
{
    SetUpFullProject();
    Form->Project().TestDataConfig.IsUsed = false;
    Form->Project().BatchProcessConfig.SetHtmlMake(false);
    Form->Project().FtpConfig.SetIsUse(false);
    ASSERT_TRUE(QDir().mkpath(Path("spool")));
    const QString mail = Path("spool/1.eml");
    WriteBytes(mail, "mail");
    Steps->Imported = {mail};
    // Without a project file the batch succeeds but removes no mail; the mail waits for a save.
    EXPECT_TRUE(Form->RunBatch());
    EXPECT_TRUE(QFile::exists(mail));
    EXPECT_EQ(Form->PendingMails(), QStringList{mail});

    // A project replaced before its save: its mails stay files, for a later import.
    Form->Action(QStringLiteral("ActionFileNew"))->trigger();
    EXPECT_TRUE(Form->PendingMails().isEmpty());
    EXPECT_TRUE(QFile::exists(mail));

    SetUpFullProject();
    Form->Project().TestDataConfig.IsUsed = false;
    Form->Project().BatchProcessConfig.SetHtmlMake(false);
    Form->Project().FtpConfig.SetIsUse(false);
    // The second project imports the same mail again, since Imported still reports it.
    EXPECT_TRUE(Form->RunBatch());
    EXPECT_TRUE(QFile::exists(mail));
    FileDialogs.Answers = {Path("saved.QLM")};
    // Save As gives the project a file; that save removes the waiting mail.
    Form->Action(QStringLiteral("ActionFileSaveAs"))->trigger();
    EXPECT_TRUE(QFile::exists(Path("saved.QLM")));
    EXPECT_FALSE(QFile::exists(mail));
    EXPECT_TRUE(Form->PendingMails().isEmpty());
}

// The mail command processes pending events between its receive and its import; a timer tick
// there must not start a batch inside the command.
TEST_F(BatchTest, TickDroppedWhileACommandRuns)
{
    SetUpFullProject();
    // The action states are refreshed so the mail command's action reflects the full project
    // before it is triggered.
    Form->RefreshActionStates();
    Form->Project().TimerConfig.Minute = 1;
    Form->SetTimerActive(true);
    Steps->During = [this](const QString &step) {
        if (step == "receive")
            QTimer::singleShot(0, Form.get(), [this] { Form->TimerExecTaskAllTimer(); });
    };
    Form->Action(QStringLiteral("ActionEmlReceive"))->trigger();
    EXPECT_EQ(Steps->Calls, (QStringList{"receive", "load"}));
    // Run as a command, not as a batch, the import window is not told to close itself.
    EXPECT_FALSE(Steps->LastAutoClose);
    EXPECT_TRUE(Form->FormTimerLog()->Lines().isEmpty());
    // Once the command has ended, ticks run the batch again.
    Steps->During = {};
    Steps->Calls.clear();
    Form->TimerExecTaskAllTimer();
    EXPECT_TRUE(Steps->Calls.contains("receive"));
}

// A mail command whose receive failed part-way still writes the receive state and imports the
// mails it saved; a receive that never reached the server does neither.
TEST_F(BatchTest, MailCommandKeepsWhatAFailedReceiveSaved)
{
    SetUpFullProject();
    const QString file = Path("p.QLM");
    Form->Project().SaveToFile(file);
    Form->OpenProject(file);
    // State 2 is a receive that failed part-way. During it a second account is added, so a written
    // POP3 count of 2 shows the receive state was saved afterwards.
    Steps->ReceiveState = 2;
    Steps->During = [this](const QString &step) {
        if (step == "receive")
            Form->Project().MailReceive.Pop3Configs.push_back(Form->Project().MailReceive.Pop3Configs.front());
    };
    Form->Action(QStringLiteral("ActionEmlReceive"))->trigger();
    EXPECT_EQ(Steps->Calls, (QStringList{"receive", "load"}));
    EXPECT_EQ(Sys::TMemIniFile(file).ReadInteger("POP3", "POP3_COUNT", 0), 2);

    Steps->Calls.clear();
    Steps->During = {};
    // With every host cleared the settings are invalid, so the command calls no step at all.
    for (TPop3Config &config : Form->Project().MailReceive.Pop3Configs)
        config.Host.clear();
    Form->Action(QStringLiteral("ActionEmlReceive"))->trigger();
    EXPECT_TRUE(Steps->Calls.isEmpty());
}

TEST(OrderCountSummary, NamesFollowedByCountsInParentheses)
{
    // Only the first three counts are named; the 9s that follow are ignored.
    EXPECT_EQ(TFormMain::MakeOrderCountSummary({1, 2, 3, 9, 9}), RECEIVED);
    EXPECT_EQ(TFormMain::MakeOrderCountSummary({0, 0, 0}),
              QStringLiteral("楽天市場(0) 楽天共同購入(0) Yahoo! ショッピング(0)"));
}

} // namespace
