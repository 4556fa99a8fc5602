/*
 * Runs the connection-test window against a real server, scripted fake servers, a silent listener
 * and a port with nothing listening. It checks the window's two logs: the plain log of its own
 * lines, and the detailed log that adds status lines and the protocol. Each test opens the window
 * and then waits, with events still handled, until TestFinished. The detail check box and the save
 * action are enabled only after the test ends. Further cases check that closing during a stalled
 * exchange ends the test quickly, that saving writes what is shown in the chosen encoding, that
 * the password never appears, and that the account dialog opens the window only for valid input.
 */
#include "quillane/receive/widgets/FormConfigPop3ConfigConnectTest.h"

#include "quillane/receive/Pop3Client.h"
#include "quillane/receive/widgets/FormConfigPop3Config.h"
#include "shared/Codec.h"
#include "tests/common/FakePorts.h"
#include "tests/common/TestFiles.h"
#include "tests/quillane/receive/Pop3TestSupport.h"
#include "tests/quillane/receive/widgets/WidgetTestSupport.h"
#include "tests/servers/silent/SilentListener.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Pop3Test;
using ReceiveWidgetsTest::WaitUntil;
using ReceiveWidgetsTest::WhenModal;

namespace {

using Window = TFormConfigPop3ConfigConnectTest;

// Opens the window and waits for the end of its one test.
void RunTest(Window &Test)
{
    // The handler is connected before open so that a test ending during open is not missed.
    bool finished = false;
    QObject::connect(&Test, &Window::TestFinished, [&finished] { finished = true; });
    Test.open();
    // WaitUntil keeps processing events while it polls. An ASSERT in this void helper returns only
    // from the helper, so the caller goes on after a failure.
    ASSERT_TRUE(WaitUntil([&] { return finished; })) << "the test did not end";
}

QStringList MemoLines(const Window &Test)
{
    // The memo shows one log entry per line, so splitting on newlines gives back the lines shown.
    return Test.Memo1->toPlainText().split('\n');
}

TEST(ConnectionTest, DovecotWithThreeMailsLogsSuccessAndCount)
{
    TestServers::TDovecotServer server;
    POP3TEST_START_DOVECOT(server);
    using TestServers::TDovecotServer;
    // Three mails saved for User1 make the window report a count of 3.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(server.Save(TDovecotServer::User1, MakeMail(QStringLiteral("mail %1").arg(i))));

    Window test;
    EXPECT_EQ(test.windowTitle(), "接続テスト");
    // Before the test runs there is no detailed log to show and nothing to save.
    EXPECT_FALSE(test.CheckBoxDetailLog->isEnabled());
    EXPECT_FALSE(test.ActionSaveToFile->isEnabled());
    test.SetPop3Config(TPop3Config("a", "127.0.0.1", TDovecotServer::User1, TDovecotServer::Password1,
                                   server.Pop3Port(), false, true, false));
    RunTest(test);

    // The plain log holds the window's own lines only; the client's and the library's status
    // lines are in the detailed log.
    const QStringList plain = test.LogLines();
    EXPECT_EQ(MemoLines(test), plain);
    EXPECT_EQ(plain, QStringList({Window::MsgConnected, "3通のメールがあります。"}));
    EXPECT_TRUE(test.CheckBoxDetailLog->isEnabled());
    EXPECT_TRUE(test.ActionSaveToFile->isEnabled());
    EXPECT_TRUE(test.isVisible()); // stays open

    // The detailed log: every plain line in order, plus the protocol; received lines begin with ">".
    const QStringList detail = test.DetailLogLines();
    // from moves past each match, so the plain lines must appear in the detailed log in the same
    // order, not just somewhere in it.
    qsizetype from = 0;
    for (const QString &line : plain) {
        const qsizetype at = detail.indexOf(line, from);
        ASSERT_GE(at, 0) << line.toStdString();
        from = at + 1;
    }
    // A received reply is logged with ">" before "+OK", while a sent command such as STAT starts
    // its line without a marker.
    EXPECT_TRUE(detail.indexOf(QRegularExpression(">\\+OK.*")) >= 0);
    EXPECT_TRUE(detail.indexOf(QRegularExpression("^STAT")) >= 0);
    EXPECT_FALSE(detail.join('\n').contains(TDovecotServer::Password1));
    // Having more than three extra lines shows that status and protocol lines were added.
    EXPECT_GT(detail.size(), plain.size() + 3); // status lines and the protocol

    // Each click of the box swaps the memo between the two logs.
    test.CheckBoxDetailLog->click();
    EXPECT_EQ(MemoLines(test), detail);
    test.CheckBoxDetailLog->click();
    EXPECT_EQ(MemoLines(test), plain);
    test.BtnClose->click();
    EXPECT_EQ(test.result(), QDialog::Accepted);
}

TEST(ConnectionTest, RefusedConnectionLogsTheErrorAndFailure)
{
    Window test;
    // FreeLoopbackPort gives a port on which the connection is expected to be refused.
    test.SetPop3Config(TPop3Config("a", "127.0.0.1", "u", "pw-never-shown", TestServers::FreeLoopbackPort(), false,
                                   true, false));
    RunTest(test);
    const QStringList plain = test.LogLines();
    ASSERT_EQ(plain.size(), 2) << plain.join('\n').toStdString();
    EXPECT_TRUE(plain.at(0).startsWith("エラー：")) << plain.join('\n').toStdString();
    // The error line must carry text after its prefix, not the prefix alone.
    EXPECT_GT(plain.at(0).size(), QStringLiteral("エラー：").size());
    EXPECT_EQ(plain.last(), Window::MsgFailed);
    EXPECT_GT(test.DetailLogLines().size(), plain.size()); // the library's lines
    // The long error line wraps inside the memo: nothing to scroll sideways.
    test.Memo1->viewport()->update();
    QCoreApplication::processEvents();
    EXPECT_FALSE(test.Memo1->horizontalScrollBar()->isVisible());
    EXPECT_EQ(test.Memo1->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(plain.contains(Window::MsgConnected));
    EXPECT_FALSE(test.DetailLogLines().join('\n').contains("pw-never-shown"));
    EXPECT_TRUE(test.CheckBoxDetailLog->isEnabled());
}

// Closing the window while the server says nothing ends the test at once, not after the client's
// time-outs; the window handles its events while it waits.
struct TSilentCase
{
    const char *Label;
    bool Greets;   // the fake server greets and logs in, then says nothing to STAT; else no greeting
    bool CloseBox; // closed by the frame's close box, else by the close button
};

void PrintTo(const TSilentCase &Case, std::ostream *Out)
{
    *Out << Case.Label;
}

class ConnectionTestSilent : public ::testing::TestWithParam<TSilentCase>
{};

TEST_P(ConnectionTestSilent, ClosingEndsTheTestSoon)
{
    const TSilentCase &c = GetParam();
    TestServers::TSilentListener silent;
    TestServers::TFakePop3Server fake;
    // Without a greeting, the silent listener's port is used; with one, a fake server that logs in
    // and then stays silent on STAT.
    quint16 port = silent.Port();
    if (c.Greets) {
        POP3TEST_START_FAKE(fake, Script({}, {QJsonObject{{"silent_on", "STAT"}}}));
        port = fake.Port();
    }
    ASSERT_NE(port, 0);
    Window test;
    test.SetPop3Config(TPop3Config("a", "127.0.0.1", "shop", "secret", port, false, true, false));
    bool ended = false;
    QObject::connect(&test, &Window::TestFinished, [&ended] { ended = true; });
    test.open();
    if (c.Greets) {
        // Waiting until login succeeds means the close happens in the middle of the exchange.
        ASSERT_TRUE(WaitUntil([&] { return test.LogLines().contains(Window::MsgConnected); }));
    }
    bool ticked = false;
    // A 300 ms timer that fires while the client waits shows that the window keeps handling
    // events.
    QTimer::singleShot(300, &test, [&ticked] { ticked = true; });
    ASSERT_TRUE(WaitUntil([&] { return ticked; })) << "the window handles events while the client waits";
    // The test must still be running here, or the close below would prove nothing.
    ASSERT_TRUE(test.IsRunning());

    QElapsedTimer timer;
    timer.start();
    if (c.CloseBox)
        test.close();
    else
        test.BtnClose->click();
    // The stop must take under 5000 ms instead of waiting for the client's time-outs.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(test.IsRunning());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(test.isVisible());
    EXPECT_FALSE(test.LogLines().contains(Window::MsgFailed)) << "a stop is no failure";
}

INSTANTIATE_TEST_SUITE_P(Servers, ConnectionTestSilent,
                         ::testing::Values(TSilentCase{"NoGreetingCloseButton", false, false},
                                           TSilentCase{"NoGreetingCloseBox", false, true},
                                           TSilentCase{"SilentOnStatCloseButton", true, false}),
                         [](const ::testing::TestParamInfo<TSilentCase> &Info) {
                             return std::string(Info.param.Label);
                         });

TEST(ConnectionTest, WrongPasswordFailsWithoutShowingIt)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(QJsonArray()));
    Window test;
    test.SetPop3Config(TPop3Config("a", "127.0.0.1", "shop", "wrong-pass-99", server.Port(), false, true, false));
    RunTest(test);
    EXPECT_EQ(test.LogLines().last(), Window::MsgFailed);
    EXPECT_TRUE(test.DetailLogLines().indexOf(QRegularExpression("PASS .*")) >= 0)
        << test.DetailLogLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(test.DetailLogLines().join('\n').contains("wrong-pass-99"));
    EXPECT_FALSE(test.Memo1->toPlainText().contains("wrong-pass-99"));
}

