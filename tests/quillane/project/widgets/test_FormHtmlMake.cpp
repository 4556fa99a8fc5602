/*
 * Tests drive TFormHtmlMake, which writes an HTML page from a template, writes an RSS feed, copies
 * a script beside the page and then closes itself. MakeData builds three orders, an exclusion
 * matched by prefix, a template made of short markers so the page text can be compared exactly,
 * and a script file. Window wires these into a form whose page lies in a folder that does not
 * exist yet. Tests cover a full make, keeping an existing script, stopping the make in three ways
 * and save failures of the feed or the page. They check IsSucceeded, IsCancelled, the files left
 * on disk and the recorded message boxes.
 */
#include "quillane/project/widgets/FormHtmlMake.h"

#include "tests/common/Child.h"
#include "tests/common/FakePorts.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"
#include "tests/quillane/project/PublishTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace PublishTest;

namespace {

// Three orders: 0 and 2 shown, 1 left out by the exclusion list.
struct MakeData
{
    QTemporaryDir dir;
    TOrderList orders;
    TProductList products;
    TProductList exclusions;
    // Header "H", an order part "[index", a product part "index:name", an order end "]" and footer
    // "F". This makes the expected page a short literal.
    THtmlTemplate htmlTemplate{QString(), "H", "[<#P TYPE=INDEX>", "<#P TYPE=PRODUCT_INDEX>:<#P TYPE=PRODUCT_NAME>",
                               "]", "F", true, 100, 1, 3000, 1200};
    TestPorts::TFakeMessages messages;

    // A folder that does not exist yet.
    QString Page() const { return dir.filePath("new/site/order.html"); }
    // The feed's folder does not exist yet either.
    QString Feed() const { return dir.filePath("feed/order.rss"); }
    // The script lies outside the page folder, so a copy beside the page can be told apart from
    // the source.
    QString Script() const { return dir.filePath("program/jquery.min.js"); }

    MakeData()
    {
        std::vector<std::unique_ptr<OrderItem::TOrderItem>> list;
        // The first order holds one shown product and one excluded shipping line.
        list.push_back(RakutenOrder(At(2013, 4, 5, 6, 7, 8), "123456-20130405-0000000001", "東京都", 100,
                                    {{"商品A"}, {"送料"}}));
        // The second order holds only the excluded item, so it drops out of the page and the feed.
        list.push_back(YahooOrder(At(2013, 4, 4), "shop-2", "大阪府", 100, {"送料"}));
        list.push_back(YahooOrder(At(2013, 4, 3), "shop-3", "京都府", 100, {"商品C"}));
        AddAll(orders, std::move(list));
        // Excludes any product whose name starts with the shipping word.
        exclusions.push_back(Product("送料", "", TProduct::MATCH_PREFIX));
        TestFiles::WriteFile(Script(), "/* script */");
    }

    std::unique_ptr<TFormHtmlMake> Window(const QString &feedName)
    {
        auto form = std::make_unique<TFormHtmlMake>();
        form->SetHtmlFile(Page(), 65001);
        // Setup receives pointers into MakeData, so MakeData must outlive the form. The feed's
        // item title template is the product name, which the feed test checks.
        form->Setup(&htmlTemplate, &orders, &products, At(2013, 4, 6), exclusions,
                    TProject::TRssConfig(feedName, "t", "l", "", "", "<#P TYPE=PRODUCT_NAME>", "", "", ""));
        // Points the script copy at this test's file.
        form->Work().ScriptSource = Script();
        return form;
    }
};

using TestWidgets::Child;

TEST(FormHtmlMake, MakesPageFeedAndScriptThenClosesItself)
{
    MakeData data;
    auto form = data.Window(data.Feed());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("HTMLファイル作成"));
    EXPECT_EQ(Child<QPushButton>(*form, "BtnCancel")->text(), QStringLiteral("キャンセル"));
    EXPECT_FALSE(form->IsSucceeded()) << "nothing made yet";

    form->exec();

    EXPECT_TRUE(form->IsSucceeded());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(data.messages.Messages.empty()) << data.messages.Texts().join('|').toStdString();
    // Orders 1 and 3 are shown with their indexes kept, so the excluded order 2 still uses a
    // number. Order 1's shipping line is dropped. Each piece ends with CRLF.
    EXPECT_EQ(TestFiles::ReadFile(data.Page()), "H\r\n[1\r\n1:商品A\r\n]\r\n[3\r\n3:商品C\r\n]\r\nF\r\n");
    const ParsedFeed feed = ParseFeed(TestFiles::ReadFile(data.Feed()));
    ASSERT_TRUE(feed.ok) << feed.error.toStdString();
    ASSERT_EQ(feed.items.size(), 2u);
    EXPECT_EQ(feed.Item(0, "title"), "商品A");
    EXPECT_EQ(feed.Item(1, "title"), "商品C");
    EXPECT_EQ(TestFiles::ReadFile(data.dir.filePath("new/site/jquery.min.js")), "/* script */");

    auto *bar = Child<QProgressBar>(*form, "ProgressBar1");
    // Three orders give a maximum of 3 + 2 = 5. The value stops at 3 + 1 = 4.
    EXPECT_EQ(bar->maximum(), 5) << "orders + 2";
    EXPECT_EQ(bar->value(), 4) << "one step per order and one before the tail";
}

// A script already beside the page is not overwritten.
TEST(FormHtmlMake, SecondMakeKeepsTheScriptBesideThePage)
{
    MakeData data;
    TestFiles::WriteFile(data.dir.filePath("new/site/jquery.min.js"), "own script");
    auto form = data.Window(data.Feed());
    form->exec();
    EXPECT_TRUE(form->IsSucceeded());
    EXPECT_EQ(TestFiles::ReadFile(data.dir.filePath("new/site/jquery.min.js")), "own script");
}

