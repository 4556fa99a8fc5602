/*
 * Speaks POP3 over libcurl in connect-only mode. libcurl opens the connection (TLS for pop3s),
 * then this code sends each command with curl_easy_send and reads the replies with curl_easy_recv.
 * Received bytes collect in FBuffer, with FPos marking the first unread byte. Status lines are
 * read from there, and multi-line replies go through TMultiLineParser, which undoes dot-stuffing
 * and enforces a size cap. Each command sets one overall deadline plus an idle limit, and waits
 * poll in short slices so a stop request is noticed. Any transport failure drops the connection
 * before throwing, so later commands fail as not connected.
 */
#include "quillane/receive/Pop3Client.h"

#include "shared/ServerText.h"

#include <curl/curl.h>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace Pop3 {

namespace {

// A status line still without a newline after this many unread bytes fails in ReadLine.
constexpr qsizetype MaxStatusLine = 64 * 1024;
// Fill compacts FBuffer once more than four of these blocks (256 KiB) have been read past.
constexpr size_t ReceiveBlock = 64 * 1024;
constexpr int WaitSlice = 100; // ms between stop checks

qint64 NowMs()
{
    using namespace std::chrono;
    // A steady clock keeps wall-clock changes from shortening or stretching the time-outs.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void GlobalInit()
{
    static std::once_flag once;
    // curl_global_init runs once per process, however many clients are made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString TrimLineEnd(const char *data, size_t size)
{
    // For example, "+OK ready\r\n" is passed on as "+OK ready".
    while (size > 0 && (data[size - 1] == '\n' || data[size - 1] == '\r'))
        --size;
    return ServerText::Printable(QByteArray(data, qsizetype(size)));
}

// Asked by libcurl while it connects: a non-zero answer ends the connect.
int ProgressCallback(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *client = static_cast<const TPop3Client *>(user);
    // A non-zero return makes curl_easy_perform fail with CURLE_ABORTED_BY_CALLBACK, which
    // OpenConnection turns into EPop3Stopped.
    return client->StopToken.stop_requested() ? 1 : 0;
}

int DebugCallback(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    // Installed only when at least one of the three events is set. Other info types, such as data,
    // are ignored.
    auto *client = static_cast<TPop3Client *>(user);
    switch (type) {
    case CURLINFO_TEXT:
        if (client->OnStatus)
            client->OnStatus(TrimLineEnd(data, size));
        break;
    case CURLINFO_HEADER_IN:
        if (client->OnReceived)
            client->OnReceived(TrimLineEnd(data, size));
        break;
    case CURLINFO_HEADER_OUT:
        if (client->OnSent)
            client->OnSent(TrimLineEnd(data, size));
        break;
    default: break;
    }
    return 0;
}

const QString MsgNotConnected = QStringLiteral("メールサーバーに接続していません。");
const QString MsgClosed = QStringLiteral("メールサーバーとの接続が切断されました。");
const QString MsgTimeout = QStringLiteral("メールサーバーからの応答がタイムアウトしました。");
const QString MsgDeadline = QStringLiteral("メールサーバーからの応答が制限時間内に終わりませんでした。");
const QString MsgStopped = QStringLiteral("メールサーバーとの通信を中断しました。");
const QString MsgBadCredentials =
    QStringLiteral("ユーザーIDまたはパスワードに使用できない文字（改行など）が含まれています。");

} // namespace

// ---- TMultiLineParser ----

TMultiLineParser::TMultiLineParser(QByteArray *Bytes, QStringList *Lines, qint64 MaxSize)
    : FBytes(Bytes), FLines(Lines), FMaxSize(MaxSize)
{}

// A lone "." ends the reply. Otherwise one leading dot is removed, so "..x" becomes ".x". Bytes
// get CRLF line ends, and lines are decoded as Latin-1.
void TMultiLineParser::TakeLine(const char *Line, qsizetype Length)
{
    if (Length > 0 && Line[Length - 1] == '\r')
        --Length;
    if (Length == 1 && Line[0] == '.') {
        FFinished = true;
        return;
    }
    if (Length > 0 && Line[0] == '.') {
        ++Line;
        --Length;
    }
    ++FLineCount;
    if (FBytes) {
        FBytes->append(Line, Length);
        FBytes->append("\r\n", 2);
    }
    if (FLines)
        FLines->append(QString::fromLatin1(Line, Length));
}

// Consumes up to and including each newline and keeps an unfinished line in FPartial across calls.
// It returns the bytes used and stops after the end marker, so what follows belongs to the next
// reply. For example, "ab\r\n.\r\nX" takes "ab", finishes on ".", and returns 7, leaving "X"
// unused.
qsizetype TMultiLineParser::Feed(const char *Data, qsizetype Size)
{
    qsizetype pos = 0;
    while (pos < Size && !FFinished && !FTooLarge) {
        const void *found = std::memchr(Data + pos, '\n', size_t(Size - pos));
        const qsizetype end = found ? static_cast<const char *>(found) - Data + 1 : Size;
        FScanned += end - pos;
        FSize += end - pos;
        // FSize counts line ends and partial lines too. The line that crosses the limit is not
        // taken, and the returned position stops before it.
        if (FSize > FMaxSize) {
            FTooLarge = true;
            return pos;
        }
        if (!found) {
            FPartial.append(Data + pos, end - pos);
        } else if (FPartial.isEmpty()) {
            TakeLine(Data + pos, end - pos - 1);
        } else {
            FPartial.append(Data + pos, end - pos - 1);
            TakeLine(FPartial.constData(), FPartial.size());
            FPartial.clear();
        }
        pos = end;
    }
    return pos;
}

// ---- TPop3Client ----

TPop3Client::TPop3Client()
{
    GlobalInit();
}

TPop3Client::~TPop3Client()
{
    // Only drops the connection; no QUIT is sent.
    Drop();
}

// A CR, LF or NUL in USER or PASS would split the command line sent in Login, so Connect refuses
// such credentials before opening anything.
bool TPop3Client::HasLineBreak(const QString &text)
{
    for (QChar c : text)
        if (c == u'\r' || c == u'\n' || c == u'\0')
            return true;
    return false;
}

void TPop3Client::Status(const QString &text)
{
    if (OnStatus)
        OnStatus(text);
}

void TPop3Client::CheckConnected() const
{
    if (!FCurl)
        throw EPop3Error(MsgNotConnected);
}

void TPop3Client::Fail(const QString &message)
{
    // Dropping before throwing leaves no half-read reply behind for a later command to mistake for
    // its own.
    Drop();
    throw EPop3Error(message);
}

void TPop3Client::Drop()
{
    // Drop can be called repeatedly. Clearing the buffer keeps old bytes from reaching a later
    // connection.
    if (!FCurl)
        return;
    // Shut the socket first: libcurl must not send a QUIT of its own when it cleans up.
    if (FSocket != -1)
        ::shutdown(int(FSocket), SHUT_RDWR);
    curl_easy_cleanup(static_cast<CURL *>(FCurl));
    curl_url_cleanup(static_cast<CURLU *>(FUrl));
    FCurl = nullptr;
    FUrl = nullptr;
    FSocket = -1;
    FBuffer.clear();
    FPos = 0;
}

void TPop3Client::Connect()
{
    if (FCurl)
        throw EPop3Error(QStringLiteral("メールサーバーにすでに接続しています。"));
    if (HasLineBreak(Username) || HasLineBreak(Password))
        throw EPop3Error(MsgBadCredentials);
    OpenConnection();
    Login();
}

void TPop3Client::OpenConnection()
{
    CURLU *url = curl_url();
    CURL *curl = curl_easy_init();
    // If either handle could not be made, both are cleaned up and nothing is stored in the
    // members.
    if (!url || !curl) {
        curl_url_cleanup(url);
        curl_easy_cleanup(curl);
        throw EPop3Error(QStringLiteral("メールサーバーへの接続を準備できませんでした。"));
    }
    FCurl = curl;
    FUrl = url;
    // The zero fill lets the error report below tell whether libcurl wrote any text. The buffer is
    // a member because libcurl writes into it for the handle's lifetime.
    FErrorText = QByteArray(CURL_ERROR_SIZE + 1, '\0');

    const QByteArray scheme = UseImplicitTls ? "pop3s" : "pop3";
    const QByteArray host = Host.toUtf8();
    const QByteArray port = QByteArray::number(Port);
    if (curl_url_set(url, CURLUPART_SCHEME, scheme.constData(), 0) != CURLUE_OK ||
        curl_url_set(url, CURLUPART_HOST, host.constData(), 0) != CURLUE_OK ||
        curl_url_set(url, CURLUPART_PORT, port.constData(), 0) != CURLUE_OK)
        Fail(QStringLiteral("メールサーバーのホスト名またはポート番号が正しくありません。(%1:%2)").arg(Host).arg(Port));

    curl_easy_setopt(curl, CURLOPT_CURLU, url);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
    // With CONNECT_ONLY, perform stops once the connection is set up, leaving the socket to
    // curl_easy_send and curl_easy_recv.
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectTimeout));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, FErrorText.data());
    // VerifyPeer false turns off both the certificate check and the host-name check.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, VerifyPeer ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, VerifyPeer ? 2L : 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // The progress callback, and with it the stop check while connecting, is only called when
    // NOPROGRESS is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (!CaFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, CaFile.toLocal8Bit().constData());
    if (OnStatus || OnReceived || OnSent) {
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, DebugCallback);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    }

    Status(QStringLiteral("Connecting to %1:%2.").arg(Host).arg(Port));
    const CURLcode rc = curl_easy_perform(curl);
    // Any failure after a stop request counts as stopped, not as a connect error.
    if (rc == CURLE_ABORTED_BY_CALLBACK || (rc != CURLE_OK && StopToken.stop_requested())) {
        Drop();
        throw EPop3Stopped(MsgStopped);
    }
    if (rc != CURLE_OK) {
        // libcurl's own error text is preferred, and the generic text for the code is the
        // fallback.
        const QString detail = FErrorText.constData()[0] ? ServerText::Printable(QByteArray(FErrorText.constData()))
                                                         : QString::fromUtf8(curl_easy_strerror(rc));
        Fail(QStringLiteral("メールサーバーに接続できませんでした。(%1)").arg(detail));
    }
    curl_socket_t socket = CURL_SOCKET_BAD;
    // This socket is what WaitSocket polls and Drop shuts down.
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        Fail(MsgClosed);
    FSocket = socket;
    // From here on no debug output: the commands are logged by this class, the password masked.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    Status(QStringLiteral("Connected."));
}

