// Pelmora's buttons answer the access keys they show: Alt and the key runs the button's command,
// in the main window's tabs at any window size and in the dialogs, and no button answers a key it
// does not show.

#include "tests/common/QtPrinters.h"

#include "pelmora/KeywordSearch.h"
#include "pelmora/ModelBanner.h"
#include "pelmora/ModelItemTemplate.h"
#include "pelmora/ModelShop.h"
#include "pelmora/ShopPlaza.h"
#include "pelmora/UnitDM.h"
#include "pelmora/widgets/FormBannerEdit.h"
#include "pelmora/widgets/FormBannerEditUpdateFile.h"
#include "pelmora/widgets/FormMain.h"
#include "pelmora/widgets/FormShop.h"
#include "pelmora/widgets/FormShopPages.h"
#include "pelmora/widgets/FormSystemEdit.h"
#include "pelmora/widgets/FrameKeywordSearchCondition.h"
#include "pelmora/widgets/FrameShopPlaza.h"
#include "tests/common/Child.h"
#include "tests/common/FakePorts.h"
#include "tests/common/LayoutCheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace Model;
using Sys::TDateTime;
using TestWidgets::Child;

namespace {

// A database with a shop, its page, a banner, item templates, a search condition and a plaza page.
class PelmoraKeys : public testing::Test
{
protected:
    // Builds a fresh database in the temporary directory and saves one record of each kind, so
    // every list the key cases open has a row to select. The order matters: the shop's id is
    // needed by its page and by the plaza, and the page's id is needed by the banner's page link.
    void SetUp() override
    {
        // An invalid directory stops the setup here, because DatabaseFile would otherwise name a
        // path inside a directory that does not exist.
        ASSERT_TRUE(FDir.isValid());
        FDM = std::make_unique<UnitDM::TDataModule1>(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
        FDM->Connect(DatabaseFile());
        // The returned id is kept in FShop for the page and the plaza below.
        FShop = SaveShop(Q(), TShop::New(QStringLiteral("A店"), QStringLiteral("127.0.0.1"), QStringLiteral("u"),
                                         QStringLiteral("p"), 21, 1, -1));
        TShopPage page = TShopPage::Default(FShop);
        page.Name = QStringLiteral("トップ");
        page.FileName = QStringLiteral("top.html");
        FPage = SaveShopPage(Q(), page);
        // The banner is saved first and linked to FPage on the next line, so the banner tab's list
        // shows it.
        const int banner = SaveBanner(
            Q(), TBanner::New(QStringLiteral("セール"), 1, TDateTime::EncodeDateTime(2024, 5, 1, 0, 0, 0),
                              TDateTime::EncodeDateTime(2024, 12, 31, 0, 0, 0), QStringLiteral("<b>セール</b>"), -1));
        SaveShopPagesBanners(FDM->FDConnection1, banner, {FPage});
        // A template with one "<#P NAME=src>" field, so the template list has a row.
        SaveItemTemplate(FDM->FDConnection1,
                         TItemTemplate::Create(QStringLiteral("画像"), QStringLiteral("<img src=\"<#P NAME=src>\">")));
        TKeywordSearchCondition condition = TKeywordSearchCondition::GetDefault();
        condition.SetKeyword(QStringLiteral("りんご"));
        // A keyword condition, so the keyword tab's list is not empty.
        TKeywordSearchConditionRepository::Save(Q(), condition);
        TShopPlaza plaza = TShopPlaza::Default();
        plaza.ShopId = FShop;
        plaza.Dir = QStringLiteral("/plaza");
        plaza.FileName = QStringLiteral("index.html");
        SaveShopPlaza(Q(), plaza);
        // Deleting is asked and refused: the commands run without changing the data.
        FMessages.DefaultAnswer = Ports::TMsgResult::No;
    }
    // Drops the data module at the end of each test, before the fixture's other members are
    // destroyed.
    void TearDown() override { FDM.reset(); }
    QString DatabaseFile() const { return FDir.filePath(QStringLiteral("PELMORA.DB")); }
    // The data module's query, which every model helper in these tests is given.
    Db::TQuery &Q() { return FDM->FDQuery1; }

    QTemporaryDir FDir;
    // Fake message port; SetUp sets its default answer so delete confirmations are refused.
    TestPorts::TFakeMessages FMessages;
    // Fake clock fixed at 2024-05-10 08:05.
    TestPorts::TFakeClock FClock{TDateTime::EncodeDateTime(2024, 5, 10, 8, 5, 0)};
    std::unique_ptr<UnitDM::TDataModule1> FDM;
    // -1 until SetUp saves the shop.
    int FShop = -1;
    int FPage = -1;
};

// The main window over the database, its tab Tab shown.
std::unique_ptr<QWidget> MainWindow(UnitDM::TDataModule1 &DM, const QString &DatabaseFile, int Tab)
{
    // Builds the main form, points it at the database file and then runs ApplicationFirstIdle,
    // after which the form is expected to be connected.
    auto form = std::make_unique<PelmoraUi::TFormMain>(DM);
    form->SetDatabaseFileName(DatabaseFile);
    form->ApplicationFirstIdle();
    EXPECT_TRUE(form->Connected());
    // Index 1 is the banner tab, 2 the keyword tab and 3 the shop-plaza tab, as the cases in kKeys
    // use them.
    form->PageControl1->setCurrentIndex(Tab);
    return form;
}

// A window, the list in it that has the focus (its first row selected), Alt and a key, and the
// command that runs: the one of the button that shows the key.
struct TKeyCase
{
    const char *Name;
    // Builds the window under test from the data module and the database file name.
    std::function<std::unique_ptr<QWidget>(UnitDM::TDataModule1 &DM, const QString &DatabaseFile)> Make;
    // Object name of the table that gets the focus and the first-row selection.
    const char *List;
    Qt::Key Key;
    // Object name of the QAction the key must trigger, and the only action allowed to run.
    const char *Action;
    QString Caption; // the button's caption, showing the key
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const TKeyCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Returns a maker that opens the main window on tab Index; Index is captured by value, so each
// case keeps its own tab.
std::function<std::unique_ptr<QWidget>(UnitDM::TDataModule1 &, const QString &)> Tab(int Index)
{
    return [Index](UnitDM::TDataModule1 &DM, const QString &File) { return MainWindow(DM, File, Index); };
}

// The template list needs no database file name, so the second argument is ignored.
std::unique_ptr<QWidget> TemplateList(UnitDM::TDataModule1 &DM, const QString &)
{
    return std::make_unique<PelmoraUi::TFormConfigTemplateItemList>(DM);
}

// Shop-plaza insert shows "(A)" rather than "(I)", so its Alt key is A; Caption is compared
// literally with the tool button's text.
const TKeyCase kKeys[] = {
    {"BannerInsert", Tab(1), "ListViewBanners", Qt::Key_I, "ActionProjectInsert", QStringLiteral("追加(I)")},
    {"BannerUpdate", Tab(1), "ListViewBanners", Qt::Key_U, "ActionProjectUpdate", QStringLiteral("修正(U)")},
    {"BannerDelete", Tab(1), "ListViewBanners", Qt::Key_D, "ActionProjectDelete", QStringLiteral("削除(D)")},
    {"BannerCopy", Tab(1), "ListViewBanners", Qt::Key_C, "ActionProjectCopy", QStringLiteral("コピー(C)")},
    {"KeywordInsert", Tab(2), "ListViewSearchCondition", Qt::Key_I, "ActionSearchConditionInsert",
     QStringLiteral("追加(I)")},
    {"KeywordDelete", Tab(2), "ListViewSearchCondition", Qt::Key_D, "ActionSearchConditionDelete",
     QStringLiteral("削除(D)")},
    {"ShopPlazaInsert", Tab(3), "ListViewShopPlazas", Qt::Key_A, "ActionShopPlazaInsert", QStringLiteral("追加(A)")},
    {"ShopPlazaUpdate", Tab(3), "ListViewShopPlazas", Qt::Key_U, "ActionShopPlazaUpdate", QStringLiteral("修正(U)")},
    {"ShopPlazaDelete", Tab(3), "ListViewShopPlazas", Qt::Key_D, "ActionShopPlazaDelete", QStringLiteral("削除(D)")},
    {"TemplateInsert", TemplateList, "ListViewTemplates", Qt::Key_I, "ActionTemplateInsert", QStringLiteral("追加(I)")},
    {"TemplateUpdate", TemplateList, "ListViewTemplates", Qt::Key_U, "ActionTemplateUpdate", QStringLiteral("修正(U)")},
    {"TemplateDelete", TemplateList, "ListViewTemplates", Qt::Key_D, "ActionTemplateDelete", QStringLiteral("削除(D)")},
};

// Runs the PelmoraKeys fixture once for each TKeyCase.
class PelmoraAccessKey : public PelmoraKeys, public testing::WithParamInterface<TKeyCase>
{};

TEST_P(PelmoraAccessKey, RunsTheCommandOfTheButtonThatShowsIt)
{
    const TKeyCase &c = GetParam();
    const std::unique_ptr<QWidget> window = c.Make(*FDM, DatabaseFile());
    auto *list = Child<QTableWidget>(window.get(), c.List);
    // The fixture's records must fill the list; otherwise no row could be selected and commands
    // that need a selection would stay disabled.
    ASSERT_GE(list->rowCount(), 1);
    list->selectRow(0);
    auto *expected = Child<QAction>(window.get(), c.Action);
    // With row 0 selected the expected action must be enabled; a disabled action would not fire on
    // its key, and the test would be meaningless.
    ASSERT_TRUE(expected->isEnabled());
    QStringList ran;
    // Logs every action triggered in the window by object name, so a second action answering the
    // same key would show up in ran.
    for (QAction *action : window->findChildren<QAction *>())
        QObject::connect(action, &QAction::triggered, window.get(), [&ran, action] { ran << action->objectName(); });
    // A dialog the command opens is closed at once.
    QTimer closer;
    // Every 10 ms any active modal dialog is rejected. Insert and update open dialogs whose exec
    // would otherwise block the key click from returning.
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [] {
        // Only dialogs are closed; message boxes go through FMessages, whose answer is No.
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });

