/*
 * Runs the keyword-search tab: a condition list, the search times recorded for the selected
 * condition, and the result items of the selected time, plus a dialog that edits one condition. A
 * change of selection flows down the chain RefreshConditionList → RefreshResultTimeList →
 * RefreshResultItemList → UpdateActions, each step reading through FDM.FDQuery1 and keying the
 * next query on the id selected in the view above. Searches run on JvThreadKeywordSearch through
 * StartWorker. The tab enters the searching state in JvThreadKeywordSearchBegin (directly for user
 * runs, through the engine's OnBegin relay for timer runs) and leaves it in
 * JvThreadKeywordSearchFinish when the thread's Finished signal arrives. Whether actions are
 * enabled depends on three flags together: FActionsEnabled, FTimerIsExecuting and whether the
 * worker is running.
 */
#include "pelmora/widgets/FrameKeywordSearchCondition.h"

#include "pelmora/Model.h"
#include "pelmora/SearchRun.h"
#include "pelmora/widgets/WorkerRun.h"
#include "shared/SysUtils.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/ViewSizing.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace PelmoraUi {

using Model::TKeywordSearchCondition;
using Model::TKeywordSearchConditionRepository;
using TSortField = TKeywordSearchConditionRepository::TSortField;

// ---------------------------------------------------------------------------------------------
// Condition dialog

TFormSearchCondition::TFormSearchCondition(Db::TQuery &Query, const TKeywordSearchCondition &Condition, QWidget *Parent)
    : QDialog(Parent), FCondition(TKeywordSearchCondition::GetDefault())
{
    // FCondition is built from the default condition and then takes the caller's values through
    // Assign, so the caller's object is never touched until EditCondition copies the result back.
    FCondition.Assign(Condition);
    setObjectName(QStringLiteral("FormSearchCondition"));
    setWindowTitle(QStringLiteral("検索条件"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditKeyword = new QLineEdit(this);
    EditKeyword->setObjectName(QStringLiteral("EditKeyword"));
    ComboBoxGenreId = new QComboBox(this);
    ComboBoxGenreId->setObjectName(QStringLiteral("ComboBoxGenreId"));
    EditPageCount = new QLineEdit(this);
    EditPageCount->setObjectName(QStringLiteral("EditPageCount"));
    EditPageCount->setMaxLength(1);
    EditPageCount->setAlignment(Qt::AlignRight);
    EditPageCount->setValidator(Dialogs::DigitsValidator(EditPageCount));
    form->addRow(QStringLiteral("キーワード(&W)"), EditKeyword);
    form->addRow(QStringLiteral("対象ジャンル"), ComboBoxGenreId);
    form->addRow(QStringLiteral("取得ページ数(&P)"), EditPageCount);
    layout->addLayout(form);
    QDialogButtonBox *buttons = Dialogs::HelpOkCancelBox(this, QStringLiteral("pelmora"), 132);
    BtnOk = buttons->button(QDialogButtonBox::Ok);
    BtnOk->setText(QStringLiteral("OK"));
    // OK is neither the default nor an auto-default button, so Enter in a field is not routed to
    // it as the dialog's default.
    BtnOk->setAutoDefault(false);
    BtnOk->setDefault(false);
    // Post runs again before accepting, so the dialog closes only when the condition made from the
    // current field values passes IsValid.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Post();
        if (FCondition.IsValid())
            accept();
    });
    layout->addWidget(buttons);

    // The genre combo holds each genre's name with its Value as item data. If the condition's
    // GenreId matches no genre, genreIndex stays -1 and the combo shows no selection. For example,
    // genres with values 1 and 5 and GenreId 5 give index 1.
    FGenres = Model::TKeywordSearchGenreRepository::GetList(Query);
    int genreIndex = -1;
    for (int i = 0; i < FGenres.size(); ++i) {
        ComboBoxGenreId->addItem(FGenres[i].Name(), FGenres[i].Value());
        if (FGenres[i].Value() == FCondition.GenreId())
            genreIndex = i;
    }
    ComboBoxGenreId->setCurrentIndex(genreIndex);
    EditKeyword->setText(FCondition.Keyword());
    EditPageCount->setText(QString::number(FCondition.PageCount()));
    // These connections are made only after the fields are filled, so filling them does not call
    // Post; the explicit Post below sets the OK button's initial state once.
    connect(EditKeyword, &QLineEdit::textChanged, this, &TFormSearchCondition::Post);
    connect(EditPageCount, &QLineEdit::textChanged, this, &TFormSearchCondition::Post);
    connect(ComboBoxGenreId, &QComboBox::currentIndexChanged, this, &TFormSearchCondition::Post);
    Post();
}

