/*
 * Wraps libcurl as an FTP client that keeps one easy handle and one multi handle, so the control
 * connection survives from one call to the next until Disconnect. Every command becomes a
 * TPerform: a URL for the folder or file plus options, an optional body sink or source, and
 * post-quote commands such as PWD, MKD, DELE or RNFR/RNTO that run after the transfer. Perform
 * applies it, runs it through RunTransfer, collects the server's reply lines through the header
 * callback and turns a failure into EFtpAborted, EFtpSocketError, EFtpReplyError or EFtpError with
 * a user message. The client tracks the login folder and the current folder itself, so Connect
 * must come first and the folder calls keep FCurrentDir in step with the server.
 */
#include "shared/FtpClient.h"

#include "shared/SafeFile.h"
#include "shared/ServerText.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace FTP {

const QString InvalidPathMessage = QStringLiteral("パスに無効な文字が含まれています");

bool HasControl(const QString &text)
{
    // Anything below U+0020 counts, which covers tab, CR, LF and NUL.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

namespace {

void GlobalInit()
{
    static std::once_flag once;
    // call_once makes libcurl's global setup happen once per process, whatever the number of
    // clients or threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Refuses texts that would break a command line.
void CheckPathText(const QString &path)
{
    // Blocks NUL, CR and LF, which would end or split the FTP command the text goes into; other
    // control characters pass this check.
    if (path.contains(QChar(0)) || path.contains(QChar('\r')) || path.contains(QChar('\n')))
        throw EArgumentException(InvalidPathMessage);
}

void CheckRemoteName(const QString &name)
{
    if (!IsSafeRemoteName(name))
        throw EArgumentException(InvalidPathMessage);
}

// These codes become EFtpSocketError: failures of name lookup, connection, timing or the data
// channel, as opposed to the server refusing a command.
bool IsSocketError(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_SSL_CONNECT_ERROR: return true;
    default: return false;
    }
}

// These codes become EFtpReplyError: the server answered but refused or gave an unusable reply.
bool IsReplyError(CURLcode code)
{
    switch (code) {
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_PRET_FAILED:
    case CURLE_BAD_DOWNLOAD_RESUME: return true;
    default: return false;
    }
}

// The folder of a 257 reply: the text between the first double quote and its closing one, with
// doubled quotes standing for one.
bool ParsePwdReply(const QString &line, QString &dir)
{
    // For 257 "/a ""b""" is current, the folder is /a "b"; a reply with no quote, or with no
    // closing quote, gives false and leaves dir unchanged.
    const qsizetype open = line.indexOf(QChar('"'));
    if (open < 0)
        return false;
    QString result;
    for (qsizetype i = open + 1; i < line.size(); ++i) {
        if (line[i] == QChar('"')) {
            if (i + 1 < line.size() && line[i + 1] == QChar('"')) {
                result += QChar('"');
                ++i;
                continue;
            }
            dir = result;
            return true;
        }
        result += line[i];
    }
    return false;
}

} // namespace

bool IsSafeRemoteName(const QString &name)
{
    // Rejects empty names, "." and "..", and anything holding a slash or a line-ending character,
    // so a name can only address an entry of the current folder.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    return !name.contains(QChar('/')) && !name.contains(QChar(0)) && !name.contains(QChar('\r')) &&
           !name.contains(QChar('\n'));
}

bool IsSafeLocalName(const QString &name)
{
    // A backslash is also refused, since it would be a folder separator in a local path.
    return IsSafeRemoteName(name) && !name.contains(QChar('\\'));
}

// What a perform does, for the words of its failure.
enum class TFtpAction { Connect, Folder, MakeDir, List, Upload, Rename, Delete, Download };

struct TFtpClient::TPerform
{
    // Picks the wording of FailureText; the folder calls leave it at Folder.
    TFtpAction Action = TFtpAction::Folder;
    QByteArray Url;
    bool NoBody = false;
    // Upload, Sink and Buffer are the body source, the file sink and the in-memory sink; all are
    // borrowed for the length of one Perform.
    QFile *Upload = nullptr;
    SafeFile::TWriter *Sink = nullptr;
    QByteArray *Buffer = nullptr;
    // Commands libcurl sends after the transfer, on the same control connection.
    QList<QByteArray> PostQuote;
    bool Text = false;
    // Server reply lines of this perform.
    QStringList Replies;
    // Set by Perform just before the transfer, so the callbacks can always reach it.
    const TFtpOptions *Options = nullptr;
    bool SinkFailed = false;
    // Buffer: more bytes than this fail the transfer (TooLarge).
    qint64 MaxBytes = -1;
    bool TooLarge = false;
    // The whole perform's time limit; 0 for none.
    long TimeoutMs = 0;
    // Clean-up work runs to its end even when a stop was asked for.
    bool IgnoreStop = false;
};

namespace {

size_t HeaderCallback(char *data, size_t size, size_t count, void *user)
{
    auto *perform = static_cast<TFtpClient::TPerform *>(user);
    QByteArray line(data, qsizetype(size * count));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromUtf8(line);
    // Each line is stored without its line ending, so the reply code checks in Perform and the
    // folder calls can test the first characters directly.
    perform->Replies.append(text);
    if (perform->Options->OnStatus)
        perform->Options->OnStatus(ServerText::Printable(text));
    // Returning anything other than the full size would make libcurl abort the transfer.
    return size * count;
}

size_t WriteCallback(char *data, size_t size, size_t count, void *user)
{
    auto *perform = static_cast<TFtpClient::TPerform *>(user);
    const qint64 bytes = qint64(size * count);
    if (perform->Buffer) {
        // Returning 0 makes libcurl fail the transfer; TooLarge lets Perform report the limit
        // instead of a write error. With MaxBytes 100, a buffer of 90 and a chunk of 20, 110 > 100
        // fails.
        if (perform->MaxBytes >= 0 && perform->Buffer->size() + bytes > perform->MaxBytes) {
            perform->TooLarge = true;
            return 0;
        }
        perform->Buffer->append(data, bytes);
        return size * count;
    }
    // A sink that reports a failed write also stops the transfer with 0.
    if (perform->Sink && perform->Sink->Write(data, bytes))
        return size * count;
    perform->SinkFailed = true;
    return 0;
}

size_t ReadCallback(char *data, size_t size, size_t count, void *user)
{
    auto *perform = static_cast<TFtpClient::TPerform *>(user);
    const qint64 read = perform->Upload->read(data, qint64(size * count));
    // A negative read asks libcurl to abort; 0 at the end of the file ends the upload.
    if (read < 0)
        return CURL_READFUNC_ABORT;
    return size_t(read);
}

int ProgressCallback(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *perform = static_cast<TFtpClient::TPerform *>(user);
    // A nonzero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which Perform raises as
    // EFtpAborted; TryDelete sets IgnoreStop so its clean-up finishes.
    return !perform->IgnoreStop && perform->Options->StopToken.stop_requested() ? 1 : 0;
}

// Runs one transfer on the client's multi handle, which keeps the control connection between
// transfers. The wait is capped: libcurl 7.88 may register nothing to wait on while it resolves the
// address of a passive data connection, and would then sleep a whole second. A stop is also
// checked at every wait, since libcurl calls the progress function only now and then while it waits.
CURLcode RunTransfer(CURLM *multi, CURL *curl, const std::stop_token &stop)
{
    if (curl_multi_add_handle(multi, curl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
            // Only the completion of this easy handle sets the result; other messages are drained
            // and dropped.
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        if (stop.stop_requested()) {
            // Uses the same code a progress-callback abort would give, so both kinds of stop
            // become EFtpAborted.
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        long timeout = -1;
        curl_multi_timeout(multi, &timeout);
        // A negative value means libcurl has no timeout of its own; in both that case and longer
        // waits, the poll lasts at most 20 ms.
        if (timeout < 0 || timeout > 20)
            timeout = 20;
        curl_multi_poll(multi, nullptr, 0, int(timeout), nullptr);
    }
    // Removed on every exit, including a stop, so the easy handle can be added again for the next
    // transfer.
    curl_multi_remove_handle(multi, curl);
    return result;
}

// What failed, in the user's words; libcurl's text follows it as the detail.
QString FailureText(CURLcode code, TFtpAction action)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        // Timeouts while listing get their own message, since List is the step run under a
        // deadline.
        return action == TFtpAction::List ? QStringLiteral("フォルダーの一覧の取得がタイムアウトしました。")
                                          : QStringLiteral("タイムアウトしました。");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("FTPサーバーが見つかりません。");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("FTPサーバーに接続できません。");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("FTPサーバーにログインできません。ユーザー名とパスワードを確認してください。");
    case CURLE_ABORTED_BY_CALLBACK: return QStringLiteral("FTPの処理を中止しました。");
    default: break;
    }
    switch (action) {
    case TFtpAction::Connect: return QStringLiteral("FTPサーバーに接続できません。");
    case TFtpAction::Folder: return QStringLiteral("FTPサーバーのフォルダーを移動できません。");
    case TFtpAction::MakeDir: return QStringLiteral("FTPサーバーにフォルダーを作成できません。");
    case TFtpAction::List: return QStringLiteral("FTPサーバーのフォルダーの一覧を取得できません。");
    case TFtpAction::Upload:
        // The rename follows a completed transfer; only its commands are quoted.
        return code == CURLE_QUOTE_ERROR ? QStringLiteral("ファイル名の変更に失敗しました。")
                                         : QStringLiteral("FTPサーバーへのアップロードに失敗しました。");
    case TFtpAction::Rename: return QStringLiteral("ファイル名の変更に失敗しました。");
    case TFtpAction::Delete: return QStringLiteral("FTPサーバーのファイルを削除できません。");
    case TFtpAction::Download: return QStringLiteral("FTPサーバーからのダウンロードに失敗しました。");
    }
    // Reached only for an action value outside the enum.
    return QStringLiteral("FTPの通信でエラーが発生しました。");
}

} // namespace

TFtpClient::TFtpClient()
{
    GlobalInit();
}

TFtpClient::~TFtpClient()
{
    Disconnect();
}

void TFtpClient::EnsureHandle()
{
    // Handles are made lazily and again after Disconnect, so the first Perform after a Connect
    // starts a new session.
    if (!FMulti)
        FMulti = curl_multi_init();
    if (!FCurl)
        FCurl = curl_easy_init();
    if (!FCurl || !FMulti)
        throw EFtpError(QString::fromUtf8(curl_easy_strerror(CURLE_OUT_OF_MEMORY)));
}

QString TFtpClient::Resolve(const QString &dir) const
{
    // An absolute folder, or any folder before the current one is known, passes through;
    // otherwise, with FCurrentDir "/pub", "in" becomes "/pub/in".
    if (dir.startsWith(QChar('/')) || FCurrentDir.isEmpty())
        return dir;
    if (FCurrentDir.endsWith(QChar('/')))
        return FCurrentDir + dir;
    return FCurrentDir + QChar('/') + dir;
}

QByteArray TFtpClient::DirUrl(const QString &dir) const
{
    // Characters that would change the meaning of the URL (user part, path, query, fragment, space
    // or control characters) are refused before the URL is built.
    if (HasControl(Host) || Host.contains(QChar('/')) || Host.contains(QChar('@')) || Host.contains(QChar('?')) ||
        Host.contains(QChar('#')) || Host.contains(QChar(' ')) || Host.isEmpty())
        throw EFtpSocketError(QStringLiteral("FTPサーバーのホスト名が正しくありません。(%1)")
                                  .arg(QString::fromUtf8(curl_easy_strerror(CURLE_URL_MALFORMAT))));
    QByteArray url = "ftp://";
    // toAce turns an international host name into its ASCII form; when it returns nothing, the
    // UTF-8 bytes are used.
    const QByteArray host = QUrl::toAce(Host).isEmpty() ? Host.toUtf8() : QUrl::toAce(Host);
    // An IPv6 address holds colons, so it is bracketed to keep the port separator unambiguous.
    if (host.contains(':') && !host.startsWith('['))
        url += '[' + host + ']';
    else
        url += host;
    // Port 0 means the FTP default, 21.
    url += ':' + QByteArray::number(Port == 0 ? 21 : Port);
    url += '/';
    // An absolute folder is written with an encoded first slash; otherwise it would be taken
    // relative to the folder of the log-in.
    // The folder of the log-in is the empty path: on a reused connection libcurl goes back to it
    // without a change command when it is already there.
    if (dir.isEmpty() || dir == FEntryDir)
        return url;
    if (dir.startsWith(QChar('/')))
        url += "%2F";
    QByteArray path = QUrl::toPercentEncoding(dir.startsWith(QChar('/')) ? dir.mid(1) : dir, "/");
    url += path;
    if (!url.endsWith('/'))
        url += '/';
    return url;
}

QByteArray TFtpClient::FileUrl(const QString &name) const
{
    // Percent-encoding the name also encodes any slash, so the name always stays inside the
    // current folder.
    return DirUrl(FCurrentDir) + QUrl::toPercentEncoding(name);
}

void TFtpClient::Perform(TPerform &perform)
{
    EnsureHandle();
    CURL *curl = static_cast<CURL *>(FCurl);
    perform.Options = &FOptions;
    char error[CURL_ERROR_SIZE] = {};

    const QByteArray user = Username.toUtf8();
    const QByteArray password = Password.toUtf8();
    curl_slist *postQuote = nullptr;
    for (const QByteArray &command : std::as_const(perform.PostQuote))
        postQuote = curl_slist_append(postQuote, command.constData());

    // The easy handle is reused, so every option that any call sets is set again here; otherwise a
    // value from the previous perform, such as UPLOAD or NOBODY, would carry over.
    curl_easy_setopt(curl, CURLOPT_URL, perform.Url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    // An empty proxy stops libcurl from taking one from the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // PATH_AS_IS keeps libcurl from collapsing "." and ".." segments; SINGLECWD makes it change
    // folder with one CWD to the full path.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(FOptions.ConnectTimeoutMs));
    // libcurl takes whole seconds here, so the milliseconds are rounded up: 1500 ms becomes 2 s.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((FOptions.ResponseTimeoutMs + 999) / 1000));
    // Fewer than 1 byte per second for LowSpeedTimeSeconds aborts a stalled transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(FOptions.LowSpeedTimeSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, perform.TimeoutMs);
    if (Passive) {
        // A null port selects passive mode; in active mode, "-" lets libcurl pick the local
        // address.
        curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &perform);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &perform);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadCallback);
    curl_easy_setopt(curl, CURLOPT_READDATA, &perform);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &perform);
    curl_easy_setopt(curl, CURLOPT_NOBODY, perform.NoBody ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, perform.Upload ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_APPEND, 0L);
    // -1 tells libcurl the size is unknown, which applies when nothing is uploaded.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE,
                     perform.Upload ? curl_off_t(perform.Upload->size()) : curl_off_t(-1));
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, perform.Text ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, postQuote);

    const CURLcode code =
        RunTransfer(static_cast<CURLM *>(FMulti), curl, perform.IgnoreStop ? std::stop_token() : FOptions.StopToken);
    // The error buffer lives on this stack frame and the command list is freed next, so both are
    // unset on the handle before this function returns.
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(postQuote);
    if (code == CURLE_OK)
        return;

    // Checked first, because the write callback's abort would otherwise read as a generic write
    // failure.
    if (perform.TooLarge)
        throw EFtpError(QStringLiteral("フォルダーの一覧が大きすぎます。(上限 %1 バイト)").arg(perform.MaxBytes));
    QString detail = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)).trimmed();
    // The server's refusal says more than libcurl's summary.
    for (qsizetype i = perform.Replies.size() - 1; i >= 0; --i) {
        const QString &reply = perform.Replies[i];
        if (reply.size() >= 3 && (reply[0] == QChar('4') || reply[0] == QChar('5'))) {
            if (!detail.contains(reply))
                detail += QStringLiteral(" / ") + reply;
            break;
        }
    }
    const QString message = FailureText(code, perform.Action) + QChar('(') + ServerText::Printable(detail) + QChar(')');
    // A stop is tested before the two classifications, so it always becomes EFtpAborted.
    if (code == CURLE_ABORTED_BY_CALLBACK)
        throw EFtpAborted(message);
    if (IsSocketError(code))
        throw EFtpSocketError(message);
    if (IsReplyError(code))
        throw EFtpReplyError(message);
    throw EFtpError(message);
}

