/*
 * Builds the banner tab: its actions, a toolbar, a filter combo, the banner table and a button
 * column for the row commands. The table is filled by RefreshList from Model::GetBanners, using
 * the combo index, the sort key chosen by a header click and the current time. FBanners stays
 * parallel to the table rows, which lets each command map the selected row to a banner. Insert,
 * update and copy go through EditBanner, then refresh with the saved id so that banner becomes
 * current. An upload runs on JvThreadBannerUpload through RunOnWorker; the finish handler
 * re-enables the actions, reports errors and emits RunEnded. Which actions are enabled depends on
 * three things: FActionsEnabled, FTimerIsExecuting and whether the worker is running.
 */
#include "pelmora/widgets/FrameBanner.h"

#include "pelmora/BannerUpload.h"
#include "pelmora/ModelShop.h"
#include "pelmora/widgets/FormBannerEdit.h"
#include "pelmora/widgets/FormShop.h"
#include "pelmora/widgets/FormShopPages.h"
#include "pelmora/widgets/WorkerRun.h"
#include "shared/widgets/Ports.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace PelmoraUi {

TFrameBanner::TFrameBanner(UnitDM::TDataModule1 &DM, QWidget *Parent) : QWidget(Parent), FDM(DM)
{
    setObjectName(QStringLiteral("FrameBanner1"));
    ActionProjectInsert = MakeAction(this, "ActionProjectInsert", QStringLiteral("追加(&I)"),
                                     QStringLiteral("バナーを新規に追加します。"), QStringLiteral("list-add"));
    ActionProjectUpdate =
        MakeAction(this, "ActionProjectUpdate", QStringLiteral("修正(&U)"),
                   QStringLiteral("選択されているバナーを修正します。"), QStringLiteral("document-properties"));
    ActionProjectDelete =
        MakeAction(this, "ActionProjectDelete", QStringLiteral("削除(&D)"),
                   QStringLiteral("選択されているバナーを削除します。"), QStringLiteral("list-remove"));
    ActionProjectCopy = MakeAction(this, "ActionProjectCopy", QStringLiteral("コピー(&C)"),
                                   QStringLiteral("選択されているバナーをコピーします"), QStringLiteral("edit-copy"));
    ActionTimerUpload =
        MakeAction(this, "ActionTimerUpload", QStringLiteral("アップロード"),
                   QStringLiteral("ページを作成してアップロードします。"), QStringLiteral("document-send"));
    ActionConfigTemplateItem =
        MakeAction(this, "ActionConfigTemplateItem", QStringLiteral("バナーテンプレート設定"),
                   QStringLiteral("バナーのテンプレートを編集します"), QStringLiteral("text-html"));
    ActionBannerMake =
        MakeAction(this, "ActionBannerMake", QStringLiteral("ページ作成"),
                   QStringLiteral("ページを作成してファイルに保存します"), QStringLiteral("document-new"));
    ActionConfigShopPage = MakeAction(this, "ActionConfigShopPage", QStringLiteral("ショップ別ページ設定"),
                                      QStringLiteral("ショップごとに作成するページの設定を行います"),
                                      QStringLiteral("document-page-setup"));
    ActionBannerUploadStop =
        MakeAction(this, "ActionBannerUploadStop", QStringLiteral("中止"), QString(), QStringLiteral("process-stop"));
    JvThreadBannerUpload = new Worker::TWorkerThread(this);
    JvThreadBannerUpload->setObjectName(QStringLiteral("JvThreadBannerUpload"));
    connect(JvThreadBannerUpload, &Worker::TWorkerThread::Finished, this, &TFrameBanner::JvThreadBannerUploadFinish);

    auto *layout = new QVBoxLayout(this);
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBarBanner"));
    SetToolBarLook(toolBar);
    toolBar->addAction(ActionTimerUpload);
    toolBar->addAction(ActionBannerMake);
    toolBar->addSeparator();
    toolBar->addAction(ActionConfigShopPage);
    toolBar->addAction(ActionConfigTemplateItem);
    layout->addWidget(toolBar);

    ComboBoxBannerListType = new QComboBox(this);
    ComboBoxBannerListType->setObjectName(QStringLiteral("ComboBoxBannerListType"));
    ComboBoxBannerListType->addItems(
        {QStringLiteral("すべて表示"), QStringLiteral("使用中のバナーを表示"), QStringLiteral("終了したバナーを表示")});
    ComboBoxBannerListType->setCurrentIndex(0);
    layout->addWidget(ComboBoxBannerListType);

    auto *body = new QHBoxLayout;
    ListViewBanners = MakeListView(this, "ListViewBanners",
                                   {QStringLiteral("設定名"), QStringLiteral("掲載開始日時"),
                                    QStringLiteral("掲載終了日時"), QStringLiteral("優先度")},
                                   {160, 120, 120});
    body->addWidget(ListViewBanners);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelBannerButtons"));
    auto *buttons = new QVBoxLayout(panel);
    // names and actions are paired by index, and the loop bound 4 must match both arrays.
    const char *names[] = {"Button2", "Button1", "Button3", "Button4"};
    QAction *actions[] = {ActionProjectInsert, ActionProjectUpdate, ActionProjectDelete, ActionProjectCopy};
    for (int i = 0; i < 4; ++i) {
        QToolButton *button = MakeActionButton(panel, actions[i]);
        button->setObjectName(QString::fromLatin1(names[i]));
        buttons->addWidget(button);
    }
    buttons->addStretch();
    body->addWidget(panel);
    layout->addLayout(body);

    // The menu stays empty until ActionConfigShopPageExecute fills it with one entry per shop.
    PopupMenuShopPages = new QMenu(this);
    PopupMenuShopPages->setObjectName(QStringLiteral("PopupMenuShopPages"));

    ConnectActions();
    // Nothing is selected yet, so update, delete and copy start disabled.
    UpdateSelectionActions();
}

