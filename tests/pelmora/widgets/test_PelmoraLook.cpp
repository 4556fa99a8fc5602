// Pelmora's windows as a person sees them: its names and icon, Japanese standard texts, every text,
// column and row shown at the windows' default sizes, the images of the commands, and help pages
// that explain them.

#include "tests/common/QtPrinters.h"

#include "pelmora/KeywordSearch.h"
#include "pelmora/ModelBanner.h"
#include "pelmora/ModelItemTemplate.h"
#include "pelmora/ModelShop.h"
#include "pelmora/ShopPlaza.h"
#include "pelmora/UnitDM.h"
#include "pelmora/widgets/Application.h"
#include "pelmora/widgets/FormBannerEdit.h"
#include "pelmora/widgets/FormMain.h"
#include "pelmora/widgets/FormShop.h"
#include "pelmora/widgets/FormShopPages.h"
#include "pelmora/widgets/FormSystemEdit.h"
#include "pelmora/widgets/FrameBanner.h"
#include "pelmora/widgets/FrameKeywordSearchCondition.h"
#include "pelmora/widgets/FrameShopPlaza.h"
#include "tests/common/IconTheme.h"
#include "tests/common/LayoutCheck.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace Model;
using Sys::TDateTime;

namespace {

const TDateTime kNow = TDateTime::EncodeDateTime(2024, 5, 10, 8, 5, 0);

// A database with a shop, its pages, a banner, an item template, a search condition and a plaza page.
class PelmoraLook : public testing::Test
{
protected:
    static void SetUpTestSuite() { PelmoraApp::SetUp(*qApp); }
    void SetUp() override
    {
        // Set the test font before any window is built, so every width and height that LayoutCheck
        // measures later uses the same font on every machine.
        LayoutCheck::UseTestFont();
        // An assertion failure here ends the test before anything else runs; the database file
        // lives in this directory and is deleted with it.
        ASSERT_TRUE(FDir.isValid());
        // Each test gets a new database file inside its own temporary directory, so rows saved by
        // one test never reach another.
        FDM = std::make_unique<UnitDM::TDataModule1>(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
        FDM->Connect(DatabaseFile());
        // FShop keeps the id that SaveShop returns; the window cases below are opened for this
        // shop.
        FShop = SaveShop(Q(), TShop::New(QStringLiteral("北海道うまいもの市場"), QStringLiteral("ftp.rakuten.ne.jp"),
                                         QStringLiteral("hokkaido"), QStringLiteral("pw"), 21, 1, -1));
        // Starting from Default fills every field that is not set here; the template holds the
        // <#BANNER> tag.
        TShopPage page = TShopPage::Default(FShop);
        page.Name = QStringLiteral("トップページ上部バナー");
        page.FileName = QStringLiteral("top-banner.html");
        page.Dir = QStringLiteral("/banner/top");
        page.Template = QStringLiteral("<div class=\"banner\"><#BANNER></div>");
        // FPage keeps the saved page's id for the ShopPageEdit case, which reads the page back by
        // that id.
        FPage = SaveShopPage(Q(), page);
        // The banner runs from 1 May to 31 Dec 2024, a period that contains kNow (10 May 2024,
        // 08:05), the moment the fake clock reports.
        const int banner = SaveBanner(Q(), TBanner::New(QStringLiteral("夏の大感謝セール 最大50%OFF"), 1,
                                                         TDateTime::EncodeDateTime(2024, 5, 1, 0, 0, 0),
                                                         TDateTime::EncodeDateTime(2024, 12, 31, 23, 59, 0),
                                                         QStringLiteral("<b>セール</b>"), -1));
        // Links the banner to the one page saved above, so the banner editor has a page assigned.
        SaveShopPagesBanners(FDM->FDConnection1, banner, {FPage});
        // The TemplateEdit case takes front() of the stored item templates, so this saved template
        // guarantees at least one.
        SaveItemTemplate(FDM->FDConnection1,
                         TItemTemplate::Create(QStringLiteral("画像とリンク"),
                                               QStringLiteral("<a href=\"<#LINK>\"><img src=\"<#IMAGE>\"></a>")));
        // Saved so that the SearchCondition case's GetList(...).front() has a row to take.
        TKeywordSearchCondition condition = TKeywordSearchCondition::GetDefault();
        condition.SetKeyword(QStringLiteral("ゆめぴりか 5kg 送料無料"));
        TKeywordSearchConditionRepository::Save(Q(), condition);
        // The plaza entry belongs to FShop; the ShopPlazaConfig case opens
        // GetShopPlazas(...).front().
        TShopPlaza plaza = TShopPlaza::Default();
        plaza.ShopId = FShop;
        plaza.Dir = QStringLiteral("/shop-plaza/tencho-no-heya");
        plaza.FileName = QStringLiteral("tencho-blog-index.html");
        SaveShopPlaza(Q(), plaza);
    }
    void TearDown() override
    {
        // The main window is built on *FDM, so it is destroyed first, before the data module it
        // was made from.
        FForm.reset();
        FDM.reset();
    }
    QString DatabaseFile() const { return FDir.filePath(QStringLiteral("PELMORA.DB")); }
    Db::TQuery &Q() { return FDM->FDQuery1; }
    // Opens the main window the way the application does: with the database file name set and the
    // first-idle step run. FForm owns it, and a second call replaces the first window.
    PelmoraUi::TFormMain &OpenMain()
    {
        FForm = std::make_unique<PelmoraUi::TFormMain>(*FDM);
        FForm->SetDatabaseFileName(DatabaseFile());
        FForm->ApplicationFirstIdle();
        return *FForm;
    }

    // FDir is declared first, so it is destroyed last, after the database inside it has been
    // released.
    QTemporaryDir FDir;
    TestPorts::TFakeMessages FMessages;
    // The fake clock always answers kNow, so any dates the windows derive from the current time
    // come out the same on every run.
    TestPorts::TFakeClock FClock{kNow};
    std::unique_ptr<UnitDM::TDataModule1> FDM;
    std::unique_ptr<PelmoraUi::TFormMain> FForm;
    // These stay -1 until SetUp stores the saved ids.
    int FShop = -1;
    int FPage = -1;
};

TEST_F(PelmoraLook, NamesIconAndAboutBox)
{
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Pelmora"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Rondel.co.ltd"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    PelmoraUi::TFormMain &form = OpenMain();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Pelmora"));
    EXPECT_FALSE(form.windowIcon().isNull());
    const auto *tray = form.findChild<QSystemTrayIcon *>("TrayIcon1");
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(tray->icon().isNull());
    // Each of the four commands must give a 32x32 pixmap; a failure names the action's objectName.
    for (QAction *action : {form.ActionTimerStart, form.ActionTimerStop, form.ActionConfigShopEdit, form.ActionConfigSystemEdit})
        EXPECT_FALSE(action->icon().pixmap(32, 32).isNull()) << action->objectName().toStdString();

    PelmoraUi::TFormAboutBox about;
    EXPECT_EQ(about.findChild<QLabel *>("ProductName")->text(), QStringLiteral("製品名：Pelmora"));
    // Only the prefix is compared, so the check keeps passing for any version number that starts
    // with 1.
    EXPECT_TRUE(about.findChild<QLabel *>("Version")->text().startsWith(QStringLiteral("バージョン：1.")));
    EXPECT_EQ(about.findChild<QLabel *>("Copyright")->text(), QStringLiteral("Copyright：2026 Rondel.co.ltd"));
    EXPECT_FALSE(about.findChild<QLabel *>("Comments")->text().isEmpty());
    ASSERT_NE(about.findChild<QLabel *>("ProgramIcon"), nullptr);
    EXPECT_FALSE(about.findChild<QLabel *>("ProgramIcon")->pixmap().isNull());
    // Comparing with an empty QStringList makes a failure print each problem that LayoutCheck
    // found.
    EXPECT_EQ(LayoutCheck::Problems(about), QStringList());
}

// Each help-menu item other than About and the separators must open exactly one local file, and
// that page must pass HelpPageProblems. The captions are checked in menu order.
TEST_F(PelmoraLook, HelpMenuLeadsToTheShippedPages)
{
    TestPorts::TFakeDesktop desktop;
    PelmoraUi::TFormMain &form = OpenMain();
    QStringList captions;
    auto *menu = form.findChild<QMenu *>("MenuHelp");
    ASSERT_NE(menu, nullptr);
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || action == form.ActionHelpAbout)
            continue;
        captions << action->text();
        // Cleared before each trigger, so a size of 1 counts only the file this item opened.
        desktop.Opened.clear();
        action->trigger();
        ASSERT_EQ(desktop.Opened.size(), 1) << action->text().toStdString();
        // fromUserInput accepts both a plain path and a URL; isLocalFile then requires that it
        // names a file.
        const QUrl url = QUrl::fromUserInput(desktop.Opened.front());
        EXPECT_TRUE(url.isLocalFile()) << desktop.Opened.front().toStdString();
        EXPECT_EQ(LayoutCheck::HelpPageProblems(url.toLocalFile()), QStringList());
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("ヘルプ(&H)"), QStringLiteral("製品ページ(&P)"),
                                     QStringLiteral("バージョンアップお知らせメールマガジン(&M)")}));

    // The help item shows its key, F1, also where the menu opens on its own (not from the menu
    // bar): it looks as the same menu that writes the key out.
    QMenu written;
    // Builds a plain QMenu with the same entries. Text after a tab is drawn in the menu's shortcut
    // column, so this is how a menu that writes its keys out looks.
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            written.addSeparator();
            continue;
        }
        const QString key = action->shortcut().toString(QKeySequence::NativeText);
        written.addAction(key.isEmpty() ? action->text() : action->text() + u'\t' + key);
    }
    // Index 1 counts every action of the menu, separators and About included, because written
    // mirrors them all.
    EXPECT_TRUE(written.actions().at(1)->text().endsWith(QStringLiteral("\tF1")));
    // Both menus pop up at the same point and events are processed before grabbing. Identical
    // images mean the real menu draws F1 exactly as the written one does.
    menu->popup(QPoint(0, 0));
    written.popup(QPoint(0, 0));
    QApplication::processEvents();
    EXPECT_EQ(menu->grab().toImage(), written.grab().toImage());
    menu->hide();
}

