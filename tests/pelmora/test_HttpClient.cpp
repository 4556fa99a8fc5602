/*
 * Tests the HTTP client against a local fixture server. The server answers from JSON route
 * descriptions, giving each route's answers in turn, and it records every request it gets. The
 * tests cover how text is decoded, with the header first, then the meta tag, then detection. They
 * also cover the default headers, cookies kept per client, errors raised for non-success status
 * with no redirect followed, refused schemes and connection failures. Further tests cover
 * cancelling through a std::stop_token, limits on body size and total time, and cleaning control
 * characters out of the status line.
 */
#include "tests/common/QtPrinters.h"
#include "pelmora/HttpClient.h"
#include "tests/servers/http/HttpFixtureServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stop_token>
#include <thread>

using Http::EHttpAborted;
using Http::EHttpError;
using Http::THttpClient;
using TestServers::THttpFixtureServer;

namespace {

const QString kFixtures = QStringLiteral(RONDEL_FIXTURES_DIR "/pelmora/http");

// The server takes its configuration as an object with a routes member that maps each path to an
// array of answers.
QJsonObject Routes(const QJsonObject &routes) { return QJsonObject{{QStringLiteral("routes"), routes}}; }

struct DecodeCase
{
    const char *name;
    const char *encoding;    // how the server sends the fixture
    const char *contentType; // the header ("" for none)
    const char *file;
    const char *expected;    // a text the decoded page holds
};

void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.name; }

// The server re-encodes each fixture before sending it. HeaderWinsOverMeta sends
// search_page2.html, whose meta charset drives the ShiftJis case, as UTF-8 with a UTF-8 header, so
// the meta tag must be ignored there.
const DecodeCase kDecodeCases[] = {
    {"EucJpByHeader", "euc_jp", "text/html; charset=EUC-JP", "search_page1.html", "【送料無料】りんご 5kg"},
    {"ShiftJisByMetaCharset", "cp932", "text/html", "search_page2.html", "なし ①"},
    {"EucJpByHttpEquivMeta", "euc_jp", "", "search_page1.html", "蜜入り"},
    {"Utf8ByDetector", "utf-8", "text/plain", "feed_rss2.xml", "RSS 2.0 の部屋"},
    {"HeaderWinsOverMeta", "utf-8", "text/html; charset=utf-8", "search_page2.html", "Cの店"},
};

class HttpDecodeTest : public testing::TestWithParam<DecodeCase>
{
};

} // namespace

TEST_P(HttpDecodeTest, BodyTextFollowsHeaderThenMetaThenDetector)
{
    const DecodeCase &c = GetParam();
    THttpFixtureServer server(kFixtures);
    QJsonObject answer = THttpFixtureServer::Answer(QString::fromUtf8(c.file), QString::fromUtf8(c.encoding),
                                                    QString::fromUtf8(c.contentType));
    START_HTTP_FIXTURE_SERVER(server, Routes({{QStringLiteral("/page"), QJsonArray{answer}}}));
    THttpClient client;
    const QString text = client.GetText(server.BaseUrl() + QStringLiteral("/page"));
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.expected))) << text.left(400).toStdString();
    // A U+FFFD replacement character would show that some bytes were decoded with the wrong
    // charset.
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
}

INSTANTIATE_TEST_SUITE_P(HttpClient, HttpDecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase> &info) { return std::string(info.param.name); });

