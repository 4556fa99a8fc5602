// The POP3 command layer over libcurl's connection, against the fake server and dovecot.

#include "quillane/receive/Pop3Client.h"
#include "tests/quillane/receive/Pop3TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <thread>

using Pop3::EPop3Error;
using Pop3::EPop3ReplyError;
using Pop3::EPop3Stopped;
using Pop3::EPop3TooLarge;
using Pop3::TMultiLineParser;
using Pop3::TPop3Client;
using namespace Pop3Test;

namespace {

// Points a client at the loopback fake server. The default credentials are the ones its scripts
// accept: the wrong-password test below changes only the password and is refused.
void PointAt(TPop3Client &client, quint16 port, const QString &user = "shop", const QString &password = "secret")
{
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = port;
    client.Username = user;
    client.Password = password;
}

bool HasControlCharacter(const QString &text)
{
    // Flags C0 controls (anything below 0x20, so CR, LF and tab too), DEL, and the C1 range 0x80
    // to 0x9F. For example, an ESC (0x1B) or QChar(0x9B) makes it true, while "-ERR no such
    // message" stays false.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return true;
    return false;
}

} // namespace

// Times are in milliseconds: 10 s to connect, 60 s of silence, 120 s for one command and 300 s for
// a retrieval. The size limit is 64 MiB, which is 67108864 bytes.
TEST(Pop3Client, DefaultsAreTheAccountTimeouts)
{
    TPop3Client client;
    EXPECT_EQ(client.ConnectTimeout, 10000);
    EXPECT_EQ(client.ReadTimeout, 60000);
    EXPECT_EQ(client.CommandTimeout, 120000);
    EXPECT_EQ(client.RetrieveTimeout, 300000);
    EXPECT_EQ(client.MaxMessageSize, 64 * 1024 * 1024);
    EXPECT_TRUE(client.VerifyPeer);
    EXPECT_FALSE(client.Connected());
}

TEST(Pop3Client, OneSessionLoginStatUidlRetrDeleQuit)
{
    // Body lines begin with a dot and one of them is a lone dot. The mail only comes back
    // byte-equal if the dot-stuffing on the wire is undone exactly; an unstuffed lone "." would
    // end the answer early.
    const QByteArray stuffed = "Subject: dots\r\n\r\n.starts with a dot\r\n..two\r\n.\r\nend\r\n";
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script({Message("u-1", MakeMail("one")), Message("u-2", stuffed)}));

    TPop3Client client;
    PointAt(client, server.Port());
    QStringList sent, received;
    // The hooks collect every logged command and reply, so the masking checks at the end can scan
    // them.
    client.OnSent = [&](const QString &text) { sent << text; };
    client.OnReceived = [&](const QString &text) { received << text; };
    client.Connect();
    ASSERT_TRUE(client.Connected());
    // CheckMessages answers the STAT count, here the two scripted messages.
    EXPECT_EQ(client.CheckMessages(), 2);
    QStringList lines;
    // Each line is "number uidl", in the order the server lists them.
    ASSERT_TRUE(client.UidlAll(lines));
    EXPECT_EQ(lines, QStringList({"1 u-1", "2 u-2"}));
    QByteArray message;
    ASSERT_TRUE(client.Retrieve(2, message));
    EXPECT_EQ(message, stuffed);
    EXPECT_TRUE(client.Delete(2));
    // Disconnect sends QUIT and returns its reply text; afterwards the client no longer counts as
    // connected.
    EXPECT_TRUE(client.Disconnect().startsWith("+OK"));
    EXPECT_FALSE(client.Connected());

    // One connection, the commands in order, and exactly one QUIT (libcurl adds none of its own).
    const QStringList commands = server.Commands();
    // CAPA, USER and PASS all come from Connect. Every later call maps to exactly one command,
    // with nothing else slipped in between.
    EXPECT_EQ(commands, QStringList({"CAPA", "USER shop", "PASS secret", "STAT", "UIDL", "RETR 2", "DELE 2", "QUIT"}));
    // Transcript lines start with the connection's index. So "0 DELETED u-2" is the first
    // connection removing u-2, and the absence of "1 CONNECT" means a second connection was never
    // opened.
    EXPECT_TRUE(server.Transcript().contains("0 DELETED u-2"));
    EXPECT_FALSE(server.Transcript().contains("1 CONNECT"));

    // The log shows the commands with the password masked, and the replies.
    EXPECT_TRUE(sent.contains("PASS ********"));
    EXPECT_TRUE(sent.contains("USER shop"));
    // The password text must be absent from both directions of the log, not just from the PASS
    // line.
    for (const QString &text : sent + received)
        EXPECT_FALSE(text.contains("secret")) << text.toStdString();
    EXPECT_FALSE(received.isEmpty());
}

