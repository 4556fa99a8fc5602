/*
 * Tests drive TFormFtpDir against a local FTP test server, recorded message boxes and servers that
 * fall silent. A form with files queued through AddUploadFile uploads them after exec() and closes
 * itself. A form with nothing queued browses folders, running each command on its worker thread
 * while the window stays open. FtpData bundles a server, a temporary local folder holding two
 * files, a config aimed at the server, fake message answers and a list that collects OnError
 * texts. Tests judge the outcome by IsSucceeded and IsCancelled, by the files on the server, by
 * child widgets found by object name and by the recorded message texts.
 */
#include "quillane/project/widgets/FormFtpDir.h"

#include "shared/WorkerThread.h"
#include "tests/common/Child.h"
#include "tests/common/FakePorts.h"
#include "tests/common/TestFiles.h"
#include "tests/servers/ftp/FtpTestServer.h"
#include "tests/servers/silent/SilentListener.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using TestFiles::ReadFile;
using TestFiles::WriteFile;
using TestServers::FtpServerOptions;
using TestServers::FtpTestServer;

namespace Ports {
// Readable names of the answers in the test names.
void PrintTo(TMsgResult answer, std::ostream *os)
{
    // It sits in namespace Ports so that googletest finds it by argument-dependent lookup when it
    // prints a TMsgResult parameter.
    switch (answer) {
    case TMsgResult::Ok: *os << "Ok"; break;
    case TMsgResult::Yes: *os << "Yes"; break;
    case TMsgResult::No: *os << "No"; break;
    case TMsgResult::Cancel: *os << "Cancel"; break;
    }
}
} // namespace Ports

