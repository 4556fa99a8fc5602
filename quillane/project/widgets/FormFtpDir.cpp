/*
 * Runs an FTP dialog with a folder bar, a remote listing, a log and an upload progress bar. The
 * dialog drives a TFtpDir engine that runs only on the worker thread. Each engine callback is
 * wrapped with the worker's Relay, so logging, listing, questions and progress all run on the
 * user-interface thread. Browse commands go through RunCommand, which refuses while the worker
 * runs or before the first run has finished. JvThread1Finish tells the end of such a command
 * (FCommandRunning) from the end of the main run; in upload mode, or after a failed connection,
 * the main run's end closes the dialog with the engine's result. Rejecting, closing and destroying
 * all stop the worker first.
 */
#include "quillane/project/widgets/FormFtpDir.h"

#include "shared/WorkerThread.h"
#include "shared/widgets/CursorHourGlass.h"
#include "shared/widgets/Ports.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The antiFreeze argument is ignored.
TFormFtpDir::TFormFtpDir(QWidget *owner, QObject * /*antiFreeze*/) : TWorkerDialog(owner)
{
    setObjectName(QStringLiteral("FormFtpDir"));
    setWindowTitle(QStringLiteral("FTPフォルダー参照"));
    setModal(true);

    // Order matters: the buttons copy text and state from the actions, the layout needs every
    // widget, and ConnectSignals and ConnectEngine capture the widgets in their handlers.
    CreateActions();
    CreateListWidgets();
    CreateLogAndButtons();
    LayOutWidgets();
    resize(520, 460);

    ConnectSignals();
    ConnectEngine();
}

void TFormFtpDir::CreateActions()
{
    ActionDirMoveUp = new QAction(style()->standardIcon(QStyle::SP_FileDialogToParent), QString(), this);
    ActionDirMoveUp->setObjectName(QStringLiteral("ActionDirMoveUp"));
    ActionDirMoveUp->setToolTip(QStringLiteral("一つ上のフォルダへ"));
    ActionDirMoveUp->setStatusTip(ActionDirMoveUp->toolTip());
    // Both actions start disabled; the engine's OnConnected relay enables them (and
    // SetDirHtmlEnabled sets ActionDirHtml directly).
    ActionDirMoveUp->setEnabled(false);
    ActionDirHtml = new QAction(QStringLiteral("HTMLフォルダに設定"), this);
    ActionDirHtml->setObjectName(QStringLiteral("ActionDirHtml"));
    ActionDirHtml->setToolTip(QStringLiteral("現在のフォルダをHTMLのフォルダに設定する"));
    ActionDirHtml->setStatusTip(ActionDirHtml->toolTip());
    ActionDirHtml->setEnabled(false);
}

void TFormFtpDir::CreateListWidgets()
{
    BtnMoveDirUp = new QToolButton(this);
    BtnMoveDirUp->setObjectName(QStringLiteral("BtnMoveDirUp"));
    BtnMoveDirUp->setDefaultAction(ActionDirMoveUp);
    ComboBoxDir = new QComboBox(this);
    ComboBoxDir->setObjectName(QStringLiteral("ComboBoxDir"));
    ComboBoxDir->setEditable(false);
    ComboBoxDir->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels(
        {QStringLiteral("名前"), QStringLiteral("日付"), QStringLiteral("サイズ"), QStringLiteral("属性")});
    // Header clicks reach ListView1ColumnClick, which asks the engine to sort rather than sorting
    // the widget itself.
    ListView1->header()->setSectionsClickable(true);
    ListView1->setColumnWidth(0, 150);
    ListView1->setColumnWidth(1, 120);
    ListView1->setColumnWidth(2, 60);
    ListView1->setColumnWidth(3, 80);
    // Only the header is aligned here; ShowDirectory right-aligns the size cell of every row it
    // adds.
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
}

