/*
 * Main window of the order-processing program. Actions are made once by NewAction and placed in
 * the menu bar, the tool bar, two popup menus and the button panels. Each action trigger runs
 * inside Command, which raises FCommandDepth so timer ticks stay out while it runs. The receive,
 * import, HTML and upload steps are done by FBatch, which shares FStepWindows and FProject and
 * reports through the status bar and the timer log. Startup reads the command line: with "-a" one
 * batch runs and the window closes, and CloseAccepted carries the exit code. The timer repeats the
 * batch only when nothing else is running, and minimising can move the window into the tray.
 */
#include "quillane/ui/FormMain.h"

#include "quillane/ui/Application.h"
#include "quillane/ui/FormAboutBox.h"
#include "quillane/ui/FormMakeAutoExecBatchFile.h"
#include "quillane/ui/FormTimerLog.h"
#include "shared/Clock.h"
#include "shared/Exceptions.h"
#include "shared/IniFile.h"
#include "shared/StringUtility.h"
#include "shared/widgets/ConfigBaseWidgets.h"
#include "shared/widgets/CursorHourGlass.h"
#include "shared/widgets/Ports.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

using Mall::Types::TOrderType;
using Mall::Types::TOrderTypeUtils;

namespace {

// Filter for both the open and the save dialog; Save As adds ".QLM" when the chosen name has no
// suffix.
const QString PROJECT_FILTER = QStringLiteral("プロジェクトファイル(*.QLM);;すべてのファイル(*)");

// The product page and the page about new versions are shipped with the help.
void OpenHelpPage(const QString &Page)
{
    // An empty path means the page was not found, and then nothing is opened.
    const QString path = Ports::HelpPagePath(QStringLiteral("quillane"), Page);
    if (!path.isEmpty())
        Ports::Desktop().Open(path);
}

// The application title.
QString Title()
{
    return QuillaneApp::Title();
}

// CheckProjectFile accepts a file as soon as any one of these sections exists, so a file that
// holds only other sections counts as empty.
const QStringList PROJECT_SECTIONS{QStringLiteral("HTML"),
                                   QStringLiteral("ORDER"),
                                   QStringLiteral("HTML_TEMPLATE"),
                                   QStringLiteral("FTP"),
                                   QStringLiteral("PRODUCT"),
                                   QStringLiteral("EXCLUDE_PRODUCT"),
                                   QStringLiteral("POP3"),
                                   QStringLiteral("TEST_DATA"),
                                   QStringLiteral("BATCH_PROCESS"),
                                   QStringLiteral("TIMER"),
                                   QStringLiteral("RAKUTEN_ITEM_CSV_LOAD"),
                                   QStringLiteral("RSS"),
                                   QStringLiteral("RAKUTEN_EXPORT_CSV"),
                                   QStringLiteral("RAKUTEN_CANCEL_EXPORT_CSV")};

// An unattended run must not take an empty or unreadable file for a project of defaults.
void CheckProjectFile(const QString &FileName)
{
    // The file is read here only to look at its sections; OpenProject reads it again afterwards.
    const Sys::TMemIniFile ini(FileName);
    for (const QString &section : PROJECT_SECTIONS) {
        if (ini.SectionExists(section))
            return;
    }
    // This is thrown before OpenProject runs, so the project already in the window is left
    // unchanged.
    throw EFOpenError(QStringLiteral("プロジェクトファイル %1 は空か、壊れています。").arg(FileName));
}

// The tray used when the constructor receives none; each ITray call maps straight onto the
// QSystemTrayIcon this object holds.
class TQtTray final : public Ui::ITray
{
public:
    explicit TQtTray(QObject *Parent) : FIcon(Parent) {}
    bool IsAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    bool IsVisible() const override { return FIcon.isVisible(); }
    void SetVisible(bool Visible) override { FIcon.setVisible(Visible); }
    void ShowMessage(const QString &Title, const QString &Text, int TimeoutMs) override
    {
        FIcon.showMessage(Title, Text, QSystemTrayIcon::Information, TimeoutMs);
    }
    QSystemTrayIcon FIcon;
};

} // namespace

// A null StepWindows falls back to CreateStepWindows. FBatch binds to *FStepWindows and FProject,
// and members are initialised in their declaration order, so both must be declared before FBatch.
TFormMain::TFormMain(std::unique_ptr<Ui::IStepWindows> StepWindows, std::unique_ptr<Ui::ITray> Tray,
                     const QString &ConfigFileName)
    : FConfig(std::make_unique<TConfig>()), FConfigFileName(ConfigFileName),
      FStepWindows(StepWindows ? std::move(StepWindows) : Ui::CreateStepWindows()),
      FBatch(*FStepWindows, FProject, this)
{
    // The batch has no widgets of its own: its status lines go to the status bar and its log lines
    // to TimerLog, which keeps them only during a timer run.
    FBatch.OnStatus = [this](const QString &text) { SetStatus(text); };
    FBatch.OnLog = [this](const QString &text) { TimerLog(text); };
    // Whoever started "-a" reads no status line: what the batch goes on past goes to standard
    // error, as the load warnings do.
    FBatch.OnPassedFailure = [this](const QString &text) {
        // FAutoRunBatch is true only while RunBatch runs the batch started by "-a", so in
        // interactive runs these texts are dropped here.
        if (FAutoRunBatch)
            Ports::TConsoleMessages::PrintError(text);
    };
    setObjectName(QStringLiteral("FormMain"));
    resize(398, 279);
    TimerExecTaskAll = new QTimer(this);
    TimerExecTaskAll->setObjectName(QStringLiteral("TimerExecTaskAll"));
    // Each timer tick goes to TimerExecTaskAllTimer, which decides whether a batch may start.
    connect(TimerExecTaskAll, &QTimer::timeout, this, Ports::GuardedSlot(this, [this] { TimerExecTaskAllTimer(); }));

    // The actions and popup menus must exist first, because the default tray takes
    // FPopupMenuTrayIcon as its context menu and CreateMenus places the actions.
    CreateActions();
    // A tray passed in is used as it is: it gets no icon, tooltip, menu or click handling here.
    if (Tray) {
        FTray = std::move(Tray);
    } else {
        auto tray = std::make_unique<TQtTray>(this);
        tray->FIcon.setObjectName(QStringLiteral("TrayIcon1"));
        tray->FIcon.setIcon(QuillaneApp::ProgramIcon());
        tray->FIcon.setToolTip(Title());
        tray->FIcon.setContextMenu(FPopupMenuTrayIcon);
        connect(&tray->FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a plain click restores the window; other activations, such as the context menu,
            // are left to the tray.
            if (reason == QSystemTrayIcon::Trigger)
                Ports::Guarded(this, [this] { ActionWindowRestoreExecute(); });
        });
        FTray = std::move(tray);
    }
    CreateMenus();
    CreatePanels();
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // Wide enough for the longest status text: the import's counts of the three marketplaces.
    const QString longest =
        QStringLiteral("受信したメールから注文情報を取り込みました。") + MakeOrderCountSummary({999, 999, 999});
    // The width never shrinks below the size set above; it only grows to fit the sample text plus
    // 32 pixels of margin.
    resize(std::max(width(), statusBar()->fontMetrics().horizontalAdvance(longest) + 32), height());

    // The log window exists before any timer run can call TimerLog.
    FFormTimerLog = new TFormTimerLog(this);

    // An empty name means the config file is neither loaded here nor saved later, and the same
    // holds when GetConfigFileName fails, since its error is swallowed.
    if (FConfigFileName.isEmpty()) {
        try {
            FConfigFileName = GetConfigFileName();
        } catch (...) {
        }
    }
    // A config that fails to load is replaced by default settings, so start-up goes on.
    try {
        if (!FConfigFileName.isEmpty())
            FConfig->LoadFromFile(FConfigFileName);
    } catch (...) {
        *FConfig = TConfig();
    }
    // The window starts with an empty, untitled project, and its action states are set from that
    // project.
    ActionFileNewExecute();
}

