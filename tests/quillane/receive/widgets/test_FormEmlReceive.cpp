/*
 * Drives the mail-receive window end to end against a scripted fake POP3 server, a closed loopback
 * port or a Dovecot server. It checks the status log, the detailed log, per-target counts, stored
 * files, remembered UIDLs and how the window closes. Each test builds the window through the
 * fixture, which wires two subject rules to two folders in a temporary directory and a shared UIDL
 * store; Run then opens it and spins until RunFinished. Message boxes go to the fake port in
 * Messages, whose queued Answers decide confirmations and whose record shows what was asked.
 * Cancel tests click the cancel button or close the window from a textChanged handler on the
 * status memo, so the click lands while a chosen step is showing.
 */
#include "quillane/receive/widgets/FormEmlReceive.h"

#include "quillane/receive/FilterRule.h"
#include "quillane/receive/Pop3Client.h"
#include "quillane/receive/ReceiveRun.h"
#include "tests/common/FakePorts.h"
#include "tests/quillane/receive/Pop3TestSupport.h"
#include "tests/quillane/receive/widgets/WidgetTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Pop3Test;
using ReceiveWidgetsTest::WaitUntil;

namespace {

// Builds a one-condition rule matching Text against header index 2, which the filter-rule tests
// name Subject; the remaining arguments are zero and false.
TFilterRule SubjectRule(const QString &Text)
{
    return TFilterRule(QString(), {TFilterRuleItem(2, QString(), Text, 0, false, false, false)});
}

QStringList Lines(const QPlainTextEdit *Memo)
{
    const QString text = Memo->toPlainText();
    // Splitting an empty string would give one empty line, so an empty memo counts as zero lines
    // instead.
    return text.isEmpty() ? QStringList() : text.split('\n');
}

class ReceiveWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test writes into this temporary directory, so a failed creation stops the test
        // before any folder path is built.
        ASSERT_TRUE(FDir.isValid());
        FRules = {SubjectRule("ORDER"), SubjectRule("GROUP")};
        // FTargets keeps pointers into FRules, so FRules must not grow or be reassigned after this
        // loop; target i gets rule i and its own folder target<i>/.
        for (int i = 0; i < 2; ++i)
            FTargets.emplace_back(&FRules[size_t(i)], Folder(i), QString());
    }

    QString Folder(int Target) const { return FDir.path() + QStringLiteral("/target%1/").arg(Target); }
    QStringList Files(int Target) const { return QDir(Folder(Target)).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<TFormEmlReceive> MakeWindow(const std::vector<TPop3Config> &Accounts, bool AutoMode)
    {
        auto window = std::make_unique<TFormEmlReceive>(nullptr, AutoMode, false, FTargets, &FUidl, Accounts);
        // Each POP3 client the window creates gets 10-second connect and read timeouts and the
        // fixture's CaFile, read through this at each call, so it stays empty unless a test sets
        // it.
        window->OnClientCreated = [this](Pop3::TPop3Client &Client) {
            Client.ConnectTimeout = 10000;
            Client.ReadTimeout = 10000;
            Client.CaFile = CaFile;
        };
        return window;
    }

    // Opens the window modally and waits for the end of its run.
    static void Run(TFormEmlReceive &Window)
    {
        bool finished = false;
        // The slot is connected before open, so even a run that ends at once is seen.
        QObject::connect(&Window, &TFormEmlReceive::RunFinished, [&finished] { finished = true; });
        Window.open();
        // WaitUntil gives false if the flag never turns true; the failed ASSERT returns from this
        // helper only, so the caller's checks still run.
        ASSERT_TRUE(WaitUntil([&] { return finished; })) << "the run did not end";
        EXPECT_FALSE(Window.IsRunning());
    }

    static TPop3Config FakeAccount(quint16 Port, bool DeleteMail = false)
    {
        return TPop3Config("fake", "127.0.0.1", "shop", "secret", Port, false, true, DeleteMail);
    }

    QStringList Remembered(const QString &Key) const
    {
        const MailReceiver::TUidlList *list = FUidl.GetUidl(Key);
        return list ? list->Strings() : QStringList{"<none>"};
    }

    // Records every message box shown while the fixture lives and answers confirmations from its
    // Answers queue in order.
    TestPorts::TFakeMessages Messages;
    QTemporaryDir FDir;
    std::vector<TFilterRule> FRules;
    std::vector<TReceiveTarget> FTargets;
    MailReceiver::TUidl FUidl;
    QString CaFile;
};