void TFormFtpDir::CreateLogAndButtons()
{
    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    ProgressBarUpload = new QProgressBar(this);
    ProgressBarUpload->setObjectName(QStringLiteral("ProgressBarUpload"));
    // A placeholder range; each AddUploadFile call raises the maximum, and the bar stays hidden
    // unless a file is queued.
    ProgressBarUpload->setRange(0, 1);
    ProgressBarUpload->setValue(0);
    ProgressBarUpload->setFormat(QStringLiteral("%v / %m"));
    ProgressBarUpload->hide();

    BtnHtmlDir = new QPushButton(this);
    BtnHtmlDir->setObjectName(QStringLiteral("BtnHtmlDir"));
    BtnHtmlDir->setText(ActionDirHtml->text());
    BtnHtmlDir->setToolTip(ActionDirHtml->toolTip());
    BtnHtmlDir->setStatusTip(ActionDirHtml->statusTip());
    BtnHtmlDir->setEnabled(false);
    BtnHtmlDir->setAutoDefault(false);
    connect(BtnHtmlDir, &QPushButton::clicked, ActionDirHtml, &QAction::trigger);
    // The button mirrors the action, so whenever the action's enabled state changes, the button
    // follows; visibility is set separately by SetDirHtmlEnabled.
    connect(ActionDirHtml, &QAction::changed, this, [this] { BtnHtmlDir->setEnabled(ActionDirHtml->isEnabled()); });
    BtnClose = new QPushButton(QStringLiteral("閉じる"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setAutoDefault(false);
    // Close goes through reject, which stops the worker before the dialog closes.
    connect(BtnClose, &QPushButton::clicked, this, &TFormFtpDir::reject);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
}

void TFormFtpDir::LayOutWidgets()
{
    auto *top = new QHBoxLayout;
    top->addWidget(BtnMoveDirUp);
    top->addWidget(ComboBoxDir, 1);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(ListView1);
    splitter->addWidget(MemoLog);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(BtnHtmlDir);
    bottom->addStretch();
    bottom->addWidget(BtnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addWidget(ProgressBarUpload);
    layout->addLayout(bottom);
    layout->addWidget(StatusBar1);
}

void TFormFtpDir::ConnectSignals()
{
    connect(ActionDirMoveUp, &QAction::triggered, this, &TFormFtpDir::ActionDirMoveUpExecute);
    connect(ActionDirHtml, &QAction::triggered, this, &TFormFtpDir::ActionDirHtmlExecute);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &TFormFtpDir::ListView1DblClick);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TFormFtpDir::ListView1ColumnClick);
    // activated fires only on a user's choice, and ShowDirectory also blocks signals while it
    // rebuilds the list, so refilling the combo never starts a command.
    connect(ComboBoxDir, &QComboBox::activated, this, &TFormFtpDir::ComboBoxDirChange);

    // Defaults that callers or tests may replace; ReportError and the AskFileName relay both check
    // for an empty function.
    OnError = [this](const QString &text) { ShowError(text); };
    AskFileName = [this](QString &name) {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, QStringLiteral("ファイル名"), QStringLiteral("ファイル名を入力してください。"),
                                  QLineEdit::Normal, name, &ok);
        // The name is changed only on OK, so a cancelled box leaves the caller's value untouched.
        if (ok)
            name = text;
        return ok;
    };

    connect(JvThread1, &Worker::TWorkerThread::Finished, this, &TFormFtpDir::JvThread1Finish);
}