TEST(Pop3Client, WrongPasswordRaisesAndQuits)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script({Message("u-1", MakeMail("one"))}));
    TPop3Client client;
    PointAt(client, server.Port(), "shop", "wrong");
    // The -ERR reply to PASS surfaces as EPop3ReplyError. The command list below shows that QUIT
    // is still sent before the client gives up.
    EXPECT_THROW(client.Connect(), EPop3ReplyError);
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(server.Commands(), QStringList({"CAPA", "USER shop", "PASS wrong", "QUIT"}));
}

TEST(Pop3Client, LineBreaksInCredentialsAreRefusedBeforeAnythingIsSent)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script({}));
    const struct
    {
        // Each row hides a CR, LF or NUL in the user or the password. Sent as typed, "shop\r\nDELE
        // 1" would put a second command on the wire.
        QString user, password;
    } rows[] = {{"shop\r\nDELE 1", "secret"}, {"shop", "secret\nDELE 1"}, {"shop", QString("sec") + QChar(0) + "ret"},
                {QString("sh") + QChar(u'\r') + "op", "secret"}};
    for (const auto &row : rows) {
        TPop3Client client;
        PointAt(client, server.Port(), row.user, row.password);
        // Connect throws EPop3Error for every row, and the client stays unconnected.
        EXPECT_THROW(client.Connect(), EPop3Error);
        EXPECT_FALSE(client.Connected());
    }
    // An empty transcript means no connection was even opened, so the check runs before any
    // network step.
    EXPECT_TRUE(server.Transcript().isEmpty()) << server.Transcript().join('|').toStdString();
}

TEST(Pop3Client, RefusedCommandsAnswerFalseAndKeepTheSession)
{
    TestServers::TFakePop3Server server;
    // uidl_error refuses UIDL and retr_error refuses RETR of mail 1. dele_refuse with count 1
    // refuses DELE 1 once, so the second DELE 1 below succeeds.
    QJsonObject faults{{"uidl_error", true}, {"retr_error", QJsonArray{1}}, {"dele_refuse", QJsonObject{{"1", 1}}}};
    POP3TEST_START_FAKE(server, Script({Message("u-1", MakeMail("one"))}, {faults}));
    TPop3Client client;
    PointAt(client, server.Port());
    client.Connect();
    QStringList lines;
    EXPECT_FALSE(client.UidlAll(lines));
    QByteArray message;
    EXPECT_FALSE(client.Retrieve(1, message));
    // A refused retrieval leaves the output buffer empty rather than holding partial bytes.
    EXPECT_TRUE(message.isEmpty());
    EXPECT_FALSE(client.Delete(1));
    EXPECT_TRUE(client.Delete(1));
    // The -ERR replies only make the calls answer false; the session stays open and ends with an
    // ordinary QUIT.
    EXPECT_TRUE(client.Connected());
    client.Disconnect();
    EXPECT_EQ(server.Commands(),
              QStringList({"CAPA", "USER shop", "PASS secret", "UIDL", "RETR 1", "DELE 1", "DELE 1", "QUIT"}));
}

