/*
 * Tests the order-mail model and parser. ParseMail accepts a subject, To text and body lines, a
 * kind, To text and body lines, or a whole mail. It fills the header fields, then the recipient
 * groups (ParseCustomerLines, ParseCustomerLine), the products (ParseOrderItem,
 * ParseOrderItemPrice) and the footer amounts (ParseFooter, ParseTaxShippingCost). The bodies,
 * Lines, Describe and kAsterisks68 come from RakutenOrderMailTestData.h. Describe joins a record's
 * fields with |, so one assertion compares a whole record. Many tests edit a body by the exact
 * text of a known line or by fixed positions, so they rely on that layout.
 */
#include "quillane/mail/Mail.h"
#include "quillane/orders/RakutenOrderMail.h"

#include "RakutenOrderMailTestData.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

using namespace RakutenMailTest;
using Mall::Rakuten::TRakutenOrderCustomer;
using Mall::Rakuten::TRakutenOrderItem;
using Mall::Rakuten::TRakutenOrderItemChoice;
using Mall::Rakuten::TRakutenOrderItemWrapping;
using Mall::Rakuten::TRakutenOrderMail;
using Mall::Types::TOrderType;

// Code is the text in the last parentheses only when they end the name and hold something.
// Otherwise Code is empty and NameWithoutCode is the whole name; Name is unchanged in every case.
TEST(RakutenOrderMailModel, ItemCodeAndNameWithoutCode)
{
    struct Case
    {
        const char *name, *code, *without;
    } cases[] = {
        {"ギフトセット(gift-01)", "gift-01", "ギフトセット"},
        {"セット(赤)(A-1)", "A-1", "セット(赤)"},
        {"名前だけ", "", "名前だけ"},
        {"(x)途中", "", "(x)途中"},
        {"空()", "", "空()"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        const TRakutenOrderItem item(QString::fromUtf8(c.name), 1, 1, 1, QString());
        EXPECT_EQ(item.Code(), QString::fromUtf8(c.code)) << c.name;
        EXPECT_EQ(item.NameWithoutCode(), QString::fromUtf8(c.without)) << c.name;
        EXPECT_EQ(item.Name(), QString::fromUtf8(c.name));
    }
}

// The last two constructor arguments are the points used and the total, so Amount is 1000 + 200 =
// 1200. Pref is the prefecture at the start of the address, or --- when none matches. ShopCode is
// the part of the number before its first hyphen, and a number without a hyphen gives empty.
TEST(RakutenOrderMailModel, AmountPrefShopCodeAndServiceName)
{
    TRakutenOrderMail mail(Sys::TDateTime(), QStringLiteral("123456-20240102-1"), {}, {}, {},
                           QStringLiteral("神奈川県横浜市"), {}, {}, {}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 200, 1000);
    EXPECT_EQ(mail.Amount(), 1200);
    EXPECT_EQ(mail.Pref(), QStringLiteral("神奈川県"));
    EXPECT_EQ(mail.ShopCode(), QStringLiteral("123456"));
    EXPECT_EQ(mail.OrderType(), TOrderType::mtRakuten);
    EXPECT_EQ(mail.ServiceName(), QStringLiteral("楽天市場"));
    EXPECT_EQ(TRakutenOrderMail::GetPref(QStringLiteral("どこか")), QStringLiteral("---"));
    EXPECT_EQ(TRakutenOrderMail::GetShopCode(QStringLiteral("123456")), QString());
}

TEST(RakutenOrderMailModel, AmountDoesNotOverflowAtTheTopOfTheRange)
{
    // Amounts come from mails: a total near the top of the integer range plus the points used
    // must not wrap around.
    const struct
    {
        int total, pointUse, amount;
    } cases[] = {
        {INT_MAX, 1, INT_MAX},
        {INT_MAX - 5, 300, INT_MAX},
        {2000000000, 2000000000, INT_MAX},
        {INT_MIN, -1, INT_MIN},
        {-100, 300, 200},
    };
    // Each mail sets only the points and the total. Their sum is clamped to the int range:
    // 2000000000 + 2000000000 gives INT_MAX, and INT_MIN + -1 stays INT_MIN. A negative total adds
    // normally, so -100 + 300 gives 200.
    for (const auto &c : cases) {
        const TRakutenOrderMail mail(Sys::TDateTime(), QStringLiteral("1"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                     {}, {}, 0, 0, 0, 0, c.pointUse, c.total);
        EXPECT_EQ(mail.Amount(), c.amount) << c.total << " " << c.pointUse;
    }

    // The same through the parser.
    QStringList body = OrderBody();
    // The line shows a minus sign, yet PointUse comes back as the positive 2000000000, with the
    // commas removed before conversion.
    body[body.indexOf(QStringLiteral("ポイント利用 -300(円)"))] = QStringLiteral("ポイント利用 -2,000,000,000(円)");
    // 2,147,483,647 is exactly INT_MAX, so the parser still accepts it; Amount then clamps total
    // plus points to INT_MAX.
    body[body.indexOf(QStringLiteral("合計       12,086(円)"))] = QStringLiteral("合計       2,147,483,647(円)");
    const auto mail = TRakutenOrderMail::ParseMail(QString(), body, TOrderType::mtRakuten);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->PointUse(), 2000000000);
    EXPECT_EQ(mail->Total(), INT_MAX);
    EXPECT_EQ(mail->Amount(), INT_MAX);
}

// Equals compares strings exactly, so a trailing blank in the telephone or in a choice's option
// breaks equality. The option case shows that it descends into an item's choices.
TEST(RakutenOrderMailModel, EqualityIsExactAndDeep)
{
    auto makeCustomer = [](const QString &tel, const QString &option) {
        auto customer = std::make_unique<TRakutenOrderCustomer>(QStringLiteral("名"), QStringLiteral("よみ"),
                                                                QStringLiteral("100-0001"), QStringLiteral("住所"),
                                                                tel, QString());
        auto item = std::make_unique<TRakutenOrderItem>(QStringLiteral("A(a)"), 100, 1, 100, QString());
        item->AddItemChoice(std::make_unique<TRakutenOrderItemChoice>(QStringLiteral("色"), option));
        item->AddWrappingItem(std::make_unique<TRakutenOrderItemWrapping>(QStringLiteral("包装紙"),
                                                                          QStringLiteral("花"), 1, 2, 3));
        customer->AddOrderItem(std::move(item));
        return customer;
    };
    EXPECT_TRUE(makeCustomer(QStringLiteral("03"), QStringLiteral("赤"))->Equals(*makeCustomer(QStringLiteral("03"), QStringLiteral("赤"))));
    EXPECT_FALSE(makeCustomer(QStringLiteral("03"), QStringLiteral("赤"))->Equals(*makeCustomer(QStringLiteral("03 "), QStringLiteral("赤"))));
    EXPECT_FALSE(makeCustomer(QStringLiteral("03"), QStringLiteral("赤"))->Equals(*makeCustomer(QStringLiteral("03"), QStringLiteral("赤 "))));

    // Copies are deep and equal; an extra element breaks equality.
    const auto original = makeCustomer(QStringLiteral("03"), QStringLiteral("a"));
    TRakutenOrderCustomer copy = *original;
    EXPECT_TRUE(copy.Equals(*original));
    copy.AddOrderItem(std::make_unique<TRakutenOrderItem>(QStringLiteral("B"), 0, 0, 0, QString()));
    EXPECT_FALSE(copy.Equals(*original));
    EXPECT_EQ(original->OrderItems().Count(), 1);
}

// ---- parser ----

TEST(RakutenOrderMailParser, SubjectMustBeEqual)
{
    using Mall::Types::TOrderTypeUtils;
    // Only exact subjects map to a kind index: 0, 3, 4 and 5 for the four constants, and -1 for
    // anything else. A trailing blank or a reply prefix is not trimmed away.
    EXPECT_EQ(TRakutenOrderMail::GetOrderTypeFromSubject(TOrderTypeUtils::SUBJECT_RAKUTEN), 0);
    EXPECT_EQ(TRakutenOrderMail::GetOrderTypeFromSubject(TOrderTypeUtils::SUBJECT_RAKUTEN_MOBILE), 3);
    EXPECT_EQ(TRakutenOrderMail::GetOrderTypeFromSubject(TOrderTypeUtils::SUBJECT_RAKUTEN_CANCEL), 4);
    EXPECT_EQ(TRakutenOrderMail::GetOrderTypeFromSubject(TOrderTypeUtils::SUBJECT_RAKUTEN_SUBSCRIPTION), 5);
    EXPECT_EQ(TRakutenOrderMail::GetOrderTypeFromSubject(TOrderTypeUtils::SUBJECT_RAKUTEN + QLatin1Char(' ')), -1);
    EXPECT_EQ(TRakutenOrderMail::GetOrderTypeFromSubject(QStringLiteral("Re: ") + TOrderTypeUtils::SUBJECT_RAKUTEN), -1);

    const QString to = QStringLiteral("店 <shop@example.jp>");
    // With a subject, the kind comes from GetOrderTypeFromSubject, so a subject that is not an
    // exact match gives a null mail.
    EXPECT_NE(TRakutenOrderMail::ParseMail(TOrderTypeUtils::SUBJECT_RAKUTEN, to, OrderBody()), nullptr);
    EXPECT_EQ(TRakutenOrderMail::ParseMail(TOrderTypeUtils::SUBJECT_RAKUTEN + QLatin1Char(' '), to, OrderBody()), nullptr);
    // Mobile orders and other kinds yield nothing.
    EXPECT_EQ(TRakutenOrderMail::ParseMail(TOrderTypeUtils::SUBJECT_RAKUTEN_MOBILE, to, OrderBody()), nullptr);
    // With an explicit kind, a kind that is not one of this mall's order kinds also gives null.
    EXPECT_EQ(TRakutenOrderMail::ParseMail(QString(), OrderBody(), TOrderType::mtYahoo), nullptr);
}

// Each comma-separated To entry gives only its address, whether in angle brackets or before a
// parenthesised comment. The comma inside the quoted display name does not split an entry.
// Addresses are joined with ", ".
TEST(RakutenOrderMailParser, ToTextIsTheAddressPartOfEachEntry)
{
    const auto mail = TRakutenOrderMail::ParseMail(
        Mall::Types::TOrderTypeUtils::SUBJECT_RAKUTEN,
        QStringLiteral("\"山田, 太郎\" <taro@example.jp>, shop@example.jp (店), 花子 <hanako@example.jp>"), OrderBody());
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->CustomerEmailAddress(), QStringLiteral("taro@example.jp, shop@example.jp, hanako@example.jp"));
}

