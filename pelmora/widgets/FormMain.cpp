/*
 * The main window that hosts the timer log tab and three job tabs (banner, keyword search, shop
 * plaza), plus the About box and the shared help menu builder. The constructor builds actions,
 * tabs, menus, the timer and the tray icon, and wires each tab's log callback, progress bars and
 * stop buttons into the log tab. ApplicationFirstIdle then connects the database once, initialises
 * the tabs, may start the timer, and always emits Ready. On each tick, when nothing else is
 * running, FCycle runs one step per tab in turn, and each step ends when its tab emits RunEnded or
 * does not start. Minimising may hide the window to the tray; closing stops the timer, the cycle
 * and all three jobs, waits for them and quits.
 */
#include "pelmora/widgets/FormMain.h"

#include "pelmora/Model.h"
#include "pelmora/ModelShop.h"
#include "pelmora/widgets/Application.h"
#include "pelmora/widgets/Common.h"
#include "pelmora/widgets/FormShop.h"
#include "pelmora/widgets/FormSystemEdit.h"
#include "pelmora/widgets/FrameBanner.h"
#include "pelmora/widgets/FrameKeywordSearchCondition.h"
#include "pelmora/widgets/FrameShopPlaza.h"
#include "shared/AppInfo.h"
#include "shared/ServerText.h"
#include "shared/WorkerThread.h"
#include "shared/widgets/Ports.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace PelmoraUi {