TFormMain::~TFormMain() = default;

// ---- construction of the actions and their places ----

QAction *TFormMain::NewAction(const char *Name, const QString &Category, const QString &Caption, const QString &Hint,
                              void (TFormMain::*Handler)())
{
    // The object name is what Action() finds the action by; the category is kept as a property for
    // the categories set in NewActions.
    auto *action = new QAction(Caption, this);
    action->setObjectName(QString::fromLatin1(Name));
    action->setProperty("category", Category);
    // Buttons and tips show the caption without its access key, which only menus use.
    static const QRegularExpression accessKey(QStringLiteral("\\(&.\\)$"));
    const QString plain = QString(Caption).remove(accessKey);
    action->setIconText(plain);
    // Without a hint the tooltip falls back to the plain caption, and no status tip is set.
    action->setToolTip(Hint.isEmpty() ? plain : Hint);
    if (!Hint.isEmpty())
        action->setStatusTip(Hint);
    // Each trigger runs inside Command, so FCommandDepth is above zero for as long as the handler
    // runs, including any modal dialog it opens.
    connect(action, &QAction::triggered, this, [this, Handler] {
        Ports::Guarded(this, [this, Handler] { Command([this, Handler] { (this->*Handler)(); }); });
    });
    return action;
}

QAction *TFormMain::Action(const QString &Name) const
{
    // Only direct children are searched. Actions made by NewAction are found, but the tray menu's
    // own item and the reopen items belong to their menus and are not.
    return findChild<QAction *>(Name, Qt::FindDirectChildrenOnly);
}

// The order matters: icons and popup menus refer to actions that NewActions creates.
void TFormMain::CreateActions()
{
    NewActions();
    SetActionIcons();
    CreatePopupMenus();
}

