#pragma once
// The project's orders: newest first, at most ItemSize of them, no two with the same number.

#include "quillane/orders/OrderItem.h"

#include <QString>

#include <memory>
#include <vector>

namespace Sys {
class TMemIniFile;
}

class TOrderList
{
public:
    static constexpr int DEFAULT_ITEM_SIZE = 100;

    explicit TOrderList(int itemSize = DEFAULT_ITEM_SIZE);
    TOrderList(const TOrderList &) = delete;
    TOrderList &operator=(const TOrderList &) = delete;

    // The capacity; a value below 1 acts as 1. A lowered capacity trims the list at the next Add.
    int ItemSize;
    // The kept orders; removing one frees it.
    std::vector<std::unique_ptr<OrderItem::TOrderItem>> Items;

    // Capacity 100 and no orders.
    void Init();

    bool operator==(const TOrderList &other) const;

    // Keeps a copy of the order; the caller keeps the order it passed. True when the copy is held
    // afterwards. Refused: null, a number already held (exact comparison), or, with the list full,
    // an order not newer than the oldest one held.
    bool Add(const OrderItem::TOrderItem *order);
    // The same, and the order passed in is freed whatever the result.
    bool Add(std::unique_ptr<OrderItem::TOrderItem> order);

    // Newest first (orders of the same date keep their order), then trimmed to the capacity.
    void Sort();

    // ITEM_SIZE, COUNT and ITEM_0, ITEM_1, ... newest first.
    void SaveToIni(Sys::TMemIniFile &ini, const QString &section) const;

private:
    std::size_t Capacity() const;
};