void TFtpClient::Connect()
{
    // Drops any previous session so the login runs on fresh handles.
    Disconnect();
    TPerform perform;
    perform.Action = TFtpAction::Connect;
    // The empty path with no body only logs in, and leaves libcurl parked in the login folder.
    perform.Url = DirUrl(QString());
    perform.NoBody = true;
    Perform(perform);
    char *entry = nullptr;
    curl_easy_getinfo(static_cast<CURL *>(FCurl), CURLINFO_FTP_ENTRY_PATH, &entry);
    // libcurl reports the folder it found after login; when it cannot, "/" is assumed. FEntryDir
    // lets DirUrl write that folder as the empty path.
    FCurrentDir = entry ? QString::fromUtf8(entry) : QStringLiteral("/");
    FEntryDir = FCurrentDir;
    FConnected = true;
}

void TFtpClient::Disconnect()
{
    // Closing the multi handle sends QUIT on a live connection; nothing it meets is reported.
    if (FCurl) {
        // The easy handle is cleaned up before the multi handle that it was last used with.
        curl_easy_cleanup(static_cast<CURL *>(FCurl));
        FCurl = nullptr;
    }
    if (FMulti) {
        curl_multi_cleanup(static_cast<CURLM *>(FMulti));
        FMulti = nullptr;
    }
    FConnected = false;
}