// The first answer sets the cookie Rz, and the second request must send it back. The server
// records both requests, which lets the headers and cookies be checked.
TEST(HttpClient, SendsTheHeadersAndKeepsCookiesBetweenRequests)
{
    THttpFixtureServer server(kFixtures);
    QJsonObject first = THttpFixtureServer::Body(QStringLiteral("one"));
    first.insert(QStringLiteral("set_cookie"), QStringLiteral("Rz=abc123; Path=/"));
    START_HTTP_FIXTURE_SERVER(server, Routes({{QStringLiteral("/a"), QJsonArray{first, THttpFixtureServer::Body(QStringLiteral("two"))}}}));
    THttpClient client;
    EXPECT_EQ(client.GetText(server.BaseUrl() + QStringLiteral("/a")), QStringLiteral("one"));
    EXPECT_EQ(client.GetText(server.BaseUrl() + QStringLiteral("/a")), QStringLiteral("two"));
    const QList<QJsonObject> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2);
    const QJsonObject headers = requests[0].value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(headers.value(QStringLiteral("User-Agent")).toString(), QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    EXPECT_EQ(headers.value(QStringLiteral("Accept")).toString(),
              QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    EXPECT_EQ(requests[0].value(QStringLiteral("cookie")).toString(), QString());
    EXPECT_EQ(requests[1].value(QStringLiteral("cookie")).toString(), QStringLiteral("Rz=abc123"));

    // A second client starts without the first one's cookies.
    THttpClient other;
    other.GetText(server.BaseUrl() + QStringLiteral("/a"));
    EXPECT_EQ(server.Requests().value(2).value(QStringLiteral("cookie")).toString(), QString());
}

// Both 500 and 302 raise EHttpError carrying the status. The server saw only /fail and /moved,
// which proves the Location header was not followed.
TEST(HttpClient, NonSuccessStatusRaisesAndRedirectsAreNotFollowed)
{
    THttpFixtureServer server(kFixtures);
    QJsonObject redirect = THttpFixtureServer::Body(QString(), 302);
    redirect.insert(QStringLiteral("headers"), QJsonObject{{QStringLiteral("Location"), QStringLiteral("/target")}});
    START_HTTP_FIXTURE_SERVER(server, Routes({{QStringLiteral("/fail"), QJsonArray{THttpFixtureServer::Body(QStringLiteral("oops"), 500)}},
                                              {QStringLiteral("/moved"), QJsonArray{redirect}},
                                              {QStringLiteral("/target"), QJsonArray{THttpFixtureServer::Body(QStringLiteral("t"))}}}));
    THttpClient client;
    try {
        client.Get(server.BaseUrl() + QStringLiteral("/fail"));
        FAIL() << "no exception";
    } catch (const EHttpError &e) {
        EXPECT_EQ(e.Status(), 500);
        EXPECT_EQ(e.Message(), QStringLiteral("HTTP/1.1 500 Internal Server Error"));
    }
    try {
        client.Get(server.BaseUrl() + QStringLiteral("/moved"));
        FAIL() << "no exception";
    } catch (const EHttpError &e) {
        EXPECT_EQ(e.Status(), 302);
    }
    EXPECT_EQ(server.RequestPaths(), QStringList({QStringLiteral("/fail"), QStringLiteral("/moved")}));
    // The handle stays usable after failures.
    EXPECT_EQ(client.GetText(server.BaseUrl() + QStringLiteral("/target")), QStringLiteral("t"));
}

// The file and ftp schemes are refused. Binding port 0 on loopback lets the kernel pick a free
// port, which getsockname reads back. After the close, nothing listens there, so the connection
// fails with status 0.
TEST(HttpClient, RefusesOtherSchemesAndReportsConnectionFailures)
{
    THttpClient client;
    EXPECT_THROW(client.Get(QStringLiteral("file:///etc/passwd")), EHttpError);
    EXPECT_THROW(client.Get(QStringLiteral("ftp://127.0.0.1/x")), EHttpError);
    // A port that was free a moment ago: nobody listens.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    ::close(probe);
    try {
        client.Get(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        FAIL() << "no exception";
    } catch (const EHttpError &e) {
        EXPECT_EQ(e.Status(), 0);
        EXPECT_FALSE(e.Message().isEmpty());
    }
}

// The server holds its answer for 4 s, and the stop comes after 100 ms, so Get must throw
// EHttpAborted in under 3 s. While the stop stays requested, a later Get throws without sending,
// so the server sees only one request.
TEST(HttpClient, StopAbortsATransferInProgress)
{
    THttpFixtureServer server(kFixtures);
    QJsonObject slow = THttpFixtureServer::Body(QStringLiteral("late"));
    slow.insert(QStringLiteral("delay_ms"), 4000);
    START_HTTP_FIXTURE_SERVER(server, Routes({{QStringLiteral("/slow"), QJsonArray{slow}}}));
    std::stop_source stop;
    THttpClient client;
    client.SetStopToken(stop.get_token());
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(client.Get(server.BaseUrl() + QStringLiteral("/slow")), EHttpAborted);
    stopper.join();
    EXPECT_LT(timer.elapsed(), 3000);
    // While the stop stays requested nothing is sent.
    EXPECT_THROW(client.Get(server.BaseUrl() + QStringLiteral("/slow")), EHttpAborted);
    EXPECT_EQ(server.Requests().size(), 1);
}

// The answer dribbles for ten seconds; the stop comes once the server has the request.
TEST(HttpClient, StopEndsADribblingTransfer)
{
    // Forty bytes at 250 ms each take ten seconds. The stopper polls up to 200 times at 50 ms, at
    // most 10 s, until the server has recorded the request.
    THttpFixtureServer server(kFixtures);
    QJsonObject drip = THttpFixtureServer::Body(QString(40, u'x'));
    drip.insert(QStringLiteral("dribble_ms"), 250);
    START_HTTP_FIXTURE_SERVER(server, Routes({{QStringLiteral("/drip"), QJsonArray{drip}}}));
    std::stop_source source;
    THttpClient client;
    client.SetStopToken(source.get_token());
    std::thread stopper([&] {
        for (int i = 0; i < 200 && server.Requests().isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        source.request_stop();
    });
    EXPECT_THROW(client.Get(server.BaseUrl() + QStringLiteral("/drip")), EHttpAborted);
    stopper.join();
    // The stop stays: nothing more is sent.
    EXPECT_THROW(client.Get(server.BaseUrl() + QStringLiteral("/drip")), EHttpAborted);
    EXPECT_EQ(server.Requests().size(), 1);
}

namespace {

struct LimitCase
{
    const char *name;
    QJsonObject answer;
    // maxBody and totalMs are passed to SetMaxBodySize and SetTotalTimeout, the second in
    // milliseconds.
    qint64 maxBody;
    int totalMs;
    const char *lead; // the message starts with this
};

void PrintTo(const LimitCase &c, std::ostream *os) { *os << c.name; }

// The server streams that many bytes, with or without a Content-Length header.
QJsonObject Stream(qint64 bytes, bool withLength)
{
    return QJsonObject{{QStringLiteral("stream_bytes"), bytes}, {QStringLiteral("stream_length"), withLength}};
}

// The body is sent one byte at a time with pauseMs between bytes.
QJsonObject Dribble(const QString &body, int pauseMs)
{
    QJsonObject answer = THttpFixtureServer::Body(body);
    answer.insert(QStringLiteral("dribble_ms"), pauseMs);
    return answer;
}

class HttpLimitTest : public testing::TestWithParam<LimitCase>
{
};

} // namespace

TEST_P(HttpLimitTest, RequestFailsWithAClearMessage)
{
    const LimitCase &c = GetParam();
    THttpFixtureServer server(kFixtures);
    START_HTTP_FIXTURE_SERVER(server, Routes({{QStringLiteral("/x"), QJsonArray{c.answer}}}));
    THttpClient client;
    client.SetMaxBodySize(c.maxBody);
    client.SetTotalTimeout(c.totalMs);
    // EHttpAborted is caught before EHttpError, so a limit that is wrongly reported as a stop
    // fails the test. A real limit failure must carry status 0 and the expected leading words.
    try {
        client.Get(server.BaseUrl() + QStringLiteral("/x"));
        FAIL() << "no exception";
    } catch (const EHttpAborted &) {
        FAIL() << "reported as a stop";
    } catch (const EHttpError &e) {
        EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.lead))) << e.Message().toStdString();
        EXPECT_EQ(e.Status(), 0);
    }
}

