/*
 * Covers the batch-process, timer, FTP, RSS and general-option dialogs. Each dialog is filled from
 * a config or project and writes back through its OK path or GetConfig. Tests drive widgets or
 * call click handlers directly, then check the stored values, and cancel paths check that nothing
 * is written. Fake ports record messages and queue file-dialog answers. The static hooks
 * SetBrowser and SetAssociationHandler replace the FTP folder browser and the file-association
 * work, and each is reset to nullptr at the end of its test.
 */
#include "quillane/project/widgets/FormConfigSettings.h"

#include "quillane/project/Config.h"
#include "tests/common/FakePorts.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Sets a list row's check state; the dialogs read these states when OK is pressed.
void Tick(QListWidget *list, int row, bool on)
{
    list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Steps {1,3,4} open as three ticked rows. Unticking all of them still stores step 0, which also
// appears in the next test's result with no row ticked for it.
TEST(ConfigBatchProcessDialog, UntickingAllLeavesOnlyTheDemonstrationStep)
{
    TBatchProcessConfig config;
    config.Steps = {1, 3, 4};
    TFormConfigBatchProcess form;
    form.SetConfig(&config);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form.CheckListBoxTask->item(i)->checkState(), Qt::Checked);
        Tick(form.CheckListBoxTask, i, false);
    }
    form.findChild<QPushButton *>("BtnOk")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(config.Steps, (std::set<int>{0}));
}

// Cancel with a row ticked leaves the step set empty. After OK, rows 1 and 2 give steps 3 and 4,
// together with step 0.
TEST(ConfigBatchProcessDialog, TicksMapToStepsAndCancelWritesNothing)
{
    TBatchProcessConfig config;
    config.Steps = {};
    {
        TFormConfigBatchProcess form;
        form.SetConfig(&config);
        Tick(form.CheckListBoxTask, 2, true);
        form.findChild<QPushButton *>("BtnCancel")->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_TRUE(config.Steps.empty());
    }
    TFormConfigBatchProcess form;
    form.SetConfig(&config);
    Tick(form.CheckListBoxTask, 1, true);
    Tick(form.CheckListBoxTask, 2, true);
    form.BtnOkClick();
    EXPECT_EQ(config.Steps, (std::set<int>{0, 3, 4}));
}

TEST(ConfigTimerDialog, StartupBoxFollowsValidityAndEmptyMinuteStoresZero)
{
    TProject project;
    // A zero minute with startup enabled opens with the startup box unticked. An empty minute edit
    // is then stored as 0, with startup off.
    project.TimerConfig = TTimerConfig(0, true);
    TFormConfigTimer form;
    form.SetProject(&project);
    EXPECT_EQ(form.EditTimerMinute->text(), "0");
    EXPECT_FALSE(form.CheckBoxEnableOnStartup->isChecked());
    form.EditTimerMinute->setText("");
    form.BtnOkClick();
    EXPECT_EQ(project.TimerConfig.Minute, 0);
    EXPECT_FALSE(project.TimerConfig.EnableOnStartup);

    // A valid minute keeps the startup box ticked, and the edited 45 is stored.
    project.TimerConfig = TTimerConfig(15, true);
    TFormConfigTimer again;
    again.SetProject(&project);
    EXPECT_TRUE(again.CheckBoxEnableOnStartup->isChecked());
    again.EditTimerMinute->setText("45");
    again.findChild<QPushButton *>("BtnOk")->click();
    EXPECT_EQ(project.TimerConfig.Minute, 45);
    EXPECT_TRUE(project.TimerConfig.EnableOnStartup);
}

// One FTP validation row: the use flag, the host and port texts, and the expected warning.
struct TFtpCase
{
    const char *Name;
    bool Use;
    const char *Host;
    const char *Port;
    const char *Message; // "" when accepted
};

void PrintTo(const TFtpCase &c, std::ostream *os)
{
    *os << c.Name;
}


class ConfigFtpDialog : public ::testing::TestWithParam<TFtpCase>
{
};