QString TFtpClient::RetrieveCurrentDir()
{
    TPerform perform;
    perform.Url = DirUrl(FCurrentDir);
    perform.NoBody = true;
    // PWD runs after libcurl has entered FCurrentDir, so the 257 reply reflects where the
    // connection really is.
    perform.PostQuote = {"PWD"};
    Perform(perform);
    for (qsizetype i = perform.Replies.size() - 1; i >= 0; --i) {
        QString dir;
        // The last 257 reply wins and also refreshes FCurrentDir; without one, the call throws
        // instead of guessing.
        if (perform.Replies[i].startsWith(QStringLiteral("257")) && ParsePwdReply(perform.Replies[i], dir)) {
            FCurrentDir = dir;
            return dir;
        }
    }
    throw EFtpReplyError(QStringLiteral("FTPサーバーの現在のフォルダーを取得できません。(%1)")
                             .arg(QString::fromUtf8(curl_easy_strerror(CURLE_FTP_WEIRD_SERVER_REPLY))));
}

void TFtpClient::ChangeDir(const QString &dir)
{
    CheckPathText(dir);
    // Resolve makes a relative folder absolute against FCurrentDir before it goes into the URL,
    // and libcurl's CWD to that URL fails the call when the folder cannot be entered.
    const QString target = Resolve(dir);
    TPerform perform;
    perform.Url = DirUrl(target);
    perform.NoBody = true;
    perform.PostQuote = {"PWD"};
    Perform(perform);
    for (qsizetype i = perform.Replies.size() - 1; i >= 0; --i) {
        QString reported;
        if (perform.Replies[i].startsWith(QStringLiteral("257")) && ParsePwdReply(perform.Replies[i], reported)) {
            FCurrentDir = reported;
            return;
        }
    }
    // Without a usable PWD reply, the requested folder is taken as the current one.
    FCurrentDir = target;
}