void TFormMain::NewActions()
{
    // Category names stored on the actions; the window restore action alone gets an empty
    // category.
    const QString proc = QStringLiteral("処理"), file = QStringLiteral("ファイル"), conf = QStringLiteral("設定"),
                  help = QStringLiteral("ヘルプ"), view = QStringLiteral("表示");
    ActionTestDataReceive = NewAction("ActionTestDataReceive", proc, QStringLiteral("テストデータ受信(&D)"), {},
                                      &TFormMain::ActionTestDataReceiveExecute);
    ActionEmlReceive = NewAction("ActionEmlReceive", proc, QStringLiteral("メール受信(&M)"),
                                 QStringLiteral("メールを受信します。"), &TFormMain::ActionEmlReceiveExecute);
    ActionHtmlMake =
        NewAction("ActionHtmlMake", proc, QStringLiteral("HTMLファイル作成(&H)"),
                  QStringLiteral("注文情報からHTMLファイルを作成します。"), &TFormMain::ActionHtmlMakeExecute);
    ActionFtpUpload = NewAction("ActionFtpUpload", proc, QStringLiteral("FTPアップロード(&U)"),
                                QStringLiteral("作成したHTMLファイルをFTPでアップロードします。"),
                                &TFormMain::ActionFtpUploadExecute);
    ActionFileNew = NewAction("ActionFileNew", file, QStringLiteral("新規作成(&N)"),
                              QStringLiteral("新しいプロジェクトを作成します。"), &TFormMain::ActionFileNewExecute);
    ActionFileNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    ActionFileOpen = NewAction("ActionFileOpen", file, QStringLiteral("開く(&O)"),
                               QStringLiteral("プロジェクトを開きます。"), &TFormMain::ActionFileOpenExecute);
    ActionFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    ActionFileSave = NewAction("ActionFileSave", file, QStringLiteral("上書き保存(&S)"),
                               QStringLiteral("プロジェクトを上書き保存します"), &TFormMain::ActionFileSaveExecute);
    ActionFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionFileSaveAs =
        NewAction("ActionFileSaveAs", file, QStringLiteral("名前をつけて保存(&A)"),
                  QStringLiteral("プロジェクトを名前をつけて保存します。"), &TFormMain::ActionFileSaveAsExecute);
    ActionFileMakeAutoExecBatchFile =
        NewAction("ActionFileMakeAutoExecBatchFile", file, QStringLiteral("自動実行バッチファイルの作成(&B)"), {},
                  &TFormMain::ActionFileMakeAutoExecBatchFileExecute);
    ActionFileClose = NewAction("ActionFileClose", file, QStringLiteral("閉じる(&X)"),
                                QStringLiteral("ソフトウェアを終了します。"), &TFormMain::ActionFileCloseExecute);
    ActionConfigGeneral =
        NewAction("ActionConfigGeneral", conf, QStringLiteral("全般設定(&G)"),
                  QStringLiteral("ソフトウェア全般の設定を行います。"), &TFormMain::ActionConfigGeneralExecute);
    ActionLoadMakeUpdate =
        NewAction("ActionLoadMakeUpdate", proc, QStringLiteral("一括処理(&A)"),
                  QStringLiteral("一連の処理を一括して実行します。"), &TFormMain::ActionLoadMakeUpdateExecute);
    ActionHelpAbout = NewAction("ActionHelpAbout", help, QStringLiteral("バージョン情報(&A)"), {},
                                &TFormMain::ActionHelpAboutExecute);
    ActionHelpHelp = NewAction("ActionHelpHelp", help, QStringLiteral("ヘルプ(&H)"),
                               QStringLiteral("オンラインヘルプを表示します。"), &TFormMain::ActionHelpHelpExecute);
    ActionHelpHelp->setShortcut(QKeySequence(Qt::Key_F1));
    ActionViewOrderList =
        NewAction("ActionViewOrderList", view, QStringLiteral("受注データ(&O)"),
                  QStringLiteral("取り込み済みの受注データを表示します。"), &TFormMain::ActionViewOrderListExecute);
    ActionViewProductList =
        NewAction("ActionViewProductList", view, QStringLiteral("商品マスタ(&P)"),
                  QStringLiteral("商品マスタを編集します。"), &TFormMain::ActionViewProductListExecute);
    ActionConfigPop3 = NewAction("ActionConfigPop3", conf, QStringLiteral("メール受信設定(&M)"),
                                 QStringLiteral("メールの受信設定を行います。"), &TFormMain::ActionConfigPop3Execute);
    ActionConfigFtp = NewAction("ActionConfigFtp", conf, QStringLiteral("FTPアップロード設定(&U)"),
                                QStringLiteral("アップロードの設定を行います。"), &TFormMain::ActionConfigFtpExecute);
    ActionConfigTestData =
        NewAction("ActionConfigTestData", conf, QStringLiteral("テストデータ設定(&D)"),
                  QStringLiteral("テストデータの設定を行います。"), &TFormMain::ActionConfigTestDataExecute);
    ActionConfigHtmlMake =
        NewAction("ActionConfigHtmlMake", conf, QStringLiteral("HTMLファイル作成設定(&H)"),
                  QStringLiteral("HTMLファイルの作成設定を行います。"), &TFormMain::ActionConfigHtmlMakeExecute);
    ActionConfigBatchProcess =
        NewAction("ActionConfigBatchProcess", conf, QStringLiteral("一括処理設定(&A)"),
                  QStringLiteral("一括処理の設定を行います。"), &TFormMain::ActionConfigBatchProcessExecute);
    ActionConfigTimer = NewAction("ActionConfigTimer", conf, QStringLiteral("タイマー設定(&T)"),
                                  QStringLiteral("定期的に一括処理を行うタイマーの設定を行います。"),
                                  &TFormMain::ActionConfigTimerExecute);
    ActionExecTimer =
        NewAction("ActionExecTimer", proc, QStringLiteral("タイマー開始(&T)"),
                  QStringLiteral("タイマーの有効・無効を切り替えます。"), &TFormMain::ActionExecTimerExecute);
    // The check mark holds the timer's on or off state, which ActionExecTimerExecute reads.
    ActionExecTimer->setCheckable(true);
    ActionWindowRestore =
        NewAction("ActionWindowRestore", {}, QStringLiteral("元のサイズに戻す(&W)"),
                  QStringLiteral("ウィンドウを元のサイズに戻します。"), &TFormMain::ActionWindowRestoreExecute);
    ActionViewTimerLog = NewAction("ActionViewTimerLog", view, QStringLiteral("タイマーログ(&L)"), {},
                                   &TFormMain::ActionViewTimerLogExecute);
    ActionHelpWebSite =
        NewAction("ActionHelpWebSite", help, QStringLiteral("製品ページ(&W)"),
                  QStringLiteral("WEB上の製品案内ページを表示します。"), &TFormMain::ActionHelpWebSiteExecute);
    ActionHelpShowVersionupMailmagazine = NewAction("ActionHelpShowVersionupMailmagazine", help,
                                                    QStringLiteral("バージョンアップお知らせメールマガジン(&M)"), {},
                                                    &TFormMain::ActionHelpShowVersionupMailmagazineExecute);
    ActionEmlLoad =
        NewAction("ActionEmlLoad", proc, QStringLiteral("EMLファイルの取り込み(&E)"),
                  QStringLiteral("EMLファイルから受注情報を取り込みます。"), &TFormMain::ActionEmlLoadExecute);
    ActionConfigRss = NewAction("ActionConfigRss", conf, QStringLiteral("RSS設定(&R)"),
                                QStringLiteral("RSSの設定を行います。"), &TFormMain::ActionConfigRssExecute);
    ActionViewDirHtml =
        NewAction("ActionViewDirHtml", view, QStringLiteral("HTMLファイルを保存するフォルダーを開く(&F)"), {},
                  &TFormMain::ActionViewDirHtmlExecute);
    ActionViewHtmlFile = NewAction("ActionViewHtmlFile", view, QStringLiteral("作成したHTMLファイルを開く(&H)"), {},
                                   &TFormMain::ActionViewHtmlFileExecute);
    ActionConfigCsvOrder =
        NewAction("ActionConfigCsvOrder", conf, QStringLiteral("楽天市場受注情報CSVファイル設定(&O)"),
                  QStringLiteral("楽天市場の受注情報をCSVファイルに保存する設定を行います"),
                  &TFormMain::ActionConfigCsvOrderExecute);
    ActionConfigCsvCancel =
        NewAction("ActionConfigCsvCancel", conf, QStringLiteral("楽天市場キャンセル情報CSVファイル設定(&C)"),
                  QStringLiteral("キャンセル情報をCSVファイルに保存する設定を行います"),
                  &TFormMain::ActionConfigCsvCancelExecute);
    ActionConfigCsv = NewAction("ActionConfigCsv", conf, QStringLiteral("CSVファイル設定(&C)"), {},
                                &TFormMain::ActionConfigCsvExecute);
}

// Icons are set only for the actions shown in the tool bar and the tray menu; the other actions
// stay without an image.
void TFormMain::SetActionIcons()
{
    // The images of the actions, from the desktop theme or our own.
    const struct
    {
        QAction *Action;
        const char *Image;
    } images[] = {
        {ActionFileOpen, "document-open"},     {ActionEmlLoad, "document-import"},
        {ActionHtmlMake, "text-html"},         {ActionFtpUpload, "document-send"},
        {ActionLoadMakeUpdate, "system-run"},  {ActionFileSave, "document-save"},
        {ActionFileNew, "document-new"},       {ActionEmlReceive, "mail-send-receive"},
        {ActionExecTimer, "appointment-soon"},
    };
    // Each entry passes a desktop icon theme name to ActionIcon.
    for (const auto &image : images)
        image.Action->setIcon(QuillaneApp::ActionIcon(QString::fromLatin1(image.Image)));
}

