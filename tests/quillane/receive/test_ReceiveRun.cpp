// The receive run driven through its callbacks, against the fault-injecting server and dovecot.

#include "quillane/receive/FilterRule.h"
#include "quillane/receive/MailReceive.h"
#include "quillane/receive/Pop3Client.h"
#include "quillane/receive/ReceiveRun.h"
#include "quillane/receive/Uidl.h"
#include "shared/IniFile.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"
#include "tests/quillane/receive/Pop3TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

using namespace Pop3Test;

namespace {

// A rule passing a mail whose subject holds the text.
TFilterRule SubjectRule(const QString &text)
{
    return TFilterRule(QString(), {TFilterRuleItem(2, QString(), text, 0, false, false, false)});
}

class ReceiveRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FRules = {SubjectRule("ORDER"), SubjectRule("GROUP"), SubjectRule("YAHOO"), SubjectRule("CANCEL")};
        for (int i = 0; i < 4; ++i)
            FTargets.emplace_back(&FRules[size_t(i)], Folder(i), QString());
    }

    QString Folder(int target) const { return FDir.path() + QStringLiteral("/target%1/").arg(target); }

    QStringList Files(int target) const
    {
        return QDir(Folder(target)).entryList(QDir::Files, QDir::Name);
    }

    // A run wired to record everything it shows and to answer its questions from Answers.
    std::unique_ptr<TReceiveRun> MakeRun(const std::vector<TPop3Config> &accounts, bool autoMode)
    {
        auto run = std::make_unique<TReceiveRun>(accounts, FTargets, FUidl, autoMode);
        run->OnLog = [this](const QString &text, bool detail) {
            Detail << text;
            if (!detail)
                Status << text;
        };
        run->OnStatusText = [this](const QString &text) { Phases << text; };
        run->OnAccountProgress = [this](int position) { AccountPositions << position; };
        run->OnMailCount = [this](int count) { MailCounts << count; };
        run->OnMailIndex = [this](int index) { MailIndexes << index; };
        run->OnError = [this](const QString &message) { Errors << message; };
        run->OnContinueQuestion = [this](const QString &question) {
            Questions << question;
            if (Answers.empty())
                return false;
            const bool answer = Answers.front();
            Answers.pop_front();
            return answer;
        };
        run->Now = [] { return Sys::TDateTime::EncodeDateTime(2014, 2, 15, 12, 30, 5); };
        run->OnClientCreated = [this](Pop3::TPop3Client &client) {
            client.ConnectTimeout = 10000;
            client.ReadTimeout = 10000;
            client.CaFile = CaFile;
            if (ClientHook)
                ClientHook(client);
        };
        return run;
    }

    static TPop3Config FakeAccount(quint16 port, bool deleteMail, const QString &password = "secret")
    {
        return TPop3Config("fake", "127.0.0.1", "shop", password, port, false, true, deleteMail);
    }

    // Runs Execute on a worker; false when it has not ended within the limit (it is stopped then).
    static bool ExecuteWithin(TReceiveRun &run, std::chrono::seconds limit)
    {
        std::stop_source stop;
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::thread worker([&] {
            run.Execute(stop.get_token());
            const std::lock_guard lock(mutex);
            done = true;
            ended.notify_one();
        });
        bool inTime = false;
        {
            std::unique_lock lock(mutex);
            inTime = ended.wait_for(lock, limit, [&done] { return done; });
        }
        if (!inTime)
            stop.request_stop();
        worker.join();
        return inTime;
    }

    QStringList Remembered(const QString &key) const
    {
        const MailReceiver::TUidlList *list = FUidl.GetUidl(key);
        return list ? list->Strings() : QStringList{"<none>"};
    }

    QTemporaryDir FDir;
    std::vector<TFilterRule> FRules;
    std::vector<TReceiveTarget> FTargets;
    MailReceiver::TUidl FUidl;
    QString CaFile;
    std::function<void(Pop3::TPop3Client &)> ClientHook;

    QStringList Status, Detail, Phases, Errors, Questions;
    QList<int> AccountPositions, MailCounts, MailIndexes;
    std::deque<bool> Answers;
};

const QByteArray OrderMail = MakeMail("ORDER 1");
const QByteArray BothMail = MakeMail("ORDER GROUP 2");
const QByteArray OtherMail = MakeMail("newsletter 3");

QJsonArray ThreeMessages()
{
    return {Message("u1", OrderMail), Message("u2", BothMail), Message("u3", OtherMail)};
}

bool HasControlCharacter(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return true;
    return false;
}

// The memory as the project file gives it back.
MailReceiver::TUidl ThroughTheFile(const MailReceiver::TUidl &uidl)
{
    Sys::TMemIniFile ini;
    uidl.SaveToIni(ini, "POP3_UIDL");
    // Written to a real file and read back, as the project file is.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("project.qlm"));
    ini.SaveToFile(path);
    const Sys::TMemIniFile file(path);
    MailReceiver::TUidl read;
    read.LoadFromIni(file, "POP3_UIDL");
    return read;
}

} // namespace

TEST_F(ReceiveRunTest, AccountCycleLogsSavesRemembersAndDeletesTheSavedOnes)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    auto run = MakeRun({FakeAccount(server.Port(), true)}, false);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 0);
    EXPECT_EQ(Status, QStringList({"メールサーバーに接続します。(shop@127.0.0.1)", "メールサーバーに接続しました。",
                                   "3通のメールがあります。", "UIDLを取得します。", "UIDLを取得しました。",
                                   "3通の新着メールがあります。", "メールを受信します。", "メールを受信しました。",
                                   "メールを削除します。", "メールを削除しました。"}));
    // The detailed connecting line follows the connected line; the password never shows.
    const qsizetype connected = Detail.indexOf("メールサーバーに接続しました。");
    ASSERT_GE(connected, 0);
    EXPECT_EQ(Detail.value(connected + 1), ">>> Connecting to \"127.0.0.1\" [2014/02/15 12:30:05] <<<");
    EXPECT_TRUE(Detail.contains("PASS ********"));
    EXPECT_FALSE(Detail.join('\n').contains("secret"));
    EXPECT_EQ(Phases, QStringList({"UIDLの取得中", "メールの受信中"}));
    EXPECT_EQ(AccountPositions, QList<int>({1}));
    EXPECT_EQ(MailCounts, QList<int>({3}));
    EXPECT_EQ(MailIndexes, QList<int>({0, 1, 2}));
    EXPECT_TRUE(Errors.isEmpty());

    // Saved once into each matching folder, named from the receive time and a counter, bytes unchanged.
    EXPECT_EQ(run->ReceivedCounts(), std::vector<int>({2, 1, 0, 0}));
    EXPECT_EQ(Files(0), QStringList({"201402151230050001.eml", "201402151230050002.eml"}));
    EXPECT_EQ(Files(1), QStringList({"201402151230050001.eml"}));
    EXPECT_TRUE(Files(2).isEmpty() && Files(3).isEmpty());
    EXPECT_EQ(TestFiles::ReadFile(Folder(0) + "201402151230050001.eml"), OrderMail);
    EXPECT_EQ(TestFiles::ReadFile(Folder(0) + "201402151230050002.eml"), BothMail);
    EXPECT_EQ(TestFiles::ReadFile(Folder(1) + "201402151230050001.eml"), BothMail);

    // Every fetched UIDL remembered, the unmatched one too; only saved mails deleted, each once.
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"u1", "u2", "u3"}));
    EXPECT_EQ(server.Commands().mid(3), QStringList({"STAT", "UIDL", "RETR 1", "RETR 2", "RETR 3", "DELE 1",
                                                     "DELE 2", "QUIT"}));
    EXPECT_TRUE(server.Transcript().contains("0 DELETED u1 u2"));
}