// Copies the three fields into FCondition and enables OK only while the condition is valid; it
// runs on every edit.
void TFormSearchCondition::Post()
{
    FCondition.SetKeyword(EditKeyword->text());
    // Text that does not parse as an integer, such as an empty field, becomes 0. The validator and
    // the one-character limit keep input to a single digit.
    FCondition.SetPageCount(Sys::StrToIntDef(EditPageCount->text(), 0));
    // With no genre selected (index -1), the condition keeps the GenreId it already had.
    if (ComboBoxGenreId->currentIndex() >= 0)
        FCondition.SetGenreId(ComboBoxGenreId->currentData().toInt());
    BtnOk->setEnabled(FCondition.IsValid());
}

// ---------------------------------------------------------------------------------------------
// Tab

TFrameKeywordSearchCondition::TFrameKeywordSearchCondition(UnitDM::TDataModule1 &DM, QWidget *Parent)
    : QWidget(Parent), FDM(DM)
{
    setObjectName(QStringLiteral("FrameKeywordSearchCondition1"));
    // The worker thread is a child of this frame. Its Finished signal is the only path to
    // JvThreadKeywordSearchFinish apart from a failed start in StartSearch.
    JvThreadKeywordSearch = new Worker::TWorkerThread(this);
    JvThreadKeywordSearch->setObjectName(QStringLiteral("JvThreadKeywordSearch"));
    connect(JvThreadKeywordSearch, &Worker::TWorkerThread::Finished, this,
            &TFrameKeywordSearchCondition::JvThreadKeywordSearchFinish);

    ActionSearchConditionInsert =
        MakeAction(this, "ActionSearchConditionInsert", QStringLiteral("追加(&I)"),
                   QStringLiteral("新しい検索条件を追加します。"), QStringLiteral("list-add"));
    ActionSearchConditionDelete =
        MakeAction(this, "ActionSearchConditionDelete", QStringLiteral("削除(&D)"),
                   QStringLiteral("選択されている検索条件を削除します。"), QStringLiteral("list-remove"));
    ActionSearchResultSave =
        MakeAction(this, "ActionSearchResultSave", QStringLiteral("CSV保存"),
                   QStringLiteral("選択されている検索実施日時の検索結果をCSVファイルに保存します。"),
                   QStringLiteral("document-save"));
    ActionResultTimeRemove =
        MakeAction(this, "ActionResultTimeRemove", QStringLiteral("削除"),
                   QStringLiteral("選択されている検索実施日時の検索結果を削除します。"), QStringLiteral("list-remove"));
    ActionSearchStart = MakeAction(this, "ActionSearchStart", QStringLiteral("検索"),
                                   QStringLiteral("選択されている検索条件を実行します。"), QStringLiteral("edit-find"));
    ActionSearchStartAll =
        MakeAction(this, "ActionSearchStartAll", QStringLiteral("すべて検索"),
                   QStringLiteral("すべての検索条件を実行します。"), QStringLiteral("system-search"));
    ActionSearchStop = MakeAction(this, "ActionSearchStop", QStringLiteral("中止"),
                                  QStringLiteral("検索処理を中止します。"), QStringLiteral("process-stop"));

    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    auto *conditions = new QGroupBox(QStringLiteral("検索条件"), splitter);
    auto *conditionLayout = new QHBoxLayout(conditions);
    // Column widths are given in header order: keyword, genre, last search time.
    ListViewSearchCondition =
        MakeListView(conditions, "ListViewSearchCondition",
                     {QStringLiteral("キーワード"), QStringLiteral("ジャンル"), QStringLiteral("最終検索実施日時")},
                     {140, 160, 120});
    conditionLayout->addWidget(ListViewSearchCondition);
    auto *conditionButtons = new QVBoxLayout;
    for (QAction *action :
         {ActionSearchConditionInsert, ActionSearchConditionDelete, ActionSearchStartAll, ActionSearchStart}) {
        // The search buttons show their captions without the keys the menu gives their actions
        // (Alt+S is the 設定 menu's), so they take none.
        conditionButtons->addWidget(MakeActionButton(conditions, action));
    }
    conditionButtons->addStretch();
    conditionLayout->addLayout(conditionButtons);

    auto *results = new QGroupBox(QStringLiteral("検索結果"), splitter);
    auto *resultLayout = new QHBoxLayout(results);
    ListViewResultTime = MakeListView(results, "ListViewResultTime", {QStringLiteral("検索実施日時")}, {120});
    ListViewResultItem = MakeListView(results, "ListViewResultItem",
                                      {QStringLiteral("順位"), QStringLiteral("ページ"), QStringLiteral("商品名"),
                                       QStringLiteral("商品URL"), QStringLiteral("店舗名"), QStringLiteral("店舗URL"),
                                       QStringLiteral("感想件数"), QStringLiteral("単価"), QStringLiteral("送料")},
                                      {});
    // The product name takes the room left; addresses and the shop name get a set width.
    QHeaderView *resultHeader = ListViewResultItem->horizontalHeader();
    ViewSizing::FitColumns(resultHeader, 2);
    // Columns 3 to 5 (item URL, shop name, shop URL) start at 120 and can be resized by the user.
    for (int column : {3, 4, 5}) {
        resultHeader->setSectionResizeMode(column, QHeaderView::Interactive);
        ListViewResultItem->setColumnWidth(column, 120);
    }
    resultLayout->addWidget(ListViewResultTime, 1);
    resultLayout->addWidget(ListViewResultItem, 4);
    auto *resultButtons = new QVBoxLayout;
    for (QAction *action : {ActionSearchResultSave, ActionResultTimeRemove})
        resultButtons->addWidget(MakeActionButton(results, action));
    resultButtons->addStretch();
    resultLayout->addLayout(resultButtons);
    layout->addWidget(splitter);

    // Every user-triggered slot except stop is wrapped in GuardedMember. Stop is connected to the
    // plain member at the connect for ActionSearchStop.
    auto guarded = [this](void (TFrameKeywordSearchCondition::*slot)()) { return GuardedMember(this, slot); };
    connect(ActionSearchConditionInsert, &QAction::triggered, this,
            guarded(&TFrameKeywordSearchCondition::ActionSearchConditionInsertExecute));
    connect(ActionSearchConditionDelete, &QAction::triggered, this,
            guarded(&TFrameKeywordSearchCondition::ActionSearchConditionDeleteExecute));
    connect(ActionResultTimeRemove, &QAction::triggered, this,
            guarded(&TFrameKeywordSearchCondition::ActionResultTimeRemoveExecute));
    connect(ActionSearchResultSave, &QAction::triggered, this,
            guarded(&TFrameKeywordSearchCondition::ActionSearchResultSaveExecute));
    connect(ActionSearchStart, &QAction::triggered, this,
            guarded(&TFrameKeywordSearchCondition::ActionSearchStartExecute));
    connect(ActionSearchStartAll, &QAction::triggered, this,
            guarded(&TFrameKeywordSearchCondition::ActionSearchStartAllExecute));
    connect(ActionSearchStop, &QAction::triggered, this, &TFrameKeywordSearchCondition::ActionSearchStopExecute);
    connect(ListViewSearchCondition, &QTableWidget::itemSelectionChanged, this,
            guarded(&TFrameKeywordSearchCondition::RefreshResultTimeList));
    connect(ListViewResultTime, &QTableWidget::itemSelectionChanged, this,
            guarded(&TFrameKeywordSearchCondition::RefreshResultItemList));
    // A header click picks the sort order: column 1 sorts by genre, column 2 by last search time,
    // and any other column by keyword. The list is then read again in that order.
    connect(ListViewSearchCondition->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        FConditionSortField = column == 1   ? TSortField::sfGENRE
                              : column == 2 ? TSortField::sfLASTSEARCH
                                            : TSortField::sfKEYWORD;
        Ports::Guarded(this, [this] { RefreshConditionList(); });
    });
    UpdateActions();
}