// With an explicit kind, the first argument is used verbatim as the customer address. DateOfSale
// stays unset for a plain order. Amount is Total plus PointUse, 12086 + 300 = 12386. Recipients
// keep their order in the mail, each with its own items. The first item lists each choice line in
// braces and its wrapping in brackets after the 1234 points.
TEST(RakutenOrderMailParser, OrderConfirmation)
{
    const auto mail = TRakutenOrderMail::ParseMail(QStringLiteral("a@b.jp"), OrderBody(), TOrderType::mtRakuten);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->OrderType(), TOrderType::mtRakuten);
    EXPECT_EQ(mail->Number(), QStringLiteral("123456-20240102-0000001"));
    EXPECT_EQ(mail->Date(), Sys::TDateTime::EncodeDateTime(2024, 1, 2, 10, 20, 30));
    EXPECT_EQ(mail->DateOfSale(), Sys::TDateTime());
    EXPECT_EQ(mail->CustomerName(), QStringLiteral("山田 太郎"));
    EXPECT_EQ(mail->CustomerYomi(), QStringLiteral("やまだ たろう"));
    EXPECT_EQ(mail->CustomerPost(), QStringLiteral("100-0001"));
    EXPECT_EQ(mail->CustomerAddress(), QStringLiteral("東京都千代田区千代田1-1"));
    EXPECT_EQ(mail->CustomerTel(), QStringLiteral("03-1234-5678"));
    EXPECT_EQ(mail->CustomerEmailAddress(), QStringLiteral("a@b.jp"));
    EXPECT_EQ(mail->PaymentMethod(), QStringLiteral("クレジットカード"));
    EXPECT_EQ(mail->PointMethod(), QStringLiteral("一部利用"));
    EXPECT_EQ(mail->DeliveryMethod(), QStringLiteral("宅配便"));
    // Continuation lines are joined with CRLF and keep their leading blanks; only the first line's
    // value is cut after its label.
    EXPECT_EQ(mail->DeliveryDate(), QStringLiteral("2024-01-05\r\n  午前中"));
    EXPECT_EQ(mail->Remarks(), QStringLiteral("よろしくお願いします。\r\n  玄関前に置いてください。"));
    EXPECT_EQ(mail->ShopName(), QStringLiteral("テストショップ"));
    EXPECT_EQ(mail->Subtotal(), 10700);
    EXPECT_EQ(mail->Tax(), 856);
    EXPECT_EQ(mail->ShippingCost(), 500);
    EXPECT_EQ(mail->DeliveryCost(), 330);
    EXPECT_EQ(mail->PointUse(), 300);
    EXPECT_EQ(mail->Total(), 12086);
    EXPECT_EQ(mail->Amount(), 12386);

    const auto &customers = mail->OrderCustomers();
    ASSERT_EQ(customers.Count(), 2);
    EXPECT_EQ(Describe(customers[0]), "山田 花子|やまだ はなこ|150-0001|東京都渋谷区神宮前1-2-3|03-9999-0000|御祝");
    EXPECT_EQ(Describe(customers[1]), "山田 太郎|やまだ たろう|100-0001|東京都千代田区千代田1-1|03-1234-5678|");
    ASSERT_EQ(customers[0].OrderItems().Count(), 2);
    EXPECT_EQ(Describe(customers[0].OrderItems()[0]),
              "gift-01|ギフトセット(gift-01)|ギフトセット|3000|2|6000|1234|{(色/赤)}|{(サイズ/M)}|[包装紙/花柄/200/1/200]");
    EXPECT_EQ(Describe(customers[0].OrderItems()[1]), "bag-01|バッグ(bag-01)|バッグ|1500|1|1500|");
    ASSERT_EQ(customers[1].OrderItems().Count(), 1);
    EXPECT_EQ(Describe(customers[1].OrderItems()[0]), "towel-9|タオル(towel-9)|タオル|1000|3|3000|");
}

