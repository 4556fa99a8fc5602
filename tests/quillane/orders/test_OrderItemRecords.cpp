/*
 * Covers the comma-separated save records of order items and of Rakuten product and wrapping
 * texts. It checks writing, reading back through LoadFromSaveString, the exact field layout, older
 * Rakuten versions and how bad records fail. A record's first field picks the order class, and a
 * record without a type field is read as a Rakuten order. Rakuten version 3 records hold Base64 of
 * UTF-8, while group-buy and Yahoo records hold plain fields quoted only where needed. Bad
 * group-buy and Yahoo records give null, and bad Rakuten records raise.
 */
#include "quillane/orders/OrderItem.h"

#include "OrderTestData.h"
#include "shared/CommaText.h"
#include "shared/Exceptions.h"

#include <gtest/gtest.h>

using namespace OrderItem;
using namespace OrderTest;
using Mall::Types::TOrderType;

namespace {

// Base64 of the UTF-8 bytes, the form the tests expect for each Rakuten version 3 field.
QString B64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Each order must read back as the same class, compare equal and write the identical record again.
// The set includes Rakuten orders with no lines, with every text empty and a negative number, and
// with U+FEFF before every text. It also has mobile orders with empty fields and Yahoo product
// lines holding commas, quotes and an empty entry.
TEST(OrderRecords, EveryOrderTypeReadsBackEqual)
{
    RakutenOrderData rakuten;
    RakutenOrderData noLines;
    noLines.lines.clear();
    RakutenOrderData emptyTexts;
    for (auto &text : emptyTexts.texts)
        text.clear();
    emptyTexts.numbers[2] = -500;
    RakutenOrderData byteOrderMarks; // a leading U+FEFF is text, not a mark to drop
    for (auto &text : byteOrderMarks.texts)
        text.prepend(QChar(0xFEFF));
    byteOrderMarks.number = QStringLiteral("\uFEFF123");

    std::vector<std::unique_ptr<TOrderItem>> orders;
    orders.push_back(rakuten.Build());
    orders.push_back(noLines.Build());
    orders.push_back(emptyTexts.Build());
    orders.push_back(byteOrderMarks.Build());
    orders.push_back(std::make_unique<TRakutenMobileOrderItem>(QStringLiteral("987-654"), QStringLiteral("m@example.jp")));
    orders.push_back(std::make_unique<TRakutenMobileOrderItem>(QString(), QString()));
    orders.push_back(YahooOrder(QStringLiteral("store-10001"), At(2013, 12, 31, 23, 59, 59),
                                {QStringLiteral("商品 A, \"限定\""), QString(), QStringLiteral("商品B")}));
    orders.push_back(YahooOrder(QStringLiteral("store-10002"), At(2013, 1, 1), {}));
    orders.push_back(GroupBuyOrder(QStringLiteral("12-345-678901a"), At(2012, 2, 29, 0, 0, 1)));
    orders.push_back(std::make_unique<TGroupBuyOrderItem>(At(2013, 1, 1), QStringLiteral("1-2-3"), QString(), -7,
                                                          TProductItemList({QStringLiteral("x")})));

    for (const auto &order : orders) {
        const QString record = order->ToSaveString();
        const auto read = TOrderItem::LoadFromSaveString(record);
        ASSERT_NE(read, nullptr) << record.toStdString();
        const auto &o = *order;
        const auto &r = *read;
        EXPECT_EQ(typeid(r), typeid(o)) << record.toStdString();
        EXPECT_TRUE(read->Equals(order.get())) << record.toStdString();
        EXPECT_EQ(read->ToSaveString(), record);
    }
}

// Group-buy and Yahoo records are the type, then year, month, day, hour, minute and second, then
// the number, prefecture and amount, then one field per product line. The blank in 商品 A makes that
// field quoted.
TEST(OrderRecords, CommonRecordFields)
{
    const auto order = YahooOrder(QStringLiteral("12345-67890"), At(2013, 5, 1, 9, 30, 0),
                                  {QStringLiteral("商品 A"), QStringLiteral("商品Ｂ")});
    EXPECT_EQ(order->ToSaveString(),
              QStringLiteral("2,2013,5,1,9,30,0,12345-67890,東京都,3000,\"商品 A\",商品Ｂ"));
    const auto groupBuy = GroupBuyOrder(QStringLiteral("1-2-3"), At(2013, 11, 22, 13, 4, 5));
    EXPECT_EQ(groupBuy->ToSaveString(), QStringLiteral("1,2013,11,22,13,4,5,1-2-3,大阪府,1500,共同購入品"));
}

// A field is quoted only when it holds a double quote, a comma, a blank or a code from 1 to 31,
// and inner quotes are doubled. Code 127, the no-break space, code 255 and the ideographic space
// are written bare. Every record must still read back equal.
TEST(OrderRecords, FieldsAreQuotedOnlyForQuotesCommasBlanksAndControlCharacters)
{
    struct Case
    {
        const char *label;
        QString field;
        QString written;
    };
    const Case cases[] = {
        {"code 1", QStringLiteral("a\u0001b"), QStringLiteral("\"a\u0001b\"")},
        {"code 31", QStringLiteral("a\u001fb"), QStringLiteral("\"a\u001fb\"")},
        {"blank", QStringLiteral("a b"), QStringLiteral("\"a b\"")},
        {"leading blank", QStringLiteral(" a"), QStringLiteral("\" a\"")},
        {"comma", QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {"double quote", QStringLiteral("a\"b"), QStringLiteral("\"a\"\"b\"")},
        {"single quote", QStringLiteral("a'b"), QStringLiteral("a'b")},
        {"code 127", QStringLiteral("a\u007fb"), QStringLiteral("a\u007fb")},
        {"no-break space", QStringLiteral("a\u00a0b"), QStringLiteral("a\u00a0b")},
        {"code 255", QStringLiteral("a\u00ffb"), QStringLiteral("a\u00ffb")},
        {"ideographic space", QStringLiteral("a\u3000b"), QStringLiteral("a\u3000b")},
        {"empty", QString(), QString()},
    };
    for (const auto &c : cases) {
        const auto order = YahooOrder(QStringLiteral("N1"), At(2013, 5, 1, 9, 30, 0), {c.field, QStringLiteral("z")});
        const QString record = order->ToSaveString();
        EXPECT_EQ(record, QStringLiteral("2,2013,5,1,9,30,0,N1,東京都,3000,") + c.written + QStringLiteral(",z"))
            << c.label;
        const auto read = TOrderItem::LoadFromSaveString(record);
        ASSERT_NE(read, nullptr) << c.label;
        EXPECT_TRUE(read->Equals(order.get())) << c.label;
    }
}

// In a version 3 record, field 0 is the type 0 and field 1 the version 3. After them come Base64
// fields: date parts and number in 2 to 8, the twelve texts in 9 to 20, the six numbers in 21 to
// 26, and one field per product line from 27 on. An empty text gives an empty field, and
// ToSaveString without an argument writes version 3.
TEST(OrderRecords, RakutenRecordVersion3FieldsAreBase64OfUtf8)
{
    RakutenOrderData data;
    data.texts[1].clear();
    data.texts[3] = QStringLiteral("東京都");
    const auto order = data.Build();
    const QStringList fields = Sys::SetCommaText(order->ToSaveString());
    // 27 fixed fields plus one for each of the fixture's three product lines.
    ASSERT_EQ(fields.size(), 27 + 3);
    EXPECT_EQ(fields[0], QStringLiteral("0"));
    EXPECT_EQ(fields[1], QStringLiteral("3"));
    EXPECT_EQ(fields[2], QStringLiteral("MjAxMw=="));
    EXPECT_EQ(fields[10], QString()) << "an empty text stays empty";
    // Field 12 holds texts[3], which was set to 東京都 above, in Base64.
    EXPECT_EQ(fields[12], QStringLiteral("5p2x5Lqs6YO9"));

    const QStringList plain = {QStringLiteral("2013"), QStringLiteral("5"), QStringLiteral("1"),
                               QStringLiteral("9"), QStringLiteral("30"), QStringLiteral("15"), data.number};
    for (int i = 0; i < plain.size(); ++i)
        EXPECT_EQ(fields[2 + i], B64(plain[i])) << i;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(fields[9 + i], B64(data.texts[i])) << i;
    const int numbers[] = {3000, 240, 500, 300, 100, 3940};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fields[21 + i], B64(QString::number(numbers[i]))) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fields[27 + i], B64(data.lines[static_cast<std::size_t>(i)]->ToSaveString())) << i;
    EXPECT_EQ(order->ToSaveString(), order->ToSaveString(3));
}

