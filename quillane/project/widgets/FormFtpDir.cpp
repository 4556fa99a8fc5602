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
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormFtpDir::TFormFtpDir(QWidget *owner, QObject * /*antiFreeze*/) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormFtpDir"));
    setWindowTitle(QStringLiteral("FTPフォルダー参照"));
    setModal(true);

    ActionDirMoveUp = new QAction(style()->standardIcon(QStyle::SP_FileDialogToParent), QString(), this);
    ActionDirMoveUp->setObjectName(QStringLiteral("ActionDirMoveUp"));
    ActionDirMoveUp->setToolTip(QStringLiteral("一つ上のフォルダへ"));
    ActionDirMoveUp->setStatusTip(ActionDirMoveUp->toolTip());
    ActionDirMoveUp->setEnabled(false);
    ActionDirHtml = new QAction(QStringLiteral("HTMLフォルダに設定"), this);
    ActionDirHtml->setObjectName(QStringLiteral("ActionDirHtml"));
    ActionDirHtml->setToolTip(QStringLiteral("現在のフォルダをHTMLのフォルダに設定する"));
    ActionDirHtml->setStatusTip(ActionDirHtml->toolTip());
    ActionDirHtml->setEnabled(false);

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
    ListView1->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("日付"), QStringLiteral("サイズ"),
                                QStringLiteral("属性")});
    ListView1->header()->setSectionsClickable(true);
    ListView1->setColumnWidth(0, 150);
    ListView1->setColumnWidth(1, 120);
    ListView1->setColumnWidth(2, 60);
    ListView1->setColumnWidth(3, 80);
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);

    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    BtnHtmlDir = new QPushButton(this);
    BtnHtmlDir->setObjectName(QStringLiteral("BtnHtmlDir"));
    BtnHtmlDir->setText(ActionDirHtml->text());
    BtnHtmlDir->setToolTip(ActionDirHtml->toolTip());
    BtnHtmlDir->setStatusTip(ActionDirHtml->statusTip());
    BtnHtmlDir->setEnabled(false);
    BtnHtmlDir->setAutoDefault(false);
    connect(BtnHtmlDir, &QPushButton::clicked, ActionDirHtml, &QAction::trigger);
    connect(ActionDirHtml, &QAction::changed, this, [this] { BtnHtmlDir->setEnabled(ActionDirHtml->isEnabled()); });
    BtnClose = new QPushButton(QStringLiteral("閉じる"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setAutoDefault(false);
    connect(BtnClose, &QPushButton::clicked, this, &TFormFtpDir::reject);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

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
    layout->addLayout(bottom);
    layout->addWidget(StatusBar1);
    resize(520, 460);

    connect(ActionDirMoveUp, &QAction::triggered, this, &TFormFtpDir::ActionDirMoveUpExecute);
    connect(ActionDirHtml, &QAction::triggered, this, &TFormFtpDir::ActionDirHtmlExecute);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, &TFormFtpDir::ListView1DblClick);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TFormFtpDir::ListView1ColumnClick);
    connect(ComboBoxDir, &QComboBox::activated, this, &TFormFtpDir::ComboBoxDirChange);

    OnError = [this](const QString &text) { ShowError(text); };
    AskFileName = [this](QString &name) {
        bool ok = false;
        const QString text = QInputDialog::getText(this, QStringLiteral("ファイル名"),
                                                   QStringLiteral("ファイル名を入力してください。"),
                                                   QLineEdit::Normal, name, &ok);
        if (ok)
            name = text;
        return ok;
    };

    JvThread1 = new Worker::TWorkerThread(this);
    JvThread1->setObjectName(QStringLiteral("JvThread1"));
    connect(JvThread1, &Worker::TWorkerThread::Finished, this, &TFormFtpDir::JvThread1Finish);

    TFtpDir::TCallbacks callbacks;
    callbacks.OnLog = [this](const QString &text) { AddLog(text); };
    callbacks.OnStatus = [this](const QString &text) { AddLog(text); };
    callbacks.OnError = [this](const QString &text) { ReportError(text); };
    callbacks.OnConnected = [this] {
        Ui([this] {
            ActionDirMoveUp->setEnabled(true);
            ActionDirHtml->setEnabled(true);
        });
    };
    callbacks.OnDirectory = [this](const QString &, const std::vector<TFtpItem> &items, const QStringList &history) {
        Ui([this, &items, &history] { ShowDirectory(items, history); });
    };
    callbacks.AskFileName = [this](QString &name) {
        bool ok = false;
        Ui([this, &name, &ok] { ok = AskFileName && AskFileName(name); });
        return ok;
    };
    callbacks.AskOverwrite = [this](const QString &text) {
        Ports::TMsgResult answer = Ports::TMsgResult::Cancel;
        Ui([this, &text, &answer] { answer = Ports::Messages().Confirm(this, text, true); });
        switch (answer) {
        case Ports::TMsgResult::Yes: return TFtpDir::TAnswer::Yes;
        case Ports::TMsgResult::No: return TFtpDir::TAnswer::No;
        default: return TFtpDir::TAnswer::Cancel;
        }
    };
    FEngine.SetCallbacks(std::move(callbacks));
}