TEST_F(ReceiveRunTest, RememberedMailsAreNotFetchedAndWithoutDeleteMailNothingIsDeleted)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    FUidl.SetUidl("shop@127.0.0.1", QStringList{"u1", "u3"});
    auto run = MakeRun({FakeAccount(server.Port(), false)}, false);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 0);
    EXPECT_TRUE(Status.contains("1通の新着メールがあります。"));
    EXPECT_FALSE(Status.contains("メールを削除します。"));
    EXPECT_EQ(server.Commands().mid(3), QStringList({"STAT", "UIDL", "RETR 2", "QUIT"}));
    EXPECT_EQ(run->ReceivedCounts(), std::vector<int>({1, 1, 0, 0}));
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"u1", "u2", "u3"}));
}

// Unique-ids are case-sensitive: a mail whose UIDL differs from a remembered one only in letter
// case is a new mail, and both stay remembered, so neither is fetched again by the next run.
TEST_F(ReceiveRunTest, CaseTwinUidlsAreTwoMails)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script({Message("AbC", OrderMail), Message("abc", BothMail), Message("ABC", OtherMail)}));
    FUidl.SetUidl("shop@127.0.0.1", QStringList{"AbC"});
    auto run = MakeRun({FakeAccount(server.Port(), false)}, false);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 0);
    EXPECT_EQ(server.Commands().mid(3), QStringList({"STAT", "UIDL", "RETR 2", "RETR 3", "QUIT"}));
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"ABC", "AbC", "abc"}));

    auto again = MakeRun({FakeAccount(server.Port(), false)}, false);
    again->Execute();
    EXPECT_EQ(server.Commands().filter("RETR").size(), 2) << server.Commands().join('|').toStdString();
}

TEST_F(ReceiveRunTest, AccountWithoutNewMailStoresItsListAndSendsNoDelete)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    FUidl.SetUidl("shop@127.0.0.1", QStringList{"u1", "u2", "u3"});
    auto run = MakeRun({FakeAccount(server.Port(), true)}, false);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 0);
    EXPECT_TRUE(Status.contains("0通の新着メールがあります。"));
    EXPECT_TRUE(Status.contains("メールを削除しました。"));
    EXPECT_EQ(server.Commands().mid(3), QStringList({"STAT", "UIDL", "QUIT"}));
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"u1", "u2", "u3"}));
}

// A failed attempt keeps what it fetched: the next attempt (a new connection) fetches only the rest.
struct RetryRow
{
    const char *name;
    QJsonObject firstConnectionFault;
    QString error; // empty: any message
};

void PrintTo(const RetryRow &row, std::ostream *out) { *out << row.name; }

class ReceiveRunRetry : public ReceiveRunTest, public ::testing::WithParamInterface<RetryRow>
{
};

TEST_P(ReceiveRunRetry, NextAttemptFetchesOnlyWhatWasNotSaved)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages(), {GetParam().firstConnectionFault}));
    ClientHook = [](Pop3::TPop3Client &client) { client.ReadTimeout = 1000; };
    auto run = MakeRun({FakeAccount(server.Port(), true)}, false);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 0);
    ASSERT_EQ(Errors.size(), 1);
    if (!GetParam().error.isEmpty()) {
        EXPECT_EQ(Errors.at(0), GetParam().error);
    }
    // Not a failed attempt: the lost connection is told once the account is through.
    EXPECT_TRUE(Status.contains(Errors.at(0)));
    EXPECT_TRUE(Status.filter("ERROR:").isEmpty());
    EXPECT_TRUE(Questions.isEmpty());

    // The first connection deleted nothing; the second fetched mails 2 and 3 only.
    const QStringList transcript = server.Transcript();
    EXPECT_FALSE(transcript.join('|').contains("0 DELETED"));
    EXPECT_TRUE(transcript.contains("0 RETR 1"));
    EXPECT_FALSE(transcript.contains("1 RETR 1"));
    EXPECT_TRUE(transcript.contains("1 RETR 2"));
    EXPECT_TRUE(transcript.contains("1 RETR 3"));
    EXPECT_EQ(run->ReceivedCounts(), std::vector<int>({2, 1, 0, 0}));
    EXPECT_EQ(Files(0).size(), 2);
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"u1", "u2", "u3"}));
    // Mail 1 was saved by the failed attempt: the next one deletes it with mail 2.
    EXPECT_TRUE(transcript.contains("1 DELETED u1 u2"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReceiveRunRetry,
    ::testing::Values(RetryRow{"DroppedInRetr", QJsonObject{{"drop_in_retr", 2}},
                               "メールの受信中にメールサーバーとの接続が合計 1 回切れたため、つなぎ直して受信を続けました。"
                               "(メールサーバーとの接続が切断されました。)"},
                      RetryRow{"SilentInRetr", QJsonObject{{"silent_on", "RETR 2"}},
                               "メールの受信中にメールサーバーとの接続が合計 1 回切れたため、つなぎ直して受信を続けました。"
                               "(メールサーバーからの応答がタイムアウトしました。)"}),
    [](const ::testing::TestParamInfo<RetryRow> &info) { return std::string(info.param.name); });

// Faults on every connection: the account fails for good.
struct FailRow
{
    const char *name;
    QJsonObject fault;
    QString password;
    QString error; // empty: any message
    int connectTimeout = 10000;
};

void PrintTo(const FailRow &row, std::ostream *out) { *out << row.name; }

class ReceiveRunFailure : public ReceiveRunTest, public ::testing::WithParamInterface<FailRow>
{
};

TEST_P(ReceiveRunFailure, AutoModeGivesUpAfterThreeAttemptsAndChangesNothing)
{
    TestServers::TFakePop3Server server;
    const QJsonObject fault = GetParam().fault;
    POP3TEST_START_FAKE(server, Script(ThreeMessages(), {fault, fault, fault, fault}));
    TestServers::TFakePop3Server second;
    POP3TEST_START_FAKE(second, Script(ThreeMessages()));
    FUidl.SetUidl("shop@127.0.0.1", QStringList{"old"});
    const int connectTimeout = GetParam().connectTimeout;
    ClientHook = [connectTimeout](Pop3::TPop3Client &client) { client.ConnectTimeout = connectTimeout; };
    auto run = MakeRun({FakeAccount(server.Port(), true, GetParam().password), FakeAccount(second.Port(), true)}, true);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 2);
    ASSERT_EQ(Errors.size(), 3);
    if (!GetParam().error.isEmpty()) {
        EXPECT_EQ(Errors.at(0), GetParam().error);
    }
    EXPECT_EQ(run->ErrorMessage(), Errors.at(2));
    EXPECT_EQ(Status.filter("ERROR:").size(), 3);
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"old"}));
    EXPECT_FALSE(server.Commands().join('|').contains("DELE"));
    EXPECT_TRUE(second.Transcript().isEmpty()); // the accounts after a failed one are not contacted
    EXPECT_EQ(AccountPositions, QList<int>({1}));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReceiveRunFailure,
    ::testing::Values(FailRow{"UidlRefused", QJsonObject{{"uidl_error", true}}, "secret", "UIDLの取得に失敗しました。"},
                      FailRow{"NonIntegerUidlLine", QJsonObject{{"extra_uidl_lines", QJsonArray{"x abc"}}}, "secret",
                              "'x' は有効な整数値ではありません"},
                      FailRow{"WrongPassword", QJsonObject{}, "wrong", QString()},
                      FailRow{"NoGreeting", QJsonObject{{"no_greeting", true}}, "secret", QString(), 300},
                      FailRow{"StatRefused", QJsonObject{{"stat_error", true}}, "secret", QString()}),
    [](const ::testing::TestParamInfo<FailRow> &info) { return std::string(info.param.name); });

