/*
 * Builds several modal settings dialogs (batch tasks, timer, FTP upload, RSS output and general
 * options) and the `ConfigDialogs` helpers they share: a help button, an OK/Cancel/Help row and
 * status-bar hints taken from tooltips. The batch, timer and FTP dialogs are loaded by a
 * `SetConfig` or `SetProject` call and write back to that object in `BtnOkClick`. The RSS and
 * general dialogs only accept on OK, so their caller reads `GetRssConfig` or `GetConfig`
 * afterwards. FTP folder browsing and file association go through function-local static callables,
 * which `SetBrowser` and `SetAssociationHandler` replace for every instance at once. Button
 * handlers run through `Guarded`.
 */
#include "quillane/project/widgets/FormConfigSettings.h"

#include "quillane/project/BatchProcessConfig.h"
#include "quillane/project/Config.h"
#include "quillane/project/widgets/FormFtpDir.h"
#include "shared/FtpConfig.h"
#include "shared/SysUtils.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/WindowSize.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

using ConfigDialogs::Guarded;

namespace ConfigDialogs {

// The button is parented to the dialog and is also the connection's context, so the help lambda is
// dropped together with the dialog. `context` is captured by value and passed with the fixed help
// name to `Ports::ShowHelp`. `autoDefault` is off so that Enter in a field does not open help.
QPushButton *AddHelpButton(QWidget *parent, int context)
{
    auto *button = new QPushButton(QStringLiteral("ヘルプ(&H)"), parent);
    button->setObjectName(QStringLiteral("BtnHelp"));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, parent,
                     [context] { Ports::ShowHelp(QStringLiteral("quillane"), context); });
    return button;
}

namespace {
// Shows the hovered widget's tooltip in a status bar on `Enter` and clears it on `Leave`. It
// returns false, so the watched widget still receives every event.
class THintFilter : public QObject
{
public:
    THintFilter(QObject *parent, QStatusBar *bar) : QObject(parent), FBar(bar) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Enter) {
            // Watched objects arrive as `QObject`. Only widgets carry a tooltip, so anything else
            // is ignored.
            if (auto *w = qobject_cast<QWidget *>(watched))
                FBar->showMessage(w->toolTip());
        } else if (event->type() == QEvent::Leave) {
            FBar->clearMessage();
        }
        return false;
    }

private:
    QStatusBar *FBar;
};
} // namespace

// Wraps `Dialogs::OkCancelRow` with this file's help button. It returns the layout to insert and
// hands the OK button back through `ok`, which callers connect only after this call.
QHBoxLayout *OkCancelRow(QDialog *dialog, int helpContext, QPushButton *&ok)
{
    const Dialogs::TOkCancelRow buttons = Dialogs::OkCancelRow(dialog, AddHelpButton(dialog, helpContext));
    ok = buttons.Ok;
    return buttons.Row;
}

// One filter, owned by the dialog, is installed only on children that already have a non-empty
// tooltip. Widgets created or given tooltips later get no hints, so this must run after the dialog
// is fully built, as the timer and FTP constructors do.
void ShowHintsIn(QWidget *dialog, QStatusBar *bar)
{
    auto *filter = new THintFilter(dialog, bar);
    for (QWidget *w : dialog->findChildren<QWidget *>())
        if (!w->toolTip().isEmpty())
            w->installEventFilter(filter);
}

} // namespace ConfigDialogs

namespace {

// Combines a length cap with the digits validator. For example, the port field with 5 allows at
// most 99999, and `ValidateServer` then narrows that to 65535.
QLineEdit *DigitsEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    edit->setValidator(Dialogs::DigitsValidator(edit));
    return edit;
}

QLineEdit *Edit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// A single function-local static shared by every FTP dialog. It stays empty until `SetBrowser`
// fills it, and while empty the built-in folder window is used.
TFormConfigFtp::TBrowser &Browser()
{
    static TFormConfigFtp::TBrowser browser;
    return browser;
}

// Shared in the same way by every general dialog. While it is empty, the association buttons do
// nothing.
TFormConfigGeneral::TAssociationHandler &AssociationHandler()
{
    static TFormConfigGeneral::TAssociationHandler handler;
    return handler;
}

} // namespace

// ---- batch ----

