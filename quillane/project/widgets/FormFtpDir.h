#pragma once
// Quillane's FTP window. Upload mode (a file was queued): connects on a worker thread, uploads the
// queue into the remote folder with the overwrite question, and closes itself; IsSucceeded tells the
// result. Browse mode: connects and shows the remote folder; the user moves through folders and may
// take the current one as the page's remote folder (DirHtml of the settings).

#include "quillane/project/FtpDir.h"
#include "shared/widgets/CursorHourGlass.h"
#include "shared/widgets/WorkerDialog.h"

#include <functional>
#include <stop_token>

class QAction;
class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;

class TFormFtpDir : public TWorkerDialog
{
    Q_OBJECT
public:
    // antiFreeze: kept for the callers' sake; every transfer runs on the worker.
    explicit TFormFtpDir(QWidget *owner = nullptr, QObject *antiFreeze = nullptr);
    ~TFormFtpDir() override;

    // Not owned; browse mode writes DirHtml into it.
    void SetFtpConfig(FTP::TFtpConfig *config);
    // Queues a file and switches to upload mode. An empty remote name is asked for.
    void AddUploadFile(const QString &remoteDir, const QString &localFileName, const QString &remoteFileName);
    void SetDirHtmlEnabled(bool enabled);
    bool IsSucceeded() const;
    // The user stopped the upload with Cancel in the overwrite question (not a failure of it).
    bool IsCancelled() const { return FCancelled; }

    // Called with every error text on the user-interface thread; by default ShowError.
    std::function<void(const QString &)> OnError;
    // A warning box with the text.
    void ShowError(const QString &text);
    // The name box ("ファイル名"): false when cancelled. Replaceable for tests.
    std::function<bool(QString &name)> AskFileName;

    // The engine, for its client options.
    TFtpDir &Engine() { return FEngine; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void StartWorker() override;

private:
    void CreateActions();
    void CreateListWidgets();
    void CreateLogAndButtons();
    void LayOutWidgets();
    void ConnectSignals();
    void ConnectEngine();
    void JvThread1Finish();
    void ListView1DblClick();
    void ComboBoxDirChange(int index);
    void ActionDirMoveUpExecute();
    void ListView1ColumnClick(int column);
    void ActionDirHtmlExecute();
    // An error no other code handled: reported, then the worker is stopped and waited for.
    void ApplicationError(const QString &message);
    void ReportError(const QString &text);
    void AddLog(const QString &text);
    void ShowDirectory(const std::vector<TFtpItem> &items, const QStringList &history);
    // Runs a browse command on the worker with the run's stop token; ignored while one runs.
    void RunCommand(const std::function<void(std::stop_token)> &command);
    bool Busy() const;

    QToolButton *BtnMoveDirUp = nullptr;
    QComboBox *ComboBoxDir = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QPlainTextEdit *MemoLog = nullptr;
    // Upload mode only: the queued files handled so far.
    QProgressBar *ProgressBarUpload = nullptr;
    QPushButton *BtnHtmlDir = nullptr;
    QPushButton *BtnClose = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QAction *ActionDirMoveUp = nullptr;
    QAction *ActionDirHtml = nullptr;

    TFtpDir FEngine;
    bool FCommandRunning = false;
    bool FCancelled = false;
    int FUploadCount = 0;
    StringUtility::ICursorHourGlassPtr FCursor;
};