void TFtpClient::MakeDir(const QString &dir)
{
    CheckPathText(dir);
    if (dir.isEmpty())
        throw EArgumentException(InvalidPathMessage);
    TPerform perform;
    perform.Action = TFtpAction::MakeDir;
    perform.Url = DirUrl(FCurrentDir);
    perform.NoBody = true;
    // MKD is sent with Dir as written, so a relative name is created inside the current folder and
    // an absolute one where it points.
    perform.PostQuote = {"MKD " + dir.toUtf8()};
    Perform(perform);
}

QList<TFtpListItem> TFtpClient::List()
{
    TPerform perform;
    perform.Action = TFtpAction::List;
    perform.Url = DirUrl(FCurrentDir);
    QByteArray listing;
    perform.Buffer = &listing;
    perform.MaxBytes = FOptions.MaxListBytes;
    // A deadline for the whole listing: a server that keeps sending is stopped too.
    perform.TimeoutMs = std::max(1, FOptions.ListTimeoutMs);
    Perform(perform);
    const Sys::TDateTime now = FOptions.Now ? FOptions.Now() : Sys::TDateTime::Now();
    // The listing is parsed only after a successful transfer, with the injected clock when Options
    // provides one.
    return ParseListing(listing, now);
}

void TFtpClient::Put(const QString &localFile, const QString &remoteName, const QString &renameTo)
{
    CheckRemoteName(remoteName);
    if (!renameTo.isEmpty())
        CheckRemoteName(renameTo);
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("ファイル %1 を開けません。%2").arg(localFile, file.errorString()));
    TPerform perform;
    perform.Action = TFtpAction::Upload;
    // The upload goes to the current folder under remoteName.
    perform.Url = FileUrl(remoteName);
    perform.Upload = &file;
    // Text mode sends in ASCII and can change line endings; binary sends the bytes unchanged.
    perform.Text = !TransferBinary;
    if (!renameTo.isEmpty())
        perform.PostQuote = {"RNFR " + remoteName.toUtf8(), "RNTO " + renameTo.toUtf8()};
    Perform(perform);
}