// If a search is still running, it is asked to stop and waited for before the frame and its child
// thread are destroyed.
TFrameKeywordSearchCondition::~TFrameKeywordSearchCondition()
{
    if (JvThreadKeywordSearch->IsRunning()) {
        ActionSearchStopExecute();
        JvThreadKeywordSearch->WaitFor();
    }
}

void TFrameKeywordSearchCondition::AddLog(const QString &Message)
{
    if (FAddLog)
        FAddLog(Message);
}

void TFrameKeywordSearchCondition::Init()
{
    if (Searching())
        return; // the run owns the condition list until it ends
    // Init always goes back to sorting by keyword before reading the list.
    FConditionSortField = TSortField::sfKEYWORD;
    RefreshConditionList();
}

int TFrameKeywordSearchCondition::GetSelectedConditionId() const
{
    // Returns -1 when no row is selected or the row lies beyond the loaded list.
    const int row = SelectedRow(ListViewSearchCondition);
    return row >= 0 && row < FConditionList.size() ? FConditionList[row].Id() : -1;
}

int TFrameKeywordSearchCondition::GetSelectedSearchTimeId() const
{
    const int row = SelectedRow(ListViewResultTime);
    return row >= 0 && row < FKeywordSearchTimeList.size() ? FKeywordSearchTimeList[row].Id() : -1;
}