// The server sends 8 MiB, or 30 bytes at one per 300 ms (fast enough for the low-speed limit, 9 s
// in all); the client allows 1 MiB and 1.5 s.
INSTANTIATE_TEST_SUITE_P(
    HttpClient, HttpLimitTest,
    testing::Values(LimitCase{"EndlessBodyWithoutLength", Stream(8 << 20, false), 1 << 20, 120000, "応答が大きすぎます。"},
                    LimitCase{"AnnouncedBodyTooLarge", Stream(8 << 20, true), 1 << 20, 120000, "応答が大きすぎます。"},
                    LimitCase{"BodyDribblesPastTheDeadline", Dribble(QString(30, u'd'), 300), 1 << 20, 1500,
                              "タイムアウトしました。"}),
    [](const testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.name); });

// Exactly 1 MiB with no length header is accepted, so a body equal to the limit still counts as
// within it.
TEST(HttpClient, BodyUpToTheLimitIsRead)
{
    THttpFixtureServer server(kFixtures);
    START_HTTP_FIXTURE_SERVER(server, Routes({{QStringLiteral("/x"), QJsonArray{Stream(1 << 20, false)}}}));
    THttpClient client;
    client.SetMaxBodySize(1 << 20);
    EXPECT_EQ(client.Get(server.BaseUrl() + QStringLiteral("/x")).size(), 1 << 20);
}

// Uses the same free-port probe, and the message must begin with the fixed connection-failure
// words followed by "(".
TEST(HttpClient, TransportFailureLeadsWithJapaneseWords)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    ::close(probe);
    THttpClient client;
    try {
        client.Get(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        FAIL() << "no exception";
    } catch (const EHttpError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("サーバーに接続できません。("))) << e.Message().toStdString();
    }
}

TEST(HttpClient, StatusLineIsMadePrintable)
{
    // A reason phrase with ESC and BEL, as a hostile server may send it.
    THttpFixtureServer server(kFixtures);
    QJsonObject answer = THttpFixtureServer::Body(QStringLiteral("x"), 503);
    answer.insert(QStringLiteral("reason"), QStringLiteral("Busy \u001b[2J\u0007now"));
    START_HTTP_FIXTURE_SERVER(server, Routes({{QStringLiteral("/x"), QJsonArray{answer}}}));
    THttpClient client;
    try {
        client.Get(server.BaseUrl() + QStringLiteral("/x"));
        FAIL() << "no exception";
    } catch (const EHttpError &e) {
        EXPECT_EQ(e.Status(), 503);
        EXPECT_EQ(e.Message(), QStringLiteral("HTTP/1.1 503 Busy ?[2J?now"));
    }
}