    // As small as it goes: a tool bar's buttons that do not fit go to its overflow, and still
    // answer their keys.
    window->resize(1, 1);
    // Shown at 1 x 1, tool bar buttons that do not fit move to the overflow menu; the key must
    // still work.
    window->show();
    // Alt shortcuts reach only the active window, so the window is activated and the list focused
    // before waiting for activation.
    QApplication::setActiveWindow(window.get());
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QToolButton *button = nullptr;
    // Finds the tool button that runs the expected action; if several do, the last one found is
    // kept.
    for (const QToolButton *b : window->findChildren<QToolButton *>())
        if (b->defaultAction() == expected)
            button = b;
    ASSERT_NE(button, nullptr);
    // Ties the key to the caption the user sees, such as "追加(I)" for Key_I.
    EXPECT_EQ(button->text(), c.Caption);

    // The closer starts only now, so it cannot interfere with activation.
    closer.start();
    QTest::keyClick(list, c.Key, Qt::AltModifier);
    // 300 ms lets the triggered command, its dialog and about 30 closer ticks run before ran is
    // checked.
    QTest::qWait(300);
    // Exactly one action, the expected one, may have run.
    EXPECT_EQ(ran, QStringList{QString::fromLatin1(c.Action)});

    // Once another tab is shown, the key runs nothing.
    if (auto *form = qobject_cast<PelmoraUi::TFormMain *>(window.get())) {
        ran.clear();
        // Tab 0 hides the page that holds the case's button; the key goes to the window because
        // the list is now hidden too.
        form->PageControl1->setCurrentIndex(0);
        QTest::keyClick(window.get(), c.Key, Qt::AltModifier);
        QTest::qWait(300);
        EXPECT_EQ(ran, QStringList());
    }
    // Stops the closer before the window and its dialogs are destroyed.
    closer.stop();
}

// Names each instance by its case, for example
// Windows/PelmoraAccessKey.RunsTheCommandOfTheButtonThatShowsIt/BannerInsert.
INSTANTIATE_TEST_SUITE_P(Windows, PelmoraAccessKey, testing::ValuesIn(kKeys),
                         [](const testing::TestParamInfo<TKeyCase> &info) { return std::string(info.param.Name); });

// Every button of every Pelmora window that shows an access key, "(X)" for a letter or digit X,
// answers Alt+X; one that shows none answers no Alt key.
TEST_F(PelmoraKeys, EveryButtonAnswersTheKeyItShowsAndNoOther)
{
    using TMake = std::function<std::unique_ptr<QWidget>()>;
    // Each maker builds a new window from the fixture's data; the front() calls depend on SetUp
    // having saved at least one banner, template, condition and plaza.
    const std::pair<const char *, TMake> windows[] = {
        {"Main", [this] { return MainWindow(*FDM, DatabaseFile(), 0); }},
        {"BannerEdit",
         [this]() -> std::unique_ptr<QWidget> {
             auto form =
                 std::make_unique<PelmoraUi::TFormBannerEdit>(*FDM, GetShopPageNames(Q()), GetItemTemplates(Q()));
             // The editor is given the first banner in id order, which is the one SetUp saved.
             form->SetBanner(GetAllBanners(Q(), TBannerField::bfID).front());
             return form;
         }},
        {"BannerImageUpload",
         [this]() -> std::unique_ptr<QWidget> { return std::make_unique<PelmoraUi::TFormBannerEditUpdateFile>(Q()); }},
        {"ShopList",
         [this]() -> std::unique_ptr<QWidget> {
             return std::make_unique<PelmoraUi::TFormShopList>(FDM->FDConnection1, Q());
         }},
        {"ShopEdit",
         [this]() -> std::unique_ptr<QWidget> {
             auto form = std::make_unique<PelmoraUi::TFormShopEdit>(FDM->FDConnection1, Q());
             // The shop editor opens on the shop SetUp saved.
             form->SetShopId(FShop);
             return form;
         }},
        {"ShopPageList",
         [this]() -> std::unique_ptr<QWidget> {
             auto form = std::make_unique<PelmoraUi::TFormConfigShopPageList>(*FDM);
             form->SetShopId(FShop);
             return form;
         }},
        {"ShopPageEdit",
         [this]() -> std::unique_ptr<QWidget> {
             // The page editor gets the stored page read back by its id.
             return std::make_unique<PelmoraUi::TFormConfigShopPageEdit>(Q(), GetShopPage(Q(), FPage));
         }},
        {"TemplateList", [this] { return TemplateList(*FDM, QString()); }},
        {"TemplateEdit",
         [this]() -> std::unique_ptr<QWidget> {
             auto form = std::make_unique<PelmoraUi::TFormConfigTemplateItemEdit>();
             form->SetItemTemplate(GetItemTemplates(Q()).front());
             return form;
         }},
        {"SystemEdit",
         [this]() -> std::unique_ptr<QWidget> { return std::make_unique<PelmoraUi::TFormSystemEdit>(Q()); }},
        {"SearchCondition",
         [this]() -> std::unique_ptr<QWidget> {
             return std::make_unique<PelmoraUi::TFormSearchCondition>(
                 Q(), TKeywordSearchConditionRepository::GetList(
                          Q(), TKeywordSearchConditionRepository::TSortField::sfKEYWORD)
                          .front());
         }},
        {"ShopPlazaConfig",
         [this]() -> std::unique_ptr<QWidget> {
             return std::make_unique<PelmoraUi::TFormConfigShopPlaza>(Q(), GetShopPlazas(Q()).front());
         }},
        {"AboutBox", []() -> std::unique_ptr<QWidget> { return std::make_unique<PelmoraUi::TFormAboutBox>(); }},
    };
    // Captures the single letter or digit inside parentheses: "削除(D)" gives "D". It is static, so
    // the pattern is compiled only once.
    static const QRegularExpression shownKey(QStringLiteral("\\(([A-Za-z0-9])\\)"));
    // Counts the buttons that show a key, for the lower bound at the end.
    int withKeys = 0;
    for (const auto &[name, make] : windows) {
        SCOPED_TRACE(name);
        // The window is never shown; shortcuts are read from the buttons and actions, so it does
        // not need to be.
        const std::unique_ptr<QWidget> window = make();
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            const QString shown = LayoutCheck::Plain(button->text());
            const QRegularExpressionMatch key = shownKey.match(shown);
            // A button answers its own key, a tool button also those of the action it runs.
            QList<QKeySequence> altKeys;
            // Starts with the button's own shortcut, which may be empty.
            QList<QKeySequence> keys{button->shortcut()};
            // A tool button also answers the shortcuts of the action it runs.
            if (const auto *tool = qobject_cast<const QToolButton *>(button); tool && tool->defaultAction())
                keys << tool->defaultAction()->shortcuts();
            // Keeps only non-empty sequences whose first key carries Alt; other shortcuts are left
            // unchecked.
            for (const QKeySequence &k : keys)
                if (!k.isEmpty() && (k[0].keyboardModifiers() & Qt::AltModifier))
                    altKeys << k;
            // Renders the Alt keys found, for the failure messages below.
            const std::string answers = QKeySequence::listToString(altKeys, QKeySequence::PortableText).toStdString();
            if (key.hasMatch()) {
                ++withKeys;
                // Qt letter key codes equal the upper-case character codes, so "(i)" and "(I)"
                // both give Alt+I, and "(5)" gives Alt+5.
                const QKeySequence expected(
                    QKeyCombination(Qt::AltModifier, Qt::Key(key.captured(1).toUpper()[0].unicode())));
                // Exactly one Alt key is allowed; a button whose own shortcut and whose action
                // both carry Alt+D would produce two entries and fail.
                EXPECT_EQ(altKeys, QList<QKeySequence>{expected}) << shown.toStdString() << " answers " << answers;
            } else {
                // A button that shows no key must answer no Alt key at all.
                EXPECT_TRUE(altKeys.isEmpty())
                    << "\"" << shown.toStdString() << "\" answers the key it does not show: " << answers;
            }
        }
    }
    // The banner, keyword and shop-plaza tabs, the template list and the dialogs' help buttons.
    EXPECT_GE(withKeys, 12);
}

} // namespace
