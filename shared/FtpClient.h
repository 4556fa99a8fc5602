#pragma once
// TFtpClient: one FTP control connection over libcurl.
//
// Credentials reach libcurl only as user name and password options, never inside a URL; no proxy of
// the environment applies. Every operation of one client runs over the same control connection.

#include "shared/DateTime.h"
#include "shared/Exceptions.h"
#include "shared/FtpListing.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

namespace FTP {

// Every failure of the FTP client.
class EFtpError : public Exception
{
public:
    using Exception::Exception;
};

// The connection could not be made, broke or timed out.
class EFtpSocketError : public EFtpError
{
public:
    using EFtpError::EFtpError;
};

// The server refused a command (log-in, folder change, transfer, rename, ...).
class EFtpReplyError : public EFtpError
{
public:
    using EFtpError::EFtpError;
};

// The caller asked to stop while an operation ran.
class EFtpAborted : public EFtpError
{
public:
    using EFtpError::EFtpError;
};

// Settings of a client beyond the account. All callbacks run on the thread of the operation.
struct TFtpOptions
{
    int ConnectTimeoutMs = 10000;
    int ResponseTimeoutMs = 60000;
    // A transfer slower than one byte per second for this long fails.
    int LowSpeedTimeSeconds = 60;
    // A folder listing larger than this fails ("フォルダーの一覧が大きすぎます。").
    qint64 MaxListBytes = 16 * 1024 * 1024;
    // A folder listing that takes longer than this in all fails, however steadily bytes arrive.
    int ListTimeoutMs = 120000;
    // Checked during every operation; a stop aborts it with EFtpAborted.
    std::stop_token StopToken;
    // Server reply lines, for a log.
    std::function<void(const QString &)> OnStatus;
    // The clock of the temporary upload names (local time).
    std::function<Sys::TDateTime()> Now;
    // The overwrite question of the class Upload with the question's text; true only for Yes.
    // Unset counts as No.
    std::function<bool(const QString &)> AskOverwrite;
};

// One FTP control connection. The current remote folder is kept here; the folder commands ask the
// server. Not copyable; one thread at a time. A failure's message says in Japanese what failed,
// then gives libcurl's text and the server's refusal (made printable) in brackets.
class TFtpClient
{
public:
    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient &) = delete;
    TFtpClient &operator=(const TFtpClient &) = delete;

    QString Host;
    QString Username;
    QString Password;
    quint16 Port = 21;
    // Passive: EPSV, then PASV when the server refuses it. Active: the server connects back to
    // the address of the control connection.
    bool Passive = true;

    void SetOptions(const TFtpOptions &options) { FOptions = options; }
    const TFtpOptions &Options() const { return FOptions; }

    // Binary (TYPE I) or text (TYPE A) for the following transfers; text at start.
    bool TransferBinary = false;

    // Connects and logs in; the current folder becomes the one the server starts in.
    void Connect();
    bool Connected() const { return FConnected; }
    // Logs out and closes the connection; errors while closing are ignored.
    void Disconnect();

    // Asks the server for its current folder (PWD).
    QString RetrieveCurrentDir();
    // The folder the client is in, as the server last reported it.
    const QString &CurrentDir() const { return FCurrentDir; }
    // Changes to an absolute folder or one relative to the current folder ("..", "a/b").
    void ChangeDir(const QString &dir);
    // Creates a folder, absolute or relative to the current folder.
    void MakeDir(const QString &dir);
    // The current folder's entries ("." and ".." included when the server lists them).
    QList<TFtpListItem> List();
    // Stores a local file in the current folder under the name (replacing a file of that name);
    // with renameTo it is renamed on the server once the transfer has completed.
    void Put(const QString &localFile, const QString &remoteName, const QString &renameTo = QString());
    void Rename(const QString &from, const QString &to);
    void Delete(const QString &remoteName);
    // Deletes a file of the current folder as clean-up: runs even after a stop request, reconnects
    // when the connection broke, never raises. False when the file could not be deleted.
    bool TryDelete(const QString &remoteName);
    // Fetches a file of the current folder to a local path that must not exist yet.
    void Get(const QString &remoteName, const QString &localFile);

    struct TPerform;

private:
    void EnsureHandle();
    QByteArray DirUrl(const QString &dir) const;
    QByteArray FileUrl(const QString &name) const;
    void Perform(TPerform &perform);
    QString Resolve(const QString &dir) const;

    void *FCurl = nullptr;
    void *FMulti = nullptr;
    bool FConnected = false;
    QString FCurrentDir;
    QString FEntryDir;
    TFtpOptions FOptions;
};

// Remote and local names from outside are checked before they are used. A remote name is refused
// when it is empty, ".", "..", or holds "/", NUL, CR or LF; a local name (a name that becomes a file
// in a local folder) when it is absolute or the same, or holds "\".
bool IsSafeRemoteName(const QString &name);
bool IsSafeLocalName(const QString &name);

// Whether a text holds a control character; a path with one is refused with InvalidPathMessage.
bool HasControl(const QString &text);
extern const QString InvalidPathMessage;

} // namespace FTP
