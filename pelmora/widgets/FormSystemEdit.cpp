/*
 * Builds the general settings dialog, fills its controls from the stored system settings when it
 * is constructed, and writes them back only when OK finds them valid. SettingsFromControls reads
 * the settings row again and lays the control values over it, so BtnOkClick validates and stores a
 * whole settings record. The two start-up buttons create or delete a shortcut to FProgramPath and
 * report the outcome in a message box. Failures of the database calls in BtnOkClick are shown as
 * warnings, and the dialog stays open.
 */
#include "pelmora/widgets/FormSystemEdit.h"

#include "pelmora/widgets/Autostart.h"
#include "shared/SysUtils.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace PelmoraUi {

namespace {

// Right-aligned line edit whose maximum length is maxLength characters. Only the timer interval
// passes digitsOnly; the two hour edits accept any two characters and rely on StrToIntDef falling
// back to 0.
QLineEdit *NumberEdit(QWidget *parent, const char *name, int maxLength, bool digitsOnly)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    edit->setAlignment(Qt::AlignRight);
    if (digitsOnly)
        edit->setValidator(Dialogs::DigitsValidator(edit));
    return edit;
}

// One label, edit and label row; the leading label is left out when before is empty, and the
// closing stretch keeps the row packed to the left.
QHBoxLayout *Row(const QString &before, QWidget *edit, const QString &after)
{
    auto *row = new QHBoxLayout;
    if (!before.isEmpty())
        row->addWidget(new QLabel(before));
    row->addWidget(edit);
    row->addWidget(new QLabel(after));
    row->addStretch();
    return row;
}

} // namespace

// An empty ProgramPath falls back to the running executable, so the start-up shortcut points at
// this program unless a caller names another.
TFormSystemEdit::TFormSystemEdit(Db::TQuery &Query, QWidget *Parent, const QString &ProgramPath)
    : QDialog(Parent), FQuery(Query),
      FProgramPath(ProgramPath.isEmpty() ? QCoreApplication::applicationFilePath() : ProgramPath)
{
    setObjectName(QStringLiteral("FormSystemEdit"));
    setWindowTitle(QStringLiteral("全般設定"));
    auto *layout = new QVBoxLayout(this);

    auto *banner = new QGroupBox(QStringLiteral("バナー設定"), this);
    EditTimerInterval = NumberEdit(banner, "EditTimerInterval", 3, true);
    (new QVBoxLayout(banner))
        ->addLayout(
            Row(QStringLiteral("アップロードの間隔"), EditTimerInterval, QStringLiteral("分ごとにアップロードする")));
    layout->addWidget(banner);

    auto *app = new QGroupBox(QStringLiteral("アプリケーション設定"), this);
    auto *appLayout = new QVBoxLayout(app);
    CheckBoxPutInTasktray = new QCheckBox(QStringLiteral("最小化したときにタスクトレイに入れる"), app);
    CheckBoxPutInTasktray->setObjectName(QStringLiteral("CheckBoxPutInTasktray"));
    CheckBoxPutInTasktray->setToolTip(
        QStringLiteral("チェックすると、アプリケーションを最小化したときにタスクトレイに入れます"));
    CheckBoxStartTimer = new QCheckBox(QStringLiteral("起動時にタイマーを有効にする"), app);
    CheckBoxStartTimer->setObjectName(QStringLiteral("CheckBoxStartTimer"));
    CheckBoxStartTimer->setToolTip(
        QStringLiteral("チェックすると、アプリケーションを起動したときにタイマーを有効にします"));
    appLayout->addWidget(CheckBoxPutInTasktray);
    appLayout->addWidget(CheckBoxStartTimer);
    layout->addWidget(app);

    auto *startup = new QGroupBox(QStringLiteral("スタートアップ"), this);
    auto *startupLayout = new QHBoxLayout(startup);
    ButtonShortcutCreate = new QPushButton(QStringLiteral("ショートカット作成"), startup);
    ButtonShortcutCreate->setObjectName(QStringLiteral("ButtonShortcutCreate"));
    ButtonShortcutCreate->setToolTip(
        QStringLiteral("スタートアップにショートカットを作成します。Windows起動時にPelmoraが自動的に起動します。"));
    ButtonShortcutDelete = new QPushButton(QStringLiteral("ショートカット削除"), startup);
    ButtonShortcutDelete->setObjectName(QStringLiteral("ButtonShortcutDelete"));
    ButtonShortcutDelete->setToolTip(QStringLiteral("スタートアップにあるショートカットを削除します。"));
    // Neither button becomes the dialog's default when it gets focus, so Enter does not create or
    // delete a shortcut by accident.
    ButtonShortcutCreate->setAutoDefault(false);
    ButtonShortcutDelete->setAutoDefault(false);
    startupLayout->addWidget(ButtonShortcutCreate);
    startupLayout->addWidget(ButtonShortcutDelete);
    layout->addWidget(startup);

    auto *keyword = new QGroupBox(QStringLiteral("キーワード検索設定"), this);
    EditKeywordSearchHour = NumberEdit(keyword, "EditKeywordSearchHour", 2, false);
    (new QVBoxLayout(keyword))
        ->addLayout(Row(QStringLiteral("毎日"), EditKeywordSearchHour, QStringLiteral("時に検索処理を実行する")));
    layout->addWidget(keyword);

    auto *plaza = new QGroupBox(QStringLiteral("店長の部屋ページ設定"), this);
    EditRakutenShopPlazaHour = NumberEdit(plaza, "EditRakutenShopPlazaHour", 2, false);
    (new QVBoxLayout(plaza))
        ->addLayout(
            Row(QStringLiteral("毎日"), EditRakutenShopPlazaHour, QStringLiteral("時に店長の部屋ページを更新する")));
    layout->addWidget(plaza);

    auto *buttons = Dialogs::HelpOkCancelBox(this, QStringLiteral("pelmora"), 105);
    layout->addWidget(buttons);
    // Only accepted is connected here; the dialog closes through accept() in BtnOkClick, and only
    // after a valid write.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormSystemEdit::BtnOkClick);
    connect(ButtonShortcutCreate, &QPushButton::clicked, this, &TFormSystemEdit::ButtonShortcutCreateClick);
    connect(ButtonShortcutDelete, &QPushButton::clicked, this, &TFormSystemEdit::ButtonShortcutDeleteClick);

    // The controls show the values stored when the dialog opens; later edits reach the database
    // only through BtnOkClick.
    const Model::TSystemSettings settings = Model::ReadSystemSettings(FQuery);
    EditTimerInterval->setText(QString::number(settings.TimerInterval));
    EditKeywordSearchHour->setText(QString::number(settings.KeywordSearchHour));
    EditRakutenShopPlazaHour->setText(QString::number(settings.RakutenShopPlazaHour));
    CheckBoxPutInTasktray->setChecked(settings.PutInTasktray);
    CheckBoxStartTimer->setChecked(settings.StartTimer);
}