TFormConfigBatchProcess::TFormConfigBatchProcess(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormConfigBatchProcess"));
    setWindowTitle(QStringLiteral("一括処理設定"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("一括処理で行う処理"), this);
    auto *groupLayout = new QVBoxLayout(group);
    // The item order here (mail receive, HTML creation, FTP upload) is what indexes 0, 1 and 2
    // mean in `SetConfig` and `BtnOkClick`; reordering the list breaks that mapping.
    CheckListBoxTask = new QListWidget(group);
    CheckListBoxTask->setObjectName(QStringLiteral("CheckListBoxTask"));
    for (const QString &text :
         {QStringLiteral("メール受信"), QStringLiteral("HTMLファイル作成"), QStringLiteral("FTPアップロード")}) {
        auto *item = new QListWidgetItem(text, CheckListBoxTask);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    groupLayout->addWidget(CheckListBoxTask);
    layout->addWidget(group);
    QPushButton *ok = nullptr;
    layout->addLayout(ConfigDialogs::OkCancelRow(this, 27, ok));
    connect(ok, &QPushButton::clicked, this, [this] { Guarded(this, [this] { BtnOkClick(); }); });
}

// `config` must be non-null, because it is dereferenced at once. The pointer is kept so that OK
// can write into the same object.
void TFormConfigBatchProcess::SetConfig(TBatchProcessConfig *config)
{
    FConfig = config;
    CheckListBoxTask->item(0)->setCheckState(config->IsEmlReceive() ? Qt::Checked : Qt::Unchecked);
    CheckListBoxTask->item(1)->setCheckState(config->IsHtmlMake() ? Qt::Checked : Qt::Unchecked);
    CheckListBoxTask->item(2)->setCheckState(config->IsFtpUpload() ? Qt::Checked : Qt::Unchecked);
}

void TFormConfigBatchProcess::BtnOkClick()
{
    if (FConfig) {
        // The test-data flag is set to true on every OK, whatever the check states are.
        FConfig->SetTestDataReceive(true);
        FConfig->SetEmlReceive(CheckListBoxTask->item(0)->checkState() == Qt::Checked);
        FConfig->SetHtmlMake(CheckListBoxTask->item(1)->checkState() == Qt::Checked);
        FConfig->SetFtpUpload(CheckListBoxTask->item(2)->checkState() == Qt::Checked);
    }
    // The dialog closes even when no config was set, and in that case nothing is stored.
    accept();
}

// ---- timer ----

TFormConfigTimer::TFormConfigTimer(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormConfigTimer"));
    setWindowTitle(QStringLiteral("タイマー設定"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("一括処理を行う時間"), this));
    // The field takes up to 8 digits only, so no sign can be typed.
    EditTimerMinute = DigitsEdit(this, "EditTimerMinute", 8);
    EditTimerMinute->setAlignment(Qt::AlignRight);
    EditTimerMinute->setToolTip(QStringLiteral("一括処理を行う時間(単位は分)を入力してください。"));
    row->addWidget(EditTimerMinute);
    row->addWidget(new QLabel(QStringLiteral("分(0以下の時は無効)"), this));
    layout->addLayout(row);
    CheckBoxEnableOnStartup = new QCheckBox(QStringLiteral("プロジェクト読込時にタイマーを有効にする"), this);
    CheckBoxEnableOnStartup->setObjectName(QStringLiteral("CheckBoxEnableOnStartup"));
    CheckBoxEnableOnStartup->setToolTip(
        QStringLiteral("プロジェクト読込時にタイマーを有効にする場合はチェックしてください。"));
    layout->addWidget(CheckBoxEnableOnStartup);
    QPushButton *ok = nullptr;
    // Help context 31 is passed to the help button through the row.
    layout->addLayout(ConfigDialogs::OkCancelRow(this, 31, ok));
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(bar);
    // Called after the tooltips above are set, so the minutes field and the startup check box both
    // get status-bar hints.
    ConfigDialogs::ShowHintsIn(this, bar);
    connect(ok, &QPushButton::clicked, this, [this] { Guarded(this, [this] { BtnOkClick(); }); });
}

void TFormConfigTimer::SetProject(TProject *project)
{
    FProject = project;
    EditTimerMinute->setText(QString::number(project->TimerConfig.Minute));
    CheckBoxEnableOnStartup->setChecked(project->TimerConfig.IsEnableOnStartup());
}

void TFormConfigTimer::BtnOkClick()
{
    if (FProject) {
        // Text that is not an integer falls back to 0. For example, an empty field stores 0, and
        // "15" stores 15.
        FProject->TimerConfig.Minute = Sys::StrToIntDef(EditTimerMinute->text(), 0);
        FProject->TimerConfig.EnableOnStartup = CheckBoxEnableOnStartup->isChecked();
    }
    accept();
}

// ---- FTP ----

TFormConfigFtp::TFormConfigFtp(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormConfigFtp"));
    setWindowTitle(QStringLiteral("アップロード設定"));
    auto *layout = new QVBoxLayout(this);
    CheckBoxFtpUse = new QCheckBox(QStringLiteral("FTPを使用する(&U)"), this);
    CheckBoxFtpUse->setObjectName(QStringLiteral("CheckBoxFtpUse"));
    layout->addWidget(CheckBoxFtpUse);

    PageControlFtp = new QTabWidget(this);
    PageControlFtp->setObjectName(QStringLiteral("PageControlFtp"));
    auto *server = new QWidget(PageControlFtp);
    server->setObjectName(QStringLiteral("TabSheetServer"));
    auto *form = new QFormLayout(server);
    EditFtpHost = Edit(server, "EditFtpHost");
    EditFtpPort = DigitsEdit(server, "EditFtpPort", 5);
    EditFtpPort->setAlignment(Qt::AlignRight);
    EditFtpUser = Edit(server, "EditFtpUser");
    EditFtpPassword = Edit(server, "EditFtpPassword");
    EditFtpPassword->setEchoMode(QLineEdit::Password);
    EditFtpDirHtml = Edit(server, "EditFtpDirHtml");
    // The button only triggers this action, and the action runs the browse. `CheckBoxFtpUseClick`
    // finds the action by this object name to disable it together with the button.
    auto *connectAction = new QAction(QStringLiteral("接続"), this);
    connectAction->setObjectName(QStringLiteral("ActionFtpConnect"));
    ButtonFtpConnect = new QPushButton(QStringLiteral("接続"), server);
    ButtonFtpConnect->setObjectName(QStringLiteral("ButtonFtpConnect"));
    ButtonFtpConnect->setAutoDefault(false);
    connect(ButtonFtpConnect, &QPushButton::clicked, connectAction, &QAction::trigger);
    connect(connectAction, &QAction::triggered, this, [this] { Guarded(this, [this] { ActionFtpConnectExecute(); }); });
    CheckBoxFtpPassive = new QCheckBox(QStringLiteral("PASVモードを使う"), server);
    CheckBoxFtpPassive->setObjectName(QStringLiteral("CheckBoxFtpPassive"));
    form->addRow(QStringLiteral("ホスト名(アドレス)"), EditFtpHost);
    form->addRow(QStringLiteral("ポート"), EditFtpPort);
    form->addRow(QStringLiteral("ユーザー名"), EditFtpUser);
    form->addRow(QStringLiteral("パスワード"), EditFtpPassword);
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(EditFtpDirHtml);
    dirRow->addWidget(ButtonFtpConnect);
    form->addRow(QStringLiteral("HTMLのフォルダ"), dirRow);
    form->addRow(CheckBoxFtpPassive);
    PageControlFtp->addTab(server, QStringLiteral("FTPサーバー設定"));

    auto *upload = new QWidget(PageControlFtp);
    upload->setObjectName(QStringLiteral("TabSheetUpload"));
    auto *uploadLayout = new QVBoxLayout(upload);
    CheckBoxFtpUploadOverrite =
        new QCheckBox(QStringLiteral("すでに同名のファイルが存在するとき、上書きするか確認する。"), upload);
    CheckBoxFtpUploadOverrite->setObjectName(QStringLiteral("CheckBoxFtpUploadOverrite"));
    CheckBoxFtpUploadOverrite->setToolTip(
        QStringLiteral("チェックすると確認ダイアログを表示、チェックしないと無条件で上書きします。"));
    uploadLayout->addWidget(CheckBoxFtpUploadOverrite);
    uploadLayout->addStretch();
    PageControlFtp->addTab(upload, QStringLiteral("アップロード設定"));
    PageControlFtp->setCurrentIndex(0);
    layout->addWidget(PageControlFtp);

    QPushButton *ok = nullptr;
    layout->addLayout(ConfigDialogs::OkCancelRow(this, 28, ok));
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(bar);
    ConfigDialogs::ShowHintsIn(this, bar);

    // `clicked` fires only on user interaction, not on `setChecked`. That is why `SetProject`
    // calls `CheckBoxFtpUseClick` itself after loading the flag.
    connect(CheckBoxFtpUse, &QCheckBox::clicked, this, [this] { CheckBoxFtpUseClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { Guarded(this, [this] { BtnOkClick(); }); });
    // The check box starts unchecked, so this call disables the server fields until FTP use is
    // turned on.
    CheckBoxFtpUseClick();
}

// Replaces the browser for every FTP dialog, not just this one.
void TFormConfigFtp::SetBrowser(TBrowser browser)
{
    Browser() = std::move(browser);
}

void TFormConfigFtp::SetProject(TProject *project)
{
    FProject = project;
    const FTP::TFtpConfig &ftp = project->FtpConfig;
    CheckBoxFtpUse->setChecked(ftp.IsUse());
    CheckBoxFtpUseClick();
    EditFtpHost->setText(ftp.Host());
    EditFtpPort->setText(QString::number(ftp.Port()));
    EditFtpUser->setText(ftp.User());
    EditFtpPassword->setText(ftp.Password());
    EditFtpDirHtml->setText(ftp.DirHtml());
    CheckBoxFtpUploadOverrite->setChecked(ftp.IsOverride());
    CheckBoxFtpPassive->setChecked(ftp.Passive());
}

// All server and upload controls, plus the connect action, follow the use check box: they are
// enabled only while it is checked.
void TFormConfigFtp::CheckBoxFtpUseClick()
{
    const bool on = CheckBoxFtpUse->isChecked();
    for (QWidget *w :
         std::initializer_list<QWidget *>{EditFtpHost, EditFtpPort, EditFtpUser, EditFtpPassword, EditFtpDirHtml,
                                          CheckBoxFtpPassive, ButtonFtpConnect, CheckBoxFtpUploadOverrite})
        w->setEnabled(on);
    if (auto *action = findChild<QAction *>(QStringLiteral("ActionFtpConnect")))
        action->setEnabled(on);
}

// Requires a non-empty host and a port that parses as an integer within 0 to 65535. For example,
// "70000" fails the range check and shows a warning. It returns false after the first failed rule,
// so only one warning appears.
bool TFormConfigFtp::ValidateServer()
{
    if (EditFtpHost->text().isEmpty()) {
        Ports::Messages().Warning(this, QStringLiteral("「FTPの設定」の「ホスト名(アドレス)」が入力されていません。"));
        return false;
    }
    int port = 0;
    if (!Sys::TryStrToInt(EditFtpPort->text(), port) || port < 0 || port > 65535) {
        Ports::Messages().Warning(
            this, QStringLiteral("「FTPの設定」の「ポート」は0以上65535以下の数値を入力してください。"));
        return false;
    }
    return true;
}

// Copies the visible fields into `config`. Override is always written as false here, and a port
// that does not parse becomes 0.
void TFormConfigFtp::GetFtpConfig(FTP::TFtpConfig &config) const
{
    config.SetIsUse(CheckBoxFtpUse->isChecked());
    config.SetHost(EditFtpHost->text());
    config.SetPort(Sys::StrToIntDef(EditFtpPort->text(), 0));
    config.SetUser(EditFtpUser->text());
    config.SetPassword(EditFtpPassword->text());
    config.SetDirHtml(EditFtpDirHtml->text());
    config.SetPassive(CheckBoxFtpPassive->isChecked());
    config.SetIsOverride(false);
}

// Works on a temporary config built from the fields, so the project is not changed. `takeBack` is
// declared after `config` and is therefore destroyed first, which keeps the reference valid. On
// every exit after it is declared, its destructor copies whatever `DirHtml` then holds back into
// the folder field, so the folder picked in the browser lands there.
void TFormConfigFtp::ActionFtpConnectExecute()
{
    if (!ValidateServer())
        return;
    FTP::TFtpConfig config;
    GetFtpConfig(config);
    struct TTakeBack
    {
        QLineEdit *Edit;
        FTP::TFtpConfig &Config;
        ~TTakeBack() { Edit->setText(Config.DirHtml()); }
    } takeBack{EditFtpDirHtml, config};
    // An injected browser takes precedence. Otherwise the modal `TFormFtpDir` works on a pointer
    // to the local config.
    if (Browser()) {
        Browser()(this, config);
        return;
    }
    TFormFtpDir window(this, nullptr);
    window.SetFtpConfig(&config);
    window.exec();
}

// Validation runs only while FTP use is checked, so settings that are switched off are saved
// unchecked. The project's whole `FtpConfig` is replaced by a new value that, unlike
// `GetFtpConfig`, keeps the override check box. A port that does not parse is stored as 0.
void TFormConfigFtp::BtnOkClick()
{
    if (CheckBoxFtpUse->isChecked() && !ValidateServer())
        return;
    if (FProject)
        FProject->FtpConfig = FTP::TFtpConfig::New(
            CheckBoxFtpUse->isChecked(), EditFtpHost->text(), EditFtpUser->text(), EditFtpPassword->text(),
            EditFtpDirHtml->text(), Sys::StrToIntDef(EditFtpPort->text(), 0), CheckBoxFtpUploadOverrite->isChecked(),
            CheckBoxFtpPassive->isChecked());
    accept();
}

// ---- RSS ----

TFormConfigRss::TFormConfigRss(QWidget *owner, const TProject::TRssConfig &config) : QDialog(owner)
{
    // The given config is only copied into the fields at the end of this constructor. OK just
    // accepts, so the caller reads the result with `GetRssConfig` after `exec`.
    setObjectName(QStringLiteral("FormConfigRss"));
    setWindowTitle(QStringLiteral("RSS設定"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("RSSファイルを保存するファイル名"), this));
    EditFileName = Edit(this, "EditFileName");
    // A trailing icon action inside the line edit serves as its browse button.
    auto *browse = EditFileName->addAction(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon),
                                           QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("EditFileNameRightButton"));
    connect(browse, &QAction::triggered, this, [this] { Guarded(this, [this] { EditFileNameRightButtonClick(); }); });
    layout->addWidget(EditFileName);

    // One group above the other: each field has the dialog's width for its template.
    auto *groups = new QVBoxLayout;
    auto *channel = new QGroupBox(QStringLiteral("Channel"), this);
    auto *channelForm = new QFormLayout(channel);
    EditChannelTitle = Edit(channel, "EditChannelTitle");
    EditChannelLink = Edit(channel, "EditChannelLink");
    EditChannelDescription = Edit(channel, "EditChannelDescription");
    EditChannelCopyiright = Edit(channel, "EditChannelCopyiright");
    channelForm->addRow(QStringLiteral("title(サイトの名称)"), EditChannelTitle);
    channelForm->addRow(QStringLiteral("link(サイトのURL)"), EditChannelLink);
    channelForm->addRow(QStringLiteral("description(サイトの概要)"), EditChannelDescription);
    channelForm->addRow(QStringLiteral("copyiright(著作権表記)"), EditChannelCopyiright);
    auto *item = new QGroupBox(QStringLiteral("item"), this);
    auto *itemForm = new QFormLayout(item);
    EditItemTitle = Edit(item, "EditItemTitle");
    EditItemLink = Edit(item, "EditItemLink");
    EditItemDescription = Edit(item, "EditItemDescription");
    EditItemPubDate = Edit(item, "EditItemPubDate");
    itemForm->addRow(QStringLiteral("title(ページのタイトル)"), EditItemTitle);
    itemForm->addRow(QStringLiteral("link(ぺージのURL)"), EditItemLink);
    itemForm->addRow(QStringLiteral("description(ページの概要)"), EditItemDescription);
    itemForm->addRow(QStringLiteral("pubDate(ページの更新日)"), EditItemPubDate);
    // The texts are addresses and tag templates: room for them to be read.
    for (QLineEdit *edit : {EditChannelTitle, EditChannelLink, EditChannelDescription, EditChannelCopyiright,
                            EditItemTitle, EditItemLink, EditItemDescription, EditItemPubDate})
        edit->setMinimumWidth(300);
    groups->addWidget(channel);
    groups->addWidget(item);
    layout->addLayout(groups);
    QPushButton *ok = nullptr;
    layout->addLayout(ConfigDialogs::OkCancelRow(this, 38, ok));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    EditFileName->setText(config.FileName);
    EditChannelTitle->setText(config.ChannelTitle);
    EditChannelLink->setText(config.ChannelLink);
    EditChannelDescription->setText(config.ChannelDescription);
    EditChannelCopyiright->setText(config.ChannelCopyright);
    EditItemTitle->setText(config.ItemTitle);
    EditItemLink->setText(config.ItemLink);
    EditItemDescription->setText(config.ItemDescription);
    EditItemPubDate->setText(config.ItemPubDate);
    // This runs after the texts are loaded, so the widths can grow to fit the values actually
    // shown.
    WindowSize::WidenToShowTexts({EditChannelTitle, EditChannelLink, EditChannelDescription, EditChannelCopyiright,
                                  EditItemTitle, EditItemLink, EditItemDescription, EditItemPubDate});
}

// Builds a new value from the current field texts. It does not depend on the config that was
// passed to the constructor.
TProject::TRssConfig TFormConfigRss::GetRssConfig() const
{
    TProject::TRssConfig config;
    config.FileName = EditFileName->text();
    config.ChannelTitle = EditChannelTitle->text();
    config.ChannelLink = EditChannelLink->text();
    config.ChannelDescription = EditChannelDescription->text();
    config.ChannelCopyright = EditChannelCopyiright->text();
    config.ItemTitle = EditItemTitle->text();
    config.ItemLink = EditItemLink->text();
    config.ItemDescription = EditItemDescription->text();
    config.ItemPubDate = EditItemPubDate->text();
    return config;
}

void TFormConfigRss::EditFileNameRightButtonClick()
{
    // The current field text is offered as the start file name.
    const QString path = Ports::FileDialogs().SaveFileName(this, QString(), EditFileName->text(),
                                                           QStringLiteral("RSSファイル(*.rss);;すべてのファイル(*.*)"));
    // An empty path means the save dialog was cancelled, so the field keeps its text.
    if (path.isEmpty())
        return;
    EditFileName->setText(path);
}

// ---- general ----

TFormConfigGeneral::TFormConfigGeneral(QWidget *owner) : QDialog(owner)
{
    // OK only accepts. The caller applies the check boxes with `GetConfig` afterwards.
    setObjectName(QStringLiteral("FormConfigGeneral"));
    setWindowTitle(QStringLiteral("全般設定"));
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto *startup = new QWidget(PageControl1);
    auto *startupLayout = new QVBoxLayout(startup);
    CheckBoxProjectFileRestore =
        new QCheckBox(QStringLiteral("前回の終了時に開いていたファイルを、起動時に開く"), startup);
    CheckBoxProjectFileRestore->setObjectName(QStringLiteral("CheckBoxProjectFileRestore"));
    CheckBoxWindowPositionRestore =
        new QCheckBox(QStringLiteral("前回の終了時のウィンドウサイズを、起動時に復元する"), startup);
    CheckBoxWindowPositionRestore->setObjectName(QStringLiteral("CheckBoxWindowPositionRestore"));
    startupLayout->addWidget(CheckBoxProjectFileRestore);
    startupLayout->addWidget(CheckBoxWindowPositionRestore);
    startupLayout->addStretch();
    PageControl1->addTab(startup, QStringLiteral("起動時(&1)"));

    auto *link = new QWidget(PageControl1);
    auto *linkLayout = new QVBoxLayout(link);
    linkLayout->addWidget(new QLabel(QStringLiteral("拡張子「.QLM」の関連づけを設定します"), link));
    auto *linkGroups = new QHBoxLayout;
    // Creates one group box with a register button and a remove button. The new buttons are stored
    // through the reference parameters into the member pointers. When `shield` is true, both
    // buttons get the shield icon, as used for the all-users group.
    auto makeGroup = [&](const QString &title, QPushButton *&set, const char *setName, QPushButton *&unset,
                         const char *unsetName, bool shield) {
        auto *group = new QGroupBox(title, link);
        auto *groupLayout = new QVBoxLayout(group);
        set = new QPushButton(QStringLiteral("登録"), group);
        set->setObjectName(QLatin1String(setName));
        unset = new QPushButton(QStringLiteral("削除"), group);
        unset->setObjectName(QLatin1String(unsetName));
        if (shield) {
            set->setIcon(QApplication::style()->standardIcon(QStyle::SP_VistaShield));
            unset->setIcon(QApplication::style()->standardIcon(QStyle::SP_VistaShield));
        }
        set->setAutoDefault(false);
        unset->setAutoDefault(false);
        groupLayout->addWidget(set);
        groupLayout->addWidget(unset);
        linkGroups->addWidget(group);
    };
    makeGroup(QStringLiteral("すべてのユーザーの関連づけ"), ButtonLinkSetAllUser, "ButtonLinkSetAllUser",
              ButtonLinkUnSetAllUser, "ButtonLinkUnSetAllUser", true);
    makeGroup(QStringLiteral("現在のユーザーの関連づけ"), ButtonLinkSetCurrentUser, "ButtonLinkSetCurrentUser",
              ButtonLinkUnSetCurrentUser, "ButtonLinkUnSetCurrentUser", false);
    linkLayout->addLayout(linkGroups);
    PageControl1->addTab(link, QStringLiteral("関連づけ(&2)"));

    auto *other = new QWidget(PageControl1);
    auto *otherLayout = new QVBoxLayout(other);
    CheckBoxInTaskTray = new QCheckBox(QStringLiteral("最小化したとき、タスクトレイに入れる"), other);
    CheckBoxInTaskTray->setObjectName(QStringLiteral("CheckBoxInTaskTray"));
    otherLayout->addWidget(CheckBoxInTaskTray);
    otherLayout->addStretch();
    PageControl1->addTab(other, QStringLiteral("その他(&3)"));
    PageControl1->setCurrentIndex(0);
    layout->addWidget(PageControl1);

    QPushButton *ok = nullptr;
    // Help context 6 is passed to the help button through the row.
    layout->addLayout(ConfigDialogs::OkCancelRow(this, 6, ok));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonLinkSetCurrentUser, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { RegisterAssociation(false); }); });
    connect(ButtonLinkUnSetCurrentUser, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { UnregisterAssociation(false); }); });
    connect(ButtonLinkSetAllUser, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { RegisterAssociation(true); }); });
    connect(ButtonLinkUnSetAllUser, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { UnregisterAssociation(true); }); });
}

