// The POP3 session: UIDL listing parsing, new-mail selection, deletion passes, disconnecting.

#include "quillane/receive/MailReceiver.h"
#include "shared/Exceptions.h"
#include "tests/quillane/receive/Pop3TestSupport.h"

#include <gtest/gtest.h>

using namespace Pop3Test;

namespace {

// Every fake-server test uses this account: loopback host and fixed name, user and password. Only
// the port and deleteMail, the last argument, vary.
TPop3Config FakeAccount(quint16 port, bool deleteMail)
{
    return TPop3Config("fake", "127.0.0.1", "shop", "secret", port, false, true, deleteMail);
}

// Renders pairs as "(number,uidl)" in list order, so a whole result compares as one string and
// prints readably when it fails. An empty list gives the empty string.
std::string Show(const TMailReceiver::TUidlPairs &pairs)
{
    std::string text;
    for (const auto &[number, uidl] : pairs)
        text += "(" + std::to_string(number) + "," + uidl.toStdString() + ")";
    return text;
}

} // namespace

// One table row: the name gtest shows, the listing lines fed to ParseUidlList, and the expected
// rendering from Show.
struct ParseRow
{
    const char *name;
    QStringList lines;
    std::string pairs;
};

// Lets gtest print a failing row by its name rather than by the bytes of the struct.
void PrintTo(const ParseRow &row, std::ostream *out) { *out << row.name; }

class MailReceiverParseUidlList : public ::testing::TestWithParam<ParseRow>
{
};

TEST_P(MailReceiverParseUidlList, GivesPairs)
{
    EXPECT_EQ(Show(TMailReceiver::ParseUidlList(GetParam().lines)), GetParam().pairs);
}

// The rows pin the parse rules. A line needs a number and a UIDL, and words after the second are
// dropped, so "3 def extra" gives (3,def) and "2" is skipped. A quoted UIDL keeps its blanks, and
// a doubled quote inside it reads as one quote. Tabs, runs of blanks and control characters all
// separate words.
INSTANTIATE_TEST_SUITE_P(
    Lines, MailReceiverParseUidlList,
    ::testing::Values(ParseRow{"ShortAndEmptyLinesSkipped", {"1 abc", "", "2", "3 def extra"}, "(1,abc)(3,def)"},
                      ParseRow{"QuotedUidlKeepsItsBlank", {"4 \"a b\"", "5 \"x\"\"y\""}, "(4,a b)(5,x\"y)"},
                      ParseRow{"TabsAndLeadingBlanksSeparate", {"  6\tu6", "7  u7  "}, "(6,u6)(7,u7)"},
                      ParseRow{"ControlCharactersSeparate", {QString("8") + QChar(1) + "u8"}, "(8,u8)"},
                      ParseRow{"BlankOnlyLineSkipped", {"   "}, ""},
                      ParseRow{"NoLines", {}, ""}),
    [](const ::testing::TestParamInfo<ParseRow> &info) { return std::string(info.param.name); });

TEST(MailReceiver, ParseUidlListRaisesOnANonIntegerNumber)
{
    // A bad word raises even after a valid line. A decimal such as "1.5" is not accepted as a
    // whole number.
    EXPECT_THROW(TMailReceiver::ParseUidlList({"1 a", "x abc"}), EConvertError);
    EXPECT_THROW(TMailReceiver::ParseUidlList({"1.5 abc"}), EConvertError);
    // The server's word reaches the message printable (DEL, the C1 escape CSI).
    try {
        TMailReceiver::ParseUidlList({QString("x") + QChar(0x7F) + QChar(0x9B) + "2J abc"});
        FAIL() << "no error";
    } catch (const EConvertError &error) {
        EXPECT_TRUE(error.Message().contains("'x??2J'")) << error.Message().toStdString();
    }
}

TEST(MailReceiver, SelectNewKeepsOrderAndComparesExactly)
{
    const TMailReceiver::TUidlPairs pairs{{1, "AbC"}, {2, "new-1"}, {3, "xyz"}, {4, "new-2"}};
    // Pairs whose UIDL is in the known list are dropped, and the rest keep their input order.
    EXPECT_EQ(Show(TMailReceiver::SelectNew(pairs, {"AbC", "xyz"})), "(2,new-1)(4,new-2)");
    // A UIDL differing from a known one only in letter case is another mail.
    EXPECT_EQ(Show(TMailReceiver::SelectNew(pairs, {"abc", "XYZ"})), Show(pairs));
    // An empty known list keeps every pair, and an empty pair list gives nothing.
    EXPECT_EQ(Show(TMailReceiver::SelectNew(pairs, {})), Show(pairs));
    EXPECT_EQ(Show(TMailReceiver::SelectNew({}, {"a"})), "");
}

TEST(MailReceiver, DeleteMarkedWithoutDeleteMailSendsNothing)
{
    // Not even connected: nothing may be sent.
    TMailReceiver session(FakeAccount(1, false));
    // Port 1 has no server, and Connect is never called. The true result and the empty refused
    // list show the call returns before any use of the connection when the account does not delete
    // mail.
    EXPECT_TRUE(session.DeleteMarked({1, 2, 3}));
    EXPECT_TRUE(session.RefusedDeletions().isEmpty());
}