// The row is read fresh so that settings without a control keep their stored values.
Model::TSystemSettings TFormSystemEdit::SettingsFromControls()
{
    Model::TSystemSettings settings = Model::ReadSystemSettings(FQuery);
    // Text that is not a number falls back to 10 for the interval: an empty edit gives 10. The
    // hours fall back to 0, so "ab" gives 0. Ranges are not checked here; IsValid does that in
    // BtnOkClick.
    settings.TimerInterval = Sys::StrToIntDef(EditTimerInterval->text(), 10);
    settings.StartTimer = CheckBoxStartTimer->isChecked();
    settings.PutInTasktray = CheckBoxPutInTasktray->isChecked();
    settings.KeywordSearchHour = Sys::StrToIntDef(EditKeywordSearchHour->text(), 0);
    settings.RakutenShopPlazaHour = Sys::StrToIntDef(EditRakutenShopPlazaHour->text(), 0);
    return settings;
}

void TFormSystemEdit::BtnOkClick()
{
    try {
        const Model::TSystemSettings settings = SettingsFromControls();
        // An invalid record is never written; the dialog stays open with the user's text and shows
        // the record's own error message.
        if (settings.IsValid()) {
            Model::WriteSystemSettings(FQuery, settings);
            accept();
        } else {
            Ports::Messages().Warning(this, settings.GetErrorMessage());
        }
    } catch (const std::exception &e) {
        Ports::Messages().Warning(this, Ports::ExceptionText(e));
    }
}

void TFormSystemEdit::ButtonShortcutCreateClick()
{
    // The shortcut is named "Pelmora" and targets FProgramPath; the boolean result picks the
    // notice or the warning.
    if (Autostart::CreateStartupShortcut(FProgramPath, QStringLiteral("Pelmora")))
        Ports::Messages().Notice(this, QStringLiteral("ショートカットを作成しました。"));
    else
        Ports::Messages().Warning(this, QStringLiteral("ショートカットを作成できませんでした。"));
}

void TFormSystemEdit::ButtonShortcutDeleteClick()
{
    // Deletes the shortcut to FProgramPath from the start-up folder; a false result is reported as
    // a failure.
    if (Autostart::DeleteShortcut(FProgramPath, Autostart::StartupFolder()))
        Ports::Messages().Notice(this, QStringLiteral("ショートカットを削除しました。"));
    else
        Ports::Messages().Warning(this, QStringLiteral("ショートカットを削除できませんでした。"));
}

} // namespace PelmoraUi