void TFormMain::CreatePopupMenus()
{
    // Popup used by the CSV panel button; the menu bar offers the same two actions in its own
    // submenu.
    FPopupMenuConfigCsv = new QMenu(this);
    FPopupMenuConfigCsv->setObjectName(QStringLiteral("PopupMenuCategoryButtons1ConfigCsv"));
    FPopupMenuConfigCsv->addAction(ActionConfigCsvOrder);
    FPopupMenuConfigCsv->addAction(ActionConfigCsvCancel);

    // This menu becomes the context menu of the default tray in the constructor.
    FPopupMenuTrayIcon = new QMenu(this);
    FPopupMenuTrayIcon->setObjectName(QStringLiteral("PopupMenuTrayIcon"));
    FPopupMenuTrayIcon->addAction(ActionLoadMakeUpdate);
    FPopupMenuTrayIcon->addSeparator();
    FPopupMenuTrayIcon->addAction(ActionEmlReceive);
    QAction *load = FPopupMenuTrayIcon->addAction(QStringLiteral("メール取り込み(&R)"));
    load->setObjectName(QStringLiteral("MenuTrayEmlLoad"));
    load->setStatusTip(QStringLiteral("EMLファイルから注文情報を取り込みます。"));
    load->setIcon(QuillaneApp::ActionIcon(QStringLiteral("document-import")));
    FPopupMenuTrayIcon->addAction(ActionHtmlMake);
    FPopupMenuTrayIcon->addAction(ActionFtpUpload);
    FPopupMenuTrayIcon->addSeparator();
    FPopupMenuTrayIcon->addAction(ActionWindowRestore);
}

void TFormMain::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    FMenuFile = bar->addMenu(QStringLiteral("ファイル(&F)"));
    FMenuFile->setObjectName(QStringLiteral("MenuFile"));
    FMenuFile->addAction(ActionFileNew);
    FMenuFile->addAction(ActionFileOpen);
    FMenuFile->addAction(ActionFileSave);
    FMenuFile->addAction(ActionFileSaveAs);
    // The submenu starts empty; MenuFileClick fills it each time the file menu opens.
    FMenuFileReOpen = FMenuFile->addMenu(QStringLiteral("開き直す(&R)"));
    FMenuFileReOpen->setObjectName(QStringLiteral("MenuFileReOpen"));
    FMenuFile->addSeparator();
    FMenuFile->addAction(ActionFileMakeAutoExecBatchFile);
    FMenuFile->addSeparator();
    FMenuFile->addAction(ActionFileClose);
    // The recent list may change between openings, so the reopen items are rebuilt every time.
    connect(FMenuFile, &QMenu::aboutToShow, this, Ports::GuardedSlot(this, [this] { MenuFileClick(); }));

    QMenu *view = bar->addMenu(QStringLiteral("表示(&V)"));
    view->setObjectName(QStringLiteral("MenuView"));
    view->addAction(ActionViewOrderList);
    view->addAction(ActionViewProductList);
    view->addSeparator();
    view->addAction(ActionViewTimerLog);
    view->addSeparator();
    view->addAction(ActionViewDirHtml);
    view->addAction(ActionViewHtmlFile);

    QMenu *proc = bar->addMenu(QStringLiteral("処理(&T)"));
    proc->setObjectName(QStringLiteral("MenuProcess"));
    proc->addAction(ActionTestDataReceive);
    proc->addAction(ActionEmlReceive);
    proc->addAction(ActionHtmlMake);
    proc->addAction(ActionFtpUpload);
    proc->addSeparator();
    proc->addAction(ActionLoadMakeUpdate);
    proc->addSeparator();
    proc->addAction(ActionExecTimer);
    proc->addSeparator();
    proc->addAction(ActionEmlLoad);

    QMenu *conf = bar->addMenu(QStringLiteral("設定(&C)"));
    conf->setObjectName(QStringLiteral("MenuConfig"));
    conf->addAction(ActionConfigGeneral);
    conf->addSeparator();
    conf->addAction(ActionConfigTestData);
    conf->addAction(ActionConfigPop3);
    // The CSV settings show as a submenu here, and the panel button ActionConfigCsv pops up
    // FPopupMenuConfigCsv with the same two actions.
    QMenu *csv = conf->addMenu(QStringLiteral("CSVファイル設定(&C)"));
    csv->setObjectName(QStringLiteral("MenuConfigCsv"));
    csv->addAction(ActionConfigCsvOrder);
    csv->addAction(ActionConfigCsvCancel);
    conf->addAction(ActionConfigHtmlMake);
    conf->addAction(ActionConfigRss);
    conf->addAction(ActionConfigFtp);
    conf->addAction(ActionConfigBatchProcess);
    conf->addAction(ActionConfigTimer);

    QMenu *help = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("MenuHelp"));
    help->addAction(ActionHelpHelp);
    help->addAction(ActionHelpAbout);
    help->addAction(ActionHelpWebSite);
    help->addAction(ActionHelpShowVersionupMailmagazine);

    QToolBar *tools = addToolBar(QStringLiteral("ToolBar1"));
    tools->setObjectName(QStringLiteral("ToolBar1"));
    // The tool bar shows icons only; the captions appear there as tooltips.
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tools->setIconSize(QSize(24, 24));
    tools->addAction(ActionFileNew);
    tools->addAction(ActionFileOpen);
    tools->addAction(ActionFileSave);
    tools->addSeparator();
    tools->addAction(ActionEmlReceive);
    tools->addAction(ActionHtmlMake);
    tools->addAction(ActionFtpUpload);
    tools->addSeparator();
    tools->addAction(ActionLoadMakeUpdate);
    tools->addSeparator();
    tools->addAction(ActionExecTimer);
}

void TFormMain::CreatePanels()
{
    // Each panel button takes its text, enabled state and trigger from its action; the text-only
    // style shows the action's icon text, which is the caption without its access key.
    auto button = [](QWidget *parent, QAction *action) {
        auto *b = new QToolButton(parent);
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);

    auto *categories = new QWidget(central);
    categories->setObjectName(QStringLiteral("CategoryButtons1"));
    auto *categoryLayout = new QVBoxLayout(categories);
    auto *settings = new QGroupBox(QStringLiteral("設定"), categories);
    auto *settingsLayout = new QVBoxLayout(settings);
    for (QAction *action : {ActionConfigPop3, ActionConfigCsv, ActionConfigHtmlMake, ActionConfigRss, ActionConfigFtp,
                            ActionConfigBatchProcess, ActionConfigTimer})
        settingsLayout->addWidget(button(settings, action));
    auto *views = new QGroupBox(QStringLiteral("表示"), categories);
    auto *viewsLayout = new QVBoxLayout(views);
    for (QAction *action : {ActionViewOrderList, ActionViewProductList})
        viewsLayout->addWidget(button(views, action));
    categoryLayout->addWidget(settings);
    categoryLayout->addWidget(views);
    categoryLayout->addStretch();

    auto *panel = new QWidget(central);
    panel->setObjectName(QStringLiteral("PanelButton"));
    auto *panelLayout = new QVBoxLayout(panel);
    for (QAction *action : {ActionTestDataReceive, ActionEmlReceive, ActionHtmlMake, ActionFtpUpload})
        panelLayout->addWidget(button(panel, action));
    panelLayout->addSpacing(16);
    panelLayout->addWidget(button(panel, ActionLoadMakeUpdate));
    panelLayout->addStretch();

    // Stretch factor 1 gives any extra width to the categories column; the processing panel keeps
    // its natural width.
    row->addWidget(categories, 1);
    row->addWidget(panel);
    setCentralWidget(central);
}