// Each menu of the menu bar and the bar itself give every item an access key of its own; the
// buttons of the same commands show their captions without it.
TEST_F(PelmoraLook, MenuBarGivesEachItemItsOwnAccessKey)
{
    PelmoraUi::TFormMain &form = OpenMain();
    const QMenuBar *bar = form.menuBar();
    // The first set is the bar itself, named MainMenu1. Each top-level menu then adds a set, named
    // by its caption without the access-key marks.
    std::vector<std::pair<QString, QList<QAction *>>> sets{{QStringLiteral("MainMenu1"), bar->actions()}};
    for (QAction *top : bar->actions())
        if (top->menu())
            sets.emplace_back(LayoutCheck::Plain(top->text()), top->menu()->actions());
    // The bar plus five menus: a menu added to or removed from the bar changes this count.
    ASSERT_EQ(sets.size(), 6u);
    for (const auto &[set, actions] : sets) {
        QList<QChar> keys;
        for (const QAction *action : actions) {
            if (action->isSeparator())
                continue;
            const QString caption = action->text();
            // AccessKey returns a null QChar when the caption has no access key.
            const QChar key = LayoutCheck::AccessKey(caption);
            EXPECT_FALSE(key.isNull()) << set.toStdString() << ": " << caption.toStdString() << " has no access key";
            // The !isNull guard reports a missing key only once, so it is not also reported as
            // shared with another caption that lacks a key.
            EXPECT_FALSE(!key.isNull() && keys.contains(key))
                << set.toStdString() << ": " << caption.toStdString() << " shares its access key";
            keys << key;
            // associatedObjects lists the widgets this action is added to. A tool button among
            // them must not show "(", which is how the "(&H)"-style key suffix would appear on a
            // button.
            for (const QObject *object : action->associatedObjects()) {
                if (const auto *button = qobject_cast<const QToolButton *>(object)) {
                    EXPECT_FALSE(button->text().contains(u'(')) << button->text().toStdString();
                }
            }
        }
    }
}