QJsonArray ThreeMessages()
{
    // Subjects are chosen so that u1 matches ORDER only, u2 matches both rules and u3 matches
    // neither.
    return {Message("u1", MakeMail("ORDER 1")), Message("u2", MakeMail("ORDER GROUP 2")),
            Message("u3", MakeMail("newsletter 3"))};
}

TEST_F(ReceiveWindow, StartsWithItsControlsAndTheConnectingPhase)
{
    // The third constructor argument is true here and the window is never opened, so only its
    // starting state is checked.
    TFormEmlReceive window(nullptr, false, true, FTargets, &FUidl, {FakeAccount(1), FakeAccount(2)});
    EXPECT_EQ(window.windowTitle(), "メール受信");
    EXPECT_EQ(window.LabelProgressStatus->text(), "メールサーバーに接続中");
    EXPECT_EQ(window.ProgressBarPop3->maximum(), 2);
    EXPECT_TRUE(window.PanelButton->isHidden());
    // In these tests ReceiveState reads 0 after a completed run, 1 after a confirmed cancel and 2
    // after a failure.
    EXPECT_EQ(window.ReceiveState, 0);
    EXPECT_EQ(window.ReceivedCounts, std::vector<int>({0, 0}));
    EXPECT_NE(window.findChild<QWidget *>("受信ログ"), nullptr);
    EXPECT_FALSE(window.IsRunning()); // no auto start
}

TEST_F(ReceiveWindow, NoEnabledAccountEndsAtOnceAndCloses)
{
    TPop3Config off = FakeAccount(1);
    off.Enabled = false;
    auto window = MakeWindow({off, off}, false);
    Run(*window);
    EXPECT_EQ(window->ReceiveState, 0);
    // The progress bar still reaches the account count, 2, although both accounts are skipped
    // without connecting.
    EXPECT_EQ(window->ProgressBarPop3->value(), 2);
    EXPECT_TRUE(window->MemoStatus->toPlainText().isEmpty());
    EXPECT_FALSE(window->isVisible());
    // With nothing to receive, the dialog closes by itself and reports Accepted.
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_F(ReceiveWindow, CompletedRunLogsCountsAndClosesByItself)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    auto window = MakeWindow({FakeAccount(server.Port(), true)}, false);
    Run(*window);
    EXPECT_EQ(window->ReceiveState, 0);
    // u2 is stored in both folders, so two matching subjects per rule give three files, and u3 is
    // stored nowhere.
    EXPECT_EQ(window->ReceivedCounts, std::vector<int>({2, 1}));
    EXPECT_EQ(Files(0).size(), 2);
    EXPECT_EQ(Files(1).size(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->PanelTop->isHidden());
    // A clean run shows no message box; if one appears, its text is printed with the failure.
    EXPECT_TRUE(Messages.Messages.empty()) << Messages.Texts().join('\n').toStdString();
    const QStringList status = Lines(window->MemoStatus);
    EXPECT_EQ(status.first(), "メールサーバーに接続します。(shop@127.0.0.1)");
    EXPECT_TRUE(status.contains("3通の新着メールがあります。"));
    // The client's and the socket library's own lines stay out of the status log.
    EXPECT_EQ(status.filter(QRegularExpression(
                  "^(Connecting|Connected|Disconnect|\\s*Trying|Closing|>|(USER|PASS|STAT|UIDL|RETR|DELE|QUIT)( |$))")),
              QStringList())
        << status.join('\n').toStdString();
    // The detailed log holds the status lines and the protocol, never the password.
    const QStringList detail = Lines(window->MemoMailReceiveLog);
    // The detailed log holds every status line plus protocol lines, so it is strictly longer.
    EXPECT_GT(detail.size(), status.size());
    for (const QString &line : status)
        EXPECT_TRUE(detail.contains(line)) << line.toStdString();
    EXPECT_FALSE(window->MemoMailReceiveLog->toPlainText().contains("secret"));
    // All three UIDs are remembered, including u3, which matched no rule and was not stored.
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"u1", "u2", "u3"}));
}

