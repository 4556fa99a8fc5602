/*
 * Tests the application's windows and helpers: the startup-entry functions, the general settings
 * and shop dialogs, and the main window with its log, tray icon, help menu and timer cycle, plus
 * how the keyword tab reports failed commands. PelmoraWindowTest builds a data module over a
 * temporary folder and holds fake message, desktop, file-dialog and clock ports. The tests read
 * shown boxes from FMessages and see a fixed clock time. OpenMain builds the main window and
 * connects it the way start-up does. Timer tests drive one cycle per Tick against local HTTP and
 * FTP servers, or against a listener that never answers, and wait for the cycle to end before
 * checking the log, the database and the enabled commands.
 */
#include "tests/common/QtPrinters.h"

#include "pelmora/KeywordSearch.h"
#include "pelmora/MarketplaceUrls.h"
#include "pelmora/ModelBanner.h"
#include "pelmora/ModelShop.h"
#include "pelmora/ShopPlaza.h"
#include "pelmora/UnitDM.h"
#include "pelmora/widgets/Autostart.h"
#include "pelmora/widgets/FormMain.h"
#include "pelmora/widgets/FormShop.h"
#include "pelmora/widgets/FormSystemEdit.h"
#include "pelmora/widgets/FrameBanner.h"
#include "pelmora/widgets/FrameKeywordSearchCondition.h"
#include "pelmora/widgets/FrameShopPlaza.h"
#include "tests/common/Child.h"
#include "tests/common/FakePorts.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"
#include "tests/servers/silent/SilentListener.h"
#include "tests/servers/ftp/FtpTestServer.h"
#include "tests/servers/http/HttpFixtureServer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTableWidget>
#include <QTimer>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

using namespace Model;
using Sys::TDateTime;

namespace {

using TestWidgets::Child;

// Returns the whole file decoded as UTF-8. A file that cannot be opened gives an empty string, so
// a missing file reads like an empty one.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// ---------------------------------------------------------------------------------------------
// Start-up entry

class AutostartTest : public testing::Test
{
protected:
    // The fixture does not create this folder. The first test relies on CreateShortcut making it,
    // and the second makes it with mkpath.
    QString Folder() const { return FDir.filePath(QStringLiteral("autostart")); }
    QTemporaryDir FDir;
};

TEST_F(AutostartTest, EntryIsWrittenFoundByItsProgramAndRemoved)
{
    // A program path with a space, a double quote and a dollar sign, so the Exec line's quoting
    // and escaping are exercised.
    const QString program = FDir.filePath(QStringLiteral("my apps/pel\"mora$1"));
    ASSERT_TRUE(Autostart::CreateShortcut(program, Folder(), QStringLiteral("Pelmora")));
    const QString entry = Folder() + QStringLiteral("/Pelmora.desktop");
    const QString text = ReadText(entry);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    // Desktop-entry escaping in two layers: inside the quoted argument the quote and the dollar
    // sign each get a backslash, and the file's string escaping doubles that backslash. So two
    // backslashes stand before each of them in the file.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"") + FDir.path() + QStringLiteral("/my apps/pel\\\\\"mora\\\\$1\"\n")))
        << text.toStdString();
    // Path= holds the program's own folder, unquoted, even though it contains a space.
    EXPECT_TRUE(text.contains(QStringLiteral("\nPath=") + FDir.path() + QStringLiteral("/my apps\n")));
    // Reading the entry back undoes both escaping layers and gives exactly the program path that
    // was written.
    EXPECT_EQ(Autostart::GetShortcutTarget(entry), program);

    // Made twice: still the one entry.
    ASSERT_TRUE(Autostart::CreateShortcut(program, Folder(), QStringLiteral("Pelmora")));
    // A second create overwrites the entry in place rather than adding a second file beside it.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList{QStringLiteral("Pelmora.desktop")});

    // FindShortcut locates the entry through the program named in it, not through the name it was
    // created under.
    EXPECT_EQ(Autostart::FindShortcut(program, Folder()), entry);
    EXPECT_TRUE(Autostart::FindShortcut(program + QStringLiteral("x"), Folder()).isEmpty()); // exact compare
    EXPECT_TRUE(Autostart::DeleteShortcut(program, Folder()));
    EXPECT_FALSE(QFile::exists(entry));
    // With the entry gone, a second delete finds nothing and reports false.
    EXPECT_FALSE(Autostart::DeleteShortcut(program, Folder()));
}

TEST_F(AutostartTest, HandMadeEntryUnderAnotherNameIsFoundAndOthersAreLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(Folder()));
    // ASSERT_TRUE inside this lambda returns only from the lambda, so a failed open records a
    // failure but the test body goes on.
    auto write = [this](const char *name, const QString &text) {
        QFile file(Folder() + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    write("a-other.desktop", QStringLiteral("[Desktop Entry]\nType=Application\nExec=/usr/bin/other --x\n"));
    // The matching entry has another file name and a %U argument after the program. It is still
    // found, so only the program part of Exec is compared.
    write("b-mine.desktop", QStringLiteral("[Desktop Entry]\nType=Application\nExec=/opt/pelmora/bin/pelmora %U\n"));
    // A plain text file with a matching Exec line. It is neither found nor deleted, because it is
    // not a desktop entry.
    write("c-notes.txt", QStringLiteral("Exec=/opt/pelmora/bin/pelmora\n"));
    EXPECT_EQ(Autostart::FindShortcut(QStringLiteral("/opt/pelmora/bin/pelmora"), Folder()),
              Folder() + QStringLiteral("/b-mine.desktop"));
    EXPECT_TRUE(Autostart::DeleteShortcut(QStringLiteral("/opt/pelmora/bin/pelmora"), Folder()));
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList({QStringLiteral("a-other.desktop"), QStringLiteral("c-notes.txt")}));
}

TEST_F(AutostartTest, EntryThatCannotBeSavedIsAFailureAndTheOldOneStays)
{
    using SafeFile::Testing::TStep;
    const QString program = FDir.filePath(QStringLiteral("pelmora"));
    const QString entry = Folder() + QStringLiteral("/Pelmora.desktop");
    // Each save step in turn fails with EIO. The old entry's bytes must survive, and the folder
    // must hold no extra file left by the failed save.
    for (const TStep step : {TStep::Write, TStep::Sync, TStep::Rename}) {
        SCOPED_TRACE(int(step));
        TestFiles::WriteFile(entry, "old entry");
        {
            // The fault is active only within this block. It ends before the entry is read back.
            const SaveFaults::TFault fault(step, EIO);
            EXPECT_FALSE(Autostart::CreateShortcut(program, Folder(), QStringLiteral("Pelmora")));
        }
        EXPECT_EQ(TestFiles::ReadFile(entry), "old entry");
        EXPECT_EQ(SaveFaults::Entries(Folder()), QStringList{"Pelmora.desktop"});
    }

    // The disk-full case needs a small mounted disk and is skipped when none can be mounted. The
    // fault checks above have already run by then.
    SaveFaults::TSmallDisk disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Reason();
    const QString full = disk.FilePath(QStringLiteral("autostart"));
    ASSERT_TRUE(Autostart::CreateShortcut(program, full, QStringLiteral("Pelmora")));
    const QByteArray written = TestFiles::ReadFile(full + QStringLiteral("/Pelmora.desktop"));
    // After the disk is filled, writing a different program's entry must fail and leave the
    // earlier entry byte for byte.
    disk.Fill();
    EXPECT_FALSE(Autostart::CreateShortcut(FDir.filePath(QStringLiteral("other")), full, QStringLiteral("Pelmora")));
    EXPECT_EQ(TestFiles::ReadFile(full + QStringLiteral("/Pelmora.desktop")), written);
}

TEST_F(AutostartTest, StartupFolderFollowsTheConfigurationFolder)
{
    // StartupFolder is derived from XDG_CONFIG_HOME: it is the variable's value followed by
    // /autostart. The old value is put back after the check.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FDir.path().toUtf8());
    EXPECT_EQ(Autostart::StartupFolder(), FDir.path() + QStringLiteral("/autostart"));
    qputenv("XDG_CONFIG_HOME", old);
}

// ---------------------------------------------------------------------------------------------
// Windows over a fresh database, opened the way the main window opens it.

class PelmoraWindowTest : public testing::Test
{
protected:
    // The database file does not exist yet. Tests either call Connect, or OpenMain, which creates
    // and connects it.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FDataModule = std::make_unique<UnitDM::TDataModule1>(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
        // Warnings from the data module are recorded as warning messages, so tests count them in
        // FMessages like any other box.
        FDataModule->OnWarning = [this](const QString &m) { FMessages.Warning(nullptr, m); };
    }
    void TearDown() override
    {
        // The form is reset first because it was built on the data module passed by reference.
        FForm.reset();
        FDataModule.reset();
    }
    // The data/Pelmora folder is not created here. First start makes it, and one test blocks it
    // with a plain file named data.
    QString DatabaseFile() const { return FDir.filePath(QStringLiteral("data/Pelmora/PELMORA.DB")); }
    PelmoraUi::TFormMain &OpenMain()
    {
        FForm = std::make_unique<PelmoraUi::TFormMain>(*FDataModule);
        FForm->SetDatabaseFileName(DatabaseFile());
        // The keyword search's pause is replaced with a no-op so searches in these tests do not
        // wait when they call it.
        FForm->FrameKeywordSearchCondition1->Sleeper = [](int) {};
        // ApplicationFirstIdle connects to the database and applies the stored settings, including
        // starting the timer.
        FForm->ApplicationFirstIdle();
        return *FForm;
    }
    // Connects without a window, so a test can seed rows and settings before opening the main
    // window.
    void Connect() { FDataModule->Connect(DatabaseFile()); }
    // One timer tick, waited for until its cycle has ended.
    static void Tick(PelmoraUi::TFormMain &form)
    {
        // Timer1Timer only starts the cycle and returns. The wait allows up to 60 s. EXPECT rather
        // than ASSERT lets a hung cycle be reported while the test continues.
        form.Timer1Timer();
        EXPECT_TRUE(TestWidgets::WaitUntil([&form] { return !form.TickRunning(); }, 60000));
    }
    Db::TQuery &Query() { return FDataModule->FDQuery1; }
    Db::TConnection &Connection() { return FDataModule->FDConnection1; }
    // Read, change and write back the whole settings row, so fields the change leaves alone keep
    // their stored values. The module must be connected first.
    void WriteSettings(const std::function<void(TSystemSettings &)> &change)
    {
        TSystemSettings settings = ReadSystemSettings(Query());
        change(settings);
        WriteSystemSettings(Query(), settings);
    }

