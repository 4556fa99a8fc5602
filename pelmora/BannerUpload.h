#pragma once
// The banner upload run and the page building of the banner tab, without widgets: each shop
// page showing a changed set of banners is built in a working folder and sent to the shop's FTP
// space; the upload history is written only after a successful transfer.

#include "pelmora/Db.h"
#include "pelmora/ModelShop.h"
#include "pelmora/PageUpload.h"
#include "pelmora/RunReport.h"
#include "shared/DateTime.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

namespace Model {

class TBannerUpload : public TRunReport
{
public:
    // The user-interface thread's connection and query; not owned.
    TBannerUpload(Db::TConnection &Connection, Db::TQuery &Query);

    // Sends a page; UploadPageFile unless set.
    TPageUploader Uploader;
    // Progress: shops done of the shops of the run. A stop is seen before each shop and each
    // page, and aborts a transfer in progress; the page being sent then counts as not sent and
    // is not logged.
    // Force (the "アップロード" command): every page of every shop; otherwise (the timer) the
    // pages whose banner set changed. A page whose transfer or history write fails is logged
    // "[shop][page][バナーエラー]message" and the run goes on. Any other failure (building the
    // page file, the database) ends a forced run with the exception; the timer's run logs it
    // the same way and goes on with the next page; a shop that fails outside its pages (its
    // working folder, its page list) is logged "[shop][バナーエラー]message" and the run goes on.
    void UploadBanner(bool Force);
    void UploadShopBanners(const TShop &Shop, bool Force);

    // "ページ作成": every page of every shop into Folder as "<shop>_<page>.html" with its
    // current banners; nothing uploaded, no history. Returns the files written.
    QStringList MakePages(const QString &Folder);

    // "<shop>_<page>.html" with / \ : * ? " < > | and control characters replaced by "_".
    static QString PageFileName(const QString &ShopName, const QString &PageName);

private:
    Sys::TDateTime Now() const;
    void Log(const QString &Message);
    void UploadPage(const TShop &Shop, const TShopPage &Page, const QString &Folder);

    Db::TConnection &FConnection;
    Db::TQuery &FQuery;
};

} // namespace Model
