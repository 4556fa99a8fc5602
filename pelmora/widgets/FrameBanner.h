#pragma once
// The banner tab: the banner list, its commands, "ページ作成" and the banner upload run.

#include "pelmora/ModelBanner.h"
#include "pelmora/PageUpload.h"
#include "pelmora/UnitDM.h"
#include "pelmora/widgets/Common.h"

#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QTableWidget;

namespace PelmoraUi {

class TFrameBanner : public QWidget
{
    Q_OBJECT
public:
    TFrameBanner(UnitDM::TDataModule1 &DM, QWidget *Parent = nullptr);

    void Init();
    // Force: every page of every shop ("アップロード"); otherwise the pages whose banners changed.
    void UploadBanner(bool Force);
    void SetActionEnabled(bool Enabled);
    void SetTimerIsExecuting(bool Value);
    bool TimerIsExecuting() const { return FTimerIsExecuting; }
    void SetAddLog(TAddLogEvent AddLog) { FAddLog = std::move(AddLog); }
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

public slots:
    void RefreshBannerList();
    void ActionProjectInsertExecute();
    void ActionProjectUpdateExecute();
    void ActionProjectCopyExecute();
    void ActionProjectDeleteExecute();
    void ActionTimerUploadExecute();
    void ActionBannerMakeExecute();
    void ActionConfigShopPageExecute();
    void ListViewBannersColumnClick(int Column);

protected:
    // Opens the banner editor (Banner null: a new banner); true when it closed with OK. Tests
    // replace it.
    virtual bool EditBanner(const Model::TBanner *Banner);

private:
    void UpdateSelectionActions();

    UnitDM::TDataModule1 &FDM;
    QList<Model::TBanner> FBanners;
    TAddLogEvent FAddLog;
    bool FTimerIsExecuting = false;
    bool FActionsEnabled = true;
    Model::TBannerField FBannerSortKey = Model::TBannerField::bfID;
    QComboBox *ComboBoxBannerListType;
    QTableWidget *ListViewBanners;
    QMenu *PopupMenuShopPages;
};

} // namespace PelmoraUi
