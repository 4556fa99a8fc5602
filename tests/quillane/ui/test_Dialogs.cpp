// The main window's settings and view commands open the program's own dialogs.

#include "quillane/project/Config.h"
#include "quillane/project/widgets/FormConfigSettings.h"
#include "quillane/ui/StepWindows.h"
#include "tests/common/Child.h"
#include "tests/common/TestFiles.h"
#include "tests/common/WhenModal.h"
#include "tests/quillane/ui/UiTestSupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

namespace {

using TestWidgets::Child;
using UiTest::TMainWindowTest;

// Runs Trigger; Act gets the modal dialog it opens and must close it. The dialog's class name.
QString WithModal(const std::function<void()> &Trigger, const std::function<void(QDialog *)> &Act)
{
    // Stays empty unless a modal dialog shows up, so a command that opens no dialog fails the
    // class-name comparison instead of passing silently.
    QString opened;
    // The handler is armed before Trigger runs because the modal dialog is shown from inside
    // Trigger's call; Act has to close it or Trigger would not return.
    TestWidgets::WhenModal<QDialog>([&](QDialog &dialog) {
        // Gives the dialog's own class name from its meta-object, e.g. "TFormConfigRss" for the
        // feed settings, which the parameterized test compares against its table.
        opened = QString::fromLatin1(dialog.metaObject()->className());
        Act(&dialog);
    });
    Trigger();
    return opened;
}

// Finds the button by object name; every dialog here uses "BtnOk" unless a caller passes another
// name.
void ClickOk(QDialog *Dialog, const char *Name = "BtnOk")
{
    Child<QPushButton>(Dialog, QString::fromLatin1(Name))->click();
}

class DialogsTest : public TMainWindowTest
{
protected:
    DialogsTest()
    {
        // The dialogs are registered first, then the full project every test starts from is set
        // up.
        Ui::RegisterDialogs();
        SetUpFullProject();
    }
    // The association handler is set on the class, not on one dialog, so it is emptied after each
    // test to keep one test's handler from reaching the next.
    ~DialogsTest() override { TFormConfigGeneral::SetAssociationHandler({}); }