// How the user stops a running make.
enum class StopBy { Button, EscKey, CloseBox };

std::string Name(StopBy way)
{
    switch (way) {
    case StopBy::Button: return "CancelButton";
    case StopBy::EscKey: return "EscKey";
    case StopBy::CloseBox: return "CloseBox";
    }
    // Reached only for values outside the three handled by the switch.
    return "unknown";
}

void PrintTo(StopBy way, std::ostream *os)
{
    *os << Name(way);
}

std::string StopName(const testing::TestParamInfo<StopBy> &info)
{
    return Name(info.param);
}

class FormHtmlMakeCancel : public testing::TestWithParam<StopBy>
{
};

// Existing feed and page files must survive a stop, and no script may be copied.
TEST_P(FormHtmlMakeCancel, StopsTheMakeAndLeavesTheFeedAlone)
{
    MakeData data;
    TestFiles::WriteFile(data.Feed(), "old feed");
    TestFiles::WriteFile(data.Page(), "old page");
    auto form = data.Window(data.Feed());
    auto *bar = Child<QProgressBar>(*form, "ProgressBar1");
    TFormHtmlMake *window = form.get();
    // The first step runs on the user-interface thread while the worker waits: stop there.
    bool stopped = false;
    // Value 1 marks the first step. The `stopped` flag makes the stop fire only once, even if the
    // value changes again.
    QObject::connect(bar, &QProgressBar::valueChanged, window, [&](int value) {
        if (value != 1 || stopped)
            return;
        stopped = true;
        switch (GetParam()) {
        case StopBy::Button:
            Child<QPushButton>(*window, "BtnCancel")->click();
            break;
        case StopBy::EscKey: {
            // The key press is sent straight to the window and handled synchronously.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(window, &esc);
            break;
        }
        case StopBy::CloseBox:
            window->close();
            break;
        }
        EXPECT_TRUE(window->isVisible()) << "the window waits for its worker";
    });

    form->exec();

    EXPECT_TRUE(stopped);
    EXPECT_TRUE(form->IsCancelled());
    EXPECT_FALSE(form->IsSucceeded());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(data.messages.Messages.empty()) << "a cancel shows no box";
    EXPECT_EQ(TestFiles::ReadFile(data.Feed()), "old feed");
    EXPECT_EQ(TestFiles::ReadFile(data.Page()), "old page");
    EXPECT_FALSE(QFileInfo::exists(data.dir.filePath("new/site/jquery.min.js")));
}

INSTANTIATE_TEST_SUITE_P(Ways, FormHtmlMakeCancel,
                         testing::Values(StopBy::Button, StopBy::EscKey, StopBy::CloseBox), StopName);

// A folder at the feed path makes the feed save fail. The result is one warning naming the path
// and no script copy.
TEST(FormHtmlMake, FeedThatCannotBeSavedShowsAWarningAndFails)
{
    MakeData data;
    // A folder stands where the feed file should go.
    QDir().mkpath(data.Feed());
    auto form = data.Window(data.Feed());
    form->exec();
    EXPECT_FALSE(form->IsSucceeded());
    EXPECT_FALSE(form->IsCancelled());
    ASSERT_EQ(data.messages.Messages.size(), 1u);
    EXPECT_EQ(data.messages.Messages[0].Kind, "warning");
    EXPECT_TRUE(data.messages.Messages[0].Text.contains(data.Feed())) << data.messages.Last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.dir.filePath("new/site/jquery.min.js"))) << "no script after a failure";
}

// The feed goes to a device that is full. The listing includes hidden files, so it also shows that
// no temporary file is left beside the kept page.
TEST(FormHtmlMake, FeedOnAFullDeviceShowsAWarningAndKeepsTheEarlierPage)
{
    MakeData data;
    TestFiles::WriteFile(data.Page(), "old page");
    const SaveFaults::TFullDevice full;
    auto form = data.Window(full.Path());
    form->exec();
    EXPECT_FALSE(form->IsSucceeded());
    EXPECT_FALSE(form->IsCancelled());
    ASSERT_EQ(data.messages.Messages.size(), 1u);
    EXPECT_EQ(data.messages.Messages[0].Kind, "warning");
    EXPECT_TRUE(data.messages.Messages[0].Text.startsWith(QStringLiteral("ファイル %1 を保存できません。").arg(full.Path())))
        << data.messages.Last().toStdString();
    EXPECT_EQ(TestFiles::ReadFile(data.Page()), "old page");
    EXPECT_EQ(QDir(data.dir.filePath("new/site")).entryList(QDir::Files | QDir::Hidden), QStringList{"order.html"});
}

// A file named "new" blocks creating the page folder. The feed is never written, so the page is
// made before the feed.
TEST(FormHtmlMake, PageThatCannotBeCreatedShowsAWarningAndFails)
{
    MakeData data;
    TestFiles::WriteFile(data.dir.filePath("new"), "a file where the page's folder should be");
    auto form = data.Window(data.Feed());
    form->exec();
    EXPECT_FALSE(form->IsSucceeded());
    ASSERT_EQ(data.messages.Messages.size(), 1u);
    EXPECT_EQ(data.messages.Messages[0].Kind, "warning");
    EXPECT_EQ(TestFiles::ReadFile(data.Feed()), "<missing>");
}

// Building the form does not start the make; nothing is written unless the window is shown.
TEST(FormHtmlMake, WindowFreedWithoutBeingShownMakesNothing)
{
    MakeData data;
    {
        auto form = data.Window(data.Feed());
        EXPECT_FALSE(form->IsSucceeded());
    }
    EXPECT_FALSE(QFileInfo::exists(data.Page()));
}

} // namespace