TEST_F(ReceiveRunTest, InteractiveRunAsksAfterThreeFailuresAndYesGrantsThreeMore)
{
    TestServers::TFakePop3Server server;
    const QJsonObject fault{{"uidl_error", true}};
    POP3TEST_START_FAKE(server, Script(ThreeMessages(), QJsonArray{fault, fault, fault, fault, fault, fault}));
    Answers = {true, false};
    auto run = MakeRun({FakeAccount(server.Port(), true)}, false);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 2);
    EXPECT_EQ(Errors.size(), 6);
    EXPECT_EQ(Questions, QStringList({"エラーが発生しました。\n処理を継続しますか。",
                                      "エラーが発生しました。\n処理を継続しますか。"}));
    EXPECT_EQ(server.Transcript().filter("CONNECT").size(), 6);
}

TEST_F(ReceiveRunTest, SaveFailureEndsTheAttemptWithoutRememberingOrDeleting)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    // A file where the first target's folder should be: nothing can be saved there.
    TestFiles::WriteFile(FDir.path() + "/target0", "not a folder");
    auto run = MakeRun({FakeAccount(server.Port(), true)}, true);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 2);
    EXPECT_EQ(Errors.size(), 3);
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"<none>"}));
    EXPECT_FALSE(server.Commands().join('|').contains("DELE"));
    EXPECT_FALSE(server.Transcript().join('|').contains("DELETED"));
    // Every attempt fetched mail 1 again, as it was never saved.
    EXPECT_EQ(server.Commands().filter("RETR 1").size(), 3);
}

TEST_F(ReceiveRunTest, RefusedDeletionsAndTheQuitReplyAreLogged)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages(), {QJsonObject{{"dele_refuse", QJsonObject{{"1", 9}}},
                                                                     {"quit_error", true}}}));
    auto run = MakeRun({FakeAccount(server.Port(), true)}, false);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 0);
    EXPECT_TRUE(Status.contains("サーバーが削除を拒否したメールがあります。(メール番号: 1)"));
    EXPECT_TRUE(Status.contains("サーバーが削除を確定しませんでした。(QUIT: -ERR cannot commit)"));
    EXPECT_EQ(server.Commands().filter("DELE 1").size(), 3);
    EXPECT_EQ(server.Commands().filter("DELE 2").size(), 1);
}

TEST_F(ReceiveRunTest, DisabledAccountsAreCountedButNotContacted)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    TPop3Config disabled = FakeAccount(server.Port(), true);
    disabled.Enabled = false;
    auto run = MakeRun({disabled, disabled}, false);
    EXPECT_EQ(run->AccountCount(), 2);
    run->Execute();
    EXPECT_EQ(run->ReceiveState(), 0);
    EXPECT_EQ(AccountPositions, QList<int>({1, 2}));
    EXPECT_TRUE(Detail.isEmpty());
    EXPECT_TRUE(server.Transcript().isEmpty());
    EXPECT_EQ(run->ReceivedCounts(), std::vector<int>({0, 0, 0, 0}));
}

TEST_F(ReceiveRunTest, CancelDuringADownloadLetsItCompleteThenStopsBeforeSaving)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    std::stop_source stop;
    bool fetching = false;
    ClientHook = [&](Pop3::TPop3Client &client) {
        client.OnWork = [&](qint64) {
            if (fetching)
                stop.request_stop();
        };
    };
    auto run = MakeRun({FakeAccount(server.Port(), true)}, false);
    run->OnMailIndex = [&](int) { fetching = true; };
    run->Execute(stop.get_token());

    EXPECT_EQ(run->ReceiveState(), 2);
    EXPECT_EQ(server.Commands().mid(3), QStringList({"STAT", "UIDL", "RETR 1", "QUIT"}));
    EXPECT_TRUE(Files(0).isEmpty());
    EXPECT_EQ(run->ReceivedCounts(), std::vector<int>({0, 0, 0, 0}));
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"<none>"}));
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(ReceiveRunTest, StopRequestAtAStopCheckEndsTheRunAsEndedEarly)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    auto run = MakeRun({FakeAccount(server.Port(), true)}, false);
    std::stop_source stop;
    run->OnMailIndex = [&](int index) {
        if (index == 1)
            stop.request_stop();
    };
    run->Execute(stop.get_token());
    EXPECT_EQ(run->ReceiveState(), 2);
    EXPECT_EQ(server.Commands().mid(3), QStringList({"STAT", "UIDL", "RETR 1", "QUIT"}));
    EXPECT_EQ(run->ReceivedCounts(), std::vector<int>({1, 0, 0, 0})); // mail 1 stays saved
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"u1"})) << "a saved mail is not fetched again";
}

TEST_F(ReceiveRunTest, StopCheckHookRunsBeforeTheStopIsReadSoAStopAskedThereEndsTheRunAtOnce)
{
    // The window holds the run in this hook while it asks whether to cancel; a Yes given there must
    // count at that very check, before the server is contacted.
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    auto run = MakeRun({FakeAccount(server.Port(), false)}, false);
    std::stop_source stop;
    int checks = 0;
    run->OnStopCheck = [&] {
        ++checks;
        stop.request_stop();
    };
    run->Execute(stop.get_token());
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(run->ReceiveState(), 2);
    EXPECT_TRUE(server.Transcript().isEmpty());
}