namespace {

using TestWidgets::Child;
using TestWidgets::WaitUntil;

// Collects one column's text from each top-level row in display order, so a test can compare a
// whole sorted listing at once. Child rows are not visited, and an empty view gives an empty list.
QStringList Column(QTreeWidget &view, int column)
{
    QStringList texts;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        texts << view.topLevelItem(i)->text(column);
    return texts;
}

// Returns the combo texts in index order, so tests can check the folder history and its order.
QStringList ComboItems(QComboBox &combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// Shared fixture for the upload tests. The config is built in the constructor body, after every
// member has been constructed, so the server's host, port and credentials are ready by then. Tests
// read form messages from `messages` without wiring it to the form, so constructing it is enough
// to capture them.
struct FtpData
{
    FtpTestServer server;
    QTemporaryDir local;
    FTP::TFtpConfig config;
    TestPorts::TFakeMessages messages;
    QStringList errors;

    FtpData()
    {
        // Targets the test server with "/html" as the folder argument. The browse test later
        // replaces that folder through SetDirHtml.
        config = FTP::TFtpConfig::New(true, server.Host(), server.User(), server.Password(), "/html", server.Port(),
                                      true, true);
        // The two local files have contents that differ from anything pre-seeded on the server, so
        // reading a server file shows whether it was replaced.
        WriteFile(local.filePath("order.html"), "new page");
        WriteFile(local.filePath("order.rss"), "new feed");
    }

    // Queues both local files into /html under their own names and sends errors to `errors`. The
    // OnError lambda captures `this`, so the form must be destroyed before the FtpData. The tests
    // ensure this by declaring the form after the data.
    std::unique_ptr<TFormFtpDir> UploadWindow()
    {
        auto form = std::make_unique<TFormFtpDir>();
        form->SetFtpConfig(&config);
        form->AddUploadFile("/html", local.filePath("order.html"), "order.html");
        form->AddUploadFile("/html", local.filePath("order.rss"), "order.rss");
        // An upload window hides the HTML-folder button; the overwrite test checks that BtnHtmlDir
        // is not visible.
        form->SetDirHtmlEnabled(false);
        form->OnError = [this](const QString &text) { errors << text; };
        return form;
    }
};

// The answer to the question about the existing page.
class FormFtpDirOverwrite : public testing::TestWithParam<Ports::TMsgResult>
{
};

// The server already holds order.html and ORDER.RSS. Exactly one question is expected, and in the
// Yes and No cases a separate html/order.rss receives "new feed". Together these show that the
// existence check and the upload treat names that differ only in case as different files.
TEST_P(FormFtpDirOverwrite, OneQuestionForTheExistingPage)
{
    FtpData data;
    RONDEL_REQUIRE_FTP_SERVER(data.server);
    WriteFile(data.server.Path("html/order.html"), "old page");
    WriteFile(data.server.Path("html/ORDER.RSS"), "differs in case only");
    // Answers are consumed one per question. Only one is given because only one question should be
    // asked.
    data.messages.Answers = {GetParam()};
    auto form = data.UploadWindow();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("FTPアップロード"));
    auto *bar = Child<QProgressBar>(*form, "ProgressBarUpload");
    // The maximum is set as soon as the files are queued, before exec().
    EXPECT_EQ(bar->maximum(), 2); // the two queued files
    // Runs the upload modally. The call returns only once the window has closed itself.
    form->exec();

    EXPECT_FALSE(form->isVisible()) << "an upload window closes itself";
    EXPECT_TRUE(bar->isVisibleTo(form.get()));
    // The bar counts the files handled: both, or none after Cancel on the first.
    EXPECT_EQ(bar->value(), GetParam() == Ports::TMsgResult::Cancel ? 0 : 2);
    EXPECT_EQ(data.messages.Texts(), QStringList{QStringLiteral("order.htmlは既に存在します。\n上書きしますか？")});
    ASSERT_EQ(data.messages.Messages.size(), 1u);
    // The overwrite question must default to Yes.
    EXPECT_EQ(data.messages.Messages[0].DefaultButton, Ports::TMsgResult::Yes)
        << "Enter in the overwrite question overwrites";
    EXPECT_TRUE(data.errors.isEmpty()) << data.errors.join('|').toStdString();
    EXPECT_FALSE(Child<QPushButton>(*form, "BtnHtmlDir")->isVisibleTo(form.get()));
    // Yes overwrites both files. No skips order.html but still uploads the feed and counts as
    // success. Cancel stops before the feed is sent, so ReadFile reports the feed as "<missing>"
    // and the run is cancelled rather than failed.
    switch (GetParam()) {
    case Ports::TMsgResult::Yes:
        EXPECT_TRUE(form->IsSucceeded());
        EXPECT_FALSE(form->IsCancelled());
        EXPECT_EQ(ReadFile(data.server.Path("html/order.html")), "new page");
        EXPECT_EQ(ReadFile(data.server.Path("html/order.rss")), "new feed");
        break;
    case Ports::TMsgResult::No:
        EXPECT_TRUE(form->IsSucceeded());
        EXPECT_FALSE(form->IsCancelled());
        EXPECT_EQ(ReadFile(data.server.Path("html/order.html")), "old page");
        EXPECT_EQ(ReadFile(data.server.Path("html/order.rss")), "new feed");
        break;
    default:
        EXPECT_FALSE(form->IsSucceeded());
        EXPECT_TRUE(form->IsCancelled()) << "Cancel stops the upload without failing it";
        EXPECT_EQ(ReadFile(data.server.Path("html/order.html")), "old page");
        EXPECT_EQ(ReadFile(data.server.Path("html/order.rss")), "<missing>");
        break;
    }
    const QString log = Child<QPlainTextEdit>(*form, "MemoLog")->toPlainText();
    // Each uploaded file gets a log line. The feed's line appears only if the upload reached the
    // feed.
    EXPECT_EQ(log.contains(QStringLiteral("order.rssをアップロードしました。")), GetParam() != Ports::TMsgResult::Cancel);
    // Cancel ends the upload with a word of its own, and only Cancel does.
    EXPECT_EQ(log.contains(QStringLiteral("アップロードをキャンセルしました。")),
              GetParam() == Ports::TMsgResult::Cancel)
        << log.toStdString();
    EXPECT_FALSE(log.contains(data.server.Password())) << "the password never reaches the log";
    // The window showed the target folder.
    auto *list = Child<QTreeWidget>(*form, "ListView1");
    // The listing of the target folder must show order.html, whatever answer was given.
    EXPECT_TRUE(Column(*list, 0).contains("order.html"));
}

// Supplies readable test names. The default branch covers Cancel, the only other value listed.
INSTANTIATE_TEST_SUITE_P(Answers, FormFtpDirOverwrite,
                         testing::Values(Ports::TMsgResult::Yes, Ports::TMsgResult::No, Ports::TMsgResult::Cancel),
                         [](const testing::TestParamInfo<Ports::TMsgResult> &info) {
                             switch (info.param) {
                             case Ports::TMsgResult::Yes: return "Yes";
                             case Ports::TMsgResult::No: return "No";
                             default: return "Cancel";
                             }
                         });

// With SetIsOverride(false), no question is asked: the old page is replaced silently and no
// message is recorded. A third entry with an empty remote name makes the form call AskFileName
// once. Returning false skips that entry, and the upload still succeeds.
TEST(FormFtpDir, WithoutTheQuestionExistingFilesAreReplacedAndAnEmptyNameIsAskedFor)
{
    FtpData data;
    RONDEL_REQUIRE_FTP_SERVER(data.server);
    data.config.SetIsOverride(false);
    WriteFile(data.server.Path("html/order.html"), "old page");
    auto form = data.UploadWindow();
    // Queues the feed a second time, with no remote name, to trigger AskFileName.
    form->AddUploadFile("/html", data.local.filePath("order.rss"), QString());
    int asked = 0;
    form->AskFileName = [&](QString &) {
        ++asked;
        return false; // cancelled: the file is skipped
    };
    form->exec();
    EXPECT_TRUE(form->IsSucceeded());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(data.messages.Messages.empty());
    EXPECT_TRUE(data.errors.isEmpty());
    EXPECT_EQ(ReadFile(data.server.Path("html/order.html")), "new page");
}

// The first file targets a folder that does not exist. The upload must report exactly one error
// and never send the second file.
TEST(FormFtpDir, FailedUploadReportsTheErrorAndDropsTheRestOfTheQueue)
{
    FtpData data;
    RONDEL_REQUIRE_FTP_SERVER(data.server);
    // Creating /html ensures that the feed is missing afterwards because the queue was dropped,
    // not because its folder was absent.
    QDir().mkpath(data.server.Path("html"));
    auto form = std::make_unique<TFormFtpDir>();
    form->SetFtpConfig(&data.config);
    form->AddUploadFile("/no-such-folder", data.local.filePath("order.html"), "order.html");
    form->AddUploadFile("/html", data.local.filePath("order.rss"), "order.rss");
    form->SetDirHtmlEnabled(false);
    form->OnError = [&](const QString &text) { data.errors << text; };
    form->exec();
    EXPECT_FALSE(form->IsSucceeded());
    EXPECT_FALSE(form->IsCancelled());
    ASSERT_EQ(data.errors.size(), 1);
    EXPECT_TRUE(data.errors[0].startsWith(QStringLiteral("ファイルのアップロードでエラーが発生しました。\n")))
        << data.errors[0].toStdString();
    EXPECT_EQ(ReadFile(data.server.Path("html/order.rss")), "<missing>");
}

// Wrong credentials must give a single connection error that starts with the connect-failure text.
// The window must close and nothing must be written.
TEST(FormFtpDir, WrongPasswordReportsOneErrorAndFails)
{
    FtpData data;
    RONDEL_REQUIRE_FTP_SERVER(data.server);
    data.config.SetPassword("wrong");
    auto form = data.UploadWindow();
    form->exec();
    EXPECT_FALSE(form->IsSucceeded());
    EXPECT_FALSE(form->IsCancelled());
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(data.errors.size(), 1);
    EXPECT_TRUE(data.errors[0].startsWith(QStringLiteral("FTPサーバーに接続できませんでした。\n")))
        << data.errors[0].toStdString();
    EXPECT_EQ(ReadFile(data.server.Path("html/order.html")), "<missing>");
}

// With no files queued, the form opens in browse mode: it has the browse title and a hidden
// progress bar. No OnError is set, so the connection failure appears as a single warning box.
TEST(FormFtpDir, BrowseWithoutServerClosesWithTheDefaultWarning)
{
    TestPorts::TFakeMessages messages;
    // ClosedPort supplies a port with nothing listening, so the connection fails at once.
    FTP::TFtpConfig config = FTP::TFtpConfig::New(true, "127.0.0.1", "u", "p", "", FtpTestServer::ClosedPort(), true, true);
    TFormFtpDir form;
    form.SetFtpConfig(&config);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("FTPフォルダー参照"));
    EXPECT_FALSE(Child<QProgressBar>(form, "ProgressBarUpload")->isVisibleTo(&form));
    form.exec();
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, "warning");
    EXPECT_TRUE(messages.Messages[0].Text.startsWith(QStringLiteral("FTPサーバーに接続できませんでした。\n")));
    // The failure is said once, then the reason.
    EXPECT_EQ(messages.Messages[0].Text.count(QStringLiteral("接続できません")), 1)
        << messages.Messages[0].Text.toStdString();
}