void TPop3Client::Login()
{
    // The reply is copied before DisconnectQuietly, because QUIT's reply overwrites FLastReply.
    SendLine("USER " + Username.toUtf8(), {}, CommandTimeout);
    if (!ReadStatus()) {
        const QString reply = FLastReply;
        DisconnectQuietly();
        throw EPop3ReplyError(QStringLiteral("ログインに失敗しました。(%1)").arg(reply));
    }
    // The password goes to the server but only the masked form goes to OnSent.
    SendLine("PASS " + Password.toUtf8(), "PASS ********", CommandTimeout);
    if (!ReadStatus()) {
        const QString reply = FLastReply;
        DisconnectQuietly();
        throw EPop3ReplyError(QStringLiteral("ログインに失敗しました。(%1)").arg(reply));
    }
}

void TPop3Client::SendLine(const QByteArray &line, const QByteArray &logged, int timeout)
{
    CheckConnected();
    if (OnSent)
        OnSent(QString::fromUtf8(logged.isEmpty() ? line : logged));
    // The whole command, its answer included, must end by this time whatever arrives meanwhile.
    FLastActivity = NowMs();
    // FDeadline covers the whole command including its reply, while ReadTimeout limits each
    // silence between bytes.
    FDeadline = FLastActivity + timeout;
    const QByteArray data = line + "\r\n";
    CURL *curl = static_cast<CURL *>(FCurl);
    qsizetype sent = 0;
    // curl_easy_send may take only part of the data or answer CURLE_AGAIN, so the rest is sent
    // once the socket is writable.
    while (sent < data.size()) {
        size_t n = 0;
        const CURLcode rc = curl_easy_send(curl, data.constData() + sent, size_t(data.size() - sent), &n);
        if (rc == CURLE_OK) {
            sent += qsizetype(n);
            FLastActivity = NowMs();
            continue;
        }
        if (rc != CURLE_AGAIN)
            Fail(MsgClosed);
        WaitSocket(POLLOUT);
    }
}

