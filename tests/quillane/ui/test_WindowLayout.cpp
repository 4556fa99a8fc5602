// Quillane's own windows as a person sees them: names, icons, Japanese standard texts, and every
// text shown whole at the windows' default sizes.

#include "UiTestSupport.h"
#include "quillane/project/widgets/FormConfigHtmlTemplate.h"
#include "quillane/project/widgets/FormConfigSettings.h"
#include "quillane/project/widgets/FormProductMaster.h"
#include "quillane/receive/widgets/FormEmlReceive.h"
#include "quillane/ui/Application.h"
#include "quillane/ui/FormAboutBox.h"
#include "quillane/ui/FormMakeAutoExecBatchFile.h"
#include "quillane/ui/FormTimerLog.h"
#include "tests/common/Child.h"
#include "tests/common/IconTheme.h"
#include "tests/common/LayoutCheck.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each test works on the base fixture's main window Form. The application setup runs once for the
// suite, before any test makes a window. Each test then switches to LayoutCheck's test font, so
// whether a text fits is judged with that one font.
class QuillaneLook : public UiTest::TMainWindowTest
{
protected:
    static void SetUpTestSuite() { QuillaneApp::SetUp(*qApp); }
    void SetUp() override { LayoutCheck::UseTestFont(); }
};

TEST_F(QuillaneLook, NamesReadAsTheProgramsTitle)
{
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("クイラーン"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("クイラーン"));
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("クイラーン"));

    // The file type registered from the general settings is named after the title.
    TFormConfigGeneral::TAssociationRequest seen;
    // The installed handler only copies the request into seen. Resetting it to nullptr afterwards
    // keeps the lambda, which refers to the local seen, from outliving this test.
    TFormConfigGeneral::SetAssociationHandler(
        [&seen](QWidget *, const TFormConfigGeneral::TAssociationRequest &r) { seen = r; });
    TFormConfigGeneral general;
    general.ButtonLinkSetCurrentUser->click();
    TFormConfigGeneral::SetAssociationHandler(nullptr);
    EXPECT_EQ(seen.FileTypeName, QStringLiteral("クイラーン ファイル"));
}

TEST_F(QuillaneLook, WindowsTrayAndAboutBoxShowTheProgramIcon)
{
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(Form->windowIcon().isNull());
    // With no parent, the about box is checked without being shown.
    TFormAboutBox about(nullptr);
    EXPECT_FALSE(about.windowIcon().isNull());
    const QLabel *icon = about.findChild<QLabel *>("ProgramIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());

    // The real tray (not the test's fake) carries the icon, so minimising never leaves an empty slot.
    TFormMain real(std::make_unique<UiTest::TFakeSteps>(), nullptr, ConfigPath());
    const auto *tray = real.findChild<QSystemTrayIcon *>("TrayIcon1");
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(tray->icon().isNull());
}

TEST_F(QuillaneLook, ToolBarAndMenuActionsHaveTheirImages)
{
    // Each icon is rendered at 24x24, and an icon with no usable image gives a null pixmap. The
    // action's name is streamed into each failure so the missing one is named.
    for (const char *name : {"ActionFileNew", "ActionFileOpen", "ActionFileSave", "ActionEmlReceive", "ActionHtmlMake",
                             "ActionFtpUpload", "ActionLoadMakeUpdate", "ActionExecTimer", "ActionEmlLoad"}) {
        const auto *action = Form->findChild<QAction *>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->icon().pixmap(24, 24).isNull()) << name;
    }
    const auto *tray = Form->findChild<QMenu *>("PopupMenuTrayIcon");
    ASSERT_NE(tray, nullptr);
    // Looked up under the tray menu rather than the whole window, so the item must belong to that
    // menu.
    const auto *load = tray->findChild<QAction *>("MenuTrayEmlLoad");
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->icon().isNull());
}