TEST_F(ReceiveRunTest, TwoDovecotAccountsPlainAndTlsWithDeleteMail)
{
    TestServers::TDovecotServer server;
    POP3TEST_START_DOVECOT(server);
    using TestServers::TDovecotServer;
    const QByteArray large = MakeLargeMail("ORDER large", 5 * 1024 * 1024);
    ASSERT_TRUE(server.Save(TDovecotServer::User1, large));
    ASSERT_TRUE(server.Save(TDovecotServer::User1, MakeMail("newsletter")));
    ASSERT_TRUE(server.Save(TDovecotServer::User2, MakeMail("CANCEL 7")));
    ASSERT_TRUE(server.Save(TDovecotServer::User2, MakeMail("YAHOO 8")));
    CaFile = server.CaFile();
    const TPop3Config plain("a", "127.0.0.1", TDovecotServer::User1, TDovecotServer::Password1, server.Pop3Port(),
                            false, true, true);
    const TPop3Config tls("b", "localhost", TDovecotServer::User2, TDovecotServer::Password2, server.Pop3sPort(), true,
                          true, false);
    auto run = MakeRun({plain, tls}, false);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 0) << Errors.join('\n').toStdString();
    EXPECT_EQ(run->ReceivedCounts(), std::vector<int>({1, 0, 1, 1}));
    ASSERT_EQ(Files(0).size(), 1);
    EXPECT_TRUE(TestFiles::ReadFile(Folder(0) + Files(0).at(0)) == large);
    // The saved mail left the first server; the unmatched one and the second account's stay.
    EXPECT_EQ(server.Headers(TDovecotServer::User1, "Subject"), QStringList({"newsletter"}));
    EXPECT_EQ(server.Count(TDovecotServer::User2), 2);
    EXPECT_EQ(Remembered(QStringLiteral("%1@127.0.0.1").arg(TDovecotServer::User1)).size(), 2);
    EXPECT_EQ(Remembered(QStringLiteral("%1@localhost").arg(TDovecotServer::User2)).size(), 2);

    // A second run finds nothing new.
    Status.clear();
    auto again = MakeRun({plain, tls}, false);
    again->Execute();
    EXPECT_EQ(again->ReceiveState(), 0);
    EXPECT_EQ(Status.filter("0通の新着メールがあります。").size(), 2);
    EXPECT_EQ(again->ReceivedCounts(), std::vector<int>({0, 0, 0, 0}));
}

// A mail the server will not give, on every connection, is passed over after its tries; the
// others are received, remembered and deleted, and the account completes.
struct PassOverRow
{
    const char *name;
    QJsonObject fault;               // on every connection
    qint64 maxMessageSize;           // the client's limit
    QStringList passedOver;          // UIDLs not received
    std::vector<int> counts;         // received per target
    int retrievesOfMail2;            // RETR 2 sent in all
    QString logged;                  // the status log's line about mail 2
    QStringList errors{};            // reported
};

void PrintTo(const PassOverRow &row, std::ostream *out) { *out << row.name; }

class ReceiveRunPassOver : public ReceiveRunTest, public ::testing::WithParamInterface<PassOverRow>
{
};

TEST_P(ReceiveRunPassOver, OtherMailsAreReceivedAndTheAccountCompletes)
{
    const PassOverRow &row = GetParam();
    TestServers::TFakePop3Server server;
    QJsonObject script = Script(ThreeMessages());
    script["always"] = row.fault;
    POP3TEST_START_FAKE(server, script);
    const qint64 limit = row.maxMessageSize;
    ClientHook = [limit](Pop3::TPop3Client &client) { client.MaxMessageSize = limit; };
    auto run = MakeRun({FakeAccount(server.Port(), true)}, false);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 0) << Errors.join('\n').toStdString();
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(run->ReceivedCounts(), row.counts);
    EXPECT_EQ(server.Commands().filter("RETR 2").size(), row.retrievesOfMail2);
    EXPECT_TRUE(Status.contains(row.logged)) << Status.join('\n').toStdString();
    QStringList remembered{"u1", "u2", "u3"};
    for (const QString &uidl : row.passedOver)
        remembered.removeAll(uidl);
    EXPECT_EQ(Remembered("shop@127.0.0.1"), remembered) << "a passed-over mail is tried again by the next run";
    // Broken connections are reported once, summed up; a refusal or a too large mail is no error.
    EXPECT_EQ(Errors, row.errors);
    for (const QString &text : Status + Detail + Errors)
        EXPECT_FALSE(HasControlCharacter(text)) << text.toStdString();
    EXPECT_FALSE(Detail.join('\n').contains("Message-ID")) << "the mails themselves are not logged";
    if (row.passedOver.contains("u1"))
        EXPECT_FALSE(server.Transcript().join('|').contains("DELETED u1"));
    else
        EXPECT_TRUE(server.Transcript().join('|').contains("DELETED u1"));
}

const QString HostileAnswer = QString("-ERR ") + QChar(0) + "\x1b[2J" + QChar(0x9B) + "31m broken";

INSTANTIATE_TEST_SUITE_P(
    Faults, ReceiveRunPassOver,
    ::testing::Values(
        PassOverRow{"RefusedEveryTime",
                    QJsonObject{{"retr_error", QJsonArray{2}}, {"retr_error_text", HostileAnswer}},
                    1 << 20, {"u2"}, {1, 0, 0, 0}, 1,
                    "メール(番号 2)の受信をサーバーが拒否したため、飛ばして次のメールに進みます。(-ERR ??[2J"
                        + QString(QChar(0xFFFD)) + "31m broken)"},
        PassOverRow{"DroppedEveryTime", QJsonObject{{"drop_in_retr", 2}}, 1 << 20, {"u2"}, {1, 0, 0, 0}, 3,
                    "メール(番号 2)は 3 回受信に失敗したため、飛ばして次のメールに進みます。"
                    "(メールサーバーとの接続が切断されました。)",
                    {"メールの受信中にメールサーバーとの接続が合計 3 回切れました。受信できなかったメール 1 "
                     "通は次回の受信で試します。(メールサーバーとの接続が切断されました。)"}},
        PassOverRow{"Endless", QJsonObject{{"endless_retr", 2}}, 1 << 20, {"u2"}, {1, 0, 0, 0}, 1,
                    "メール(番号 2)は 1048576 バイトを超えるため受信しませんでした。次のメールに進みます。"},
        // The limit is on the answer: the mail, its closing line "." and CR LF; mail 3 fits just.
        PassOverRow{"LargerThanTheLimit", QJsonObject{}, BothMail.size() + 2, {"u2"}, {1, 0, 0, 0}, 1,
                    QStringLiteral("メール(番号 2)は %1 バイトを超えるため受信しませんでした。次のメールに進みます。")
                        .arg(BothMail.size() + 2)},
        PassOverRow{"TwoRefused", QJsonObject{{"retr_error", QJsonArray{1, 2}}}, 1 << 20, {"u1", "u2"},
                    {0, 0, 0, 0}, 1,
                    "メール(番号 2)の受信をサーバーが拒否したため、飛ばして次のメールに進みます。(-ERR no such message)"}),
    [](const ::testing::TestParamInfo<PassOverRow> &info) { return std::string(info.param.name); });