// The server tree is a/b, a/zdir, a/big.txt (300 bytes) and a/Small.txt (1 byte). In name order,
// folders come first, then files in ordinal order, so "Small.txt" precedes "big.txt". The size
// column shows "<DIR>" for folders and byte counts for files.
TEST(FormFtpDir, BrowseMovesThroughFoldersAndSetsThePageFolder)
{
    FtpData data;
    RONDEL_REQUIRE_FTP_SERVER(data.server);
    QDir().mkpath(data.server.Path("a/b"));
    QDir().mkpath(data.server.Path("a/zdir"));
    WriteFile(data.server.Path("a/big.txt"), QByteArray(300, 'x'));
    WriteFile(data.server.Path("a/Small.txt"), "x");
    data.config.SetDirHtml("/html");
    TFormFtpDir form;
    form.SetFtpConfig(&data.config);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("FTPフォルダー参照"));
    EXPECT_FALSE(Child<QAction>(form, "ActionDirMoveUp")->isEnabled()) << "not before the connection";
    auto *list = Child<QTreeWidget>(form, "ListView1");
    auto *combo = Child<QComboBox>(form, "ComboBoxDir");
    auto *worker = Child<Worker::TWorkerThread>(form, "JvThread1");
    int runs = 0;
    // Counts finished worker runs, so each step can wait for the run its action started.
    QObject::connect(worker, &Worker::TWorkerThread::Finished, &form, [&] { ++runs; });
    // Every command runs on the worker: the action, then the end of its run.
    const auto step = [&](const std::function<void()> &action) {
        const int before = runs;
        action();
        return WaitUntil([&] { return runs > before; });
    };
    // open() is non-modal, so the test keeps control. The first worker run lists the root folder.
    form.open();
    ASSERT_TRUE(WaitUntil([&] { return runs == 1; }));
    EXPECT_TRUE(form.isVisible()) << "a browse window stays open";
    EXPECT_TRUE(Child<QAction>(form, "ActionDirMoveUp")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(form, "BtnHtmlDir")->isEnabled());
    EXPECT_EQ(Column(*list, 0), QStringList{"a"});
    EXPECT_EQ(Column(*list, 2), QStringList{"<DIR>"});

    // Selects the row with exactly that name and emits a double click, as a user would.
    const auto open = [&](const QString &name) {
        const QList<QTreeWidgetItem *> rows = list->findItems(name, Qt::MatchExactly, 0);
        EXPECT_EQ(rows.size(), 1) << name.toStdString();
        if (rows.size() != 1)
            return;
        list->setCurrentItem(rows[0]);
        emit list->itemDoubleClicked(rows[0], 0);
    };
    ASSERT_TRUE(step([&] { open("a"); }));
    EXPECT_EQ(Column(*list, 0), QStringList({"b", "zdir", "Small.txt", "big.txt"}));
    // Double-clicking a file starts no worker run, so step is not used here; it would wait in
    // vain.
    open("big.txt"); // a file: nothing happens
    EXPECT_FALSE(worker->IsRunning());
    EXPECT_EQ(combo->currentText(), "/a");
    ASSERT_TRUE(step([&] { open("b"); }));
    EXPECT_EQ(combo->currentText(), "/a/b");
    // Choosing /a again from the history re-runs the listing. The expected list shows /a moved to
    // the end with no duplicate entry, and it becomes the current item.
    ASSERT_TRUE(step([&] {
        combo->setCurrentIndex(1);
        emit combo->activated(1); // back to /a
    }));
    EXPECT_EQ(ComboItems(*combo), QStringList({"/", "/a/b", "/a"}));
    EXPECT_EQ(combo->currentIndex(), 2);

    // By size: folders first, then the smallest file.
    ASSERT_TRUE(step([&] { emit list->header()->sectionClicked(2); }));
    EXPECT_EQ(Column(*list, 0), QStringList({"b", "zdir", "Small.txt", "big.txt"}));
    EXPECT_EQ(Column(*list, 2).mid(2), QStringList({"1", "300"}));
    // A header click is also a worker run. Sorting by name again restores the order used by the
    // following steps.
    ASSERT_TRUE(step([&] { emit list->header()->sectionClicked(0); }));

    // The two answers serve two clicks of BtnHtmlDir. Each click asks to set the current folder
    // /a. No leaves DirHtml as "/html", and Yes changes it to "/a".
    data.messages.Answers = {Ports::TMsgResult::No, Ports::TMsgResult::Yes};
    ASSERT_TRUE(step([&] { Child<QPushButton>(form, "BtnHtmlDir")->click(); }));
    EXPECT_EQ(data.config.DirHtml(), "/html") << "No keeps the folder";
    ASSERT_TRUE(step([&] { Child<QPushButton>(form, "BtnHtmlDir")->click(); }));
    EXPECT_EQ(data.config.DirHtml(), "/a");
    EXPECT_EQ(data.messages.Texts(), QStringList(2, QStringLiteral("/aをHTMLフォルダに設定します。よろしいですか？")));

    // Moving up from /a returns to the root listing.
    ASSERT_TRUE(step([&] { Child<QAction>(form, "ActionDirMoveUp")->trigger(); }));
    EXPECT_EQ(combo->currentText(), "/");
    EXPECT_EQ(Column(*list, 0), QStringList{"a"});
    // In browse mode the window closes only on request.
    Child<QPushButton>(form, "BtnClose")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(data.errors.isEmpty());
    // No recorded message may contain the error word.
    EXPECT_TRUE(data.messages.Texts().filter(QStringLiteral("エラー")).isEmpty()) << data.messages.Last().toStdString();
}

