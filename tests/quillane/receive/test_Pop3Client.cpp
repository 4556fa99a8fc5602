// The POP3 command layer over libcurl's connection, against the fake server and dovecot.

#include "quillane/receive/Pop3Client.h"
#include "tests/quillane/receive/Pop3TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using Pop3::EPop3Error;
using Pop3::EPop3ReplyError;
using Pop3::TPop3Client;
using namespace Pop3Test;

namespace {

void PointAt(TPop3Client &client, quint16 port, const QString &user = "shop", const QString &password = "secret")
{
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = port;
    client.Username = user;
    client.Password = password;
}

} // namespace

TEST(Pop3Client, DefaultsAreTheAccountTimeouts)
{
    TPop3Client client;
    EXPECT_EQ(client.ConnectTimeout, 10000);
    EXPECT_EQ(client.ReadTimeout, 60000);
    EXPECT_TRUE(client.VerifyPeer);
    EXPECT_FALSE(client.Connected());
}

TEST(Pop3Client, OneSessionLoginStatUidlRetrDeleQuit)
{
    const QByteArray stuffed = "Subject: dots\r\n\r\n.starts with a dot\r\n..two\r\n.\r\nend\r\n";
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script({Message("u-1", MakeMail("one")), Message("u-2", stuffed)}));

    TPop3Client client;
    PointAt(client, server.Port());
    QStringList sent, received;
    client.OnSent = [&](const QString &text) { sent << text; };
    client.OnReceived = [&](const QString &text) { received << text; };
    client.Connect();
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.CheckMessages(), 2);
    QStringList lines;
    ASSERT_TRUE(client.UidlAll(lines));
    EXPECT_EQ(lines, QStringList({"1 u-1", "2 u-2"}));
    QByteArray message;
    ASSERT_TRUE(client.Retrieve(2, message));
    EXPECT_EQ(message, stuffed);
    EXPECT_TRUE(client.Delete(2));
    EXPECT_TRUE(client.Disconnect().startsWith("+OK"));
    EXPECT_FALSE(client.Connected());

    // One connection, the commands in order, and exactly one QUIT (libcurl adds none of its own).
    const QStringList commands = server.Commands();
    EXPECT_EQ(commands, QStringList({"CAPA", "USER shop", "PASS secret", "STAT", "UIDL", "RETR 2", "DELE 2", "QUIT"}));
    EXPECT_TRUE(server.Transcript().contains("0 DELETED u-2"));
    EXPECT_FALSE(server.Transcript().contains("1 CONNECT"));

    // The log shows the commands with the password masked, and the replies.
    EXPECT_TRUE(sent.contains("PASS ********"));
    EXPECT_TRUE(sent.contains("USER shop"));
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
        QString user, password;
    } rows[] = {{"shop\r\nDELE 1", "secret"}, {"shop", "secret\nDELE 1"}, {"shop", QString("sec") + QChar(0) + "ret"},
                {QString("sh") + QChar(u'\r') + "op", "secret"}};
    for (const auto &row : rows) {
        TPop3Client client;
        PointAt(client, server.Port(), row.user, row.password);
        EXPECT_THROW(client.Connect(), EPop3Error);
        EXPECT_FALSE(client.Connected());
    }
    EXPECT_TRUE(server.Transcript().isEmpty()) << server.Transcript().join('|').toStdString();
}

TEST(Pop3Client, RefusedCommandsAnswerFalseAndKeepTheSession)
{
    TestServers::TFakePop3Server server;
    QJsonObject faults{{"uidl_error", true}, {"retr_error", QJsonArray{1}}, {"dele_refuse", QJsonObject{{"1", 1}}}};
    POP3TEST_START_FAKE(server, Script({Message("u-1", MakeMail("one"))}, {faults}));
    TPop3Client client;
    PointAt(client, server.Port());
    client.Connect();
    QStringList lines;
    EXPECT_FALSE(client.UidlAll(lines));
    QByteArray message;
    EXPECT_FALSE(client.Retrieve(1, message));
    EXPECT_TRUE(message.isEmpty());
    EXPECT_FALSE(client.Delete(1));
    EXPECT_TRUE(client.Delete(1));
    EXPECT_TRUE(client.Connected());
    client.Disconnect();
    EXPECT_EQ(server.Commands(),
              QStringList({"CAPA", "USER shop", "PASS secret", "UIDL", "RETR 1", "DELE 1", "DELE 1", "QUIT"}));
}

TEST(Pop3Client, ConnectionDroppedInRetrRaisesAndNothingIsDeleted)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script({Message("u-1", MakeLargeMail("big", 200000))}, {QJsonObject{{"drop_in_retr", 1}}}));
    TPop3Client client;
    PointAt(client, server.Port());
    client.Connect();
    ASSERT_TRUE(client.Delete(1));
    QByteArray message;
    EXPECT_THROW(client.Retrieve(1, message), EPop3Error);
    EXPECT_FALSE(client.Connected());
    EXPECT_NO_THROW(client.Disconnect()); // nothing left to tell the server
    const QStringList transcript = server.Transcript();
    EXPECT_FALSE(transcript.join('|').contains("DELETED"));
    EXPECT_FALSE(server.Commands().contains("QUIT"));
}

TEST(Pop3Client, NoGreetingEndsAtTheConnectTimeout)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script({}, {QJsonObject{{"no_greeting", true}}}));
    TPop3Client client;
    PointAt(client, server.Port());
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
    PointAt(client, TestServers::FreeLoopbackPort());
    EXPECT_THROW(client.Connect(), EPop3Error);
    EXPECT_FALSE(client.Connected());
}

TEST(Pop3Client, PortOutOfRangeRaises)
{
    TPop3Client client;
    PointAt(client, 0);
    client.Port = 65536;
    EXPECT_THROW(client.Connect(), EPop3Error);
}

TEST(Pop3ClientDovecot, PlainAndTlsWithAFiveMegabyteMailOfDotLines)
{
    TestServers::TDovecotServer server;
    POP3TEST_START_DOVECOT(server);
    const QByteArray large = MakeLargeMail("large", 5 * 1024 * 1024);
    ASSERT_TRUE(server.Save(TestServers::TDovecotServer::User1, large));
    ASSERT_TRUE(server.Save(TestServers::TDovecotServer::User1, MakeMail("small")));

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
        EXPECT_EQ(message.size(), large.size());
        EXPECT_TRUE(message == large);
        client.Disconnect();
    }
}

TEST(Pop3ClientDovecot, TlsPeerIsVerified)
{
    TestServers::TDovecotServer server;
    POP3TEST_START_DOVECOT(server);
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
    EXPECT_EQ(connect(false, "127.0.0.1"), 0);

    // Trusted, for the names it was made for.
    for (const QString host : {"127.0.0.1", "localhost"}) {
        TPop3Client client;
        PointAt(client, server.Pop3sPort(), TestServers::TDovecotServer::User1, TestServers::TDovecotServer::Password1);
        client.Host = host;
        client.UseImplicitTls = true;
        client.CaFile = server.CaFile();
        EXPECT_NO_THROW(client.Connect()) << host.toStdString();
    }
}