TEST(Pop3Client, ConnectionDroppedInRetrRaisesAndNothingIsDeleted)
{
    TestServers::TFakePop3Server server;
    // The 200000-byte mail makes the drop land in the middle of the RETR answer, not before it
    // starts.
    POP3TEST_START_FAKE(server, Script({Message("u-1", MakeLargeMail("big", 200000))}, {QJsonObject{{"drop_in_retr", 1}}}));
    TPop3Client client;
    PointAt(client, server.Port());
    client.Connect();
    // The accepted DELE only marks mail 1. Under POP3 the mark is committed at QUIT, which this
    // session never reaches.
    ASSERT_TRUE(client.Delete(1));
    QByteArray message;
    EXPECT_THROW(client.Retrieve(1, message), EPop3Error);
    EXPECT_FALSE(client.Connected());
    EXPECT_NO_THROW(client.Disconnect()); // nothing left to tell the server
    const QStringList transcript = server.Transcript();
    EXPECT_FALSE(transcript.join('|').contains("DELETED"));
    // The connection is gone, so no QUIT is sent and the server never commits the marked deletion.
    EXPECT_FALSE(server.Commands().contains("QUIT"));
}

TEST(Pop3Client, NoGreetingEndsAtTheConnectTimeout)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script({}, {QJsonObject{{"no_greeting", true}}}));
    TPop3Client client;
    PointAt(client, server.Port());
    // 300 ms bounds the wait for the greeting. The 5000 ms check below leaves slack for a slow
    // machine and is still far under the 10 s default.
    client.ConnectTimeout = 300;
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(client.Connect(), EPop3Error);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(client.Connected());
}

TEST(Pop3Client, SilentServerEndsAtTheReadTimeout)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script({Message("u-1", MakeMail("one"))}, {QJsonObject{{"silent_on", "RETR"}}}));
    TPop3Client client;
    PointAt(client, server.Port());
    // The 300 ms read limit ends the wait for the RETR answer, and the timeout also closes the
    // connection.
    client.ReadTimeout = 300;
    client.Connect();
    QByteArray message;
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(client.Retrieve(1, message), EPop3Error);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(client.Connected());
}

TEST(Pop3Client, RefusedConnectionRaises)
{
    TPop3Client client;
    // FreeLoopbackPort gives a port nothing listens on, so the connection is refused at once.
    PointAt(client, TestServers::FreeLoopbackPort());
    EXPECT_THROW(client.Connect(), EPop3Error);
    EXPECT_FALSE(client.Connected());
}

TEST(Pop3Client, PortOutOfRangeRaises)
{
    TPop3Client client;
    PointAt(client, 0);
    // 65536 is one past the largest TCP port, and Connect rejects it with EPop3Error.
    client.Port = 65536;
    EXPECT_THROW(client.Connect(), EPop3Error);
}

TEST(Pop3ClientDovecot, PlainAndTlsWithAFiveMegabyteMailOfDotLines)
{
    TestServers::TDovecotServer server;
    POP3TEST_START_DOVECOT(server);
    // Because it is saved first, the 5 MiB mail is message 1, the one retrieved and compared
    // below.
    const QByteArray large = MakeLargeMail("large", 5 * 1024 * 1024);
    ASSERT_TRUE(server.Save(TestServers::TDovecotServer::User1, large));
    ASSERT_TRUE(server.Save(TestServers::TDovecotServer::User1, MakeMail("small")));

    // The same session runs twice: once as plain POP3 on one port, and once over implicit TLS on
    // the other, trusting the server's CA file.
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "POP3S" : "POP3");
        TPop3Client client;
        PointAt(client, tls ? server.Pop3sPort() : server.Pop3Port(), TestServers::TDovecotServer::User1,
                TestServers::TDovecotServer::Password1);
        client.UseImplicitTls = tls;
        client.CaFile = server.CaFile();
        client.Connect();
        EXPECT_EQ(client.CheckMessages(), 2);
        QStringList lines;
        ASSERT_TRUE(client.UidlAll(lines));
        EXPECT_EQ(lines.size(), 2);
        QByteArray message;
        ASSERT_TRUE(client.Retrieve(1, message));
        // The sizes are compared first, so a mismatch prints two numbers rather than megabytes of
        // bytes.
        EXPECT_EQ(message.size(), large.size());
        EXPECT_TRUE(message == large);
        client.Disconnect();
    }
}