void TFormFtpDir::ConnectEngine()
{
    // The engine runs on the worker only; everything it shows or asks runs on the user-interface
    // thread while the worker waits.
    Worker::TWorkerThread &worker = *JvThread1;
    TFtpDir::TCallbacks callbacks;
    // Each relayed lambda runs on the user-interface thread while the engine waits on the worker;
    // status texts share the log callback.
    callbacks.OnLog = worker.Relay<QString>([this](const QString &text) { AddLog(text); });
    callbacks.OnStatus = callbacks.OnLog;
    callbacks.OnError = worker.Relay<QString>([this](const QString &text) { ReportError(text); });
    callbacks.OnConnected = worker.Relay<>([this] {
        ActionDirMoveUp->setEnabled(true);
        ActionDirHtml->setEnabled(true);
    });
    // The folder path argument is unused; the combo is rebuilt from the history list instead.
    callbacks.OnDirectory = worker.Relay<const QString &, const std::vector<TFtpItem> &, const QStringList &>(
        [this](const QString &, const std::vector<TFtpItem> &items, const QStringList &history) {
            ShowDirectory(items, history);
        });
    // With AskFileName cleared, the answer is false, the same as a cancelled box.
    callbacks.AskFileName = worker.Relay<QString &>([this](QString &name) { return AskFileName && AskFileName(name); });
    callbacks.AskOverwrite = worker.Relay<QString>([this](const QString &text) {
        // Enter overwrites: the file was made to be uploaded.
        switch (Ports::Messages().Question(this, text, true, Ports::TMsgResult::Yes)) {
        case Ports::TMsgResult::Yes: return TFtpDir::TAnswer::Yes;
        case Ports::TMsgResult::No: return TFtpDir::TAnswer::No;
        default: break;
        }
        // The user's stop, read by the caller once the window has closed.
        FCancelled = true;
        return TFtpDir::TAnswer::Cancel;
    });
    // Each finished file advances the bar by one, so with three queued files it reads 1 / 3, 2 /
    // 3, then 3 / 3.
    callbacks.OnFileDone = worker.Relay<>([this] { ProgressBarUpload->setValue(ProgressBarUpload->value() + 1); });
    FEngine.SetCallbacks(std::move(callbacks));
}

TFormFtpDir::~TFormFtpDir()
{
    // The worker uses this window's members: it ends before they go.
    StopWorker();
}

void TFormFtpDir::SetFtpConfig(FTP::TFtpConfig *config)
{
    // The pointer is passed on as is; the dialog does not own the configuration.
    FEngine.SetFtpConfig(config);
}

void TFormFtpDir::AddUploadFile(const QString &remoteDir, const QString &localFileName, const QString &remoteFileName)
{
    FEngine.AddUploadFile(remoteDir, localFileName, remoteFileName);
    setWindowTitle(QStringLiteral("FTPアップロード"));
    // Each queued file raises the maximum by one; a third call, for example, sets the range to
    // 0..3.
    ProgressBarUpload->setRange(0, ++FUploadCount);
    ProgressBarUpload->show();
}

void TFormFtpDir::SetDirHtmlEnabled(bool enabled)
{
    // false both hides the button and disables the action; true shows and enables them.
    BtnHtmlDir->setVisible(enabled);
    ActionDirHtml->setEnabled(enabled);
}

bool TFormFtpDir::IsSucceeded() const
{
    return FEngine.IsSucceeded();
}

void TFormFtpDir::ShowError(const QString &text)
{
    Ports::Messages().Warning(this, text);
}

bool TFormFtpDir::Busy() const
{
    return JvThread1->IsRunning();
}

void TFormFtpDir::ReportError(const QString &text)
{
    // If OnError has been cleared, the error text is dropped.
    if (OnError)
        OnError(text);
}

void TFormFtpDir::AddLog(const QString &text)
{
    MemoLog->appendPlainText(text);
}

void TFormFtpDir::ShowDirectory(const std::vector<TFtpItem> &items, const QStringList &history)
{
    {
        // Signals are blocked so that clearing and refilling the combo triggers no folder change;
        // the last history entry becomes current, and an empty history gives index -1 (nothing
        // selected).
        const QSignalBlocker block(ComboBoxDir);
        ComboBoxDir->clear();
        ComboBoxDir->addItems(history);
        ComboBoxDir->setCurrentIndex(int(history.size()) - 1);
    }
    // Repaints are suspended while the list is cleared and refilled.
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const TFtpItem &item : items) {
        auto *row = new QTreeWidgetItem(ListView1, item.DisplayTexts());
        row->setIcon(0, item.IsDirectory ? folderIcon : fileIcon);
        // The folder flag kept in UserRole is what ListView1DblClick checks before opening a row.
        row->setData(0, Qt::UserRole, item.IsDirectory);
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    ListView1->setUpdatesEnabled(true);
}

void TFormFtpDir::StartWorker()
{
    // The main run: the engine connects and then uploads or browses, with the worker's stop token.
    JvThread1->Execute([this](Worker::TWorkerThread &worker) { FEngine.Run(worker.StopToken()); });
}