    QTemporaryDir FDir;
    // Tests read every message box shown by the code under test from here, with its kind and text.
    TestPorts::TFakeMessages FMessages;
    // Records the URLs the application asks the desktop to open.
    TestPorts::TFakeDesktop FDesktop;
    // Gives preset answers to file dialogs through its Answers list.
    TestPorts::TFakeFileDialogs FFileDialogs;
    // Fixed clock. Every log line shows 08:05:00 unless a test moves the time.
    TestPorts::TFakeClock FClock{TDateTime::EncodeDateTime(2024, 5, 10, 8, 5, 0)};
    std::unique_ptr<UnitDM::TDataModule1> FDataModule;
    std::unique_ptr<PelmoraUi::TFormMain> FForm;
};

// ---------------------------------------------------------------------------------------------
// General settings dialog

struct SystemEditCase
{
    // Case label, also used for the generated test name and by PrintTo.
    const char *Name;
    // Texts typed into the timer-interval, keyword-hour and plaza-hour edits.
    QString Interval, KeywordHour, PlazaHour;
    // Whether OK accepts and saves. The stored values are checked only when true.
    bool Accepted;
    int StoredInterval, StoredKeywordHour, StoredPlazaHour;
};

// Makes gtest print the case name in failure output instead of the struct's bytes.
void PrintTo(const SystemEditCase &c, std::ostream *os) { *os << c.Name; }

class SystemEditTest : public PelmoraWindowTest, public testing::WithParamInterface<SystemEditCase>
{
};

TEST_P(SystemEditTest, ValuesAreReadAsNumbersAndTheHourChecked)
{
    const SystemEditCase &c = GetParam();
    Connect();
    // Seeds known values, so a refused OK can be shown to have saved nothing. The interval stays
    // 7.
    WriteSettings([](TSystemSettings &s) {
        s.TimerInterval = 7;
        s.KeywordSearchHour = 3;
        s.RakutenShopPlazaHour = 4;
    });
    PelmoraUi::TFormSystemEdit dialog(Query());
    EXPECT_EQ(Child<QLineEdit>(&dialog, "EditTimerInterval")->text(), QStringLiteral("7"));
    Child<QLineEdit>(&dialog, "EditTimerInterval")->setText(c.Interval);
    Child<QLineEdit>(&dialog, "EditKeywordSearchHour")->setText(c.KeywordHour);
    Child<QLineEdit>(&dialog, "EditRakutenShopPlazaHour")->setText(c.PlazaHour);
    Child<QCheckBox>(&dialog, "CheckBoxStartTimer")->setChecked(true);
    // OK parses the edits as numbers. Text that is not a number becomes a default: an empty
    // interval gives 10, and letters in an hour give 0. Only hours outside 0 to 23 are refused.
    dialog.BtnOkClick();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Accepted);
    const TSystemSettings stored = ReadSystemSettings(Query());
    if (c.Accepted) {
        EXPECT_TRUE(FMessages.Messages.empty());
        EXPECT_EQ(stored.TimerInterval, c.StoredInterval);
        EXPECT_EQ(stored.KeywordSearchHour, c.StoredKeywordHour);
        EXPECT_EQ(stored.RakutenShopPlazaHour, c.StoredPlazaHour);
        EXPECT_TRUE(stored.StartTimer);
    } else {
        // A refused OK shows exactly one warning. In both refused rows only the keyword hour is
        // out of range, so the keyword-hour message is the one checked.
        ASSERT_EQ(FMessages.Messages.size(), 1u);
        EXPECT_EQ(FMessages.Messages[0].Kind, QStringLiteral("warning"));
        EXPECT_EQ(FMessages.Last(), QStringLiteral("キーワード検索設定の実行時間は0\uFF5E23の数値を入力してください。"));
        EXPECT_EQ(stored.TimerInterval, 7); // nothing saved
        // The StartTimer box checked before OK is not stored either.
        EXPECT_FALSE(stored.StartTimer);
    }
}

// Rows cover plain numbers, empty and letter input with their defaults, the top hour 23, and hours
// 24 and -1, which are refused. In refused rows the stored numbers are zeros and are not used.
INSTANTIATE_TEST_SUITE_P(
    Rows, SystemEditTest,
    testing::Values(SystemEditCase{"Plain", QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("10"), true, 3, 9, 10},
                    SystemEditCase{"EmptyIntervalIsTen", QString(), QStringLiteral("0"), QStringLiteral("0"), true, 10, 0, 0},
                    SystemEditCase{"LetterHourIsZero", QStringLiteral("5"), QStringLiteral("x"), QStringLiteral("y"), true, 5, 0, 0},
                    SystemEditCase{"Hour23", QStringLiteral("5"), QStringLiteral("23"), QStringLiteral("23"), true, 5, 23, 23},
                    SystemEditCase{"Hour24Refused", QStringLiteral("5"), QStringLiteral("24"), QStringLiteral("1"), false, 0, 0, 0},
                    SystemEditCase{"HourMinusOneRefused", QStringLiteral("5"), QStringLiteral("-1"), QStringLiteral("1"), false, 0, 0, 0}),
    [](const testing::TestParamInfo<SystemEditCase> &info) { return std::string(info.param.Name); });

// The third constructor argument is the program path the entry points at. XDG_CONFIG_HOME is
// redirected so the entry lands in the temporary folder.
TEST_F(PelmoraWindowTest, SettingsDialogMakesAndRemovesTheStartupEntry)
{
    Connect();
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FDir.filePath(QStringLiteral("config")).toUtf8());
    const QString program = FDir.filePath(QStringLiteral("bin/pelmora"));
    {
        PelmoraUi::TFormSystemEdit dialog(Query(), nullptr, program);
        // Deleting before any entry exists fails and shows a warning. The two creates that follow
        // each show a notice and still leave one entry.
        dialog.ButtonShortcutDeleteClick();
        dialog.ButtonShortcutCreateClick();
        dialog.ButtonShortcutCreateClick();
        const QString entry = FDir.filePath(QStringLiteral("config/autostart/Pelmora.desktop"));
        EXPECT_EQ(Autostart::GetShortcutTarget(entry), program);
        dialog.ButtonShortcutDeleteClick();
        EXPECT_FALSE(QFile::exists(entry));
    }
    // Restored only after the dialog block has ended, so every button ran with the redirected
    // folder.
    qputenv("XDG_CONFIG_HOME", old);
    EXPECT_EQ(FMessages.Texts(), QStringList({QStringLiteral("ショートカットを削除できませんでした。"),
                                              QStringLiteral("ショートカットを作成しました。"),
                                              QStringLiteral("ショートカットを作成しました。"),
                                              QStringLiteral("ショートカットを削除しました。")}));
    // Only the first two kinds are checked: the failed delete is a warning and a successful
    // command is a notice.
    EXPECT_EQ(FMessages.Messages[0].Kind, QStringLiteral("warning"));
    EXPECT_EQ(FMessages.Messages[1].Kind, QStringLiteral("notice"));
}

// ---------------------------------------------------------------------------------------------
// Shop dialog

