#pragma once
// The keyword-search tab: conditions, their runs and items, the condition dialog, and the search
// worker, which runs on a thread of its own with a database connection of its own.

#include "pelmora/KeywordSearch.h"
#include "pelmora/UnitDM.h"
#include "pelmora/widgets/Common.h"
#include "shared/WorkerThread.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace Model {
class TKeywordSearchRun;
}

namespace PelmoraUi {

class TFormSearchCondition : public QDialog
{
    Q_OBJECT
public:
    TFormSearchCondition(Db::TQuery &Query, const Model::TKeywordSearchCondition &Condition, QWidget *Parent = nullptr);
    const Model::TKeywordSearchCondition &Condition() const { return FCondition; }

private:
    void Post();

    Model::TKeywordSearchCondition FCondition;
    Model::TKeywordSearchGenreList FGenres;
    QLineEdit *EditKeyword;
    QComboBox *ComboBoxGenreId;
    QLineEdit *EditPageCount;
    QPushButton *BtnOk;
};

class TFrameKeywordSearchCondition : public QWidget
{
    Q_OBJECT
public:
    TFrameKeywordSearchCondition(UnitDM::TDataModule1 &DM, QWidget *Parent = nullptr);
    ~TFrameKeywordSearchCondition() override;

    void Init();
    // Starts the worker, which searches every condition when today's search is due at Hour;
    // RunEnded() tells the end. False when a search runs already.
    bool TimerSearch(int Hour);
    void SetTimerIsExecuting(bool Value);
    bool TimerIsExecuting() const { return FTimerIsExecuting; }
    void SetAddLog(TAddLogEvent AddLog) { FAddLog = std::move(AddLog); }
    void SetPanelSearching(QWidget *Panel) { FPanelSearching = Panel; }
    void SetProgressBarKeyword(QProgressBar *Bar) { FProgressBarKeyword = Bar; }
    void SetProgressBarPage(QProgressBar *Bar) { FProgressBarPage = Bar; }
    // Waits between empty answers of the search server (tests shorten them).
    std::function<void(int Milliseconds)> Sleeper;

    void SetActionEnabled(bool Enabled);
    bool Searching() const { return JvThreadKeywordSearch->IsRunning(); }
    // Waits for the end of a running search with the event loop alive.
    void WaitForSearch() { JvThreadKeywordSearch->WaitFor(); }
    const Model::TKeywordSearchConditionList &Conditions() const { return FConditionList; }

    Worker::TWorkerThread *JvThreadKeywordSearch;
    QAction *ActionSearchConditionInsert;
    QAction *ActionSearchConditionDelete;
    QAction *ActionSearchResultSave;
    QAction *ActionResultTimeRemove;
    QAction *ActionSearchStart;
    QAction *ActionSearchStartAll;
    QAction *ActionSearchStop;

public slots:
    void RefreshConditionList();
    void RefreshResultTimeList();
    void RefreshResultItemList();
    void ActionSearchConditionInsertExecute();
    void ActionSearchConditionDeleteExecute();
    void ActionResultTimeRemoveExecute();
    void ActionSearchResultSaveExecute();
    void ActionSearchStartExecute();
    void ActionSearchStartAllExecute();
    void ActionSearchStopExecute();
    void JvThreadKeywordSearchBegin();
    void JvThreadKeywordSearchFinish();

signals:
    // A run of the worker has ended and its end has been handled.
    void RunEnded();
    // A run began (after JvThreadKeywordSearchBegin): the main window shows its log.
    void SearchBegin();

protected:
    // Opens the condition dialog; true and the edited condition on OK. Tests replace it.
    virtual bool EditCondition(Model::TKeywordSearchCondition &Condition);

private:
    bool StartSearch(const Model::TKeywordSearchConditionList &Targets);
    // Runs Body with an engine on the worker, on a connection of the worker's own.
    bool StartWorker(bool TimerRun, std::function<void(Model::TKeywordSearchRun &)> Body);
    void SetSearching(bool Value);
    void UpdateActions();
    int GetSelectedConditionId() const;
    int GetSelectedSearchTimeId() const;
    void AddLog(const QString &Message);

    UnitDM::TDataModule1 &FDM;
    Model::TKeywordSearchConditionList FConditionList;
    Model::TKeywordSearchTimeList FKeywordSearchTimeList;
    Model::TKeywordSearchResultItemList FKeywordSearchItemList;
    Model::TKeywordSearchConditionRepository::TSortField FConditionSortField =
        Model::TKeywordSearchConditionRepository::TSortField::sfKEYWORD;
    Model::TKeywordSearchConditionList FSearchTargetConditionList;
    TAddLogEvent FAddLog;
    QWidget *FPanelSearching = nullptr;
    QProgressBar *FProgressBarKeyword = nullptr;
    QProgressBar *FProgressBarPage = nullptr;
    bool FTimerIsExecuting = false;
    bool FActionsEnabled = true;
    // The current run was started by the timer: its errors go to the log.
    bool FTimerRun = false;

    QTableWidget *ListViewSearchCondition;
    QTableWidget *ListViewResultTime;
    QTableWidget *ListViewResultItem;
};

} // namespace PelmoraUi