TEST(RakutenOrderMailParser, ProductSectionEndsAtSixtyEightAsterisks)
{
    // 69 asterisks also begin with 68; 67 do not end the section.
    QStringList body = OrderBody();
    const qsizetype end = body.indexOf(kAsterisks68);
    body[end] = QString(69, QLatin1Char('*'));
    EXPECT_NE(TRakutenOrderMail::ParseMail(QString(), body, TOrderType::mtRakuten), nullptr);
    // With 67 asterisks the closing line is never found, so neither the product section nor the
    // footer is read. The mail keeps only its header, with no customers and a zero total.
    body[end] = QString(67, QLatin1Char('*'));
    const auto headerOnly = TRakutenOrderMail::ParseMail(QString(), body, TOrderType::mtRakuten);
    ASSERT_NE(headerOnly, nullptr);
    EXPECT_TRUE(headerOnly->OrderCustomers().IsEmpty());
    EXPECT_EQ(headerOnly->Total(), 0);
}

// Total 3192 is the subtotal 2400 plus tax 192 plus shipping 600. Fields without a line in a
// cancellation, such as the delivery date and the shop name, stay empty.
TEST(RakutenOrderMailParser, CancellationNotice)
{
    const auto mail = TRakutenOrderMail::ParseMail(QString(), CancelBody(), TOrderType::mtRakutenCancel);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->OrderType(), TOrderType::mtRakutenCancel);
    EXPECT_EQ(mail->Number(), QStringLiteral("123456-20240103-0000002"));
    EXPECT_EQ(mail->Date(), Sys::TDateTime::EncodeDateTime(2024, 1, 4, 8, 0, 0));
    EXPECT_EQ(mail->CustomerName(), QStringLiteral("佐藤 次郎"));
    EXPECT_EQ(mail->CustomerPost(), QStringLiteral("530-0001"));
    EXPECT_EQ(mail->CustomerAddress(), QStringLiteral("大阪府大阪市北区梅田1-1"));
    EXPECT_EQ(mail->CustomerTel(), QStringLiteral("06-1111-2222"));
    EXPECT_EQ(mail->PaymentMethod(), QStringLiteral("銀行振込"));
    EXPECT_EQ(mail->PointMethod(), QStringLiteral("利用しない"));
    EXPECT_EQ(mail->DeliveryMethod(), QStringLiteral("宅配便"));
    EXPECT_EQ(mail->Remarks(), QStringLiteral("キャンセル理由：重複注文"));
    EXPECT_EQ(mail->DeliveryDate(), QString());
    EXPECT_EQ(mail->ShopName(), QString());
    EXPECT_EQ(mail->Subtotal(), 2400);
    EXPECT_EQ(mail->Tax(), 192);
    EXPECT_EQ(mail->ShippingCost(), 600);
    EXPECT_EQ(mail->Total(), 3192);
    ASSERT_EQ(mail->OrderCustomers().Count(), 1);
    const auto &customer = mail->OrderCustomers()[0];
    EXPECT_EQ(Describe(customer), "佐藤 次郎|さとう じろう|530-0001|大阪府大阪市北区梅田1-1|06-1111-2222|");
    ASSERT_EQ(customer.OrderItems().Count(), 1);
    EXPECT_EQ(Describe(customer.OrderItems()[0]), "mug-2|マグカップ(mug-2)|マグカップ|1200|2|2400|");
}

TEST(RakutenOrderMailParser, CancellationWithoutOrdererBlockAndByReceiptNumber)
{
    QStringList body = CancelBody();
    body[1] = QStringLiteral("[受付番号] R-777");
    body.remove(3, 4); // 注文者 block
    const auto mail = TRakutenOrderMail::ParseMail(QString(), body, TOrderType::mtRakutenCancel);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->Number(), QStringLiteral("R-777"));
    EXPECT_EQ(mail->CustomerName(), QString());
    EXPECT_EQ(mail->CustomerTel(), QString());
    EXPECT_EQ(mail->PaymentMethod(), QStringLiteral("銀行振込"));
    EXPECT_EQ(mail->PointMethod(), QStringLiteral("利用しない"));
}