// The counter goes back down in TDepth's destructor, so a handler that throws still leaves
// FCommandDepth balanced.
void TFormMain::Command(const std::function<void()> &Fn)
{
    struct TDepth
    {
        int &Depth;
        explicit TDepth(int &depth) : Depth(depth) { ++Depth; }
        ~TDepth() { --Depth; }
    } depth(FCommandDepth);
    Fn();
}

void TFormMain::SetStatus(const QString &Text)
{
    statusBar()->showMessage(Text);
}

QString TFormMain::StatusText() const
{
    return statusBar()->currentMessage();
}

// ---- start-up, file commands, caption, recent files, close ----

void TFormMain::Startup(const QStringList &Arguments)
{
    // The window position is restored before any project opens or any batch starts.
    ConfigBase::RestoreWindowPosition(*FConfig, *this);
    const Ui::TCommandLine line = Ui::ParseCommandLine(Arguments);
    if (line.AutoRun)
        FAutoRun = true;
    // Without "-a" a project named on the command line is only opened, and any load error
    // propagates to the caller.
    if (!line.ProjectFileName.isEmpty()) {
        if (!FAutoRun) {
            OpenProject(line.ProjectFileName);
            return;
        }
        // From here the start counts as an "-a" start, whether it succeeds or fails.
        FStartedWithAutoRun = true;
        try {
            // The check runs before opening, so an empty or broken file never starts a batch. On
            // failure FAutoRun is cleared and the reason is recorded. With a display the error is
            // rethrown to the caller; unattended, FailAutoRun has already scheduled the close.
            CheckProjectFile(line.ProjectFileName);
            OpenProject(line.ProjectFileName);
        } catch (const std::exception &e) {
            FAutoRun = false;
            const QString message = Ports::ExceptionText(e);
            SetStatus(message);
            FailAutoRun(message);
            if (!FUnattended)
                throw;
            return;
        }
        // FAutoRun is still true here and is consumed by RunBatch, which then closes the window
        // when the batch succeeds.
        ActionLoadMakeUpdateExecute();
        return;
    }
    // "-a" without a project file: unattended this is a failed run with exit code 1, while with a
    // display the window just starts normally.
    if (FAutoRun) {
        // "-a" concerns the batch at start-up only.
        FAutoRun = false;
        if (FUnattended) {
            FStartedWithAutoRun = true;
            FailAutoRun(QStringLiteral("プロジェクトファイルが見つかりません。"));
            return;
        }
    }
    // The last project is reopened only when the option is set, a name was stored, and that name
    // is still a regular file.
    if (FConfig->ProjectFileRestore() && !FConfig->LastProjectFile().isEmpty() &&
        QFileInfo(FConfig->LastProjectFile()).isFile())
        OpenProject(FConfig->LastProjectFile());
}

void TFormMain::OpenProject(const QString &FileName)
{
    // The hourglass cursor lasts until this function returns, including when it throws.
    const auto hourGlass = StringUtility::TUtility::CreateCursorHourGlass();
    // Mails imported into the project being replaced stay files, for a later import.
    FBatch.ForgetPendingMails();
    try {
        FProject.LoadFromFile(FileName);
    } catch (...) {
        // A half-read project never stays under a file name it could be saved over.
        FProject.Reset();
        SetProjectFileName(QString());
        RefreshActionStates();
        // RefreshActionStates may start the timer from the reset project's settings, so it is
        // switched off explicitly after a failed load.
        SetTimerActive(false);
        throw;
    }
    // On success the action states, and the timer when set to start with the project, follow the
    // loaded project before its name and warnings are shown.
    RefreshActionStates();
    SetProjectFileName(FileName);
    ShowLoadWarnings(FileName);
}

void TFormMain::ShowLoadWarnings(const QString &FileName)
{
    // The warnings are those of the latest load; an empty list shows nothing.
    const QStringList &warnings = FProject.LoadWarnings();
    if (warnings.isEmpty())
        return;
    const QString text =
        QStringLiteral("プロジェクトファイル %1 の一部を読み込めませんでした。\n").arg(FileName) + warnings.join(u'\n');
    // Nobody would answer a box during an "-a" run or without a display: the run goes on.
    if (FAutoRun || FUnattended)
        Ports::TConsoleMessages::PrintError(text);
    else
        Ports::Messages().Warning(this, text);
}

// Callers make sure FProjectFileName is set: ActionFileSaveExecute sends untitled projects to Save
// As, and closeEvent only saves named projects.
void TFormMain::SaveProject()
{
    const auto hourGlass = StringUtility::TUtility::CreateCursorHourGlass();
    FProject.SaveToFile(FProjectFileName);
    SetStatus(QStringLiteral("プロジェクトを上書き保存しました。"));
    // Saved mails are removed only after the save succeeds, because a throwing save skips this
    // line.
    ShowRemovalFailure(FBatch.RemoveSavedMails());
}

void TFormMain::ShowRemovalFailure(const QString &Failure)
{
    // The project is saved; what could not be removed, or synced, is tried again at the next save.
    if (!Failure.isEmpty())
        Ports::Messages().Warning(this, Failure);
}

void TFormMain::SetProjectFileName(const QString &FileName)
{
    FProjectFileName = FileName;
    FBatch.SetProjectFileName(FileName);
    if (FileName.isEmpty()) {
        setWindowTitle(Title());
        return;
    }
    // The caption shows the file name without its folder.
    setWindowTitle(Title() + QStringLiteral(" - ") + QFileInfo(FileName).fileName());
    // Linux paths differ by letter case: only an exact copy is dropped.
    QStringList &list = FConfig->ProjectFileNameList();
    // The name moves to the front and exact duplicates are removed; for example, opening b with
    // the list [a, b, c] gives [b, a, c]. An empty name leaves the list alone.
    list.removeAll(FileName);
    list.prepend(FileName);
}