// Saved mails whose deletion the server did not confirm are remembered with the UIDLs and deleted
// by the next attempt, or by the next run after the memory went through the project file.
TEST_F(ReceiveRunTest, ConnectionLostAtDeleIsMadeGoodByTheNextAttempt)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages(), {QJsonObject{{"drop_on", "DELE"}}}));
    auto run = MakeRun({FakeAccount(server.Port(), true)}, true);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 0);
    EXPECT_EQ(Errors.size(), 1);
    const QStringList transcript = server.Transcript();
    EXPECT_FALSE(transcript.join('|').contains("0 DELETED"));
    EXPECT_TRUE(transcript.contains("1 DELETED u1 u2")) << transcript.join('|').toStdString();
    EXPECT_TRUE(transcript.filter(QRegularExpression("^1 RETR")).isEmpty()) << "nothing fetched twice";
    EXPECT_TRUE(FUidl.GetPendingDeletions("shop@127.0.0.1").isEmpty());
    EXPECT_EQ(run->ReceivedCounts(), std::vector<int>({2, 1, 0, 0}));
}

struct LostQuitRow
{
    const char *name;
    QJsonObject fault;
};

void PrintTo(const LostQuitRow &row, std::ostream *out) { *out << row.name; }

class ReceiveRunLostQuit : public ReceiveRunTest, public ::testing::WithParamInterface<LostQuitRow>
{
};

TEST_P(ReceiveRunLostQuit, ALaterRunDeletesTheSavedMails)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages(), {GetParam().fault}));
    auto first = MakeRun({FakeAccount(server.Port(), true)}, true);
    first->Execute();
    EXPECT_EQ(first->ReceiveState(), 0);
    EXPECT_EQ(Status.filter("サーバーが削除を確定しませんでした。").size(), 1);
    EXPECT_FALSE(server.Transcript().join('|').contains("DELETED"));
    EXPECT_EQ(FUidl.GetPendingDeletions("shop@127.0.0.1"), QStringList({"u1", "u2"}));

    // The program ends; the memory comes back from the project file. Without DeleteMail nothing goes.
    FUidl = ThroughTheFile(FUidl);
    auto keep = MakeRun({FakeAccount(server.Port(), false)}, true);
    keep->Execute();
    EXPECT_EQ(keep->ReceiveState(), 0);
    EXPECT_TRUE(server.Transcript().filter(QRegularExpression("^1 DELE")).isEmpty());

    FUidl = ThroughTheFile(FUidl);
    auto later = MakeRun({FakeAccount(server.Port(), true)}, true);
    later->Execute();
    EXPECT_EQ(later->ReceiveState(), 0);
    const QStringList transcript = server.Transcript();
    EXPECT_EQ(transcript.filter(QRegularExpression("^2 ")).mid(4, 6),
              QStringList({"2 STAT", "2 UIDL", "2 DELE 1", "2 DELE 2", "2 QUIT", "2 DELETED u1 u2"}));
    EXPECT_TRUE(FUidl.GetPendingDeletions("shop@127.0.0.1").isEmpty());
    EXPECT_EQ(later->ReceivedCounts(), std::vector<int>({0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Faults, ReceiveRunLostQuit,
                         ::testing::Values(LostQuitRow{"Dropped", QJsonObject{{"drop_on", "QUIT"}}},
                                           LostQuitRow{"Refused", QJsonObject{{"quit_error", true}}}),
                         [](const ::testing::TestParamInfo<LostQuitRow> &info) { return std::string(info.param.name); });

TEST_F(ReceiveRunTest, RefusedDeletionsStayPendingForTheNextRun)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages(), {QJsonObject{{"dele_refuse", QJsonObject{{"1", 9}}}}}));
    auto first = MakeRun({FakeAccount(server.Port(), true)}, true);
    first->Execute();
    EXPECT_TRUE(server.Transcript().contains("0 DELETED u2"));
    EXPECT_EQ(FUidl.GetPendingDeletions("shop@127.0.0.1"), QStringList({"u1"}));

    auto later = MakeRun({FakeAccount(server.Port(), true)}, true);
    later->Execute();
    EXPECT_TRUE(server.Transcript().contains("1 DELETED u1"));
    EXPECT_TRUE(FUidl.GetPendingDeletions("shop@127.0.0.1").isEmpty());
}

// A stop reaches a client waiting for a silent or dribbling server at once, not after its time-outs.
struct StopRow
{
    const char *name;
    QJsonObject fault;
    QStringList remembered{"<none>"}; // the mails saved before the stop
};

void PrintTo(const StopRow &row, std::ostream *out) { *out << row.name; }

class ReceiveRunStop : public ReceiveRunTest, public ::testing::WithParamInterface<StopRow>
{
};

TEST_P(ReceiveRunStop, EndsTheRunSoon)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages(), {GetParam().fault}));
    ClientHook = [](Pop3::TPop3Client &client) {
        client.ConnectTimeout = 60000;
        client.ReadTimeout = 60000;
    };
    auto run = MakeRun({FakeAccount(server.Port(), true)}, false);
    std::stop_source external;
    std::thread worker([&] { run->Execute(external.get_token()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    QElapsedTimer timer;
    timer.start();
    external.request_stop();
    worker.join();

    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(run->ReceiveState(), 2);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    EXPECT_EQ(Remembered("shop@127.0.0.1"), GetParam().remembered);
    EXPECT_FALSE(server.Commands().join('|').contains("DELE"));
}

INSTANTIATE_TEST_SUITE_P(Waits, ReceiveRunStop,
                         ::testing::Values(StopRow{"NoGreeting", QJsonObject{{"no_greeting", true}}},
                                           StopRow{"SilentOnUidl", QJsonObject{{"silent_on", "UIDL"}}},
                                           StopRow{"SilentInRetr", QJsonObject{{"silent_on", "RETR 2"}}, {"u1"}},
                                           StopRow{"DribbleInRetr",
                                                   QJsonObject{{"dribble_in_retr", 1}, {"dribble_delay", 0.5}}}),
                         [](const ::testing::TestParamInfo<StopRow> &info) { return std::string(info.param.name); });

// A server that lists a great many mails and refuses all but a few: each refusal is that mail's
// alone, on the same connection; the run reads the list once, receives and deletes the few and
// logs the refusals in a few lines.
TEST_F(ReceiveRunTest, ManyRefusedMailsAreSkippedOnOneConnection)
{
    constexpr int Listed = 100000;
    QJsonArray messages;
    QJsonArray served;
    QStringList real;
    for (int i = 1; i <= Listed; ++i) {
        const QString uidl = QStringLiteral("m%1").arg(i);
        if (i % 10000 == 5000) {
            messages.append(Message(uidl, MakeMail(QStringLiteral("ORDER %1").arg(i))));
            served.append(uidl);
            real << uidl;
        } else {
            messages.append(Message(uidl, "x\r\n"));
        }
    }
    ASSERT_EQ(real.size(), 10);
    QJsonObject script = Script(messages);
    script["lifetime"] = 120;
    script["always"] = QJsonObject{{"retr_error_except", served}};
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, script);

    // A hang guard: a run still going after 90 s is stopped, and fails the test below.
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(90), [&] { return finished; }))
            stop.request_stop();
    });
    auto run = MakeRun({FakeAccount(server.Port(), true)}, true);
    run->Execute(stop.get_token());
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_one();
    guard.join();

    EXPECT_EQ(run->ReceiveState(), 0) << Errors.join('\n').toStdString();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    EXPECT_EQ(run->ReceivedCounts(), std::vector<int>({10, 0, 0, 0}));
    EXPECT_EQ(Files(0).size(), 10);
    const QStringList transcript = server.Transcript();
    EXPECT_EQ(transcript.filter("CONNECT").size(), 1);
    EXPECT_EQ(transcript.filter(QRegularExpression("^\\d+ UIDL$")).size(), 1);
    EXPECT_TRUE(transcript.contains("0 DELETED " + real.join(' '))) << transcript.filter("DELETED").join('|').toStdString();
    // The received ones are remembered; the refused ones are tried again by the next run.
    EXPECT_EQ(Remembered("shop@127.0.0.1").size(), 10);

    // A few refusals one by one, then one line with their count; the detailed log stays small too.
    const QStringList refusals = Status.filter("受信をサーバーが拒否したため");
    EXPECT_GE(refusals.size(), 1);
    EXPECT_LE(refusals.size(), 10);
    EXPECT_TRUE(refusals.value(0).startsWith("メール(番号 1)の受信をサーバーが拒否したため")) << refusals.value(0).toStdString();
    EXPECT_TRUE(Status.contains(QStringLiteral("サーバーが受信を拒否したメールを合計 %1 通飛ばしました。").arg(Listed - 10)))
        << Status.mid(Status.size() - 8).join('\n').toStdString();
    EXPECT_LT(Status.size(), 40);
    EXPECT_LT(Detail.size(), 1000);
}

