/*
 * Uploads banner pages shop by shop. UploadBanner picks the shops (all of them when forced, those
 * with new banners otherwise). UploadShopBanners gives each shop a working folder that is removed
 * when it returns, and walks the shop's pages. UploadPage writes a page file with its current
 * banners, sends it through Uploader or UploadPageFile, and only then records the upload history.
 * A forced run lets failures escape, while the timer's run catches and logs them per shop and per
 * page. MakePages writes the same files into a given folder without sending anything.
 */
#include "pelmora/BannerUpload.h"

#include "pelmora/Model.h"
#include "pelmora/ModelBanner.h"
#include "shared/Exceptions.h"

#include <QDir>

namespace Model {

namespace {

// Removes a working folder with everything in it when it leaves scope.
class TFolderRemover
{
public:
    explicit TFolderRemover(const QString &folder) : FFolder(folder) {}
    ~TFolderRemover() { QDir(FFolder).removeRecursively(); }
    // Copying is deleted so that exactly one object removes a given folder.
    TFolderRemover(const TFolderRemover &) = delete;
    TFolderRemover &operator=(const TFolderRemover &) = delete;

private:
    QString FFolder;
};

} // namespace

TBannerUpload::TBannerUpload(Db::TConnection &Connection, Db::TQuery &Query) : FConnection(Connection), FQuery(Query) {}

Sys::TDateTime TBannerUpload::Now() const
{
    // A set Clock replaces the real time for every selection and banner query of the run.
    return Clock ? Clock() : Sys::TDateTime::Now();
}

void TBannerUpload::Log(const QString &Message)
{
    if (OnLog)
        OnLog(Message);
}

void TBannerUpload::UploadBanner(bool Force)
{
    const TShopDynArray shops = Force ? GetShops(FQuery) : GetShopsWithNewBanners(FQuery, Now());
    const int count = int(shops.size());
    if (OnProgress)
        OnProgress(0, count);
    // The stop is checked before each shop; once it is requested, the remaining shops are skipped
    // without further progress.
    for (int i = 0; i < count && !StopRequested(); ++i) {
        if (Force) {
            UploadShopBanners(shops[i], true);
        } else {
            // The timer's run goes on with the next shop.
            try {
                UploadShopBanners(shops[i], false);
            } catch (const std::exception &e) {
                Log(QStringLiteral("[%1][バナーエラー]%2").arg(shops[i].Name, Sys::ExceptionText(e).trimmed()));
            }
        }
        // No progress is reported after a stop, so the last count shown is that of the shops
        // finished before it.
        if (OnProgress && !StopRequested())
            OnProgress(i + 1, count);
    }
}

void TBannerUpload::UploadShopBanners(const TShop &Shop, bool Force)
{
    const QString folder = CreateTempDirectory();
    // Made right after the folder, so the folder goes on every way out: the early return on a stop
    // and an exception from a forced run.
    TFolderRemover remover(folder);
    for (const TShopPage &page : GetShopPages(FQuery, Shop.Id)) {
        if (StopRequested())
            return;
        if (Force) {
            UploadPage(Shop, page, folder);
            continue;
        }
        // The timer's run must not stop at one page: every failure is logged.
        try {
            // The check itself is inside the try, so a database failure while asking about new
            // banners is logged like an upload failure.
            if (!page.HasNewBanner(FQuery, Now()))
                continue;
            UploadPage(Shop, page, folder);
        } catch (const std::exception &e) {
            Log(QStringLiteral("[%1][%2][バナーエラー]%3").arg(Shop.Name, page.Name, Sys::ExceptionText(e).trimmed()));
        }
    }
}

void TBannerUpload::UploadPage(const TShop &Shop, const TShopPage &Page, const QString &Folder)
{
    const QList<TBanner> banners = GetShopPageBanners(FQuery, Page.Id, Page.BannerCount, Now());
    const QString localFile = CombinePath({Folder, Page.FileName});
    // Written outside the try, so a failure building the file leaves UploadPage. UploadShopBanners
    // logs it on the timer's run and lets it through on a forced one.
    Page.SavePageToFile(localFile, banners);
    try {
        if (Uploader)
            Uploader(Shop, localFile, Page.Dir);
        else
            UploadPageFile(Shop, localFile, Page.Dir, StopToken);
        // Reached only when the send returns without an exception; a failed or aborted send writes
        // no history.
        SaveUploadHistory(FConnection, Page.Id, GetBannerIds(banners));
        Log(QStringLiteral("[%1][%2]バナーページをアップロードしました。").arg(Shop.Name, Page.Name));
    } catch (const std::exception &e) {
        // A failure seen after a stop request is taken as the abort itself and is not logged.
        if (StopRequested())
            return;
        Log(QStringLiteral("[%1][%2][バナーエラー]%3").arg(Shop.Name, Page.Name, Sys::ExceptionText(e).trimmed()));
    }
}

QString TBannerUpload::PageFileName(const QString &ShopName, const QString &PageName)
{
    // For example, shop "A/B" and page "top?" give "A_B_top_.html".
    QString name = QStringLiteral("%1_%2.html").arg(ShopName, PageName);
    for (QChar &c : name) {
        if (c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    return name;
}

QStringList TBannerUpload::MakePages(const QString &Folder)
{
    QStringList files;
    // Nothing is caught here: a failure ends the call, and files already written stay in Folder.
    for (const TShop &shop : GetShops(FQuery)) {
        for (const TShopPage &page : GetShopPages(FQuery, shop.Id)) {
            const QString file = CombinePath({Folder, PageFileName(shop.Name, page.Name)});
            page.SavePageToFile(file, GetShopPageBanners(FQuery, page.Id, page.BannerCount, Now()));
            files.append(file);
        }
    }
    return files;
}

} // namespace Model
