/*
 * Execute walks the targets in order and downloads each shop's feed once through the owned HTTP
 * client. It renders a numbered page into a new temporary folder and, for uploads, passes it to
 * UploadShopPlazaPage. That method moves the page into a per-target sub-folder, sends it and
 * commits the upload time on the borrowed connection. TimerUpload gates a timer run on the daily
 * due check. Reports go out through the TRunReport callbacks.
 */
#include "pelmora/PlazaRun.h"

#include "pelmora/BannerUpload.h"
#include "pelmora/Model.h"
#include "pelmora/ModelShop.h"
#include "shared/Exceptions.h"
#include "shared/SafeFile.h"
#include "shared/ShellUtility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>

namespace Model {

// Both references are kept, not copied, so the connection and query must outlive the run object.
TShopPlazaRun::TShopPlazaRun(Db::TConnection &Connection, Db::TQuery &Query) : FConnection(Connection), FQuery(Query) {}

Sys::TDateTime TShopPlazaRun::Now() const
{
    return Clock ? Clock() : Sys::TDateTime::Now();
}

void TShopPlazaRun::Log(const QString &Message)
{
    if (OnLog)
        OnLog(Message);
}

void TShopPlazaRun::Report(const QString &Message, bool TimerRun)
{
    // A timer run never raises OnError, so no box waits on an unattended run; the callers log the
    // message themselves.
    if (!TimerRun && OnError)
        OnError(Message);
}

TRdf TShopPlazaRun::LoadRdf(const QString &Url)
{
    return TRdf::LoadFromBytes(FHttp.Get(Url));
}

TRdf TShopPlazaRun::LoadShopRdf(int ShopId)
{
    return LoadRdf(GetShopRssUrl(GetShop(FQuery, ShopId)));
}

void TShopPlazaRun::Execute(TTask Task, const TShopPlazaDynArray &Targets, bool TimerRun)
{
    // The client takes this run's stop token before any fetch, so a stop during a feed download
    // surfaces as EHttpAborted, which is caught below as a quiet end.
    FHttp.SetStopToken(StopToken);
    const int count = static_cast<int>(Targets.size());
    if (OnProgress)
        OnProgress(0, count);
    FFolder = CreateTempDirectory();
    // Feeds are cached by ShopId for this run only: targets of shops 3, 3 and 5 cost two
    // downloads.
    QHash<int, TRdf> feeds;
    const TShopPlaza *current = nullptr;
    try {
        for (int i = 0; i < count; ++i) {
            if (StopRequested())
                break;
            current = &Targets[i];
            if (OnProgress)
                OnProgress(i, count);
            if (!feeds.contains(current->ShopId))
                feeds.insert(current->ShopId, LoadShopRdf(current->ShopId));
            // Checked again after the fetch, so a feed that arrives after a stop writes no page.
            if (StopRequested())
                break;
            // Target 7 writes 0007.html, so pages of one shop stay apart.
            const QString pageFile = CombinePath({FFolder, QString::asprintf("%04d.html", i)});
            TRdfPage::SavePageToFile(pageFile, feeds.value(current->ShopId), current->TemplateHeader,
                                     current->TemplateBody, current->TemplateFooter, current->Encoding);
            // Upload and time-write failures are caught inside UploadShopPlazaPage. Only fetch,
            // parse and page-write errors reach the catches here, and they end the run.
            if (Task == TTask::ttUpload)
                UploadShopPlazaPage(*current, pageFile, TimerRun);
        }
    } catch (const Http::EHttpAborted &) {
        // a stop during a feed fetch
    } catch (const std::exception &e) {
        const QString message = Sys::ExceptionText(e);
        if (TimerRun || !OnError) {
            Log(QStringLiteral("[%1][店長の部屋ページエラー][%2/%3]%4")
                    .arg(current ? current->ShopName() : QString(), current ? current->Dir : QString(),
                         current ? current->FileName : QString(), message.trimmed()));
        } else {
            OnError(message);
        }
        // Nobody is shown the folder of a failed run.
        QDir(FFolder).removeRecursively();
        return;
    }
    if (OnProgress && !StopRequested())
        OnProgress(count, count);
    // Uploaded pages live in sub-folders of this folder, so an upload run removes them along with
    // it.
    if (Task == TTask::ttSaveFile && !StopRequested() && OnOpenFolder)
        OnOpenFolder(FFolder);
    else
        QDir(FFolder).removeRecursively();
}

void TShopPlazaRun::UploadShopPlazaPage(const TShopPlaza &ShopPlaza, const QString &PageFile, bool TimerRun)
{
    // Read outside the try, so a failure to load the shop escapes to Execute's catch and ends the
    // whole run.
    const TShop shop = GetShop(FQuery, ShopPlaza.ShopId);
    try {
        // FileName is both a local path part and the remote name; a refused name is reported
        // before anything is moved.
        if (!IsSafeRemoteFileName(ShopPlaza.FileName))
            throw EArgumentException(InvalidPathMessage());
        // Each target gets a folder of its own, so two settings with one file name never meet.
        const QFileInfo page(PageFile);
        // ".../0003.html" gives the folder ".../0003" and the upload file ".../0003/index.html",
        // so the remote file carries FileName.
        const QString folder = CombinePath({page.absolutePath(), page.completeBaseName()});
        if (!SafeFile::MakePath(folder)) {
            // errno is taken at once, before building the message can change it.
            const int error = errno;
            throw EInOutError(StringUtility::TUtility::WithSystemReason(
                QStringLiteral("フォルダー %1 を作成できません。").arg(folder), error));
        }
        const QString uploadFile = CombinePath({folder, ShopPlaza.FileName});
        QString moveError;
        if (!SafeFile::TryMove(PageFile, uploadFile, moveError, true))
            throw EInOutError(QStringLiteral("ファイル %1 を %2 に移動できません。").arg(PageFile, uploadFile));

        if (Uploader)
            Uploader(shop, uploadFile, ShopPlaza.Dir);
        else
            UploadPageFile(shop, uploadFile, ShopPlaza.Dir, StopToken);
        // The time is written only after the transfer returned, in a commit of its own. A failed
        // write is rolled back and rethrown to the catch below.
        EnsureTransaction(FConnection);
        try {
            WriteShopPlazaLastUpload(FQuery, ShopPlaza.Id(), Now());
            FConnection.Commit();
        } catch (...) {
            if (FConnection.InTransaction())
                FConnection.Rollback();
            throw;
        }
        Log(QStringLiteral("[%1]店長の部屋ページをアップロードしました。(%2/%3)")
                .arg(shop.Name, ShopPlaza.Dir, ShopPlaza.FileName));
    } catch (const std::exception &e) {
        const QString message = Sys::ExceptionText(e);
        // Nothing leaves this method: every failure is reported and logged here, and Execute goes
        // on with the next target.
        Report(message, TimerRun);
        Log(QStringLiteral("[%1][店長の部屋ページエラー][%2/%3]%4")
                .arg(shop.Name, ShopPlaza.Dir, ShopPlaza.FileName, message.trimmed()));
    }
}

bool TShopPlazaRun::TimerUpload(int Hour)
{
    if (!IsShopPlazaUploadDue(FQuery, Hour, Now()))
        return false;
    // The day counts as done whatever the run's outcome.
    WriteRakutenShopPlazaLastUpload(FQuery, Now());
    Execute(TTask::ttUpload, GetShopPlazas(FQuery), true);
    return true;
}

} // namespace Model