// With no lines, version 3 has 27 fields and versions 2 and 1 have 26. Version 1 is plain text,
// with texts[10] in field 19 and numbers[4] and numbers[5] (100 and 3940) last, so numbers[3] is
// not written. Version numbers outside 1 to 3 raise EArgumentException, and the message starts
// with the number.
TEST(OrderRecords, RakutenRecordLengthsAndVersions)
{
    RakutenOrderData data;
    data.lines.clear();
    const auto order = data.Build();
    EXPECT_EQ(Sys::SetCommaText(order->ToSaveString(3)).size(), 27);
    EXPECT_EQ(Sys::SetCommaText(order->ToSaveString(2)).size(), 26);
    const QStringList v1 = Sys::SetCommaText(order->ToSaveString(1));
    ASSERT_EQ(v1.size(), 26);
    EXPECT_EQ(v1[1], QStringLiteral("1"));
    EXPECT_EQ(v1[2], QStringLiteral("2013"));
    EXPECT_EQ(v1[19], data.texts[10]) << "version 1 has no Base64";
    EXPECT_EQ(v1[24], QStringLiteral("100"));
    EXPECT_EQ(v1[25], QStringLiteral("3940"));

    for (int bad : {0, 4, -1}) {
        try {
            order->ToSaveString(bad);
            ADD_FAILURE() << bad;
        } catch (const EArgumentException &e) {
            EXPECT_EQ(e.Message(), QString::number(bad) + QStringLiteral("は不正なバージョン番号です。"));
        }
    }
}

