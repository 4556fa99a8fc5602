/*
 * Keeps the search and shop-blog base addresses as process-wide settings in one function-local
 * static. Its mutex guards every read and write, so threads always see a whole string. The setters
 * strip trailing slashes, so a stored address never ends in "/".
 */
#include "pelmora/MarketplaceUrls.h"

#include <QMutex>
#include <QMutexLocker>

namespace Model {

namespace {

struct TUrls
{
    QMutex Mutex;
    QString Search = QStringLiteral("http://search.rakuten.co.jp");
    QString ShopBlog = QStringLiteral("http://plaza.rakuten.co.jp");
};

TUrls &Urls()
{
    static TUrls urls;
    return urls;
}

// Every trailing slash is removed, not just one: "a//" becomes "a", and "/" becomes empty.
QString WithoutTrailingSlash(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

} // namespace

QString GetSearchBaseUrl()
{
    QMutexLocker lock(&Urls().Mutex);
    return Urls().Search;
}

void SetSearchBaseUrl(const QString &Url)
{
    QMutexLocker lock(&Urls().Mutex);
    Urls().Search = WithoutTrailingSlash(Url);
}

QString GetShopBlogBaseUrl()
{
    QMutexLocker lock(&Urls().Mutex);
    return Urls().ShopBlog;
}

void SetShopBlogBaseUrl(const QString &Url)
{
    QMutexLocker lock(&Urls().Mutex);
    Urls().ShopBlog = WithoutTrailingSlash(Url);
}

} // namespace Model