void TFrameKeywordSearchCondition::RefreshConditionList()
{
    // The selection is kept by row position, not by id. Row 4 with only 3 rows left falls back to
    // row 0, and no selection stays none.
    const int selected = SelectedRow(ListViewSearchCondition);
    FConditionList = TKeywordSearchConditionRepository::GetList(FDM.FDQuery1, FConditionSortField);
    // While the blocker lives, selection changes in the condition view emit nothing, so the result
    // lists are refreshed once through the explicit call below instead of once per change.
    const QSignalBlocker blocker(ListViewSearchCondition);
    ListViewSearchCondition->setRowCount(int(FConditionList.size()));
    for (int i = 0; i < FConditionList.size(); ++i) {
        const TKeywordSearchCondition &c = FConditionList[i];
        SetRow(ListViewSearchCondition, i, {c.Keyword(), c.GenreName(), c.LastSearchDateTime()});
    }
    if (selected >= 0)
        SelectRow(ListViewSearchCondition, selected < FConditionList.size() ? selected : 0);
    RefreshResultTimeList();
}

void TFrameKeywordSearchCondition::RefreshResultTimeList()
{
    const int selected = SelectedRow(ListViewResultTime);
    // With no condition selected, the id passed here is -1.
    FKeywordSearchTimeList = Model::TKeywordSearchTimeRepository::GetList(FDM.FDQuery1, GetSelectedConditionId());
    {
        // Unlike the condition list, this view falls back to its first row whenever the old row is
        // gone or nothing was selected, as long as there are times.
        const QSignalBlocker blocker(ListViewResultTime);
        ListViewResultTime->setRowCount(int(FKeywordSearchTimeList.size()));
        for (int i = 0; i < FKeywordSearchTimeList.size(); ++i)
            SetRow(ListViewResultTime, i,
                   {FKeywordSearchTimeList[i].DateTime().Format(QStringLiteral("yyyy/mm/dd hh:nn"))});
        if (selected >= 0 && selected < FKeywordSearchTimeList.size())
            SelectRow(ListViewResultTime, selected);
        else if (!FKeywordSearchTimeList.isEmpty())
            SelectRow(ListViewResultTime, 0);
    }
    // This runs after the blocker's scope ends, but it is called directly because the blocked
    // selection change emitted nothing.
    RefreshResultItemList();
}

