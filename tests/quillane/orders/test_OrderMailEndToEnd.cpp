// Order mails of tests/fixtures/orders-mail read as saved mails (TEMLMail, TEMLParser) and handed
// to the parser the factory gives for their order type: every field of the order they give.

#include "quillane/mail/EMLParser.h"
#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderParser.h"
#include "quillane/orders/ProductItem.h"
#include "test_OrderParserMail.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace ParserTest;
using Mall::Types::TOrderType;
using OrderItem::TOrderItem;

namespace {

const QString kCorpus = QStringLiteral(RONDEL_FIXTURES_DIR "/orders-mail");

// Every order field as "name=value", in a fixed order; a Rakuten order adds its customer, footer
// and recipient fields.
std::vector<std::string> DescribeOrder(const TOrderItem &order)
{
    std::string kind = "other";
    if (dynamic_cast<const OrderItem::TRakutenOrderItem *>(&order))
        kind = "rakuten";
    else if (dynamic_cast<const OrderItem::TGroupBuyOrderItem *>(&order))
        kind = "groupbuy";
    else if (dynamic_cast<const OrderItem::TYahooOrderItem *>(&order))
        kind = "yahoo";
    std::vector<std::string> fields{
        "class=" + kind,
        "type=" + std::to_string(Mall::Types::TOrderTypeUtils::ToInt(order.FOrderType)),
        "date=" + DateText(order.FDate),
        "number=" + S(order.FNumber),
        "pref=" + S(order.FPref),
        "amount=" + std::to_string(order.FAmount),
    };
    const auto *rakuten = dynamic_cast<const OrderItem::TRakutenOrderItem *>(&order);
    if (rakuten == nullptr)
        return fields;
    const std::pair<const char *, const QString &> texts[] = {
        {"name", rakuten->FCustomerName},         {"yomi", rakuten->FCustomerYomi},
        {"post", rakuten->FCustomerPost},         {"address", rakuten->FCustomerAddress},
        {"tel", rakuten->FCustomerTel},           {"email", rakuten->FCustomerEmailAddress},
        {"payment", rakuten->FPaymentMethod},     {"pointmethod", rakuten->FPointMethod},
        {"delivery", rakuten->FDeliveryMethod},   {"deliverydate", rakuten->FDeliveryDate},
        {"remarks", rakuten->FRemarks},           {"shop", rakuten->FShopName},
    };
    for (const auto &[name, value] : texts)
        fields.push_back(std::string(name) + "=" + S(value));
    const std::pair<const char *, int> amounts[] = {
        {"subtotal", rakuten->FSubtotal},     {"tax", rakuten->FTax},          {"shipping", rakuten->FShippingCost},
        {"cod", rakuten->FDeliveryCost},      {"pointuse", rakuten->FPointUse}, {"total", rakuten->FTotal},
    };
    for (const auto &[name, value] : amounts)
        fields.push_back(std::string(name) + "=" + std::to_string(value));
    // Recipients: name|reading|post|address|tel|gift|product names|wrapping lines of the last product.
    for (const OrderItem::TRakutenReceiver &receiver : rakuten->FReceivers.Items()) {
        QStringList names;
        for (int i = 0; i < receiver.GetProductItems().GetCount(); ++i)
            names << receiver.GetProductItems().GetItem(i)->GetName();
        fields.push_back("receiver=" + S(QStringList{receiver.GetName(), receiver.GetYomi(), receiver.GetPost(),
                                                     receiver.GetAddress(), receiver.GetTel(), receiver.GetGift(),
                                                     names.join(QLatin1Char(','))}
                                             .join(QLatin1Char('|'))) +
                         "|" + std::to_string(receiver.GetWrappingItems().GetCount()));
    }
    return fields;
}

// Product lines: a Rakuten line with every field (see Describe), a plain line as its text.
std::vector<std::string> DescribeProducts(const TOrderItem &order)
{
    std::vector<std::string> lines;
    const OrderItem::IProductItemList *list = order.GetProductItems();
    const bool rakuten = dynamic_cast<const OrderItem::TRakutenOrderItem *>(&order) != nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
        const OrderItem::IProductItem *item = list->GetItem(i);
        if (const auto *line = dynamic_cast<const OrderItem::TRakutenProductItem *>(item)) {
            lines.push_back(Describe(*line));
        } else {
            EXPECT_FALSE(rakuten) << "a Rakuten order with a plain product line";
            EXPECT_NE(dynamic_cast<const OrderItem::TProductItem *>(item), nullptr);
            lines.push_back(S(item->GetName()));
        }
    }
    return lines;
}