namespace {

// The product page and the page about new versions are shipped with the help.
QString HelpPageUrl(const QString &Page)
{
    // An empty path gives an empty string, and AddMenuTo then leaves out the item for that page.
    const QString path = Ports::HelpPagePath(QStringLiteral("pelmora"), Page);
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

using Ports::Guarded;

} // namespace

// ---------------------------------------------------------------------------------------------

TFormAboutBox::TFormAboutBox(QWidget *Parent) : QDialog(Parent)
{
    using TVersionInfo = TAppInfo;
    setObjectName(QStringLiteral("FormAboutBox"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    auto *layout = new QGridLayout(this);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setFixedSize(64, 64);
    icon->setPixmap(PelmoraApp::ProgramIcon().pixmap(64, 64));
    // The icon spans rows 0 to 2 of column 0; the three labels fill column 1 one row at a time
    // through the lambda below.
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    int row = 0;
    // row is captured by reference, so the three calls place their labels at rows 0, 1 and 2.
    auto label = [this, layout, &row](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        layout->addWidget(l, row++, 1);
        return l;
    };
    label("ProductName", QStringLiteral("製品名：") + PelmoraApp::Title());
    label("Version", QStringLiteral("バージョン：") + TVersionInfo::GetVersionInfo(TVersionInfo::vrFileVersion));
    label("Copyright", QStringLiteral("Copyright：") + PelmoraApp::LegalCopyright());
    auto *comments = new QLabel(PelmoraApp::Comments(), this);
    comments->setObjectName(QStringLiteral("Comments"));
    comments->setWordWrap(true);
    comments->setMinimumWidth(300);
    // Row 3 follows the three labels and spans both columns, below the icon.
    layout->addWidget(comments, 3, 0, 1, 2);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 4, 0, 1, 2, Qt::AlignHCenter);
    // SetFixedSize makes the dialog take exactly its layout's size and keeps the user from
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Adds the help item, a separator and up to two web page items; an empty URL drops its item, so
// with both empty the menu ends with the separator.
void AddMenuTo(QMenu *Menu, const QString &ProductUrl, const QString &MailMagazineUrl)
{
    QAction *help = MakeAction(Menu, "ActionHelpShowTableOfContents", QStringLiteral("ヘルプ"),
                               QStringLiteral("ヘルプを表示します。"));
    SetAccessKey(help, 'H');
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // The menu shows the key wherever it opens, as a context menu too.
    help->setShortcutVisibleInContextMenu(true);
    QObject::connect(help, &QAction::triggered, Menu, [] { Ports::ShowHelp(QStringLiteral("pelmora"), 0); });
    Menu->addAction(help);
    Menu->addSeparator();
    auto page = [Menu](const QString &caption, char key, const QString &hint, const QString &url) {
        QAction *action = MakeAction(Menu, "ActionShowWebPage", caption, hint);
        SetAccessKey(action, key);
        // The URL is captured by value because the caller's string is gone by the time the action
        // fires.
        QObject::connect(action, &QAction::triggered, Menu, [url] { Ports::Desktop().Open(url); });
        Menu->addAction(action);
    };
    if (!ProductUrl.isEmpty())
        page(QStringLiteral("製品ページ"), 'P', QStringLiteral("WEB上の製品案内ページを表示します。"), ProductUrl);
    if (!MailMagazineUrl.isEmpty())
        page(QStringLiteral("バージョンアップお知らせメールマガジン"), 'M',
             QStringLiteral("WEB上のバージョンアップお知らせメールマガジン案内ページを表示します。"), MailMagazineUrl);
}

// ---------------------------------------------------------------------------------------------

TFormMain::TFormMain(UnitDM::TDataModule1 &DM, QWidget *Parent) : QMainWindow(Parent), FDM(DM)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Pelmora"));
    resize(1100, 700);

    // Actions must exist before CreateMenus and ConnectActions use them; the frames created below
    // must also exist before CreateMenus sets their access keys.
    CreateActions();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    QWidget *logTab = CreateLogTab();
    FrameBanner1 = new TFrameBanner(FDM);
    FrameKeywordSearchCondition1 = new TFrameKeywordSearchCondition(FDM);
    FrameShopPlaza1 = new TFrameShopPlaza(FDM);
    auto tab = [](QWidget *content, const char *name) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        (new QVBoxLayout(page))->addWidget(content);
        return page;
    };
    // The tab order fixes the indexes PageControl1Change switches on: 0 log, 1 banner, 2 keyword
    // search, 3 shop plaza.
    PageControl1->addTab(logTab, QStringLiteral("タイマーログ(&1)"));
    PageControl1->addTab(tab(FrameBanner1, "TabSheetBanner"), QStringLiteral("バナー(&2)"));
    PageControl1->addTab(tab(FrameKeywordSearchCondition1, "TabSheetKeywordSearchCondition"),
                         QStringLiteral("キーワード検索(&3)"));
    PageControl1->addTab(tab(FrameShopPlaza1, "TabSheetShopPlaza"), QStringLiteral("店長の部屋(&4)"));
    PageControl1->setCurrentIndex(0);
    setCentralWidget(PageControl1);

    auto *status = statusBar();
    status->setObjectName(QStringLiteral("StatusBar1"));

    CreateMenus();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 600000 ms is ten minutes; ActionTimerStartExecute replaces it with the configured interval
    // before starting the timer.
    Timer1->setInterval(600000);
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded(this, [this] { Timer1Timer(); }); });

    TrayIcon1 = new QSystemTrayIcon(this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setIcon(PelmoraApp::ProgramIcon());
    TrayIcon1->setToolTip(QStringLiteral("Pelmora"));
    TrayIcon1->hide();
    // A click restores; the icon is hidden after its own event has been handled.
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
        if (Reason == QSystemTrayIcon::Trigger || Reason == QSystemTrayIcon::DoubleClick)
            QTimer::singleShot(0, this, Ports::GuardedSlot(this, [this] { ApplicationEvents1Restore(); }));
    });

    // ConnectFrames finds progress bars and stop buttons by object name inside the log tab, so it
    // must run after CreateLogTab and after the frames exist.
    ConnectFrames(logTab);
    ConnectActions();
    // Starting in the stopped state enables the configuration actions and Start, and disables
    // Stop.
    ActionTimerStopExecute();
    // Connecting the database is deferred to the first pass of the event loop, so the window can
    // be shown before that work starts.
    QTimer::singleShot(0, this, &TFormMain::ApplicationFirstIdle);
}

TFormMain::~TFormMain() = default;

