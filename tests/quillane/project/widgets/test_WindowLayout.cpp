// Every window of the project folder at its default size: texts, columns and rows fit, the window
// fits a small screen, and its help button opens a page that says something.

#include "quillane/project/Config.h"
#include "quillane/project/widgets/FormConfigEmailReceive.h"
#include "quillane/project/widgets/FormConfigHtmlTemplate.h"
#include "quillane/project/widgets/FormConfigSettings.h"
#include "quillane/project/widgets/FormConfigTestData.h"
#include "quillane/project/widgets/FormEmlLoadConfig.h"
#include "quillane/project/widgets/FormExportCsv.h"
#include "quillane/project/widgets/FormOrderList.h"
#include "quillane/project/widgets/FormProductMaster.h"
#include "quillane/project/widgets/FormRakutenItemCsvLoader.h"
#include "quillane/project/widgets/FormSelectRakutenCsv.h"
#include "quillane/receive/widgets/FrameFilterRule.h"
#include "tests/common/LayoutCheck.h"
#include "tests/quillane/project/SampleOrders.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using Mall::Rakuten::TRakutenExportCsv;
using Mall::Rakuten::TRakutenExportField;
using Mall::Types::TOrderType;

namespace {

// What the windows show: a project with long texts, products, orders and CSV definitions.
struct TData
{
    // Gives every list a window case reads at least one entry. TestDataProduct and ProductEdit
    // take front(), the CSV edit cases take GetItem(0), and EmailReceive selects a first tree
    // item, so removing an entry here leaves those cases without data. Long product names, URLs
    // and paths make the layout check measure columns and fields against wide text.
    TData()
    {
        Project.TestDataConfig.IsUsed = true;
        Project.TestDataConfig.ReceiveTimeIntervalType = 1;
        // Two products; the TestDataProduct case edits the first of them.
        Project.TestDataConfig.Products = {TTestDataProduct(QStringLiteral("【送料無料】北海道産 特選ゆめぴりか 5kg"), 12800),
                                           TTestDataProduct(QStringLiteral("手作りいちごジャム 3本セット"), 3980)};
        Project.ProductList.push_back(TProduct(QStringLiteral("【送料無料】北海道産 特選ゆめぴりか 5kg"),
                                               QStringLiteral("https://item.rakuten.co.jp/shop/rice-5kg/"), 0,
                                               QStringLiteral("https://image.rakuten.co.jp/shop/cabinet/rice.jpg")));
        Project.ExcludeProductList.push_back(TProduct(QStringLiteral("送料"), QStringLiteral("DUMMY"), 2, QString()));
        // The one mail account; the AccountList test sizes the host and enabled columns of
        // ListViewPop3 with this account loaded.
        Project.MailReceive.Pop3Configs.push_back(TPop3Config(QStringLiteral("楽天市場受注用アカウント"),
                                                              QStringLiteral("pop.mail.example.co.jp"),
                                                              QStringLiteral("order@example.co.jp"), QStringLiteral("pw"),
                                                              995, true, true, false));
        // Orders for the OrderList case, which gets pointers to Orders and to the empty Masks.
        SampleOrders::Fill(Orders);
        // One CSV definition with the default field list; both CSV edit cases open this same
        // object through GetItem(0).
        Csv.Add(std::make_unique<TRakutenExportCsv>(QStringLiteral("/home/shop/受注/rakuten-orders.csv"),
                                                    TRakutenExportField::GetDefault().ToSaveString()));
    }
    TProject Project;
    TBatchProcessConfig Batch;
    TConfig Config;
    TOrderList Orders{100};
    OrderItem::TOrderItemMaskConfigList Masks;
    Project::TRakutenExportCsvList Csv;
};

// How the window opens its help: a help button, the F1 key, or not at all.
enum class THelp { Button, F1, None };

struct TWindowCase
{
    const char *Name;
    // Builds the window from a TData owned by the test. Windows keep pointers into it (SetProject,
    // SetConfig, SetList), so each test declares the data before the window: locals are destroyed
    // in reverse order, the window first.
    std::function<std::unique_ptr<QWidget>(TData &)> Make;
    // Selects the branch of the help test; Button unless a case names another route.
    THelp Help = THelp::Button;
};
// Lets GoogleTest print a case by its name instead of its raw bytes.
void PrintTo(const TWindowCase &c, std::ostream *os) { *os << c.Name; }

// Maker for windows whose only setup is SetProject; T needs a default constructor and a SetProject
// taking a TProject pointer.
template <typename T> std::unique_ptr<QWidget> Project(TData &d)
{
    auto form = std::make_unique<T>();
    form->SetProject(&d.Project);
    return form;
}

// One entry per window. Entries name their help route only when it is not the button: two windows
// have none, and the order list and both CSV lists answer F1.
const TWindowCase kWindows[] = {
    {"BatchProcess", [](TData &d) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<TFormConfigBatchProcess>();
         form->SetConfig(&d.Batch);
         return form;
     }},
    {"Timer", Project<TFormConfigTimer>},
    {"Ftp", Project<TFormConfigFtp>},
    {"Rss", [](TData &d) -> std::unique_ptr<QWidget> { return std::make_unique<TFormConfigRss>(nullptr, d.Project.RssConfig); }},
    {"General", [](TData &d) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<TFormConfigGeneral>();
         form->SetConfig(&d.Config);
         return form;
     }},
    {"EmailReceive", [](TData &d) -> std::unique_ptr<QWidget> {
         // Selecting the first top-level rule and pressing the edit button loads that condition
         // into the edit fields, so the layout check measures them with text in them. The tree
         // needs at least one rule for topLevelItem(0) to select anything.
         auto form = std::make_unique<TFormConfigEmailReceive>(nullptr, d.Project.MailReceive);
         // The rule's subject condition loaded into the edit fields.
         TFrameConfigFilterRule *rule = form->FrameConfigFilterRule1;
         rule->TreeViewItem->setCurrentItem(rule->TreeViewItem->topLevelItem(0));
         rule->BtnConditionEdit->click();
         return form;
     }},
    {"HtmlTemplate", Project<TFormConfigHtmlTemplate>},
    {"HtmlTemplateItem", [](TData &) -> std::unique_ptr<QWidget> { return std::make_unique<TFormConfigHtmlTemplateItem>(); },
     THelp::None},
    {"TestData", Project<TFormConfigTestData>},
    {"TestDataProduct", [](TData &d) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<TFormConfigTestDataProduct>();
         form->SetProduct(d.Project.TestDataConfig.Products.front());
         return form;
     },
     THelp::None},
    {"ProductMaster", [](TData &d) -> std::unique_ptr<QWidget> { return std::make_unique<TFormlMasterProduct>(nullptr, &d.Project); }},
    {"ProductEdit", [](TData &d) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<TFormMasterProductEdit>();
         form->SetProduct(d.Project.ProductList.front());
         return form;
     }},
    {"ExcludeProductEdit", [](TData &) -> std::unique_ptr<QWidget> { return std::make_unique<TFormMasterProductEdit>(nullptr, true); }},
    {"OrderList", [](TData &d) -> std::unique_ptr<QWidget> { return std::make_unique<TFormOrderList>(nullptr, &d.Orders, &d.Masks); },
     THelp::F1},
    {"ItemCsvLoader", [](TData &d) -> std::unique_ptr<QWidget> {
         return std::make_unique<TFormRakutenItemCsvLoader>(nullptr, d.Project.RakutenItemCsvLoadConfig);
     }},
    {"SelectRakutenCsv", [](TData &) -> std::unique_ptr<QWidget> { return std::make_unique<TFormSelectRakutenCsv>(); }},
    {"EmlLoadConfig", [](TData &) -> std::unique_ptr<QWidget> { return std::make_unique<TFormEmlLoadConfig>(); }},
    {"CsvOrderList", [](TData &d) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<TFormConfigCsvOrderList>();
         // The same window class serves the order list and the cancel list; only the order type
         // passed to SetList differs between this case and the next.
         form->SetList(&d.Csv, TOrderType::mtRakuten);
         return form;
     },
     THelp::F1},
    {"CsvCancelList", [](TData &d) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<TFormConfigCsvOrderList>();
         form->SetList(&d.Csv, TOrderType::mtRakutenCancel);
         return form;
     },
     THelp::F1},
    {"CsvOrderEdit", [](TData &d) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<TFormConfigCsvOrderEdit>();
         // The cancel case below opens this same definition with the cancel order type.
         form->SetRakutenExportCsv(d.Csv.GetItem(0), TOrderType::mtRakuten);
         return form;
     }},
    {"CsvCancelEdit", [](TData &d) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<TFormConfigCsvOrderEdit>();
         form->SetRakutenExportCsv(d.Csv.GetItem(0), TOrderType::mtRakutenCancel);
         return form;
     }},
};