TEST(RakutenOrderMailParser, ReservationWithoutPointMethod)
{
    const auto mail = TRakutenOrderMail::ParseMail(QString(), SubscriptionBody(), TOrderType::mtRakutenSubscription);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->OrderType(), TOrderType::mtRakutenSubscription);
    EXPECT_EQ(mail->Number(), QStringLiteral("999999-20240201-0000003"));
    EXPECT_EQ(mail->Date(), Sys::TDateTime::EncodeDateTime(2024, 2, 1, 12, 0, 0));
    EXPECT_EQ(mail->DateOfSale(), Sys::TDateTime::EncodeDate(2024, 3, 15));
    EXPECT_EQ(mail->CustomerAddress(), QStringLiteral("北海道札幌市中央区北1条西1"));
    EXPECT_EQ(mail->PointMethod(), QString());
    EXPECT_EQ(mail->DeliveryMethod(), QStringLiteral("メール便"));
    EXPECT_EQ(mail->Remarks(), QStringLiteral("発売日にお届け"));
    EXPECT_EQ(mail->ShopName(), QStringLiteral("予約ショップ"));
    EXPECT_EQ(mail->Total(), 6800);
    ASSERT_EQ(mail->OrderCustomers().Count(), 1);

    QStringList badRelease = SubscriptionBody();
    badRelease[3] = QStringLiteral("  近日");
    EXPECT_EQ(TRakutenOrderMail::ParseMail(QString(), badRelease, TOrderType::mtRakutenSubscription), nullptr);
}

// An empty order number or a date that does not convert rejects the whole mail. The body may end
// on its 合計 line but not before it. A product section with no recipient block rejects the mail
// rather than giving an empty customer list.
TEST(RakutenOrderMailParser, HeaderFailuresAndFooterEnd)
{
    struct Case
    {
        const char *what;
        qsizetype line;
        const char *text;
    } cases[] = {
        {"empty number", 3, "[受注番号]   "},
        {"rejected date", 4, "[日時]     2024-13-40 10:20:30"},
    };
    for (const Case &c : cases) {
        QStringList body = OrderBody();
        body[c.line] = QString::fromUtf8(c.text);
        EXPECT_EQ(TRakutenOrderMail::ParseMail(QString(), body, TOrderType::mtRakuten), nullptr) << c.what;
    }
    // A mail that ends on its "合計 " line is complete; one that ends before it is not.
    QStringList body = OrderBody();
    body.removeLast();
    ASSERT_TRUE(body.last().startsWith(QStringLiteral("合計 ")));
    const auto complete = TRakutenOrderMail::ParseMail(QString(), body, TOrderType::mtRakuten);
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(complete->Total(), 12086);
    body.removeLast();
    EXPECT_EQ(TRakutenOrderMail::ParseMail(QString(), body, TOrderType::mtRakuten), nullptr);
    // A product section without any recipient block yields nothing.
    QStringList empty = OrderBody();
    const qsizetype start = empty.indexOf(QStringLiteral("=========="));
    // Removes everything strictly between the ========== line and the 68-asterisk line, keeping
    // both markers.
    empty.remove(start + 1, empty.indexOf(kAsterisks68) - start - 1);
    EXPECT_EQ(TRakutenOrderMail::ParseMail(QString(), empty, TOrderType::mtRakuten), nullptr);
}

// Removing the three lines from [配送日時指定] on leaves DeliveryDate empty. The remarks and shop name
// after it are still read, so that block is optional.
TEST(RakutenOrderMailParser, OrderWithoutDeliveryDateReadsRemarks)
{
    QStringList body = OrderBody();
    const qsizetype at = body.indexOf(QStringLiteral("[配送日時指定]"));
    body.remove(at, 3);
    const auto mail = TRakutenOrderMail::ParseMail(QString(), body, TOrderType::mtRakuten);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->DeliveryDate(), QString());
    EXPECT_EQ(mail->Remarks(), QStringLiteral("よろしくお願いします。\r\n  玄関前に置いてください。"));
    EXPECT_EQ(mail->ShopName(), QStringLiteral("テストショップ"));
}

TEST(RakutenOrderMailParser, OrdererPostalLineTheSplitDoesNotReadIsPassedOver)
{
    // A blank after the postal mark: a postal address line, but no code and address are read.
    QStringList body = OrderBody();
    body[body.indexOf(QStringLiteral("           〒100-0001 東京都千代田区千代田1-1"))] =
        QStringLiteral("           〒 100-0001 東京都千代田区千代田1-1");
    const auto mail = TRakutenOrderMail::ParseMail(QString(), body, TOrderType::mtRakuten);
    ASSERT_NE(mail, nullptr);
    // The orderer's post and address both stay empty rather than half-filled, and the telephone
    // and payment lines after them still parse.
    EXPECT_EQ(mail->CustomerPost(), QString());
    EXPECT_EQ(mail->CustomerAddress(), QString());
    EXPECT_EQ(mail->CustomerTel(), QStringLiteral("03-1234-5678"));
    EXPECT_EQ(mail->PaymentMethod(), QStringLiteral("クレジットカード"));
    // The recipient with the orderer's name still reads its own postal line.
    ASSERT_EQ(mail->OrderCustomers().Count(), 2);
    EXPECT_EQ(Describe(mail->OrderCustomers()[1]), "山田 太郎|やまだ たろう|100-0001|東京都千代田区千代田1-1|03-1234-5678|");
}

TEST(RakutenOrderMailParser, RecurringNamesKeepTheirOwnValueOverManyMails)
{
    // More distinct shop and product names than are kept shared at once, each met twice; the
    // records keep theirs while later mails are read.
    constexpr int kNames = 700;
    const QStringList body = OrderBody();
    const qsizetype shopLine = body.indexOf(QStringLiteral("[ショップ名] テストショップ"));
    const qsizetype productLine = body.indexOf(QStringLiteral("バッグ(bag-01)"));
    ASSERT_GE(shopLine, 0);
    ASSERT_GE(productLine, 0);
    std::vector<std::unique_ptr<TRakutenOrderMail>> mails;
    for (int k = 0; k < 2 * kNames; ++k) {
        QStringList lines = body;
        // k % kNames repeats every name once more in the second half of the loop.
        lines[shopLine] = QStringLiteral("[ショップ名] 店%1").arg(k % kNames);
        lines[productLine] = QStringLiteral("品%1(code-%1)").arg(k % kNames);
        mails.push_back(TRakutenOrderMail::ParseMail(QString(), lines, TOrderType::mtRakuten));
        ASSERT_NE(mails.back(), nullptr);
    }
    for (int k = 0; k < 2 * kNames; ++k) {
        const int i = k % kNames;
        SCOPED_TRACE(k);
        EXPECT_EQ(mails[size_t(k)]->ShopName(), QStringLiteral("店%1").arg(i));
        const TRakutenOrderItem &item = mails[size_t(k)]->OrderCustomers()[0].OrderItems()[1];
        EXPECT_EQ(item.Name(), QStringLiteral("品%1(code-%1)").arg(i));
        EXPECT_EQ(item.Code(), QStringLiteral("code-%1").arg(i));
        EXPECT_EQ(item.NameWithoutCode(), QStringLiteral("品%1").arg(i));
        EXPECT_EQ(mails[size_t(k)]->PaymentMethod(), QStringLiteral("クレジットカード"));
    }
}

