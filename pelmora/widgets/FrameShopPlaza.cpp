/*
 * Manages the settings for shop-plaza pages and runs the tasks that build them. A dialog edits one
 * setting: shop, HTML encoding, upload folder and file name, and header, item and footer
 * templates. The tab lists the settings, saves or deletes them inside Model::InTransaction, and
 * rereads and reselects after each change. Upload and save-to-file tasks run on JvThread1 through
 * StartWorker, which gives the TShopPlazaRun engine an optional uploader and a folder-opening
 * relay. Timer uploads take the same path through TimerUpload. When the thread finishes,
 * JvThread1Finish reports errors, hides the panel, rereads the list and emits RunEnded.
 */
#include "pelmora/widgets/FrameShopPlaza.h"

#include "pelmora/PlazaRun.h"
#include "pelmora/widgets/WorkerRun.h"
#include "shared/widgets/ActionButton.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/WindowSize.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace PelmoraUi {

using Model::TShopPlaza;

// ---------------------------------------------------------------------------------------------
// Settings dialog

TFormConfigShopPlaza::TFormConfigShopPlaza(Db::TQuery &Query, const TShopPlaza &ShopPlaza, QWidget *Parent)
    : QDialog(Parent), FShopPlaza(ShopPlaza)
{
    setObjectName(QStringLiteral("FormConfigShopPlaza"));
    setWindowTitle(QStringLiteral("店長の部屋ページ設定"));
    auto *layout = new QVBoxLayout(this);
    auto *shopGroup = new QGroupBox(QStringLiteral("店舗"), this);
    ComboBoxShop = new QComboBox(shopGroup);
    ComboBoxShop->setObjectName(QStringLiteral("ComboBoxShop"));
    (new QVBoxLayout(shopGroup))->addWidget(ComboBoxShop);
    layout->addWidget(shopGroup);
    auto *htmlGroup = new QGroupBox(QStringLiteral("HTML設定"), this);
    ComboBoxEncoding = new QComboBox(htmlGroup);
    ComboBoxEncoding->setObjectName(QStringLiteral("ComboBoxEncoding"));
    (new QFormLayout(htmlGroup))->addRow(QStringLiteral("文字コード(&E)"), ComboBoxEncoding);
    layout->addWidget(htmlGroup);
    auto *uploadGroup = new QGroupBox(QStringLiteral("アップロード設定(&F)"), this);
    auto *upload = new QFormLayout(uploadGroup);
    EditFtpDir = new QLineEdit(uploadGroup);
    EditFtpDir->setObjectName(QStringLiteral("EditFtpDir"));
    EditFtpDir->setMaxLength(255);
    EditFtpFileName = new QLineEdit(uploadGroup);
    EditFtpFileName->setObjectName(QStringLiteral("EditFtpFileName"));
    EditFtpFileName->setMaxLength(255);
    upload->addRow(QStringLiteral("アップロード先フォルダー"), EditFtpDir);
    upload->addRow(QStringLiteral("アップロードファイル名"), EditFtpFileName);
    layout->addWidget(uploadGroup);
    PageControlTemplate = new QTabWidget(this);
    PageControlTemplate->setObjectName(QStringLiteral("PageControlTemplate"));
    MemoTemplateHeader = new QPlainTextEdit;
    MemoTemplateHeader->setObjectName(QStringLiteral("MemoTemplateHeader"));
    MemoTemplateBody = new QPlainTextEdit;
    MemoTemplateBody->setObjectName(QStringLiteral("MemoTemplateBody"));
    MemoTemplateFooter = new QPlainTextEdit;
    MemoTemplateFooter->setObjectName(QStringLiteral("MemoTemplateFooter"));
    PageControlTemplate->addTab(MemoTemplateHeader, QStringLiteral("ヘッダーテンプレート"));
    PageControlTemplate->addTab(MemoTemplateBody, QStringLiteral("項目テンプレート"));
    PageControlTemplate->addTab(MemoTemplateFooter, QStringLiteral("フッターテンプレート"));
    layout->addWidget(PageControlTemplate);
    QDialogButtonBox *buttons = Dialogs::HelpOkCancelBox(this, QStringLiteral("pelmora"), 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormConfigShopPlaza::BtnOkClick);
    layout->addWidget(buttons);

    // The encoding combo gets the names for indices 0 to 2, so an item's index is the Encoding
    // value itself.
    for (int i = 0; i < 3; ++i)
        ComboBoxEncoding->addItem(Model::GetEncodingName(i));
    FShops = Model::GetShops(Query);
    // An unmatched ShopId falls back to the first shop when there are any. With shops of ids 3 and
    // 7, ShopId 7 selects row 1 and ShopId -1 selects row 0; with no shops the combo stays at -1.
    int shopIndex = FShops.isEmpty() ? -1 : 0;
    for (int i = 0; i < FShops.size(); ++i) {
        ComboBoxShop->addItem(FShops[i].Name);
        if (FShops[i].Id == ShopPlaza.ShopId)
            shopIndex = i;
    }
    ComboBoxShop->setCurrentIndex(shopIndex);
    MemoTemplateHeader->setPlainText(ShopPlaza.TemplateHeader);
    MemoTemplateBody->setPlainText(ShopPlaza.TemplateBody);
    MemoTemplateFooter->setPlainText(ShopPlaza.TemplateFooter);
    // Encoding is used directly as the combo index.
    ComboBoxEncoding->setCurrentIndex(ShopPlaza.Encoding);
    EditFtpDir->setText(ShopPlaza.Dir);
    EditFtpFileName->setText(ShopPlaza.FileName);
    PageControlTemplate->setCurrentIndex(0);
    // Room for the folder and file names and for the template tabs side by side.
    WindowSize::ShowEveryTab(PageControlTemplate);
    WindowSize::OpenWide(*this, 80);
}

