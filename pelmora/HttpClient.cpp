/*
 * Runs HTTP GETs through one libcurl easy handle per THttpClient and turns response bodies into
 * text. The constructor sets the options that never change: in-memory cookies, user agent, Accept
 * header, no redirects, connect timeout, http and https only, and the callbacks. Get sets the
 * options for one request and points all three callbacks at a TTransfer on its stack, which
 * gathers the body and status line and carries the stop token and size limit. Afterwards it maps
 * the curl result and the HTTP status to exceptions. DecodeBody takes the charset from
 * Content-Type, then from a meta tag, then from detection, and finally falls back on the ANSI code
 * page.
 */
#include "pelmora/HttpClient.h"

#include "shared/CodePage.h"
#include "shared/Codec.h"
#include "shared/ServerText.h"
#include "shared/TextConversion.h"

#include <QRegularExpression>

#include <curl/curl.h>

#include <mutex>

namespace Http {

namespace {

void GlobalInit()
{
    static std::once_flag once;
    // call_once runs curl_global_init only once per process, even when clients are made from
    // several threads at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TTransfer
{
    QByteArray Body;
    QByteArray StatusLine;
    std::stop_token StopToken;
    // -1 means no limit.
    qint64 MaxBodySize = -1;
    bool TooLarge = false;
};

size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<TTransfer *>(user);
    const auto bytes = static_cast<qsizetype>(size * count);
    // The limit is checked before appending. Returning 0 instead of size * count makes libcurl
    // stop with a write error, and TooLarge records why. For example, with a limit of 1000, 900
    // bytes held and 200 arriving, 1100 > 1000 stops the transfer with 900 kept.
    if (transfer->MaxBodySize >= 0 && transfer->Body.size() + bytes > transfer->MaxBodySize) {
        transfer->TooLarge = true;
        return 0;
    }
    transfer->Body.append(data, bytes);
    return size * count;
}

// What failed, in the user's words; libcurl's text follows as the detail.
QString FailureText(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("タイムアウトしました。");
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("サーバーが見つかりません。");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("サーバーに接続できません。");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION: return QStringLiteral("サーバーと安全に接続できません。");
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return QStringLiteral("サーバーとの通信が途中で切れました。");
    default: return QStringLiteral("HTTP通信でエラーが発生しました。");
    }
}

size_t WriteHeader(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<TTransfer *>(user);
    // libcurl passes one header line per call; each line starting with "HTTP/" replaces the stored
    // one, so the status line of the last response is kept.
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/"))
        transfer->StatusLine = line;
    return size * count;
}

bool StopRequested(const TTransfer &transfer)
{
    return transfer.StopToken.stop_requested();
}

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which Get turns into
// EHttpAborted.
int Progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return StopRequested(*static_cast<const TTransfer *>(user)) ? 1 : 0;
}