void TPop3Client::WaitSocket(short events)
{
    for (;;) {
        const qint64 now = NowMs();
        if (now >= FDeadline)
            Fail(MsgDeadline);
        if (now >= FLastActivity + ReadTimeout)
            Fail(MsgTimeout);
        // For example, with a deadline 30000 ms away, ReadTimeout 10000 and 5000 ms since the last
        // activity, 5000 ms are left. poll still waits at most 100 ms before checking the stop
        // request.
        const qint64 left = std::min(FDeadline, FLastActivity + qint64(ReadTimeout)) - now;
        pollfd fd{int(FSocket), events, 0};
        const int r = ::poll(&fd, 1, int(std::min<qint64>(left, WaitSlice)));
        if (r > 0)
            return;
        // A time-out of the slice or an EINTR only loops back for the checks above.
        if (r < 0 && errno != EINTR)
            Fail(MsgClosed);
        if (StopToken.stop_requested()) {
            Drop();
            throw EPop3Stopped(MsgStopped);
        }
    }
}

qsizetype TPop3Client::Receive(char *block, qsizetype capacity)
{
    CheckConnected();
    CURL *curl = static_cast<CURL *>(FCurl);
    for (;;) {
        // Read first: TLS may hold decrypted data the socket no longer shows.
        size_t n = 0;
        // curl_easy_recv is called before any poll, so TLS data already decrypted inside libcurl
        // is not left waiting for a socket event.
        const CURLcode rc = curl_easy_recv(curl, block, size_t(capacity), &n);
        if (rc == CURLE_OK) {
            // A successful read of zero bytes means the server closed the connection.
            if (n == 0)
                Fail(MsgClosed);
            FLastActivity = NowMs();
            return qsizetype(n);
        }
        if (rc != CURLE_AGAIN)
            Fail(MsgClosed);
        WaitSocket(POLLIN);
    }
}