// Copies every field back into FShopPlaza and accepts only if the model validates it. Otherwise
// the model's error message is shown and the dialog stays open with the user's input.
void TFormConfigShopPlaza::BtnOkClick()
{
    FShopPlaza.TemplateHeader = MemoTemplateHeader->toPlainText();
    FShopPlaza.TemplateBody = MemoTemplateBody->toPlainText();
    FShopPlaza.TemplateFooter = MemoTemplateFooter->toPlainText();
    FShopPlaza.Encoding = ComboBoxEncoding->currentIndex();
    FShopPlaza.Dir = EditFtpDir->text();
    FShopPlaza.FileName = EditFtpFileName->text();
    const int shop = ComboBoxShop->currentIndex();
    // No shop selected gives ShopId -1.
    FShopPlaza.ShopId = shop >= 0 && shop < FShops.size() ? FShops[shop].Id : -1;
    if (Model::IsValidShopPlaza(FShopPlaza))
        accept();
    else
        Ports::Messages().Warning(this, Model::GetShopPlazaErrorMessage(FShopPlaza));
}

// ---------------------------------------------------------------------------------------------
// Tab

TFrameShopPlaza::TFrameShopPlaza(UnitDM::TDataModule1 &DM, QWidget *Parent) : QWidget(Parent), FDM(DM)
{
    setObjectName(QStringLiteral("FrameShopPlaza1"));
    // The worker thread is a child of the frame. Its Finished signal drives JvThread1Finish.
    JvThread1 = new Worker::TWorkerThread(this);
    JvThread1->setObjectName(QStringLiteral("JvThread1"));
    connect(JvThread1, &Worker::TWorkerThread::Finished, this, &TFrameShopPlaza::JvThread1Finish);

    ActionShopPlazaInsert = MakeAction(this, "ActionShopPlazaInsert", QStringLiteral("追加(&A)"),
                                       QStringLiteral("設定を新規に追加します。"), QStringLiteral("list-add"));
    ActionShopPlazaUpdate =
        MakeAction(this, "ActionShopPlazaUpdate", QStringLiteral("修正(&U)"),
                   QStringLiteral("選択されている設定を修正します。"), QStringLiteral("document-properties"));
    ActionShopPlazaDelete =
        MakeAction(this, "ActionShopPlazaDelete", QStringLiteral("削除(&D)"),
                   QStringLiteral("選択されている設定を削除します。"), QStringLiteral("list-remove"));
    ActionRdfPageUplaodAll =
        MakeAction(this, "ActionRdfPageUplaodAll", QStringLiteral("すべてアップロード"),
                   QStringLiteral("すべてのページを作成してアップロードします。"), QStringLiteral("network-transmit"));
    ActionRdfPageUpload = MakeAction(this, "ActionRdfPageUpload", QStringLiteral("アップロード"),
                                     QStringLiteral("選択されている項目のページを作成してアップロードします。"),
                                     QStringLiteral("document-send"));
    ActionRdfPageSaveToFile = MakeAction(this, "ActionRdfPageSaveToFile", QStringLiteral("ページ作成"),
                                         QStringLiteral("選択されている項目のページを作成してファイルに保存します"),
                                         QStringLiteral("document-new"));
    // Stop has no status text, unlike the other actions.
    ActionRdfPageStop =
        MakeAction(this, "ActionRdfPageStop", QStringLiteral("中止"), QString(), QStringLiteral("process-stop"));

    auto *layout = new QVBoxLayout(this);
    auto *toolBar = new QToolBar(this);
    SetToolBarLook(toolBar);
    toolBar->addAction(ActionRdfPageUplaodAll);
    toolBar->addAction(ActionRdfPageUpload);
    toolBar->addAction(ActionRdfPageSaveToFile);
    toolBar->addSeparator();
    // 追加(A), 修正(U) and 削除(D) answer the keys they show.
    for (QAction *action : {ActionShopPlazaInsert, ActionShopPlazaUpdate, ActionShopPlazaDelete}) {
        toolBar->addAction(action);
        ActionButton::SetAction(qobject_cast<QToolButton *>(toolBar->widgetForAction(action)), action);
    }
    layout->addWidget(toolBar);
    ListViewShopPlazas = MakeListView(this, "ListViewShopPlazas",
                                      {QStringLiteral("店舗名"), QStringLiteral("フォルダー"),
                                       QStringLiteral("ファイル名"), QStringLiteral("最終アップロード日時")},
                                      {140, 80, 80, 120});
    layout->addWidget(ListViewShopPlazas);

    // Every user action except stop goes through GuardedMember. A double-click on a row opens the
    // same edit as the update action.
    auto guarded = [this](void (TFrameShopPlaza::*slot)()) { return GuardedMember(this, slot); };
    connect(ActionShopPlazaInsert, &QAction::triggered, this, guarded(&TFrameShopPlaza::ActionShopPlazaInsertExecute));
    connect(ActionShopPlazaUpdate, &QAction::triggered, this, guarded(&TFrameShopPlaza::ActionShopPlazaUpdateExecute));
    connect(ActionShopPlazaDelete, &QAction::triggered, this, guarded(&TFrameShopPlaza::ActionShopPlazaDeleteExecute));
    connect(ActionRdfPageUplaodAll, &QAction::triggered, this,
            guarded(&TFrameShopPlaza::ActionRdfPageUplaodAllExecute));
    connect(ActionRdfPageUpload, &QAction::triggered, this, guarded(&TFrameShopPlaza::ActionRdfPageUploadExecute));
    connect(ActionRdfPageSaveToFile, &QAction::triggered, this,
            guarded(&TFrameShopPlaza::ActionRdfPageSaveToFileExecute));
    connect(ActionRdfPageStop, &QAction::triggered, this, &TFrameShopPlaza::ActionRdfPageStopExecute);
    connect(ListViewShopPlazas, &QTableWidget::cellDoubleClicked, this,
            guarded(&TFrameShopPlaza::ActionShopPlazaUpdateExecute));
    // A selection change only recomputes the enabled states; it is not guarded and reads nothing
    // from the database.
    connect(ListViewShopPlazas, &QTableWidget::itemSelectionChanged, this, &TFrameShopPlaza::UpdateActions);
    UpdateActions();
}