void TFrameKeywordSearchCondition::RefreshResultItemList()
{
    // The result view's selection is not connected to anything, so its rows are rebuilt without a
    // signal blocker.
    FKeywordSearchItemList =
        Model::TKeywordSearchResultItemRepository::GetList(FDM.FDQuery1, GetSelectedSearchTimeId());
    ListViewResultItem->setRowCount(int(FKeywordSearchItemList.size()));
    for (int i = 0; i < FKeywordSearchItemList.size(); ++i) {
        const auto &item = FKeywordSearchItemList[i];
        SetRow(ListViewResultItem, i,
               {QString::number(item.ItemPosition()), QString::number(item.PageNumber()), item.ItemName(),
                item.ItemUrl(), item.ShopName(), item.ShopUrl(), QString::number(item.ReviewNum()),
                QString::number(item.Price()), item.ShippingCost()});
    }
    // Every refresh chain ends here, so the enabled actions always match the selections just
    // rebuilt.
    UpdateActions();
}

void TFrameKeywordSearchCondition::UpdateActions()
{
    // idle needs actions allowed, no timer run in progress, and no worker running. Insert follows
    // only FActionsEnabled, and stop is its exact opposite: after SetActionEnabled(false), insert
    // is off and stop is on.
    const bool idle = FActionsEnabled && !FTimerIsExecuting && !Searching();
    ActionSearchConditionInsert->setEnabled(FActionsEnabled);
    ActionSearchStop->setEnabled(!FActionsEnabled);
    ActionSearchConditionDelete->setEnabled(idle && GetSelectedConditionId() != -1);
    ActionSearchStart->setEnabled(idle && GetSelectedConditionId() != -1);
    ActionSearchStartAll->setEnabled(idle && !FConditionList.isEmpty());
    ActionSearchResultSave->setEnabled(idle && GetSelectedSearchTimeId() != -1);
    ActionResultTimeRemove->setEnabled(idle && GetSelectedSearchTimeId() != -1);
}

void TFrameKeywordSearchCondition::SetActionEnabled(bool Enabled)
{
    FActionsEnabled = Enabled;
    UpdateActions();
}

// A running search keeps its stop action on and the others off; its end turns them on unless
// the timer runs.
void TFrameKeywordSearchCondition::SetTimerIsExecuting(bool Value)
{
    // Turning the timer on always disables the actions. Turning it off enables them again only if
    // no search is running.
    FTimerIsExecuting = Value;
    SetActionEnabled(!Value && !Searching());
}

// The three lists stay disabled for the whole run, so their selections, and with them the ids used
// by the refresh queries, cannot change mid-run.
void TFrameKeywordSearchCondition::SetSearching(bool Value)
{
    if (FPanelSearching)
        FPanelSearching->setVisible(Value);
    ListViewSearchCondition->setEnabled(!Value);
    ListViewResultTime->setEnabled(!Value);
    ListViewResultItem->setEnabled(!Value);
}