TEST_F(PelmoraLook, MainWindowShowsEveryTabWhole)
{
    PelmoraUi::TFormMain &form = OpenMain();
    // A single Problems call on the whole main window, checked right after OpenMain.
    EXPECT_EQ(LayoutCheck::Problems(form), QStringList());
}

TEST_F(PelmoraLook, DialogsOpenInsideTheScreenCentredOnTheMainWindow)
{
    PelmoraUi::TFormMain &form = OpenMain();
    // availableGeometry leaves out panels and docks. In the first case the main window sits in the
    // top-left corner, where a dialog centred on it could reach past the screen edge.
    const QRect area = form.screen()->availableGeometry();
    form.move(area.topLeft());
    form.show();
    QApplication::processEvents();
    // The banner editor takes the main window as its parent, and placement is judged against that
    // parent.
    PelmoraUi::TFormBannerEdit editor(*FDM, GetShopPageNames(FDM->FDQuery1), GetItemTemplates(FDM->FDQuery1), &form);
    editor.show();
    QApplication::processEvents();
    EXPECT_EQ(LayoutCheck::PlacementProblems(editor), QStringList());
    editor.hide();

    // Subtracting half the window's size from the area's centre puts the main window's centre on
    // the centre of the screen.
    form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
    QApplication::processEvents();
    PelmoraUi::TFormSystemEdit system(FDM->FDQuery1, &form);
    system.show();
    QApplication::processEvents();
    EXPECT_EQ(LayoutCheck::PlacementProblems(system), QStringList());
}