// A server that answers one byte a second never finishes a command in time: each attempt ends at
// the command deadline with its message, and what was saved stays saved, remembered and pending.
TEST_F(ReceiveRunTest, DribblingServerEndsEachAttemptAtTheCommandDeadline)
{
    TestServers::TFakePop3Server server;
    QJsonObject script = Script(ThreeMessages());
    script["always"] = QJsonObject{{"dribble_on", "DELE"}, {"dribble_delay", 1.0}};
    POP3TEST_START_FAKE(server, script);
    ClientHook = [](Pop3::TPop3Client &client) { client.CommandTimeout = 2500; };
    auto run = MakeRun({FakeAccount(server.Port(), true)}, true);
    QElapsedTimer timer;
    timer.start();
    run->Execute();
    const qint64 elapsed = timer.elapsed();

    EXPECT_EQ(run->ReceiveState(), 2);
    EXPECT_GE(elapsed, 3 * 2500);
    EXPECT_LT(elapsed, 40000);
    EXPECT_EQ(Errors, QStringList(3, QStringLiteral("メールサーバーからの応答が制限時間内に終わりませんでした。")));
    EXPECT_EQ(run->ReceivedCounts(), std::vector<int>({2, 1, 0, 0}));
    EXPECT_EQ(Files(0).size(), 2);
    EXPECT_EQ(Files(1).size(), 1);
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"u1", "u2", "u3"}));
    EXPECT_EQ(FUidl.GetPendingDeletions("shop@127.0.0.1"), QStringList({"u1", "u2"}));
    EXPECT_TRUE(server.Transcript().filter("DELETED").isEmpty());
}

// Each mail larger than the client's limit costs a reconnection: their number is bounded, and
// the account ends with a message once it is reached.
TEST_F(ReceiveRunTest, ReconnectionsOfOneAccountAreBounded)
{
    QJsonArray messages;
    for (int i = 1; i <= TReceiveRun::MaxReconnects + 5; ++i)
        messages.append(Message(QStringLiteral("u%1").arg(i), MakeLargeMail(QStringLiteral("ORDER %1").arg(i), 4096)));
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(messages));
    ClientHook = [](Pop3::TPop3Client &client) { client.MaxMessageSize = 1024; };
    auto run = MakeRun({FakeAccount(server.Port(), true)}, true);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 2);
    EXPECT_EQ(server.Transcript().filter("CONNECT").size(), TReceiveRun::MaxReconnects + 1);
    EXPECT_EQ(Errors, QStringList({QStringLiteral("再接続の回数が上限(%1 回)に達したため、受信を終了します。")
                                       .arg(TReceiveRun::MaxReconnects)}));
    EXPECT_TRUE(server.Transcript().filter("DELETED").isEmpty());
}

// Mails whose RETR always breaks the connection, listed before the mails the server gives: the
// given ones are received, saved once and deleted by the second run at the latest, the others
// stay on the server, and every run ends within its bound of connections.
TEST_F(ReceiveRunTest, MailsThatBreakTheConnectionDoNotHoldBackTheOthers)
{
    constexpr int Undeliverable = 25;
    constexpr int Deliverable = 10;
    QJsonArray messages;
    QJsonArray undeliverable;
    QStringList deliverable;
    for (int i = 1; i <= Undeliverable + Deliverable; ++i) {
        const QString uidl = QStringLiteral("m%1").arg(i);
        messages.append(Message(uidl, MakeMail(QStringLiteral("ORDER %1").arg(i))));
        if (i <= Undeliverable)
            undeliverable.append(uidl);
        else
            deliverable << uidl;
    }
    QJsonObject script = Script(messages);
    script["lifetime"] = 120;
    script["always"] = QJsonObject{{"drop_on_retr_of", undeliverable}};
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, script);

    qsizetype connections = 0;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        Errors.clear();
        auto run = MakeRun({FakeAccount(server.Port(), true)}, true);
        run->Execute();
        // The program ends after each run; the memory comes back from the project file.
        FUidl = ThroughTheFile(FUidl);
        const qsizetype made = server.Transcript().filter(QRegularExpression("^\\d+ CONNECT$")).size();
        // The bounded reconnections, the one after the connection that gave mails, the deletions'.
        EXPECT_LE(made - connections, TReceiveRun::MaxReconnects + 3);
        connections = made;
        if (round >= 2) {
            EXPECT_EQ(run->ReceiveState(), 0) << Errors.join('\n').toStdString();
            EXPECT_EQ(Files(0).size(), Deliverable);
        }
    }
    const QStringList transcript = server.Transcript();
    QStringList deleted;
    for (const QString &line : transcript.filter(" DELETED "))
        deleted << line.section(u' ', 2).split(u' ');
    deleted.sort();
    QStringList expected = deliverable;
    expected.sort();
    EXPECT_EQ(deleted, expected) << "the undeliverable mails stay on the server";
    for (const QString &uidl : deliverable) {
        const QString number = QString::number(uidl.mid(1).toInt());
        EXPECT_EQ(transcript.filter(QRegularExpression("^\\d+ RETR " + number + "$")).size(), 1) << uidl.toStdString();
    }
    QStringList remembered = Remembered("shop@127.0.0.1");
    remembered.sort();
    EXPECT_EQ(remembered, expected);
    // How often each undeliverable mail broke a connection is remembered, for the next runs.
    const std::map<QString, int> failures = FUidl.GetRetrieveFailures("shop@127.0.0.1");
    EXPECT_EQ(failures.size(), size_t(Undeliverable));
    for (const auto &[uidl, count] : failures)
        EXPECT_TRUE(undeliverable.contains(uidl) && count >= 1) << uidl.toStdString() << " " << count;
}