// With its [ショップ名] line and the ========== line gone, the mail has no product section. ShopName
// still comes out as テストショップ, taken from elsewhere in the body.
TEST(RakutenOrderMailParser, HeaderOnlyMailTakesTheFallbackShopName)
{
    QStringList body = OrderBody();
    body.removeAt(body.indexOf(QStringLiteral("[ショップ名] テストショップ")));
    body.removeAt(body.indexOf(QStringLiteral("==========")));
    const auto mail = TRakutenOrderMail::ParseMail(QString(), body, TOrderType::mtRakuten);
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->ShopName(), QStringLiteral("テストショップ"));
    EXPECT_TRUE(mail->OrderCustomers().IsEmpty());
    EXPECT_EQ(mail->Subtotal(), 0);
}

// A mobile cancellation has its own layout. Even when mtRakuten is passed, the kind comes back as
// mtRakutenCancel. The number and shop come from their own lines, and the date stays unset. One
// blank customer holds the products, each with a name only and zero amounts.
TEST(RakutenOrderMailParser, MobileCancellationNotice)
{
    for (TOrderType kind : {TOrderType::mtRakutenCancel, TOrderType::mtRakuten}) {
        const auto mail = TRakutenOrderMail::ParseMail(QStringLiteral("m@example.jp"), MobileCancelBody(), kind);
        ASSERT_NE(mail, nullptr);
        EXPECT_EQ(mail->OrderType(), TOrderType::mtRakutenCancel);
        EXPECT_EQ(mail->Number(), QStringLiteral("123-456"));
        EXPECT_EQ(mail->ShopName(), QStringLiteral("モバイルショップ"));
        EXPECT_EQ(mail->CustomerEmailAddress(), QStringLiteral("m@example.jp"));
        EXPECT_EQ(mail->Date(), Sys::TDateTime());
        ASSERT_EQ(mail->OrderCustomers().Count(), 1);
        const auto &customer = mail->OrderCustomers()[0];
        EXPECT_EQ(Describe(customer), "|||||");
        ASSERT_EQ(customer.OrderItems().Count(), 2);
        EXPECT_EQ(Describe(customer.OrderItems()[0]), "|携帯ケース|携帯ケース|0|0|0|");
        EXPECT_EQ(Describe(customer.OrderItems()[1]), "|充電器|充電器|0|0|0|");
    }
    // Without the shop line the products are not kept; without a number there is no mail.
    QStringList noShop = MobileCancelBody();
    noShop.removeAt(noShop.indexOf(QStringLiteral("ご利用店舗:モバイルショップ")));
    const auto mail = TRakutenOrderMail::ParseMail(QString(), noShop, TOrderType::mtRakutenCancel);
    ASSERT_NE(mail, nullptr);
    EXPECT_TRUE(mail->OrderCustomers().IsEmpty());
    QStringList noNumber = MobileCancelBody();
    noNumber.removeAt(1);
    EXPECT_EQ(TRakutenOrderMail::ParseMail(QString(), noNumber, TOrderType::mtRakutenCancel), nullptr);
}

// Each [送付先] line opens a group that runs to the next one. Inside a group, products are split at
// ---------- lines. The indented (のし) line fills the customer's last field, 寿 for B.
TEST(RakutenOrderMailParser, RecipientGrouping)
{
    const auto customers = TRakutenOrderMail::ParseCustomerLines(
        Lines("[送付先]   A 様\n           〒1-2 住所A\n           (TEL) 1\n[商品]\n"
              "P1\n価格  1(円) x 1(個) = 1(円)\n----------\nP2\n価格  2(円) x 1(個) = 2(円)\n"
              "----------\n[送付先]   B 様\n           〒3-4 住所B\n           (TEL) 2\n           (のし) 寿\n"
              "[商品]\nP3\n価格  3(円) x 1(個) = 3(円)\n----------"),
        TOrderType::mtRakuten);
    ASSERT_EQ(customers.size(), 2u);
    EXPECT_EQ(Describe(*customers[0]), "A||1-2|住所A|1|");
    EXPECT_EQ(Describe(*customers[1]), "B||3-4|住所B|2|寿");
    ASSERT_EQ(customers[0]->OrderItems().Count(), 2);
    EXPECT_EQ(customers[0]->OrderItems()[1].Name(), QStringLiteral("P2"));
    ASSERT_EQ(customers[1]->OrderItems().Count(), 1);
    EXPECT_EQ(customers[1]->OrderItems()[0].Total(), 3);
}