void TFtpClient::Rename(const QString &from, const QString &to)
{
    CheckRemoteName(from);
    CheckRemoteName(to);
    TPerform perform;
    perform.Action = TFtpAction::Rename;
    perform.Url = DirUrl(FCurrentDir);
    perform.NoBody = true;
    perform.PostQuote = {"RNFR " + from.toUtf8(), "RNTO " + to.toUtf8()};
    Perform(perform);
}

void TFtpClient::Delete(const QString &remoteName)
{
    CheckRemoteName(remoteName);
    TPerform perform;
    perform.Action = TFtpAction::Delete;
    perform.Url = DirUrl(FCurrentDir);
    perform.NoBody = true;
    perform.PostQuote = {"DELE " + remoteName.toUtf8()};
    Perform(perform);
}

bool TFtpClient::TryDelete(const QString &remoteName)
{
    if (!IsSafeRemoteName(remoteName))
        return false;
    TPerform perform;
    perform.Action = TFtpAction::Delete;
    perform.Url = DirUrl(FCurrentDir);
    perform.NoBody = true;
    // Clean-up must finish even when the user has asked to stop; its result is only reported,
    // never thrown, when Perform raises a std::exception.
    perform.IgnoreStop = true;
    perform.PostQuote = {"DELE " + remoteName.toUtf8()};
    try {
        Perform(perform);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TFtpClient::Get(const QString &remoteName, const QString &localFile)
{
    CheckRemoteName(remoteName);
    // Saved through SafeFile once complete; the download never replaces a file.
    SafeFile::TWriter writer(localFile);
    writer.SetNoReplace();
    if (!writer.Open())
        throw EFCreateError(writer.ErrorString());
    TPerform perform;
    perform.Action = TFtpAction::Download;
    perform.Url = FileUrl(remoteName);
    perform.Sink = &writer;
    // The transfer mode follows TransferBinary as in Put.
    perform.Text = !TransferBinary;
    Perform(perform);
    // Commit is reached only after a complete transfer; a failed transfer throws from Perform
    // first.
    if (!writer.Commit())
        throw EFCreateError(writer.ErrorString());
}

} // namespace FTP