// Versions 1 and 2 carry no delivery cost, so they read back equal to the fixture with numbers[3]
// set to zero. Writing the result again gives version 3.
TEST(OrderRecords, OlderRakutenVersionsReadWithoutDeliveryCost)
{
    RakutenOrderData data;
    const auto order = data.Build();
    RakutenOrderData withoutDelivery;
    withoutDelivery.numbers[3] = 0;
    const auto expected = withoutDelivery.Build();

    for (int version : {1, 2}) {
        const auto read = TOrderItem::LoadFromSaveString(order->ToSaveString(version));
        ASSERT_NE(read, nullptr) << version;
        const auto *rakuten = dynamic_cast<const TRakutenOrderItem *>(read.get());
        ASSERT_NE(rakuten, nullptr);
        EXPECT_EQ(rakuten->FDeliveryCost, 0) << version;
        EXPECT_TRUE(read->Equals(expected.get())) << version;
        EXPECT_EQ(Sys::SetCommaText(read->ToSaveString())[1], QStringLiteral("3")) << "written back as version 3";
    }
    // An unknown version number is read as version 1.
    QStringList v1 = Sys::SetCommaText(order->ToSaveString(1));
    v1[1] = QStringLiteral("x");
    const auto read = TOrderItem::LoadFromSaveString(Sys::GetCommaText(v1));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->Equals(expected.get()));
}

