/*
 * Builds the order objects the order tests compare against: product lines with optional recipient,
 * wrapping and choices, lists of those lines, dates, and whole orders of three kinds. RakutenLine
 * derives every recipient text from whether a receiver name is given, so one argument chooses
 * between a line with a full recipient block and one with none. RakutenOrderData keeps each
 * constructor argument of a TRakutenOrderItem in a plain field, so a test can change one field and
 * then call Build.
 */
#pragma once
// Builders of product lines and orders shared by the order tests.

#include "tests/common/QtPrinters.h"

#include "quillane/orders/OrderItem.h"
#include "quillane/orders/ProductItem.h"
#include "shared/DateTime.h"

#include <memory>
#include <vector>

namespace OrderTest {

// A one-entry wrapping list with amount 1, whose unit price and total are both price;
// Wrapping("花柄") gives price 100, amount 1, total 100.
inline OrderItem::TRakutenWrappingItemList Wrapping(const QString &name, int price = 100)
{
    return OrderItem::TRakutenWrappingItemList(
        {OrderItem::TRakutenWrappingItem(QStringLiteral("包装紙"), name, price, 1, price)});
}

// A Rakuten line with the given recipient name; the other recipient texts follow from it.
inline std::unique_ptr<OrderItem::TRakutenProductItem>
RakutenLine(const QString &name, const QString &receiver = QString(),
            const OrderItem::TRakutenWrappingItemList &wrapping = {},
            const OrderItem::TItemChoices &choices = {})
{
    // An empty receiver leaves every later recipient field as an empty QString. A non-empty one
    // also fills a reading (the receiver plus a suffix) and fixed postal code, address, phone and
    // gift texts. Price 1200 times quantity 2 gives the total 2400.
    const bool hasReceiver = !receiver.isEmpty();
    return std::make_unique<OrderItem::TRakutenProductItem>(
        name, 1200, 2, 2400, choices, QStringLiteral("24"), receiver,
        hasReceiver ? receiver + QStringLiteral("よみ") : QString(),
        hasReceiver ? QStringLiteral("100-0001") : QString(),
        hasReceiver ? QStringLiteral("東京都千代田区1-1") : QString(),
        hasReceiver ? QStringLiteral("03-0000-0000") : QString(), hasReceiver ? QStringLiteral("のし") : QString(),
        wrapping);
}

// The vector is taken by value, so callers move their unique_ptrs in.
inline OrderItem::TRakutenProductItemList
RakutenList(std::vector<std::unique_ptr<OrderItem::TRakutenProductItem>> lines)
{
    return OrderItem::TRakutenProductItemList(std::move(lines));
}

// The fold expression pushes the arguments in order; each is a unique_ptr taken by value, so
// callers pass temporaries or std::move.
template <class... Lines>
OrderItem::TRakutenProductItemList RakutenListOf(Lines... lines)
{
    std::vector<std::unique_ptr<OrderItem::TRakutenProductItem>> v;
    (v.push_back(std::move(lines)), ...);
    return OrderItem::TRakutenProductItemList(std::move(v));
}

// The fields after day default to zero, so At(2013, 5, 1) is midnight.
inline Sys::TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return Sys::TDateTime::EncodeDateTime(year, month, day, hour, minute, second, msec);
}

// Every text and number of a Rakuten order, so that single fields can be changed.
struct RakutenOrderData
{
    Sys::TDateTime date = At(2013, 5, 1, 9, 30, 15);
    QString number = QStringLiteral("123456-20130501-0000012345");
    // The texts go to the constructor in index order, right after date and number; index 10 holds
    // a comma, double quotes and a newline.
    QString texts[12] = {QStringLiteral("山田 太郎"),     QStringLiteral("ヤマダ タロウ"), QStringLiteral("100-0001"),
                         QStringLiteral("東京都千代田区1-1"), QStringLiteral("03-1234-5678"),
                         QStringLiteral("taro@example.com"), QStringLiteral("クレジットカード"),
                         QStringLiteral("利用しない"),     QStringLiteral("宅配便"),     QStringLiteral("5月3日"),
                         QStringLiteral("備考, \"引用\"\n二行目"), QStringLiteral("テスト店")};
    // The total fits the other amounts: 3000 + 240 + 500 + 300 − 100 = 3940.
    int numbers[6] = {3000, 240, 500, 300, 100, 3940}; // subtotal, tax, shipping, delivery, points used, total
    std::vector<std::unique_ptr<OrderItem::TRakutenProductItem>> lines;

    // Three lines: one with recipient, wrapping and two choices (one option with a comma and
    // quotes), one with no recipient, and one with a recipient but no wrapping.
    RakutenOrderData()
    {
        lines.push_back(RakutenLine(QStringLiteral("商品A"), QStringLiteral("山田 花子"), Wrapping(QStringLiteral("花柄")),
                                    {{QStringLiteral("色"), QStringLiteral("赤")}, {QStringLiteral("サイズ"), QStringLiteral("L, \"大\"")}}));
        lines.push_back(RakutenLine(QStringLiteral("商品B 2個セット")));
        lines.push_back(RakutenLine(QStringLiteral("商品C"), QStringLiteral("佐藤 一郎")));
    }

    std::unique_ptr<OrderItem::TRakutenOrderItem> Build() const
    {
        // Each line is copied through the copy constructor, so lines stays owned here and Build
        // can be called again for a fresh order.
        std::vector<std::unique_ptr<OrderItem::TRakutenProductItem>> copies;
        for (const auto &line : lines)
            copies.push_back(std::make_unique<OrderItem::TRakutenProductItem>(*line));
        const OrderItem::TRakutenProductItemList list(std::move(copies));
        return std::make_unique<OrderItem::TRakutenOrderItem>(
            date, number, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7], texts[8],
            texts[9], texts[10], texts[11], numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5],
            list);
    }
};

// By default the order has a single product line.
inline std::unique_ptr<OrderItem::TYahooOrderItem> YahooOrder(const QString &number, Sys::TDateTime date,
                                                              const QStringList &lines = {QStringLiteral("商品")})
{
    return std::make_unique<OrderItem::TYahooOrderItem>(date, number, QStringLiteral("東京都新宿区"), 3000,
                                                        OrderItem::TProductItemList(lines));
}

inline std::unique_ptr<OrderItem::TGroupBuyOrderItem> GroupBuyOrder(const QString &number, Sys::TDateTime date)
{
    return std::make_unique<OrderItem::TGroupBuyOrderItem>(date, number, QStringLiteral("大阪府大阪市"), 1500,
                                                           OrderItem::TProductItemList({QStringLiteral("共同購入品")}));
}

} // namespace OrderTest