// Sets the test font before each case, so every case measures its texts with the same font.
class ProjectWindowLayout : public ::testing::TestWithParam<TWindowCase>
{
protected:
    void SetUp() override { LayoutCheck::UseTestFont(); }
};

// Problems lists what does not fit or does not show; any entry in that list fails the case.
TEST_P(ProjectWindowLayout, ShowsEveryTextAndFitsTheScreen)
{
    TData data;
    std::unique_ptr<QWidget> window = GetParam().Make(data);
    EXPECT_EQ(LayoutCheck::Problems(*window), QStringList());
}

TEST_P(ProjectWindowLayout, HelpOpensAPageThatExplainsTheWindow)
{
    TData data;
    std::unique_ptr<QWidget> window = GetParam().Make(data);
    // The Button route must pass both help checks; the F1 route is driven by a key press instead.
    switch (GetParam().Help) {
    case THelp::Button:
        EXPECT_EQ(LayoutCheck::HelpProblems(*window), QStringList());
        EXPECT_EQ(LayoutCheck::HelpButtonProblems(*window), QStringList());
        break;
    case THelp::F1: {
        // The fake desktop records the pages asked to open while it exists. sendEvent delivers F1
        // at once, so one press must open exactly one page, and the ASSERT keeps front() from
        // running on an empty list.
        TestPorts::TFakeDesktop desktop;
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &f1);
        ASSERT_EQ(desktop.Opened.size(), 1);
        EXPECT_EQ(LayoutCheck::HelpPageProblems(desktop.Opened.front()), QStringList());
        break;
    }
    // Windows without help have nothing to check here; they still run the layout test.
    case THelp::None:
        break;
    }
}