// A running task is asked to stop and waited for before the frame and its child thread are
// destroyed.
TFrameShopPlaza::~TFrameShopPlaza()
{
    if (JvThread1->IsRunning()) {
        ActionRdfPageStopExecute();
        JvThread1->WaitFor();
    }
}

void TFrameShopPlaza::Init()
{
    if (Running())
        return; // the list is read again when the run ends
    RefreshShopPlazaList();
}

int TFrameShopPlaza::SelectedIndex() const
{
    const int row = SelectedRow(ListViewShopPlazas);
    // Returns the selected row only if it indexes FShopPlazas, and -1 otherwise.
    return row >= 0 && row < FShopPlazas.size() ? row : -1;
}

void TFrameShopPlaza::UpdateActions()
{
    // Every action except stop needs the worker idle. Update, delete, upload and save also need a
    // selection, and upload-all needs at least one setting.
    const bool idle = !Running();
    const bool selected = SelectedIndex() >= 0;
    ActionShopPlazaInsert->setEnabled(idle);
    ActionShopPlazaUpdate->setEnabled(idle && selected);
    ActionShopPlazaDelete->setEnabled(idle && selected);
    ActionRdfPageUplaodAll->setEnabled(idle && !FShopPlazas.isEmpty());
    ActionRdfPageUpload->setEnabled(idle && selected);
    ActionRdfPageSaveToFile->setEnabled(idle && selected);
    // Stop is enabled in every state.
    ActionRdfPageStop->setEnabled(true);
}