void TFrameBanner::ConnectActions()
{
    connect(ActionProjectInsert, &QAction::triggered, this, &TFrameBanner::ActionProjectInsertExecute);
    connect(ActionProjectUpdate, &QAction::triggered, this, &TFrameBanner::ActionProjectUpdateExecute);
    connect(ActionProjectCopy, &QAction::triggered, this, &TFrameBanner::ActionProjectCopyExecute);
    // A double-click opens the editor only while the update action is enabled, so it is ignored
    // during an upload, while the timer runs, or with no row selected.
    connect(ListViewBanners, &QTableWidget::cellDoubleClicked, this, [this] {
        if (ActionProjectUpdate->isEnabled())
            ActionProjectUpdateExecute();
    });
    connect(ActionProjectDelete, &QAction::triggered, this, &TFrameBanner::ActionProjectDeleteExecute);
    connect(ActionConfigTemplateItem, &QAction::triggered, this, Ports::GuardedSlot(this, [this] {
                TFormConfigTemplateItemList dialog(FDM, this);
                dialog.exec();
            }));
    // Each entry carries a shop id as data; its text had every & doubled so the menu would not
    // treat it as a mnemonic, and the replace undoes that. For example, "A&B" is shown as "A&&B"
    // and is passed on as "A&B" again.
    connect(PopupMenuShopPages, &QMenu::triggered, this, [this](QAction *item) {
        Ports::Guarded(this, [this, item] {
            TFormConfigShopPageList dialog(FDM, this);
            dialog.SetShopId(item->data().toInt());
            dialog.SetShopName(item->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
            dialog.exec();
        });
    });
    connect(ActionTimerUpload, &QAction::triggered, this, &TFrameBanner::ActionTimerUploadExecute);
    connect(ActionBannerMake, &QAction::triggered, this, &TFrameBanner::ActionBannerMakeExecute);
    connect(ActionConfigShopPage, &QAction::triggered, this, &TFrameBanner::ActionConfigShopPageExecute);
    connect(ActionBannerUploadStop, &QAction::triggered, this, &TFrameBanner::ActionBannerUploadStopExecute);
    // A new filter reloads the list and keeps the current banner selected when it is still listed.
    connect(ComboBoxBannerListType, &QComboBox::currentIndexChanged, this,
            GuardedMember(this, &TFrameBanner::RefreshBannerList));
    connect(ListViewBanners->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFrameBanner::ListViewBannersColumnClick);
    connect(ListViewBanners, &QTableWidget::itemSelectionChanged, this, &TFrameBanner::UpdateSelectionActions);
}

TFrameBanner::~TFrameBanner()
{
    // A running upload is stopped and waited for, so the worker does not outlive the frame whose
    // handlers and widgets it reports to.
    if (JvThreadBannerUpload->IsRunning()) {
        JvThreadBannerUpload->Terminate();
        JvThreadBannerUpload->WaitFor();
    }
}

void TFrameBanner::Init()
{
    RefreshBannerList();
}

int TFrameBanner::CurrentBannerId() const
{
    const int row = SelectedRow(ListViewBanners);
    // Returns -1 when nothing is selected or when the row lies beyond FBanners.
    return row >= 0 && row < FBanners.size() ? FBanners[row].Id : -1;
}

void TFrameBanner::RefreshBannerList()
{
    RefreshList(CurrentBannerId());
}

void TFrameBanner::RefreshList(int CurrentId)
{
    // The filter is the combo index (0 all, 1 in use, 2 ended). It is passed with the current
    // time, so "in use" and "ended" are judged at the moment of the refresh.
    FBanners = Model::GetBanners(FDM.FDQuery1, ComboBoxBannerListType->currentIndex(), FBannerSortKey, Now());
    ListViewBanners->setRowCount(int(FBanners.size()));
    const QString format = QStringLiteral("yyyy/mm/dd hh:nn:ss");
    QList<int> ids;
    for (int i = 0; i < FBanners.size(); ++i) {
        const Model::TBanner &b = FBanners[i];
        SetRow(ListViewBanners, i,
               {b.Name, b.BeginTime.Format(format), b.EndTime.Format(format), QString::number(b.Score)});
        // SetRow creates the cells, so items 1 to 3 exist here for alignment.
        ListViewBanners->item(i, 1)->setTextAlignment(Qt::AlignCenter);
        ListViewBanners->item(i, 2)->setTextAlignment(Qt::AlignCenter);
        ListViewBanners->item(i, 3)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ids << b.Id;
    }
    // ids is in row order, so SelectRowOfId can find CurrentId's row. An id of -1, or one no
    // longer listed, leaves no row selected.
    SelectRowOfId(ListViewBanners, ids, CurrentId);
    UpdateSelectionActions();
}

void TFrameBanner::ListViewBannersColumnClick(int Column)
{
    using F = Model::TBannerField;
    // The sort key stays in FBannerSortKey for later refreshes. Columns 0 to 3 pick their field;
    // any other index sorts by id.
    switch (Column) {
    case 0: FBannerSortKey = F::bfNAME; break;
    case 1: FBannerSortKey = F::bfBEGINTIME; break;
    case 2: FBannerSortKey = F::bfENDTIME; break;
    case 3: FBannerSortKey = F::bfSCORE; break;
    default: FBannerSortKey = F::bfID; break;
    }
    try {
        RefreshBannerList();
    } catch (const std::exception &e) {
        Ports::ShowException(this, e);
    }
}

void TFrameBanner::UpdateSelectionActions()
{
    // For example, with the actions enabled, the timer idle and row 2 selected, all three row
    // actions turn on; if any one condition fails, they all turn off.
    const bool on = FActionsEnabled && !FTimerIsExecuting && SelectedRow(ListViewBanners) >= 0;
    ActionProjectUpdate->setEnabled(on);
    ActionProjectDelete->setEnabled(on);
    ActionProjectCopy->setEnabled(on);
}

void TFrameBanner::SetActionEnabled(bool Enabled)
{
    // The flag is remembered so that later selection changes cannot turn the row actions back on
    // while the tab is disabled. ActionBannerUploadStop is never touched and stays usable.
    FActionsEnabled = Enabled;
    ActionProjectInsert->setEnabled(Enabled);
    ActionTimerUpload->setEnabled(Enabled);
    ActionConfigTemplateItem->setEnabled(Enabled);
    ActionBannerMake->setEnabled(Enabled);
    ActionConfigShopPage->setEnabled(Enabled);
    UpdateSelectionActions();
}

// A running upload keeps the actions off; its end turns them on unless the timer runs.
void TFrameBanner::SetTimerIsExecuting(bool Value)
{
    FTimerIsExecuting = Value;
    // Turning the timer off while an upload is still running leaves the actions off;
    // JvThreadBannerUploadFinish turns them on later.
    SetActionEnabled(!Value && !Uploading());
}

bool TFrameBanner::EditBanner(const Model::TBanner *Banner, int &SavedId)
{
    // The page names and item templates are read again on every open, so the editor offers the
    // current ones.
    TFormBannerEdit editor(FDM, Model::GetShopPageNames(FDM.FDQuery1), Model::GetItemTemplates(FDM.FDQuery1), this);
    if (Banner)
        editor.SetBanner(*Banner);
    // On cancel, SavedId keeps its value and the caller does not refresh.
    if (editor.exec() != QDialog::Accepted)
        return false;
    SavedId = editor.Banner().Id;
    return true;
}

void TFrameBanner::ActionProjectInsertExecute()
{
    try {
        int id = -1;
        // SavedId starts at -1 and is set only on OK; the refresh then makes the new banner
        // current.
        if (EditBanner(nullptr, id))
            RefreshList(id);
    } catch (const std::exception &e) {
        Ports::ShowException(this, e);
    }
}

void TFrameBanner::ActionProjectUpdateExecute()
{
    const int row = SelectedRow(ListViewBanners);
    if (row < 0 || row >= FBanners.size())
        return;
    try {
        // The editor gets a copy of the row's banner, not a reference into FBanners.
        const Model::TBanner banner = FBanners[row];
        int id = banner.Id;
        if (EditBanner(&banner, id))
            RefreshList(id);
    } catch (const std::exception &e) {
        Ports::ShowException(this, e);
    }
}

void TFrameBanner::ActionProjectCopyExecute()
{
    const int row = SelectedRow(ListViewBanners);
    if (row < 0 || row >= FBanners.size())
        return;
    try {
        Model::TBanner copy = FBanners[row];
        // The copy drops its source's id before the editor opens; after OK, the id of whatever was
        // saved becomes current.
        copy.Id = -1;
        int id = -1;
        if (EditBanner(&copy, id))
            RefreshList(id);
    } catch (const std::exception &e) {
        Ports::ShowException(this, e);
    }
}

void TFrameBanner::ActionProjectDeleteExecute()
{
    const int row = SelectedRow(ListViewBanners);
    if (row < 0 || row >= FBanners.size())
        return;
    if (Ports::Messages().Confirm(this, QStringLiteral("選択されている項目を削除します。よろしいですか？"), true) !=
        Ports::TMsgResult::Yes)
        return;
    try {
        // The delete goes by the banner's id through the connection; the refresh with -1 leaves no
        // row selected.
        Model::DeleteBanner(FDM.FDConnection1, FBanners[row].Id);
        RefreshList(-1);
    } catch (const std::exception &e) {
        Ports::ShowException(this, e);
    }
}

bool TFrameBanner::UploadBanner(bool Force)
{
    // Only one run at a time; a second call returns false and does nothing else.
    if (Uploading())
        return false;
    SetActionEnabled(false);
    if (FProgressBar)
        FProgressBar->setValue(0);
    TRunHandlers handlers;
    // Log lines are dropped when no log handler is set.
    handlers.Log = [this](const QString &message) {
        if (FAddLog)
            FAddLog(message);
    };
    // The panel shows once there is something to send.
    handlers.Progress = [this](int position, int max) {
        // A progress of (0, 0) leaves the panel hidden; it appears only once max is above 0.
        if (FPanelUploading && max > 0)
            FPanelUploading->setVisible(true);
        ShowProgress(FProgressBar, position, max);
    };
    // The uploader is captured by value, so the worker uses the callback as it was at the start.
    // An empty one leaves the upload's own sender in place.
    const Model::TPageUploader uploader = Uploader;
    const bool started =
        RunOnWorker<Model::TBannerUpload>(*JvThreadBannerUpload, FDM.FDConnection1.Params(), handlers,
                                          [uploader, Force](Model::TBannerUpload &upload, Worker::TWorkerThread &) {
                                              if (uploader)
                                                  upload.Uploader = uploader;
                                              upload.UploadBanner(Force);
                                          });
    // When the worker could not start, the actions come back on, unless the timer still runs and
    // holds them off.
    if (!started) {
        if (!FTimerIsExecuting)
            SetActionEnabled(true);
        return false;
    }
    // Recorded for JvThreadBannerUploadFinish: a timer run logs its errors, while a forced run
    // shows them.
    FTimerRun = !Force;
    return true;
}

void TFrameBanner::JvThreadBannerUploadFinish()
{
    if (FPanelUploading)
        FPanelUploading->setVisible(false);
    if (!FTimerIsExecuting)
        SetActionEnabled(true);
    // FTimerRun chooses whether the run's error goes to the log or to a message.
    ReportRunError(this, *JvThreadBannerUpload, FTimerRun, QStringLiteral("[バナーエラー]"), FAddLog);
    // Emitted last, so receivers see the actions already restored and the error already reported.
    emit RunEnded();
}

void TFrameBanner::ActionBannerUploadStopExecute()
{
    JvThreadBannerUpload->Terminate();
}

void TFrameBanner::ActionTimerUploadExecute()
{
    // The result is ignored, so clicking during a run does nothing.
    UploadBanner(true);
}

void TFrameBanner::ActionBannerMakeExecute()
{
    const QString folder = Ports::FileDialogs().ExistingDirectory(
        this, QStringLiteral("作成したファイルを保存するフォルダーを選択してください。"), QString());
    // An empty folder means the choice was cancelled, and nothing is made.
    if (folder.isEmpty())
        return;
    SetActionEnabled(false);
    try {
        // Runs synchronously on the UI thread with the data module's own connection and query, not
        // on the worker.
        Model::TBannerUpload upload(FDM.FDConnection1, FDM.FDQuery1);
        upload.Clock = [] { return Now(); };
        upload.MakePages(folder);
        // The actions come back on in both the success and the error branch, before the folder is
        // opened or the error is shown.
        SetActionEnabled(true);
        Ports::Desktop().Open(folder);
    } catch (const std::exception &e) {
        SetActionEnabled(true);
        Ports::ShowException(this, e);
    }
}

void TFrameBanner::ActionConfigShopPageExecute()
{
    try {
        // With no shops, the menu would be empty, so a notice is shown instead.
        if (Model::GetShopCount(FDM.FDQuery1) == 0) {
            Ports::Messages().Notice(this, QStringLiteral("店舗が登録されていません。"));
            return;
        }
        // The menu is rebuilt on each call, so renamed, added or deleted shops show up. Each
        // entry's data holds the shop id read in ConnectActions.
        PopupMenuShopPages->clear();
        for (const Model::TShop &shop : Model::GetShops(FDM.FDQuery1)) {
            QAction *item = PopupMenuShopPages->addAction(QString(shop.Name).replace(u'&', QStringLiteral("&&")));
            item->setData(shop.Id);
        }
        PopupMenuShopPages->popup(QCursor::pos());
    } catch (const std::exception &e) {
        Ports::ShowException(this, e);
    }
}

} // namespace PelmoraUi
