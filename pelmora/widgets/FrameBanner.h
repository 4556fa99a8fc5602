#pragma once
// The banner tab: the banner list, its commands, "ページ作成" and the banner upload run.

#include "pelmora/ModelBanner.h"
#include "pelmora/PageUpload.h"
#include "pelmora/UnitDM.h"
#include "pelmora/widgets/Common.h"
#include "shared/WorkerThread.h"

#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QProgressBar;
class QTableWidget;

namespace PelmoraUi {

class TFrameBanner : public QWidget
{
    Q_OBJECT
public:
    TFrameBanner(UnitDM::TDataModule1 &DM, QWidget *Parent = nullptr);

    ~TFrameBanner() override;

    void Init();
    // Force: every page of every shop ("アップロード"); otherwise the pages whose banners changed.
    // The run goes on the worker with a connection of its own and RunEnded() tells its end; the
    // timer's run (Force false) logs its errors, a forced run shows its error. Returns at once;
    // false when a run is active already.
    bool UploadBanner(bool Force);
    bool Uploading() const { return JvThreadBannerUpload->IsRunning(); }
    void WaitForUpload() { JvThreadBannerUpload->WaitFor(); }
    void SetActionEnabled(bool Enabled);
    void SetTimerIsExecuting(bool Value);
    bool TimerIsExecuting() const { return FTimerIsExecuting; }
    void SetAddLog(TAddLogEvent AddLog) { FAddLog = std::move(AddLog); }
    void SetProgressBar(QProgressBar *Bar) { FProgressBar = Bar; }
    void SetPanelUploading(QWidget *Panel) { FPanelUploading = Panel; }
    // Sends the pages; the real FTP transfer unless set.
    Model::TPageUploader Uploader;

    const QList<Model::TBanner> &Banners() const { return FBanners; }

    QAction *ActionProjectInsert;
    QAction *ActionProjectUpdate;
    QAction *ActionProjectDelete;
    QAction *ActionProjectCopy;
    QAction *ActionTimerUpload;
    QAction *ActionConfigTemplateItem;
    QAction *ActionBannerMake;
    QAction *ActionConfigShopPage;
    QAction *ActionBannerUploadStop;
    Worker::TWorkerThread *JvThreadBannerUpload;

signals:
    // A run of the worker has ended and its end has been handled.
    void RunEnded();

public slots:
    // Reads the banners again; the current banner stays current when it is still listed.
    void RefreshBannerList();
    void ActionProjectInsertExecute();
    void ActionProjectUpdateExecute();
    void ActionProjectCopyExecute();
    void ActionProjectDeleteExecute();
    void ActionTimerUploadExecute();
    void ActionBannerMakeExecute();
    void ActionConfigShopPageExecute();
    void ActionBannerUploadStopExecute();
    void JvThreadBannerUploadFinish();
    void ListViewBannersColumnClick(int Column);

protected:
    // Opens the banner editor (Banner null: a new banner); true when it closed with OK, SavedId then
    // being the saved banner's. Tests replace it.
    virtual bool EditBanner(const Model::TBanner *Banner, int &SavedId);

private:
    // Reads the banners again; the row of CurrentId becomes the current one, else none is.
    void RefreshList(int CurrentId);
    int CurrentBannerId() const;
    void ConnectActions();
    void UpdateSelectionActions();

    UnitDM::TDataModule1 &FDM;
    QList<Model::TBanner> FBanners;
    TAddLogEvent FAddLog;
    bool FTimerIsExecuting = false;
    bool FActionsEnabled = true;
    bool FTimerRun = false;
    QProgressBar *FProgressBar = nullptr;
    QWidget *FPanelUploading = nullptr;
    Model::TBannerField FBannerSortKey = Model::TBannerField::bfID;
    QComboBox *ComboBoxBannerListType;
    QTableWidget *ListViewBanners;
    QMenu *PopupMenuShopPages;
};

} // namespace PelmoraUi
