#pragma once
// The HTTP client of Pelmora's jobs: one libcurl handle kept for the job's lifetime, cookies held
// in memory between requests, no redirect following, a non-2xx answer raising, a 10 s connect
// timeout, a low-speed limit, a limit on the body's size and on the whole request's time, and a
// stop token that aborts a transfer in progress.

#include "shared/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <stop_token>
#include <utility>

namespace Http {

// A failed request: the connection, the transfer or a non-2xx status. Status is 0 when no
// answer came.
class EHttpError : public Exception
{
public:
    EHttpError(const QString &message, int status) : Exception(message), FStatus(status) {}
    int Status() const { return FStatus; }

private:
    int FStatus;
};

// A transfer aborted because a stop was requested.
class EHttpAborted : public EHttpError
{
public:
    EHttpAborted() : EHttpError(QStringLiteral("HTTP通信を中止しました。"), 0) {}
};

class THttpClient
{
public:
    static constexpr const char *Accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
    static constexpr const char *UserAgent = "Mozilla/3.0 (compatible; Indy Library)";

    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    // Transfers abort once a stop is requested on the token's source (checked by the progress
    // callback and before a request).
    void SetStopToken(std::stop_token token) { FStopToken = std::move(token); }
    // Transfers slower than Bytes per second for Seconds are given up (defaults 1 and 60).
    void SetLowSpeedLimit(long bytes, long seconds);
    // A body larger than this fails the request ("応答が大きすぎます。"); default 64 MiB.
    void SetMaxBodySize(qint64 bytes) { FMaxBodySize = bytes; }
    qint64 MaxBodySize() const { return FMaxBodySize; }
    // A request that takes longer than this in all fails ("タイムアウトしました。"), however
    // steadily bytes arrive; default 120 s.
    void SetTotalTimeout(int milliseconds) { FTotalTimeoutMs = milliseconds; }
    int TotalTimeout() const { return FTotalTimeoutMs; }

    // GET of an http or https address; the body. ContentType receives the Content-Type header.
    // Raises EHttpError ("HTTP/1.1 500 Internal Server Error" for a status, made printable; a
    // transport failure in Japanese words with libcurl's text after them) or EHttpAborted.
    QByteArray Get(const QString &url, QString *contentType = nullptr);
    // GET, the body decoded with DecodeBody.
    QString GetText(const QString &url);

    // The body's text: the Content-Type charset, else a <meta charset> (or http-equiv) in the
    // first 4 KiB, else the detector's guess; undetectable bytes are read as code page 932.
    // Decoded with the code page's own mapping, without the JIS X 0208 mapping fixes.
    static QString DecodeBody(const QByteArray &body, const QString &contentType);
    // The charset parameter of a Content-Type value; "" when there is none.
    static QString ContentTypeCharset(const QString &contentType);
    // The charset of a <meta charset="..."> or <meta ... content="...; charset=..."> tag.
    static QString MetaCharset(const QByteArray &body);
    // A code page for a charset label; Codec::UnknownCodePage when unknown.
    static quint16 CharsetCodePage(const QString &label);

private:
    void *FCurl = nullptr;
    void *FHeaders = nullptr;
    std::stop_token FStopToken;
    long FLowSpeedBytes = 1;
    long FLowSpeedSeconds = 60;
    qint64 FMaxBodySize = 64 * 1024 * 1024;
    int FTotalTimeoutMs = 120000;
};

} // namespace Http
