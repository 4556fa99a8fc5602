#pragma once
// The shop-plaza run: fetches each target shop's blog feed once, writes its pages and either
// uploads them by FTP or leaves them in a folder for the user. No widgets: progress, log lines,
// errors and the folder to open go out through callbacks on the calling thread.

#include "pelmora/Db.h"
#include "pelmora/HttpClient.h"
#include "pelmora/PageUpload.h"
#include "pelmora/RunReport.h"
#include "pelmora/ShopPlaza.h"
#include "shared/DateTime.h"

#include <QString>

#include <functional>
#include <stop_token>

namespace Model {

class TShopPlazaRun : public TRunReport
{
public:
    enum class TTask { ttUpload, ttSaveFile };

    // The connection and query of the thread that runs the pages; not owned.
    TShopPlazaRun(Db::TConnection &Connection, Db::TQuery &Query);
    TShopPlazaRun(const TShopPlazaRun &) = delete;
    TShopPlazaRun &operator=(const TShopPlazaRun &) = delete;

    // Progress: pages done of the targets. OnError waits until the box is closed.
    // "ページ作成" made its pages in this folder: open it for the user.
    std::function<void(const QString &Folder)> OnOpenFolder;
    // Sends a page; UploadPageFile unless set.
    TPageUploader Uploader;

    Http::THttpClient &HttpClient() { return FHttp; }

    // One run over the targets. The working folder holds 0000.html, 0001.html, ... by target;
    // an uploaded page is moved into a sub-folder of its own (0000/, ...) under its FileName.
    // A failure of one page's transfer or time write is reported and the run goes on; any other
    // failure ends the run and is reported: in a manual run through OnError, in a timer run
    // only as a log line "[shop][店長の部屋ページエラー][dir/file]message".
    // With ttSaveFile the working folder of a complete run is handed to OnOpenFolder and kept;
    // otherwise (uploads, a stop, a failure) it is removed at the end.
    void Execute(TTask Task, const TShopPlazaDynArray &Targets, bool TimerRun = false);
    // The working folder of the last run.
    const QString &Folder() const { return FFolder; }

    // When the daily run is due at Hour: writes the day's mark first, then uploads every
    // setting as a timer run. Returns whether it was due.
    bool TimerUpload(int Hour);

    TRdf LoadRdf(const QString &Url);
    TRdf LoadShopRdf(int ShopId);
    void UploadShopPlazaPage(const TShopPlaza &ShopPlaza, const QString &PageFile, bool TimerRun);

private:
    Sys::TDateTime Now() const;
    void Log(const QString &Message);
    void Report(const QString &Message, bool TimerRun);

    Db::TConnection &FConnection;
    Db::TQuery &FQuery;
    Http::THttpClient FHttp;
    QString FFolder;
};

} // namespace Model