// A bad Rakuten record raises instead of giving null. A missing field raises EStringListError, and
// an unreadable number or date raises EConvertError. Bad product line texts inside the record,
// such as too few fields, a one-field choice or a four-field wrapping text, also raise
// EStringListError.
TEST(OrderRecords, RakutenRecordsRaiseInsteadOfGivingNull)
{
    const auto order = RakutenOrderData().Build();
    const QStringList v3 = Sys::SetCommaText(order->ToSaveString(3));

    struct Case
    {
        const char *label;
        QString record;
        bool conversion; // EConvertError rather than the index error
    };
    QStringList badNumber = v3;
    badNumber[21] = B64(QStringLiteral("3,000"));
    QStringList badDate = v3;
    badDate[3] = B64(QStringLiteral("13"));
    QStringList v1 = Sys::SetCommaText(order->ToSaveString(1));
    QStringList badYear = v1;
    badYear[2] = QStringLiteral("abc");
    QStringList badProduct = v3;
    // A product text of three fields, far short of the 13 or 14 that a product line text has.
    badProduct[27] = B64(QStringLiteral("2,name,1"));
    QStringList badChoice = v3;
    // The choice field must hold name and value pairs, and this entry has a single field.
    badChoice[27] = B64(QStringLiteral("2,n,1,1,1,,,,,,,p,only-one-field"));
    QStringList badWrapping = v3;
    // The wrapping field holds one wrapping text a,b,1,1 of four fields, one short of the five a
    // wrapping text needs.
    badWrapping[27] = B64(QStringLiteral("2,n,1,1,1,,,,,,,p,,\"a,b,1,1\""));
    const Case cases[] = {
        {"version 3 cut short", Sys::GetCommaText(v3.mid(0, 20)), false},
        {"version 3 without the total", Sys::GetCommaText(v3.mid(0, 26)), false},
        {"type and version only", QStringLiteral("0,3"), false},
        {"type only", QStringLiteral("0"), false},
        {"version 1 cut short", Sys::GetCommaText(v1.mid(0, 25)), false},
        {"bad number", Sys::GetCommaText(badNumber), true},
        {"impossible date", Sys::GetCommaText(badDate), true},
        {"version 1 bad year", Sys::GetCommaText(badYear), true},
        {"product text cut short", Sys::GetCommaText(badProduct), false},
        {"choice with one field", Sys::GetCommaText(badChoice), false},
        {"wrapping text with four fields", Sys::GetCommaText(badWrapping), false},
    };
    for (const auto &c : cases) {
        if (c.conversion)
            EXPECT_THROW(TOrderItem::LoadFromSaveString(c.record), EConvertError) << c.label;
        else
            EXPECT_THROW(TOrderItem::LoadFromSaveString(c.record), EStringListError) << c.label;
    }
}