void TFormFtpDir::JvThread1Finish()
{
    // A browse command ended: the hourglass cursor is released, and its error is reported only if
    // no stop was requested, because a stop means the window is closing.
    if (FCommandRunning) {
        // A browse command has ended; after a stop (the window closes) nothing is reported.
        FCommandRunning = false;
        FCursor.reset();
        const QString error = JvThread1->ErrorMessage();
        if (!error.isEmpty() && !JvThread1->Terminated())
            ApplicationError(error);
        return;
    }
    // Setting FFinished lets RunCommand accept browse commands from now on.
    FFinished = true;
    const QString error = JvThread1->ErrorMessage();
    if (!error.isEmpty())
        ReportError(error);
    // An upload is over; a browse window whose connection failed has nothing to show.
    if (FEngine.IsUploadMode() || !FEngine.Client().Connected()) {
        hide();
        // Accepted only if the engine reports success.
        QDialog::done(FEngine.IsSucceeded() ? QDialog::Accepted : QDialog::Rejected);
    }
}

void TFormFtpDir::RunCommand(const std::function<void(std::stop_token)> &command)
{
    // A command is ignored while the worker runs, or before the main run has finished (FFinished
    // is still false).
    if (Busy() || !FFinished)
        return;
    // Like the other transfers: on the worker, the server's replies in the log, closing the window
    // stops it.
    FCommandRunning = true;
    // The cursor is held until JvThread1Finish resets FCursor.
    FCursor = StringUtility::TUtility::CreateCursorHourGlass();
    // The lambda captures command by value, so the worker keeps its own copy after this call
    // returns.
    JvThread1->Execute([command](Worker::TWorkerThread &worker) { command(worker.StopToken()); });
}

void TFormFtpDir::ApplicationError(const QString &message)
{
    ReportError(message);
    StopWorker();
}

void TFormFtpDir::ListView1DblClick()
{
    if (Busy())
        return;
    QTreeWidgetItem *row = ListView1->currentItem();
    // Acts only on a selected row flagged as a folder; files are ignored.
    if (!row || !row->isSelected() || !row->data(0, Qt::UserRole).toBool())
        return;
    // The folder name is copied as text, so the worker never touches the tree item, which
    // ShowDirectory deletes when it rebuilds the list.
    RunCommand([this, name = row->text(0)](std::stop_token stop) { FEngine.OpenFolder(name, stop); });
}

void TFormFtpDir::ComboBoxDirChange(int index)
{
    // An index of -1 (no entry) is ignored.
    if (Busy() || index < 0)
        return;
    RunCommand([this, path = ComboBoxDir->itemText(index)](std::stop_token stop) { FEngine.SelectFolder(path, stop); });
}

void TFormFtpDir::ActionDirMoveUpExecute()
{
    RunCommand([this](std::stop_token stop) { FEngine.MoveUp(stop); });
}

void TFormFtpDir::ListView1ColumnClick(int column)
{
    // Always ascending; the engine shows the sorted folder again.
    RunCommand([this, column](std::stop_token) { FEngine.SetSortColumn(column); });
}

void TFormFtpDir::ActionDirHtmlExecute()
{
    // Only the current path is fetched on the worker; the confirmation and SetDirHtml run on the
    // user-interface thread through the relay.
    const auto ask = JvThread1->Relay<QString>([this](const QString &path) {
        if (Ports::Messages().Confirm(this, TFtpDir::DirHtmlQuestion(path), true) == Ports::TMsgResult::Yes)
            FEngine.SetDirHtml(path);
    });
    const auto warn = JvThread1->Relay<QString>([this](const QString &text) { Ports::Messages().Warning(this, text); });
    RunCommand([this, ask, warn](std::stop_token stop) {
        // A server reply error becomes a warning box instead of ending the command with an error.
        try {
            ask(FEngine.CurrentDir(stop));
        } catch (const FTP::EFtpReplyError &e) {
            warn(TFtpDir::ReplyErrorText(e.Message()));
        }
    });
}

void TFormFtpDir::reject()
{
    // Closing waits for a running worker; its synchronised calls are served meanwhile.
    StopWorker();
    QDialog::reject();
}

void TFormFtpDir::closeEvent(QCloseEvent *event)
{
    StopWorker();
    QDialog::closeEvent(event);
}