void TFormMain::MenuFileClick()
{
    // clear deletes the items created by addAction, and their connections with them.
    FMenuFileReOpen->clear();
    const QStringList list = FConfig->ProjectFileNameList();
    for (int i = 0; i < list.size(); ++i) {
        // Items are numbered from 0, and the digit after "&" is the access key; for example,
        // "&0./home/shop.QLM" shows as "0./home/shop.QLM".
        QAction *item = FMenuFileReOpen->addAction(QStringLiteral("&%1.%2").arg(i).arg(list.at(i)));
        item->setData(i);
        // The index is captured when the menu is built; MenuFileReOpenItemClick checks it against
        // the list again.
        connect(item, &QAction::triggered, this,
                [this, i] { Ports::Guarded(this, [this, i] { Command([this, i] { MenuFileReOpenItemClick(i); }); }); });
    }
}

void TFormMain::MenuFileReOpenItemClick(int Index)
{
    const QStringList &list = FConfig->ProjectFileNameList();
    // A stale index does nothing.
    if (Index < 0 || Index >= list.size())
        return;
    const QString path = list.at(Index);
    // A file that no longer exists is dropped from the list without any message.
    if (!QFileInfo(path).isFile()) {
        FConfig->ProjectFileNameList().removeAt(Index);
        return;
    }
    OpenProject(path);
}

void TFormMain::ActionFileNewExecute()
{
    // As in OpenProject, pending mails are forgotten before the project they belong to is reset.
    FBatch.ForgetPendingMails();
    FProject.Reset();
    SetProjectFileName(QString());
    RefreshActionStates();
}

void TFormMain::ActionFileOpenExecute()
{
    // The dialog starts in FLastSaveDir, which only Save As updates.
    const QString path = Ports::FileDialogs().OpenFileName(this, QStringLiteral("開く"), FLastSaveDir, PROJECT_FILTER);
    if (!path.isEmpty())
        OpenProject(path);
}

void TFormMain::ActionFileSaveExecute()
{
    if (FProjectFileName.isEmpty())
        ActionFileSaveAsExecute();
    else
        SaveProject();
}

void TFormMain::ActionFileSaveAsExecute()
{
    QString path =
        Ports::FileDialogs().SaveFileName(this, QStringLiteral("名前をつけて保存"), FLastSaveDir, PROJECT_FILTER);
    if (path.isEmpty())
        return;
    // For example "shop" becomes "shop.QLM", while "shop.txt" keeps its own suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".QLM");
    FLastSaveDir = QFileInfo(path).absolutePath();
    const auto hourGlass = StringUtility::TUtility::CreateCursorHourGlass();
    // The save comes before SetProjectFileName, so a failed save leaves the name, the caption and
    // the recent list unchanged.
    FProject.SaveToFile(path);
    // Removal runs right after the save, and its failure is shown only after the status line.
    const QString removal = FBatch.RemoveSavedMails();
    SetProjectFileName(path);
    SetStatus(QStringLiteral("プロジェクトを名前をつけて保存しました。"));
    ShowRemovalFailure(removal);
}

void TFormMain::ActionFileCloseExecute()
{
    // Closing always goes through closeEvent, with its prompt and saving of settings.
    close();
}

void TFormMain::closeEvent(QCloseEvent *Event)
{
    try {
        // Only a named, modified project is asked about, and never during an auto-run close;
        // untitled changes are dropped without a question.
        if (!FAutoRunClosing && !FProjectFileName.isEmpty() && FProject.IsModified(FProjectFileName)) {
            const Ports::TMsgResult answer = Ports::Messages().Confirm(
                this,
                QStringLiteral("プロジェクトが変更されています。\n保存しますか？\n\n[はい]…保存して終了します。\n"
                               "[いいえ]…保存せずに終了します。\n[キャンセル]…終了しません。"),
                true);
            if (answer == Ports::TMsgResult::Cancel) {
                Event->ignore();
                return;
            }
            // "No" falls through and closes without saving.
            if (answer == Ports::TMsgResult::Yes)
                SaveProject();
        }
    } catch (const std::exception &e) {
        // A failed save shows its error and refuses the close; the flag is cleared so that the
        // next close asks again.
        FAutoRunClosing = false;
        Ports::ShowException(this, e);
        Event->ignore();
        return;
    }
    FAutoRunClosing = false;
    // Config saving runs guarded, so a failure here does not stop the window from closing.
    Ports::Guarded(this, [this] {
        ConfigBase::SaveWindowPosition(*FConfig, *this);
        FConfig->SetLastProjectFile(FProjectFileName);
        if (!FConfigFileName.isEmpty())
            FConfig->SaveToFile(FConfigFileName);
    });
    // Timer and tray stop before the close is accepted. CloseAccepted then carries FExitCode: 0
    // after a successful "-a" batch, 1 after FailAutoRun, otherwise its initial value.
    SetTimerActive(false);
    FTray->SetVisible(false);
    Event->accept();
    emit CloseAccepted(FExitCode);
}

// ---- action states and the timer ----

void TFormMain::RefreshActionStates()
{
    // Each processing step is enabled only when the project has the configuration it needs.
    ActionTestDataReceive->setEnabled(FProject.TestDataConfig.IsUsed);
    ActionEmlReceive->setEnabled(FProject.MailReceive.HasPop3Configs());
    ActionHtmlMake->setEnabled(!FProject.HtmlFileName.isEmpty());
    ActionFtpUpload->setEnabled(FProject.FtpConfig.IsUse());
    // The timer is always switched off first. It is then allowed only for a valid timer
    // configuration, and started when that configuration asks for it on startup.
    SetTimerActive(false);
    ActionExecTimer->setEnabled(FProject.TimerConfig.IsValid());
    if (FProject.TimerConfig.IsValid())
        SetTimerActive(FProject.TimerConfig.IsEnableOnStartup());
}

int TFormMain::TimerInterval(int Minutes)
{
    // The multiplication is done in 64 bits so that large values cannot overflow. For example, 5
    // gives 300000; 0 or a negative value gives 1 ms; 40000 gives 2400000000, which is clamped to
    // INT_MAX.
    const qint64 ms = static_cast<qint64>(Minutes) * 60000;
    return static_cast<int>(std::clamp<qint64>(ms, 1, INT_MAX));
}

void TFormMain::ActionExecTimerExecute()
{
    // The action's check mark has been flipped by its trigger (or by SetTimerActive).
    if (ActionExecTimer->isChecked()) {
        // The interval is read on each start, so a changed minute setting applies from the next
        // start.
        TimerExecTaskAll->setInterval(TimerInterval(FProject.TimerConfig.Minute));
        TimerExecTaskAll->start();
    } else {
        TimerExecTaskAll->stop();
    }
}