// One window under test. Name becomes the test name, HasHelp says whether HelpProblems applies,
// and Make builds the window from the fixture's module, shop id and page id.
struct TWindowCase
{
    const char *Name;
    bool HasHelp;
    std::function<std::unique_ptr<QWidget>(UnitDM::TDataModule1 &, int Shop, int Page)> Make;
};
// Without PrintTo, googletest would print the struct as raw bytes in its messages.
void PrintTo(const TWindowCase &c, std::ostream *os) { *os << c.Name; }

// Each entry opens one dialog filled with the rows that SetUp saved; the front() calls rely on
// those rows existing.
const TWindowCase kWindows[] = {
    {"BannerEdit", true, [](UnitDM::TDataModule1 &dm, int, int) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<PelmoraUi::TFormBannerEdit>(dm, GetShopPageNames(dm.FDQuery1), GetItemTemplates(dm.FDQuery1));
         // SetUp saves exactly one banner, so the first banner sorted by id is that one.
         form->SetBanner(GetAllBanners(dm.FDQuery1, TBannerField::bfID).front());
         return form;
     }},
    {"ShopList", false, [](UnitDM::TDataModule1 &dm, int, int) -> std::unique_ptr<QWidget> {
         return std::make_unique<PelmoraUi::TFormShopList>(dm.FDConnection1, dm.FDQuery1);
     }},
    {"ShopEdit", true, [](UnitDM::TDataModule1 &dm, int shop, int) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<PelmoraUi::TFormShopEdit>(dm.FDConnection1, dm.FDQuery1);
         form->SetShopId(shop);
         return form;
     }},
    {"ShopPageList", false, [](UnitDM::TDataModule1 &dm, int shop, int) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<PelmoraUi::TFormConfigShopPageList>(dm);
         form->SetShopId(shop);
         // The name matches the shop saved in SetUp, as the page list shows it in its title.
         form->SetShopName(QStringLiteral("北海道うまいもの市場"));
         return form;
     }},
    {"ShopPageEdit", true, [](UnitDM::TDataModule1 &dm, int, int page) -> std::unique_ptr<QWidget> {
         // The page is read back by FPage, the id stored by SetUp.
         return std::make_unique<PelmoraUi::TFormConfigShopPageEdit>(dm.FDQuery1, GetShopPage(dm.FDQuery1, page));
     }},
    {"TemplateList", false, [](UnitDM::TDataModule1 &dm, int, int) -> std::unique_ptr<QWidget> {
         return std::make_unique<PelmoraUi::TFormConfigTemplateItemList>(dm);
     }},
    {"TemplateEdit", true, [](UnitDM::TDataModule1 &dm, int, int) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<PelmoraUi::TFormConfigTemplateItemEdit>();
         form->SetItemTemplate(GetItemTemplates(dm.FDQuery1).front());
         return form;
     }},
    {"SystemEdit", true, [](UnitDM::TDataModule1 &dm, int, int) -> std::unique_ptr<QWidget> {
         return std::make_unique<PelmoraUi::TFormSystemEdit>(dm.FDQuery1);
     }},
    {"SearchCondition", true, [](UnitDM::TDataModule1 &dm, int, int) -> std::unique_ptr<QWidget> {
         return std::make_unique<PelmoraUi::TFormSearchCondition>(dm.FDQuery1,
                                                                TKeywordSearchConditionRepository::GetList(dm.FDQuery1, TKeywordSearchConditionRepository::TSortField::sfKEYWORD).front());
     }},
    {"ShopPlazaConfig", true, [](UnitDM::TDataModule1 &dm, int, int) -> std::unique_ptr<QWidget> {
         return std::make_unique<PelmoraUi::TFormConfigShopPlaza>(dm.FDQuery1, GetShopPlazas(dm.FDQuery1).front());
     }},
};