TEST(RakutenOrderMailParser, MalformedGroupsAreReadWithinBounds)
{
    // A recipient cut short, a product without a price line, an empty product run, a group
    // without its label: nothing raises, missing lines read as empty.
    const auto cut = TRakutenOrderMail::ParseCustomerLines(Lines("[送付先]   A 様"), TOrderType::mtRakutenCancel);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(Describe(*cut[0]), "A|||||");
    EXPECT_TRUE(cut[0]->OrderItems().IsEmpty());
    // The fixed lines missing: "[商品]" is not taken for them and the products are kept.
    for (TOrderType kind : {TOrderType::mtRakuten, TOrderType::mtRakutenCancel}) {
        const auto shortBlock = TRakutenOrderMail::ParseCustomerLine(
            Lines("[送付先]   A 様\n           (TEL) 1\n[商品]\nP(p)\n価格  1(円) x 1(個) = 1(円)"), kind);
        ASSERT_EQ(shortBlock->OrderItems().Count(), 1);
        EXPECT_EQ(shortBlock->OrderItems()[0].Code(), QStringLiteral("p"));
    }

    // The leading ---------- opens an empty run that adds nothing. A product without a price line
    // keeps zero amounts but keeps its choice. Two separators in a row add no product. A [ラッピング]
    // without a price line adds no wrapping to P.
    const auto customer = TRakutenOrderMail::ParseCustomerLine(
        Lines("[送付先]   A 様\n           〒1-2 住所\n           (TEL) 1\n[商品]\n----------\n名前だけ\n"
              "(色:赤)\n----------\n----------\nP\n価格  5(円) x 1(個) = 5(円)\n[ラッピング]\n(包装紙:花)"),
        TOrderType::mtRakuten);
    ASSERT_EQ(customer->OrderItems().Count(), 2);
    EXPECT_EQ(Describe(customer->OrderItems()[0]), "|名前だけ|名前だけ|0|0|0||{(色/赤)}");
    EXPECT_EQ(Describe(customer->OrderItems()[1]), "|P|P|5|1|5|");

    // Without a [送付先] label the first line is not read as a name, so the customer is blank. The
    // products after [商品] are still kept.
    const auto unlabeled = TRakutenOrderMail::ParseCustomerLine(
        Lines("誰か\n[商品]\nP(p-1)\n価格  5(円) x 2(個) = 10(円)"), TOrderType::mtRakuten);
    EXPECT_EQ(Describe(*unlabeled), "|||||");
    ASSERT_EQ(unlabeled->OrderItems().Count(), 1);
    EXPECT_EQ(unlabeled->OrderItems()[0].Total(), 10);

    // A whole mail with a broken recipient still parses.
    QStringList body = OrderBody();
    const qsizetype second = body.lastIndexOf(QStringLiteral("[送付先]   山田 太郎 (やまだ たろう) 様"));
    // Deletes the postal and telephone lines after the second recipient label. That recipient
    // keeps its name and reading, and its product is still found.
    body.remove(second + 1, 2); // postal and telephone lines gone
    const auto mail = TRakutenOrderMail::ParseMail(QString(), body, TOrderType::mtRakuten);
    ASSERT_NE(mail, nullptr);
    ASSERT_EQ(mail->OrderCustomers().Count(), 2);
    EXPECT_EQ(Describe(mail->OrderCustomers()[1]), "山田 太郎|やまだ たろう||||");
    EXPECT_EQ(mail->OrderCustomers()[1].OrderItems().Count(), 1);
}

// The item ends at the first line that is none of its parts, here 残り. The third wrapping's price
// line has no amounts, and only two wrappings remain.
TEST(RakutenOrderMailParser, ProductLines)
{
    const auto item = TRakutenOrderMail::ParseOrderItem(
        Lines("バッグ(bag-01)\n(色:赤)\n(サイズ:M)\n価格  3,000(円) x 1(個) = 3,000(円)\n獲得ポイント 1,234\n"
              "[ラッピング]\n(包装紙:花柄)\n価格  200(円) x 1(個) = 200(円)\n[ラッピング]\n(リボン:赤)\n"
              "価格  100(円) x 2(個) = 200(円)\n[ラッピング]\n(リボン:青)\n価格  (円)\n残り"),
        TOrderType::mtRakuten);
    EXPECT_EQ(Describe(*item), "bag-01|バッグ(bag-01)|バッグ|3000|1|3000|1234|{(色/赤)}|{(サイズ/M)}|"
                               "[包装紙/花柄/200/1/200]|[リボン/赤/100/2/200]");

    // Without a colon the choice has an empty name, and the whole line becomes its option.
    const auto noColon = TRakutenOrderMail::ParseOrderItemChoice(QStringLiteral("メッセージカード付き"));
    EXPECT_EQ(noColon->Name(), QString());
    EXPECT_EQ(noColon->Option(), QStringLiteral("メッセージカード付き"));

    // An order uses the ASCII marks x, = and (円); a cancellation uses the full-width ×, ＝ and （円）.
    // A line in the other kind's marks reads as all zeros. After commas are removed the amount
    // must be all digits, so 1,000円 reads as 0. An eleven-digit amount also reads as 0.
    struct Price
    {
        const char *line;
        TOrderType kind;
        int price, quantity, total;
    } prices[] = {
        {"価格  1,200(円) x 2(個) = 2,400(円)", TOrderType::mtRakuten, 1200, 2, 2400},
        {"価格  1,200（円） × 2（個） ＝ 2,400（円）", TOrderType::mtRakutenCancel, 1200, 2, 2400},
        {"価格  1,200（円） × 2（個） ＝ 2,400（円）", TOrderType::mtRakuten, 0, 0, 0},
        {"価格  1,000円(円) x 1(個) = 1,000(円)", TOrderType::mtRakuten, 0, 1, 1000},
        // A missing label or sign reads from the line's start; the first of a repeated sign counts;
        // an amount runs to the first bracket behind its sign, or to the end.
        {"価格 x 2(個)", TOrderType::mtRakuten, 0, 2, 0},
        {"価格  5(円) x 3(個) x 4(個) = 12(円) = 99(円)", TOrderType::mtRakuten, 5, 3, 12},
        {"(1) 価格  8(円) x 1(個) = 8(円)", TOrderType::mtRakuten, 8, 1, 8},
        {"価格  1,500 x 2 = 3,000", TOrderType::mtRakuten, 0, 0, 3000},
        {"価格  1,200（円） × 2（個） ＝ 2,400", TOrderType::mtRakutenCancel, 1200, 2, 2400},
        // Ten digits are read as the text they are; an amount that runs into other text reads as 0.
        {"価格  1,234,567,890(円) x 1(個) = 1,234,567,890(円)", TOrderType::mtRakuten, 1234567890, 1, 1234567890},
        {"価格  12,345,678,901(円) x 1(個) = 5(円)", TOrderType::mtRakuten, 0, 1, 5},
        {"価格  1,200(円) x 2(個) = 2,400円", TOrderType::mtRakuten, 1200, 2, 0},
        {"価格  ,(円) x (個) = 7(円)", TOrderType::mtRakuten, 0, 0, 7},
    };
    for (const Price &p : prices) {
        const auto v = TRakutenOrderMail::ParseOrderItemPrice(QString::fromUtf8(p.line), p.kind);
        EXPECT_EQ(v.Price, p.price) << p.line;
        EXPECT_EQ(v.Quantity, p.quantity) << p.line;
        EXPECT_EQ(v.Total, p.total) << p.line;
    }
}

