#pragma once
// One POP3 or POP3S connection: libcurl makes the connection (name lookup, connect time-out,
// implicit TLS, greeting) in CONNECT_ONLY mode and is never given the credentials; the commands
// (USER, PASS, STAT, UIDL, RETR, DELE, QUIT) are sent and read by this class on that one
// connection, so a refused command never makes the library reconnect or quit behind our back.

#include "shared/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace Pop3 {

// Connection, time-out, lost connection, TLS failure, a reply that does not follow the protocol.
class EPop3Error : public Exception
{
public:
    using Exception::Exception;
};

// The server answered "-ERR" where the session cannot go on (login, STAT).
class EPop3ReplyError : public EPop3Error
{
public:
    using EPop3Error::EPop3Error;
};

class TPop3Client
{
public:
    // Text of one block of protocol data (sent commands show "PASS ********").
    using TLogDataEvent = std::function<void(const QString &)>;
    // A status text of the connection (resolving, connecting, TLS, disconnecting, ...).
    using TStatusEvent = std::function<void(const QString &)>;
    // Bytes received so far by the running command.
    using TWorkEvent = std::function<void(qint64)>;

    static constexpr int DefaultConnectTimeout = 10000; // ms
    static constexpr int DefaultReadTimeout = 60000;    // ms

    QString Host;
    int Port = 110;
    QString Username;
    QString Password;
    bool UseImplicitTls = false;
    int ConnectTimeout = DefaultConnectTimeout; // ms, name lookup to greeting
    int ReadTimeout = DefaultReadTimeout;       // ms a reply may keep us waiting
    bool VerifyPeer = true;                     // check the server's certificate and name
    QString CaFile;                             // certificates trusted; empty: the system's store

    TLogDataEvent OnReceived;
    TLogDataEvent OnSent;
    TStatusEvent OnStatus;
    TWorkEvent OnWork;

    TPop3Client();
    ~TPop3Client(); // drops the connection without QUIT
    TPop3Client(const TPop3Client &) = delete;
    TPop3Client &operator=(const TPop3Client &) = delete;

    // Connects, reads the greeting and logs in with USER and PASS.
    void Connect();
    bool Connected() const { return FCurl != nullptr; }

    // STAT: the number of messages.
    int CheckMessages();
    // UIDL for all messages: the listing's lines; false when the server refuses.
    bool UidlAll(QStringList &lines);
    // RETR: appends the message (CR LF line ends, dot-stuffing undone, no closing dot line);
    // false when the server refuses.
    bool Retrieve(int number, QByteArray &message);
    // DELE: true when the server answered "+OK".
    bool Delete(int number);
    // QUIT when connected: sends it, reads the reply and closes. Returns the reply line.
    QString Disconnect();
    // Closes without telling the server (nothing marked for deletion is removed).
    void Drop();

    // The last status line the server sent.
    const QString &LastReply() const { return FLastReply; }

    // True when the text holds CR, LF or NUL, which would end or cut a command line.
    static bool HasLineBreak(const QString &text);

private:
    void Status(const QString &text);
    void DisconnectQuietly();
    void SendLine(const QByteArray &line, const QByteArray &logged);
    QByteArray ReadLine();
    bool ReadStatus(); // true for "+OK"
    void ReadMultiLine(QByteArray &out, bool unstuffToLines, QStringList *lines);
    void Fill();
    void WaitSocket(short events, qint64 deadline);
    [[noreturn]] void Fail(const QString &message);
    void CheckConnected() const;

    void *FCurl = nullptr;  // CURL *
    void *FUrl = nullptr;   // CURLU *
    long long FSocket = -1; // curl_socket_t
    QByteArray FBuffer;
    qsizetype FPos = 0;
    QString FLastReply;
    QByteArray FErrorText;
};

} // namespace Pop3