// A first field of 1 gives a group-buy order, 2 a Yahoo order and 3 a mobile order. A first field
// of 4, 5, 6, -1 or one that is not a number gives null. A record starting with a year is read as
// an untyped Rakuten order, and eight fields or a bad date or amount makes it null. A Yahoo record
// with only eight fields after the type, or with a bad amount or time, also gives null, as does a
// mobile record of three fields.
TEST(OrderRecords, DispatchOnTheFirstFields)
{
    struct Case
    {
        const char *label;
        QString record;
        bool isNull;
        TOrderType type;
    };
    const QString common = QStringLiteral("2013,5,1,9,30,0,N1,東京都,3000");
    const Case cases[] = {
        {"empty text", QString(), true, TOrderType::mtRakuten},
        {"untyped legacy", common + QStringLiteral(",商品A"), false, TOrderType::mtRakuten},
        {"untyped legacy too short", QStringLiteral("2013,5,1,9,30,0,N1,東京都"), true, TOrderType::mtRakuten},
        {"untyped legacy bad date", QStringLiteral("2013,2,30,9,30,0,N1,東京都,3000"), true, TOrderType::mtRakuten},
        {"untyped legacy bad amount", QStringLiteral("2013,5,1,9,30,0,N1,東京都,x"), true, TOrderType::mtRakuten},
        {"first field not a number", QStringLiteral("abc,5,1,9,30,0,N1,東京都,3000"), true, TOrderType::mtRakuten},
        {"first field 6", QStringLiteral("6,") + common, true, TOrderType::mtRakuten},
        {"first field -1", QStringLiteral("-1,") + common, true, TOrderType::mtRakuten},
        {"group buy", QStringLiteral("1,") + common, false, TOrderType::mtGroupBuy},
        {"yahoo", QStringLiteral("2,") + common + QStringLiteral(",a,b"), false, TOrderType::mtYahoo},
        {"yahoo eight fields", QStringLiteral("2,2013,5,1,9,30,0,N1,東京都"), true, TOrderType::mtYahoo},
        {"yahoo bad amount", QStringLiteral("2,2013,5,1,9,30,0,N1,東京都,3x"), true, TOrderType::mtYahoo},
        {"yahoo impossible time", QStringLiteral("2,2013,5,1,24,30,0,N1,東京都,3000"), true, TOrderType::mtYahoo},
        {"cancellation", QStringLiteral("4,") + common, true, TOrderType::mtRakuten},
        {"subscription", QStringLiteral("5,") + common, true, TOrderType::mtRakuten},
        {"mobile three fields", QStringLiteral("3,1,N1"), true, TOrderType::mtRakutenMobile},
        {"mobile four fields", QStringLiteral("3,9,N1,a@b"), false, TOrderType::mtRakutenMobile},
    };
    for (const auto &c : cases) {
        const auto order = TOrderItem::LoadFromSaveString(c.record);
        EXPECT_EQ(order == nullptr, c.isNull) << c.label;
        if (order != nullptr) {
            EXPECT_EQ(order->FOrderType, c.type) << c.label;
        }
    }
}

// The amount fills both subtotal and total, and tax, costs and points used are zero. The address
// is kept whole with its prefecture cut from it. Each product field becomes a bare product line
// with zero numbers and empty texts, and all of them sit under a single recipient.
TEST(OrderRecords, LegacyRecordBecomesARakutenOrder)
{
    const auto order = TOrderItem::LoadFromSaveString(
        QStringLiteral("2009,12,24,18,5,7,100-2009,大阪府大阪市北区,5000,\"商品 A\",商品B"));
    const auto *rakuten = dynamic_cast<const TRakutenOrderItem *>(order.get());
    ASSERT_NE(rakuten, nullptr);
    EXPECT_TRUE(SameOrderDate(rakuten->FDate, At(2009, 12, 24, 18, 5, 7)));
    EXPECT_EQ(rakuten->FNumber, QStringLiteral("100-2009"));
    EXPECT_EQ(rakuten->FCustomerAddress, QStringLiteral("大阪府大阪市北区"));
    EXPECT_EQ(rakuten->FPref, QStringLiteral("大阪府"));
    EXPECT_EQ(rakuten->FAmount, 5000);
    EXPECT_EQ(rakuten->FSubtotal, 5000);
    EXPECT_EQ(rakuten->FTotal, 5000);
    EXPECT_EQ(rakuten->FTax + rakuten->FShippingCost + rakuten->FDeliveryCost + rakuten->FPointUse, 0);
    ASSERT_NE(rakuten->GetProductItems(), nullptr);
    ASSERT_EQ(rakuten->GetProductItems()->GetCount(), 2);
    const TRakutenProductItem expected(QStringLiteral("商品 A"), 0, 0, 0, {}, QString(), QString(), QString(), QString(),
                                       QString(), QString(), QString(), {});
    EXPECT_TRUE(rakuten->GetProductItems()->GetItem(0)->Equals(&expected));
    EXPECT_EQ(rakuten->FReceivers.GetCount(), 1);
}

