#pragma once
// Helpers of the page and feed tests.

#include <QString>

#include <ostream>

// Readable QString values in failure messages, line ends shown as \r and \n.
inline void PrintTo(const QString &text, std::ostream *os)
{
    QString shown = text;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}

#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderList.h"
#include "quillane/orders/Product.h"
#include "quillane/orders/ProductItem.h"
#include "shared/DateTime.h"

#include <memory>
#include <utility>
#include <vector>

namespace PublishTest {

inline Sys::TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return Sys::TDateTime::EncodeDateTime(year, month, day, hour, minute, second);
}

// A marketplace product line: name, unit price, quantity, line total.
struct Line
{
    QString name;
    int price = 1000;
    int quantity = 1;
};

inline std::unique_ptr<OrderItem::TOrderItem> RakutenOrder(Sys::TDateTime date, const QString &number,
                                                           const QString &address, int amount,
                                                           const std::vector<Line> &lines)
{
    std::vector<std::unique_ptr<OrderItem::TRakutenProductItem>> items;
    for (const Line &line : lines)
        items.push_back(std::make_unique<OrderItem::TRakutenProductItem>(
            line.name, line.price, line.quantity, line.price * line.quantity, OrderItem::TItemChoices(), QString(),
            QString(), QString(), QString(), QString(), QString(), QString(), OrderItem::TRakutenWrappingItemList()));
    return std::make_unique<OrderItem::TRakutenOrderItem>(date, number, address, amount,
                                                          OrderItem::TRakutenProductItemList(std::move(items)));
}

inline std::unique_ptr<OrderItem::TOrderItem> YahooOrder(Sys::TDateTime date, const QString &number,
                                                         const QString &address, int amount, const QStringList &lines)
{
    return std::make_unique<OrderItem::TYahooOrderItem>(date, number, address, amount,
                                                        OrderItem::TProductItemList(lines));
}

inline std::unique_ptr<OrderItem::TOrderItem> GroupBuyOrder(Sys::TDateTime date, const QString &number,
                                                            const QString &address, int amount,
                                                            const QStringList &lines)
{
    return std::make_unique<OrderItem::TGroupBuyOrderItem>(date, number, address, amount,
                                                           OrderItem::TProductItemList(lines));
}

// Adds the orders (the list sorts them newest first).
inline void AddAll(TOrderList &list, std::vector<std::unique_ptr<OrderItem::TOrderItem>> orders)
{
    for (auto &order : orders)
        list.Add(std::move(order));
}

inline TProduct Product(const QString &name, const QString &url, int matchType = TProduct::MATCH_EXACT,
                        const QString &image = QString())
{
    return TProduct(name, url, matchType, image);
}

} // namespace PublishTest