class PelmoraWindowLook : public PelmoraLook, public testing::WithParamInterface<TWindowCase>
{
};

TEST_P(PelmoraWindowLook, ShowsEveryTextAndHelpExplainsIt)
{
    // Make receives the shop and page ids that SetUp stored.
    std::unique_ptr<QWidget> window = GetParam().Make(*FDM, FShop, FPage);
    EXPECT_EQ(LayoutCheck::Problems(*window), QStringList());
    // Windows with HasHelp false (the lists) are checked for layout only.
    if (GetParam().HasHelp) {
        EXPECT_EQ(LayoutCheck::HelpProblems(*window), QStringList());
    }
}

// Names the instances after Name, for example
// Windows/PelmoraWindowLook.ShowsEveryTextAndHelpExplainsIt/BannerEdit.
INSTANTIATE_TEST_SUITE_P(Windows, PelmoraWindowLook, testing::ValuesIn(kWindows),
                         [](const auto &info) { return std::string(info.param.Name); });

// Every button that runs a command shows its caption beside the command's 32-pixel image: the
// tool bars of the window and its tabs, the buttons beside the lists and in the progress panels.
QStringList ButtonImageProblems(QWidget &Window, int &Buttons)
{
    // Buttons is only incremented here, never reset, so callers start it at 0.
    QStringList problems;
    for (const QToolButton *button : Window.findChildren<QToolButton *>()) {
        // Only buttons with a default action count as command buttons.
        const QAction *action = button->defaultAction();
        if (!action)
            continue; // a tool bar's extension arrow, a tab bar's scroll buttons
        // The count lets the caller fail when no command button was found, instead of passing on
        // an empty list.
        ++Buttons;
        const QString name = QStringLiteral("%1 \"%2\"").arg(action->objectName(), button->text());
        if (button->toolButtonStyle() != Qt::ToolButtonTextBesideIcon)
            problems << name + QStringLiteral(" does not show its caption beside its image");
        // Each rule is checked separately, so one button can add several problems.
        if (button->iconSize() != QSize(32, 32))
            problems << QStringLiteral("%1 shows its image at %2x%3 px")
                            .arg(name)
                            .arg(button->iconSize().width())
                            .arg(button->iconSize().height());
        // A null pixmap means no image at all. Otherwise actualSize shows what is drawn: QIcon
        // never returns more than the size asked for, so an icon that has only 24 px images
        // returns 24x24 for a 32x32 request, and that is reported as "draws a 24x24 px image".
        if (button->icon().pixmap(button->iconSize()).isNull())
            problems << name + QStringLiteral(" shows no image");
        else if (const QSize drawn = button->icon().actualSize(button->iconSize()); drawn != button->iconSize())
            problems << QStringLiteral("%1 draws a %2x%3 px image in its place")
                            .arg(name)
                            .arg(drawn.width())
                            .arg(drawn.height());
    }
    return problems;
}

struct TButtonsCase
{
    const char *Name;
    std::function<std::unique_ptr<QWidget>(UnitDM::TDataModule1 &, const QString &DatabaseFile, int Shop)> Make;
};
void PrintTo(const TButtonsCase &c, std::ostream *os) { *os << c.Name; }