// Each differing line reported with both texts, readable in the test log.
void ExpectLines(const std::vector<std::string> &read, const std::vector<std::string> &expected,
                 const std::string &where)
{
    const std::size_t count = std::max(read.size(), expected.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string got = i < read.size() ? read[i] : "(none)";
        const std::string want = i < expected.size() ? expected[i] : "(none)";
        if (got != want)
            ADD_FAILURE() << where << ", line " << i << "\n  read:     " << got << "\n  expected: " << want;
    }
}

struct TMailCase
{
    const char *File;
    TOrderType Type;
    std::vector<std::string> Order; // empty: the mail gives no order
    std::vector<std::string> Products;
};

const std::vector<TMailCase> &Cases()
{
    static const std::vector<TMailCase> cases{
        // 7bit ISO-2022-JP PC order. The "----------" line opens a block whose first line is the
        // product name, so the "[商品]" after it is read as the second product's name and the
        // real name as an option line without a colon.
        {"rakuten_order_jis.eml",
         TOrderType::mtRakuten,
         {"class=rakuten", "type=0", "date=2024/01/15 10:23:45", "number=202401-20240115-0000123", "pref=東京都",
          "amount=8780", "name=山田 太郎", "yomi=ヤマダ タロウ", "post=100-0001", "address=東京都千代田区千代田1-1",
          "tel=03-1234-5678", "email=yamada@example.jp", "payment=クレジットカード", "pointmethod=一部利用",
          "delivery=宅配便", "deliverydate=  2024-01-20\r\n  午前中\r\n", "remarks=贈り物です。",
          "shop=山里の茶園", "subtotal=8180", "tax=0", "shipping=600", "cod=0", "pointuse=100", "total=8680",
          "receiver=佐藤 花子|サトウ ハナコ|530-0001|大阪府大阪市北区梅田1-1|06-1111-2222|御祝|"
          "有機緑茶セット(tea-001),[商品]|0"},
         {"有機緑茶セット(tea-001)|3240|2|6480|茶葉=煎茶|64|佐藤 花子|サトウ ハナコ|530-0001|"
          "大阪府大阪市北区梅田1-1|06-1111-2222|御祝|包装紙:和紙:200:1:200",
          "[商品]|1500|1|1500|=抹茶カステラ(cake-01)||||||||"}},
        // multipart/alternative: the text/plain part is the body.
        {"rakuten_alternative_html.eml",
         TOrderType::mtRakuten,
         {"class=rakuten", "type=0", "date=2024/01/15 10:23:45", "number=202401-20240115-0000125", "pref=東京都",
          "amount=8780", "name=山田 太郎", "yomi=ヤマダ タロウ", "post=100-0001", "address=東京都千代田区千代田1-1",
          "tel=03-1234-5678", "email=yamada@example.jp", "payment=クレジットカード", "pointmethod=一部利用",
          "delivery=宅配便", "deliverydate=  2024-01-20\r\n  午前中\r\n", "remarks=贈り物です。",
          "shop=山里の茶園", "subtotal=8180", "tax=0", "shipping=600", "cod=0", "pointuse=100", "total=8680",
          "receiver=佐藤 花子|サトウ ハナコ|530-0001|大阪府大阪市北区梅田1-1|06-1111-2222|御祝|"
          "有機緑茶セット(tea-001),[商品]|0"},
         {"有機緑茶セット(tea-001)|3240|2|6480|茶葉=煎茶|64|佐藤 花子|サトウ ハナコ|530-0001|"
          "大阪府大阪市北区梅田1-1|06-1111-2222|御祝|包装紙:和紙:200:1:200",
          "[商品]|1500|1|1500|=抹茶カステラ(cake-01)||||||||"}},
        // Base64 UTF-8, two recipients, two wrapping lines on one product, a display name in To:,
        // no delivery date, thousands separators; the body ends with the total line.
        {"rakuten_recipients_base64_utf8.eml",
         TOrderType::mtRakuten,
         {"class=rakuten", "type=0", "date=2024/02/01 08:05:09", "number=202402-20240201-0000456", "pref=北海道",
          "amount=22220", "name=鈴木 一郎", "yomi=スズキ イチロウ", "post=060-0001",
          "address=北海道札幌市中央区北一条西1-1　リバーハイツ101", "tel=011-222-3333", "email=suzuki@example.jp",
          "payment=銀行振込", "pointmethod=全額利用", "delivery=宅配便（クール便）", "deliverydate=",
          "remarks=14時～16時の配達を希望します。\r\n  不在の場合は宅配ボックスへ。", "shop=山里の茶園",
          "subtotal=21020", "tax=0", "shipping=1200", "cod=0", "pointuse=2500", "total=19720",
          "receiver=鈴木 一郎|スズキ イチロウ|060-0001|北海道札幌市中央区北一条西1-1　リバーハイツ101|011-222-3333||"
          "玉露 極上 100g(gyokuro-100),湯呑み 2客セット(yunomi-2)|2",
          "receiver=高橋 美咲|タカハシ ミサキ|150-0001|東京都渋谷区神宮前1-2-3|03-9876-5432|内祝　高橋|"
          "抹茶ロールケーキ(roll-01)|0"},
         {"玉露 極上 100g(gyokuro-100)|5400|2|10800|茶葉=玉露;=サイズ：大|108|鈴木 一郎|スズキ イチロウ|060-0001|"
          "北海道札幌市中央区北一条西1-1　リバーハイツ101|011-222-3333||",
          "湯呑み 2客セット(yunomi-2)|3300|1|3300|||||||||包装紙:紅白:330:1:330;リボン:金:110:1:110",
          "抹茶ロールケーキ(roll-01)|2160|3|6480|のし=希望する|64|高橋 美咲|タカハシ ミサキ|150-0001|"
          "東京都渋谷区神宮前1-2-3|03-9876-5432|内祝　高橋|"}},
        // Base64 Shift_JIS without a charset parameter; the product line keeps its blanks.
        {"groupbuy_base64_sjis.eml",
         TOrderType::mtGroupBuy,
         {"class=groupbuy", "type=1", "date=2024/01/16 11:22:33", "number=1234-5678-90", "pref=東京都",
          "amount=12800"},
         {"  共同購入 特選りんご 5kg"}},
        // 7bit ISO-2022-JP with NEC row-13 characters and 0x2141 read as U+FF5E; no seconds.
        {"groupbuy_jis_nec.eml",
         TOrderType::mtGroupBuy,
         {"class=groupbuy", "type=1", "date=2024/02/03 09:15:00", "number=2024-0203-15", "pref=東京都",
          "amount=128000"},
         {"  【共同購入】宇治抹茶 詰め合わせ ①～③セット"}},
        // Quoted-printable UTF-8: amount = total 7200 + points used 300.
        {"yahoo_qp_utf8.eml",
         TOrderType::mtYahoo,
         {"class=yahoo", "type=2", "date=2024/01/17 09:08:07", "number=yahoo-shop-10001", "pref=---",
          "amount=7500"},
         {"特選りんご 5kg", "みかん 10kg"}},
        // 8bit Shift_JIS, half-width katakana in the code column's reckoning, amounts over 1,000 yen
        // written with separators: amount = 11,600 + 1,000.
        {"yahoo_sjis_8bit_thousands.eml",
         TOrderType::mtYahoo,
         {"class=yahoo", "type=2", "date=2024/02/03 14:05:09", "number=store-20240203-777", "pref=---",
          "amount=12600"},
         {"ﾘﾝｺﾞｼﾞｭｰｽ 1L ×6本", "特選りんご 5kg【訳あり】"}},
        // A cancellation is no order, whichever parser reads it.
        {"rakuten_cancel_attachment.eml", TOrderType::mtRakutenCancel, {}, {}},
    };
    return cases;
}