void TFormMain::SetTimerActive(bool On)
{
    // setChecked does not emit triggered, so the handler is called directly to start or stop the
    // timer.
    ActionExecTimer->setChecked(On);
    ActionExecTimerExecute();
}

void TFormMain::TimerExecTaskAllTimer()
{
    // A tick inside a batch, a command or under any modal window would nest a batch: drop it.
    if (FBatchRunning || FTimerProcessing || FCommandDepth > 0 || QApplication::activeModalWidget())
        return;
    // The timer stops while the batch runs, so a long batch cannot stack up ticks.
    TimerExecTaskAll->stop();
    FTimerProcessing = true;
    TimerLog(QStringLiteral("タイマー処理開始"));
    // end runs on success and on an exception, and restarts the timer only when it is still
    // switched on.
    auto end = [this] {
        TimerLog(QStringLiteral("タイマー処理終了"));
        FTimerProcessing = false;
        if (ActionExecTimer->isChecked())
            TimerExecTaskAll->start();
    };
    try {
        // The result is not needed here; the batch reports its own outcome through the status and
        // log callbacks.
        RunBatch();
    } catch (...) {
        end();
        throw;
    }
    end();
}

// ---- the batch ----

void TFormMain::ActionLoadMakeUpdateExecute()
{
    // A batch that is already running, for example one whose dialogs let events through, is not
    // started again.
    if (FBatchRunning)
        return;
    RunBatch();
}

bool TFormMain::RunBatch()
{
    struct TRunning
    {
        bool &Flag;
        // The flag is cleared in the destructor, so it goes back to false even when the batch
        // throws.
        TRunning(bool &flag, bool on) : Flag(flag) { Flag = on; }
        ~TRunning() { Flag = false; }
    } running(FBatchRunning, true);

    // "-a" applies to the first batch only: a later one never closes the window.
    const bool autoRun = FAutoRun;
    // FAutoRun is consumed here, so neither a later timer batch nor a manual batch closes the
    // window.
    FAutoRun = false;
    const TRunning autoRunning(FAutoRunBatch, autoRun);
    Ui::TBatchResult result;
    try {
        // FTimerProcessing tells the batch whether it was started by the timer.
        result = FBatch.Run(FTimerProcessing);
    } catch (const std::exception &e) {
        // Interactive errors propagate to the guarded caller. In an "-a" run they are logged,
        // shown in the status line and kept as the failure message.
        if (!autoRun)
            throw;
        const QString message = Ports::ExceptionText(e);
        TimerLog(QStringLiteral("　ERROR:") + message);
        SetStatus(message);
        result.Message = message;
        // With a display the error is also shown; unattended, it only reaches the log and the
        // status line.
        if (!FUnattended)
            Ports::ShowException(this, e);
    }

    if (!result.Succeeded) {
        if (autoRun)
            FailAutoRun(result.Message);
        return false;
    }
    if (autoRun) {
        FExitCode = 0;
        // The batch saved its own sections; the close asks nothing and saves no project.
        FAutoRunClosing = true;
        // The close is queued on the event loop, so it happens after RunBatch and its callers have
        // returned.
        QTimer::singleShot(0, this, [this] { close(); });
    }
    // A short tray message with the time is shown, but only while the window sits in the tray.
    if (FTray->IsVisible())
        FTray->ShowMessage(
            Title(), Ports::Clock().Now().Format(QStringLiteral("hh:nn:ss")) + QStringLiteral("更新しました。"), 500);
    return true;
}

void TFormMain::FailAutoRun(const QString &Reason)
{
    FExitCode = 1;
    // An empty reason gets a general batch failure text.
    FAutoRunError = Reason.isEmpty() ? QStringLiteral("一括処理に失敗しました。") : Reason;
    // Without a display nobody could read the message or close the window.
    if (FUnattended) {
        FAutoRunClosing = true;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

// These helpers pass each step straight on to FBatch, which does the work.
bool TFormMain::ReceiveTestData()
{
    return FBatch.ReceiveTestData();
}

bool TFormMain::ReceiveMail(bool AutoMode)
{
    return FBatch.ReceiveMail(AutoMode);
}

void TFormMain::SaveMailReceiveState()
{
    FBatch.SaveMailReceiveState();
}

bool TFormMain::LoadReceivedMail(bool AutoClose)
{
    return FBatch.LoadReceivedMail(AutoClose);
}

bool TFormMain::LoadEml(bool AutoClose, const Ui::TMailFolders &Folders, bool DeleteFiles)
{
    return FBatch.LoadEml(AutoClose, Folders, DeleteFiles);
}

Ui::TMailFolders TFormMain::GetMailFolders() const
{
    return FBatch.GetMailFolders();
}

QString TFormMain::MakeOrderCountSummary(std::vector<int> Counts)
{
    return Ui::TBatchRun::MakeOrderCountSummary(std::move(Counts));
}

bool TFormMain::MakeHtml()
{
    // Without an HTML file name the user is warned and the HTML template settings open in their
    // required mode. HTML is made only when that dialog exists, is accepted, and leaves a file
    // name set.
    if (FProject.HtmlFileName.isEmpty()) {
        Ports::Messages().Warning(this, QStringLiteral("HTMLファイルを保存するファイル名が指定されていません。"));
        const auto &hook = Ui::DialogHooks().ConfigHtmlTemplate;
        if (!hook || !hook(this, FProject, true) || FProject.HtmlFileName.isEmpty())
            return false;
    }
    return FBatch.MakeHtml();
}

bool TFormMain::UploadHtml()
{
    return FBatch.UploadHtml();
}

// Log lines are kept only during a timer run; at other times they are dropped.
void TFormMain::TimerLog(const QString &Text)
{
    if (FTimerProcessing)
        FFormTimerLog->AddLog(Text);
}

void TFormMain::OnFtpError(const QString &Text)
{
    FBatch.OnFtpError(Text);
}

void TFormMain::OnMailReceiveError(const QString &Text)
{
    FBatch.OnMailReceiveError(Text);
}

// ---- tray ----

void TFormMain::changeEvent(QEvent *Event)
{
    // The base handler runs first; only a change into the minimised state is handled below.
    QMainWindow::changeEvent(Event);
    if (Event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Without a tray the window only minimises, so it can always be found again.
    if (FConfig->InTaskTray() && FTray->IsAvailable()) {
        // The tray icon appears at once, but hiding is queued and checked again, because the
        // window may have been restored before the queued call runs.
        FTray->SetVisible(true);
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                hide();
        });
    }
}

void TFormMain::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // In tray mode, showing the window brings it to the front and takes the icon out of the tray.
    if (FConfig->InTaskTray()) {
        raise();
        activateWindow();
        FTray->SetVisible(false);
    }
}