TEST_F(ReceiveWindow, InteractiveFailureWarnsThreeTimesAsksAndStaysOpenOnNo)
{
    // A free loopback port with nothing listening makes every connection attempt fail.
    const quint16 closed = TestServers::FreeLoopbackPort();
    auto window = MakeWindow({FakeAccount(closed), FakeAccount(closed)}, false);
    // The single queued No answers the continue question that follows the third failed attempt.
    Messages.Answers = {Ports::TMsgResult::No};
    Run(*window);
    EXPECT_EQ(window->ReceiveState, 2);
    // Three warnings, one per failed attempt on the first account, then the continue question.
    ASSERT_EQ(Messages.Messages.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Messages.Messages[size_t(i)].Kind, "warning");
    EXPECT_EQ(Messages.Messages[3].Kind, "confirm");
    EXPECT_EQ(Messages.Messages[3].Text, TReceiveRun::MsgContinue);
    EXPECT_EQ(Lines(window->MemoStatus).filter(QRegularExpression("^ERROR:")).size(), 3);
    // The second account was not visited; the window stays with its close button.
    EXPECT_EQ(Lines(window->MemoStatus).filter("接続します").size(), 3);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->PanelButton->isHidden());
    // After a failure the button panel is shown, and its close button hides the window.
    window->BtnClose->click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ReceiveWindow, ReplacedOnErrorGetsTheMessagesInsteadOfTheBox)
{
    const quint16 closed = TestServers::FreeLoopbackPort();
    auto window = MakeWindow({FakeAccount(closed)}, true);
    QStringList errors;
    // With OnError set, the three failure texts go to the callback and no box is shown; AutoMode
    // is on, so no continue question is asked either.
    window->OnError = [&errors](const QString &Message) { errors << Message; };
    Run(*window);
    EXPECT_EQ(errors.size(), 3);
    EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(ReceiveWindow, AutoModeFailureAsksNothingAndCloses)
{
    const quint16 closed = TestServers::FreeLoopbackPort();
    auto window = MakeWindow({FakeAccount(closed)}, true);
    Run(*window);
    EXPECT_EQ(window->ReceiveState, 2);
    EXPECT_TRUE(Messages.Messages.empty()) << Messages.Texts().join('\n').toStdString();
    EXPECT_EQ(Lines(window->MemoStatus).filter(QRegularExpression("^ERROR:")).size(), 3);
    EXPECT_FALSE(window->isVisible());
}

// Cancel asked while the run shows a given status line: the worker is held from there on.
struct TCancelCase
{
    const char *Label;
    // Status text that the log must end with when the cancel is asked.
    const char *AtLine;
    bool AutoMode;
    // Closes the window instead of clicking the cancel button.
    bool ByCloseBox;
};

// Lets gtest print a case by its label instead of its raw bytes.
void PrintTo(const TCancelCase &Case, std::ostream *Out)
{
    *Out << Case.Label;
}

class ReceiveWindowCancel : public ReceiveWindow, public ::testing::WithParamInterface<TCancelCase>
{
};

TEST_P(ReceiveWindowCancel, ConfirmedCancelStopsStoresNothingAndLogsIt)
{
    const TCancelCase &c = GetParam();
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    auto window = MakeWindow({FakeAccount(server.Port(), true)}, c.AutoMode);
    bool asked = false;
    // The handler runs on every status change; asked makes it act once, when the log's text ends
    // with AtLine.
    QObject::connect(window->MemoStatus, &QPlainTextEdit::textChanged, window.get(), [&] {
        if (!asked && window->MemoStatus->toPlainText().endsWith(QString::fromUtf8(c.AtLine))) {
            asked = true;
            if (c.ByCloseBox)
                window->close();
            else
                window->BitBtn1->click();
        }
    });
    Run(*window);
    ASSERT_TRUE(asked);
    // Only the cancel question appears, and the fake answers Yes once its Answers queue is empty.
    EXPECT_EQ(Messages.Texts(), QStringList({TReceiveRun::MsgCancelQuestion}));
    EXPECT_EQ(window->ReceiveState, 1);
    EXPECT_EQ(Lines(window->MemoStatus).last(), "キャンセルされました。");
    // A confirmed cancel records no UIDL and sends no DELE, even with DeleteMail on.
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"<none>"}));
    EXPECT_FALSE(server.Transcript().join('\n').contains("DELE"));
    // In AutoMode the window closes after a cancel; otherwise it stays open with its button panel.
    EXPECT_EQ(window->isVisible(), !c.AutoMode);
    if (!c.AutoMode) {
        EXPECT_FALSE(window->PanelButton->isHidden());
    }
}