void TFormMain::CreateActions()
{
    ActionTimerStart = MakeAction(this, "ActionTimerStart", QStringLiteral("タイマー開始"),
                                  QStringLiteral("タイマーを開始します。"), QStringLiteral("media-playback-start"));
    ActionTimerStart->setShortcut(QKeySequence(Qt::Key_F2));
    ActionTimerStop = MakeAction(this, "ActionTimerStop", QStringLiteral("タイマー停止"),
                                 QStringLiteral("タイマーを停止します。"), QStringLiteral("media-playback-stop"));
    ActionTimerStop->setShortcut(QKeySequence(Qt::Key_F3));
    ActionConfigShopEdit = MakeAction(this, "ActionConfigShopEdit", QStringLiteral("店舗設定"),
                                      QStringLiteral("店舗を設定します。"), QStringLiteral("preferences-desktop"));
    ActionConfigSystemEdit =
        MakeAction(this, "ActionConfigSystemEdit", QStringLiteral("全般設定"),
                   QStringLiteral("システム全般の設定を行います。"), QStringLiteral("preferences-system"));
    ActionHelpAbout = MakeAction(this, "ActionHelpAbout", QStringLiteral("バージョン情報"),
                                 QStringLiteral("バージョン情報を表示します"));

    auto *toolBar = addToolBar(QStringLiteral("ActionToolBar1"));
    toolBar->setObjectName(QStringLiteral("ActionToolBar1"));
    SetToolBarLook(toolBar);
    toolBar->addAction(ActionTimerStart);
    toolBar->addAction(ActionTimerStop);
    toolBar->addSeparator();
    toolBar->addAction(ActionConfigShopEdit);
    toolBar->addAction(ActionConfigSystemEdit);
}

// The timer log with the progress panels of the three jobs.
QWidget *TFormMain::CreateLogTab()
{
    auto *logTab = new QWidget;
    logTab->setObjectName(QStringLiteral("TabSheetTimerLog"));
    auto *logLayout = new QVBoxLayout(logTab);
    MemoLog = new QPlainTextEdit(logTab);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    // A maximum block count of 0 means no limit; AddLog trims the log to MaxLogLines itself.
    MemoLog->setMaximumBlockCount(0);
    logLayout->addWidget(MemoLog);

    PanelSearching = new QWidget(logTab);
    PanelSearching->setObjectName(QStringLiteral("PanelSearching"));
    auto *searching = new QHBoxLayout(PanelSearching);
    auto *progressKeyword = new QProgressBar(PanelSearching);
    progressKeyword->setObjectName(QStringLiteral("ProgressBarKeyword"));
    auto *progressPage = new QProgressBar(PanelSearching);
    progressPage->setObjectName(QStringLiteral("ProgressBarPage"));
    auto *buttonSearchStop = new QToolButton(PanelSearching);
    buttonSearchStop->setObjectName(QStringLiteral("ButtonSearchStop"));
    searching->addWidget(new QLabel(QStringLiteral("検索条件")));
    searching->addWidget(progressKeyword);
    searching->addWidget(new QLabel(QStringLiteral("検索ページ")));
    searching->addWidget(progressPage);
    searching->addWidget(buttonSearchStop);
    // Each panel starts hidden and is handed to its frame in ConnectFrames.
    PanelSearching->hide();
    logLayout->addWidget(PanelSearching);

    PanelShopPlaza = new QWidget(logTab);
    PanelShopPlaza->setObjectName(QStringLiteral("PanelShopPlaza"));
    auto *plaza = new QHBoxLayout(PanelShopPlaza);
    auto *progressPlaza = new QProgressBar(PanelShopPlaza);
    progressPlaza->setObjectName(QStringLiteral("ProgressBarShopPlaza"));
    auto *buttonPlazaStop = new QToolButton(PanelShopPlaza);
    buttonPlazaStop->setObjectName(QStringLiteral("ButtonShopPlazaStop"));
    plaza->addWidget(progressPlaza);
    plaza->addWidget(buttonPlazaStop);
    PanelShopPlaza->hide();
    logLayout->addWidget(PanelShopPlaza);

    PanelBannerUpload = new QWidget(logTab);
    PanelBannerUpload->setObjectName(QStringLiteral("PanelBannerUpload"));
    auto *bannerUpload = new QHBoxLayout(PanelBannerUpload);
    auto *progressBanner = new QProgressBar(PanelBannerUpload);
    progressBanner->setObjectName(QStringLiteral("ProgressBarBannerUpload"));
    auto *buttonBannerStop = new QToolButton(PanelBannerUpload);
    buttonBannerStop->setObjectName(QStringLiteral("ButtonBannerUploadStop"));
    bannerUpload->addWidget(new QLabel(QStringLiteral("バナー")));
    bannerUpload->addWidget(progressBanner);
    bannerUpload->addWidget(buttonBannerStop);
    PanelBannerUpload->hide();
    logLayout->addWidget(PanelBannerUpload);
    return logTab;
}

