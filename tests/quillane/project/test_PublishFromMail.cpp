// A product name written into an order mail by a stranger, through the order parser, onto the
// page and into the feed: it stays text on both.

#include "quillane/mail/EMLMail.h"
#include "quillane/mail/EMLParser.h"
#include "quillane/orders/OrderParser.h"
#include "quillane/project/HtmlMakeWork.h"
#include "tests/common/TestFiles.h"
#include "tests/quillane/project/PublishTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace PublishTest;

namespace {

// The mail fixture is read, split and parsed by the order parser; only its first product name is
// used, and it must already hold "<script>" so the rest of the test checks real markup going
// through publishing.
TEST(PublishFromMail, HostileNameInAMailIsTextOnThePageAndInTheFeed)
{
    const QString path = QStringLiteral(RONDEL_FIXTURES_DIR "/publish/hostile_yahoo.eml");
    const TEMLMail mail(TEMLParser::SplitSavedMail(TEMLParser::ReadMailFile(path)), TMailOptions(), QString());
    const auto parser = TOrderParser::Create(Mall::Types::TOrderType::mtYahoo);
    ASSERT_NE(parser, nullptr);
    std::unique_ptr<OrderItem::TOrderItem> order = parser->Parse(&mail);
    ASSERT_NE(order, nullptr);
    ASSERT_GE(order->GetProductItems()->GetCount(), 1);
    const QString hostile = order->GetProductItems()->GetItem(0)->GetName();
    ASSERT_TRUE(hostile.contains(QStringLiteral("<script>"))) << hostile.toStdString();

    TOrderList orders;
    orders.Add(std::move(order));
    TProductList products;
    // The master entry matches by the prefix "<script>", so the hostile name finds it and the page
    // renders the name as a link to item.html.
    products.push_back(Product(QStringLiteral("<script>"), QStringLiteral("item.html"), TProduct::MATCH_PREFIX));
    THtmlTemplate htmlTemplate; // the built-in one
    htmlTemplate.Charset = 1;
    QTemporaryDir dir;
    THtmlMakeWork work;
    work.ScriptSource.clear();
    work.SetHtmlFile(dir.filePath("order.html"), 65001);
    // The RSS item title template is the bare product name and the description wraps the same name
    // in <b>, so both feed assertions below trace back to these two templates.
    work.Setup(&htmlTemplate, &orders, &products, At(2024, 1, 17, 10, 0, 0), TProductList(),
               TProject::TRssConfig(dir.filePath("order.rss"), "t", "l", "", "", "<#P TYPE=PRODUCT_NAME>", "",
                                    "<b><#P TYPE=PRODUCT_NAME></b>", ""));
    ASSERT_TRUE(work.Run()) << work.ErrorMessage().toStdString();

    const QString page = QString::fromUtf8(TestFiles::ReadFile(dir.filePath("order.html")));
    // A raw "<script>alert" anywhere on the page would mean the name was written as markup rather
    // than as text.
    EXPECT_FALSE(page.contains(QStringLiteral("<script>alert"))) << "the name is no markup on the page";
    // The exact name is checked only here, after the page check, because the earlier assertion
    // only required it to contain the tag.
    EXPECT_EQ(hostile, QStringLiteral("<script>alert(1)</script>&\"x\""));
    EXPECT_TRUE(page.contains(QStringLiteral(
        "<a href=\"item.html\" target=\"_blank\">&lt;script&gt;alert(1)&lt;/script&gt;&amp;&quot;x&quot;</a>")))
        << page.toStdString();

    const ParsedFeed feed = ParseFeed(TestFiles::ReadFile(dir.filePath("order.rss")));
    ASSERT_TRUE(feed.ok) << feed.error.toStdString();
    ASSERT_GE(feed.items.size(), 1u);
    // The feed parser hands back decoded text, so the title must equal the original name character
    // for character while the description keeps the name entity-escaped inside the template's own
    // <b>.
    EXPECT_EQ(feed.Item(0, "title"), hostile) << "plain text, as the reader shows it";
    EXPECT_EQ(feed.Item(0, "description"),
              QStringLiteral("<b>&lt;script&gt;alert(1)&lt;/script&gt;&amp;&quot;x&quot;</b>"))
        << "HTML with the name as text";
}

} // namespace