// The tool bar draws each image at its 24 pixels, also under a theme that lacks some of that size.
TEST_F(QuillaneLook, ToolBarImagesFillTheirPlaceUnderAnyTheme)
{
    const auto *tools = Form->findChild<QToolBar *>("ToolBar1");
    ASSERT_NE(tools, nullptr);
    // The named theme must be present, or the loop's second pass could not test it.
    ASSERT_TRUE(TestIcons::TScopedIconTheme::Installed(QStringLiteral("Adwaita")));
    // The first pass, with an empty name, keeps the current theme because no scope is made. The
    // second pass installs the theme for that pass only, since the optional destroys the scope at
    // the end of the iteration.
    for (const QString &name : {QString(), QStringLiteral("Adwaita")}) {
        std::optional<TestIcons::TScopedIconTheme> theme;
        if (!name.isEmpty())
            theme.emplace(name);
        int buttons = 0;
        for (QAction *action : tools->actions()) {
            const auto *button = qobject_cast<QToolButton *>(tools->widgetForAction(action));
            // Skips separators and any action whose widget is not a tool button.
            if (!button || action->isSeparator())
                continue;
            ++buttons;
            // actualSize gives the size the icon can really supply up to the requested bound. A
            // result of 16x16 on a bar asking 24x24 means the image would not fill its place.
            EXPECT_EQ(button->icon().actualSize(tools->iconSize()), tools->iconSize())
                << action->objectName().toStdString() << " under " << name.toStdString();
        }
        // Keeps a bar with no tool buttons from passing without checking anything.
        EXPECT_GT(buttons, 0);
    }
}

TEST_F(QuillaneLook, StandardButtonsAndDialogsSpeakJapanese)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("クイラーン"), QStringLiteral("保存しますか？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // startsWith leaves room for anything after the Japanese word, such as an access key.
    EXPECT_TRUE(LayoutCheck::Plain(box.button(QMessageBox::Yes)->text()).startsWith(QStringLiteral("はい")));
    EXPECT_TRUE(LayoutCheck::Plain(box.button(QMessageBox::No)->text()).startsWith(QStringLiteral("いいえ")));
    EXPECT_TRUE(LayoutCheck::Plain(box.button(QMessageBox::Cancel)->text()).startsWith(QStringLiteral("キャンセル")));
    QDialogButtonBox buttons(QDialogButtonBox::Close | QDialogButtonBox::Help);
    EXPECT_TRUE(
        LayoutCheck::Plain(buttons.button(QDialogButtonBox::Close)->text()).startsWith(QStringLiteral("閉じる")));
}

TEST_F(QuillaneLook, MainWindowShowsEveryButtonAndTheLongestStatusText)
{
    // Each message is shown in turn and the whole window is checked after it, so each text must
    // fit at the window's default size.
    Form->statusBar()->showMessage(QStringLiteral("プロジェクトを名前をつけて保存しました。"));
    EXPECT_EQ(LayoutCheck::Problems(*Form), QStringList());
    Form->statusBar()->showMessage(QStringLiteral("テストデータを受信できませんでした。"));
    EXPECT_EQ(LayoutCheck::Problems(*Form), QStringList());
    // The longest case: the import message followed by the summary made from the counts 120, 3 and
    // 45.
    Form->statusBar()->showMessage(QStringLiteral("受信したメールから注文情報を取り込みました。") +
                                   TFormMain::MakeOrderCountSummary({120, 3, 45}));
    EXPECT_EQ(LayoutCheck::Problems(*Form), QStringList());
}

TEST_F(QuillaneLook, WindowsOpenInsideTheScreenCentredOnTheMainWindow)
{
    const QRect area = Form->screen()->availableGeometry();
    // At the screen's top-left corner, a window centred on the main window could reach past the
    // screen's left and top edges. PlacementProblems must still find the master window kept inside
    // the screen.
    Form->move(area.topLeft());
    Form->show();
    // Lets the move and show take effect before any geometry is read.
    QApplication::processEvents();
    TFormlMasterProduct master(Form.get(), &Form->Project());
    master.show();
    QApplication::processEvents();
    EXPECT_EQ(LayoutCheck::PlacementProblems(master), QStringList());
    master.hide();

    // At the screen centre a centred window fits, so this check is of the centring itself.
    Form->move(area.center() - QPoint(Form->width() / 2, Form->height() / 2));
    QApplication::processEvents();
    TFormMasterProductEdit edit(Form.get());
    edit.show();
    QApplication::processEvents();
    EXPECT_EQ(LayoutCheck::PlacementProblems(edit), QStringList());
}

