/*
 * Checks that TGroupByOrderParser turns a group-buy order mail body into a TGroupBuyOrderItem, and
 * that it gives nothing for bodies that break the layout. Each test starts from the well-formed
 * body of BaseBody, changes one thing through a lambda, wraps the lines in a TFakeMail and parses
 * them. One table holds edits that must give no order. A second holds edits that must still give
 * an order, each with the amount, prefecture and product it should read; the date is checked for
 * every case.
 */
#include "quillane/orders/GroupByOrderParser.h"

#include "quillane/orders/OrderItem.h"
#include "test_OrderParserMail.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ParserTest;

namespace {

// Builds the reference body from one raw string split at line feeds. The blanks before the postal,
// address and amount lines are exactly what the parser sees, and the address line keeps a trailing
// blank.
QStringList BaseBody()
{
    return QString::fromUtf8(R"(テスト 太郎 様

共同購入へのお申し込みありがとうございます。

[受付番号] 1234-5678-90
[受付日時] 2013/05/01 11:22:33
[お届け先]
            〒 100-0001
            東京都千代田区千代田1-1 
            テスト 太郎 様
[商品]
  共同購入 特選りんご 5kg
  数量：1
            [ご請求目安金額] 12,800（円）
以上)")
        .split(QLatin1Char('\n'));
}

// Parses the lines as the body of a fake mail. A null result means the parser found no order in
// them.
std::unique_ptr<OrderItem::TOrderItem> ParseBody(const QStringList &body)
{
    const TFakeMail mail(body);
    return TGroupByOrderParser().Parse(&mail);
}

// Twelve blanks, then the postal mark. The cases below show the count matters, since the same line
// with eleven blanks gives no order.
const QString kPost = QStringLiteral("            〒");
// Indented amount label. The cases below find the amount line by this text, then replace or remove
// it.
const QString kAmount = QStringLiteral("            [ご請求目安金額]");

// The amount 12,800 is read without its comma. The prefecture is cut from the address line, and
// the product name keeps its two leading blanks. A null mail gives null rather than an error.
TEST(GroupByOrderParser, ReadsEveryFieldOfAnOrderMail)
{
    const auto order = ParseBody(BaseBody());
    ASSERT_NE(order, nullptr);
    EXPECT_NE(dynamic_cast<const OrderItem::TGroupBuyOrderItem *>(order.get()), nullptr);
    EXPECT_EQ(order->FOrderType, Mall::Types::TOrderType::mtGroupBuy);
    EXPECT_EQ(S(order->FNumber), "1234-5678-90");
    EXPECT_EQ(DateText(order->FDate), "2013/05/01 11:22:33");
    EXPECT_EQ(S(order->FPref), "東京都");
    EXPECT_EQ(order->FAmount, 12800);
    EXPECT_EQ(ProductNames(*order), std::vector<std::string>{"  共同購入 特選りんご 5kg"});
    EXPECT_EQ(TGroupByOrderParser().Parse(nullptr), nullptr);
}

// Each edit breaks one rule of the layout, and the parser must then give no order rather than a
// partial one. Cutting the body two lines after the product label keeps the product line but drops
// the quantity and amount lines. Cutting it at the postal line drops the address.
TEST(GroupByOrderParser, MailsThatGiveNoOrder)
{
    using Change = std::function<void(QStringList &)>;
    struct Case
    {
        const char *name;
        Change change;
    } const cases[] = {
        {"empty body", [](QStringList &l) { l.clear(); }},
        {"no number line", [](QStringList &l) { l.removeAt(Find(l, QStringLiteral("[受付番号]"))); }},
        {"empty number", [](QStringList &l) { l[Find(l, QStringLiteral("[受付番号]"))] = QStringLiteral("[受付番号] "); }},
        {"unreadable date",
         [](QStringList &l) { l[Find(l, QStringLiteral("[受付日時]"))] = QStringLiteral("[受付日時] 5月1日"); }},
        {"no date line", [](QStringList &l) { l.removeAt(Find(l, QStringLiteral("[受付日時]"))); }},
        {"postal line with eleven blanks",
         [](QStringList &l) { l[Find(l, kPost)] = QStringLiteral("           〒 100-0001"); }},
        {"postal mark without the blank after it",
         [](QStringList &l) { l[Find(l, kPost)] = QStringLiteral("            〒100-0001"); }},
        {"empty line after the postal line", [](QStringList &l) { l.insert(Find(l, kPost) + 1, QStringLiteral(" \t")); }},
        {"no product label", [](QStringList &l) { l.removeAt(Find(l, QStringLiteral("[商品]"))); }},
        {"no amount line", [](QStringList &l) { l.removeAt(Find(l, kAmount)); }},
        {"amount label without its blank",
         [](QStringList &l) { l[Find(l, kAmount)] = QStringLiteral("[ご請求目安金額]12,800（円）"); }},
        {"body ends at the product line", [](QStringList &l) { l.resize(Find(l, QStringLiteral("[商品]")) + 2); }},
        {"body ends at the postal line", [](QStringList &l) { l.resize(Find(l, kPost) + 1); }},
    };
    // Each case edits a fresh copy of the reference body, so the edits never pile up.
    for (const Case &c : cases) {
        QStringList body = BaseBody();
        c.change(body);
        EXPECT_EQ(ParseBody(body), nullptr) << c.name;
    }
}

// An amount the parser cannot read, such as one with ASCII parentheses, gives 0 instead of no
// order. The product is whatever line follows the product label, even an empty line or a repeated
// label. The prefecture comes from the line right after the first postal line.
TEST(GroupByOrderParser, OrdersFromVariedMails)
{
    using Change = std::function<void(QStringList &)>;
    struct Case
    {
        const char *name;
        Change change;
        int amount;
        const char *pref;
        const char *product;
    } const cases[] = {
        {"amount line without leading blanks",
         [](QStringList &l) { l[Find(l, kAmount)] = QStringLiteral("[ご請求目安金額] 9,800（円）"); }, 9800, "東京都",
         "  共同購入 特選りんご 5kg"},
        {"amount with ASCII parentheses",
         [](QStringList &l) { l[Find(l, kAmount)] = QStringLiteral("[ご請求目安金額] 12,800(円)"); }, 0, "東京都",
         "  共同購入 特選りんご 5kg"},
        {"amount that is no number",
         [](QStringList &l) { l[Find(l, kAmount)] = QStringLiteral("[ご請求目安金額] 未定（円）"); }, 0, "東京都",
         "  共同購入 特選りんご 5kg"},
        {"only the first line after the product label is a product",
         [](QStringList &l) { l.insert(Find(l, QStringLiteral("[商品]")) + 2, QStringLiteral("みかん")); }, 12800,
         "東京都", "  共同購入 特選りんご 5kg"},
        {"the product line may be empty",
         [](QStringList &l) { l.insert(Find(l, QStringLiteral("[商品]")) + 1, QString()); }, 12800, "東京都", ""},
        {"a label line right after the product label is the product",
         [](QStringList &l) { l.insert(Find(l, QStringLiteral("[商品]")) + 1, QStringLiteral("[商品]")); }, 12800,
         "東京都", "[商品]"},
        {"the address is the line after the postal line",
         [](QStringList &l) { l.insert(Find(l, kPost) + 1, QStringLiteral("  大阪府大阪市北区  ")); }, 12800, "大阪府",
         "  共同購入 特選りんご 5kg"},
        {"the first postal line counts", [](QStringList &l) { l.insert(Find(l, kPost) + 2, kPost + QStringLiteral(" 1")); },
         12800, "東京都", "  共同購入 特選りんご 5kg"},
        {"kanji date", [](QStringList &l) {
             // Year, month and day written with kanji units must read to the same moment as the
             // slash form; the loop below checks that date for every case.
             l[Find(l, QStringLiteral("[受付日時]"))] = QStringLiteral("[受付日時] 2013年05月01日 11時22分33秒");
         },
         12800, "東京都", "  共同購入 特選りんご 5kg"},
        {"body ends at the amount line", [](QStringList &l) { l.removeLast(); }, 12800, "東京都",
         "  共同購入 特選りんご 5kg"},
    };
    for (const Case &c : cases) {
        QStringList body = BaseBody();
        c.change(body);
        const auto order = ParseBody(body);
        // A missing order is reported and skipped, so the field checks below never go through a
        // null pointer.
        if (order == nullptr) {
            ADD_FAILURE() << c.name << ": no order";
            continue;
        }
        EXPECT_EQ(order->FAmount, c.amount) << c.name;
        EXPECT_EQ(S(order->FPref), c.pref) << c.name;
        EXPECT_EQ(ProductNames(*order), std::vector<std::string>{c.product}) << c.name;
        EXPECT_EQ(DateText(order->FDate), "2013/05/01 11:22:33") << c.name;
    }
}

} // namespace