TEST_F(PelmoraWindowTest, NewShopStartsWithPort16910AndPassiveMode)
{
    Connect();
    PelmoraUi::TFormShopEdit dialog(Connection(), Query());
    // -1 selects a new shop, with the default port, passive mode, a prefilled host and the first
    // tab.
    dialog.SetShopId(-1);
    EXPECT_EQ(Child<QLineEdit>(&dialog, "EditFtpPort")->text(), QStringLiteral("16910"));
    EXPECT_TRUE(Child<QRadioButton>(&dialog, "RadioPassive")->isChecked());
    EXPECT_FALSE(Child<QLineEdit>(&dialog, "EditFtpHost")->text().isEmpty());
    EXPECT_EQ(Child<QTabWidget>(&dialog, "PageControl1")->currentIndex(), 0);
}

// One row of the shop dialog's required-field check.
struct ShopEditCase
{
    const char *Name;
    QString ShopName, Host, Port, User, Password;
    QString Message; // "" = saved
    // objectName of the widget expected to hold focus after a refused OK. An empty string when
    // saved.
    const char *Focus;
    // Whether the FTP tab must be in front after the refusal.
    bool FtpTabInFront;
    // Port stored on a successful save.
    int StoredPort;
};

void PrintTo(const ShopEditCase &c, std::ostream *os) { *os << c.Name; }

// Parameterised over the rows instantiated below.
class ShopEditTest : public PelmoraWindowTest, public testing::WithParamInterface<ShopEditCase>
{
};

// OK checks name, host, port, user and password in that order and stops at the first empty one. It
// warns, brings the field's tab forward and focuses the field. A save stores the shop and ends its
// transaction.
TEST_P(ShopEditTest, RequiredFieldsInOrder)
{
    const ShopEditCase &c = GetParam();
    Connect();
    PelmoraUi::TFormShopEdit dialog(Connection(), Query());
    // Shown so that the focus set on the failing field can be read back through focusWidget.
    dialog.show();
    Child<QLineEdit>(&dialog, "EditName")->setText(c.ShopName);
    Child<QLineEdit>(&dialog, "EditFtpHost")->setText(c.Host);
    Child<QLineEdit>(&dialog, "EditFtpPort")->setText(c.Port);
    Child<QLineEdit>(&dialog, "EditFtpUser")->setText(c.User);
    Child<QLineEdit>(&dialog, "EditFtpPassword")->setText(c.Password);
    // Typed with spaces around it. A save stores it trimmed to "myshop".
    Child<QLineEdit>(&dialog, "EditRakutenUrl")->setText(QStringLiteral("  myshop "));
    dialog.BtnOkClick();
    auto *tabs = Child<QTabWidget>(&dialog, "PageControl1");
    if (c.Message.isEmpty()) {
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();
        const TShop shop = GetShop(Query(), dialog.ShopId());
        EXPECT_EQ(shop.Name, c.ShopName);
        EXPECT_EQ(shop.Port, c.StoredPort);
        // Mode 1 is stored in every saved row, since no row touches the mode radios.
        EXPECT_EQ(shop.TransferMode, 1);
        EXPECT_EQ(shop.RakutenUrl, QStringLiteral("myshop"));
        // The save leaves no transaction open on the shared connection.
        EXPECT_FALSE(Connection().InTransaction());
    } else {
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(FMessages.Messages.size(), 1u);
        EXPECT_EQ(FMessages.Messages[0].Kind, QStringLiteral("warning"));
        EXPECT_EQ(FMessages.Last(), c.Message);
        EXPECT_EQ(tabs->currentWidget()->objectName() == QStringLiteral("TabSheetFTP"), c.FtpTabInFront);
        // A null focus widget is compared as an empty name.
        EXPECT_EQ(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(), QString::fromLatin1(c.Focus));
        // Nothing reaches the shop table on a refusal.
        EXPECT_EQ(GetShopCount(Query()), 0);
    }
}

// Rows show that a port that is not a number is stored as 16910, that a name of one space counts
// as filled, and that an all-empty form is refused on the name first, on the first tab.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShopEditTest,
    testing::Values(
        ShopEditCase{"Saved", QStringLiteral("A店"), QStringLiteral("h"), QStringLiteral("21"), QStringLiteral("u"), QStringLiteral("p"), QString(), "", false, 21},
        ShopEditCase{"PortNotANumberIs16910", QStringLiteral("A店"), QStringLiteral("h"), QStringLiteral("9x"), QStringLiteral("u"), QStringLiteral("p"), QString(), "", false, 16910},
        ShopEditCase{"NameFirst", QString(), QString(), QString(), QString(), QString(), QStringLiteral("店舗名が未入力です。"), "EditName", false, 0},
        ShopEditCase{"Host", QStringLiteral("A"), QString(), QString(), QString(), QString(), QStringLiteral("楽天Gold FTP設定のホスト名が未入力です。"), "EditFtpHost", true, 0},
        ShopEditCase{"Port", QStringLiteral("A"), QStringLiteral("h"), QString(), QString(), QString(), QStringLiteral("楽天Gold FTP設定のポート番号が未入力です。"), "EditFtpPort", true, 0},
        ShopEditCase{"User", QStringLiteral("A"), QStringLiteral("h"), QStringLiteral("21"), QString(), QStringLiteral("p"), QStringLiteral("楽天Gold FTP設定のユーザー名が未入力です。"), "EditFtpUser", true, 0},
        ShopEditCase{"Password", QStringLiteral("A"), QStringLiteral("h"), QStringLiteral("21"), QStringLiteral("u"), QString(), QStringLiteral("楽天Gold FTP設定のパスワードが未入力です。"), "EditFtpPassword", true, 0},
        ShopEditCase{"BlankNameIsNotEmpty", QStringLiteral(" "), QStringLiteral("h"), QStringLiteral("21"), QStringLiteral("u"), QStringLiteral("p"), QString(), "", false, 21}),
    [](const testing::TestParamInfo<ShopEditCase> &info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------------
// Main window

TEST_F(PelmoraWindowTest, FirstStartCreatesTheDatabaseAndLeavesTheTimerStopped)
{
    // No Connect beforehand: first start must create the database file and its folder.
    PelmoraUi::TFormMain &form = OpenMain();
    EXPECT_TRUE(form.Connected());
    EXPECT_TRUE(QFile::exists(DatabaseFile()));
    EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();
    EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("データベースに接続しました。"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Pelmora"));
    EXPECT_EQ(form.PageControl1->currentIndex(), 0);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(form.ActionTimerStart->isEnabled());
    EXPECT_FALSE(form.ActionTimerStop->isEnabled());
    EXPECT_TRUE(form.ActionConfigShopEdit->isEnabled());
    EXPECT_TRUE(form.ActionConfigSystemEdit->isEnabled());
    EXPECT_TRUE(form.FrameBanner1->ActionTimerUpload->isEnabled());
    EXPECT_TRUE(form.FrameKeywordSearchCondition1->ActionSearchConditionInsert->isEnabled());
    // isVisibleTo(&form) checks the panel's own state while the window itself is not shown.
    EXPECT_FALSE(Child<QWidget>(&form, "PanelSearching")->isVisibleTo(&form));
}

TEST_F(PelmoraWindowTest, StartTimerSettingStartsTheTimerWithItsInterval)
{
    Connect();
    WriteSettings([](TSystemSettings &s) {
        s.StartTimer = true;
        // The interval is in minutes: 3 × 60 × 1000 gives the 180000 ms timer interval checked
        // below.
        s.TimerInterval = 3;
    });
    // A new data module is built after the settings are written. The window connects it when
    // opened, so it reads the stored settings at start-up.
    FDataModule = std::make_unique<UnitDM::TDataModule1>(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
    PelmoraUi::TFormMain &form = OpenMain();
    EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("データベースに接続しました。"));
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer1->interval(), 180000);
    EXPECT_FALSE(form.ActionTimerStart->isEnabled());
    EXPECT_TRUE(form.ActionTimerStop->isEnabled());
    // While the timer runs, configuration and the manual banner and keyword commands are off. Only
    // the search stop stays on.
    EXPECT_FALSE(form.ActionConfigShopEdit->isEnabled());
    EXPECT_FALSE(form.ActionConfigSystemEdit->isEnabled());
    EXPECT_FALSE(form.FrameBanner1->ActionTimerUpload->isEnabled());
    EXPECT_FALSE(form.FrameKeywordSearchCondition1->ActionSearchConditionInsert->isEnabled());
    EXPECT_TRUE(form.FrameKeywordSearchCondition1->ActionSearchStop->isEnabled());

    // Stopping turns every command back to its idle state.
    form.ActionTimerStop->trigger();
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(form.ActionTimerStart->isEnabled());
    EXPECT_FALSE(form.ActionTimerStop->isEnabled());
    EXPECT_TRUE(form.FrameBanner1->ActionTimerUpload->isEnabled());
    EXPECT_TRUE(form.FrameKeywordSearchCondition1->ActionSearchConditionInsert->isEnabled());
    EXPECT_FALSE(form.FrameKeywordSearchCondition1->ActionSearchStop->isEnabled());
}

TEST_F(PelmoraWindowTest, DatabaseThatCannotBeOpenedIsShownAndTheWindowCloses)
{
    // A file where the database's folder should be.
    QFile blocker(FDir.filePath(QStringLiteral("data")));
    // A file named data takes the place of the folder, so the database path under it cannot be
    // created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FForm = std::make_unique<PelmoraUi::TFormMain>(*FDataModule);
    FForm->SetDatabaseFileName(DatabaseFile());
    // Shown before start-up, so the window being hidden afterwards shows it closed itself after
    // the failure.
    FForm->show();
    FForm->ApplicationFirstIdle();
    // Exactly one warning, and no second one from the tick below.
    EXPECT_FALSE(FForm->Connected());
    ASSERT_EQ(FMessages.Messages.size(), 1u);
    EXPECT_EQ(FMessages.Messages[0].Kind, QStringLiteral("warning"));
    EXPECT_FALSE(FForm->isVisible());
    // A tick of a window without database does nothing.
    FForm->Timer1Timer();
    EXPECT_EQ(FMessages.Messages.size(), 1u);
}

TEST_F(PelmoraWindowTest, LogIsNewestFirstWithTheTimeAndKeepsTheLast10000Lines)
{
    PelmoraUi::TFormMain &form = OpenMain();
    // Each line is prefixed with the clock's time in brackets. The newest line comes first.
    form.AddLog(QStringLiteral("一"));
    FClock.Time = TDateTime::EncodeDateTime(2024, 5, 10, 8, 6, 7);
    form.AddLog(QStringLiteral("二"));
    EXPECT_EQ(form.LogLines(), QStringList({QStringLiteral("[2024/05/10 08:06:07]二"), QStringLiteral("[2024/05/10 08:05:00]一")}));
    // A server's reply with line breaks and control characters stays one line.
    form.AddLog(QStringLiteral("550 no\r\nsuch\x1b[2J"));
    EXPECT_EQ(form.LogLines().size(), 3);
    EXPECT_EQ(form.LogLines()[0], QStringLiteral("[2024/05/10 08:06:07]550 no??such?[2J"));
    // The three lines already logged plus MaxLogLines more. Only the newest MaxLogLines survive,
    // so the three earlier ones are dropped.
    for (int i = 0; i < PelmoraUi::TFormMain::MaxLogLines; ++i)
        form.AddLog(QString::number(i));
    const QStringList lines = form.LogLines();
    ASSERT_EQ(lines.size(), PelmoraUi::TFormMain::MaxLogLines);
    // Number i is logged after number i-1, so the newest line holds MaxLogLines - 1 and the oldest
    // kept line holds 0.
    EXPECT_EQ(lines.first(), QStringLiteral("[2024/05/10 08:06:07]%1").arg(PelmoraUi::TFormMain::MaxLogLines - 1));
    EXPECT_EQ(lines.last(), QStringLiteral("[2024/05/10 08:06:07]0"));
}

TEST_F(PelmoraWindowTest, MinimisingWithoutTheTraySettingKeepsTheWindow)
{
    PelmoraUi::TFormMain &form = OpenMain();
    form.show();
    // With the tray setting left at its fresh-database value, minimising keeps the window visible.
    form.ApplicationEvents1Minimize();
    EXPECT_TRUE(form.isVisible());
    // HideToTray hides the window directly, whatever the setting says.
    form.HideToTray();
    EXPECT_FALSE(form.isVisible());
    form.ApplicationEvents1Restore();
    EXPECT_TRUE(form.isVisible());
}

// Activation reason sent by the tray icon, and whether it should bring the window back.
struct TrayCase
{
    const char *Name;
    QSystemTrayIcon::ActivationReason Reason;
    bool Restores;
};

// Parameterised over the activation reasons instantiated below.
class TrayActivationTest : public PelmoraWindowTest, public testing::WithParamInterface<TrayCase>
{
};

// The icon is left alone inside its own event; a click restores the window afterwards.
TEST_P(TrayActivationTest, OnlyAClickRestoresAndOnlyAfterTheIconsEvent)
{
    PelmoraUi::TFormMain &form = OpenMain();
    form.show();
    form.HideToTray();
    // Emitting the icon's signal directly stands in for the user acting on the tray icon.
    emit form.TrayIcon1->activated(GetParam().Reason);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.TrayIcon1->isVisible());
    // The restore is queued and runs only once events are processed. Then the window shows and the
    // icon hides.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.isVisible(), GetParam().Restores);
    EXPECT_EQ(form.TrayIcon1->isVisible(), !GetParam().Restores);
}