TEST_P(ConfigFtpDialog, Validation)
{
    const TFtpCase &c = GetParam();
    TestPorts::TFakeMessages messages;
    TProject project;
    const FTP::TFtpConfig before = project.FtpConfig;
    TFormConfigFtp form;
    form.SetProject(&project);
    form.CheckBoxFtpUse->setChecked(c.Use);
    // setChecked does not emit clicked, so the handler that follows the use box is called
    // directly.
    form.CheckBoxFtpUseClick();
    form.EditFtpHost->setText(QString::fromUtf8(c.Host));
    form.EditFtpPort->setText(QString::fromUtf8(c.Port));
    form.EditFtpPassword->setText("secret");
    form.findChild<QPushButton *>("BtnOk")->click();
    const QString expected = QString::fromUtf8(c.Message);
    if (expected.isEmpty()) {
        EXPECT_TRUE(messages.Messages.empty());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(project.FtpConfig.Host(), QString::fromUtf8(c.Host));
        EXPECT_EQ(project.FtpConfig.IsUse(), c.Use);
        EXPECT_EQ(project.FtpConfig.Password(), "secret");
    } else {
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Kind, "warning");
        EXPECT_EQ(messages.Last(), expected);
        EXPECT_NE(form.result(), QDialog::Accepted);
        EXPECT_EQ(project.FtpConfig, before);
    }
}

// A single blank passes as a host, so the host check rejects only an empty edit. Ports 0 and 65535
// pass, while 70000 and an empty port fail. With FTP unused, an empty host and port pass.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigFtpDialog,
    ::testing::Values(
        TFtpCase{"EmptyHost", true, "", "21", "「FTPの設定」の「ホスト名(アドレス)」が入力されていません。"},
        TFtpCase{"BlankHostPasses", true, " ", "21", ""},
        TFtpCase{"Port70000", true, "h", "70000", "「FTPの設定」の「ポート」は0以上65535以下の数値を入力してください。"},
        TFtpCase{"EmptyPort", true, "h", "", "「FTPの設定」の「ポート」は0以上65535以下の数値を入力してください。"},
        TFtpCase{"Port65535", true, "h", "65535", ""}, TFtpCase{"Port0", true, "h", "0", ""},
        TFtpCase{"UnusedEmptyHostStored", false, "", "", ""}),
    [](const auto &info) { return std::string(info.param.Name); });

// The use box starts unticked, so the host, connect and overwrite widgets start disabled. Clicking
// the box enables the fields, and OK stores the same values with use turned on.
TEST(ConfigFtpDialogBehaviour, FillsEnablesAndHidesPassword)
{
    TProject project;
    project.FtpConfig = FTP::TFtpConfig::New(false, "ftp.example", "me", "pw", "/www", 2121, true, true);
    TFormConfigFtp form;
    form.SetProject(&project);
    EXPECT_EQ(form.EditFtpPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.EditFtpPort->text(), "2121");
    EXPECT_EQ(form.PageControlFtp->currentIndex(), 0);
    EXPECT_FALSE(form.EditFtpHost->isEnabled());
    EXPECT_FALSE(form.ButtonFtpConnect->isEnabled());
    EXPECT_FALSE(form.CheckBoxFtpUploadOverrite->isEnabled());
    form.CheckBoxFtpUse->click();
    EXPECT_TRUE(form.EditFtpHost->isEnabled());
    EXPECT_TRUE(form.EditFtpPassword->isEnabled());
    EXPECT_TRUE(form.CheckBoxFtpPassive->isEnabled());
    form.findChild<QPushButton *>("BtnOk")->click();
    EXPECT_EQ(project.FtpConfig,
              FTP::TFtpConfig::New(true, "ftp.example", "me", "pw", "/www", 2121, true, true));
}

