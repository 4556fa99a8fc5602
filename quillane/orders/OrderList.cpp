#include "quillane/orders/OrderList.h"

#include "shared/IniFile.h"

#include <algorithm>

using OrderItem::CompareOrderDate;
using OrderItem::TOrderItem;

namespace {

bool NewerFirst(const std::unique_ptr<TOrderItem> &a, const std::unique_ptr<TOrderItem> &b)
{
    return CompareOrderDate(a->FDate, b->FDate) > 0;
}

// Order numbers mostly differ near their end: look there before comparing the whole text.
bool SameNumber(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.isEmpty() || a.back() == b.back()) && a == b;
}

} // namespace

TOrderList::TOrderList(int itemSize) : ItemSize(itemSize) {}

std::size_t TOrderList::Capacity() const
{
    return static_cast<std::size_t>(std::max(ItemSize, 1));
}

void TOrderList::Init()
{
    ItemSize = DEFAULT_ITEM_SIZE;
    Items.clear();
}

bool TOrderList::operator==(const TOrderList &other) const
{
    if (ItemSize != other.ItemSize || Items.size() != other.Items.size())
        return false;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (Items[i]->NotEquals(other.Items[i].get()))
            return false;
    }
    return true;
}

bool TOrderList::Add(std::unique_ptr<TOrderItem> order)
{
    return Add(order.get());
}

bool TOrderList::Add(const TOrderItem *order)
{
    if (order == nullptr)
        return false;
    const std::size_t capacity = Capacity();
    // A raw value not above the oldest one's is not newer once rounded either.
    if (Items.size() >= capacity &&
        (order->FDate.Value <= Items.back()->FDate.Value || CompareOrderDate(order->FDate, Items.back()->FDate) <= 0))
        return false;

    bool sorted = true;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (SameNumber(Items[i]->FNumber, order->FNumber))
            return false;
        // Rounding to the millisecond keeps the order of the raw values, so only a rising raw
        // value can break the newest-first order.
        if (i > 0 && Items[i]->FDate.Value > Items[i - 1]->FDate.Value && NewerFirst(Items[i], Items[i - 1]))
            sorted = false;
    }

    std::unique_ptr<TOrderItem> copy = order->Clone();
    const TOrderItem *kept = copy.get();
    if (sorted) {
        // After every order that is not older, as a stable sort would leave it.
        const auto at = std::upper_bound(Items.begin(), Items.end(), copy, NewerFirst);
        Items.insert(at, std::move(copy));
        if (Items.size() > capacity)
            Items.resize(capacity);
    } else {
        Items.push_back(std::move(copy));
        Sort();
    }
    return std::any_of(Items.begin(), Items.end(), [kept](const auto &item) { return item.get() == kept; });
}

void TOrderList::Sort()
{
    std::stable_sort(Items.begin(), Items.end(), NewerFirst);
    const std::size_t capacity = Capacity();
    if (Items.size() > capacity)
        Items.resize(capacity);
}

void TOrderList::SaveToIni(Sys::TMemIniFile &ini, const QString &section) const
{
    ini.WriteInteger(section, QStringLiteral("ITEM_SIZE"), ItemSize);
    ini.WriteInteger(section, QStringLiteral("COUNT"), static_cast<int>(Items.size()));
    for (std::size_t i = 0; i < Items.size(); ++i)
        ini.WriteString(section, QStringLiteral("ITEM_%1").arg(i), Items[i]->ToSaveString());
}