TEST_F(QuillaneLook, ReceiveErrorBoxesOpenCentredOnTheReceiveWindow)
{
    Ports::SetMessages(nullptr); // the real boxes
    const QRect area = Form->screen()->availableGeometry();
    Form->move(area.center() - QPoint(Form->width() / 2, Form->height() / 2));
    Form->show();
    // Nothing listens on port 1: every attempt fails at once.
    const TPop3Config account(QStringLiteral("shop"), QStringLiteral("127.0.0.1"), QStringLiteral("u"),
                              QStringLiteral("p"), 1, false, true, false);
    MailReceiver::TUidl uidl;
    TFormEmlReceive receive(Form.get(), false, false, {}, &uidl, {account});
    // The main window has the run's errors shown over its own window, as its batch does.
    receive.OnError = [this](const QString &Message) { Ports::Messages().Warning(Form.get(), Message); };
    receive.open();                                // modal, as the main window shows it
    // A box centred on the main window, rather than on this one, would now show a nonzero offset.
    receive.move(area.topLeft() + QPoint(20, 20)); // off the main window's centre
    QStringList seen;
    QTimer answer;
    // Every 5 ms the timer answers whichever message box is modal. It records the first 12
    // characters of the box's plain text and the offset of its frame centre from the receive
    // window's frame centre, then clicks the default button.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Between boxes the modal widget is the receive window itself, which is left alone.
        if (!box)
            return;
        const QPoint off = box->frameGeometry().center() - receive.frameGeometry().center();
        seen << QStringLiteral("%1 off by %2,%3")
                    .arg(LayoutCheck::Plain(box->text()).left(12))
                    .arg(off.x())
                    .arg(off.y());
        box->defaultButton()->click(); // OK, and No to going on
    });
    answer.start(5);
    QEventLoop loop;
    QObject::connect(&receive, &TFormEmlReceive::RunFinished, &loop, &QEventLoop::quit);
    // A 60-second single shot ends the loop even if RunFinished never comes, so the assertions
    // below report instead of hanging.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_FALSE(receive.IsRunning());
    ASSERT_EQ(seen.size(), 4) << seen.join(u'|').toStdString(); // three failed attempts and the question
    // An offset of 0,0 for every box means each one was centred on the receive window.
    for (const QString &box : seen)
        EXPECT_TRUE(box.endsWith(QStringLiteral(" off by 0,0"))) << box.toStdString();
}

// The captions of a menu's items (a submenu by its title), and the same for each submenu.
void AddMenuCaptions(const QString &Name, const QMenu &Menu, std::vector<std::pair<QString, QStringList>> &Sets)
{
    QStringList captions;
    for (const QAction *a : Menu.actions()) {
        if (a->isSeparator())
            continue;
        // A submenu's own caption counts in its parent's set. Its items form a separate set, named
        // by the parent's name, " > " and the submenu's title.
        captions << a->text();
        if (const QMenu *sub = a->menu())
            AddMenuCaptions(Name + QStringLiteral(" > ") + sub->title(), *sub, Sets);
    }
    // Appended after the submenus' sets, so each submenu's set comes before its parent's.
    Sets.emplace_back(Name, captions);
}

// The tab texts in tab order.
QStringList TabCaptions(const QTabWidget &Tabs)
{
    QStringList captions;
    for (int i = 0; i < Tabs.count(); ++i)
        captions << Tabs.tabText(i);
    return captions;
}