// A mobile record is the type 3, then a field written as 1, then the number, quoted because of its
// blank, and the mail address. Fields after the fourth are ignored on reading.
TEST(OrderRecords, MobileRecord)
{
    const TRakutenMobileOrderItem order(QStringLiteral("N 1"), QStringLiteral("a@b"));
    EXPECT_EQ(order.ToSaveString(), QStringLiteral("3,1,\"N 1\",a@b"));
    const auto read = TOrderItem::LoadFromSaveString(QStringLiteral("3,1,N2,m@x,extra"));
    const auto *mobile = dynamic_cast<const TRakutenMobileOrderItem *>(read.get());
    ASSERT_NE(mobile, nullptr);
    EXPECT_EQ(mobile->FNumber, QStringLiteral("N2"));
    EXPECT_EQ(mobile->FCustomerEmailAddress, QStringLiteral("m@x"));
    EXPECT_EQ(mobile->FDate.Value, 0.0);
    EXPECT_EQ(mobile->FPref, QStringLiteral("---"));
}

// A common record may end right after the amount, which gives an empty product list. The type
// field still picks the group-buy class.
TEST(OrderRecords, CommonRecordWithoutProductLines)
{
    const auto order = TOrderItem::LoadFromSaveString(QStringLiteral("1,2013,5,1,9,30,0,N1,京都府,3000"));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetProductItems()->GetCount(), 0);
    EXPECT_EQ(order->FPref, QStringLiteral("京都府"));
    EXPECT_NE(dynamic_cast<TGroupBuyOrderItem *>(order.get()), nullptr);
    // A prefecture stored by an older version reads back unchanged.
    const auto old = TOrderItem::LoadFromSaveString(QStringLiteral("2,2013,5,1,9,30,0,N1,京都,3000"));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->FPref, QStringLiteral("京都"));
}

// A product line text has 14 fields: field 0 written as 2, the name, three numbers, seven texts
// (receiver name in field 5, acquisition point in field 11), the choices in 12 and the wrapping
// list's own save text in 13. Each choice is itself a comma text of name and value nested inside
// field 12. Both lines must read back equal.
TEST(ProductTexts, RakutenProductText)
{
    const TRakutenProductItem bare(QStringLiteral("商品"), 1000, 2, 2000, {}, QStringLiteral("10"), QString(),
                                   QString(), QString(), QString(), QString(), QString(), {});
    const QStringList fields = Sys::SetCommaText(bare.ToSaveString());
    ASSERT_EQ(fields.size(), 14);
    EXPECT_EQ(fields[0], QStringLiteral("2"));
    EXPECT_EQ(fields[12], QString());
    EXPECT_EQ(fields[13], QString());
    EXPECT_EQ(bare.ToSaveString(), QStringLiteral("2,商品,1000,2,2000,,,,,,,10,,"));

    const auto line = RakutenLine(QStringLiteral("名 前"), QStringLiteral("受取 人"), Wrapping(QStringLiteral("花,柄")),
                                  {{QStringLiteral("色"), QStringLiteral("赤, 青")}, {QString(), QString()}});
    const QStringList full = Sys::SetCommaText(line->ToSaveString());
    ASSERT_EQ(full.size(), 14);
    EXPECT_EQ(full[1], QStringLiteral("名 前"));
    EXPECT_EQ(full[5], QStringLiteral("受取 人"));
    const QStringList choices = Sys::SetCommaText(full[12]);
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(Sys::SetCommaText(choices[0]), (QStringList{QStringLiteral("色"), QStringLiteral("赤, 青")}));
    EXPECT_EQ(Sys::SetCommaText(choices[1]), (QStringList{QString(), QString()}));
    EXPECT_EQ(full[13], line->GetWrappingItems().ToSaveString());

    for (const TRakutenProductItem *item : {&bare, static_cast<const TRakutenProductItem *>(line.get())}) {
        const auto read = TRakutenProductItem::LoadFromSaveString(item->ToSaveString());
        EXPECT_TRUE(read->Equals(item)) << item->ToSaveString().toStdString();
    }
}