TEST(Pop3ClientDovecot, TlsPeerIsVerified)
{
    TestServers::TDovecotServer server;
    POP3TEST_START_DOVECOT(server);
    // Connects with the given verification flag and host name and answers the message count, which
    // is 0 because this account holds no mail. No CaFile is set here.
    const auto connect = [&](bool verify, const QString &host) {
        TPop3Client client;
        PointAt(client, server.Pop3sPort(), TestServers::TDovecotServer::User1, TestServers::TDovecotServer::Password1);
        client.Host = host;
        client.UseImplicitTls = true;
        client.VerifyPeer = verify;
        client.Connect();
        return client.CheckMessages();
    };
    // The self-signed certificate is not in the system's store: refused unless verification is off.
    EXPECT_THROW(connect(true, "127.0.0.1"), EPop3Error);
    // With verification off, the same handshake passes and STAT answers 0.
    EXPECT_EQ(connect(false, "127.0.0.1"), 0);

    // Trusted, for the names it was made for.
    for (const QString host : {"127.0.0.1", "localhost"}) {
        TPop3Client client;
        PointAt(client, server.Pop3sPort(), TestServers::TDovecotServer::User1, TestServers::TDovecotServer::Password1);
        client.Host = host;
        client.UseImplicitTls = true;
        // Here the CA file, not the system store, is what makes the self-signed certificate
        // trusted.
        client.CaFile = server.CaFile();
        EXPECT_NO_THROW(client.Connect()) << host.toStdString();
    }
}

// ---- Multi-line answers taken piece by piece ----

struct ParserRow
{
    // Names the row in failure output and in the generated test name.
    const char *name;
    QByteArray answer;   // after the status line, up to and past the closing line
    QByteArray message;  // what the bytes mode gives
    QStringList lines;   // what the lines mode gives
    qsizetype used;      // bytes of the answer taken
};

// Lets gtest print the row's name instead of a byte dump of the struct when a check fails.
void PrintTo(const ParserRow &row, std::ostream *out) { *out << row.name; }

class Pop3MultiLine : public ::testing::TestWithParam<ParserRow>
{
};

TEST_P(Pop3MultiLine, SameResultHoweverTheBytesArrive)
{
    const ParserRow &row = GetParam();
    // Pieces of 1, 2, 3 and 7 bytes split the CR LF pairs and the closing line at every offset.
    // The last piece size feeds the whole answer at once.
    for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), row.answer.size()}) {
        SCOPED_TRACE(piece);
        QByteArray message;
        QStringList lines;
        // The first parser keeps the unstuffed bytes and the second keeps the lines without their
        // endings. Both cap the answer at 1 MiB.
        TMultiLineParser bytes(&message, nullptr, 1 << 20);
        TMultiLineParser text(nullptr, &lines, 1 << 20);
        qsizetype used = 0;
        // Feeding stops once the parser finishes, and Feed answers how many of the given bytes it
        // took. So bytes after the closing line are never counted in used.
        for (qsizetype at = 0; at < row.answer.size() && !bytes.Finished(); at += piece)
            used += bytes.Feed(row.answer.constData() + at, std::min(piece, row.answer.size() - at));
        // The lines parser gets the answer in one call and must stop at the closing line on its
        // own.
        text.Feed(row.answer.constData(), row.answer.size());
        EXPECT_TRUE(bytes.Finished());
        EXPECT_EQ(used, row.used);
        EXPECT_EQ(message, row.message);
        EXPECT_EQ(lines, row.lines);
        // Size reports the bytes taken, the same count as the sum of Feed's answers.
        EXPECT_EQ(bytes.Size(), row.used);
    }
}

// DotStuffing takes 5+4+5+3+3 = 20 bytes and drops one leading dot per line, so "..." becomes ".."
// and ".b" becomes "b". BareLineFeeds accepts a lone LF and gives CR LF in bytes mode.
// WhatFollowsIsLeft stops after 6 bytes, leaving "+OK next" for the next reply.
INSTANTIATE_TEST_SUITE_P(
    Answers, Pop3MultiLine,
    ::testing::Values(ParserRow{"Empty", ".\r\n", "", {}, 3},
                      ParserRow{"DotStuffing", "..a\r\n.b\r\n...\r\nc\r\n.\r\n", ".a\r\nb\r\n..\r\nc\r\n",
                                {".a", "b", "..", "c"}, 20},
                      ParserRow{"BareLineFeeds", "a\nb\r\n.\n", "a\r\nb\r\n", {"a", "b"}, 7},
                      ParserRow{"WhatFollowsIsLeft", "x\r\n.\r\n+OK next\r\n", "x\r\n", {"x"}, 6},
                      ParserRow{"EmptyLines", "\r\n\r\n.\r\n", "\r\n\r\n", {"", ""}, 7}),
    [](const ::testing::TestParamInfo<ParserRow> &info) { return std::string(info.param.name); });