const TOrderType kParsedTypes[] = {TOrderType::mtRakuten, TOrderType::mtGroupBuy, TOrderType::mtYahoo};

std::unique_ptr<TEMLMail> LoadMail(const QString &file, int textPartPreference = 0)
{
    TMailOptions options;
    options.TextPartPreference = textPartPreference;
    const QString path = QDir(kCorpus).filePath(file);
    return std::make_unique<TEMLMail>(TEMLParser::SplitSavedMail(TEMLParser::ReadMailFile(path)), options,
                                      QString());
}

// The order the parser of the type reads from the mail, checked against the case; with no
// expected order, none.
void CheckOrder(const TOrderParser &parser, TOrderType type, const TBasicMail &mail, const TMailCase &c,
                const std::string &where)
{
    const std::unique_ptr<TOrderItem> order = parser.Parse(&mail);
    if (c.Order.empty() || type != c.Type) {
        EXPECT_EQ(order, nullptr) << where << ": an order from the parser of type "
                                  << Mall::Types::TOrderTypeUtils::ToInt(type);
        return;
    }
    ASSERT_NE(order, nullptr) << where;
    ExpectLines(DescribeOrder(*order), c.Order, where + " order");
    ExpectLines(DescribeProducts(*order), c.Products, where + " products");
}

} // namespace

