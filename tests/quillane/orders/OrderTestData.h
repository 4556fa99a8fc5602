#pragma once
// Builders of product lines and orders shared by the order tests.

#include "quillane/orders/ProductItem.h"

#include <memory>
#include <vector>

namespace OrderTest {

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
    const bool hasReceiver = !receiver.isEmpty();
    return std::make_unique<OrderItem::TRakutenProductItem>(
        name, 1200, 2, 2400, choices, QStringLiteral("24"), receiver,
        hasReceiver ? receiver + QStringLiteral("よみ") : QString(),
        hasReceiver ? QStringLiteral("100-0001") : QString(),
        hasReceiver ? QStringLiteral("東京都千代田区1-1") : QString(),
        hasReceiver ? QStringLiteral("03-0000-0000") : QString(), hasReceiver ? QStringLiteral("のし") : QString(),
        wrapping);
}

inline OrderItem::TRakutenProductItemList
RakutenList(std::vector<std::unique_ptr<OrderItem::TRakutenProductItem>> lines)
{
    return OrderItem::TRakutenProductItemList(std::move(lines));
}

template <class... Lines>
OrderItem::TRakutenProductItemList RakutenListOf(Lines... lines)
{
    std::vector<std::unique_ptr<OrderItem::TRakutenProductItem>> v;
    (v.push_back(std::move(lines)), ...);
    return OrderItem::TRakutenProductItemList(std::move(v));
}

} // namespace OrderTest