void TPop3Client::Fill()
{
    // Everything read resets the buffer. Otherwise, once more than 256 KiB is consumed, the
    // consumed front is removed so the buffer cannot grow without bound.
    if (FPos >= FBuffer.size()) {
        FBuffer.clear();
        FPos = 0;
    } else if (FPos > qsizetype(4 * ReceiveBlock)) {
        FBuffer.remove(0, FPos);
        FPos = 0;
    }
    char block[ReceiveBlock];
    const qsizetype n = Receive(block, qsizetype(sizeof block));
    FBuffer.append(block, n);
}

QByteArray TPop3Client::ReadLine()
{
    // searchFrom skips bytes already scanned. It is recomputed from FPos after Fill, because Fill
    // may have moved the unread data to the front and set FPos to 0.
    qsizetype searchFrom = FPos;
    for (;;) {
        const qsizetype nl = FBuffer.indexOf('\n', searchFrom);
        if (nl >= 0) {
            qsizetype end = nl;
            // Only a CR right before the LF is removed, and only when it lies within this line.
            if (end > FPos && FBuffer.at(end - 1) == '\r')
                --end;
            QByteArray line = FBuffer.mid(FPos, end - FPos);
            FPos = nl + 1;
            return line;
        }
        if (FBuffer.size() - FPos > MaxStatusLine)
            Fail(QStringLiteral("メールサーバーの応答が長すぎます。"));
        const qsizetype scanned = FBuffer.size() - FPos;
        Fill(); // may move the unread data to the front
        searchFrom = FPos + scanned;
    }
}

bool TPop3Client::ReadStatus()
{
    const QByteArray line = ReadLine();
    // FLastReply keeps the printable status line for callers' error messages.
    FLastReply = ServerText::Printable(line);
    if (OnReceived)
        OnReceived(FLastReply);
    // A reply that is neither +OK nor -ERR drops the connection. Fail throws, so nothing is
    // returned after it.
    if (line.startsWith("+OK"))
        return true;
    if (line.startsWith("-ERR"))
        return false;
    Fail(QStringLiteral("メールサーバーの応答が正しくありません。(%1)").arg(ServerText::Summary(FLastReply)));
}