TEST(OrderMailEndToEnd, EachSavedMailThroughEachParser)
{
    for (const TMailCase &c : Cases()) {
        SCOPED_TRACE(testing::PrintToString(c.File));
        const std::unique_ptr<TEMLMail> mail = LoadMail(QString::fromUtf8(c.File));
        for (const TOrderType type : kParsedTypes) {
            const std::unique_ptr<TOrderParser> parser = TOrderParser::Create(type);
            ASSERT_NE(parser, nullptr);
            CheckOrder(*parser, type, *mail, c, c.File);
        }
    }
}

// The saved-mail import's way: one parser per type, kept for every mail of the folder in name order.
// Every mail of the folder must have a case, so a new sample mail cannot go unchecked.
TEST(OrderMailEndToEnd, FolderThroughTheMailReader)
{
    std::vector<std::unique_ptr<TOrderParser>> parsers;
    for (const TOrderType type : kParsedTypes) {
        parsers.push_back(TOrderParser::Create(type));
        ASSERT_NE(parsers.back(), nullptr);
    }
    std::map<std::string, const TMailCase *> byName;
    for (const TMailCase &c : Cases())
        byName[c.File] = &c;

    TEMLParser reader(kCorpus, TMailOptions());
    ASSERT_EQ(std::size_t(reader.GetCount()), byName.size());
    std::vector<std::string> seen;
    for (int32_t i = 0; i < reader.GetCount(); ++i) {
        const std::unique_ptr<TEMLMail> mail = reader.GetMail(i, QString());
        const std::string name = S(QFileInfo(mail->GetFileName()).fileName());
        seen.push_back(name);
        const auto found = byName.find(name);
        ASSERT_NE(found, byName.end()) << name << " has no case";
        for (std::size_t p = 0; p < parsers.size(); ++p)
            CheckOrder(*parsers[p], kParsedTypes[p], *mail, *found->second, name);
    }
    std::vector<std::string> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(seen, sorted);
}

// The order types whose mails are never parsed have no parser; the cancellation mail goes to the
// export without one.
TEST(OrderMailEndToEnd, NoParserForTypesNotParsed)
{
    for (const TOrderType type :
         {TOrderType::mtRakutenCancel, TOrderType::mtRakutenMobile, TOrderType::mtRakutenSubscription}) {
        EXPECT_EQ(TOrderParser::Create(type), nullptr) << Mall::Types::TOrderTypeUtils::ToInt(type);
    }
}

// With text/html preferred the alternative mail's body is its HTML part, which holds no order.
TEST(OrderMailEndToEnd, HtmlBodyGivesNoOrder)
{
    const std::unique_ptr<TEMLMail> mail = LoadMail(QStringLiteral("rakuten_alternative_html.eml"), 1);
    ASSERT_TRUE(mail->GetBodyLines().join(QLatin1Char('\n')).contains(QStringLiteral("<html>")));
    for (const TOrderType type : kParsedTypes)
        EXPECT_EQ(TOrderParser::Create(type)->Parse(mail.get()), nullptr);
}

// An order read from a mail is stored in the project as its record and read back unchanged
// (delivery dates and remarks carry CR LF, addresses U+3000).
TEST(OrderMailEndToEnd, OrdersSurviveTheirRecords)
{
    for (const TMailCase &c : Cases()) {
        if (c.Order.empty())
            continue;
        const std::unique_ptr<TEMLMail> mail = LoadMail(QString::fromUtf8(c.File));
        const std::unique_ptr<TOrderItem> order = TOrderParser::Create(c.Type)->Parse(mail.get());
        ASSERT_NE(order, nullptr) << c.File;
        const std::unique_ptr<TOrderItem> loaded = TOrderItem::LoadFromSaveString(order->ToSaveString());
        ASSERT_NE(loaded, nullptr) << c.File;
        ExpectLines(DescribeOrder(*loaded), c.Order, std::string(c.File) + " record");
        ExpectLines(DescribeProducts(*loaded), c.Products, std::string(c.File) + " record products");
        EXPECT_TRUE(loaded->Equals(order.get())) << c.File;
    }
}