void TFrameShopPlaza::RefreshShopPlazaList()
{
    // The rows are rebuilt with selection signals blocked, so UpdateActions is called once at the
    // end instead of through itemSelectionChanged.
    FShopPlazas = Model::GetShopPlazas(FDM.FDQuery1);
    {
        const QSignalBlocker blocker(ListViewShopPlazas);
        ListViewShopPlazas->setRowCount(int(FShopPlazas.size()));
        for (int i = 0; i < FShopPlazas.size(); ++i) {
            const TShopPlaza &p = FShopPlazas[i];
            SetRow(ListViewShopPlazas, i, {p.ShopName(), p.Dir, p.FileName, Model::GetShopPlazaLastUploadText(p)});
            // Column 3, the last-upload text, is centred.
            ListViewShopPlazas->item(i, 3)->setTextAlignment(Qt::AlignCenter);
        }
        // After every reread the first row is selected, or none when the list is empty.
        SelectRow(ListViewShopPlazas, FShopPlazas.isEmpty() ? -1 : 0);
    }
    UpdateActions();
}

// Moves the selection to the setting with the given id. With no match, or an id below 0, it
// selects row 0; if ids repeat, the last match wins. For example, Id 9 among ids 4, 9, 2 selects
// row 1.
void TFrameShopPlaza::SelectShopPlaza(int Id)
{
    if (FShopPlazas.isEmpty())
        return;
    int row = 0;
    for (int i = 0; i < FShopPlazas.size(); ++i)
        if (Id >= 0 && FShopPlazas[i].Id() == Id)
            row = i;
    SelectRow(ListViewShopPlazas, row);
}