// A server that drops the connection right after each mail it gives: every mail arrives, one
// connection per mail and one for the deletions, and the lost connections are told once.
TEST_F(ReceiveRunTest, ServerDroppingAfterEachRetrIsToldOnce)
{
    constexpr int Count = 10;
    QJsonArray messages;
    QStringList uidls;
    for (int i = 1; i <= Count; ++i) {
        uidls << QStringLiteral("m%1").arg(i);
        messages.append(Message(uidls.back(), MakeMail(QStringLiteral("ORDER %1").arg(i))));
    }
    QJsonObject script = Script(messages);
    script["always"] = QJsonObject{{"drop_after_retr", true}};
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, script);
    auto run = MakeRun({FakeAccount(server.Port(), true)}, true);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 0);
    EXPECT_EQ(Errors, QStringList({QStringLiteral("メールの受信中にメールサーバーとの接続が合計 %1 回切れたため、"
                                                  "つなぎ直して受信を続けました。(メールサーバーとの接続が切断されました。)")
                                       .arg(Count)}));
    EXPECT_TRUE(Status.filter("ERROR:").isEmpty()) << Status.join('\n').toStdString();
    const QStringList transcript = server.Transcript();
    EXPECT_EQ(transcript.filter(QRegularExpression("^\\d+ CONNECT$")).size(), Count + 1);
    EXPECT_EQ(Files(0).size(), Count);
    EXPECT_EQ(transcript.filter(QRegularExpression("^\\d+ RETR ")).size(), Count) << "each mail given once";
    EXPECT_TRUE(transcript.contains(QStringLiteral("%1 DELETED ").arg(Count) + uidls.join(' ')));
}

// A backup folder that cannot be written: the mails saved whole in their folders are remembered
// and deleted as any other, the missing copies are told once, and the next run saves nothing again.
TEST_F(ReceiveRunTest, BackupThatCannotBeWrittenIsToldOnceAndTheMailsStillCount)
{
    SaveFaults::TSmallDisk disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Reason();
    const QString backup = disk.FilePath("backup");
    ASSERT_TRUE(QDir().mkpath(backup));
    disk.Fill();
    FTargets[0].BackupDir = backup;
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Errors.clear();
        auto run = MakeRun({FakeAccount(server.Port(), true)}, true);
        run->Execute();
        EXPECT_EQ(run->ReceiveState(), 0) << Errors.join('\n').toStdString();
        EXPECT_EQ(Files(0).size(), 2);
        EXPECT_EQ(Files(1).size(), 1);
        EXPECT_TRUE(SaveFaults::Entries(backup).isEmpty()) << SaveFaults::Entries(backup).join(' ').toStdString();
        if (round == 1) {
            ASSERT_EQ(Errors.size(), 1);
            EXPECT_TRUE(Errors.at(0).startsWith("メールのバックアップを保存できませんでした。")) << Errors.at(0).toStdString();
            EXPECT_TRUE(Status.contains("バックアップを保存できなかったメールは合計 2 通です。"));
        } else {
            EXPECT_TRUE(Errors.isEmpty());
        }
    }
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"u1", "u2", "u3"}));
    EXPECT_TRUE(server.Transcript().contains("0 DELETED u1 u2"));
    EXPECT_EQ(server.Commands().filter("RETR").size(), 3);
}

// A mail saved in one target's folder while another target's folder cannot take it: the next
// attempts save it only where it is missing, so no copy piles up in the first folder.
TEST_F(ReceiveRunTest, MailSavedInOneFolderIsNotSavedThereAgainWhileAnotherFails)
{
    SaveFaults::TSmallDisk disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Reason();
    disk.Fill();
    FTargets[1].SaveDir = disk.FilePath("group");
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    auto run = MakeRun({FakeAccount(server.Port(), true)}, true);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 2);
    EXPECT_EQ(Errors.size(), 3);
    EXPECT_EQ(server.Commands().filter("RETR 2").size(), 3);
    ASSERT_EQ(Files(0).size(), 2) << Files(0).join(' ').toStdString();
    EXPECT_EQ(TestFiles::ReadFile(Folder(0) + Files(0).at(0)), OrderMail);
    EXPECT_EQ(TestFiles::ReadFile(Folder(0) + Files(0).at(1)), BothMail);
    EXPECT_EQ(run->ReceivedCounts(), std::vector<int>({2, 0, 0, 0}));
    // Mail 2 lacks a folder: not remembered, not deleted; mail 1 waits for its deletion.
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"u1"}));
    EXPECT_EQ(FUidl.GetPendingDeletions("shop@127.0.0.1"), QStringList({"u1"}));
    EXPECT_TRUE(server.Transcript().filter("DELETED").isEmpty());
}

// The mails of a batch are synced together before anything is deleted: one whose sync fails is
// neither remembered nor deleted, the others are, and the next attempt saves it where it lacks.
TEST_F(ReceiveRunTest, MailWhoseSyncFailsIsFetchedAgainAndOnlySavedMailsAreDeleted)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script(ThreeMessages()));
    auto run = MakeRun({FakeAccount(server.Port(), true)}, true);
    {
        // The batch holds mail 1 for folder 0, mail 2 for folders 0 and 1: mail 2's first fails.
        const SaveFaults::TFault fault(SafeFile::Testing::TStep::Sync, EIO, 1);
        run->Execute();
    }
    EXPECT_EQ(run->ReceiveState(), 0);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors.at(0).contains("を保存できません。")) << Errors.at(0).toStdString();
    const QStringList transcript = server.Transcript();
    EXPECT_TRUE(transcript.contains("1 RETR 2")) << transcript.join('|').toStdString();
    EXPECT_FALSE(transcript.contains("1 RETR 1"));
    EXPECT_TRUE(transcript.contains("1 DELETED u1 u2"));
    EXPECT_EQ(run->ReceivedCounts(), std::vector<int>({2, 1, 0, 0}));
    ASSERT_EQ(Files(0).size(), 2);
    ASSERT_EQ(Files(1).size(), 1);
    EXPECT_EQ(TestFiles::ReadFile(Folder(0) + Files(0).at(0)), OrderMail);
    EXPECT_EQ(TestFiles::ReadFile(Folder(0) + Files(0).at(1)), BothMail);
    EXPECT_EQ(TestFiles::ReadFile(Folder(1) + Files(1).at(0)), BothMail);
    EXPECT_EQ(SaveFaults::Entries(Folder(0)), Files(0)) << "no temporary file is left";
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"u1", "u2", "u3"}));
}

// Every commit fails (the sync of the mail file or of its folder): the mails fetched again by each
// attempt are no progress, so the account ends after three attempts with the system's reason, and
// nothing is remembered or deleted.
struct CommitFaultRow
{
    const char *name;
    SafeFile::Testing::TStep step;
    bool autoMode;
};

void PrintTo(const CommitFaultRow &row, std::ostream *out) { *out << row.name; }