void TFormConfigGeneral::SetAssociationHandler(TAssociationHandler handler)
{
    AssociationHandler() = std::move(handler);
}

// `config` must be non-null. Only the three start-up and tray flags are read, and `GetConfig`
// writes the same three back.
void TFormConfigGeneral::SetConfig(const TConfig *config)
{
    CheckBoxProjectFileRestore->setChecked(config->ProjectFileRestore());
    CheckBoxWindowPositionRestore->setChecked(config->WindowPositionRestore());
    CheckBoxInTaskTray->setChecked(config->InTaskTray());
}

void TFormConfigGeneral::GetConfig(TConfig *config) const
{
    config->SetProjectFileRestore(CheckBoxProjectFileRestore->isChecked());
    config->SetWindowPositionRestore(CheckBoxWindowPositionRestore->isChecked());
    config->SetInTaskTray(CheckBoxInTaskTray->isChecked());
}

// The request uses the running executable both as the command and as the icon file, with icon
// index 0. The file type name is the application name followed by " ファイル". Without a handler the
// request is simply dropped, with no message.
void TFormConfigGeneral::RegisterAssociation(bool allUsers)
{
    TAssociationRequest request;
    request.Register = true;
    request.Command = QCoreApplication::applicationFilePath();
    request.Extension = QStringLiteral(".QLM");
    request.FileTypeName = QCoreApplication::applicationName() + QStringLiteral(" ファイル");
    request.IconFile = QCoreApplication::applicationFilePath();
    request.IconIndex = 0;
    request.AllUsers = allUsers;
    if (AssociationHandler())
        AssociationHandler()(this, request);
}

// Only the register flag, the extension and the scope are set. Command and icon fields keep the
// request's default values.
void TFormConfigGeneral::UnregisterAssociation(bool allUsers)
{
    TAssociationRequest request;
    request.Register = false;
    request.Extension = QStringLiteral(".QLM");
    request.AllUsers = allUsers;
    if (AssociationHandler())
        AssociationHandler()(this, request);
}