struct TSaveCase
{
    const char *Label;
    QString Encoding;
    bool Detail;
};

void PrintTo(const TSaveCase &Case, std::ostream *Out)
{
    *Out << Case.Label;
}

class ConnectionTestSave : public ::testing::TestWithParam<TSaveCase>
{
};

TEST_P(ConnectionTestSave, WritesWhatIsShownInTheChosenEncoding)
{
    const TSaveCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Window test;
    test.SetPop3Config(TPop3Config("a", "127.0.0.1", "u", "p", TestServers::FreeLoopbackPort(), false, true, false));
    RunTest(test);
    if (c.Detail)
        test.CheckBoxDetailLog->click();
    const QString path = dir.filePath("log.txt");
    // SaveTextFileDialog1 is the hook the save action calls to pick a file; this one fills in the
    // path and encoding and returns true so the save goes ahead.
    test.SaveTextFileDialog1 = [&](QWidget *, QString &FileName, QString &Encoding) {
        FileName = path;
        Encoding = c.Encoding;
        return true;
    };
    test.ActionSaveToFile->trigger();

    const QStringList shown = c.Detail ? test.DetailLogLines() : test.LogLines();
    // The file holds the shown lines joined by CRLF, with a final CRLF.
    const QString text = shown.join("\r\n") + "\r\n";
    // UTF-8 output begins with the byte-order mark EF BB BF, and "ANSI" output is the text encoded
    // by Codec::Encode with 932.
    const QByteArray expected = c.Encoding == "UTF-8" ? QByteArray("\xEF\xBB\xBF") + text.toUtf8()
                                                       : Codec::Encode(text, 932);
    const QByteArray written = TestFiles::ReadFile(path);
    EXPECT_EQ(written, expected);
    // The connection to the free port fails, so the failure line must be in the file in the chosen
    // encoding.
    EXPECT_TRUE(written.contains(c.Encoding == "UTF-8" ? QByteArray("接続に失敗しました。")
                                                       : Codec::Encode(u"接続に失敗しました。", 932)));
}