// A browse command whose server falls silent runs on the worker: the window handles its events
// meanwhile, and closing it stops the command at once instead of after the client's time-outs.
struct TSilentBrowse
{
    // Used as both the printed parameter and the test name.
    const char *Label;
    const char *SilentOn; // the command the server never answers
    // Performs the user action on a form that is already open.
    std::function<void(TFormFtpDir &)> Command;
};

void PrintTo(const TSilentBrowse &c, std::ostream *os)
{
    *os << c.Label;
}

class FormFtpDirSilent : public testing::TestWithParam<TSilentBrowse>
{};

// The server never answers the command named in SilentOn. After the first listing, the command
// must leave the worker running while a 300 ms timer still fires, which shows that the event loop
// is free. Clicking BtnClose must then stop the worker within 5 seconds without any error or
// message box.
TEST_P(FormFtpDirSilent, CommandRunsOnTheWorkerAndClosingStopsIt)
{
    FtpServerOptions options;
    options.SilentOn = QString::fromLatin1(GetParam().SilentOn);
    FtpTestServer server(options);
    RONDEL_REQUIRE_FTP_SERVER(server);
    QDir().mkpath(server.Path("a"));
    TestPorts::TFakeMessages messages;
    FTP::TFtpConfig config =
        FTP::TFtpConfig::New(true, server.Host(), server.User(), server.Password(), "/", server.Port(), true, true);
    TFormFtpDir form;
    form.SetFtpConfig(&config);
    QStringList errors;
    form.OnError = [&errors](const QString &text) { errors << text; };
    auto *worker = Child<Worker::TWorkerThread>(form, "JvThread1");
    auto *list = Child<QTreeWidget>(form, "ListView1");
    form.open();
    // Both conditions are needed. Otherwise the command could start while the initial listing is
    // still on the worker.
    ASSERT_TRUE(WaitUntil([&] { return list->topLevelItemCount() == 1 && !worker->IsRunning(); }));

    GetParam().Command(form);
    ASSERT_TRUE(worker->IsRunning()) << "the command runs on the worker";
    bool ticked = false;
    QTimer::singleShot(300, &form, [&ticked] { ticked = true; });
    ASSERT_TRUE(WaitUntil([&] { return ticked; })) << "the window handles events while the server is silent";
    EXPECT_TRUE(worker->IsRunning());
    // The server recorded the silent command, so the worker is waiting on the server and not on
    // something earlier.
    EXPECT_FALSE(server.Commands({options.SilentOn}).isEmpty());

    QElapsedTimer timer;
    timer.start();
    Child<QPushButton>(form, "BtnClose")->click();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(worker->IsRunning());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(messages.Messages.empty()) << messages.Last().toStdString();
}

