#pragma once
// The import's modal progress window: on its first idle moment after it opens it reads the saved
// mails of each folder on a worker thread into the order list (TEmlLoad), showing the folder and
// mail progress and the error lines. Cancel holds the worker while it asks, then stops it and waits.
// When the worker has ended the window closes itself (auto close) or its cancel button becomes a
// close button; the caller reads IsSucceeded and LoadedCounts afterwards.

#include "quillane/project/EmlLoad.h"
#include "shared/widgets/WorkerDialog.h"

#include <array>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class TOrderList;

class TFormEmlLoad : public TWorkerDialog
{
    Q_OBJECT
public:
    // The order list and the folder map are not owned and must outlive the window.
    TFormEmlLoad(QWidget *owner, bool deleteFiles, bool autoClose, TOrderList *orderList,
                 const TEmlLoad::TFolders *folders);
    ~TFormEmlLoad() override;

    // The project's CSV definitions, by reference.
    void SetExportCsvListMap(const Project::TOrderTypeRakutenExportCsvListMap *map);

    bool IsSucceeded() const;
    // Orders added per order type (Mall::Types::TOrderTypeUtils::ToInt).
    std::array<int, 4> LoadedCounts{};

    // The support address of the error report mail.
    static const QString SUPPORT_ADDRESS;

    // The engine, for its folders of failed and unimported mails.
    TEmlLoad &Engine() { return FEngine; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void StartWorker() override;

private:
    void BtnCancelClick();
    void BtnShowErrorMailClick();
    void JvThread1CancelExecute();
    void JvThread1Finish();

    QProgressBar *ProgressBarMall = nullptr;
    QLabel *LabelMall = nullptr;
    QProgressBar *ProgressBarMail = nullptr;
    QLabel *LabelMail = nullptr;
    QPlainTextEdit *MemoError = nullptr;
    QPushButton *BtnShowErrorMail = nullptr;
    QPushButton *BtnCancel = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    TEmlLoad FEngine;
    bool FCancelled = false;
    bool FAsking = false;
};