TEST(Pop3MultiLine, ALongLineSentByteByByteIsSearchedOnce)
{
    QByteArray message;
    TMultiLineParser parser(&message, nullptr, 4 << 20);
    // A 1 MiB line followed by the closing line, 1048581 bytes in all, fed one byte per call.
    const QByteArray line = QByteArray(1 << 20, 'x') + "\r\n.\r\n";
    for (const char c : line)
        parser.Feed(&c, 1);
    EXPECT_TRUE(parser.Finished());
    // The kept message is the line plus its CR LF; the closing ".\r\n" is not part of it.
    EXPECT_EQ(message.size(), (1 << 20) + 2);
    // BytesScanned equal to the input size shows each byte is examined once. Rescanning the
    // pending line on every call would add up to about 5.5e11 examinations.
    EXPECT_EQ(parser.BytesScanned(), line.size());
}

TEST(Pop3MultiLine, StopsTakingBytesPastTheLimit)
{
    QByteArray message;
    TMultiLineParser parser(&message, nullptr, 100);
    // With a 100-byte limit and 42-byte chunks, two chunks make 84 bytes and a third would pass
    // the limit.
    const QByteArray chunk = QByteArray(40, 'x') + "\r\n";
    qsizetype used = 0;
    for (int i = 0; i < 10 && !parser.TooLarge(); ++i)
        used += parser.Feed(chunk.constData(), chunk.size());
    EXPECT_TRUE(parser.TooLarge());
    EXPECT_FALSE(parser.Finished());
    // TooLarge is reached without ever taking or keeping more than the limit, so memory stays
    // bounded by it.
    EXPECT_LE(used, 100);
    EXPECT_LE(message.size(), 100);
}

// ---- Limits of one command ----

TEST(Pop3Client, DribblingServerEndsAtTheCommandDeadline)
{
    TestServers::TFakePop3Server server;
    // The server sends mail 1 slowly, pausing 0.02 s each time. Only the deadline for the whole
    // retrieval can end it, not the read limit.
    POP3TEST_START_FAKE(server, Script({Message("u-1", MakeLargeMail("slow", 2000))},
                                       {QJsonObject{{"dribble_in_retr", 1}, {"dribble_delay", 0.02}}}));
    TPop3Client client;
    PointAt(client, server.Port());
    client.RetrieveTimeout = 500; // every byte comes well within ReadTimeout
    client.Connect();
    QByteArray message;
    QElapsedTimer timer;
    timer.start();
    try {
        client.Retrieve(1, message);
        FAIL() << "the dribble was taken whole";
    } catch (const EPop3Error &error) {
        // The error must carry the time-limit wording, not just report some failure.
        EXPECT_TRUE(error.Message().contains("制限時間")) << error.Message().toStdString();
    }
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(client.Connected());
}