// Both cases go silent on CWD: one opens a folder, the other moves up.
INSTANTIATE_TEST_SUITE_P(
    Commands, FormFtpDirSilent,
    testing::Values(TSilentBrowse{"OpenFolder", "CWD",
                                  [](TFormFtpDir &form) {
                                      auto *list = form.findChild<QTreeWidget *>("ListView1");
                                      list->setCurrentItem(list->topLevelItem(0));
                                      emit list->itemDoubleClicked(list->topLevelItem(0), 0);
                                  }},
                    TSilentBrowse{"MoveUp", "CWD",
                                  [](TFormFtpDir &form) { form.findChild<QAction *>("ActionDirMoveUp")->trigger(); }}),
    [](const testing::TestParamInfo<TSilentBrowse> &info) { return std::string(info.param.Label); });

// An upload to a server that never greets: closing the window stops the worker at once.
TEST(FormFtpDir, ClosingWhileTheServerNeverGreetsStopsTheUploadSoon)
{
    // A port of 0 means the listener could not bind.
    TestServers::TSilentListener silent;
    ASSERT_NE(silent.Port(), 0);
    QTemporaryDir local;
    WriteFile(local.filePath("order.html"), "new page");
    TestPorts::TFakeMessages messages;
    FTP::TFtpConfig config = FTP::TFtpConfig::New(true, "127.0.0.1", "u", "p", "/", silent.Port(), true, true);
    TFormFtpDir form;
    form.SetFtpConfig(&config);
    form.AddUploadFile("/", local.filePath("order.html"), "order.html");
    form.SetDirHtmlEnabled(false);
    QStringList errors;
    form.OnError = [&errors](const QString &text) { errors << text; };
    auto *worker = Child<Worker::TWorkerThread>(form, "JvThread1");
    form.open();
    bool ticked = false;
    // The 500 ms wait lets the upload start and block while waiting for the greeting.
    QTimer::singleShot(500, &form, [&ticked] { ticked = true; });
    ASSERT_TRUE(WaitUntil([&] { return ticked; }));
    ASSERT_TRUE(worker->IsRunning());

    QElapsedTimer timer;
    timer.start();
    // Uses close() rather than BtnClose. The worker must stop within 5 seconds, the upload must
    // not count as succeeded, and the stop must not be reported.
    form.close();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(worker->IsRunning());
    EXPECT_FALSE(form.IsSucceeded());
    EXPECT_TRUE(errors.isEmpty()) << "a stop is not reported";
}

} // namespace