namespace {

// The mail's header map and body lines with a change to its body, as the parsers see them.
std::unique_ptr<TFakeMail> WithBody(const TBasicMail &mail, const std::function<void(QStringList &)> &change)
{
    QStringList lines = mail.GetBodyLines();
    change(lines);
    return std::make_unique<TFakeMail>(lines, mail.GetHeaders());
}

// The order read back from its saved record equals the order.
void ExpectRecordRoundTrip(const TOrderItem &order, const std::string &where)
{
    const QString record = order.ToSaveString();
    std::unique_ptr<TOrderItem> loaded;
    try {
        loaded = TOrderItem::LoadFromSaveString(record);
    } catch (const std::exception &e) {
        ADD_FAILURE() << where << ": reading the record back raised " << e.what();
        return;
    }
    ASSERT_NE(loaded, nullptr) << where << ": the record was read as no order";
    EXPECT_TRUE(loaded->Equals(&order)) << where;
    EXPECT_EQ(loaded->ToSaveString(), record) << where;
}

} // namespace

// 8bit and quoted-printable bodies keep NUL characters; an order field holding one could not be
// read back from its record. The parsers read the text without them: the same orders as before.
TEST(OrderMailEndToEnd, NulCharactersInTheBodyNeitherChangeNorBreakTheOrder)
{
    for (const TMailCase &c : Cases()) {
        if (c.Order.empty())
            continue;
        const std::unique_ptr<TEMLMail> mail = LoadMail(QString::fromUtf8(c.File));
        const auto withNul = WithBody(*mail, [](QStringList &lines) {
            for (QString &line : lines)
                line.insert(line.size() / 2, QChar(0)).append(QChar(0));
        });
        const std::unique_ptr<TOrderItem> order = TOrderParser::Create(c.Type)->Parse(withNul.get());
        ASSERT_NE(order, nullptr) << c.File;
        ExpectLines(DescribeOrder(*order), c.Order, std::string(c.File) + " with NUL");
        ExpectLines(DescribeProducts(*order), c.Products, std::string(c.File) + " with NUL products");
        ExpectRecordRoundTrip(*order, std::string(c.File) + " with NUL");
    }
}

// A whole saved mail: UTF-8, 8bit, whose product line is a single NUL byte.
TEST(OrderMailEndToEnd, OrderMailWithANulProductLineSurvivesItsRecord)
{
    const std::unique_ptr<TEMLMail> sample = LoadMail(QStringLiteral("rakuten_order_jis.eml"));
    QStringList body = sample->GetBodyLines();
    const qsizetype product = body.indexOf(QStringLiteral("[商品]"));
    ASSERT_GE(product, 0);
    body[product + 1] = QString(QChar(0));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("nul.eml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("To: yamada@example.jp\r\nSubject: order\r\nMIME-Version: 1.0\r\n"
               "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
               body.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    file.close();
    const TEMLMail mail(TEMLParser::SplitSavedMail(TEMLParser::ReadMailFile(path)), TMailOptions(), QString());
    ASSERT_TRUE(mail.GetBodyLines().contains(QString(QChar(0)))) << "the mail layer no longer keeps the NUL";

    const std::unique_ptr<TOrderItem> order = TOrderParser::Create(TOrderType::mtRakuten)->Parse(&mail);
    ASSERT_NE(order, nullptr);
    ExpectRecordRoundTrip(*order, "NUL product line");
}

// A field that starts with U+FEFF keeps it through the record (its fields are Base64 of UTF-8).
TEST(OrderMailEndToEnd, FieldStartingWithAByteOrderMarkSurvivesItsRecord)
{
    const std::unique_ptr<TEMLMail> mail = LoadMail(QStringLiteral("rakuten_order_jis.eml"));
    const auto withMark = WithBody(*mail, [](QStringList &lines) {
        for (QString &line : lines)
            if (line.startsWith(QStringLiteral("[注文者]")))
                line = QStringLiteral("[注文者] \uFEFF様");
    });
    const std::unique_ptr<TOrderItem> order = TOrderParser::Create(TOrderType::mtRakuten)->Parse(withMark.get());
    ASSERT_NE(order, nullptr);
    const auto *rakuten = dynamic_cast<const OrderItem::TRakutenOrderItem *>(order.get());
    ASSERT_NE(rakuten, nullptr);
    ASSERT_TRUE(rakuten->FCustomerName.startsWith(QChar(0xFEFF))) << S(rakuten->FCustomerName);
    ExpectRecordRoundTrip(*order, "U+FEFF customer");
}