// The browser hook sees the dialog's host with a false override flag. The folder it sets reaches
// the folder edit only, and the project keeps its old folder.
TEST(ConfigFtpDialogBehaviour, BrowseTakesTheChosenFolderButNotIntoTheProject)
{
    TestPorts::TFakeMessages messages;
    TProject project;
    project.FtpConfig = FTP::TFtpConfig::New(true, "h", "u", "p", "/old", 21, true, false);
    FTP::TFtpConfig seen;
    int calls = 0;
    TFormConfigFtp::SetBrowser([&](QWidget *, FTP::TFtpConfig &config) {
        ++calls;
        seen = config;
        config.SetDirHtml("/new/dir");
    });
    TFormConfigFtp form;
    form.SetProject(&project);
    form.ButtonFtpConnect->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.Host(), "h");
    EXPECT_FALSE(seen.IsOverride());
    EXPECT_EQ(form.EditFtpDirHtml->text(), "/new/dir");
    EXPECT_EQ(project.FtpConfig.DirHtml(), "/old");

    // With the host cleared, the connect action shows one message and does not call the browser.
    form.EditFtpHost->clear();
    form.ActionFtpConnectExecute();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(messages.Texts().size(), 1);
    TFormConfigFtp::SetBrowser(nullptr);
}

// GetRssConfig returns the config passed in until edits change it. An empty file-dialog answer
// leaves the name edit unchanged, while a path fills it.
TEST(ConfigRssDialog, EditsRoundTripAndBrowseFillsTheName)
{
    TestPorts::TFakeFileDialogs files;
    TProject::TRssConfig config = TProject::TRssConfig::GetDefault();
    config.ChannelCopyright = "(c) shop";
    TFormConfigRss form(nullptr, config);
    EXPECT_EQ(form.GetRssConfig(), config);
    form.EditFileName->setText("");
    form.EditItemTitle->setText("<#P TYPE=NAME>");
    TProject::TRssConfig result = form.GetRssConfig();
    EXPECT_EQ(result.FileName, "");
    EXPECT_EQ(result.ItemTitle, "<#P TYPE=NAME>");
    EXPECT_EQ(result.ChannelCopyright, "(c) shop");

    files.Answers = {"", "/tmp/feed.rss"};
    form.EditFileNameRightButtonClick();
    EXPECT_EQ(form.EditFileName->text(), "");
    form.EditFileNameRightButtonClick();
    EXPECT_EQ(form.EditFileName->text(), "/tmp/feed.rss");
}

// Association buttons call the handler at once, so their requests stand even though the dialog is
// then cancelled; the cancelled tray change does not reach the config. Each request carries
// register or unregister, the user scope, the extension and a type name with a fixed ending.
TEST(ConfigGeneralDialog, OptionsRoundTripAndAssociationButtonsActAtOnce)
{
    std::vector<TFormConfigGeneral::TAssociationRequest> requests;
    TFormConfigGeneral::SetAssociationHandler(
        [&](QWidget *, const TFormConfigGeneral::TAssociationRequest &r) { requests.push_back(r); });
    TConfig config;
    config.SetProjectFileRestore(true);
    config.SetWindowPositionRestore(false);
    config.SetInTaskTray(true);
    {
        TFormConfigGeneral form;
        form.SetConfig(&config);
        EXPECT_TRUE(form.CheckBoxProjectFileRestore->isChecked());
        EXPECT_FALSE(form.CheckBoxWindowPositionRestore->isChecked());
        EXPECT_TRUE(form.CheckBoxInTaskTray->isChecked());
        form.CheckBoxInTaskTray->setChecked(false);
        form.ButtonLinkSetCurrentUser->click();
        form.ButtonLinkUnSetAllUser->click();
        form.findChild<QPushButton *>("BtnCancel")->click();
    }
    EXPECT_TRUE(config.InTaskTray());
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].Register);
    EXPECT_FALSE(requests[0].AllUsers);
    EXPECT_EQ(requests[0].Extension, ".QLM");
    EXPECT_TRUE(requests[0].FileTypeName.endsWith(" ファイル"));
    EXPECT_FALSE(requests[1].Register);
    EXPECT_TRUE(requests[1].AllUsers);

    TFormConfigGeneral form;
    form.SetConfig(&config);
    form.CheckBoxWindowPositionRestore->setChecked(true);
    // GetConfig writes the edited boxes back into the config without going through OK.
    form.GetConfig(&config);
    EXPECT_TRUE(config.WindowPositionRestore());
    TFormConfigGeneral::SetAssociationHandler(nullptr);
}

} // namespace