// ParseFooter returns false and leaves value untouched when the key is missing; 合計 without its
// blank does not match "合計 ". Once the key matches it returns true even if the amount reads 0. The
// amount runs to the first (円) or （円） behind the key, and without one it reads 0.
TEST(RakutenOrderMailParser, FooterAmounts)
{
    struct Case
    {
        const char *line;
        const char *key;
        int value;
    } cases[] = {
        {"ポイント利用 -300(円)", "ポイント利用 -", 300},
        {"合計 12,000（円）", "合計 ", 12000},
        {"合計 12,000(円)（円）", "合計 ", 12000},
        {"小計 1,000", "小計 ", 0},
        {"小計 1,000円(円)", "小計 ", 0},
        // Blanks before the amount are dropped, blanks between it and the mark are not.
        {"合計 \t 12,000(円)", "合計 ", 12000},
        {"合計   12000 (円)", "合計 ", 0},
        // A mark inside the key is not the amount's end.
        {"合計(円) 500(円)", "合計(円) ", 500},
        {"合計(円) 500", "合計(円) ", 0},
        // Ten digits are read as the text they are.
        {"合計 1,234,567,890(円)", "合計 ", 1234567890},
        {"合計 12,345,678,901(円)", "合計 ", 0},
        {"合計 ,(円)", "合計 ", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        int value = -1;
        EXPECT_TRUE(TRakutenOrderMail::ParseFooter(QString::fromUtf8(c.line), QString::fromUtf8(c.key), value));
        EXPECT_EQ(value, c.value) << c.line;
    }
    int value = 7;
    EXPECT_FALSE(TRakutenOrderMail::ParseFooter(QStringLiteral("合計"), QStringLiteral("合計 "), value));
    EXPECT_EQ(value, 7);

    // The 税額計 label is required. 送料計 may be absent, which gives shipping 0. A tax value that is
    // not a number reads as 0 while the call still returns true, and a 消費税 line returns false.
    int tax = -1, shipping = -1;
    EXPECT_TRUE(TRakutenOrderMail::ParseTaxShippingCost(QStringLiteral("税額計 800（円） 送料計 500（円）"), tax, shipping));
    EXPECT_EQ(tax, 800);
    EXPECT_EQ(shipping, 500);
    EXPECT_TRUE(TRakutenOrderMail::ParseTaxShippingCost(QStringLiteral("税額計  1,800（円）"), tax, shipping));
    EXPECT_EQ(tax, 1800);
    EXPECT_EQ(shipping, 0);
    EXPECT_TRUE(TRakutenOrderMail::ParseTaxShippingCost(QStringLiteral("税額計 不明"), tax, shipping));
    EXPECT_EQ(tax, 0);
    EXPECT_FALSE(TRakutenOrderMail::ParseTaxShippingCost(QStringLiteral("消費税 80(円)"), tax, shipping));
}

TEST(RakutenOrderMailParser, TaxAndShippingLinesDependOnTheKind)
{
    // An order reads "消費税 " and "送料 "; a cancellation reads only "税額計 " (with or without
    // "送料計"). Each case replaces the footer line after the subtotal.
    struct Case
    {
        TOrderType kind;
        const char *line;
        int tax, shipping;
    } cases[] = {
        {TOrderType::mtRakutenCancel, "税額計 320（円） 送料計 1,600（円）", 320, 1600},
        {TOrderType::mtRakutenCancel, "税額計 320（円）", 320, 0},
        {TOrderType::mtRakutenCancel, "消費税 80（円）", 0, 0},
        {TOrderType::mtRakutenCancel, "送料 500（円）", 0, 0},
        {TOrderType::mtRakuten, "消費税 1,080(円)", 1080, 500},
        {TOrderType::mtRakuten, "税額計 800(円)", 0, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        const bool cancel = c.kind == TOrderType::mtRakutenCancel;
        QStringList body = cancel ? CancelBody() : OrderBody();
        // The subtotal line directly follows the 68-asterisk line, and the replaced tax line
        // directly follows the subtotal.
        const qsizetype subtotal = body.indexOf(kAsterisks68) + 1;
        ASSERT_TRUE(body.at(subtotal).startsWith(QStringLiteral("小計 ")));
        body[subtotal + 1] = QString::fromUtf8(c.line);
        const auto mail = TRakutenOrderMail::ParseMail(QString(), body, c.kind);
        ASSERT_NE(mail, nullptr) << c.line;
        EXPECT_EQ(mail->Tax(), c.tax) << c.line;
        EXPECT_EQ(mail->ShippingCost(), c.shipping) << c.line;
        // The total is read from its own line and never recomputed, so it stays the same whatever
        // tax and shipping the replaced line gives.
        EXPECT_EQ(mail->Total(), cancel ? 3192 : 12086) << c.line;
    }
}

TEST(RakutenOrderMailParser, TextHelpers)
{
    QString name, yomi;
    // The name ends before a ( that has a blank in front of it, and the reading runs to the first
    // ) after that (. The ( in 株式会社(本社) has no blank before it, so it stays in the name. Without 様
    // the name comes back empty.
    TRakutenOrderMail::ParseCustomerName(QStringLiteral("山田 太郎 (やまだ たろう) 様"), name, yomi);
    EXPECT_EQ(name, QStringLiteral("山田 太郎"));
    EXPECT_EQ(yomi, QStringLiteral("やまだ たろう"));
    TRakutenOrderMail::ParseCustomerName(QStringLiteral("株式会社(本社) 総務 (そうむ) 様"), name, yomi);
    EXPECT_EQ(name, QStringLiteral("株式会社(本社) 総務"));
    EXPECT_EQ(yomi, QStringLiteral("そうむ"));
    TRakutenOrderMail::ParseCustomerName(QStringLiteral("田中 様"), name, yomi);
    EXPECT_EQ(name, QStringLiteral("田中"));
    EXPECT_EQ(yomi, QString());
    TRakutenOrderMail::ParseCustomerName(QStringLiteral("敬称なし"), name, yomi);
    EXPECT_EQ(name, QString());
    // A closing bracket without an opening one; the reading ends at the first ")" after the "(".
    TRakutenOrderMail::ParseCustomerName(QStringLiteral("田中) 様"), name, yomi);
    EXPECT_EQ(name, QStringLiteral("田中)"));
    EXPECT_EQ(yomi, QString());
    TRakutenOrderMail::ParseCustomerName(QStringLiteral("A (b)c) 様"), name, yomi);
    EXPECT_EQ(name, QStringLiteral("A"));
    EXPECT_EQ(yomi, QStringLiteral("b"));

    // A postal line needs leading blanks, the 〒 mark and an address after the code.
    // GetAddressValue leaves both outputs untouched for a line that has no address.
    EXPECT_TRUE(TRakutenOrderMail::IsPostAddressLine(QStringLiteral("  〒100-0001 東京都")));
    EXPECT_FALSE(TRakutenOrderMail::IsPostAddressLine(QStringLiteral("  〒100-0001")));
    EXPECT_FALSE(TRakutenOrderMail::IsPostAddressLine(QStringLiteral("〒100-0001 東京都")));
    QString post = QStringLiteral("keep"), address = QStringLiteral("keep");
    TRakutenOrderMail::GetAddressValue(QStringLiteral("  〒100-0001"), post, address);
    EXPECT_EQ(post, QStringLiteral("keep"));
    EXPECT_EQ(address, QStringLiteral("keep"));

    // Commas are removed only when the result is all digits; otherwise the text comes back
    // unchanged.
    EXPECT_EQ(TRakutenOrderMail::RemoveComma(QStringLiteral("1,234,567")), QStringLiteral("1234567"));
    EXPECT_EQ(TRakutenOrderMail::RemoveComma(QStringLiteral("1,000円")), QStringLiteral("1,000円"));
    // SplitText returns the whole text when a delimiter is missing; otherwise it returns the part
    // between the first pair.
    EXPECT_EQ(TRakutenOrderMail::SplitText(QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("y")), QStringLiteral("abc"));
    EXPECT_EQ(TRakutenOrderMail::SplitText(QStringLiteral("a[b]c[d]"), QStringLiteral("["), QStringLiteral("]")), QStringLiteral("b"));
    // A key preceded by a blank is not at the line's start, so nothing is returned.
    EXPECT_EQ(TRakutenOrderMail::GetKeyAfterValue(QStringLiteral("[x]"), QStringLiteral(" [x] v")), QString());

    qsizetype index = 1;
    const QStringList lines{QStringLiteral("L"), QStringLiteral(" a "), QStringLiteral("b"), QStringLiteral("[stop] s")};
    EXPECT_EQ(TRakutenOrderMail::GetKeyAfterLines(lines, {QStringLiteral("[stop]")}, true, index), QStringLiteral("a \r\nb"));
    EXPECT_EQ(index, 2);
    index = 1;
    EXPECT_EQ(TRakutenOrderMail::GetKeyAfterLines(lines, {QStringLiteral("[none]")}, false, index),
              QStringLiteral(" a \r\nb\r\n[stop] s\r\n"));
    EXPECT_EQ(index, 3);
}

// A parsed mail's body is read from its own lines, a line copied only where the mapping fix
// changes a character: each such character, at places before, on and after the eight-unit blocks
// the lines are tested in, gives what the list the fix makes of every line gives. The To:
// addresses are joined as the list path joins them.
TEST(RakutenOrderMailParser, MailBodyTakesTheMappingFixOfEachLine)
{
    // Each unit k goes at offsets 0, 7, 8, 15 and 17 in a line of a's of length at + 1 + k, so the
    // lines differ in length as well as in position.
    const QList<char16_t> fixedUnits{0x00A2, 0x00A3, 0x00AC, 0x2014, 0x2016, 0x203E, 0x2212, 0x301C};
    QString remarks = QStringLiteral("  「区切り」、。・のみの行");
    for (qsizetype k = 0; k < fixedUnits.size(); ++k) {
        for (const qsizetype at : {qsizetype(0), qsizetype(7), qsizetype(8), qsizetype(15), qsizetype(17)}) {
            QString line = QString(at + 1 + k, QLatin1Char('a'));
            line[at] = QChar(fixedUnits[k]);
            remarks += QLatin1Char('\n') + line;
        }
    }
    QStringList body = OrderBody();
    const qsizetype remarksLine = body.indexOf(QStringLiteral("[備考]"));
    ASSERT_GE(remarksLine, 0);
    body.insert(remarksLine + 1, remarks);
    // Joining and splitting turns the multi-line remarks string into separate body entries, so
    // both parse paths get identical lines.
    body = body.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
    // The subject is given as a base64 encoded-word of its UTF-8 bytes, and the empty line ends
    // the headers before the body.
    const TGivenBodyMail eml({"Subject: =?UTF-8?B?" + Mall::Types::TOrderTypeUtils::SUBJECT_RAKUTEN.toUtf8().toBase64() + "?=",
                              "To: A <a@b.jp>, c@d.jp", ""},
                             body);

    const auto fromMail = TRakutenOrderMail::ParseMail(eml);
    const auto fromList = TRakutenOrderMail::ParseMail(Mall::Types::TOrderTypeUtils::SUBJECT_RAKUTEN,
                                                       QStringLiteral("A <a@b.jp>, c@d.jp"), body);
    ASSERT_NE(fromMail, nullptr);
    ASSERT_NE(fromList, nullptr);
    EXPECT_EQ(fromMail->Remarks(), fromList->Remarks());
    EXPECT_EQ(fromMail->Number(), fromList->Number());
    EXPECT_EQ(fromMail->CustomerEmailAddress(), QStringLiteral("a@b.jp, c@d.jp"));
    EXPECT_EQ(fromMail->CustomerEmailAddress(), fromList->CustomerEmailAddress());
    EXPECT_TRUE(fromMail->OrderCustomers().Equals(fromList->OrderCustomers()));
    // The fixed forms are there, the unfixed ones not.
    for (const char16_t unit : fixedUnits)
        EXPECT_FALSE(fromMail->Remarks().contains(QChar(unit))) << std::hex << int(unit);
    for (const char16_t unit : {u'\uFFE0', u'\uFFE1', u'\uFFE2', u'\u2015', u'\u2225', u'\uFFE3', u'\uFF0D', u'\uFF5E'})
        EXPECT_TRUE(fromMail->Remarks().contains(QChar(unit))) << std::hex << int(unit);
    EXPECT_TRUE(fromMail->Remarks().startsWith(QStringLiteral("「区切り」、。・のみの行")));
}