TEST(ProductTexts, OlderAndUnusualProductTexts)
{
    // 13 fields: no wrapping lines.
    const auto older = TRakutenProductItem::LoadFromSaveString(QStringLiteral("1,商品,100,1,100,R,,,,,,5,\"\"\"色,赤\"\"\""));
    // Field 12 of this text is a single choice written as a quoted comma text of 色 and 赤.
    EXPECT_EQ(older->GetWrappingItems().GetCount(), 0);
    ASSERT_EQ(older->GetItemChoices().size(), 1u);
    EXPECT_EQ(older->GetItemChoices()[0], TItemChoice(QStringLiteral("色"), QStringLiteral("赤")));
    EXPECT_EQ(older->GetReceiverName(), QStringLiteral("R"));
    EXPECT_EQ(older->GetAcquisitionPoint(), QStringLiteral("5"));

    // The version field is not looked at; empty wrapping entries are skipped.
    const QString wrappingText = Sys::GetCommaText(
        {QStringLiteral("包装紙,花,100,1,100"), QString(), QStringLiteral("リボン,赤,x,2,")});
    // The wrapping field is a comma text of wrapping texts, and it is quoted once more when it is
    // placed in the product text.
    EXPECT_EQ(wrappingText, QStringLiteral("\"包装紙,花,100,1,100\",,\"リボン,赤,x,2,\""));
    const auto wrapped = TRakutenProductItem::LoadFromSaveString(
        QStringLiteral("x,商品,100,1,100,,,,,,,5,,") + Sys::QuoteCommaElement(wrappingText));
    ASSERT_EQ(wrapped->GetWrappingItems().GetCount(), 2);
    EXPECT_EQ(wrapped->GetWrappingItems().GetItem(0),
              TRakutenWrappingItem(QStringLiteral("包装紙"), QStringLiteral("花"), 100, 1, 100));
    // Inside a wrapping text, an unreadable number such as x and an empty number field both read
    // as 0. In the product line itself, x raises EConvertError instead.
    EXPECT_EQ(wrapped->GetWrappingItems().GetItem(1),
              TRakutenWrappingItem(QStringLiteral("リボン"), QStringLiteral("赤"), 0, 2, 0));

    // An empty text and a text of only 12 fields raise EStringListError, and a non-number in field
    // 2 raises EConvertError.
    EXPECT_THROW(TRakutenProductItem::LoadFromSaveString(QString()), EStringListError);
    EXPECT_THROW(TRakutenProductItem::LoadFromSaveString(QStringLiteral("2,n,1,1,1,,,,,,,p")), EStringListError);
    EXPECT_THROW(TRakutenProductItem::LoadFromSaveString(QStringLiteral("2,n,x,1,1,,,,,,,p,")), EConvertError);
}

// A wrapping text has five fields: two texts, then three numbers. A number that cannot be read, or
// is empty, reads as 0, and four fields raise EStringListError. A list writes one entry per
// wrapping line and reads back equal, even when an entry has empty texts and zero numbers. An
// empty list writes an empty text, and a text of only empty entries gives no lines.
TEST(ProductTexts, WrappingTexts)
{
    const TRakutenWrappingItem item(QStringLiteral("包装紙"), QStringLiteral("花 柄"), 150, 2, 300);
    EXPECT_EQ(item.ToSaveString(), QStringLiteral("包装紙,\"花 柄\",150,2,300"));
    EXPECT_EQ(TRakutenWrappingItem::LoadFromSaveString(item.ToSaveString()), item);
    EXPECT_EQ(TRakutenWrappingItem::LoadFromSaveString(QStringLiteral("a,b,x,-1,")),
              TRakutenWrappingItem(QStringLiteral("a"), QStringLiteral("b"), 0, -1, 0));
    EXPECT_THROW(TRakutenWrappingItem::LoadFromSaveString(QStringLiteral("a,b,1,1")), EStringListError);

    const TRakutenWrappingItemList list({item, TRakutenWrappingItem(QString(), QString(), 0, 0, 0)});
    EXPECT_EQ(TRakutenWrappingItemList::LoadFromSaveString(list.ToSaveString()), list);
    EXPECT_EQ(TRakutenWrappingItemList().ToSaveString(), QString());
    EXPECT_EQ(TRakutenWrappingItemList::LoadFromSaveString(QStringLiteral(",,")).GetCount(), 0);
}

} // namespace