void TFormMain::CreateMenus()
{
    auto *menu = menuBar();
    menu->setObjectName(QStringLiteral("MainMenu1"));
    // Every item has an access key of its own within its menu.
    SetAccessKey(ActionTimerStart, 'W');
    SetAccessKey(ActionTimerStop, 'V');
    SetAccessKey(FrameBanner1->ActionTimerUpload, 'U');
    SetAccessKey(FrameBanner1->ActionBannerMake, 'M');
    SetAccessKey(FrameKeywordSearchCondition1->ActionSearchStart, 'S');
    SetAccessKey(FrameKeywordSearchCondition1->ActionSearchStartAll, 'A');
    // The keys repeat only across menus: 'U' here is under 設定 while ActionTimerUpload is under
    // バナー, and 'A' for About is under ヘルプ while ActionSearchStartAll is under キーワード検索.
    SetAccessKey(ActionConfigShopEdit, 'U');
    SetAccessKey(ActionConfigSystemEdit, 'X');
    SetAccessKey(ActionHelpAbout, 'A');
    QMenu *timerMenu = menu->addMenu(QStringLiteral("タイマー(&T)"));
    timerMenu->addAction(ActionTimerStart);
    timerMenu->addAction(ActionTimerStop);
    QMenu *bannerMenu = menu->addMenu(QStringLiteral("バナー(&B)"));
    bannerMenu->addAction(FrameBanner1->ActionTimerUpload);
    bannerMenu->addAction(FrameBanner1->ActionBannerMake);
    QMenu *keywordMenu = menu->addMenu(QStringLiteral("キーワード検索(&K)"));
    keywordMenu->addAction(FrameKeywordSearchCondition1->ActionSearchStart);
    keywordMenu->addAction(FrameKeywordSearchCondition1->ActionSearchStartAll);
    QMenu *configMenu = menu->addMenu(QStringLiteral("設定(&S)"));
    configMenu->addAction(ActionConfigShopEdit);
    configMenu->addAction(ActionConfigSystemEdit);
    MenuHelp = menu->addMenu(QStringLiteral("ヘルプ(&H)"));
    MenuHelp->setObjectName(QStringLiteral("MenuHelp"));
    MenuHelp->addAction(ActionHelpAbout);
    // About comes first in the help menu, then the items AddMenuTo adds.
    AddMenuTo(MenuHelp, HelpPageUrl(QStringLiteral("product")), HelpPageUrl(QStringLiteral("version")));
}