void TPop3Client::ReadMultiLine(TMultiLineParser &parser)
{
    // What the status line's read brought along first, then block after block.
    if (FPos < FBuffer.size()) {
        // The status line's read may already hold part of the body, and the parser takes that part
        // first.
        FPos += parser.Feed(FBuffer.constData() + FPos, FBuffer.size() - FPos);
        if (OnWork)
            OnWork(parser.Size());
    }
    char block[ReceiveBlock];
    while (!parser.Finished() && !parser.TooLarge()) {
        const qsizetype n = Receive(block, qsizetype(sizeof block));
        const qsizetype used = parser.Feed(block, n);
        // Bytes after the end marker belong to the next reply and go back to FBuffer. All earlier
        // buffered bytes were consumed by then.
        if (parser.Finished() && used < n)
            FBuffer.append(block + used, n - used);
        if (OnWork)
            OnWork(parser.Size());
    }
    if (parser.TooLarge()) {
        // The rest cannot be told from what follows without reading it all: give up the connection.
        Drop();
        throw EPop3TooLarge(
            QStringLiteral("メールサーバーの応答が大きすぎます。(%1 バイトを超えています)").arg(MaxMessageSize));
    }
    if (OnReceived)
        OnReceived(QStringLiteral("(%1 行, %2 バイト)").arg(parser.LineCount()).arg(parser.Size()));
}

int TPop3Client::CheckMessages()
{
    SendLine("STAT", {}, CommandTimeout);
    if (!ReadStatus())
        throw EPop3ReplyError(QStringLiteral("メールの数を取得できませんでした。(%1)").arg(FLastReply));
    // For example, "+OK 5 1234" splits into "+OK", "5" and "1234", giving 5. A missing,
    // non-numeric or negative count drops the connection.
    const QList<QByteArray> words = FLastReply.toLatin1().simplified().split(' ');
    bool ok = false;
    const int count = words.size() >= 2 ? words.at(1).toInt(&ok) : 0;
    if (!ok || count < 0)
        Fail(QStringLiteral("メールサーバーの応答が正しくありません。(%1)").arg(ServerText::Summary(FLastReply)));
    return count;
}

bool TPop3Client::UidlAll(QStringList &lines)
{
    SendLine("UIDL", {}, CommandTimeout);
    if (!ReadStatus())
        return false;
    // The UIDL listing has the same size cap as a message. A -ERR returns false with the
    // connection kept.
    TMultiLineParser parser(nullptr, &lines, MaxMessageSize);
    ReadMultiLine(parser);
    return true;
}

bool TPop3Client::Retrieve(int number, QByteArray &message)
{
    // RetrieveTimeout bounds the whole transfer. The message is appended to whatever `message`
    // holds.
    SendLine("RETR " + QByteArray::number(number), {}, RetrieveTimeout);
    if (!ReadStatus())
        return false;
    TMultiLineParser parser(&message, nullptr, MaxMessageSize);
    ReadMultiLine(parser);
    return true;
}

bool TPop3Client::Delete(int number)
{
    SendLine("DELE " + QByteArray::number(number), {}, CommandTimeout);
    // A -ERR returns false and the connection stays usable, which lets DeleteMarked retry.
    return ReadStatus();
}

void TPop3Client::DisconnectQuietly()
{
    // When Disconnect throws, it has already dropped the connection, so nothing is left open.
    try {
        Disconnect();
    } catch (const Exception &) {
    }
}

QString TPop3Client::Disconnect()
{
    if (!FCurl)
        return {};
    Status(QStringLiteral("Disconnecting."));
    QString reply;
    try {
        SendLine("QUIT", {}, CommandTimeout);
        // The QUIT reply is returned whether it is +OK or -ERR. A transport failure drops the
        // connection and rethrows.
        ReadStatus();
        reply = FLastReply;
    } catch (...) {
        Drop();
        throw;
    }
    // Drop shuts the socket first, so libcurl's cleanup sends no second QUIT.
    Drop();
    Status(QStringLiteral("Disconnected."));
    return reply;
}

} // namespace Pop3