INSTANTIATE_TEST_SUITE_P(Encodings, ConnectionTestSave,
                         ::testing::Values(TSaveCase{"AnsiPlain", "ANSI", false}, TSaveCase{"Utf8Plain", "UTF-8", false},
                                           TSaveCase{"Utf8Detail", "UTF-8", true}),
                         [](const ::testing::TestParamInfo<TSaveCase> &Info) { return std::string(Info.param.Label); });

TEST(ConnectionTest, SaveErrorIsAWarningAndCancelWritesNothing)
{
    TestPorts::TFakeMessages messages;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Window test;
    test.SetPop3Config(TPop3Config("a", "127.0.0.1", "u", "p", TestServers::FreeLoopbackPort(), false, true, false));
    RunTest(test);
    // A hook returning false acts as a cancelled dialog: no message appears and no file is
    // written.
    test.SaveTextFileDialog1 = [](QWidget *, QString &, QString &) { return false; };
    test.ActionSaveToFile->trigger();
    EXPECT_TRUE(messages.Messages.empty());

    // A folder that does not exist makes the write fail, which must give exactly one warning and
    // no file.
    const QString path = dir.filePath("missing/folder/log.txt");
    test.SaveTextFileDialog1 = [&](QWidget *, QString &FileName, QString &Encoding) {
        FileName = path;
        Encoding = "UTF-8";
        return true;
    };
    test.ActionSaveToFile->trigger();
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, "warning");
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ConnectionTest, AccountDialogTestsOnlyValidInputAndSendsItAsTyped)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script({Message("u1", MakeMail("x"))}));
    TestPorts::TFakeMessages messages;
    TFormConfigPop3Config dialog;
    dialog.EditName->clear(); // the name is not checked by the test
    dialog.EditHost->setText("127.0.0.1");
    dialog.EditPort->setText(QString::number(server.Port()));
    dialog.EditUsername->setText("shop");
    dialog.BtnTestConnect->click(); // no password: no window
    EXPECT_EQ(messages.Texts(), QStringList({TFormConfigPop3Config::MsgNoPassword}));

    dialog.EditPassword->setText("secret");
    QStringList logged;
    // WhenModal acts on the next modal Window, which the dialog opens when BtnTestConnect is
    // clicked.
    WhenModal<Window>([&](Window &test) {
        const auto done = [&logged, &test] {
            logged = test.LogLines();
            test.BtnClose->click();
        };
        // If the test has already ended when the handler runs, shown by the enabled save action,
        // the log is read at once; otherwise it is read on TestFinished. Closing then lets the
        // modal window return.
        if (test.ActionSaveToFile->isEnabled())
            done();
        else
            QObject::connect(&test, &Window::TestFinished, &test, done);
    });
    dialog.BtnTestConnect->click();
    // The fake server holds one message, so the log must report one mail.
    EXPECT_TRUE(logged.contains("1通のメールがあります。")) << logged.join('\n').toStdString();
}

} // namespace