// These windows hold command buttons. The main window is built as in OpenMain, but the returned
// pointer owns it, not FForm.
const TButtonsCase kButtonWindows[] = {
    {"MainWindow", [](UnitDM::TDataModule1 &dm, const QString &file, int) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<PelmoraUi::TFormMain>(dm);
         form->SetDatabaseFileName(file);
         form->ApplicationFirstIdle();
         return form;
     }},
    {"ShopList", [](UnitDM::TDataModule1 &dm, const QString &, int) -> std::unique_ptr<QWidget> {
         return std::make_unique<PelmoraUi::TFormShopList>(dm.FDConnection1, dm.FDQuery1);
     }},
    {"ShopPageList", [](UnitDM::TDataModule1 &dm, const QString &, int shop) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<PelmoraUi::TFormConfigShopPageList>(dm);
         form->SetShopId(shop);
         return form;
     }},
    {"TemplateList", [](UnitDM::TDataModule1 &dm, const QString &, int) -> std::unique_ptr<QWidget> {
         return std::make_unique<PelmoraUi::TFormConfigTemplateItemList>(dm);
     }},
};

class PelmoraButtonImages : public PelmoraLook, public testing::WithParamInterface<TButtonsCase>
{
};

TEST_P(PelmoraButtonImages, EveryCommandButtonShowsItsImageBesideItsCaption)
{
    std::unique_ptr<QWidget> window = GetParam().Make(*FDM, DatabaseFile(), FShop);
    int buttons = 0;
    EXPECT_EQ(ButtonImageProblems(*window, buttons), QStringList());
    // Fails when the window has no command button, so an empty problem list cannot pass for
    // nothing checked.
    EXPECT_GT(buttons, 0) << "no button runs a command";
}

// Adwaita has some of these images only at 24 and 48 pixels: the buttons still draw 32-pixel ones.
TEST_P(PelmoraButtonImages, UnderAThemeWithoutTheirSizeTheImagesStillFillTheirPlace)
{
    // Checking that the theme is installed first makes its absence a clear assertion failure,
    // instead of a misleading image-size failure.
    ASSERT_TRUE(TestIcons::TScopedIconTheme::Installed(QStringLiteral("Adwaita")));
    const TestIcons::TScopedIconTheme theme(QStringLiteral("Adwaita"));
    // The window is built after the theme is set, so its buttons pick up their icons from that
    // theme.
    std::unique_ptr<QWidget> window = GetParam().Make(*FDM, DatabaseFile(), FShop);
    int buttons = 0;
    EXPECT_EQ(ButtonImageProblems(*window, buttons), QStringList());
    EXPECT_GT(buttons, 0) << "no button runs a command";
}

// Named after the case, for example
// Windows/PelmoraButtonImages.EveryCommandButtonShowsItsImageBesideItsCaption/ShopList.
INSTANTIATE_TEST_SUITE_P(Windows, PelmoraButtonImages, testing::ValuesIn(kButtonWindows),
                         [](const auto &info) { return std::string(info.param.Name); });

// The menus show the images of their commands at the menus' small size; the help menu's items
// have none.
TEST_F(PelmoraLook, MenuItemsShowTheImagesOfTheirCommands)
{
    PelmoraUi::TFormMain &form = OpenMain();
    int items = 0;
    for (QAction *top : form.menuBar()->actions()) {
        const QMenu *menu = top->menu();
        // The help menu is skipped, because its items carry no images.
        if (!menu || menu->objectName() == QStringLiteral("MenuHelp"))
            continue;
        // The size is taken from the menu's own style, at PM_SmallIconSize, so the check follows
        // whatever size that style gives menu icons.
        const int size = menu->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu);
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            ++items;
            const std::string name =
                (LayoutCheck::Plain(top->text()) + u'/' + LayoutCheck::Plain(action->text())).toStdString();
            EXPECT_FALSE(action->icon().pixmap(size, size).isNull()) << name << " shows no image";
            // Equal sizes require an image that fills the slot; a smaller drawn image fails here
            // even when the pixmap exists.
            EXPECT_EQ(action->icon().actualSize(QSize(size, size)), QSize(size, size)) << name;
            // An action whose isIconVisibleInMenu is false draws no icon in menus, even when it
            // has one.
            EXPECT_TRUE(action->isIconVisibleInMenu()) << name << " hides its image";
        }
    }
    // Guards against a menu bar whose only menus were skipped.
    EXPECT_GT(items, 0) << "no menu item checked";
}

} // namespace