// Only Trigger and DoubleClick restore. Context, MiddleClick and Unknown leave the window in the
// tray.
INSTANTIATE_TEST_SUITE_P(Reasons, TrayActivationTest,
                         testing::Values(TrayCase{"Click", QSystemTrayIcon::Trigger, true},
                                         TrayCase{"DoubleClick", QSystemTrayIcon::DoubleClick, true},
                                         TrayCase{"RightClick", QSystemTrayIcon::Context, false},
                                         TrayCase{"MiddleClick", QSystemTrayIcon::MiddleClick, false},
                                         TrayCase{"Unknown", QSystemTrayIcon::Unknown, false}),
                         [](const testing::TestParamInfo<TrayCase> &info) { return std::string(info.param.Name); });

TEST_F(PelmoraWindowTest, HelpMenuWithoutAddressesHoldsHelpAndASeparator)
{
    QMenu menu;
    // Empty product and mailing-list addresses add no entries for them.
    PelmoraUi::AddMenuTo(&menu, QString(), QString());
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("ヘルプ(&H)"));
    EXPECT_TRUE(menu.actions()[1]->isSeparator());
    QMenu full;
    // With both addresses set, their two entries follow the help entry and the separator, at
    // positions 2 and 3.
    PelmoraUi::AddMenuTo(&full, QStringLiteral("http://127.0.0.1/p"), QStringLiteral("http://127.0.0.1/m"));
    ASSERT_EQ(full.actions().size(), 4);
    EXPECT_EQ(full.actions()[2]->text(), QStringLiteral("製品ページ(&P)"));
    EXPECT_EQ(full.actions()[3]->text(), QStringLiteral("バージョンアップお知らせメールマガジン(&M)"));
    // Triggering the mailing-list entry opens its address through the desktop port and nothing
    // else.
    full.actions()[3]->trigger();
    EXPECT_EQ(FDesktop.Opened, QStringList{QStringLiteral("http://127.0.0.1/m")});
}

// ---------------------------------------------------------------------------------------------
// The timer cycle end to end: banner pages, the keyword search and the shop-plaza pages against
// the local HTTP and FTP servers and a fresh database.

class TimerCycleTest : public PelmoraWindowTest
{
protected:
    // The search and blog base URLs are global settings that the tests point at the local server.
    // They are saved here and restored after each test.
    void SetUp() override
    {
        PelmoraWindowTest::SetUp();
        FOldSearch = GetSearchBaseUrl();
        FOldBlog = GetShopBlogBaseUrl();
    }
    void TearDown() override
    {
        // The window is torn down before the URLs are restored, so nothing running reads them
        // mid-change.
        PelmoraWindowTest::TearDown();
        SetSearchBaseUrl(FOldSearch);
        SetShopBlogBaseUrl(FOldBlog);
    }
    QString FOldSearch, FOldBlog;
};

