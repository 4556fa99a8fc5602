/*
 * Tests the Rakuten order-mail parser at three levels: its static helpers one at a time, the
 * product-block reader over recipient and product lines, and whole mails. Whole-mail tests start
 * from BaseBody, edit it with Replace, Remove and CutAfter, which find their line through Find,
 * and then run ParseBody. ParseBody wraps the lines in a TFakeMail, runs a fresh parser and hands
 * back either a Rakuten order or null. Product lines are compared as the pipe-joined strings from
 * Describe. The last tests check that a NUL anywhere in the shop line is dropped, and that orders
 * parsed one after another each keep their own texts.
 */
#include "quillane/orders/RakutenOrderParser.h"

#include "quillane/orders/OrderItem.h"
#include "RakutenOrderMailTestData.h"
#include "test_OrderParserMail.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ParserTest;
using OrderItem::TRakutenOrderItem;
using OrderItem::TRakutenProductItem;

namespace {

// Splits only at LF, so a CR stays at the end of a line. An empty text gives one empty line rather
// than an empty list, which is why BlockCases builds its "no lines" case by hand.
QStringList SplitText(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

// A PC order mail with two recipients, options, points, a wrapping line and every footer amount.
QStringList BaseBody()
{
    // The footer agrees with the products. The subtotal is 6,000 + 200 + 2,500 + 1,000 = 9,700,
    // and the total is 9,700 + 0 + 500 + 300 - 120 = 10,380. The rule of 69 asterisks sits between
    // the 68 that gives no order and the 70 that still ends the products.
    return RakutenMailTest::SampleOrderMail({
        {QStringLiteral("greeting"), QStringLiteral("この度はご注文いただきありがとうございます。\n")},
        {QStringLiteral("order_number"), QStringLiteral("123456-20130501-00001234")},
        {QStringLiteral("ordered_at"), QStringLiteral("2013-05-01 09:30:00")},
        {QStringLiteral("yomi"), QStringLiteral("ヤマダ タロウ")},
        {QStringLiteral("delivery_date"), QStringLiteral("2013-05-03")},
        {QStringLiteral("remarks"), QStringLiteral("  ギフト包装\n  希望します")},
        {QStringLiteral("shop"), QStringLiteral("テストショップ")},
        {QStringLiteral("recipients"), QString::fromUtf8(R"([送付先]   佐藤 花子 (サトウ ハナコ) 様
           〒530-0001 大阪府大阪市北区梅田1-1
           (TEL) 06-1111-2222
           (のし) 御祝
[商品]
特選りんご 5kg
サイズ:大
ラッピング:希望する
価格  3,000(円) x 2(個) = 6,000(円)
獲得ポイント 60
[ラッピング]
(包装紙:花柄)
価格  200(円) x 1(個) = 200(円)
[商品]
みかん 10kg
価格  2,500(円) x 1(個) = 2,500(円)
----------
[送付先]   鈴木 一郎 (スズキ イチロウ) 様
           〒060-0001 北海道札幌市中央区1-1
           (TEL) 011-222-3333
[商品]
ぶどう 2kg
価格  1,000(円) x 1(個) = 1,000(円))")},
        {QStringLiteral("end_rule"), QString(69, QLatin1Char('*'))},
        {QStringLiteral("subtotal"), QStringLiteral(" 9,700")},
        {QStringLiteral("tax"), QStringLiteral(" 0")},
        {QStringLiteral("postage"), QStringLiteral(" 500")},
        {QStringLiteral("cod_fee"), QStringLiteral(" 300")},
        {QStringLiteral("point_use"), QStringLiteral("-120")},
        {QStringLiteral("total"), QStringLiteral(" 10,380")},
        {QStringLiteral("closing"), QStringLiteral("\nご利用ありがとうございました。")},
    });
}

// Builds a header map with one TO: entry. The whole-mail tests take the customer's mail address
// from this entry.
THeaderMap ToHeader(const QString &value)
{
    THeaderMap headers;
    headers.Add(QStringLiteral("TO:"), value);
    return headers;
}

// Overwrites the whole first matching line, so the new text must carry its own label, for example
// "[受注番号] 999".
void Replace(QStringList &lines, const QString &prefix, const QString &with)
{
    lines[Find(lines, prefix)] = with;
}

// Drops only the first matching line; a later line with the same start stays.
void Remove(QStringList &lines, const QString &prefix)
{
    lines.removeAt(Find(lines, prefix));
}

// Drops every line after the first one starting with the prefix.
void CutAfter(QStringList &lines, const QString &prefix)
{
    // Keeps the matching line as the last one: CutAfter(l, "合計 ") leaves the total line at the end
    // of the body.
    lines.resize(Find(lines, prefix) + 1);
}

// Returns null in two cases: when Parse gives no order, and when the order is not a
// TRakutenOrderItem. Only the second case also fails the test, through EXPECT_NE.
std::unique_ptr<TRakutenOrderItem> ParseBody(const QStringList &body, const THeaderMap &headers = {})
{
    const TFakeMail mail(body, headers);
    std::unique_ptr<OrderItem::TOrderItem> order = TRakutenOrderParser().Parse(&mail);
    if (order == nullptr)
        return nullptr;
    auto *rakuten = dynamic_cast<TRakutenOrderItem *>(order.get());
    EXPECT_NE(rakuten, nullptr) << "not a Rakuten order";
    if (rakuten == nullptr)
        return nullptr;
    // Ownership moves from the base-class pointer to the derived one. Without the release, both
    // unique_ptrs would delete the same order.
    order.release();
    return std::unique_ptr<TRakutenOrderItem>(rakuten);
}

// One Describe string per product item, in the order of the item list. This lets a whole order be
// compared with a single vector.
std::vector<std::string> DescribeLines(const TRakutenOrderItem &order)
{
    std::vector<std::string> lines;
    const OrderItem::TRakutenProductItemList *list = order.GetProductItems();
    for (int i = 0; i < list->GetCount(); ++i)
        lines.push_back(Describe(*list->GetItem(i)));
    return lines;
}

// ---- helpers ----

TEST(RakutenOrderParserHelpers, ValueAfterLabelNeedsTheLabelAtTheStart)
{
    // The label must stand at index 0 of the line. The value has its ASCII blanks and tabs
    // trimmed, but U+3000 is kept. The postal label includes its leading blanks, so one blank
    // fewer is no match and gives an empty value.
    struct Case
    {
        const char *label;
        const char *line;
        const char *value;
    } const cases[] = {
        {"[受注番号]", "[受注番号] 123-456 ", "123-456"},
        {"[受注番号]", " [受注番号] 123", ""},                // a leading blank is not the label
        {"[受注番号]", "注文 [受注番号] 123", ""},
        {"[備考]", "[備考]\t　メモ　 ", "　メモ　"},           // U+3000 is kept
        {"           〒", "          〒100-0001 東京", ""},      // ten blanks are not eleven
        {"           〒", "           〒100-0001 東京 ", "100-0001 東京"},
        {"[日時]", "[日時]", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(S(TRakutenOrderParser::GetKeyAfterValue(QString::fromUtf8(c.label), QString::fromUtf8(c.line))),
                  c.value)
            << c.line;
    }
}

TEST(RakutenOrderParserHelpers, LinesUpToEndLabelLeaveTheIndexBeforeIt)
{
    // Lines are a, "  b  ", "[備考] x", c. From 0 with false, "a" and "  b  " are collected, each
    // followed by CRLF, and the index stops at 1, the last collected line. With true the one line
    // comes back trimmed as "b", with no line break. Starting on the end line collects nothing and
    // steps the index back to 1. With no end line the index ends at the line count, 4.
    const QStringList lines = SplitText("a\n  b  \n[備考] x\nc");
    qsizetype index = 0;
    EXPECT_EQ(S(TRakutenOrderParser::GetKeyAfterLines(lines, QStringLiteral("[備考]"), index, false)),
              "a\r\n  b  \r\n");
    EXPECT_EQ(index, 1);

    index = 1;
    EXPECT_EQ(S(TRakutenOrderParser::GetKeyAfterLines(lines, QStringLiteral("[備考]"), index, true)), "b");
    EXPECT_EQ(index, 1);

    index = 2; // the end line itself comes first: nothing collected
    EXPECT_EQ(S(TRakutenOrderParser::GetKeyAfterLines(lines, QStringLiteral("[備考]"), index, false)), "");
    EXPECT_EQ(index, 1);

    index = 3; // no end line: the index goes to the line count
    EXPECT_EQ(S(TRakutenOrderParser::GetKeyAfterLines(lines, QStringLiteral("[備考]"), index, false)), "c\r\n");
    EXPECT_EQ(index, 4);

    index = 4;
    EXPECT_EQ(S(TRakutenOrderParser::GetKeyAfterLines(lines, QStringLiteral("[備考]"), index, true)), "");
    EXPECT_EQ(index, 4);
}

// The text runs from the first start text to the next end text after it. In the first case that is
// "1000". A missing end text takes the rest of the line, and a missing start text gives back the
// whole line.
TEST(RakutenOrderParserHelpers, TextBetween)
{
    struct Case
    {
        const char *line;
        const char *start;
        const char *end;
        const char *text;
    } const cases[] = {
        {"価格  1000(円) x 2(個)", "価格  ", "(", "1000"},
        {"価格 1000(円)", "価格  ", "(", "価格 1000"}, // no start text: the whole line
        {"a = 5", " = ", "(", "5"},                     // no end text: all of the rest
        {"x(1) y(2)", "y", "(", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(S(TRakutenOrderParser::GetTextBetween(QString::fromUtf8(c.line), QString::fromUtf8(c.start),
                                                        QString::fromUtf8(c.end))),
                  c.text)
            << c.line;
    }
}

// The cases fix the split. With no 様, both parts are empty. The name stops at " 様" or at the last
// "(" before it. A reading appears only where ")" comes right before " 様", so "(社長)" after 様 is
// not a reading.
TEST(RakutenOrderParserHelpers, CustomerNameAndReading)
{
    struct Case
    {
        const char *text;
        const char *name;
        const char *reading;
    } const cases[] = {
        {"山田 太郎 (ヤマダ タロウ) 様", "山田 太郎", "ヤマダ タロウ"},
        {"山田(本店) 太郎 (ヤマダ) 様", "山田(本店) 太郎", "ヤマダ"}, // the last "(" opens the reading
        {"山田太郎 様", "山田太郎", ""},
        {"山田太郎 様 (社長)", "山田太郎", ""},
        {"山田太郎", "", ""},
        {"ヤマダ) 様", "", "ヤマダ"}, // no "(": the reading runs from the start
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const auto [name, reading] = TRakutenOrderParser::ParseCustomerName(QString::fromUtf8(c.text));
        EXPECT_EQ(S(name), c.name) << c.text;
        EXPECT_EQ(S(reading), c.reading) << c.text;
    }
}

// The split is at the first ASCII blank. "100-0001  東京都" keeps one leading blank in the address.
// Text with no such blank is all address, with an empty postal code.
TEST(RakutenOrderParserHelpers, PostalCodeAndAddressSplitAtFirstBlank)
{
    struct Case
    {
        const char *text;
        const char *post;
        const char *address;
    } const cases[] = {
        {"100-0001 東京都千代田区 1-1", "100-0001", "東京都千代田区 1-1"},
        {"100-0001  東京都", "100-0001", " 東京都"},
        {"東京都千代田区", "", "東京都千代田区"},
        {"100-0001　東京都", "", "100-0001　東京都"}, // U+3000 does not split
    };
    for (const Case &c : cases) {
        const auto [post, address] = TRakutenOrderParser::ParseCustomerPostAddress(QString::fromUtf8(c.text));
        EXPECT_EQ(S(post), c.post) << c.text;
        EXPECT_EQ(S(address), c.address) << c.text;
    }
}

// Found is true only when the line starts with the key. The amount must end in "(円)". Commas are
// removed and leading blanks or tabs are skipped. Any other character, or a number outside the int
// range, gives 0. Because the point-use key ends in "-", "-120(円)" yields a positive 120.
TEST(RakutenOrderParserHelpers, FooterAmounts)
{
    struct Case
    {
        const char *line;
        const char *key;
        bool found;
        int value;
    } const cases[] = {
        {"ポイント利用 -120(円)", "ポイント利用 -", true, 120},
        {"小計 1,234(円)", "小計 ", true, 1234},
        {"小計  1,234,567 (円)", "小計 ", true, 1234567},
        {"小計 1234", "小計 ", true, 0},        // no (円): 0
        {"小計 \t1,234(円)", "小計 ", true, 1234},
        {"小計 ,(円)", "小計 ", true, 0},
        {"小計 1234（円）", "小計 ", true, 0},  // full-width parentheses are no end mark
        {"小計 abc(円)", "小計 ", true, 0},
        {"小計 -50(円)", "小計 ", true, -50},
        {"合計 99999999999(円)", "合計 ", true, 0}, // out of range
        {"小計 $100(円)", "小計 ", true, 0},        // decimal digits only: no hexadecimal forms
        {"小計 0x10(円)", "小計 ", true, 0},
        {"小計 x10(円)", "小計 ", true, 0},
        {"小計1234(円)", "小計 ", false, 0},
        {" 小計 1234(円)", "小計 ", false, 0},
    };
    for (const Case &c : cases) {
        // Preset to -1 so that a line without the key can be shown to leave the value untouched.
        int value = -1;
        const bool found = TRakutenOrderParser::ParseFooter(QString::fromUtf8(c.line), QString::fromUtf8(c.key), value);
        EXPECT_EQ(found, c.found) << c.line;
        if (found)
            EXPECT_EQ(value, c.value) << c.line;
        else
            EXPECT_EQ(value, -1) << c.line;
    }
    // The group-buy form: another end mark, and a missing end mark gives 0.
    EXPECT_EQ(TRakutenOrderParser::ParseAmount(QStringLiteral("[金額] "), QStringLiteral("（円）"),
                                               QStringLiteral("[金額] 12,800（円）")),
              12800);
    EXPECT_EQ(TRakutenOrderParser::ParseAmount(QStringLiteral("[金額] "), QStringLiteral("（円）"),
                                               QStringLiteral("[金額] 12800")),
              0);
    EXPECT_EQ(TRakutenOrderParser::ParseAmount(QStringLiteral("[長いキー] "), QStringLiteral("(円)"),
                                               QStringLiteral("短い")),
              0);
}

// Only the first value is read. An address in angle brackets wins, even after a quoted name that
// holds its own brackets. A trailing parenthesised comment is cut off, and an empty list or empty
// value gives an empty address.
TEST(RakutenOrderParserHelpers, ToAddressIsTheAddressPartOfTheFirstValue)
{
    struct Case
    {
        QStringList values;
        const char *address;
    } const cases[] = {
        {{}, ""},
        {{QStringLiteral("taro@example.com")}, "taro@example.com"},
        {{QStringLiteral(" taro@example.com ")}, "taro@example.com"},
        {{QStringLiteral("山田 太郎 <taro@example.com>")}, "taro@example.com"},
        {{QStringLiteral("\"Yamada, <Taro>\" <taro@example.com>")}, "taro@example.com"},
        {{QStringLiteral("taro@example.com (山田 太郎)")}, "taro@example.com"},
        {{QStringLiteral("<taro@example.com>"), QStringLiteral("hanako@example.com")}, "taro@example.com"},
        {{QStringLiteral("")}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(S(TRakutenOrderParser::GetToAddress(c.values)), c.address) << S(c.values.join(QLatin1Char('/')));
}

// Neither part is trimmed. Only the first ASCII colon splits, so "時刻:10:30" keeps "10:30" whole. A
// line with no ASCII colon becomes a value with an empty name.
TEST(RakutenOrderParserHelpers, ItemChoiceSplitsAtFirstAsciiColon)
{
    struct Case
    {
        const char *line;
        const char *name;
        const char *value;
    } const cases[] = {
        {"カラー:赤", "カラー", "赤"},
        {"時刻:10:30", "時刻", "10:30"},
        {" サイズ : L (大) ", " サイズ ", " L (大) "},
        {"カラー：赤", "", "カラー：赤"}, // a full-width colon does not split
        {"のしなし", "", "のしなし"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const auto [name, value] = TRakutenOrderParser::ParseOrderItemChoice(QString::fromUtf8(c.line));
        EXPECT_EQ(S(name), c.name) << c.line;
        EXPECT_EQ(S(value), c.value) << c.line;
    }
}

// Price, quantity and total are read separately, so one bad number leaves the others alone. The
// first line traces to 1,000 × 2 = 2,000. The total is taken as written, not computed: the second
// case has price 0 and total 2,000. A total of 3,000,000,000 is beyond int and becomes 0.
TEST(RakutenOrderParserHelpers, PriceLine)
{
    struct Case
    {
        const char *line;
        int price;
        int quantity;
        int total;
    } const cases[] = {
        {"価格  1,000(円) x 2(個) = 2,000(円)", 1000, 2, 2000},
        {"価格 1,000(円) x 2(個) = 2,000(円)", 0, 2, 2000}, // the price is read after two blanks
        {"価格  1,234,567(円) x 1,000(個) = 3,000,000,000(円)", 1234567, 1000, 0}, // total out of range
        {"価格  オープン(円) x 1(個) = 0(円)", 0, 1, 0},
        {"価格  500", 500, 0, 0},
        {"価格  $10(円) x x2(個) = 0x14(円)", 0, 0, 0}, // decimal digits only
        {"価格  1,000(円) x 2(個) = 2,000(円) 税込", 1000, 2, 2000},
        {"価格  1,000(円) x 2(本) = 2,000(円)", 1000, 2, 2000},
        {"価格  ,(円) x 2(個) = 2,000(円)", 0, 2, 2000}, // no digit in the run
        {"価格  0000000001,500(円) x 1(個) = 00000000000(円)", 1500, 1, 0}, // more than nine digits
    };
    for (const Case &c : cases) {
        const TRakutenOrderParser::TPrice p = TRakutenOrderParser::ParseOrderItemPrice(QString::fromUtf8(c.line));
        EXPECT_EQ(p.Price, c.price) << c.line;
        EXPECT_EQ(p.Quantity, c.quantity) << c.line;
        EXPECT_EQ(p.Total, c.total) << c.line;
    }
}

TEST(RakutenOrderParserHelpers, WrappingLines)
{
    const QString amounts = QStringLiteral("価格  1,200(円) x 2(個) = 2,400(円)");
    // The classification runs to the first ":" and the name runs to the closing ")" that ends the
    // line, so "花柄 (赤)" keeps its inner parentheses. The amounts come from the second line: 1,200
    // × 2 = 2,400.
    const auto item = TRakutenOrderParser::ParseWrappingItemLine(QStringLiteral("(包装紙:花柄 (赤))"), amounts);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(*item, OrderItem::TRakutenWrappingItem(QStringLiteral("包装紙"), QStringLiteral("花柄 (赤)"), 1200, 2,
                                                     2400));

    // The amounts are read where they are first found whole, at the start of the line or not.
    struct Found
    {
        const char *line2;
        int price, amount, total;
    } const found[] = {
        {"価格  100(円) x 1(個) = 100(円) 税込", 100, 1, 100},
        {"ご注文 価格  1,100(円) x 1(個) = 1,100(円)", 1100, 1, 1100},
        {"価格  1(円) x 価格  300(円) x 3(個) = 900(円)", 300, 3, 900},
        {"価格  1(円) x 2(本) = 2(円) 価格  300(円) x 3(個) = 900(円)", 300, 3, 900},
    };
    for (const Found &c : found) {
        const auto wrapping =
            TRakutenOrderParser::ParseWrappingItemLine(QStringLiteral("(包装紙:花柄)"), QString::fromUtf8(c.line2));
        ASSERT_TRUE(wrapping.has_value()) << c.line2;
        EXPECT_EQ(*wrapping, OrderItem::TRakutenWrappingItem(QStringLiteral("包装紙"), QStringLiteral("花柄"), c.price,
                                                             c.amount, c.total))
            << c.line2;
    }

    // Each pair must fail as a whole. A missing " = total" part or an empty second line gives no
    // value, just as a malformed first line does.
    struct Case
    {
        const char *line1;
        const char *line2;
    } const failures[] = {
        {"包装紙:花柄", "価格  100(円) x 1(個) = 100(円)"},   // no parentheses
        {" (包装紙:花柄)", "価格  100(円) x 1(個) = 100(円)"}, // not at the start
        {"(:花柄)", "価格  100(円) x 1(個) = 100(円)"},        // empty classification
        {"(包装紙:花柄)", "価格 100(円) x 1(個) = 100(円)"},   // one blank after 価格
        {"(包装紙:花柄)", "価格  100(円) x 1(個)"},
        {"(包装紙:花柄)", ""},
    };
    for (const Case &c : failures) {
        EXPECT_FALSE(TRakutenOrderParser::ParseWrappingItemLine(QString::fromUtf8(c.line1), QString::fromUtf8(c.line2))
                         .has_value())
            << c.line1 << " / " << c.line2;
    }
}

// Accepted forms are "-", "/" and 年月日 dates, with an optional time whose seconds default to 0, and
// blanks around the whole text are trimmed. Each field is checked against the calendar. 2012/02/29
// passes because 2012 is a leap year, while 2013/02/29 and hour 24 fail.
TEST(RakutenOrderParserHelpers, DatesOfTheMarketplaceForms)
{
    struct Case
    {
        const char *text;
        const char *date; // empty: not a date
    } const cases[] = {
        {"2013-05-01 09:30:00", "2013/05/01 09:30:00"},
        {"2013/05/01 09:30:00", "2013/05/01 09:30:00"},
        {"2013年05月01日 11時22分33秒", "2013/05/01 11:22:33"},
        {"2013年5月1日 11時22分", "2013/05/01 11:22:00"},
        {"2013年05月01日11時22分33秒", "2013/05/01 11:22:33"},
        {"2013/5/1 9:30", "2013/05/01 09:30:00"},
        {"2013-5-1 23:59:59", "2013/05/01 23:59:59"},
        {"  2013/05/01   09:30:00 \t", "2013/05/01 09:30:00"},
        {"2013/05/01", "2013/05/01 00:00:00"},
        {"2012/02/29 00:00", "2012/02/29 00:00:00"},
        {"2013年05月01日 11:22:33", "2013/05/01 11:22:33"},
        {"", ""},
        {"不明", ""},
        {"2013/13/01 09:30:00", ""},
        {"2013/02/29 09:30:00", ""},
        {"2013/05/32", ""},
        {"2013/05/01 24:00:00", ""},
        {"2013/05/01 09:60", ""},
        {"2013/05/01 09:30:60", ""},
        {"2013-05/01 09:30", ""},        // mixed separators
        {"13/05/01 09:30", ""},          // two-digit year
        {"2013/005/01", ""},
        {"2013/05/01 09", ""},           // hour alone
        {"2013/05/0109:30", ""},
        {"2013/05/01 09:30:00 JST", ""}, // trailing text
        {"2013/05/01 09:30:", ""},
        {"2013年05月01日 11時", ""},
        {"2013年05月01日 11時22分33", ""},
        {"２０１３/05/01", ""},          // full-width digits
    };
    for (const Case &c : cases) {
        // The -1 sentinel shows that a failed parse leaves the date unchanged.
        Sys::TDateTime date(-1);
        const bool ok = TRakutenOrderParser::ParseDate(QString::fromUtf8(c.text), date);
        // An empty expected text marks a case that must fail.
        EXPECT_EQ(ok, *c.date != 0) << c.text;
        if (ok)
            EXPECT_EQ(DateText(date), c.date) << c.text;
        else
            EXPECT_EQ(date.Value, -1) << c.text;
    }
}

// ---- product blocks ----

TEST(RakutenOrderParserBlocks, RecipientGoesToTheNextProductOnly)
{
    // The recipient header takes three lines, then "[商品]" opens the first product. The
    // "----------" line starts a block whose first line is read as a product name, with no "[商品]"
    // needed.
    const QStringList block = SplitText(R"([送付先]   佐藤 花子 (サトウ ハナコ) 様
           〒530-0001 大阪府大阪市北区
           (TEL) 06-1111-2222
[商品]
りんご
価格  100(円) x 1(個) = 100(円)
[商品]
みかん
価格  200(円) x 2(個) = 400(円)
----------
ぶどう
価格  300(円) x 1(個) = 300(円))");
    const auto items = TRakutenOrderParser::ParseOrderItems(block);
    ASSERT_EQ(items.size(), 3u);
    // Fields, as these strings show, are: name, price, quantity, total, options, points, recipient
    // name, reading, postal code, address, phone, gift note and wrapping items.
    EXPECT_EQ(Describe(*items[0]), "りんご|100|1|100|||佐藤 花子|サトウ ハナコ|530-0001|大阪府大阪市北区|06-1111-2222||");
    EXPECT_EQ(Describe(*items[1]), "みかん|200|2|400|||||||||");
    EXPECT_EQ(Describe(*items[2]), "ぶどう|300|1|300|||||||||");
}

// Each case gives a block and the Describe strings expected for its items, in order. An empty
// vector means ParseOrderItems returns no items.
TEST(RakutenOrderParserBlocks, BlockCases)
{
    struct Case
    {
        const char *name;
        const char *block;
        std::vector<std::string> lines;
    } const cases[] = {
        {"a recipient label is only read where a block starts",
         "[送付先] 甲 様\n           〒1 東京\n           (TEL) 1\n[商品]\n[送付先] 乙 様\n価格  1(円) x 1(個) = 1(円)",
         {"[送付先] 乙 様|1|1|1|||甲||1|東京|1||"}},
        {"gift note makes a four-line recipient block",
         "[送付先] 甲 (コウ) 様\n           〒1 東京\n           (TEL) 2\n           (のし) 寿 \n[商品]\n品\n価格  1(円) x 1(個) = 1(円)",
         {"品|1|1|1|||甲|コウ|1|東京|2|寿|"}},
        {"recipient lines with wrong labels give empty values",
         "[送付先] 甲 様\n          〒1 東京\n (TEL) 2\n[商品]\n品\n価格  1(円) x 1(個) = 1(円)",
         {"品|1|1|1|||甲||||||"}},
        {"lines after a block are skipped until a separator",
         "品A\n価格  1(円) x 1(個) = 1(円)\n品B\n価格  2(円) x 1(個) = 2(円)\n[商品]\n品C\n価格  3(円) x 1(個) = 3(円)",
         {"品A|1|1|1|||||||||", "品C|3|1|3|||||||||"}},
        {"option lines, a blank one too, and one blank after 価格",
         "品\nカラー:赤\n\n無地\n価格 1,000(円) x 2(個) = 2,000(円)",
         {"品|0|2|2000|カラー=赤;=;=無地||||||||"}},
        {"acquisition point read only at the start of its line",
         "品A\n価格  1(円) x 1(個) = 1(円)\n獲得ポイント 10 \n[商品]\n品B\n価格  1(円) x 1(個) = 1(円)\n今回の獲得ポイント 5\n[商品]\n品C\n価格  1(円) x 1(個) = 1(円)",
         {"品A|1|1|1||10|||||||", "品B|1|1|1|||||||||", "品C|1|1|1|||||||||"}},
        {"two wrapping lines after the points",
         "品\n価格  1(円) x 1(個) = 1(円)\n獲得ポイント 1\n[ラッピング]\n(包装紙:花柄)\n価格  200(円) x 1(個) = 200(円)\n[ラッピング]\n(リボン:赤)\n価格  1,100(円) x 2(個) = 2,200(円)",
         {"品|1|1|1||1|||||||包装紙:花柄:200:1:200;リボン:赤:1100:2:2200"}},
        {"a failing wrapping pair is not consumed",
         "品\n価格  1(円) x 1(個) = 1(円)\n[ラッピング]\n包装紙\n[商品]\n次\n価格  2(円) x 1(個) = 2(円)",
         {"品|1|1|1|||||||||", "次|2|1|2|||||||||"}},
        {"a wrapping header with trailing blanks is no header",
         "品\n価格  1(円) x 1(個) = 1(円)\n[ラッピング] \n(包装紙:花柄)\n価格  200(円) x 1(個) = 200(円)",
         {"品|1|1|1|||||||||"}},
        {"a wrapping header without two lines after it is left",
         "品\n価格  1(円) x 1(個) = 1(円)\n[ラッピング]\n(包装紙:花柄)",
         {"品|1|1|1|||||||||"}},
        {"a product name without a price line keeps 0 amounts",
         "品\nカラー:赤\nサイズ:L",
         {"品|0|0|0|カラー=赤;サイズ=L||||||||"}},
        {"a product name as the last line", "品A\n価格  1(円) x 1(個) = 1(円)\n[商品]\n品",
         {"品A|1|1|1|||||||||", "品|0|0|0|||||||||"}},
        {"a recipient block cut short reads missing lines as empty", "[送付先] 甲 様\n           〒1 東京", {}},
        {"a first line that is not a recipient is a product", "\n価格  1(円) x 1(個) = 1(円)", {"|1|1|1|||||||||"}},
        {"no lines", "", {}},
    };
    for (const Case &c : cases) {
        // An empty block is turned into an empty list, since SplitText would give one empty line
        // and so one product.
        const QStringList lines = *c.block ? SplitText(c.block) : QStringList();
        const auto items = TRakutenOrderParser::ParseOrderItems(lines);
        std::vector<std::string> described;
        for (const auto &item : items)
            described.push_back(Describe(*item));
        EXPECT_EQ(described, c.lines) << c.name;
    }
}

// ---- whole mails ----

TEST(RakutenOrderParser, ReadsEveryFieldOfAnOrderMail)
{
    // Besides the item lines, this checks the derived fields. FAmount is 10,380 + 120 = 10,500,
    // the total with the used points added back. FPref is the prefecture at the start of the
    // address. FDeliveryDate keeps each line's blanks and a CRLF after every line, while FRemarks
    // is trimmed only at its two ends.
    const auto order = ParseBody(BaseBody(), ToHeader(QStringLiteral("山田 太郎 <taro@example.com>")));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->FOrderType, Mall::Types::TOrderType::mtRakuten);
    EXPECT_EQ(S(order->FNumber), "123456-20130501-00001234");
    EXPECT_EQ(DateText(order->FDate), "2013/05/01 09:30:00");
    EXPECT_EQ(S(order->FCustomerName), "山田 太郎");
    EXPECT_EQ(S(order->FCustomerYomi), "ヤマダ タロウ");
    EXPECT_EQ(S(order->FCustomerPost), "100-0001");
    EXPECT_EQ(S(order->FCustomerAddress), "東京都千代田区千代田1-1");
    EXPECT_EQ(S(order->FPref), "東京都");
    EXPECT_EQ(S(order->FCustomerTel), "03-1234-5678");
    EXPECT_EQ(S(order->FCustomerEmailAddress), "taro@example.com");
    EXPECT_EQ(S(order->FPaymentMethod), "クレジットカード");
    EXPECT_EQ(S(order->FPointMethod), "一部利用");
    EXPECT_EQ(S(order->FDeliveryMethod), "宅配便");
    EXPECT_EQ(S(order->FDeliveryDate), "  2013-05-03\r\n  午前中\r\n");
    EXPECT_EQ(S(order->FRemarks), "ギフト包装\r\n  希望します");
    EXPECT_EQ(S(order->FShopName), "テストショップ");
    EXPECT_EQ(order->FSubtotal, 9700);
    EXPECT_EQ(order->FTax, 0);
    EXPECT_EQ(order->FShippingCost, 500);
    EXPECT_EQ(order->FDeliveryCost, 300);
    EXPECT_EQ(order->FPointUse, 120);
    EXPECT_EQ(order->FTotal, 10380);
    EXPECT_EQ(order->FAmount, 10500);
    EXPECT_EQ(DescribeLines(*order),
              (std::vector<std::string>{
                  "特選りんご 5kg|3000|2|6000|サイズ=大;ラッピング=希望する|60|佐藤 花子|サトウ ハナコ|530-0001|"
                  "大阪府大阪市北区梅田1-1|06-1111-2222|御祝|包装紙:花柄:200:1:200",
                  "みかん 10kg|2500|1|2500|||||||||",
                  "ぶどう 2kg|1000|1|1000|||鈴木 一郎|スズキ イチロウ|060-0001|北海道札幌市中央区1-1|011-222-3333||",
              }));
    // Two receivers, one for each "[送付先]" block of the products.
    EXPECT_EQ(order->FReceivers.GetCount(), 2);
}

TEST(RakutenOrderParser, OneParserReadsManyMails)
{
    // One const parser serves every mail. A failed parse must not affect the mails after it, and a
    // null mail gives no order.
    const TRakutenOrderParser parser;
    QStringList second = BaseBody();
    Replace(second, QStringLiteral("[受注番号]"), QStringLiteral("[受注番号] 999"));
    const TFakeMail a(BaseBody()), b(second), broken(QStringList{QStringLiteral("[受注番号]")});
    EXPECT_EQ(parser.Parse(&broken), nullptr);
    const auto first = parser.Parse(&a);
    const auto other = parser.Parse(&b);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(S(first->FNumber), "123456-20130501-00001234");
    EXPECT_EQ(S(other->FNumber), "999");
    EXPECT_EQ(parser.Parse(nullptr), nullptr);
}

// Each change removes, empties or reorders one line the parser needs, and every case must end with
// no order. The order cases show that the date must follow the order number, the payment line must
// follow the phone, and the total must follow the asterisk rule.
TEST(RakutenOrderParser, MailsThatGiveNoOrder)
{
    using Change = std::function<void(QStringList &)>;
    struct Case
    {
        const char *name;
        Change change;
    } const cases[] = {
        {"empty body", [](QStringList &l) { l.clear(); }},
        {"no order number line", [](QStringList &l) { Remove(l, QStringLiteral("[受注番号]")); }},
        {"empty order number", [](QStringList &l) { Replace(l, QStringLiteral("[受注番号]"), QStringLiteral("[受注番号]   ")); }},
        {"order number label after a blank",
         [](QStringList &l) { Replace(l, QStringLiteral("[受注番号]"), QStringLiteral(" [受注番号] 1")); }},
        {"unreadable date", [](QStringList &l) { Replace(l, QStringLiteral("[日時]"), QStringLiteral("[日時] 不明")); }},
        {"date out of range",
         [](QStringList &l) { Replace(l, QStringLiteral("[日時]"), QStringLiteral("[日時] 2013-02-30 09:30:00")); }},
        {"date before the order number",
         [](QStringList &l) { l.move(Find(l, QStringLiteral("[日時]")), 0); }},
        {"no orderer line", [](QStringList &l) { Remove(l, QStringLiteral("[注文者]")); }},
        {"postal line with ten blanks",
         [](QStringList &l) { Replace(l, QStringLiteral("           〒100"), QStringLiteral("          〒100-0001 東京都")); }},
        {"no phone line", [](QStringList &l) { Remove(l, QStringLiteral("           (TEL) 03")); }},
        {"no payment line", [](QStringList &l) { Remove(l, QStringLiteral("[支払方法]")); }},
        {"no point-use line", [](QStringList &l) { Remove(l, QStringLiteral("[ポイント利用方法]")); }},
        {"no delivery line", [](QStringList &l) { Remove(l, QStringLiteral("[配送方法]")); }},
        {"no remarks line", [](QStringList &l) { Remove(l, QStringLiteral("[備考]")); }},
        {"no shop line", [](QStringList &l) { Remove(l, QStringLiteral("[ショップ名]")); }},
        {"payment line only before the phone",
         [](QStringList &l) {
             // Moves the only payment line above the phone line, so no payment line follows the
             // phone.
             const QString payment = l.takeAt(Find(l, QStringLiteral("[支払方法]")));
             l.insert(Find(l, QStringLiteral("           (TEL)")), payment);
         }},
        {"no product start", [](QStringList &l) { Remove(l, QStringLiteral("==========")); }},
        {"no asterisk rule", [](QStringList &l) { Remove(l, QStringLiteral("*****")); }},
        {"asterisk rule of 68",
         [](QStringList &l) { Replace(l, QStringLiteral("*****"), QString(68, QLatin1Char('*'))); }},
        {"no total", [](QStringList &l) { Remove(l, QStringLiteral("合計 ")); }},
        {"total before the rule",
         [](QStringList &l) { l.insert(Find(l, QStringLiteral("*****")), QStringLiteral("合計 1(円)")); Remove(l, QStringLiteral("合計 10")); }},
        {"no product line",
         [](QStringList &l) {
             // Removes every line strictly between the "==========" line and the asterisk rule,
             // leaving both rules in place.
             const qsizetype from = Find(l, QStringLiteral("=========="));
             const qsizetype to = Find(l, QStringLiteral("*****"));
             l.remove(from + 1, to - from - 1);
         }},
        {"only recipient lines between the rules",
         [](QStringList &l) {
             // Keeps the separator and the four lines after it: the first recipient's name,
             // postal, phone and gift-note lines. No product line is left.
             const qsizetype from = Find(l, QStringLiteral("=========="));
             const qsizetype to = Find(l, QStringLiteral("*****"));
             l.remove(from + 5, to - from - 5);
         }},
        {"body ends inside the products", [](QStringList &l) { CutAfter(l, QStringLiteral("みかん")); }},
    };
    for (const Case &c : cases) {
        QStringList body = BaseBody();
        c.change(body);
        EXPECT_EQ(ParseBody(body), nullptr) << c.name;
    }
}

// Each case edits BaseBody, must still give an order, and then runs its own checks on that order.
TEST(RakutenOrderParser, OrdersFromVariedMails)
{
    using Change = std::function<void(QStringList &)>;
    using Check = std::function<void(const TRakutenOrderItem &)>;
    struct Case
    {
        const char *name;
        Change change;
        Check check;
    } const cases[] = {
        {"no delivery date line: remarks still read",
         [](QStringList &l) {
             // Removes the label and the two date lines after it. The remarks are still found
             // without them.
             const qsizetype at = Find(l, QStringLiteral("[配送日時指定]"));
             l.remove(at, 3);
         },
         [](const TRakutenOrderItem &o) {
             EXPECT_EQ(S(o.FDeliveryDate), "");
             EXPECT_EQ(S(o.FRemarks), "ギフト包装\r\n  希望します");
         }},
        {"delivery date label text is not used, remarks empty",
         [](QStringList &l) {
             // Text on the label line is ignored, because the date is collected from the lines
             // below it. Removing the two remark lines leaves empty remarks.
             Replace(l, QStringLiteral("[配送日時指定]"), QStringLiteral("[配送日時指定] 指定なし"));
             const qsizetype at = Find(l, QStringLiteral("[備考]"));
             l.remove(at + 1, 2);
         },
         [](const TRakutenOrderItem &o) {
             EXPECT_EQ(S(o.FDeliveryDate), "  2013-05-03\r\n  午前中\r\n");
             EXPECT_EQ(S(o.FRemarks), "");
         }},
        {"a payment line before the phone is skipped",
         [](QStringList &l) {
             // The extra payment line comes before the phone, so it is passed over and the one
             // after the phone is used.
             l.insert(Find(l, QStringLiteral("           (TEL)")), QStringLiteral("[支払方法] 銀行振込"));
         },
         [](const TRakutenOrderItem &o) {
             EXPECT_EQ(S(o.FPaymentMethod), "クレジットカード");
             EXPECT_EQ(S(o.FCustomerTel), "03-1234-5678");
         }},
        {"total as the last body line",
         [](QStringList &l) { CutAfter(l, QStringLiteral("合計 ")); },
         [](const TRakutenOrderItem &o) {
             EXPECT_EQ(o.FTotal, 10380);
             EXPECT_EQ(o.FAmount, 10500);
         }},
        {"footer lines after the total are not read",
         [](QStringList &l) { l.insert(Find(l, QStringLiteral("合計 ")) + 1, QStringLiteral("送料 9(円)")); },
         [](const TRakutenOrderItem &o) { EXPECT_EQ(o.FShippingCost, 500); }},
        {"a footer key seen again overwrites",
         [](QStringList &l) { l.insert(Find(l, QStringLiteral("合計 ")), QStringLiteral("送料 700(円)")); },
         [](const TRakutenOrderItem &o) { EXPECT_EQ(o.FShippingCost, 700); }},
        {"missing footer amounts stay 0",
         [](QStringList &l) {
             // With no point-use line, FAmount equals the total: 10,380 + 0.
             for (const char16_t *key : {u"小計 ", u"消費税 ", u"送料 ", u"代引料 ", u"ポイント利用 -"})
                 Remove(l, QString::fromUtf16(key));
         },
         [](const TRakutenOrderItem &o) {
             EXPECT_EQ(o.FSubtotal, 0);
             EXPECT_EQ(o.FShippingCost, 0);
             EXPECT_EQ(o.FDeliveryCost, 0);
             EXPECT_EQ(o.FPointUse, 0);
             EXPECT_EQ(o.FAmount, 10380);
         }},
        {"asterisk rule of 70 ends the products",
         [](QStringList &l) { Replace(l, QStringLiteral("*****"), QString(70, QLatin1Char('*'))); },
         [](const TRakutenOrderItem &o) { EXPECT_EQ(o.GetProductItems()->GetCount(), 3); }},
        {"orderer without reading",
         [](QStringList &l) { Replace(l, QStringLiteral("[注文者]"), QStringLiteral("[注文者] 山田太郎 様")); },
         [](const TRakutenOrderItem &o) {
             EXPECT_EQ(S(o.FCustomerName), "山田太郎");
             EXPECT_EQ(S(o.FCustomerYomi), "");
         }},
        {"dates in the other marketplace forms",
         [](QStringList &l) { Replace(l, QStringLiteral("[日時]"), QStringLiteral("[日時] 2013年5月1日 11時22分33秒")); },
         [](const TRakutenOrderItem &o) { EXPECT_EQ(DateText(o.FDate), "2013/05/01 11:22:33"); }},
        {"address without a prefecture",
         [](QStringList &l) {
             // An address that does not start with a prefecture gets "---" as FPref.
             Replace(l, QStringLiteral("           〒100"), QStringLiteral("           〒100-0001 千代田区1-1"));
         },
         [](const TRakutenOrderItem &o) {
             EXPECT_EQ(S(o.FCustomerAddress), "千代田区1-1");
             EXPECT_EQ(S(o.FPref), "---");
         }},
        {"amounts at the top of the integer range",
         [](QStringList &l) {
             // FAmount stays at 2,147,483,647, although total plus point use would go past the int
             // range.
             Replace(l, QStringLiteral("合計 "), QStringLiteral("合計 2,147,483,647(円)"));
             Replace(l, QStringLiteral("ポイント利用 -"), QStringLiteral("ポイント利用 -2,147,483,647(円)"));
         },
         [](const TRakutenOrderItem &o) {
             EXPECT_EQ(o.FTotal, 2147483647);
             EXPECT_EQ(o.FPointUse, 2147483647);
             EXPECT_EQ(o.FAmount, 2147483647);
         }},
        {"CR left at line ends by a lenient splitter is trimmed from values",
         [](QStringList &l) { Replace(l, QStringLiteral("[ショップ名]"), QStringLiteral("[ショップ名] 店\r")); },
         [](const TRakutenOrderItem &o) { EXPECT_EQ(S(o.FShopName), "店"); }},
    };
    for (const Case &c : cases) {
        QStringList body = BaseBody();
        c.change(body);
        const auto order = ParseBody(body);
        if (order == nullptr) {
            ADD_FAILURE() << c.name << ": no order";
            continue;
        }
        SCOPED_TRACE(c.name);
        c.check(*order);
    }
}

// Without an opening parenthesis the value is only trimmed: a stray closing one stays.
TEST(RakutenOrderParserHelpers, ToAddressWithoutCommentKeepsStrayParentheses)
{
    EXPECT_EQ(S(TRakutenOrderParser::GetToAddress({QStringLiteral(" taro)@example.com) ")})), "taro)@example.com)");
    EXPECT_EQ(S(TRakutenOrderParser::GetToAddress({QStringLiteral("taro)@example.com (山田)")})), "taro)@example.com");
}

// A NUL put at each place of the shop line, in turn, is dropped from the shop name.
void ExpectNulDroppedAtAnyPlaceOfTheShopLine(const QString &name)
{
    // The loop runs to line.size() inclusive, so the NUL is also tried after the last character.
    // Each insert works on a copy, so line stays the same across rounds.
    const QString line = QStringLiteral("[ショップ名] ") + name;
    for (qsizetype at = 0; at <= line.size(); ++at) {
        QStringList body = BaseBody();
        Replace(body, QStringLiteral("[ショップ名]"), QString(line).insert(at, QChar(0)));
        const auto order = ParseBody(body);
        ASSERT_NE(order, nullptr) << "line size " << line.size() << ", NUL at " << at;
        EXPECT_EQ(order->FShopName, name) << "line size " << line.size() << ", NUL at " << at;
    }
}

// The NUL check reads a line in blocks: a NUL is dropped wherever it stands, for lines shorter
// and longer than a block and at either end of one.
TEST(RakutenOrderParser, NulAtAnyPlaceOfTheShopLineIsDropped)
{
    // Name sizes of 1 to 40 give shop lines both shorter and longer than a block.
    for (int nameSize = 1; nameSize <= 40; ++nameSize) {
        QString name;
        for (int k = 0; k < nameSize; ++k)
            name += QChar(u'a' + k % 26);
        ExpectNulDroppedAtAnyPlaceOfTheShopLine(name);
    }
}

// Long lines are read four blocks at a time, then block by block: a NUL is dropped in the first
// and a later group of four, in the blocks after them and in the last, overlapping block.
TEST(RakutenOrderParser, NulAtAnyPlaceOfALongShopLineIsDropped)
{
    // Each name fills the shop line up to exactly lineSize characters. The sizes sit on and next
    // to 64, 72 and 96, and letters change with position so that no two neighbours match.
    const qsizetype labelSize = QStringLiteral("[ショップ名] ").size();
    for (const int lineSize : {63, 64, 65, 71, 72, 73, 96, 97, 100}) {
        QString name;
        for (qsizetype k = labelSize; k < lineSize; ++k)
            name += QChar(char16_t(u'a' + k % 26));
        ExpectNulDroppedAtAnyPlaceOfTheShopLine(name);
    }
}

// Texts that repeat from order to order are shared between orders: a name that repeats, names
// alike in length and in their first, middle and last characters, and names too long to share
// each stay the order's own.
TEST(RakutenOrderParser, RepeatedAndLookAlikeTextsOfManyOrders)
{
    // "A1xyzB" and "A2xyzB" share length and first, middle and last characters, and each appears
    // twice. The 200- and 300-character names differ from their twins only at index 7.
    const QString longName(200, QLatin1Char('n'));
    const QString names[] = {QStringLiteral("A1xyzB"), QStringLiteral("A2xyzB"), QStringLiteral("A1xyzB"),
                             QStringLiteral("A2xyzB"), longName, QString(longName).replace(7, 1, QLatin1Char('m')),
                             QString(300, QLatin1Char('n')), QString(300, QLatin1Char('n')).replace(7, 1, QLatin1Char('m'))};
    std::vector<std::unique_ptr<TRakutenOrderItem>> orders;
    for (const QString &name : names) {
        QStringList body = BaseBody();
        // The same name goes into the first product's name, its size option, its wrapping name,
        // the shop line and the second delivery-date line.
        Replace(body, QStringLiteral("特選りんご"), name);
        Replace(body, QStringLiteral("サイズ:"), QStringLiteral("サイズ:") + name);
        Replace(body, QStringLiteral("(包装紙:"), QStringLiteral("(包装紙:") + name + QLatin1Char(')'));
        Replace(body, QStringLiteral("[ショップ名]"), QStringLiteral("[ショップ名] ") + name);
        Replace(body, QStringLiteral("  午前中"), name);
        orders.push_back(ParseBody(body));
        ASSERT_NE(orders.back(), nullptr) << S(name);
    }
    // Read after every order is made: a later order must not have changed an earlier one.
    for (std::size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(i);
        // Two options are expected, サイズ and ラッピング, and the name sits in the first.
        const TRakutenProductItem *line = orders[i]->GetProductItems()->GetItem(0);
        EXPECT_EQ(line->GetName(), names[i]);
        ASSERT_EQ(line->GetItemChoices().size(), 2u);
        EXPECT_EQ(line->GetItemChoices().at(0).second, names[i]);
        ASSERT_EQ(line->GetWrappingItems().GetCount(), 1);
        EXPECT_EQ(line->GetWrappingItems().GetItem(0).GetName(), names[i]);
        EXPECT_EQ(orders[i]->FShopName, names[i]);
        EXPECT_EQ(orders[i]->FDeliveryDate, QStringLiteral("  2013-05-03\r\n") + names[i] + QStringLiteral("\r\n"));
    }
}

// With no TO header the address is empty. A quoted display name before the angle brackets is
// dropped.
TEST(RakutenOrderParser, MailAddressFromTheToHeader)
{
    struct Case
    {
        THeaderMap headers;
        const char *address;
    } const cases[] = {
        {{}, ""},
        {ToHeader(QStringLiteral("hanako@example.com")), "hanako@example.com"},
        {ToHeader(QStringLiteral("\"花子\" <hanako@example.com>")), "hanako@example.com"},
    };
    for (const Case &c : cases) {
        // PrintToString quotes the address, so the empty case still shows in the trace.
        SCOPED_TRACE(testing::PrintToString(c.address));
        const auto order = ParseBody(BaseBody(), c.headers);
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(S(order->FCustomerEmailAddress), c.address);
    }
}

} // namespace
