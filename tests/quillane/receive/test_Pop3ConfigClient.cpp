// The POP3 client factory of an account, and the account's certificate-check key.

#include "quillane/receive/Pop3Client.h"
#include "quillane/receive/Pop3Config.h"
#include "shared/IniFile.h"
#include "tests/quillane/receive/Pop3TestSupport.h"

#include <gtest/gtest.h>

TEST(Pop3ConfigCreatePop3, ClientTakesTheAccountAndNeverSwitchesThePort)
{
    struct Row
    {
        int port;
        bool pop3s;
    } rows[] = {{110, false}, {110, true}, {995, true}, {995, false}, {10110, true}};
    for (const Row &row : rows) {
        const TPop3Config config("shop", "pop.example.com", "user", "pw", row.port, row.pop3s, true, false);
        const auto client = config.CreatePop3();
        ASSERT_TRUE(client);
        EXPECT_EQ(client->Host, "pop.example.com");
        EXPECT_EQ(client->Username, "user");
        EXPECT_EQ(client->Password, "pw");
        EXPECT_EQ(client->Port, row.port);
        EXPECT_EQ(client->UseImplicitTls, row.pop3s);
        // A created client keeps the default 10 s connect limit and verifies the peer.
        EXPECT_EQ(client->ConnectTimeout, 10000);
        EXPECT_TRUE(client->VerifyPeer);
        EXPECT_FALSE(client->Connected());
    }
}

TEST(Pop3ConfigCreatePop3, LogHandlersSeeTheSessionWithoutThePassword)
{
    TestServers::TFakePop3Server server;
    POP3TEST_START_FAKE(server, Pop3Test::Script({}));
    const TPop3Config config("shop", "127.0.0.1", "shop", "secret", server.Port(), false, true, false);
    QStringList received, sent;
    // The first handler gets what is received and the second gets what is sent.
    const auto client = config.CreatePop3([&](const QString &text) { received << text; },
                                          [&](const QString &text) { sent << text; });
    client->Connect();
    client->Disconnect();
    EXPECT_TRUE(received.join('\n').contains("+OK fake POP3 ready")); // the greeting, read by libcurl
    EXPECT_TRUE(sent.contains("PASS ********"));
    EXPECT_TRUE(sent.contains("QUIT"));
    EXPECT_FALSE((received + sent).join('\n').contains("secret"));
}

TEST(Pop3ConfigVerifyCertificate, StoredOnlyWhenOffAndReadBack)
{
    Sys::TMemIniFile ini;
    TPop3Config config("shop", "h", "u", "p", 995, true, true, true);
    config.SaveToIni(ini, "A");
    // While VerifyCertificate is true no key is written, and a missing key loads as true.
    EXPECT_FALSE(ini.ValueExists("A", "VerifyCertificate"));
    EXPECT_TRUE(TPop3Config::LoadFromIni(ini, "A").VerifyCertificate);

    config.VerifyCertificate = false;
    config.SaveToIni(ini, "A");
    // Once turned off, it is stored as "0", read back, and carried into the client's VerifyPeer.
    EXPECT_EQ(ini.ReadString("A", "VerifyCertificate", "x"), "0");
    const TPop3Config loaded = TPop3Config::LoadFromIni(ini, "A");
    EXPECT_FALSE(loaded.VerifyCertificate);
    EXPECT_EQ(loaded, config);
    EXPECT_FALSE(config.CreatePop3()->VerifyPeer);

    TPop3Config copy;
    copy.Assign(config);
    EXPECT_FALSE(copy.VerifyCertificate);
    copy.VerifyCertificate = true;
    // The flag counts in equality like every other member.
    EXPECT_NE(copy, config);
    copy.SaveToIni(ini, "A"); // back on: the key goes
    EXPECT_FALSE(ini.ValueExists("A", "VerifyCertificate"));
}
