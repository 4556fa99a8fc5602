/*
 * Tests the Yahoo order parser on fake mails. BaseBody is one complete order mail: a date line, a
 * number line, a column table (header, rule, item rows) and footer amounts. Most cases copy it,
 * change one line through Find, parse it with ParseBody, and then expect a whole order, no order,
 * or an EConvertError. Product names come from the part of each row before the product-code
 * column, and that column's position is counted in code-page-932 bytes, so PadTo builds every row
 * to the same byte width. GetProductNames is also called directly with a header and rows.
 */
#include "quillane/orders/YahooOrderParser.h"

#include "quillane/orders/OrderItem.h"
#include "shared/Exceptions.h"
#include "test_OrderParserMail.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ParserTest;

namespace {

// The text padded with blanks to the byte width it has in code page 932 (full-width letters two).
QString PadTo(const QString &text, int bytes)
{
    // The width counts 1 for ASCII and 2 for anything else. For example, "特選りんご 5kg" is 5 wide
    // characters plus 4 ASCII ones, which is 14 bytes, so 18 blanks bring it to 32. std::max
    // leaves a text that is already wider unpadded, and it is never cut.
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() < 0x80 ? 1 : 2;
    return text + QString(std::max(0, bytes - width), QLatin1Char(' '));
}

// A column table whose product-code column starts at byte 32 (at character 29 of the header).
QString Header()
{
    // The "商品コード" heading is what gives the column. ProductNamesFromTheColumnTable shows that
    // without it the column is 0.
    return PadTo(QStringLiteral("商品名"), 32) + QStringLiteral("商品コード      数量  小計");
}

// Every row has its name in bytes 0–31 and the code starting at byte 32, right under the heading.
// The quantity and the 1,000円 subtotal follow.
QString Row(const QString &name, const QString &code = QStringLiteral("code-1"))
{
    return PadTo(name, 32) + code + QStringLiteral("          1  1,000円");
}

// The rule under the header. It is 60 dashes, so its first 32 bytes are dashes as well, and
// OrdersFromVariedMails depends on that.
const QString kRule = QString(60, QLatin1Char('-'));

// The amounts are chosen so they can be checked: the total 1,400 plus the 1,100 points used is
// 2,500, the same as the subtotal 2,000 plus postage 500. The date label is followed by four
// blanks and the number label by two. MailsThatGiveNoOrder shows that one blank fewer gives no
// order.
QStringList BaseBody()
{
    return QStringList{
        QStringLiteral("ご注文ありがとうございます。"),
        QString(),
        QStringLiteral("ご注文日    2013年05月01日 11時22分33秒"),
        QStringLiteral("ご注文番号  shop-10001 (ストア)"),
        QString(),
        Header(),
        kRule,
        Row(QStringLiteral("特選りんご 5kg")),
        Row(QStringLiteral("みかん 10kg"), QStringLiteral("mikan-10")),
        QString(),
        QStringLiteral("小計 2,000円"),
        QStringLiteral("送料 500円"),
        QStringLiteral("ポイント利用分 -1,100円"),
        QStringLiteral("合計 1,400円"),
        QString(),
        QStringLiteral("またのご利用をお待ちしております。"),
    };
}

// Each call makes a new parser and a new fake mail that lives only for the Parse call.
std::unique_ptr<OrderItem::TOrderItem> ParseBody(const QStringList &body)
{
    const TFakeMail mail(body);
    return TYahooOrderParser().Parse(&mail);
}

TEST(YahooOrderParser, ReadsEveryFieldOfAnOrderMail)
{
    const auto order = ParseBody(BaseBody());
    ASSERT_NE(order, nullptr);
    EXPECT_NE(dynamic_cast<const OrderItem::TYahooOrderItem *>(order.get()), nullptr);
    // The mail names no prefecture, so the order's prefecture is "---".
    EXPECT_EQ(order->FOrderType, Mall::Types::TOrderType::mtYahoo);
    EXPECT_EQ(S(order->FNumber), "shop-10001");
    EXPECT_EQ(DateText(order->FDate), "2013/05/01 11:22:33");
    EXPECT_EQ(S(order->FPref), "---");
    EXPECT_EQ(order->FAmount, 2500); // total plus points used
    EXPECT_EQ(ProductNames(*order), (std::vector<std::string>{"特選りんご 5kg", "みかん 10kg"}));
    // A null mail gives no order and does not throw.
    EXPECT_EQ(TYahooOrderParser().Parse(nullptr), nullptr);
}

// Each case breaks one thing the parser needs, such as a label's spacing, the order of the date
// and number lines, the table's header or rule, the footer's subtotal or total, or usable item
// rows. Every case must give a null order.
TEST(YahooOrderParser, MailsThatGiveNoOrder)
{
    using Change = std::function<void(QStringList &)>;
    struct Case
    {
        const char *name;
        Change change;
    } const cases[] = {
        {"empty body", [](QStringList &l) { l.clear(); }},
        {"date label with three blanks",
         [](QStringList &l) { l[Find(l, QStringLiteral("ご注文日"))] = QStringLiteral("ご注文日   2013/05/01 11:22:33"); }},
        {"date without a time",
         [](QStringList &l) { l[Find(l, QStringLiteral("ご注文日"))] = QStringLiteral("ご注文日    2013年05月01日"); }},
        {"no date line", [](QStringList &l) { l.removeAt(Find(l, QStringLiteral("ご注文日"))); }},
        {"date of day 0",
         [](QStringList &l) { l[Find(l, QStringLiteral("ご注文日"))] = QStringLiteral("ご注文日    1899/12/30 00:00:00"); }},
        {"number label with one blank",
         [](QStringList &l) { l[Find(l, QStringLiteral("ご注文番号"))] = QStringLiteral("ご注文番号 shop-1"); }},
        {"empty number", [](QStringList &l) { l[Find(l, QStringLiteral("ご注文番号"))] = QStringLiteral("ご注文番号    "); }},
        {"number before the date", [](QStringList &l) { l.move(Find(l, QStringLiteral("ご注文番号")), 0); }},
        {"no column header", [](QStringList &l) { l.removeAt(Find(l, QStringLiteral("商品名"))); }},
        {"no rule under the header", [](QStringList &l) { l.removeAt(Find(l, QStringLiteral("---"))); }},
        {"no subtotal", [](QStringList &l) { l.removeAt(Find(l, QStringLiteral("小計"))); }},
        {"ideographic space after the subtotal label",
         [](QStringList &l) { l[Find(l, QStringLiteral("小計"))] = QStringLiteral("小計　2,000円"); }},
        {"subtotal not ending in yen",
         [](QStringList &l) { l[Find(l, QStringLiteral("小計"))] = QStringLiteral("小計 2,000円 (税込)"); }},
        {"two-line records running to the end without a subtotal",
         [](QStringList &l) {
             // A second line under the header makes the table one of two-line records. With the
             // subtotal gone, nothing ends them.
             l.insert(Find(l, QStringLiteral("商品名")) + 1, QStringLiteral("(2行目)"));
             l.removeAt(Find(l, QStringLiteral("小計")));
         }},
        {"no total", [](QStringList &l) { l.removeAt(Find(l, QStringLiteral("合計"))); }},
        {"total without yen", [](QStringList &l) { l[Find(l, QStringLiteral("合計"))] = QStringLiteral("合計 1,400"); }},
        {"no item rows",
         [](QStringList &l) {
             // Removes both item rows and the blank line after them, so the subtotal comes
             // straight after the rule.
             const qsizetype at = Find(l, Row(QStringLiteral("特選りんご 5kg")));
             l.remove(at, 3);
         }},
        {"item rows shorter than the product-code column",
         [](QStringList &l) {
             const qsizetype at = Find(l, Row(QStringLiteral("特選りんご 5kg")));
             l[at] = QStringLiteral("特選りんご 5kg");
             // Fifteen wide characters are 30 bytes, padded here to 31. Like the bare name in the
             // row above, this row stops one byte short of the column at byte 32.
             l[at + 1] = PadTo(QStringLiteral("あいうえおかきくけこさしすせそ"), 31);
         }},
    };
    // Every case edits its own copy of the base body. The case name goes into the failure message.
    for (const Case &c : cases) {
        QStringList body = BaseBody();
        c.change(body);
        EXPECT_EQ(ParseBody(body), nullptr) << c.name;
    }
}

// These date lines are shaped correctly but hold impossible values: month 13, hour 25, February 29
// of 2013, and a year far out of range. They raise EConvertError instead of giving a null order.
TEST(YahooOrderParser, DateOutOfRangeRaises)
{
    for (const char *line : {"ご注文日    2013年13月01日 11時22分33秒", "ご注文日    2013/05/01 25:00:00",
                             "ご注文日    2013/02/29 10:00:00", "ご注文日    99999999999/05/01 10:00:00"}) {
        QStringList body = BaseBody();
        body[Find(body, QStringLiteral("ご注文日"))] = QString::fromUtf8(line);
        EXPECT_THROW(ParseBody(body), EConvertError) << line;
    }
}

// Each case gives an order, and its amount is the last total plus the points used. For example,
// 1,234,567 + 1,100 = 1,235,667. The product names are those cut at the code column.
TEST(YahooOrderParser, OrdersFromVariedMails)
{
    using Change = std::function<void(QStringList &)>;
    struct Case
    {
        const char *name;
        Change change;
        int amount;
        std::vector<std::string> products;
    } const cases[] = {
        {"amounts without separators",
         [](QStringList &l) {
             l[Find(l, QStringLiteral("合計"))] = QStringLiteral("合計 900円");
             l[Find(l, QStringLiteral("ポイント利用分"))] = QStringLiteral("ポイント利用分 -100 円");
         },
         1000, {"特選りんご 5kg", "みかん 10kg"}},
        {"no points line: the amount is the total",
         [](QStringList &l) { l.removeAt(Find(l, QStringLiteral("ポイント利用分"))); }, 1400,
         {"特選りんご 5kg", "みかん 10kg"}},
        {"total of a million",
         [](QStringList &l) { l[Find(l, QStringLiteral("合計"))] = QStringLiteral("合計：1,234,567 円"); }, 1235667,
         {"特選りんご 5kg", "みかん 10kg"}},
        {"the last total in the footer counts",
         [](QStringList &l) { l.insert(Find(l, QStringLiteral("送料")), QStringLiteral("商品合計 2,000円")); }, 2500,
         {"特選りんご 5kg", "みかん 10kg"}},
        {"date with blanks and other separators",
         [](QStringList &l) { l[Find(l, QStringLiteral("ご注文日"))] = QStringLiteral("ご注文日      2013/5/1 11:22:33"); },
         2500, {"特選りんご 5kg", "みかん 10kg"}},
        {"the column is counted in code-page bytes",
         [](QStringList &l) {
             // The first 32 characters here are ASCII, so the name is exactly them:
             // "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456".
             l.insert(Find(l, QStringLiteral("みかん")), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ123456X-1"));
             // Twenty wide characters are 40 bytes. Cutting at byte 32 keeps the first 16, so the
             // name ends at "た".
             l.insert(Find(l, QStringLiteral("みかん")), QStringLiteral("あいうえおかきくけこさしすせそたちつてと"));
         },
         2500, {"特選りんご 5kg", "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456", "あいうえおかきくけこさしすせそた", "みかん 10kg"}},
        {"short and blank rows are skipped",
         [](QStringList &l) {
             l.insert(Find(l, QStringLiteral("みかん")), QString());
             // Two blanks and six wide characters are 14 bytes. That is shorter than the column,
             // so the row is skipped the same way as the blank one.
             l.insert(Find(l, QStringLiteral("みかん")), QStringLiteral("  (予約商品)"));
         },
         2500, {"特選りんご 5kg", "みかん 10kg"}},
        {"leading rule rows are skipped",
         [](QStringList &l) { l.insert(Find(l, QStringLiteral("特選")), kRule); }, 2500,
         {"特選りんご 5kg", "みかん 10kg"}},
        {"a rule after the first row is a product",
         [](QStringList &l) { l.insert(Find(l, QStringLiteral("小計")), kRule); }, 2500,
         {"特選りんご 5kg", "みかん 10kg", std::string(32, '-')}},
        {"a short rule after the first row is skipped",
         [](QStringList &l) { l.insert(Find(l, QStringLiteral("小計")), QStringLiteral("----")); }, 2500,
         {"特選りんご 5kg", "みかん 10kg"}},
        {"two-line header and records",
         [](QStringList &l) {
             const qsizetype header = Find(l, QStringLiteral("商品名"));
             l.insert(header + 1, PadTo(QString(), 32) + QStringLiteral("数量  単価"));
             l.insert(Find(l, QStringLiteral("特選")) + 1, PadTo(QString(), 32) + QStringLiteral("1  1,000円"));
             l.insert(Find(l, QStringLiteral("みかん")) + 1, PadTo(QString(), 32) + QStringLiteral("1  1,000円"));
             // The expected names hold an empty one between the two products.
             l.removeAt(Find(l, QStringLiteral("小計")) - 1); // the blank line before the subtotal
         },
         2500, {"特選りんご 5kg", "", "みかん 10kg"}},
        {"body ends at the total",
         [](QStringList &l) { l.resize(Find(l, QStringLiteral("合計")) + 1); }, 2500,
         {"特選りんご 5kg", "みかん 10kg"}},
    };
    for (const Case &c : cases) {
        QStringList body = BaseBody();
        c.change(body);
        const auto order = ParseBody(body);
        // An order that is missing is reported under its case name, and the loop moves on so the
        // null order is never dereferenced.
        if (order == nullptr) {
            ADD_FAILURE() << c.name << ": no order";
            continue;
        }
        EXPECT_EQ(order->FAmount, c.amount) << c.name;
        EXPECT_EQ(ProductNames(*order), c.products) << c.name;
        EXPECT_EQ(S(order->FNumber), "shop-10001") << c.name;
    }
}

// Calls the static column reader without a mail. A header with no code heading gives an empty name
// for every row, the null row included. The full rule and the short "---" before the first row
// give no names. No rows give an empty list.
TEST(YahooOrderParser, ProductNamesFromTheColumnTable)
{
    // Without a product-code heading the column is 0 and every row gives an empty name.
    EXPECT_EQ(TYahooOrderParser::GetProductNames(QStringLiteral("商品名"), {QStringLiteral("a"), QString()}),
              (QStringList{QString(), QString()}));
    EXPECT_EQ(TYahooOrderParser::GetProductNames(Header(), {kRule, QStringLiteral("---"), Row(QStringLiteral("品"))}),
              QStringList{QStringLiteral("品")});
    EXPECT_TRUE(TYahooOrderParser::GetProductNames(Header(), {}).isEmpty());
}

} // namespace
