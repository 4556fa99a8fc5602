// The order parser's recipients share the orderer's strings where their texts are the same: the
// product lines it reads from a whole mail are those the product-line reader alone gives for the
// same lines, null and empty texts included.

#include "quillane/orders/RakutenOrderParser.h"

#include "quillane/orders/OrderItem.h"
#include "RakutenOrderMailTestData.h"
#include "test_OrderParserMail.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ParserTest;
using OrderItem::TRakutenOrderItem;
using OrderItem::TRakutenProductItem;

namespace {

const QString kOrderer = QStringLiteral("[注文者]   山田 太郎 (ヤマダ タロウ) 様");
const QString kOrdererPost = QStringLiteral("           〒100-0001 東京都千代田区千代田1-1");
const QString kOrdererTel = QStringLiteral("           (TEL) 03-1234-5678");
const QString kEndRule = QString(69, QLatin1Char('*'));

// An order whose second recipient block is given.
QStringList Body(const QString &secondRecipient)
{
    return RakutenMailTest::SampleOrderMail({
        {QStringLiteral("greeting"), QStringLiteral("ご注文ありがとうございます。")},
        {QStringLiteral("order_number"), QStringLiteral("123456-20130501-00001234")},
        {QStringLiteral("ordered_at"), QStringLiteral("2013-05-01 09:30:00")},
        {QStringLiteral("yomi"), QStringLiteral("ヤマダ タロウ")},
        {QStringLiteral("delivery_date"), QStringLiteral("2013-05-03")},
        {QStringLiteral("remarks"), QStringLiteral("  なし")},
        {QStringLiteral("shop"), QStringLiteral("テストショップ")},
        {QStringLiteral("recipients"), QString::fromUtf8(R"([送付先]   佐藤 花子 (サトウ ハナコ) 様
           〒530-0001 大阪府大阪市北区梅田1-1
           (TEL) 06-1111-2222
[商品]
みかん 10kg
価格  2,500(円) x 1(個) = 2,500(円)
----------
)") + secondRecipient},
        {QStringLiteral("end_rule"), kEndRule},
        {QStringLiteral("subtotal"), QStringLiteral(" 3,500")},
        {QStringLiteral("tax"), QStringLiteral(" 0")},
        {QStringLiteral("postage"), QStringLiteral(" 0")},
        {QStringLiteral("cod_fee"), QStringLiteral(" 0")},
        {QStringLiteral("point_use"), QStringLiteral("-0")},
        {QStringLiteral("total"), QStringLiteral(" 3,500")},
        {QStringLiteral("closing"), QString()},
    });
}

// The orderer's block as the sample has it, the second recipient the same person.
const QString kSameAsOrderer = QStringLiteral("[送付先]   山田 太郎 (ヤマダ タロウ) 様\n"
                                              "           〒100-0001 東京都千代田区千代田1-1\n"
                                              "           (TEL) 03-1234-5678\n"
                                              "[商品]\n"
                                              "ぶどう 2kg\n"
                                              "価格  1,000(円) x 1(個) = 1,000(円)");

QStringList Edited(QStringList body, const QList<std::pair<QString, QString>> &lines)
{
    for (const auto &[from, to] : lines) {
        const qsizetype at = body.indexOf(from);
        EXPECT_GE(at, 0) << S(from);
        if (at >= 0)
            body[at] = to;
    }
    return body;
}

QString Nul(const char *before, const char *after)
{
    return QString::fromUtf8(before) + QChar(u'\0') + QString::fromUtf8(after);
}

struct TCase
{
    const char *Name;
    std::function<QStringList()> Body;
};

std::vector<TCase> Cases()
{
    return {
        {"RecipientIsTheOrderer", [] { return Body(kSameAsOrderer); }},
        {"RecipientDiffersByTheLastUnits",
         [] {
             QString block = kSameAsOrderer;
             block.replace(QStringLiteral("太郎"), QStringLiteral("太朗"))
                 .replace(QStringLiteral("1-1\n"), QStringLiteral("1-2\n"))
                 .replace(QStringLiteral("5678"), QStringLiteral("5679"));
             return Body(block);
         }},
        {"NeitherHasAReading",
         [] {
             QString block = kSameAsOrderer;
             block.replace(QStringLiteral(" (ヤマダ タロウ)"), QString());
             return Edited(Body(block), {{kOrderer, QStringLiteral("[注文者]   山田 太郎 様")}});
         }},
        {"OnlyTheOrdererHasAReading",
         [] {
             QString block = kSameAsOrderer;
             block.replace(QStringLiteral(" (ヤマダ タロウ)"), QString());
             return Body(block);
         }},
        {"TelephoneLabelsAlone",
         [] {
             QString block = kSameAsOrderer;
             block.replace(QStringLiteral("(TEL) 03-1234-5678"), QStringLiteral("(TEL)"));
             return Edited(Body(block), {{kOrdererTel, QStringLiteral("           (TEL)")}});
         }},
        {"RecipientWithoutTelephoneLine",
         [] {
             QString block = kSameAsOrderer;
             block.replace(QStringLiteral("           (TEL) 03-1234-5678\n"), QString());
             return Body(block);
         }},
        {"PostalLinesWithoutBlank",
         [] {
             const QString line = QStringLiteral("           〒1000001東京都千代田区");
             QString block = kSameAsOrderer;
             block.replace(kOrdererPost, line);
             return Edited(Body(block), {{kOrdererPost, line}});
         }},
        {"NulInNamesAndAddresses",
         [] {
             const QString name = Nul("山田", "太郎");
             const QString address = Nul("東京都", "千代田区");
             QString block = kSameAsOrderer;
             block.replace(QStringLiteral("山田 太郎"), name).replace(QStringLiteral("東京都千代田区"), address);
             QString post = kOrdererPost;
             post.replace(QStringLiteral("東京都千代田区"), address);
             return Edited(Body(block), {{kOrderer, QStringLiteral("[注文者]   ") + name + QStringLiteral(" (ヤマダ タロウ) 様")},
                                         {kOrdererPost, post}});
         }},
        {"VeryLongAddresses",
         [] {
             const QString address = QStringLiteral("東京都") + QString(5000, QChar(u'丁'));
             QString block = kSameAsOrderer;
             block.replace(QStringLiteral("東京都千代田区千代田1-1"), address);
             return Edited(Body(block), {{kOrdererPost, QStringLiteral("           〒100-0001 ") + address}});
         }},
        {"SurrogatePairsInNames",
         [] {
             const QString name = QString::fromUtf16(u"𠮷田 太郎");
             QString block = kSameAsOrderer;
             block.replace(QStringLiteral("山田 太郎"), name);
             return Edited(Body(block), {{kOrderer, QStringLiteral("[注文者]   ") + name + QStringLiteral(" (ヤマダ タロウ) 様")}});
         }},
        {"BlockEndsAtTheRecipientLabel", [] { return Body(QStringLiteral("[送付先]   山田 太郎 (ヤマダ タロウ) 様")); }},
        {"BlockEndsAfterThePostalLine",
         [] { return Body(QStringLiteral("[送付先]   山田 太郎 (ヤマダ タロウ) 様\n") + kOrdererPost); }},
    };
}

// A product line's fields, each text marked when it is null.
std::string Dump(const TRakutenProductItem &item)
{
    QStringList marks;
    for (const QString &text : {item.GetName(), item.GetReceiverName(), item.GetReceiverYomi(),
                                item.GetReceiverPost(), item.GetReceiverAddress(), item.GetReceiverTel(),
                                item.GetReceiverGift(), item.GetAcquisitionPoint()})
        marks << (text.isNull() ? QStringLiteral("~") : QStringLiteral("="));
    return Describe(item) + " " + S(marks.join(QString()));
}

// The lines between the products' start and end rules, without NULs as the parser reads a mail's
// lines.
QStringList ProductBlock(const QStringList &body)
{
    const qsizetype start = body.indexOf(QStringLiteral("=========="));
    const qsizetype end = body.indexOf(kEndRule);
    EXPECT_GE(start, 0);
    EXPECT_GT(end, start);
    QStringList block = body.mid(start + 1, end - start - 1);
    for (QString &line : block)
        line.remove(QChar(u'\0'));
    return block;
}

class RakutenOrderParserOrdererTexts : public testing::TestWithParam<TCase>
{
};

TEST_P(RakutenOrderParserOrdererTexts, ProductLinesAreThoseOfTheLinesAlone)
{
    const QStringList body = GetParam().Body();
    const TFakeMail mail(body);
    const std::unique_ptr<OrderItem::TOrderItem> order = TRakutenOrderParser().Parse(&mail);
    ASSERT_NE(order, nullptr);
    const auto *list = dynamic_cast<const OrderItem::TRakutenProductItemList *>(order->GetProductItems());
    ASSERT_NE(list, nullptr);
    const TRakutenOrderParser::TProductItems alone = TRakutenOrderParser::ParseOrderItems(ProductBlock(body));
    ASSERT_EQ(size_t(list->GetCount()), alone.size());
    for (int i = 0; i < list->GetCount(); ++i)
        EXPECT_EQ(Dump(*list->GetItem(i)), Dump(*alone[size_t(i)])) << "line " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, RakutenOrderParserOrdererTexts, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TCase> &info) { return std::string(info.param.Name); });

TEST(RakutenOrderParserOrdererTexts, RecipientWhoIsTheOrdererSharesTheOrderersStrings)
{
    const TFakeMail mail(Body(kSameAsOrderer));
    const std::unique_ptr<OrderItem::TOrderItem> order = TRakutenOrderParser().Parse(&mail);
    const auto *rakuten = dynamic_cast<const TRakutenOrderItem *>(order.get());
    ASSERT_NE(rakuten, nullptr);
    ASSERT_EQ(rakuten->GetProductItems()->GetCount(), 2);
    const TRakutenProductItem *other = rakuten->GetProductItems()->GetItem(0);
    const TRakutenProductItem *same = rakuten->GetProductItems()->GetItem(1);
    EXPECT_EQ(same->GetReceiverName().constData(), rakuten->FCustomerName.constData());
    EXPECT_EQ(same->GetReceiverYomi().constData(), rakuten->FCustomerYomi.constData());
    EXPECT_EQ(same->GetReceiverPost().constData(), rakuten->FCustomerPost.constData());
    EXPECT_EQ(same->GetReceiverAddress().constData(), rakuten->FCustomerAddress.constData());
    EXPECT_EQ(same->GetReceiverTel().constData(), rakuten->FCustomerTel.constData());
    EXPECT_NE(other->GetReceiverName(), rakuten->FCustomerName);
}

} // namespace