// The tabs report to the log tab's log and progress panels.
void TFormMain::ConnectFrames(QWidget *LogTab)
{
    // findChild returns nullptr when no child has that name, so these names must match the object
    // names set in CreateLogTab.
    auto bar = [LogTab](const char *name) { return LogTab->findChild<QProgressBar *>(QString::fromLatin1(name)); };
    auto button = [LogTab](const char *name) { return LogTab->findChild<QToolButton *>(QString::fromLatin1(name)); };
    SetButtonAction(button("ButtonSearchStop"), FrameKeywordSearchCondition1->ActionSearchStop);
    SetButtonAction(button("ButtonShopPlazaStop"), FrameShopPlaza1->ActionRdfPageStop);
    SetButtonAction(button("ButtonBannerUploadStop"), FrameBanner1->ActionBannerUploadStop);
    FrameBanner1->SetAddLog([this](const QString &m) { AddLog(m); });
    FrameBanner1->SetProgressBar(bar("ProgressBarBannerUpload"));
    FrameBanner1->SetPanelUploading(PanelBannerUpload);
    FrameKeywordSearchCondition1->SetPanelSearching(PanelSearching);
    FrameKeywordSearchCondition1->SetProgressBarKeyword(bar("ProgressBarKeyword"));
    FrameKeywordSearchCondition1->SetProgressBarPage(bar("ProgressBarPage"));
    FrameKeywordSearchCondition1->SetAddLog([this](const QString &m) { AddLog(m); });
    FrameShopPlaza1->SetAddLog([this](const QString &m) { AddLog(m); });
    FrameShopPlaza1->SetProgressBar(bar("ProgressBarShopPlaza"));
    FrameShopPlaza1->SetPanelSearching(PanelShopPlaza);
    // The keyword search shows the log while it runs.
    connect(FrameKeywordSearchCondition1, &TFrameKeywordSearchCondition::SearchBegin, this,
            [this] { PageControl1->setCurrentIndex(0); });
    // So does the "アップロード" command, whose lines and progress are there.
    connect(FrameBanner1->JvThreadBannerUpload, &Worker::TWorkerThread::Begin, this, [this] {
        // While the timer is active the upload is part of a timer run, and the visible tab is left
        // as it is.
        if (!Timer1->isActive())
            PageControl1->setCurrentIndex(0);
    });
}

void TFormMain::ConnectActions()
{
    connect(ActionTimerStart, &QAction::triggered, this,
            [this] { Guarded(this, [this] { ActionTimerStartExecute(); }); });
    connect(ActionTimerStop, &QAction::triggered, this, [this] { ActionTimerStopExecute(); });
    connect(ActionConfigShopEdit, &QAction::triggered, this,
            [this] { Guarded(this, [this] { ActionConfigShopEditExecute(); }); });
    connect(ActionConfigSystemEdit, &QAction::triggered, this,
            [this] { Guarded(this, [this] { ActionConfigSystemEditExecute(); }); });
    connect(ActionHelpAbout, &QAction::triggered, this, [this] {
        TFormAboutBox box(this);
        box.exec();
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { PageControl1Change(index); });
}

void TFormMain::ApplicationFirstIdle()
{
    // The flag is set before any work, so even a failed connection never runs this again.
    if (FFirstIdleDone)
        return;
    FFirstIdleDone = true;
    try {
        // A preset FDatabaseFileName takes precedence over the default database path.
        FDM.Connect(FDatabaseFileName.isEmpty() ? Model::GetDatabaseFileName() : FDatabaseFileName);
        if (FDM.TerminateRequested()) {
            // a failed upgrade was shown; the program ends without touching the old database
            emit Ready();
            close();
            return;
        }
        FConnected = true;
        statusBar()->showMessage(QStringLiteral("データベースに接続しました。"));
        InitTabs();
        // The settings are read only after a successful connect, because they come from the
        // database.
        if (Model::ReadSystemSettings(FDM.FDQuery1).StartTimer)
            ActionTimerStartExecute();
    } catch (const std::exception &e) {
        FConnected = false;
        Ports::Messages().Warning(this, Ports::ExceptionText(e));
        // Ready is emitted on every path, before close on the failure paths.
        emit Ready();
        close();
        return;
    }
    emit Ready();
}

void TFormMain::InitTabs()
{
    FrameBanner1->Init();
    FrameKeywordSearchCondition1->Init();
    FrameShopPlaza1->Init();
}

void TFormMain::AddLog(const QString &Message)
{
    // Messages carry servers' replies: one line each, without control characters.
    const QString line = QStringLiteral("[%1]%2").arg(PelmoraUi::Now().Format(QStringLiteral("yyyy/mm/dd hh:nn:ss")),
                                                      ServerText::Printable(Message));
    QTextDocument *doc = MemoLog->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::Start);
    // New lines go at the top, newest first; the very first line gets no newline so the document
    // does not end with an empty block.
    if (doc->isEmpty())
        cursor.insertText(line);
    else
        cursor.insertText(line + QLatin1Char('\n'));
    // Blocks are removed from the bottom, which holds the oldest lines; e.g. with MaxLogLines 3
    // and three lines, a fourth insert removes the bottom one.
    while (doc->blockCount() > MaxLogLines) {
        QTextCursor last(doc->lastBlock());
        last.select(QTextCursor::BlockUnderCursor);
        last.removeSelectedText();
    }
}