TEST_F(QuillaneLook, MenusAndTemplateTabsGiveEachItemItsOwnAccessKey)
{
    // Every menu of the menu bar with its submenus, the tray menu and the CSV settings menu. The
    // recent-file submenu fills itself when the file menu opens: here with two entries.
    Form->Config().AddProjectFileName(Path("b.QLM"));
    Form->Config().AddProjectFileName(Path("a.QLM"));
    Form->MenuFileClick();
    std::vector<std::pair<QString, QStringList>> sets;
    const QMenuBar *bar = Form->menuBar();
    QStringList titles;
    for (const QAction *a : bar->actions()) {
        titles << a->text();
        // Every bar entry must open a menu; the ASSERT stops before a null menu is used.
        ASSERT_NE(a->menu(), nullptr) << a->text().toStdString();
        AddMenuCaptions(a->menu()->objectName(), *a->menu(), sets);
    }
    // The bar's own titles form one set, so the top-level menus also need distinct keys.
    sets.emplace_back(QStringLiteral("MainMenu1"), titles);
    for (const char *name : {"PopupMenuTrayIcon", "PopupMenuCategoryButtons1ConfigCsv"})
        AddMenuCaptions(QString::fromLatin1(name), *TestWidgets::Child<QMenu>(*Form, name), sets);

    // The template pages inside the HTML settings carry keys; the dialog's outer pages carry none.
    TFormConfigHtmlTemplate dialog(Form.get());
    sets.emplace_back(QStringLiteral("PageControlHtmlTemplate"),
                      TabCaptions(*TestWidgets::Child<QTabWidget>(dialog, "PageControlHtmlTemplate")));
    EXPECT_EQ(sets.back().second.size(), 6);
    EXPECT_EQ(TabCaptions(*TestWidgets::Child<QTabWidget>(dialog, "PageControlMain")),
              QStringList({QStringLiteral("ファイル保存設定"), QStringLiteral("楽天市場"),
                           QStringLiteral("楽天共同購入"), QStringLiteral("HTMLテンプレート")}));

    // Within each set, every caption needs an access key and no two captions may share one. Keys
    // are collected in caption order, so the later caption of a pair is the one reported.
    for (const auto &[set, captions] : sets) {
        EXPECT_FALSE(captions.isEmpty()) << set.toStdString();
        QStringList keys;
        for (const QString &caption : captions) {
            const QChar key = LayoutCheck::AccessKey(caption);
            EXPECT_FALSE(key.isNull()) << set.toStdString() << ": " << caption.toStdString() << " has no access key";
            // The isNull guard keeps a caption without a key from also being reported as sharing
            // the null key with another.
            EXPECT_FALSE(!key.isNull() && keys.contains(key))
                << set.toStdString() << ": " << caption.toStdString() << " shares its access key";
            keys << key;
        }
    }
    EXPECT_EQ(LayoutCheck::Problems(dialog), QStringList());
    // The buttons of the same commands show their captions without the key.
    for (const char *panel : {"PanelButton", "CategoryButtons1"})
        for (const QToolButton *button : Form->findChild<QWidget *>(panel)->findChildren<QToolButton *>())
            EXPECT_FALSE(button->text().contains(u'(')) << panel << ": " << button->text().toStdString();
}

TEST_F(QuillaneLook, AboutBoxShowsNameVersionCopyrightAndComments)
{
    TFormAboutBox about(nullptr);
    EXPECT_EQ(about.findChild<QLabel *>("ProductName")->text(), QStringLiteral("クイラーン"));
    EXPECT_EQ(about.findChild<QLabel *>("Copyright")->text(), QStringLiteral("(C) 2026 Rondel.co.ltd"));
    EXPECT_FALSE(about.findChild<QLabel *>("Comments")->text().isEmpty());
    EXPECT_EQ(LayoutCheck::Problems(about), QStringList());
    // GE rather than EQ: the box may grow to fit its texts, but it is never smaller than 273x195.
    EXPECT_GE(about.width(), 273);
    EXPECT_GE(about.height(), 195);
}

TEST_F(QuillaneLook, SmallWindowsShowEveryTextAndHelpExplainsThem)
{
    TFormMakeAutoExecBatchFile autoRun(nullptr);
    // A long path with non-Latin folder names gives the field its widest likely text.
    autoRun.SetProjectFileName(QStringLiteral("/home/shop/プロジェクト/rakuten-shop-orders.QLM"));
    EXPECT_EQ(LayoutCheck::Problems(autoRun), QStringList());
    EXPECT_EQ(LayoutCheck::HelpProblems(autoRun), QStringList());
    TFormTimerLog log(nullptr);
    // The leading full-width space is part of the logged text and counts in its width.
    log.AddLog(QStringLiteral("　FTPでアップロードします。"));
    EXPECT_EQ(LayoutCheck::Problems(log), QStringList());
}

TEST_F(QuillaneLook, HelpCommandOpensTheContents)
{
    Form->findChild<QAction *>("ActionHelpHelp")->trigger();
    // Desktop.Opened holds what the command asked to open. Exactly one entry is expected, and its
    // page is then checked.
    ASSERT_EQ(Desktop.Opened.size(), 1);
    EXPECT_EQ(LayoutCheck::HelpPageProblems(Desktop.Opened.front()), QStringList());
}

} // namespace