TEST(Pop3Client, AnswerPastTheSizeLimitIsRefusedWithBoundedMemory)
{
    const struct
    {
        const char *name;
        QJsonObject fault;
    } rows[] = {{"endless", QJsonObject{{"endless_retr", 1}}}, {"large", QJsonObject{}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TestServers::TFakePop3Server server;
        POP3TEST_START_FAKE(server, Script({Message("u-1", MakeLargeMail("big", 300000))}, {row.fault}));
        TPop3Client client;
        PointAt(client, server.Port());
        client.MaxMessageSize = 100000;
        client.Connect();
        QByteArray message;
        EXPECT_THROW(client.Retrieve(1, message), EPop3TooLarge);
        // Retrieve throws with at most the limit buffered, and the session ends because the rest
        // of the answer is left unread.
        EXPECT_LE(message.size(), 100000);
        EXPECT_FALSE(client.Connected());
    }

    // A mail under the limit comes whole.
    TestServers::TFakePop3Server server;
    const QByteArray mail = MakeLargeMail("big", 300000);
    POP3TEST_START_FAKE(server, Script({Message("u-1", mail)}));
    TPop3Client client;
    PointAt(client, server.Port());
    // 400000 leaves room for the 300000-byte mail and its closing line.
    client.MaxMessageSize = 400000;
    client.Connect();
    QByteArray message;
    ASSERT_TRUE(client.Retrieve(1, message));
    EXPECT_TRUE(message == mail);
}

TEST(Pop3Client, MultiLineAnswersAreLoggedAsASummaryAndRepliesPrintable)
{
    TestServers::TFakePop3Server server;
    const QByteArray mail = MakeMail("one", "secret body line\r\n");
    // The text holds a NUL, an OSC escape sequence ending in BEL, and the C1 control 0x9B. The
    // greeting below also carries ANSI color codes.
    const QString hostile = QString("-ERR ") + QChar(0) + "\x1b]0;title\x07" + QChar(0x9B) + "2J gone";
    POP3TEST_START_FAKE(server, Script({Message("u-1", mail), Message("u-2", mail)},
                                       {QJsonObject{{"greeting", "+OK \x1b[31mred\x1b[0m ready"},
                                                    {"retr_error", QJsonArray{2}},
                                                    {"retr_error_text", hostile}}}));
    TPop3Client client;
    PointAt(client, server.Port());
    QStringList received;
    client.OnReceived = [&](const QString &text) { received << text; };
    client.Connect();
    QByteArray message;
    ASSERT_TRUE(client.Retrieve(1, message));
    EXPECT_FALSE(client.Retrieve(2, message));
    // LastReply keeps the "-ERR " status but none of the control characters.
    EXPECT_FALSE(HasControlCharacter(client.LastReply())) << client.LastReply().toStdString();
    EXPECT_TRUE(client.LastReply().startsWith("-ERR ")) << client.LastReply().toStdString();
    client.Disconnect();

    EXPECT_FALSE(received.isEmpty());
    for (const QString &text : received) {
        EXPECT_FALSE(HasControlCharacter(text)) << text.toStdString();
        EXPECT_FALSE(text.contains("secret body line")) << "the mail itself is not logged";
    }
    // The mail is logged only as a summary of lines and bytes. The byte count is mail.size() + 3,
    // which includes the closing ".\r\n".
    EXPECT_TRUE(received.contains(QStringLiteral("(6 行, %1 バイト)").arg(mail.size() + 3)))
        << received.join('|').toStdString();
}

// ---- Stopping a wait ----

TEST(Pop3Client, StopEndsAWaitForASilentServer)
{
    const struct
    {
        const char *name;
        QJsonObject fault;
    } rows[] = {{"NoGreeting", QJsonObject{{"no_greeting", true}}},
                {"SilentOnStat", QJsonObject{{"silent_on", "STAT"}}},
                {"DribbleInRetr", QJsonObject{{"dribble_in_retr", 1}, {"dribble_delay", 0.5}}}};
    // Each row holds the client in a different wait: for the greeting, for the STAT reply, and for
    // a RETR answer arriving every 0.5 s.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TestServers::TFakePop3Server server;
        POP3TEST_START_FAKE(server, Script({Message("u-1", MakeMail("one"))}, {row.fault}));
        TPop3Client client;
        PointAt(client, server.Port());
        // The 60 s connect limit ensures only the stop, sent after 300 ms, can end the wait within
        // the 5 s checked below.
        client.ConnectTimeout = 60000;
        std::stop_source stop;
        // The client reads this token while it waits, so a stop from the other thread ends the
        // blocked call with EPop3Stopped.
        client.StopToken = stop.get_token();
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop.request_stop();
        });
        QElapsedTimer timer;
        timer.start();
        try {
            client.Connect();
            client.CheckMessages();
            QByteArray message;
            client.Retrieve(1, message);
            ADD_FAILURE() << "not stopped";
        } catch (const EPop3Stopped &) {
        } catch (const EPop3Error &error) {
            ADD_FAILURE() << "not a stop: " << error.Message().toStdString();
        }
        // The thread is joined before the checks, so the stop_source it captures by reference
        // outlives it.
        stopper.join();
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_FALSE(client.Connected());
    }
}