// Shows the window and runs pending events so the list has its final column widths. The enabled
// column (2) must stay under three times the mark's text width plus 24: with a mark 20 pixels wide
// the limit is 84. The host column (1) must be wider than it.
TEST(AccountList, TheHostTakesTheRoomNotTheEnabledMark)
{
    LayoutCheck::UseTestFont();
    TData data;
    TFormConfigEmailReceive form(nullptr, data.Project.MailReceive);
    form.show();
    QApplication::processEvents();
    auto *list = form.findChild<QTreeWidget *>("ListViewPop3");
    ASSERT_NE(list, nullptr);
    const int enabled = list->columnWidth(2);
    EXPECT_LT(enabled, 3 * list->fontMetrics().horizontalAdvance(QStringLiteral("有効")) + 24);
    EXPECT_GT(list->columnWidth(1), enabled);
}

// With the default templates loaded, the window must fit the screen width, and each line edit
// except EditFileName must be at least 8 pixels wider than its text, so each template shows whole.
TEST(RssSettings, TheFieldsShowTheDefaultTemplatesWhole)
{
    LayoutCheck::UseTestFont();
    TFormConfigRss form(nullptr, TProject::TRssConfig::GetDefault());
    form.show();
    QApplication::processEvents();
    EXPECT_LE(form.width(), LayoutCheck::ScreenWidth);
    for (const QLineEdit *edit : form.findChildren<QLineEdit *>()) {
        if (edit->objectName() != QStringLiteral("EditFileName")) {
            EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()) + 8)
                << edit->objectName().toStdString() << " " << edit->width();
        }
    }
}

// Test names come from each case's Name, so names must stay unique and usable as GoogleTest names.
INSTANTIATE_TEST_SUITE_P(Windows, ProjectWindowLayout, ::testing::ValuesIn(kWindows),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