TEST_F(TimerCycleTest, JobsRunInOrderWhenDueAndOnlyOnceADay)
{
    // FTP server with the folders the seeded banner page and plaza page upload into.
    TestServers::FtpTestServer ftp;
    RONDEL_REQUIRE_FTP_SERVER(ftp);
    ASSERT_TRUE(QDir().mkpath(ftp.Path(QStringLiteral("banner"))));
    ASSERT_TRUE(QDir().mkpath(ftp.Path(QStringLiteral("plaza"))));
    // HTTP fixture server: any search URL returns a saved result page, and the shop's feed path
    // returns a saved feed.
    TestServers::THttpFixtureServer http(QStringLiteral(RONDEL_FIXTURES_DIR "/pelmora/http"));
    const QJsonObject routes{
        {QStringLiteral("/search/mall/*"),
         QJsonArray{TestServers::THttpFixtureServer::Answer(QStringLiteral("search_page1.html"), QStringLiteral("utf-8"),
                                                            QStringLiteral("text/html; charset=UTF-8"))}},
        {QStringLiteral("/myshop/rss"),
         QJsonArray{TestServers::THttpFixtureServer::Answer(QStringLiteral("feed.rdf"), QStringLiteral("utf-8"),
                                                            QStringLiteral("application/xml"))}}};
    START_HTTP_FIXTURE_SERVER(http, (QJsonObject{{QStringLiteral("routes"), routes}}));
    // Both base URLs now point at the fixture server.
    SetSearchBaseUrl(http.BaseUrl());
    SetShopBlogBaseUrl(http.BaseUrl());

    Connect();
    // A shop that uses the FTP server's credentials, with mode 1 and -1 for a new row.
    TShop shop = TShop::New(QStringLiteral("A店"), ftp.Host(), ftp.User(), ftp.Password(), ftp.Port(), 1, -1);
    shop.RakutenUrl = QStringLiteral("myshop");
    const int shopId = SaveShop(Query(), shop);
    TShopPage page = TShopPage::Default(shopId);
    page.Name = QStringLiteral("トップ");
    page.Dir = QStringLiteral("/banner");
    page.FileName = QStringLiteral("top.html");
    // The page template. The banner's HTML replaces the <#BANNER> marker on upload.
    page.Template = QStringLiteral("<p><#BANNER></p>");
    const int pageId = SaveShopPage(Query(), page);
    // The banner's period spans the clock's time, so the page counts as changed and is uploaded at
    // the first tick.
    const int bannerId = SaveBanner(Query(), TBanner::New(QStringLiteral("セール"), 1, TDateTime::EncodeDateTime(2024, 5, 1, 0, 0, 0),
                                                          TDateTime::EncodeDateTime(2024, 6, 1, 0, 0, 0), QStringLiteral("<b>セール</b>"), -1));
    SaveShopPagesBanners(Connection(), bannerId, {pageId});
    // One keyword with one result page to fetch.
    TKeywordSearchCondition condition = TKeywordSearchCondition::GetDefault();
    condition.SetKeyword(QStringLiteral("りんご"));
    condition.SetPageCount(1);
    TKeywordSearchConditionRepository::Save(Query(), condition);
    TShopPlaza plaza = TShopPlaza::Default();
    plaza.ShopId = shopId;
    plaza.Dir = QStringLiteral("/plaza");
    plaza.FileName = QStringLiteral("index.html");
    SaveShopPlaza(Query(), plaza);
    // The timer starts on opening, and both daily jobs are due from hour 9.
    WriteSettings([](TSystemSettings &s) {
        s.StartTimer = true;
        s.TimerInterval = 10;
        s.KeywordSearchHour = 9;
        s.RakutenShopPlazaHour = 9;
    });
    FDataModule = std::make_unique<UnitDM::TDataModule1>(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
    PelmoraUi::TFormMain &form = OpenMain();
    ASSERT_TRUE(form.Timer1->isActive());
    // Counts the rows of a table through the module's shared query and closes it again, so later
    // queries start clean.
    auto count = [this](const QString &table) {
        Query().SetSQL(QStringLiteral("select count(*) as N from ") + table);
        Query().Open();
        const int n = Query().AsInteger(QStringLiteral("N"));
        Query().Close();
        return n;
    };

    // 08:05: only the changed banner page; no search began, so the tab shown stays.
    FClock.Time = TDateTime::EncodeDateTime(2024, 5, 10, 8, 5, 0);
    // Tab 1 is set in front, so a search, which brings the log tab forward, would show up as a
    // changed tab.
    form.PageControl1->setCurrentIndex(1);
    Tick(form);
    EXPECT_EQ(form.PageControl1->currentIndex(), 1);
    EXPECT_EQ(form.LogLines(), QStringList{QStringLiteral("[2024/05/10 08:05:00][A店][トップ]バナーページをアップロードしました。")});
    // The uploaded page holds the banner's markup in place of the marker.
    EXPECT_TRUE(ReadText(ftp.Path(QStringLiteral("banner/top.html"))).contains(QStringLiteral("<p><b>"))); // Shift_JIS page
    EXPECT_EQ(count(QStringLiteral("KEYWORD_SEARCH_TIMES")), 0);
    EXPECT_FALSE(QFile::exists(ftp.Path(QStringLiteral("plaza/index.html"))));
    // Neither hour-9 job is due at 08:05, so the HTTP server saw no request.
    EXPECT_TRUE(http.Requests().isEmpty());

    // 09:00: the search, then the shop-plaza pages; the banners are unchanged.
    FClock.Time = TDateTime::EncodeDateTime(2024, 5, 10, 9, 0, 0);
    Tick(form);
    const QStringList lines = form.LogLines();
    // Newest first: lines[2] is the 08:05 banner upload, lines[1] the search and lines[0] the
    // plaza upload. So the search ran before the plaza step.
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    // The middle bracketed field of the search line varies, so only its start and end are matched.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[2024/05/10 09:00:00][")) && lines[1].endsWith(QStringLiteral("][りんご]キーワード検索を実行しました。")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("[2024/05/10 09:00:00][A店]店長の部屋ページをアップロードしました。(/plaza/index.html)"));
    EXPECT_EQ(count(QStringLiteral("KEYWORD_SEARCH_TIMES")), 1);
    EXPECT_GT(count(QStringLiteral("KEYWORD_SEARCH_ITEMS")), 0);
    EXPECT_TRUE(QFile::exists(ftp.Path(QStringLiteral("plaza/index.html"))));
    // The plaza run's time is stored. This keeps it to once a day.
    EXPECT_EQ(ReadSystemSettings(Query()).RakutenShopPlazaLastUpload, FClock.Time);
    EXPECT_EQ(form.PageControl1->currentIndex(), 0);
    // The timer still runs: the manual actions stay off after the runs.
    EXPECT_FALSE(form.FrameKeywordSearchCondition1->ActionSearchStartAll->isEnabled());
    EXPECT_FALSE(form.FrameKeywordSearchCondition1->ActionSearchConditionInsert->isEnabled());
    EXPECT_FALSE(form.FrameBanner1->ActionTimerUpload->isEnabled());
    EXPECT_FALSE(form.ActionTimerStart->isEnabled());
    EXPECT_TRUE(form.ActionTimerStop->isEnabled());
    EXPECT_FALSE(form.TickRunning());
    EXPECT_FALSE(Child<QWidget>(&form, "PanelSearching")->isVisibleTo(&form));
    EXPECT_FALSE(Child<QWidget>(&form, "PanelShopPlaza")->isVisibleTo(&form));

    // 09:10: nothing is due.
    const qsizetype requests = http.Requests().size();
    FClock.Time = TDateTime::EncodeDateTime(2024, 5, 10, 9, 10, 0);
    // Still hour 9, but both jobs have run today. No log line, HTTP request or search row is
    // added.
    Tick(form);
    EXPECT_EQ(form.LogLines().size(), 3);
    EXPECT_EQ(http.Requests().size(), requests);
    EXPECT_EQ(count(QStringLiteral("KEYWORD_SEARCH_TIMES")), 1);
    EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();

    // Stopped, the manual actions come back.
    form.ActionTimerStopExecute();
    EXPECT_TRUE(form.FrameKeywordSearchCondition1->ActionSearchStartAll->isEnabled());
    EXPECT_TRUE(form.FrameBanner1->ActionTimerUpload->isEnabled());
}

// A shop whose one page shows a current banner and whose FTP port is closed: every tick tries
// the page and logs its failure.
void AddFailingBannerPage(Db::TConnection &connection, Db::TQuery &query, quint16 port = 1)
{
    // Port 1 by default, where nothing listens, so each transfer fails quickly. Callers pass a
    // silent listener's port to keep it hanging.
    TShop shop = TShop::New(QStringLiteral("A店"), QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), port, 1, -1);
    const int shopId = SaveShop(query, shop);
    TShopPage page = TShopPage::Default(shopId);
    page.Name = QStringLiteral("P");
    // No folder is set on the page, so it keeps the default from TShopPage::Default.
    page.FileName = QStringLiteral("p.html");
    const int pageId = SaveShopPage(query, page);
    const int bannerId = SaveBanner(query, TBanner::New(QStringLiteral("b"), 1, TDateTime::EncodeDateTime(2024, 5, 1, 0, 0, 0),
                                                        TDateTime::EncodeDateTime(2024, 6, 1, 0, 0, 0), QStringLiteral("b"), -1));
    // Links the banner to the page, which makes the page due for upload.
    SaveShopPagesBanners(connection, bannerId, {pageId});
}

// The start of the page-failure line, with shop, page and error tag. The rest is the transfer's
// own error text, which varies, so tests match this prefix only.
const QString kPageFailure = QStringLiteral("[2024/05/10 08:05:00][A店][P][バナーエラー]");

