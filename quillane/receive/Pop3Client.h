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
#include <stop_token>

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

// A stop was requested while the client waited; the connection has been dropped.
class EPop3Stopped : public EPop3Error
{
public:
    using EPop3Error::EPop3Error;
};

// A multi-line answer grew past the size limit; the connection has been dropped.
class EPop3TooLarge : public EPop3Error
{
public:
    using EPop3Error::EPop3Error;
};

// Takes a multi-line answer as its bytes arrive: lines end with LF (a CR before it is dropped),
// a leading dot is removed, the line holding a single dot ends the answer. Each byte is searched
// for a line end once, however the answer is cut into pieces.
class TMultiLineParser
{
public:
    // Bytes: every line gets CR LF. Lines: every line as Latin-1 text. Either may be null.
    TMultiLineParser(QByteArray *Bytes, QStringList *Lines, qint64 MaxSize);

    // Takes bytes; returns how many it used, fewer than Size only when the closing line came
    // (the rest belongs to what follows) or the answer grew past MaxSize (TooLarge()).
    qsizetype Feed(const char *Data, qsizetype Size);

    bool Finished() const { return FFinished; }
    bool TooLarge() const { return FTooLarge; }
    // Bytes of the answer taken so far, line ends and the closing line included.
    qint64 Size() const { return FSize; }
    qint64 LineCount() const { return FLineCount; }
    // Bytes searched for a line end so far.
    qint64 BytesScanned() const { return FScanned; }

private:
    void TakeLine(const char *Line, qsizetype Length);

    QByteArray *FBytes;
    QStringList *FLines;
    qint64 FMaxSize;
    QByteArray FPartial; // the unfinished line
    qint64 FSize = 0;
    qint64 FLineCount = 0;
    qint64 FScanned = 0;
    bool FFinished = false;
    bool FTooLarge = false;
};

class TPop3Client
{
public:
    // Text of one block of protocol data (sent commands show "PASS ********"; server text made
    // printable; a multi-line answer as a summary of its size).
    using TLogDataEvent = std::function<void(const QString &)>;
    // A status text of the connection (resolving, connecting, TLS, disconnecting, ...).
    using TStatusEvent = std::function<void(const QString &)>;
    // Bytes received so far by the running command.
    using TWorkEvent = std::function<void(qint64)>;

    static constexpr int DefaultConnectTimeout = 10000;   // ms
    static constexpr int DefaultReadTimeout = 60000;      // ms
    static constexpr int DefaultCommandTimeout = 120000;  // ms
    static constexpr int DefaultRetrieveTimeout = 300000; // ms
    static constexpr qint64 DefaultMaxMessageSize = 64 * 1024 * 1024;

    QString Host;
    int Port = 110;
    QString Username;
    QString Password;
    bool UseImplicitTls = false;
    int ConnectTimeout = DefaultConnectTimeout;    // ms, name lookup to greeting
    int ReadTimeout = DefaultReadTimeout;          // ms the server may stay silent
    int CommandTimeout = DefaultCommandTimeout;    // ms for one command and its whole answer
    int RetrieveTimeout = DefaultRetrieveTimeout;  // ms for RETR and the whole message
    qint64 MaxMessageSize = DefaultMaxMessageSize; // bytes of one multi-line answer (a message, the UIDL listing)
    bool VerifyPeer = true;                        // check the server's certificate and name
    QString CaFile;                                // certificates trusted; empty: the system's store
    // Checked while the client waits for the server (every 100 ms of silence, and by the connect):
    // a stop drops the connection and raises EPop3Stopped.
    std::stop_token StopToken;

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
    // false when the server refuses. EPop3TooLarge past MaxMessageSize.
    bool Retrieve(int number, QByteArray &message);
    // DELE: true when the server answered "+OK".
    bool Delete(int number);
    // QUIT when connected: sends it, reads the reply and closes. Returns the reply line.
    QString Disconnect();
    // Closes without telling the server (nothing marked for deletion is removed).
    void Drop();

    // The last status line the server sent, made printable.
    const QString &LastReply() const { return FLastReply; }

    // True when the text holds CR, LF or NUL, which would end or cut a command line.
    static bool HasLineBreak(const QString &text);

private:
    void Status(const QString &text);
    void OpenConnection();
    void Login();
    void DisconnectQuietly();
    void SendLine(const QByteArray &line, const QByteArray &logged, int timeout);
    QByteArray ReadLine();
    bool ReadStatus(); // true for "+OK"
    void ReadMultiLine(TMultiLineParser &parser);
    qsizetype Receive(char *block, qsizetype capacity);
    void Fill();
    void WaitSocket(short events);
    [[noreturn]] void Fail(const QString &message);
    void CheckConnected() const;

    void *FCurl = nullptr;  // CURL *
    void *FUrl = nullptr;   // CURLU *
    long long FSocket = -1; // curl_socket_t
    QByteArray FBuffer;
    qsizetype FPos = 0;
    qint64 FDeadline = 0;     // the running command's end
    qint64 FLastActivity = 0; // when bytes last moved
    QString FLastReply;
    QByteArray FErrorText;
};

} // namespace Pop3