bool TFrameKeywordSearchCondition::EditCondition(TKeywordSearchCondition &Condition)
{
    // The dialog reads its genre list through the same FDQuery1 the tab uses.
    TFormSearchCondition dialog(FDM.FDQuery1, Condition, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only an accepted dialog writes back into Condition; a cancel leaves it unchanged.
    Condition.Assign(dialog.Condition());
    return true;
}

void TFrameKeywordSearchCondition::ActionSearchConditionInsertExecute()
{
    // A new condition starts from the default values. If the dialog is cancelled, nothing is saved
    // and nothing is refreshed.
    TKeywordSearchCondition condition = TKeywordSearchCondition::GetDefault();
    if (!EditCondition(condition))
        return;
    // SaveCondition is given both the connection and the query. A failure only raises a warning,
    // and the list is read again either way.
    try {
        Model::TKeywordSearchRun::SaveCondition(FDM.FDConnection1, FDM.FDQuery1, condition);
    } catch (const std::exception &e) {
        Ports::Messages().Warning(this, Ports::ExceptionText(e)); // rolled back
    }
    RefreshConditionList();
}

void TFrameKeywordSearchCondition::ActionSearchConditionDeleteExecute()
{
    // An id of -1 means nothing usable is selected, so the method returns before asking for
    // confirmation.
    const int id = GetSelectedConditionId();
    if (id == -1)
        return;
    if (Ports::Messages().Confirm(this, QStringLiteral("選択されている検索条件を削除します。\r\nよろしいですか？"),
                                  true) != Ports::TMsgResult::Yes)
        return;
    try {
        Model::TKeywordSearchRun::DeleteCondition(FDM.FDConnection1, FDM.FDQuery1, id);
    } catch (const std::exception &e) {
        Ports::Messages().Warning(this, Ports::ExceptionText(e)); // rolled back
    }
    RefreshConditionList();
}

void TFrameKeywordSearchCondition::ActionResultTimeRemoveExecute()
{
    const int id = GetSelectedSearchTimeId();
    if (id == -1)
        return;
    if (Ports::Messages().Confirm(this, QStringLiteral("選択されている検索実施情報を削除します。\r\nよろしいですか？"),
                                  true) != Ports::TMsgResult::Yes)
        return;
    try {
        Model::TKeywordSearchRun::DeleteSearchTime(FDM.FDConnection1, FDM.FDQuery1, id);
    } catch (const std::exception &e) {
        Ports::Messages().Warning(this, Ports::ExceptionText(e)); // rolled back
    }
    RefreshResultTimeList();
}

void TFrameKeywordSearchCondition::ActionSearchResultSaveExecute()
{
    const int id = GetSelectedSearchTimeId();
    if (id == -1)
        return;
    try {
        // The suggested file name comes from the model for this search time. An empty answer from
        // the save dialog means cancel, so nothing is written.
        const QString name = Model::GetSearchResultCsvFileName(FDM.FDQuery1, id);
        const QString file = Ports::FileDialogs().SaveFileName(
            this, QStringLiteral("検索結果の保存"), name, QStringLiteral("CSVファイル(*.CSV);;すべてのファイル(*.*)"));
        if (file.isEmpty())
            return;
        Model::SaveSearchResultCsv(FDM.FDQuery1, file, id);
        Ports::Messages().Notice(this, QStringLiteral("CSVファイルに保存しました。"));
    } catch (const std::exception &e) {
        Ports::Messages().Warning(this, Ports::ExceptionText(e));
    }
}

void TFrameKeywordSearchCondition::ActionSearchStartExecute()
{
    // The row is checked against FConditionList because the view and the list can differ in
    // length.
    const int row = SelectedRow(ListViewSearchCondition);
    if (row < 0 || row >= FConditionList.size())
        return;
    StartSearch({FConditionList[row]});
}

void TFrameKeywordSearchCondition::ActionSearchStartAllExecute()
{
    // Every loaded condition is searched, in the order currently shown.
    StartSearch(FConditionList);
}

void TFrameKeywordSearchCondition::ActionSearchStopExecute()
{
    // Terminate only asks the run to stop; the tab leaves the searching state when Finished
    // arrives.
    JvThreadKeywordSearch->Terminate();
}

// Enters the searching state: progress is reset, the lists are disabled, the actions are switched
// to stop only, and SearchBegin is emitted.
void TFrameKeywordSearchCondition::JvThreadKeywordSearchBegin()
{
    if (FProgressBarKeyword) {
        // The keyword bar's maximum is the number of targets. For a timer run the target list is
        // empty here, so it starts at 0.
        FProgressBarKeyword->setMaximum(int(FSearchTargetConditionList.size()));
        FProgressBarKeyword->setValue(0);
    }
    if (FProgressBarPage)
        FProgressBarPage->setValue(0);
    SetSearching(true);
    SetActionEnabled(false);
    emit SearchBegin();
}

bool TFrameKeywordSearchCondition::StartSearch(const Model::TKeywordSearchConditionList &Targets)
{
    if (Searching())
        return false;
    // The targets are stored before JvThreadKeywordSearchBegin, which reads their count. A local
    // copy goes to the worker so that clearing the member in JvThreadKeywordSearchFinish cannot
    // affect the running search.
    FSearchTargetConditionList = Targets;
    const auto targets = FSearchTargetConditionList;
    // The searching state is entered before the start. If the start fails,
    // JvThreadKeywordSearchFinish undoes it at once.
    JvThreadKeywordSearchBegin();
    const bool started = StartWorker(false, [targets](Model::TKeywordSearchRun &run) { run.Run(targets, false); });
    if (!started)
        JvThreadKeywordSearchFinish();
    return started;
}

// Builds the run's handlers, then hands RunOnWorker the connection parameters and a body that sets
// up the engine and runs Body. FTimerRun changes only when a run actually starts.
bool TFrameKeywordSearchCondition::StartWorker(bool TimerRun, std::function<void(Model::TKeywordSearchRun &)> Body)
{
    TRunHandlers handlers;
    handlers.Log = [this](const QString &message) { AddLog(message); };
    handlers.Progress = [this](int position, int max) { ShowProgress(FProgressBarKeyword, position, max); };
    // Only user-started runs pop up error messages; timer runs leave them to ReportRunError and
    // the log.
    if (!TimerRun)
        handlers.Error = [this](const QString &message) { Ports::Messages().Error(this, message); };
    // The Sleeper value is copied at start, so replacing it later does not affect a run already in
    // progress.
    const auto sleeper = Sleeper;
    const bool started = RunOnWorker<Model::TKeywordSearchRun>(
        *JvThreadKeywordSearch, FDM.FDConnection1.Params(), handlers,
        [this, sleeper, TimerRun, Body](Model::TKeywordSearchRun &run, Worker::TWorkerThread &worker) {
            // The engine keeps its own sleeper unless one was set on the tab.
            if (sleeper)
                run.Sleeper = sleeper;
            // A timer run shows its progress only once it found the search due.
            if (TimerRun)
                run.OnBegin = worker.Relay<int>([this](int) { JvThreadKeywordSearchBegin(); });
            // Page progress goes through worker.Relay to the page bar, while keyword progress uses
            // the Progress handler.
            run.OnPageProgress = worker.Relay<int, int>(
                [this](int position, int max) { ShowProgress(FProgressBarPage, position, max); });
            Body(run);
        });
    if (started)
        FTimerRun = TimerRun;
    return started;
}

// Ends a run in order: the error is reported (logged for timer runs), the lists are unlocked, the
// targets are cleared, the result times are reread, the actions are restored, and only then is
// RunEnded emitted.
void TFrameKeywordSearchCondition::JvThreadKeywordSearchFinish()
{
    // This reads FTimerRun, which StartWorker set for the run that just ended.
    ReportRunError(this, *JvThreadKeywordSearch, FTimerRun, QStringLiteral("[キーワード検索エラー]"),
                   [this](const QString &message) { AddLog(message); });
    SetSearching(false);
    FSearchTargetConditionList.clear();
    // Only the times of the selected condition are reread. The condition list and its last-search
    // column are not rebuilt here.
    Ports::Guarded(this, [this] { RefreshResultTimeList(); });
    // While the timer is still executing, the actions stay disabled; UpdateActions only recomputes
    // stop and the selection-dependent states.
    if (!FTimerIsExecuting)
        SetActionEnabled(true);
    else
        UpdateActions();
    // RunEnded is emitted last, so listeners see the tab already idle and refreshed.
    emit RunEnded();
}

// No progress or searching state is shown here. JvThreadKeywordSearchBegin runs only when the
// engine's OnBegin fires.
bool TFrameKeywordSearchCondition::TimerSearch(int Hour)
{
    if (Searching())
        return false;
    // The due test, the list and the run all belong to the engine on the worker's connection.
    const TSortField sortField = FConditionSortField;
    // The sort field is copied by value, so the engine searches conditions in the order the tab
    // currently shows.
    return StartWorker(true, [Hour, sortField](Model::TKeywordSearchRun &run) { run.TimerSearch(Hour, sortField); });
}

} // namespace PelmoraUi