bool IsHttpAddress(const QString &url)
{
    // The scheme check ignores case and refuses any other scheme before libcurl sees the address.
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

THttpClient::THttpClient()
{
    GlobalInit();
    CURL *curl = curl_easy_init();
    if (!curl)
        throw EHttpError(QStringLiteral("HTTPクライアントを初期化できません。"), 0);
    FCurl = curl;
    // Cookies live in memory for the handle's lifetime.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent);
    // The list is kept in FHeaders and freed only in the destructor, because libcurl uses it for
    // each request without copying it.
    curl_slist *headers = curl_slist_append(nullptr, (QByteArray("Accept: ") + Accept).constData());
    FHeaders = headers;
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Redirects are not followed, so a 3xx reply falls outside 200–299 and raises EHttpError.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    // Keeps libcurl from using signals for its timeouts, which multithreaded programs need.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    // Without this the progress callback, and with it the stop check, would never run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

THttpClient::~THttpClient()
{
    curl_easy_cleanup(static_cast<CURL *>(FCurl));
    curl_slist_free_all(static_cast<curl_slist *>(FHeaders));
}

void THttpClient::SetLowSpeedLimit(long bytes, long seconds)
{
    FLowSpeedBytes = bytes;
    FLowSpeedSeconds = seconds;
}

QByteArray THttpClient::Get(const QString &url, QString *contentType)
{
    if (!IsHttpAddress(url))
        throw EHttpError(QStringLiteral("HTTPのアドレスではありません。(%1)").arg(url), 0);
    CURL *curl = static_cast<CURL *>(FCurl);
    TTransfer transfer;
    transfer.StopToken = FStopToken;
    transfer.MaxBodySize = FMaxBodySize;
    // A stop requested before the request starts ends it without touching the network.
    if (StopRequested(transfer))
        throw EHttpAborted();
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, FLowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, FLowSpeedSeconds);
    // Zero means no total timeout to libcurl, so a zero or negative setting leaves the time open.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(FTotalTimeoutMs > 0 ? FTotalTimeoutMs : 0));
    // Zero means no limit, so -1 maps to none. libcurl refuses a declared length over the limit at
    // once, and WriteBody covers bodies that declare none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(FMaxBodySize >= 0 ? FMaxBodySize : 0));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode code = curl_easy_perform(curl);
    // The buffer lives on this stack frame, so the handle is detached from it before Get returns.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    // The abort is checked first, so a stopped transfer raises EHttpAborted rather than a failure
    // message.
    if (code == CURLE_ABORTED_BY_CALLBACK)
        throw EHttpAborted();
    if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED)
        throw EHttpError(QStringLiteral("応答が大きすぎます。(上限 %1 バイト)").arg(FMaxBodySize), 0);
    if (code != CURLE_OK) {
        // The detailed text of the error buffer is preferred over libcurl's generic text for the
        // code.
        const QString detail =
            errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
        throw EHttpError(FailureText(code) + u'(' + ServerText::Printable(detail.trimmed()) + u')', 0);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        // The received status line is shown when there is one; otherwise the number alone, such as
        // "HTTP 404".
        const QString line = transfer.StatusLine.isEmpty() ? QStringLiteral("HTTP %1").arg(status)
                                                           : ServerText::Printable(transfer.StatusLine);
        throw EHttpError(line, static_cast<int>(status));
    }
    if (contentType) {
        char *type = nullptr;
        // The string belongs to the handle and is copied at once, before the next request can
        // replace it.
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        *contentType = type ? QString::fromLatin1(type) : QString();
    }
    return transfer.Body;
}

QString THttpClient::GetText(const QString &url)
{
    QString contentType;
    const QByteArray body = Get(url, &contentType);
    return DecodeBody(body, contentType);
}

QString THttpClient::ContentTypeCharset(const QString &contentType)
{
    // For example, "text/html; charset=\"Shift_JIS\"" gives "Shift_JIS"; the first match wins.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:\\-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(contentType);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString THttpClient::MetaCharset(const QByteArray &body)
{
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*?charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9._:\\-]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Only the first 4096 bytes are searched, read as Latin-1 so that every byte maps to one
    // character and ASCII tag text matches whatever the real encoding.
    const QString head = QString::fromLatin1(body.left(4096));
    const QRegularExpressionMatch match = meta.match(head);
    return match.hasMatch() ? match.captured(1) : QString();
}

quint16 THttpClient::CharsetCodePage(const QString &label)
{
    if (label.isEmpty())
        return Codec::UnknownCodePage;
    const quint16 codePage = StringUtility::TCodePage::GetInstance().GetCodePage(label);
    // A label that is unknown or names an unsupported code page gives UnknownCodePage, so the next
    // source is tried.
    return Codec::IsSupported(codePage) ? codePage : Codec::UnknownCodePage;
}

QString THttpClient::DecodeBody(const QByteArray &body, const QString &contentType)
{
    quint16 codePage = CharsetCodePage(ContentTypeCharset(contentType));
    if (codePage == Codec::UnknownCodePage)
        codePage = CharsetCodePage(MetaCharset(body));
    if (codePage == Codec::UnknownCodePage) {
        // The content is checked only when neither label gave a usable code page; a detected page
        // that is unknown or unsupported falls back on the ANSI code page.
        codePage = StringUtility::TUtility::CheckCharset(body, 102400);
        if (codePage == Codec::UnknownCodePage || !Codec::IsSupported(codePage))
            codePage = Codec::AnsiCodePage;
    }
    // The code page's own mapping, as the page's bytes mean it (EUC-JP A1C1 is U+301C).
    QByteArrayView bytes(body);
    const QByteArray mark = StringUtility::TUtility::GetPreamble(codePage);
    // A byte-order mark of the chosen code page is cut off so it does not end up in the decoded
    // text.
    if (!mark.isEmpty() && bytes.startsWith(mark))
        bytes = bytes.sliced(mark.size());
    return Codec::Decode(bytes, codePage);
}

} // namespace Http