// The dialog result replaces ShopPlaza only on OK.
bool TFrameShopPlaza::EditDialog(TShopPlaza &ShopPlaza)
{
    TFormConfigShopPlaza dialog(FDM.FDQuery1, ShopPlaza, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ShopPlaza = dialog.ShopPlaza();
    return true;
}

// ShopPlaza is taken by value, so editing never changes the entry held in FShopPlazas. A cancel
// returns without saving or refreshing.
void TFrameShopPlaza::EditShopPlaza(TShopPlaza ShopPlaza)
{
    if (!EditDialog(ShopPlaza))
        return;
    int id = -1;
    // The save and the returned id come from inside the transaction. Nothing here catches, so a
    // throw leaves the method before the refresh.
    Model::InTransaction(FDM.FDConnection1, [&] { id = Model::SaveShopPlaza(FDM.FDQuery1, ShopPlaza); });
    // The list is reread first and the saved row selected after, because a reread always selects
    // row 0.
    RefreshShopPlazaList();
    SelectShopPlaza(id);
}

void TFrameShopPlaza::ActionShopPlazaInsertExecute()
{
    if (Running())
        return;
    // A setting needs a shop, so insert stops with a notice when no shop is registered.
    if (Model::GetShopCount(FDM.FDQuery1) == 0) {
        Ports::Messages().Notice(this, QStringLiteral("店舗が登録されていません。"));
        return;
    }
    EditShopPlaza(TShopPlaza::Default());
}

void TFrameShopPlaza::ActionShopPlazaUpdateExecute()
{
    // Both the selection and the idle state are checked again because the slot can also be reached
    // by a double-click.
    const int index = SelectedIndex();
    if (index < 0 || Running())
        return;
    EditShopPlaza(FShopPlazas[index]);
}

void TFrameShopPlaza::ActionShopPlazaDeleteExecute()
{
    const int index = SelectedIndex();
    if (index < 0 || Running())
        return;
    if (Ports::Messages().Confirm(this, QStringLiteral("選択されている項目を削除します。\r\nよろしいですか？"), true) !=
        Ports::TMsgResult::Yes)
        return;
    // The id is taken before the transaction because the row may not exist afterwards.
    const int id = FShopPlazas[index].Id();
    Model::InTransaction(FDM.FDConnection1, [&] { Model::DeleteShopPlaza(FDM.FDQuery1, id); });
    RefreshShopPlazaList();
    // Id -1 always selects the first remaining row.
    SelectShopPlaza(-1);
}

void TFrameShopPlaza::ActionRdfPageUplaodAllExecute()
{
    // Every loaded setting is handed to a single upload task.
    StartTask(TTask::ttUpload, FShopPlazas);
}

void TFrameShopPlaza::ActionRdfPageUploadExecute()
{
    const int index = SelectedIndex();
    // Single-row tasks pass a one-element list holding a copy of the selected setting.
    if (index >= 0)
        StartTask(TTask::ttUpload, {FShopPlazas[index]});
}

void TFrameShopPlaza::ActionRdfPageSaveToFileExecute()
{
    const int index = SelectedIndex();
    if (index >= 0)
        StartTask(TTask::ttSaveFile, {FShopPlazas[index]});
}

void TFrameShopPlaza::ActionRdfPageStopExecute()
{
    JvThread1->Terminate();
}

// Refuses while a task runs. Otherwise it resets the progress bar, shows the panel, maps the tab's
// task to the engine's, and starts the worker.
bool TFrameShopPlaza::StartTask(TTask Task, const Model::TShopPlazaDynArray &ShopPlazas)
{
    if (Running())
        return false;
    if (FProgressBar)
        FProgressBar->setValue(0);
    if (FPanelSearching)
        FPanelSearching->setVisible(true);
    // Any task other than ttUpload is run as ttSaveFile.
    const auto task =
        Task == TTask::ttUpload ? Model::TShopPlazaRun::TTask::ttUpload : Model::TShopPlazaRun::TTask::ttSaveFile;
    const bool started =
        StartWorker(false, [task, ShopPlazas](Model::TShopPlazaRun &run) { run.Execute(task, ShopPlazas, false); });
    // UpdateActions runs after the start, so Running() already reports the new task and the
    // actions are switched off.
    UpdateActions();
    return started;
}

// Builds the progress, log and error handlers, copies Uploader, and runs Body on the worker with
// an engine made from the connection's parameters. FTimerRun changes only when the run starts.
bool TFrameShopPlaza::StartWorker(bool TimerRun, std::function<void(Model::TShopPlazaRun &)> Body)
{
    TRunHandlers handlers;
    // A run reports its start with its first progress; a timer run that is not due reports none.
    handlers.Progress = [this](int position, int max) {
        if (FPanelSearching)
            FPanelSearching->setVisible(true);
        ShowProgress(FProgressBar, position, max);
    };
    handlers.Log = [this](const QString &message) {
        if (FAddLog)
            FAddLog(message);
    };
    // Error dialogs are only for user runs; for timer runs, ReportRunError logs the error instead.
    if (!TimerRun)
        handlers.Error = [this](const QString &message) { Ports::Messages().Error(this, message); };
    // The engine keeps its own uploader unless one is set on the tab, and the value is copied when
    // the run starts.
    const Model::TPageUploader uploader = Uploader;
    const bool started = RunOnWorker<Model::TShopPlazaRun>(
        *JvThread1, FDM.FDConnection1.Params(), handlers,
        [uploader, Body](Model::TShopPlazaRun &run, Worker::TWorkerThread &worker) {
            if (uploader)
                run.Uploader = uploader;
            // Opening a folder is relayed through the worker before Ports::Desktop is called.
            run.OnOpenFolder = worker.Relay<QString>([](const QString &folder) { Ports::Desktop().Open(folder); });
            Body(run);
        });
    if (started)
        FTimerRun = TimerRun;
    return started;
}

// Reports the run's error, hides the panel, rereads the list under a guard, and emits RunEnded
// last. The reread also ends in UpdateActions.
void TFrameShopPlaza::JvThread1Finish()
{
    // The log callback is passed straight to ReportRunError, while FAddLog may still be empty.
    ReportRunError(this, *JvThread1, FTimerRun, QStringLiteral("[店長の部屋ページエラー]"), FAddLog);
    if (FPanelSearching)
        FPanelSearching->setVisible(false);
    Ports::Guarded(this, [this] { RefreshShopPlazaList(); });
    emit RunEnded();
}

// A timer upload neither resets the bar nor shows the panel itself. Both happen through the
// Progress handler once the engine reports progress.
bool TFrameShopPlaza::TimerUpload(int Hour)
{
    if (Running())
        return false;
    // The due test, the day's mark and the run belong to the engine on the worker's connection.
    if (!StartWorker(true, [Hour](Model::TShopPlazaRun &run) { run.TimerUpload(Hour); }))
        return false;
    // The actions are updated only after a successful start; a failed start returns false and
    // leaves them as they were.
    UpdateActions();
    return true;
}

} // namespace PelmoraUi