TEST_F(PelmoraWindowTest, TickWhileAModalWindowIsOpenIsLoggedAndTheWorkRunsAtTheNextTick)
{
    PelmoraUi::TFormMain &form = OpenMain();
    AddFailingBannerPage(Connection(), Query());
    // Any visible modal window makes a tick defer its work.
    QDialog modal;
    modal.setModal(true);
    modal.show();
    Tick(form);
    Tick(form);
    // Two ticks give two identical deferral lines and no upload attempt.
    EXPECT_EQ(form.LogLines(), QStringList(2, QStringLiteral("[2024/05/10 08:05:00]ダイアログが開いているため、タイマー処理を次回に延期しました。")));
    modal.hide();
    // Without the modal window the tick runs: the transfer to a closed port is logged.
    Tick(form);
    // The third line is the failed upload. FMessages stays empty because timer failures go only to
    // the log.
    ASSERT_EQ(form.LogLines().size(), 3);
    EXPECT_TRUE(form.LogLines()[0].startsWith(kPageFailure)) << form.LogLines()[0].toStdString();
    EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();
}

TEST_F(PelmoraWindowTest, TimerRunErrorsAreLoggedWithoutABoxAndTheNextTickRuns)
{
    PelmoraUi::TFormMain &form = OpenMain();
    AddFailingBannerPage(Connection(), Query());
    // A file where the temporary folder should be: no folder can be made in it.
    QTemporaryFile notAFolder;
    // Opening the temporary file creates it, so its path names a file where a folder is needed.
    ASSERT_TRUE(notAFolder.open());
    // TMPDIR set while a step should fail.
    std::optional<TestFiles::TScopedEnv> tmp;
    // One failure: how to cause it, how to undo it, and the log lines it must add.
    struct Case
    {
        const char *Name;
        std::function<void()> Break, Mend;
        QStringList Lines;
    };
    const Case cases[] = {
        {"WorkingFolderCannotBeMade", [&] { tmp.emplace("TMPDIR", notAFolder.fileName()); }, [&] { tmp.reset(); },
         // The day's shop-plaza run is due as well: its worker's error is logged too.
         {QStringLiteral("[2024/05/10 08:05:00][A店][バナーエラー]一時フォルダーを作成できません。"),
          QStringLiteral("[2024/05/10 08:05:00][店長の部屋ページエラー]一時フォルダーを作成できません。")}},
        {"SettingsRowMissing",
         [&] {
             // The settings row is deleted inside a transaction, so the rollback in Mend restores
             // it.
             Connection().StartTransaction();
             Connection().ExecSQL(QStringLiteral("delete from SYSTEM"));
         },
         [&] { Connection().Rollback(); }, {QStringLiteral("[2024/05/10 08:05:00]システム情報が見つかりませんでした。")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case breaks one thing, ticks, and checks that the error was logged with no box and
        // no modal window left open.
        c.Break();
        Tick(form);
        for (const QString &line : c.Lines)
            EXPECT_TRUE(form.LogLines().contains(line)) << form.LogLines().join(u'\n').toStdString();
        EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();
        EXPECT_FALSE(QApplication::activeModalWidget());
        // After mending, the next tick runs normally: its newest line is the closed-port page
        // failure.
        c.Mend();
        Tick(form);
        EXPECT_TRUE(form.LogLines()[0].startsWith(kPageFailure)) << form.LogLines()[0].toStdString();
        EXPECT_FALSE(form.TickRunning());
    }
}

TEST_F(PelmoraWindowTest, BannerUploadToASilentServerLeavesTheWindowWorkingAndStops)
{
    // A listener that accepts connections but never sends the FTP greeting, so the transfer hangs
    // until stopped.
    TestServers::TSilentListener server;
    ASSERT_NE(server.Port(), 0);
    PelmoraUi::TFormMain &form = OpenMain();
    AddFailingBannerPage(Connection(), Query(), server.Port());
    form.PageControl1->setCurrentIndex(1);
    PelmoraUi::TFrameBanner *frame = form.FrameBanner1;
    // The manual upload starts on a worker and returns at once.
    frame->ActionTimerUpload->trigger();
    // The command returns at once; the transfer waits for the server's greeting on the worker.
    ASSERT_TRUE(frame->Uploading());
    EXPECT_FALSE(frame->ActionTimerUpload->isEnabled());
    EXPECT_EQ(form.PageControl1->currentIndex(), 0); // the log with the progress
    bool handled = false;
    // The single-shot can fire only while the event loop runs. Its firing within 3 s shows the
    // window is not blocked by the waiting transfer.
    QTimer::singleShot(100, &form, [&handled] { handled = true; });
    EXPECT_TRUE(TestWidgets::WaitUntil([&] { return handled; }, 3000));
    EXPECT_TRUE(frame->Uploading());
    // The panel shows with the first progress, after the worker has read the pages.
    EXPECT_TRUE(TestWidgets::WaitUntil(
        [&form] { return Child<QWidget>(&form, "PanelBannerUpload")->isVisibleTo(&form); }, 5000));

    // "中止" ends the transfer long before the connection would time out (10 s).
    Child<QToolButton>(&form, "ButtonBannerUploadStop")->click();
    EXPECT_TRUE(TestWidgets::WaitUntil([&] { return !frame->Uploading(); }, 5000));
    // Waits for the worker to finish before the window's state is checked.
    frame->WaitForUpload();
    EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();
    EXPECT_TRUE(form.LogLines().isEmpty()) << form.LogLines().join(u'\n').toStdString();
    EXPECT_TRUE(frame->ActionTimerUpload->isEnabled());
    // A stopped upload logs nothing, shows no box, turns its command back on and hides its panel.
    EXPECT_FALSE(Child<QWidget>(&form, "PanelBannerUpload")->isVisibleTo(&form));
    // The stopped page still counts as changed.
    EXPECT_TRUE(GetShopsWithNewBanners(Query(), FClock.Time).size() == 1);
}

// The tick starts the cycle and returns; the window handles its events meanwhile; closing it
// stops the running job and starts no further one.
TEST_F(PelmoraWindowTest, TickReturnsAtOnceAndClosingTheWindowStopsItsCycle)
{
    // A silent listener keeps the cycle's banner step running while the window's behaviour is
    // checked.
    TestServers::TSilentListener server;
    ASSERT_NE(server.Port(), 0);
    PelmoraUi::TFormMain &form = OpenMain();
    AddFailingBannerPage(Connection(), Query(), server.Port());
    // Counts finished keyword-search steps. None may run, because closing ends the cycle during
    // the banner step.
    int searchRuns = 0;
    QObject::connect(form.FrameKeywordSearchCondition1, &PelmoraUi::TFrameKeywordSearchCondition::RunEnded,
                     [&searchRuns] { ++searchRuns; });
    form.show();
    // The tick starts the cycle with the banner step and returns while that step is still
    // uploading.
    form.Timer1Timer();
    ASSERT_TRUE(form.TickRunning());
    EXPECT_TRUE(form.FrameBanner1->Uploading());
    bool handled = false;
    // The window keeps handling events while the cycle runs.
    QTimer::singleShot(100, &form, [&handled] { handled = true; });
    EXPECT_TRUE(TestWidgets::WaitUntil([&handled] { return handled; }, 3000));
    EXPECT_TRUE(form.TickRunning());
    // A tick while the cycle runs is dropped.
    form.Timer1Timer();
    // The dropped second tick adds no log line and no deferral message.
    EXPECT_TRUE(form.LogLines().isEmpty()) << form.LogLines().join(u'\n').toStdString();

    // Closing stops the upload at once. The cycle then ends without starting its keyword step.
    form.close();
    EXPECT_FALSE(form.FrameBanner1->Uploading());
    EXPECT_TRUE(TestWidgets::WaitUntil([&form] { return !form.TickRunning(); }, 5000));
    // The keyword step never started.
    QCoreApplication::processEvents();
    // Any queued end-of-search signal would have been delivered by the processEvents above. The
    // count stays 0.
    EXPECT_EQ(searchRuns, 0);
    // No worker thread of any kind is left running after the close.
    EXPECT_EQ(Worker::TWorkerThread::RunningCount(), 0);
    EXPECT_TRUE(form.LogLines().isEmpty()) << form.LogLines().join(u'\n').toStdString();
    EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();
}

// ---------------------------------------------------------------------------------------------
// タイマー停止 while a tick's cycle runs: the running step ends as it would, no later step of that
// cycle starts, and the window is stopped.

// Checks the window's timer state and the commands that follow it.
void ExpectTimerRunning(PelmoraUi::TFormMain &form, bool running)
{
    // Timer state and the commands tied to it: start and configuration are on only when the timer
    // is stopped, and stop only when it runs.
    EXPECT_EQ(form.Timer1->isActive(), running);
    EXPECT_EQ(form.ActionTimerStart->isEnabled(), !running);
    EXPECT_EQ(form.ActionTimerStop->isEnabled(), running);
    EXPECT_EQ(form.ActionConfigShopEdit->isEnabled(), !running);
    EXPECT_EQ(form.ActionConfigSystemEdit->isEnabled(), !running);
}

// Counts the keyword-search and shop-plaza steps that ran.
struct TStepRuns
{
    // Each RunEnded signal adds one to its counter. The form must exist for the object's lifetime.
    explicit TStepRuns(PelmoraUi::TFormMain &form)
    {
        QObject::connect(form.FrameKeywordSearchCondition1, &PelmoraUi::TFrameKeywordSearchCondition::RunEnded,
                         [this] { ++Search; });
        QObject::connect(form.FrameShopPlaza1, &PelmoraUi::TFrameShopPlaza::RunEnded, [this] { ++Plaza; });
    }
    int Search = 0;
    int Plaza = 0;
};

// True once the tick's cycle has ended and no worker thread is running anywhere. Waits up to 10 s.
bool CycleAndWorkersEnded(PelmoraUi::TFormMain &form)
{
    return TestWidgets::WaitUntil([&form] { return !form.TickRunning() && Worker::TWorkerThread::RunningCount() == 0; },
                                  10000);
}

// ---------------------------------------------------------------------------------------------
// A tab job whose start throws ends its cycle step as failed: what it threw reaches the timer log
// once, without a box, whether it is a standard exception or not, and the later steps run.

// A main window whose banner step starts its job with Start in place of the banner upload.
class TBannerStartForm : public PelmoraUi::TFormMain
{
public:
    // Start replaces the banner step's job start. The rest of the window is the normal main
    // window.
    TBannerStartForm(UnitDM::TDataModule1 &DM, std::function<bool()> Start) : TFormMain(DM), FStart(std::move(Start)) {}

protected:
    // Takes the normal step list and replaces step 0, the banner step, with a frame step on the
    // banner frame that calls Start.
    QList<TJobCycle::TStep> TimerSteps(int SearchHour, int PlazaHour) override
    {
        QList<TJobCycle::TStep> steps = TFormMain::TimerSteps(SearchHour, PlazaHour);
        steps[0] = FrameStep(FrameBanner1, FStart);
        return steps;
    }

private:
    std::function<bool()> FStart;
};

// A start function that throws, and the text expected in the log after the time prefix.
struct StartFailureCase
{
    const char *Name;
    std::function<bool()> Start;
    QString Line; // the log line after the time
};

// Makes gtest print only the case name.
void PrintTo(const StartFailureCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Parameterised over the throwing starts instantiated below.
class StartFailureTest : public PelmoraWindowTest, public testing::WithParamInterface<StartFailureCase>
{};

TEST_P(StartFailureTest, IsLoggedAndTheLaterStepsRun)
{
    // Built directly because OpenMain makes a plain TFormMain. The next lines repeat its steps.
    FForm = std::make_unique<TBannerStartForm>(*FDataModule, GetParam().Start);
    FForm->SetDatabaseFileName(DatabaseFile());
    FForm->FrameKeywordSearchCondition1->Sleeper = [](int) {};
    FForm->ApplicationFirstIdle();
    PelmoraUi::TFormMain &form = *FForm;
    ASSERT_TRUE(form.Connected());
    TStepRuns runs(form);
    // Every line carries the fixed clock time, since the clock does not move in this test.
    const QString line = QStringLiteral("[2024/05/10 08:05:00]") + GetParam().Line;
    Tick(form);
    ASSERT_TRUE(CycleAndWorkersEnded(form));
    // Delivers queued RunEnded signals before the counters are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.LogLines(), QStringList{line});
    EXPECT_EQ(runs.Search, 1);
    // The failed banner step does not stop the cycle: search and plaza each ran once.
    EXPECT_EQ(runs.Plaza, 1);
    // The next tick runs and fails alike.
    Tick(form);
    ASSERT_TRUE(CycleAndWorkersEnded(form));
    QCoreApplication::processEvents();
    // A second tick logs the same single line again, so a failed start does not block later ticks.
    EXPECT_EQ(form.LogLines(), QStringList(2, line));
    EXPECT_EQ(runs.Search, 2);
    EXPECT_EQ(runs.Plaza, 2);
    EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();
}

// A thrown int is logged with the generic unknown-error text. A thrown Exception is logged with
// its own message, its trailing line break trimmed rather than turned into question marks.
INSTANTIATE_TEST_SUITE_P(
    Window, StartFailureTest,
    testing::Values(StartFailureCase{"NoStandardException", []() -> bool { throw 42; },
                                     QStringLiteral("不明なエラーが発生しました。")},
                    StartFailureCase{"StandardException",
                                     []() -> bool { throw Exception(QStringLiteral("バナーを送れません。\r\n")); },
                                     QStringLiteral("バナーを送れません。")}),
    [](const testing::TestParamInfo<StartFailureCase> &info) { return std::string(info.param.Name); });

struct TimerStopCase
{
    const char *Name;
    // Selects whether the timer is started again before the stuck upload is stopped.
    bool StartAgain; // タイマー開始 again while the stopped cycle's upload still runs
};

// Makes gtest print only the case name.
void PrintTo(const TimerStopCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Parameterised over the two cases instantiated below.
class TimerStopTest : public PelmoraWindowTest, public testing::WithParamInterface<TimerStopCase>
{};

TEST_P(TimerStopTest, RunningBannerUploadEndsAndNoLaterStepStarts)
{
    const bool startAgain = GetParam().StartAgain;
    // The silent listener keeps the banner step's upload running until its stop button is clicked.
    TestServers::TSilentListener server;
    ASSERT_NE(server.Port(), 0);
    PelmoraUi::TFormMain &form = OpenMain();
    AddFailingBannerPage(Connection(), Query(), server.Port());
    TStepRuns runs(form);
    PelmoraUi::TFrameBanner *banner = form.FrameBanner1;
    QToolButton *bannerStop = Child<QToolButton>(&form, "ButtonBannerUploadStop");
    form.show();
    form.ActionTimerStart->trigger();
    // Ticks at once rather than waiting out the interval. The cycle begins with the banner upload.
    form.Timer1Timer();
    ASSERT_TRUE(banner->Uploading());

    // Stopping the timer does not stop the running upload. It only marks the cycle so that no
    // later step starts.
    form.ActionTimerStop->trigger();
    // The upload goes on, its commands off, in a stopped window.
    ExpectTimerRunning(form, false);
    EXPECT_TRUE(banner->Uploading());
    EXPECT_TRUE(form.TickRunning());
    // The upload command stays off while its transfer runs. The idle keyword frame's insert
    // command comes back.
    EXPECT_FALSE(banner->ActionTimerUpload->isEnabled());
    EXPECT_TRUE(form.FrameKeywordSearchCondition1->ActionSearchConditionInsert->isEnabled());
    if (startAgain) {
        // Restarting while the old cycle still uploads turns the timer commands on again.
        form.ActionTimerStart->trigger();
        ExpectTimerRunning(form, true);
        // A tick while the stopped cycle's upload runs starts no second cycle.
        form.Timer1Timer();
    }
    // Ending the upload ends the stopped cycle. Its search and plaza steps never start.
    bannerStop->click();
    ASSERT_TRUE(CycleAndWorkersEnded(form));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs.Search, 0);
    EXPECT_EQ(runs.Plaza, 0);
    ExpectTimerRunning(form, startAgain);
    // The manual commands come back only if the timer was left stopped.
    EXPECT_EQ(banner->ActionTimerUpload->isEnabled(), !startAgain);
    EXPECT_EQ(form.FrameKeywordSearchCondition1->ActionSearchConditionInsert->isEnabled(), !startAgain);

    // The next cycle runs whole.
    if (!startAgain)
        form.ActionTimerStart->trigger();
    // The next tick starts a fresh cycle that runs all three steps.
    ExpectTimerRunning(form, true);
    form.Timer1Timer();
    ASSERT_TRUE(banner->Uploading());
    bannerStop->click();
    ASSERT_TRUE(CycleAndWorkersEnded(form));
    // The second cycle's search and plaza each ran once.
    EXPECT_EQ(runs.Search, 1);
    EXPECT_EQ(runs.Plaza, 1);
    ExpectTimerRunning(form, true);
    EXPECT_TRUE(form.LogLines().isEmpty()) << form.LogLines().join(u'\n').toStdString();
    EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();
}

// The two cases: stopped, and stopped then started again.
INSTANTIATE_TEST_SUITE_P(Window, TimerStopTest,
                         testing::Values(TimerStopCase{"Stopped", false},
                                         TimerStopCase{"StoppedAndStartedAgain", true}),
                         [](const testing::TestParamInfo<TimerStopCase> &info) {
                             return std::string(info.param.Name);
                         });

// The cycle's keyword search goes on after タイマー停止; its 中止 still works and its other commands
// stay off until it ends; the shop-plaza step does not start.
TEST_F(TimerCycleTest, StopWhileTheKeywordSearchRunsLeavesTheSearchItsStopCommand)
{
    // Every search request is answered with an empty body.
    TestServers::THttpFixtureServer http(QStringLiteral(RONDEL_FIXTURES_DIR "/pelmora/http"));
    const QJsonObject routes{
        {QStringLiteral("/search/mall/*"), QJsonArray{TestServers::THttpFixtureServer::Body(QString())}}};
    START_HTTP_FIXTURE_SERVER(http, (QJsonObject{{QStringLiteral("routes"), routes}}));
    SetSearchBaseUrl(http.BaseUrl());
    Connect();
    TKeywordSearchCondition condition = TKeywordSearchCondition::GetDefault();
    condition.SetKeyword(QStringLiteral("りんご"));
    condition.SetPageCount(1);
    TKeywordSearchConditionRepository::Save(Query(), condition);
    FDataModule = std::make_unique<UnitDM::TDataModule1>(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
    PelmoraUi::TFormMain &form = OpenMain();
    PelmoraUi::TFrameKeywordSearchCondition *search = form.FrameKeywordSearchCondition1;
    // The search waits after its first empty answer until the test lets it go on.
    auto waiting = std::make_shared<std::atomic<int>>(0);
    // Shared pointers keep the flags alive for as long as the copy of Sleeper held by the frame
    // exists.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Counts each call and holds the search there until released, for at most 30 s.
    search->Sleeper = [waiting, release](int) {
        ++*waiting;
        const QDeadlineTimer deadline(30000);
        while (!*release && !deadline.hasExpired())
            QThread::msleep(5);
    };
    // Releases the sleeper when the test body ends, including after a failed ASSERT, so the search
    // does not hang for its full 30 s.
    struct TRelease
    {
        std::shared_ptr<std::atomic<bool>> Flag;
        ~TRelease() { *Flag = true; }
    } releaseAtEnd{release};
    TStepRuns runs(form);
    // The timer is started and ticked, and the test waits until the search sits in Sleeper.
    form.ActionTimerStart->trigger();
    form.Timer1Timer();
    ASSERT_TRUE(TestWidgets::WaitUntil([&waiting] { return *waiting > 0; }, 10000));

    // Stopping the timer leaves the running search to finish. Its stop command stays on and its
    // insert and start-all commands stay off.
    form.ActionTimerStop->trigger();
    ExpectTimerRunning(form, false);
    EXPECT_TRUE(search->Searching());
    EXPECT_TRUE(search->ActionSearchStop->isEnabled());
    EXPECT_FALSE(search->ActionSearchConditionInsert->isEnabled());
    EXPECT_FALSE(search->ActionSearchStartAll->isEnabled());
    // The stop is clicked while the search is still held in Sleeper, and only then is the search
    // released.
    Child<QToolButton>(&form, "ButtonSearchStop")->click();
    *release = true;
    ASSERT_TRUE(CycleAndWorkersEnded(form));
    QCoreApplication::processEvents();
    // The search step ended once. The plaza step never started because the timer was stopped.
    EXPECT_EQ(runs.Search, 1);
    EXPECT_EQ(runs.Plaza, 0);
    // The stopped search kept nothing.
    Query().SetSQL(QStringLiteral("select count(*) as N from KEYWORD_SEARCH_TIMES"));
    Query().Open();
    // A stopped search stores no run row.
    EXPECT_EQ(Query().AsInteger(QStringLiteral("N")), 0);
    Query().Close();
    ExpectTimerRunning(form, false);
    // Once the search has ended, start-all is back and stop is off.
    EXPECT_TRUE(search->ActionSearchStartAll->isEnabled());
    EXPECT_FALSE(search->ActionSearchStop->isEnabled());
    EXPECT_TRUE(FMessages.Messages.empty()) << FMessages.Last().toStdString();
}

// ---------------------------------------------------------------------------------------------
// Keyword tab: failures of its commands are shown.

class TestKeywordFrame : public PelmoraUi::TFrameKeywordSearchCondition
{
public:
    using TFrameKeywordSearchCondition::TFrameKeywordSearchCondition;
    // The keyword written into a condition in place of the edit dialog.
    QString Keyword;

protected:
    // Accepts without a dialog: sets Keyword and one page and returns true, so the insert command
    // goes on to save.
    bool EditCondition(TKeywordSearchCondition &Condition) override
    {
        Condition.SetKeyword(Keyword);
        Condition.SetPageCount(1);
        return true;
    }
};

// Declared ahead because the case's function takes the fixture by reference.
class KeywordFailureTest;

struct KeywordFailureCase
{
    // Case label, used for the generated test name.
    const char *Name;
    // Makes the command fail and runs it.
    std::function<void(KeywordFailureTest &, TestKeywordFrame &, const QString &Folder)> Run;
};

// Makes gtest print only the case name.
void PrintTo(const KeywordFailureCase &c, std::ostream *os) { *os << c.Name; }

// Makes the connection, query and file-dialog fake reachable from the case lambdas, which are not
// members.
class KeywordFailureTest : public PelmoraWindowTest, public testing::WithParamInterface<KeywordFailureCase>
{
public:
    using PelmoraWindowTest::Connection;
    using PelmoraWindowTest::Query;
    // Gives the cases access to the fixture's file-dialog fake, so they can set its answers.
    TestPorts::TFakeFileDialogs &FileDialogs() { return FFileDialogs; }
};

// Adds a database exception and a before-delete trigger that raises it, so every delete from the
// table fails. The names are fixed, so it is called once per database.
void RefuseDeletes(Db::TConnection &connection, const QString &table)
{
    connection.ExecSQL(QStringLiteral("create exception E_TEST_REFUSED 'refused by the test'"));
    connection.ExecSQL(QStringLiteral("create trigger T_TEST_REFUSE for %1 before delete as begin exception E_TEST_REFUSED; end").arg(table));
}

TEST_P(KeywordFailureTest, IsShownAsAWarning)
{
    Connect();
    TKeywordSearchCondition condition = TKeywordSearchCondition::GetDefault();
    condition.SetKeyword(QStringLiteral("りんご"));
    condition.SetPageCount(1);
    // The saved condition's id links the run row inserted below.
    const int id = TKeywordSearchConditionRepository::Save(Query(), condition);
    // One run row, so the result-time list has a row to select and delete.
    TKeywordSearchTimeRepository::Insert(Query(), TKeywordSearchTime(-1, id, FClock.Time));
    TestKeywordFrame frame(*FDataModule);
    // Init fills the lists from the database.
    frame.Init();
    // Selecting the condition loads its run times. The next check confirms the first run is
    // current.
    Child<QTableWidget>(&frame, "ListViewSearchCondition")->selectRow(0);
    ASSERT_EQ(Child<QTableWidget>(&frame, "ListViewResultTime")->currentRow(), 0);
    // Each case makes its command fail and then runs it on the selected rows.
    GetParam().Run(*this, frame, FDir.path());
    ASSERT_FALSE(FMessages.Messages.empty());
    EXPECT_EQ(FMessages.Messages.back().Kind, QStringLiteral("warning")) << FMessages.Last().toStdString();
    EXPECT_FALSE(FMessages.Last().isEmpty());
    // The last box is the warning. Any box before it must be a confirmation, which the delete
    // commands ask before deleting.
    for (size_t i = 0; i + 1 < FMessages.Messages.size(); ++i)
        EXPECT_EQ(FMessages.Messages[i].Kind, QStringLiteral("confirm")); // only the delete question before it
    // The failed command leaves no transaction open on the connection.
    EXPECT_FALSE(Connection().InTransaction());
}

// An over-long keyword is refused on insert. A CSV path in a missing folder cannot be saved.
// Deletes from either table are refused by the trigger.
INSTANTIATE_TEST_SUITE_P(
    Commands, KeywordFailureTest,
    testing::Values(
        KeywordFailureCase{"ConditionRefused",
                           [](KeywordFailureTest &, TestKeywordFrame &frame, const QString &) {
                               frame.Keyword = QString(1001, u'x'); // longer than the column
                               frame.ActionSearchConditionInsertExecute();
                           }},
        KeywordFailureCase{"CsvCannotBeSaved",
                           [](KeywordFailureTest &test, TestKeywordFrame &frame, const QString &folder) {
                               test.FileDialogs().Answers = {folder + QStringLiteral("/missing/x.csv")};
                               frame.ActionSearchResultSaveExecute();
                           }},
        KeywordFailureCase{"ConditionDeleteRefused",
                           [](KeywordFailureTest &test, TestKeywordFrame &frame, const QString &) {
                               RefuseDeletes(test.Connection(), QStringLiteral("KEYWORD_SEARCH_CONDITIONS"));
                               frame.ActionSearchConditionDeleteExecute();
                           }},
        KeywordFailureCase{"RunDeleteRefused",
                           [](KeywordFailureTest &test, TestKeywordFrame &frame, const QString &) {
                               RefuseDeletes(test.Connection(), QStringLiteral("KEYWORD_SEARCH_TIMES"));
                               frame.ActionResultTimeRemoveExecute();
                           }}),
    [](const testing::TestParamInfo<KeywordFailureCase> &info) { return std::string(info.param.Name); });

} // namespace