INSTANTIATE_TEST_SUITE_P(
    StopPoints, ReceiveWindowCancel,
    ::testing::Values(TCancelCase{"AfterConnecting", "メールサーバーに接続しました。", false, false},
                      TCancelCase{"AfterUidl", "UIDLを取得しました。", false, false},
                      TCancelCase{"BeforeTheFirstMail", "メールを受信します。", false, false},
                      TCancelCase{"AutoModeCloses", "メールを受信します。", true, false},
                      TCancelCase{"CloseBoxMeansCancel", "UIDLを取得しました。", false, true}),
    [](const ::testing::TestParamInfo<TCancelCase> &Info) { return std::string(Info.param.Label); });

TEST_F(ReceiveWindow, CancelAnsweredNoLetsTheRunGoOn)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    auto window = MakeWindow({FakeAccount(server.Port())}, false);
    // No to the cancel question lets the run go on, so the counts match a run without a cancel.
    Messages.Answers = {Ports::TMsgResult::No};
    bool asked = false;
    QObject::connect(window->MemoStatus, &QPlainTextEdit::textChanged, window.get(), [&] {
        if (!asked && window->MemoStatus->toPlainText().endsWith("メールを受信します。")) {
            asked = true;
            window->BitBtn1->click();
        }
    });
    Run(*window);
    EXPECT_TRUE(asked);
    EXPECT_EQ(window->ReceiveState, 0);
    EXPECT_EQ(window->ReceivedCounts, std::vector<int>({2, 1}));
    EXPECT_FALSE(Lines(window->MemoStatus).contains("キャンセルされました。"));
    EXPECT_FALSE(window->isVisible());
}

// The cancel button pressed while the continue question (a call the worker waits for) is open:
// the confirmed cancel cannot wait for the worker there; the run ends once the question is answered.
TEST_F(ReceiveWindow, CancelConfirmedWhileTheContinueQuestionIsOpenEndsTheRunAfterIt)
{
    const quint16 closed = TestServers::FreeLoopbackPort();
    auto window = MakeWindow({FakeAccount(closed), FakeAccount(closed)}, false);
    // The cancel question is answered first (inside the continue question), then the continue one.
    Messages.Answers = {Ports::TMsgResult::Yes, Ports::TMsgResult::Yes};
    bool cancelled = false;
    // Fires as each box is shown; clicking cancel inside the continue question opens the cancel
    // question nested in it, and that nested question takes the first Yes.
    Messages.OnMessage = [&](const TestPorts::TMessage &Message) {
        if (!cancelled && Message.Text == TReceiveRun::MsgContinue) {
            cancelled = true;
            window->BitBtn1->click();
        }
    };
    Run(*window);
    ASSERT_TRUE(cancelled);
    // mid(3) skips the three connection warnings; the continue question is recorded before the
    // cancel question opened inside it.
    EXPECT_EQ(Messages.Texts().mid(3), QStringList({TReceiveRun::MsgContinue, TReceiveRun::MsgCancelQuestion}));
    EXPECT_EQ(window->ReceiveState, 1);
    // Still three ERROR lines, so the second account is never tried after the cancel.
    EXPECT_EQ(Lines(window->MemoStatus).filter(QRegularExpression("^ERROR:")).size(), 3) << "no attempt after it";
    EXPECT_EQ(Lines(window->MemoStatus).last(), "キャンセルされました。");
    EXPECT_TRUE(window->isVisible());
}