void TFormMain::ActionWindowRestoreExecute()
{
    // Normal before shown, so the minimise handler does not send it back to the tray.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // processEvents lets the show take effect before raise and activate, and leaves out user input
    // so no command can run in between.
    show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    raise();
    activateWindow();
}

void TFormMain::ActionViewTimerLogExecute()
{
    // The log window is created once and reused, and it is shown without blocking the main window.
    FFormTimerLog->show();
    FFormTimerLog->raise();
}

// ---- processing commands ----

void TFormMain::ActionTestDataReceiveExecute()
{
    SetStatus(ReceiveTestData() ? QStringLiteral("テストデータを受信しました。")
                                : QStringLiteral("テストデータを受信できませんでした。"));
}

void TFormMain::ActionEmlReceiveExecute()
{
    // A receive that failed part-way keeps what it saved: its state is written and its mails imported.
    if (!ReceiveMail(false) && !FBatch.ReceiveRan())
        return;
    // The receive state is written before the import. Pending events other than user input run in
    // between, before the received mails are imported without closing automatically.
    SaveMailReceiveState();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    LoadReceivedMail(false);
}

void TFormMain::ActionHtmlMakeExecute()
{
    MakeHtml();
}

void TFormMain::ActionFtpUploadExecute()
{
    UploadHtml();
}

void TFormMain::ActionEmlLoadExecute()
{
    // The dialog fills the folders; a missing dialog or a cancel leaves everything as it was.
    const auto &hook = Ui::DialogHooks().EmlLoadConfig;
    Ui::TMailFolders folders;
    if (!hook || !hook(this, folders))
        return;
    // Interactive import: nothing closes automatically and the mail files are kept.
    LoadEml(false, folders, false);
}

// ---- settings commands ----

void TFormMain::ActionConfigGeneralExecute()
{
    // Unlike the project settings, accepted general settings are written to the config file at
    // once when it has a name.
    const auto &hook = Ui::DialogHooks().ConfigGeneral;
    if (hook && hook(this, *FConfig) && !FConfigFileName.isEmpty())
        FConfig->SaveToFile(FConfigFileName);
}

void TFormMain::ActionConfigPop3Execute()
{
    const auto &hook = Ui::DialogHooks().ConfigPop3;
    // Only the enabled state of the action that the dialog affects is refreshed.
    if (hook && hook(this, FProject.MailReceive))
        ActionEmlReceive->setEnabled(FProject.MailReceive.HasPop3Configs());
}

void TFormMain::ActionConfigFtpExecute()
{
    const auto &hook = Ui::DialogHooks().ConfigFtp;
    if (hook && hook(this, FProject))
        ActionFtpUpload->setEnabled(FProject.FtpConfig.IsUse());
}

void TFormMain::ActionConfigTestDataExecute()
{
    const auto &hook = Ui::DialogHooks().ConfigTestData;
    if (hook && hook(this, FProject))
        ActionTestDataReceive->setEnabled(FProject.TestDataConfig.IsUsed);
}

void TFormMain::ActionConfigHtmlMakeExecute()
{
    const auto &hook = Ui::DialogHooks().ConfigHtmlTemplate;
    if (hook && hook(this, FProject, false))
        ActionHtmlMake->setEnabled(!FProject.HtmlFileName.isEmpty());
}

void TFormMain::ActionConfigBatchProcessExecute()
{
    if (const auto &hook = Ui::DialogHooks().ConfigBatchProcess)
        hook(this, FProject);
}

void TFormMain::ActionConfigTimerExecute()
{
    // The timer is stopped before the dialog opens and is not started again afterwards, even when
    // the dialog is cancelled.
    SetTimerActive(false);
    const auto &hook = Ui::DialogHooks().ConfigTimer;
    if (hook && hook(this, FProject))
        ActionExecTimer->setEnabled(FProject.TimerConfig.IsValid());
}

void TFormMain::ActionConfigRssExecute()
{
    if (const auto &hook = Ui::DialogHooks().ConfigRss)
        hook(this, FProject);
}

void TFormMain::ActionConfigCsvOrderExecute()
{
    // The same list dialog edits either the order list or the cancel list, chosen by the order
    // type passed in.
    if (const auto &hook = Ui::DialogHooks().ConfigCsvList)
        hook(this, *FProject.GetOrderExportCsvList(), TOrderType::mtRakuten);
}

void TFormMain::ActionConfigCsvCancelExecute()
{
    if (const auto &hook = Ui::DialogHooks().ConfigCsvList)
        hook(this, *FProject.GetCancelExportCsvList(), TOrderType::mtRakutenCancel);
}

void TFormMain::ActionConfigCsvExecute()
{
    // The popup opens at the mouse pointer, because this action is used from a panel button.
    FPopupMenuConfigCsv->popup(QCursor::pos());
}

// ---- view, file and help commands ----

void TFormMain::ActionViewOrderListExecute()
{
    if (const auto &hook = Ui::DialogHooks().ViewOrderList)
        hook(this, FProject);
}

void TFormMain::ActionViewProductListExecute()
{
    if (const auto &hook = Ui::DialogHooks().ViewProductList)
        hook(this, FProject);
}

void TFormMain::ActionViewDirHtmlExecute()
{
    if (FProject.HtmlFileName.isEmpty())
        return;
    // Opens the folder that holds the HTML file; nothing happens without a file name.
    Ports::Desktop().Open(QFileInfo(FProject.HtmlFileName).absolutePath());
}

void TFormMain::ActionViewHtmlFileExecute()
{
    if (!FProject.HtmlFileName.isEmpty())
        Ports::Desktop().Open(FProject.HtmlFileName);
}

void TFormMain::ActionFileMakeAutoExecBatchFileExecute()
{
    // The form gets the current project file name, which is empty for an untitled project, and
    // runs modally.
    TFormMakeAutoExecBatchFile form(this);
    form.SetProjectFileName(FProjectFileName);
    form.exec();
}

void TFormMain::ActionHelpAboutExecute()
{
    TFormAboutBox box(this);
    box.exec();
}

void TFormMain::ActionHelpHelpExecute()
{
    // Opens the program's help at topic 0.
    Ports::ShowHelp(QStringLiteral("quillane"), 0);
}

void TFormMain::ActionHelpWebSiteExecute()
{
    // Both help pages are looked up by name through OpenHelpPage, which opens nothing when a page
    // is missing.
    OpenHelpPage(QStringLiteral("product"));
}

void TFormMain::ActionHelpShowVersionupMailmagazineExecute()
{
    OpenHelpPage(QStringLiteral("version"));
}