TFormFtpDir::~TFormFtpDir()
{
    // The worker uses this window's members: it ends before they go.
    StopWorker();
}

void TFormFtpDir::SetFtpConfig(FTP::TFtpConfig *config)
{
    FEngine.SetFtpConfig(config);
}

void TFormFtpDir::AddUploadFile(const QString &remoteDir, const QString &localFileName, const QString &remoteFileName)
{
    FEngine.AddUploadFile(remoteDir, localFileName, remoteFileName);
}

void TFormFtpDir::SetDirHtmlEnabled(bool enabled)
{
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

void TFormFtpDir::Ui(const std::function<void()> &fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        JvThread1->Synchronize(fn);
}

bool TFormFtpDir::Busy() const
{
    return JvThread1->IsRunning();
}

void TFormFtpDir::ReportError(const QString &text)
{
    Ui([this, text] {
        if (OnError)
            OnError(text);
    });
}

void TFormFtpDir::AddLog(const QString &text)
{
    Ui([this, text] { MemoLog->appendPlainText(text); });
}

void TFormFtpDir::ShowDirectory(const std::vector<TFtpItem> &items, const QStringList &history)
{
    {
        const QSignalBlocker block(ComboBoxDir);
        ComboBoxDir->clear();
        ComboBoxDir->addItems(history);
        ComboBoxDir->setCurrentIndex(int(history.size()) - 1);
    }
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const TFtpItem &item : items) {
        auto *row = new QTreeWidgetItem(ListView1, item.DisplayTexts());
        row->setIcon(0, item.IsDirectory ? folderIcon : fileIcon);
        row->setData(0, Qt::UserRole, item.IsDirectory);
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    ListView1->setUpdatesEnabled(true);
}

void TFormFtpDir::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FStarted) {
        FStarted = true;
        QTimer::singleShot(0, this, &TFormFtpDir::StartWorker);
    }
}

void TFormFtpDir::StartWorker()
{
    if (JvThread1->IsRunning() || FFinished)
        return;
    JvThread1->Execute([this](Worker::TWorkerThread &) { FEngine.Run(); });
}

void TFormFtpDir::JvThread1Finish()
{
    FFinished = true;
    const QString error = JvThread1->ErrorMessage();
    if (!error.isEmpty())
        ReportError(error);
    // An upload is over; a browse window whose connection failed has nothing to show.
    if (FEngine.IsUploadMode() || !FEngine.Client().Connected()) {
        hide();
        QDialog::done(FEngine.IsSucceeded() ? QDialog::Accepted : QDialog::Rejected);
    }
}

void TFormFtpDir::StopWorker()
{
    if (!JvThread1->IsRunning())
        return;
    FEngine.RequestStop();
    // A wait nested in the handling of a posted event would not see the calls the worker posted
    // before it began: they are served first.
    QCoreApplication::sendPostedEvents();
    JvThread1->TerminateWaitFor();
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
    if (!row || !row->isSelected() || !row->data(0, Qt::UserRole).toBool())
        return;
    try {
        const auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
        FEngine.OpenFolder(row->text(0));
    } catch (const Exception &e) {
        ApplicationError(e.Message());
    }
}

void TFormFtpDir::ComboBoxDirChange(int index)
{
    if (Busy() || index < 0)
        return;
    try {
        const auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
        FEngine.SelectFolder(ComboBoxDir->itemText(index));
    } catch (const Exception &e) {
        ApplicationError(e.Message());
    }
}

void TFormFtpDir::ActionDirMoveUpExecute()
{
    if (Busy())
        return;
    const auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
    FEngine.MoveUp();
}

void TFormFtpDir::ListView1ColumnClick(int column)
{
    if (Busy())
        return;
    // Always ascending; the engine shows the sorted folder again.
    FEngine.SetSortColumn(column);
}

void TFormFtpDir::ActionDirHtmlExecute()
{
    if (Busy())
        return;
    try {
        const QString path = FEngine.CurrentDir();
        if (Ports::Messages().Confirm(this, TFtpDir::DirHtmlQuestion(path), true) == Ports::TMsgResult::Yes)
            FEngine.SetDirHtml(path);
    } catch (const FTP::EFtpReplyError &e) {
        Ports::Messages().Warning(this, TFtpDir::ReplyErrorText(e.Message()));
    } catch (const Exception &e) {
        ApplicationError(e.Message());
    }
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