    // Each call saves to a new numbered file ("1.QLM", then "2.QLM"), so a before/after comparison
    // never reads a file written by the other save. A file that cannot be read back gives an empty
    // array.
    QByteArray ProjectText()
    {
        const QString file = Path(QString::number(++Saves) + QStringLiteral(".QLM"));
        Form->Project().SaveToFile(file);
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int Saves = 0;
};

// Name labels the test, Action is the main window action's object name, and Dialog is the class
// name that action must open.
struct TCommandCase
{
    const char *Name;
    const char *Action;
    const char *Dialog;
};

// Lets gtest print a case by its Name instead of dumping the struct's bytes.
void PrintTo(const TCommandCase &c, std::ostream *os)
{
    *os << c.Name;
}

class CommandOpensDialog : public DialogsTest, public ::testing::WithParamInterface<TCommandCase>
{};

TEST_P(CommandOpensDialog, AndCancelWritesNothingBack)
{
    const QByteArray before = ProjectText();
    const QString opened = WithModal([&] { Form->Action(QString::fromLatin1(GetParam().Action))->trigger(); },
                                     [](QDialog *d) { d->reject(); });
    EXPECT_EQ(opened, QString::fromLatin1(GetParam().Dialog));
    // The project is compared as saved bytes, so any field the cancelled dialog wrote back would
    // show up here.
    EXPECT_EQ(ProjectText(), before);
}

// The order and cancel CSV commands both open TFormConfigCsvOrderList; the last lambda turns each
// Name into the test's suffix, e.g. ".../Rss".
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandOpensDialog,
    ::testing::Values(TCommandCase{"General", "ActionConfigGeneral", "TFormConfigGeneral"},
                      TCommandCase{"MailReceive", "ActionConfigPop3", "TFormConfigEmailReceive"},
                      TCommandCase{"Ftp", "ActionConfigFtp", "TFormConfigFtp"},
                      TCommandCase{"TestData", "ActionConfigTestData", "TFormConfigTestData"},
                      TCommandCase{"HtmlTemplate", "ActionConfigHtmlMake", "TFormConfigHtmlTemplate"},
                      TCommandCase{"Batch", "ActionConfigBatchProcess", "TFormConfigBatchProcess"},
                      TCommandCase{"Timer", "ActionConfigTimer", "TFormConfigTimer"},
                      TCommandCase{"Rss", "ActionConfigRss", "TFormConfigRss"},
                      TCommandCase{"OrderCsv", "ActionConfigCsvOrder", "TFormConfigCsvOrderList"},
                      TCommandCase{"CancelCsv", "ActionConfigCsvCancel", "TFormConfigCsvOrderList"},
                      TCommandCase{"OrderList", "ActionViewOrderList", "TFormOrderList"},
                      TCommandCase{"ProductMaster", "ActionViewProductList", "TFormlMasterProduct"},
                      TCommandCase{"SavedMailImport", "ActionEmlLoad", "TFormEmlLoadConfig"}),
    [](const ::testing::TestParamInfo<TCommandCase> &info) { return std::string(info.param.Name); });

TEST_F(DialogsTest, RssOkReplacesTheProjectsFeedSettings)
{
    WithModal([&] { Form->Action(QStringLiteral("ActionConfigRss"))->trigger(); },
              [](QDialog *d) {
                  Child<QLineEdit>(d, QStringLiteral("EditChannelTitle"))->setText(QStringLiteral("新着"));
                  ClickOk(d);
              });
    EXPECT_EQ(Form->Project().RssConfig.ChannelTitle, QStringLiteral("新着"));
}

TEST_F(DialogsTest, FtpOkWithUploadSwitchedOffDisablesTheUploadCommand)
{
    // The upload command is switched on first, so finding it off afterwards can only come from the
    // OK in the FTP dialog.
    Form->Action(QStringLiteral("ActionFtpUpload"))->setEnabled(true);
    WithModal([&] { Form->Action(QStringLiteral("ActionConfigFtp"))->trigger(); },
              [](QDialog *d) {
                  Child<QCheckBox>(d, QStringLiteral("CheckBoxFtpUse"))->setChecked(false);
                  ClickOk(d);
              });
    EXPECT_FALSE(Form->Project().FtpConfig.IsUse());
    EXPECT_FALSE(Form->Action(QStringLiteral("ActionFtpUpload"))->isEnabled());
}

TEST_F(DialogsTest, TimerOkWritesTheIntervalAndLeavesTheTimerOff)
{
    WithModal([&] { Form->Action(QStringLiteral("ActionConfigTimer"))->trigger(); },
              [](QDialog *d) {
                  Child<QLineEdit>(d, QStringLiteral("EditTimerMinute"))->setText(QStringLiteral("15"));
                  ClickOk(d);
              });
    // The text "15" from the edit ends up as the integer 15 in the project's timer settings.
    EXPECT_EQ(Form->Project().TimerConfig.Minute, 15);
    // Saving the interval enables the timer command but does not check it, so the timer is not
    // started by the dialog.
    EXPECT_TRUE(Form->Action(QStringLiteral("ActionExecTimer"))->isEnabled());
    EXPECT_FALSE(Form->Action(QStringLiteral("ActionExecTimer"))->isChecked());
}

TEST_F(DialogsTest, GeneralOkWritesTheSettingsFileAtOnce)
{
    // The check box is set to the opposite of the current value, so the test changes something
    // whatever the default is.
    const bool tray = Form->Config().InTaskTray();
    WithModal([&] { Form->Action(QStringLiteral("ActionConfigGeneral"))->trigger(); },
              [tray](QDialog *d) {
                  Child<QCheckBox>(d, QStringLiteral("CheckBoxInTaskTray"))->setChecked(!tray);
                  ClickOk(d);
              });
    EXPECT_EQ(Form->Config().InTaskTray(), !tray);
    // A fresh TConfig read from ConfigPath shows the OK wrote the setting to disk, not only into
    // the window's copy.
    TConfig saved;
    saved.LoadFromFile(ConfigPath());
    EXPECT_EQ(saved.InTaskTray(), !tray);
}

TEST_F(DialogsTest, PageWithoutFileNameOpensTheTemplateDialogOnItsSavePage)
{
    // With no file name, the page command opens the template dialog instead of making the page.
    Form->Project().HtmlFileName.clear();
    QString page;
    WithModal([&] { Form->Action(QStringLiteral("ActionHtmlMake"))->trigger(); },
              [&page](QDialog *d) {
                  const auto *pages = Child<QTabWidget>(d, QStringLiteral("PageControlMain"));
                  page = pages->tabText(pages->currentIndex());
                  d->reject();
              });
    EXPECT_EQ(page, QStringLiteral("ファイル保存設定"));
    // No step window was called, so cancelling that dialog made no page.
    EXPECT_TRUE(Steps->Calls.isEmpty());
}

TEST_F(DialogsTest, AssociationButtonsRunTheHelperForTheUser)
{
    // The helper's output goes under a test-owned data folder, PATH holds no desktop tools, and
    // requests are written into the test folder.
    const TestFiles::TScopedEnv data("XDG_DATA_HOME", Path(QStringLiteral("data")));
    const TestFiles::TScopedEnv path("PATH", Path(QStringLiteral("no-tools"))); // the desktop tools are left out
    const TestFiles::TScopedEnv temp("TMPDIR", Path(QStringLiteral(".")));
    const QString desktop = Path(QStringLiteral("data/applications/quillane.desktop"));
    bool registered = false;
    WithModal([&] { Form->Action(QStringLiteral("ActionConfigGeneral"))->trigger(); },
              [&](QDialog *d) {
                  Child<QPushButton>(d, QStringLiteral("ButtonLinkSetCurrentUser"))->click();
                  // Checked between the clicks because the second button removes the entry again.
                  registered = QFile::exists(desktop);
                  Child<QPushButton>(d, QStringLiteral("ButtonLinkUnSetCurrentUser"))->click();
                  d->reject();
              });
    EXPECT_TRUE(registered);
    EXPECT_FALSE(QFile::exists(desktop));
    // Each request is confirmed once the helper has done it.
    EXPECT_EQ(Messages.Texts(), QStringList({QStringLiteral("ファイルの関連づけを登録しました。"),
                                             QStringLiteral("ファイルの関連づけを削除しました。")}));
    // Both confirmations are notices, not errors.
    for (const auto &message : Messages.Messages)
        EXPECT_EQ(message.Kind, "notice");
}

} // namespace