QStringList TFormMain::LogLines() const
{
    const QString text = MemoLog->toPlainText();
    // An empty log gives an empty list, not a list with one empty string.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TFormMain::SetConfigActionEnabled(bool Enabled)
{
    ActionConfigShopEdit->setEnabled(Enabled);
    ActionConfigSystemEdit->setEnabled(Enabled);
    ActionTimerStart->setEnabled(Enabled);
    // Stop is enabled exactly when the other three are disabled.
    ActionTimerStop->setEnabled(!Enabled);
}

void TFormMain::ActionTimerStartExecute()
{
    const Model::TSystemSettings settings = Model::ReadSystemSettings(FDM.FDQuery1);
    if (settings.TimerInterval > 0) {
        // The setting is in minutes: 5 becomes 300000 ms.
        Timer1->setInterval(settings.TimerInterval * 60000);
        Timer1->start();
    } else {
        Timer1->stop(); // an interval of 0 minutes never fires
    }
    FrameBanner1->SetTimerIsExecuting(true);
    FrameKeywordSearchCondition1->SetTimerIsExecuting(true);
    // Settings stay locked while the timer is on, so they cannot change under a running cycle.
    SetConfigActionEnabled(false);
}

void TFormMain::ActionTimerStopExecute()
{
    Timer1->stop();
    FCycle.Stop();
    FrameBanner1->SetTimerIsExecuting(false);
    FrameKeywordSearchCondition1->SetTimerIsExecuting(false);
    SetConfigActionEnabled(true);
}

void TFormMain::Timer1Timer()
{
    // A tick is skipped while a previous cycle still runs, before the database is connected, or
    // while the window is closing.
    if (FCycle.Running() || !FConnected || FClosing)
        return;
    if (QApplication::activeModalWidget()) {
        // Whatever is due stays due and runs at the first tick after the window closed.
        AddLog(QStringLiteral("ダイアログが開いているため、タイマー処理を次回に延期しました。"));
        return;
    }
    // Any running worker thread, such as a manual upload or search, skips this tick without a log
    // line.
    if (Worker::TWorkerThread::RunningCount() > 0)
        return;
    // Nobody watches a timer run: errors go to the log and the cycle goes on.
    Model::TSystemSettings settings;
    // The settings are read at each tick, so the hours passed to the steps reflect the current
    // settings.
    try {
        settings = Model::ReadSystemSettings(FDM.FDQuery1);
    } catch (const std::exception &e) {
        AddLog(Ports::ExceptionText(e).trimmed());
        return;
    }
    // The tabs log their jobs' errors themselves; a step that failed, for a job whose start threw
    // anything, is logged as it ends.
    FCycle.Start(TimerSteps(settings.KeywordSearchHour, settings.RakutenShopPlazaHour), {},
                 [this](const QString &Error) { AddLog(Error.trimmed()); });
}

QList<Model::TJobCycle::TStep> TFormMain::TimerSteps(int SearchHour, int PlazaHour)
{
    // Steps run in this order: banner upload, keyword search, then shop plaza.
    return {FrameStep(FrameBanner1, [this] { return FrameBanner1->UploadBanner(false); }),
            FrameStep(FrameKeywordSearchCondition1,
                      [this, SearchHour] { return FrameKeywordSearchCondition1->TimerSearch(SearchHour); }),
            FrameStep(FrameShopPlaza1, [this, PlazaHour] { return FrameShopPlaza1->TimerUpload(PlazaHour); })};
}

template <class TFrame>
Model::TJobCycle::TStep TFormMain::FrameStep(TFrame *Frame, std::function<bool()> Start)
{
    // RunEnded is connected before Start is called, so a run that ends during Start still reaches
    // Done.
    return [this, Frame, Start](const Model::TJobCycle::TDone &Done) {
        // The connection handle is shared so the slot can disconnect itself, which lets RunEnded
        // call Done only once per step.
        auto ended = std::make_shared<QMetaObject::Connection>();
        *ended = connect(Frame, &TFrame::RunEnded, this, [ended, Done] {
            QObject::disconnect(*ended);
            Done(QString());
        });
        bool started = false;
        try {
            started = Start();
        } catch (...) {
            // The cycle ends the step as failed with what was thrown.
            disconnect(*ended);
            throw;
        }
        // A false result means the frame started nothing; the step ends at once with no error, and
        // the cycle moves on.
        if (!started) {
            disconnect(*ended);
            Done(QString());
        }
    };
}

// The steps of the three tabs, also for tests that replace a step.
template Model::TJobCycle::TStep TFormMain::FrameStep(TFrameBanner *, std::function<bool()>);
template Model::TJobCycle::TStep TFormMain::FrameStep(TFrameKeywordSearchCondition *, std::function<bool()>);
template Model::TJobCycle::TStep TFormMain::FrameStep(TFrameShopPlaza *, std::function<bool()>);

void TFormMain::ActionConfigShopEditExecute()
{
    {
        // The scope destroys the shop dialog before InitTabs reloads the tabs with the edited
        // shops.
        TFormShopList dialog(FDM.FDConnection1, FDM.FDQuery1, this);
        dialog.exec();
    }
    InitTabs();
}

void TFormMain::ActionConfigSystemEditExecute()
{
    TFormSystemEdit dialog(FDM.FDQuery1, this);
    dialog.exec();
}

void TFormMain::PageControl1Change(int Index)
{
    // Before the database is connected the tabs have nothing to load from.
    if (!FConnected)
        return;
    Guarded(this, [this, Index] {
        // Each job tab reloads its data whenever it is shown; the log tab, index 0, needs nothing.
        switch (Index) {
        case 1: FrameBanner1->Init(); break;
        case 2: FrameKeywordSearchCondition1->Init(); break;
        case 3: FrameShopPlaza1->Init(); break;
        default: break;
        }
    });
}

void TFormMain::ApplicationEvents1Minimize()
{
    // The window is never hidden while a worker runs or before the database is connected, since
    // the setting is read from the database.
    if (!FConnected || Worker::TWorkerThread::RunningCount() > 0)
        return;
    if (Model::ReadSystemSettings(FDM.FDQuery1).PutInTasktray && QSystemTrayIcon::isSystemTrayAvailable())
        HideToTray();
}

void TFormMain::HideToTray()
{
    hide();
    TrayIcon1->show();
}

void TFormMain::ApplicationEvents1Restore()
{
    TrayIcon1->hide();
    showNormal();
    raise();
    activateWindow();
}

void TFormMain::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    // The hide is deferred with a zero-delay timer so the state change finishes before the window
    // disappears.
    if (Event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] { Guarded(this, [this] { ApplicationEvents1Minimize(); }); });
}

void TFormMain::closeEvent(QCloseEvent *Event)
{
    // FClosing makes any tick already queued return at once.
    FClosing = true;
    Timer1->stop();
    FCycle.Stop();
    // All three stop requests go out before any wait, so the jobs wind down side by side rather
    // than one after another.
    FrameBanner1->ActionBannerUploadStopExecute();
    FrameKeywordSearchCondition1->ActionSearchStopExecute();
    FrameShopPlaza1->ActionRdfPageStopExecute();
    FrameBanner1->WaitForUpload();
    FrameKeywordSearchCondition1->WaitForSearch();
    FrameShopPlaza1->WaitForRun();
    TrayIcon1->hide();
    Event->accept();
    // Quitting here ends the application even when the window was hidden in the tray.
    QCoreApplication::quit();
}

} // namespace PelmoraUi