TEST(MailReceiver, RefusedDeletionIsRetriedInLaterPassesOfTheSameSession)
{
    TestServers::TFakePop3Server server;
    // dele_refuse maps a message number to how many times the server refuses its DELE; here
    // message 2 is refused twice.
    POP3TEST_START_FAKE(server, Script({Message("u1", MakeMail("1")), Message("u2", MakeMail("2")),
                                        Message("u3", MakeMail("3")), Message("u4", MakeMail("4"))},
                                       {QJsonObject{{"dele_refuse", QJsonObject{{"2", 2}}}}}));
    {
        TMailReceiver session(FakeAccount(server.Port(), true));
        session.Connect();
        EXPECT_TRUE(session.DeleteMarked({3, 2, 1}));
        EXPECT_TRUE(session.RefusedDeletions().isEmpty());
        EXPECT_TRUE(session.Disconnect().startsWith("+OK"));
    }
    // mid(3) skips the three commands sent before the deletions. The numbers go out in ascending
    // order even though they were passed as 3, 2, 1. The refused 2 is sent again on each later
    // pass, and the third try is taken.
    EXPECT_EQ(server.Commands().mid(3),
              QStringList({"DELE 1", "DELE 2", "DELE 3", "DELE 2", "DELE 2", "QUIT"}));
    EXPECT_TRUE(server.Transcript().contains("0 DELETED u1 u2 u3"));
}

TEST(MailReceiver, DeletionRefusedThreeTimesIsReportedAndTheOthersStillCount)
{
    TestServers::TFakePop3Server server;
    // Message 1 is refused five times, more than the session tries.
    POP3TEST_START_FAKE(server, Script({Message("u1", MakeMail("1")), Message("u2", MakeMail("2"))},
                                       {QJsonObject{{"dele_refuse", QJsonObject{{"1", 5}}}}}));
    TMailReceiver session(FakeAccount(server.Port(), true));
    session.Connect();
    EXPECT_FALSE(session.DeleteMarked({1, 2}));
    EXPECT_EQ(session.RefusedDeletions(), QList<int>({1}));
    session.Disconnect();
    // DELE 1 is sent three times in all, then the session gives up. Message 2, taken in the first
    // pass, is still deleted at QUIT.
    EXPECT_EQ(server.Commands().mid(3), QStringList({"DELE 1", "DELE 2", "DELE 1", "DELE 1", "QUIT"}));
    EXPECT_TRUE(server.Transcript().contains("0 DELETED u2"));
}

TEST(MailReceiver, DestroyingASessionWithABrokenConnectionRaisesNothing)
{
    TestServers::TFakePop3Server server;
    // drop_in_retr makes the server drop the connection during the RETR of a large mail, so the
    // retrieval fails part way.
    POP3TEST_START_FAKE(server, Script({Message("u1", MakeLargeMail("big", 100000))}, {QJsonObject{{"drop_in_retr", 1}}}));
    auto session = std::make_unique<TMailReceiver>(FakeAccount(server.Port(), true));
    session->Connect();
    QByteArray raw;
    EXPECT_THROW(session->RetrieveRaw(1, raw), Pop3::EPop3Error);
    // The destructor runs on a broken connection and must not let an exception out.
    EXPECT_NO_THROW(session.reset());
}

TEST(MailReceiver, DestroyingAConnectedSessionQuits)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Script({Message("u1", MakeMail("1"))}));
    {
        // The session is left connected, with no Disconnect call.
        TMailReceiver session(FakeAccount(server.Port(), false));
        session.Connect();
        EXPECT_EQ(session.CheckMessages(), 1);
    }
    // Leaving the scope is enough for the destructor to send QUIT as the last command.
    EXPECT_EQ(server.Commands().last(), "QUIT");
}

// A real Dovecot over POP3S. The CA file must be set on the client before Connect.
TEST(MailReceiverDovecot, MarkedMessagesGoAtQuitOnly)
{
    TestServers::TDovecotServer server;
    POP3TEST_START_DOVECOT(server);
    for (const char *subject : {"m1", "m2", "m3"})
        ASSERT_TRUE(server.Save(TestServers::TDovecotServer::User1, MakeMail(subject)));
    TPop3Config account("d", "127.0.0.1", TestServers::TDovecotServer::User1, TestServers::TDovecotServer::Password1,
                        server.Pop3sPort(), true, true, true);
    TMailReceiver session(account);
    session.Client().CaFile = server.CaFile();
    session.Connect();
    EXPECT_EQ(session.CheckMessages(), 3);
    QStringList lines;
    ASSERT_TRUE(session.GetUidlList(lines));
    EXPECT_EQ(TMailReceiver::ParseUidlList(lines).size(), 3u);
    EXPECT_TRUE(session.DeleteMarked({1, 3}));
    // DELE only marks a message, so the mailbox still holds all three until QUIT.
    EXPECT_EQ(server.Count(TestServers::TDovecotServer::User1), 3); // not yet
    EXPECT_TRUE(session.Disconnect().startsWith("+OK"));
    // After QUIT only m2, the one not marked, remains.
    EXPECT_EQ(server.Headers(TestServers::TDovecotServer::User1, "Subject"), QStringList({"m2"}));
}