class ReceiveRunCommitFault : public ReceiveRunTest, public ::testing::WithParamInterface<CommitFaultRow>
{
};

TEST_P(ReceiveRunCommitFault, EndsAfterThreeAttempts)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script({Message("u1", OrderMail)}));
    ASSERT_TRUE(QDir().mkpath(Folder(0)));
    auto run = MakeRun({FakeAccount(server.Port(), true)}, GetParam().autoMode);
    // Armed again at every stop check, so the next sync of the step fails, the commit's included.
    const SafeFile::Testing::TStep step = GetParam().step;
    run->OnStopCheck = [step] { SafeFile::Testing::InjectFault(step, EIO); };
    const bool ended = ExecuteWithin(*run, std::chrono::seconds(60));
    SafeFile::Testing::ClearFault();
    ASSERT_TRUE(ended) << "the run did not end; connections: " << server.Transcript().filter("CONNECT").size();

    EXPECT_EQ(run->ReceiveState(), 2);
    EXPECT_EQ(server.Transcript().filter(QRegularExpression("^\\d+ CONNECT$")).size(), 3);
    ASSERT_EQ(Errors.size(), 3) << Errors.join('\n').toStdString();
    for (const QString &error : Errors)
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << error.toStdString();
    EXPECT_EQ(Status.filter("ERROR:").size(), 3);
    EXPECT_EQ(Questions.size(), GetParam().autoMode ? 0 : 1);
    EXPECT_EQ(Remembered("shop@127.0.0.1"), QStringList({"<none>"}));
    EXPECT_TRUE(Files(0).isEmpty());
    EXPECT_FALSE(server.Commands().join('|').contains("DELE"));
}

INSTANTIATE_TEST_SUITE_P(Syncs, ReceiveRunCommitFault,
                         ::testing::Values(CommitFaultRow{"MailFileAuto", SafeFile::Testing::TStep::Sync, true},
                                           CommitFaultRow{"FolderAuto", SafeFile::Testing::TStep::SyncDirectory, true},
                                           CommitFaultRow{"MailFileAsking", SafeFile::Testing::TStep::Sync, false}),
                         [](const ::testing::TestParamInfo<CommitFaultRow> &info) {
                             return std::string(info.param.name);
                         });

// A server that lists new mails under fresh UIDLs at every connection and drops the connection
// after each mail it gives: the reconnections are bounded by the first listing's new mails plus
// the cap, the account ends with one line, and the mails saved are remembered (and deleted).
struct NeverDryRow
{
    const char *name;
    bool deleteMail;
    int freshPerConnection;
};

void PrintTo(const NeverDryRow &row, std::ostream *out) { *out << row.name; }

class ReceiveRunNeverDry : public ReceiveRunTest, public ::testing::WithParamInterface<NeverDryRow>
{
};

TEST_P(ReceiveRunNeverDry, EndsTheAccountAtTheBoundOfReconnections)
{
    QJsonObject script = Script({});
    script["always"] = QJsonObject{{"drop_after_retr", true},
                                   {"fresh_mails", GetParam().freshPerConnection},
                                   {"fresh_data", QString::fromLatin1(MakeMail("ORDER fresh"))}};
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, script);
    auto run = MakeRun({FakeAccount(server.Port(), GetParam().deleteMail)}, true);
    const bool ended = ExecuteWithin(*run, std::chrono::seconds(60));
    ASSERT_TRUE(ended) << "the run did not end; connections: " << server.Transcript().filter("CONNECT").size();

    const int bound = GetParam().freshPerConnection + TReceiveRun::MaxReconnects;
    const QString line = QStringLiteral("再接続の回数が上限(%1 回)に達したため、受信を終了します。").arg(bound);
    EXPECT_EQ(run->ReceiveState(), 2);
    EXPECT_EQ(Errors, QStringList({line}));
    EXPECT_EQ(Status.filter("再接続").size(), 1) << Status.join('\n').toStdString();
    const QStringList transcript = server.Transcript();
    // A connection per mail up to the bound, and one for the deletions.
    const qsizetype connections = transcript.filter(QRegularExpression("^\\d+ CONNECT$")).size();
    EXPECT_EQ(connections, bound + (GetParam().deleteMail ? 2 : 1));

    // Each mail given once, saved once and remembered.
    const QStringList remembered = Remembered("shop@127.0.0.1");
    EXPECT_EQ(remembered.size(), bound + 1);
    EXPECT_EQ(Files(0).size(), remembered.size());
    EXPECT_EQ(transcript.filter(QRegularExpression("^\\d+ RETR ")).size(), remembered.size());
    const QStringList deletions = transcript.filter(" DELETED ");
    if (GetParam().deleteMail) {
        ASSERT_EQ(deletions.size(), 1);
        EXPECT_TRUE(deletions.at(0).startsWith(QStringLiteral("%1 DELETED ").arg(connections - 1)));
        QStringList deleted = deletions.at(0).section(u' ', 2).split(u' ');
        deleted.sort();
        QStringList saved = remembered;
        saved.sort();
        EXPECT_EQ(deleted, saved);
        EXPECT_TRUE(FUidl.GetPendingDeletions("shop@127.0.0.1").isEmpty());
    } else {
        EXPECT_TRUE(deletions.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ReceiveRunNeverDry,
                         ::testing::Values(NeverDryRow{"OneNewMailEachDeleting", true, 1},
                                           NeverDryRow{"TwoNewMailsEachKeeping", false, 2}),
                         [](const ::testing::TestParamInfo<NeverDryRow> &info) {
                             return std::string(info.param.name);
                         });

// A count of broken connections stored at the largest int stays there: the mail stays one that
// failed before (tried once, then passed over) and its count stays in the file.
TEST_F(ReceiveRunTest, StoredBreakCountAtTheTopSaturates)
{
    TestServers::TFakePop3Server server;
    QJsonObject script = Script({Message("u1", OrderMail)});
    script["always"] = QJsonObject{{"drop_on_retr_of", QJsonArray{"u1"}}};
    POP3TEST_START_FAKE(server, script);
    Sys::TMemIniFile ini;
    ini.SetStrings({QStringLiteral("[POP3_UIDL]"), QStringLiteral("%#shop%40127.0.0.1=2147483647:u1")});
    FUidl.LoadFromIni(ini, "POP3_UIDL");
    auto run = MakeRun({FakeAccount(server.Port(), true)}, true);
    run->Execute();

    EXPECT_EQ(run->ReceiveState(), 0);
    EXPECT_EQ(server.Transcript().filter(QRegularExpression("^\\d+ RETR 1$")).size(), 1);
    EXPECT_TRUE(Status.filter("前回の受信でも失敗したため").size() == 1) << Status.join('\n').toStdString();
    const std::map<QString, int> expected{{QStringLiteral("u1"), MailReceiver::TUidl::MaxRetrieveFailures}};
    EXPECT_EQ(FUidl.GetRetrieveFailures("shop@127.0.0.1"), expected);
    EXPECT_EQ(ThroughTheFile(FUidl).GetRetrieveFailures("shop@127.0.0.1"), expected);
}