// A confirmed cancel reaches a client waiting for a server that says nothing: the run ends at once,
// not after the client's time-out, and the window handles its events while the client waits.
TEST_F(ReceiveWindow, CancelReachesAClientWaitingForASilentServer)
{
    TestServers::TFakePop3Server server;
    // The script makes the server stop answering once UIDL arrives, so the client waits in a read.
    POP3TEST_START_FAKE(server, Script(ThreeMessages(), {QJsonObject{{"silent_on", "UIDL"}}}));
    auto window = MakeWindow({FakeAccount(server.Port())}, false);
    bool armed = false;
    bool runningWhenTicked = false;
    QElapsedTimer sinceCancel;
    QObject::connect(window->MemoStatus, &QPlainTextEdit::textChanged, window.get(), [&] {
        if (armed || !window->MemoStatus->toPlainText().endsWith("UIDLを取得します。"))
            return;
        armed = true;
        // The 300 ms delay lets the client reach its waiting read before the cancel; IsRunning is
        // captured at that moment to show the run was still going.
        QTimer::singleShot(300, window.get(), [&] {
            runningWhenTicked = window->IsRunning();
            sinceCancel.start();
            window->BitBtn1->click();
        });
    });
    Run(*window);
    ASSERT_TRUE(armed);
    EXPECT_TRUE(runningWhenTicked);
    // Well under the 10000 ms read timeout set in MakeWindow, so the run ended because of the
    // cancel and not because of the timeout.
    EXPECT_LT(sinceCancel.elapsed(), 5000);
    EXPECT_EQ(window->ReceiveState, 1);
    EXPECT_EQ(Messages.Texts(), QStringList({TReceiveRun::MsgCancelQuestion}));
    // No ERROR line, so the cancel is not logged as a failed connection.
    EXPECT_EQ(Lines(window->MemoStatus).filter(QRegularExpression("^ERROR:")).size(), 0);
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"<none>"}));
}

TEST_F(ReceiveWindow, DovecotRunOverPlainAndTls)
{
    TestServers::TDovecotServer server;
    POP3TEST_START_DOVECOT(server);
    using TestServers::TDovecotServer;
    ASSERT_TRUE(server.Save(TDovecotServer::User1, MakeMail("ORDER 1")));
    ASSERT_TRUE(server.Save(TDovecotServer::User1, MakeMail("newsletter")));
    ASSERT_TRUE(server.Save(TDovecotServer::User2, MakeMail("GROUP 2")));
    // Must be set before the clients are created, since OnClientCreated reads it through the
    // fixture.
    CaFile = server.CaFile();
    // Account a uses plain POP3 with DeleteMail; account b uses POP3S on localhost without
    // DeleteMail.
    const TPop3Config plain("a", "127.0.0.1", TDovecotServer::User1, TDovecotServer::Password1, server.Pop3Port(),
                            false, true, true);
    const TPop3Config tls("b", "localhost", TDovecotServer::User2, TDovecotServer::Password2, server.Pop3sPort(), true,
                          true, false);
    auto window = MakeWindow({plain, tls}, false);
    Run(*window);
    EXPECT_EQ(window->ReceiveState, 0) << Messages.Texts().join('\n').toStdString();
    // ORDER 1 goes to target 0 and GROUP 2 to target 1; newsletter matches neither rule.
    EXPECT_EQ(window->ReceivedCounts, std::vector<int>({1, 1}));
    EXPECT_EQ(window->ProgressBarPop3->value(), 2);
    EXPECT_FALSE(window->isVisible());
    // Account a deletes only the stored mail, so the unmatched newsletter is left; account b keeps
    // its one mail because DeleteMail is off.
    EXPECT_EQ(server.Headers(TDovecotServer::User1, "Subject"), QStringList({"newsletter"}));
    EXPECT_EQ(server.Count(TDovecotServer::User2), 1);
    EXPECT_FALSE(window->MemoMailReceiveLog->toPlainText().contains(TDovecotServer::Password1));
    EXPECT_FALSE(window->MemoMailReceiveLog->toPlainText().contains(TDovecotServer::Password2));
}

} // namespace
