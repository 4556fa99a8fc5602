/*
 * Implements equality, cloning and comma-text save strings for an order's product lines and
 * gift-wrapping lines, and groups Rakuten product lines into recipients. A Rakuten line's save
 * string starts with a field "2", which reading drops without checking. The fields after it are
 * read by position, with option choices and wrapping lines nested as inner comma texts. Recipient
 * lists split the lines into runs, each starting at a line that has a recipient name. The list
 * constructor copies each line, while SharingLinesOf reuses the order list's shared pointers.
 */
#include "quillane/orders/ProductItem.h"

#include "quillane/orders/OrderItemFields.h"
#include "shared/CommaText.h"
#include "shared/Exceptions.h"
#include "shared/SysUtils.h"

#include <type_traits>

namespace OrderItem {

using Fields::At;
using Fields::IntAt;

// ---- TProductItem ----

bool TProductItem::Equals(const IProductItem *other) const
{
    // Only another TProductItem can be equal, and only by name. A null other gives false, because
    // dynamic_cast of a null pointer yields null.
    const auto *item = dynamic_cast<const TProductItem *>(other);
    return item != nullptr && item->FName == FName;
}

std::unique_ptr<IProductItem> TProductItem::Clone() const
{
    // The copy holds its own copy of the name, so the clone and this line are separate objects.
    return std::make_unique<TProductItem>(*this);
}

// ---- TRakutenWrappingItem ----

TRakutenWrappingItem::TRakutenWrappingItem(QString classification, QString name, int price, int amount, int total)
    : FClassification(std::move(classification)), FName(std::move(name)), FPrice(price), FAmount(amount), FTotal(total)
{}

// Fields in order: classification, name, price, amount, total. LoadFromSaveString reads them back
// at the same positions.
QString TRakutenWrappingItem::ToSaveString() const
{
    return Sys::GetCommaText(
        {FClassification, FName, QString::number(FPrice), QString::number(FAmount), QString::number(FTotal)});
}

TRakutenWrappingItem TRakutenWrappingItem::LoadFromSaveString(const QString &text)
{
    const QStringList fields = Sys::SetCommaText(text);
    // Called only for its bounds check on index 4, so a text with fewer than five fields raises
    // before the fields.at calls below.
    At(fields, 4);
    // A non-numeric price, amount or total reads as 0 instead of failing.
    return TRakutenWrappingItem(fields.at(0), fields.at(1), Sys::StrToIntDef(fields.at(2), 0),
                                Sys::StrToIntDef(fields.at(3), 0), Sys::StrToIntDef(fields.at(4), 0));
}

// ---- TRakutenWrappingItemList ----

const TRakutenWrappingItem &TRakutenWrappingItemList::GetItem(int index) const
{
    // Casting to unsigned turns a negative index into a huge value, so one comparison rejects both
    // ends; -1 becomes the largest unsigned value.
    if (static_cast<unsigned>(index) >= FItems.size())
        throw std::out_of_range("wrapping item index out of range");
    return FItems[static_cast<std::size_t>(index)];
}

// Each wrapping line's own comma text becomes a single field of this outer comma text, giving two
// levels of nesting.
QString TRakutenWrappingItemList::ToSaveString() const
{
    QStringList fields;
    fields.reserve(static_cast<qsizetype>(FItems.size()));
    for (const auto &item : FItems)
        fields.append(item.ToSaveString());
    return Sys::GetCommaText(fields);
}

TRakutenWrappingItemList TRakutenWrappingItemList::LoadFromSaveString(const QString &text)
{
    std::vector<TRakutenWrappingItem> items;
    for (const QString &field : Sys::SetCommaText(text)) {
        // Empty fields are skipped, so an empty save text gives an empty list rather than a read
        // error.
        if (!field.isEmpty())
            items.push_back(TRakutenWrappingItem::LoadFromSaveString(field));
    }
    return TRakutenWrappingItemList(std::move(items));
}

// ---- TRakutenProductItem ----

TRakutenProductItem::TRakutenProductItem(QString name, int price, int quantity, int total, TItemChoices itemChoices,
                                         QString acquisitionPoint, QString receiverName, QString receiverYomi,
                                         QString receiverPost, QString receiverAddress, QString receiverTel,
                                         QString receiverGift, TRakutenWrappingItemList wrappingItems)
    : FName(std::move(name)), FPrice(price), FQuantity(quantity), FTotal(total), FItemChoices(std::move(itemChoices)),
      FReceiverName(std::move(receiverName)), FReceiverYomi(std::move(receiverYomi)),
      FReceiverPost(std::move(receiverPost)), FReceiverAddress(std::move(receiverAddress)),
      FReceiverTel(std::move(receiverTel)), FReceiverGift(std::move(receiverGift)),
      FAcquisitionPoint(std::move(acquisitionPoint)), FWrappingItems(std::move(wrappingItems))
{}

bool TRakutenProductItem::Equals(const IProductItem *other) const
{
    const auto *item = dynamic_cast<const TRakutenProductItem *>(other);
    if (item == nullptr)
        return false;
    if (item == this)
        return true;
    // Equality covers every field, including choices in their order and wrapping lines. Two lines
    // with the same product but a different recipient are unequal.
    return FName == item->FName && FPrice == item->FPrice && FQuantity == item->FQuantity && FTotal == item->FTotal &&
           FItemChoices == item->FItemChoices && FReceiverName == item->FReceiverName &&
           FReceiverYomi == item->FReceiverYomi && FReceiverPost == item->FReceiverPost &&
           FReceiverAddress == item->FReceiverAddress && FReceiverTel == item->FReceiverTel &&
           FReceiverGift == item->FReceiverGift && FAcquisitionPoint == item->FAcquisitionPoint &&
           FWrappingItems == item->FWrappingItems;
}

std::unique_ptr<IProductItem> TRakutenProductItem::Clone() const
{
    return std::make_unique<TRakutenProductItem>(*this);
}

QString TRakutenProductItem::ToSaveString() const
{
    QStringList choices;
    choices.reserve(static_cast<qsizetype>(FItemChoices.size()));
    // Each choice becomes a two-field comma text, and the list of those is comma-texted again into
    // one field.
    for (const auto &[choiceName, choiceValue] : FItemChoices)
        choices.append(Sys::GetCommaText({choiceName, choiceValue}));

    // Saved layout: 0 "2", 1 name, 2–4 price, quantity and total, 5–10 recipient texts, 11
    // acquisition point, 12 choices, 13 wrapping lines.
    return Sys::GetCommaText({QStringLiteral("2"), FName, QString::number(FPrice), QString::number(FQuantity),
                              QString::number(FTotal), FReceiverName, FReceiverYomi, FReceiverPost, FReceiverAddress,
                              FReceiverTel, FReceiverGift, FAcquisitionPoint, Sys::GetCommaText(choices),
                              FWrappingItems.ToSaveString()});
}

namespace {

// Declared here so both Load functions above can use it before its definition below.
template <class Pointer>
Pointer ReadProductItem(const QString &text);

} // namespace

std::unique_ptr<TRakutenProductItem> TRakutenProductItem::LoadFromSaveString(const QString &text)
{
    return ReadProductItem<std::unique_ptr<TRakutenProductItem>>(text);
}

std::shared_ptr<TRakutenProductItem> TRakutenProductItem::LoadSharedFromSaveString(const QString &text)
{
    return ReadProductItem<std::shared_ptr<TRakutenProductItem>>(text);
}

namespace {

template <class Pointer>
Pointer ReadProductItem(const QString &text)
{
    // Once the leading field is removed, every index below is one less than in ToSaveString's
    // layout. For example, choices move from 12 to 11.
    QStringList fields = Sys::SetCommaText(text);
    // An empty text fails as a missing field 0 instead of calling removeFirst on an empty list.
    if (fields.isEmpty())
        Fields::ThrowIndexError(0);
    fields.removeFirst();

    const QString &name = At(fields, 0);
    const int price = IntAt(fields, 1);
    const int quantity = IntAt(fields, 2);
    const int total = IntAt(fields, 3);

    TItemChoices choices;
    // The choices field (index 11) is required even when it holds no choices. Each choice must
    // have two fields, or At raises.
    for (const QString &choiceText : Sys::SetCommaText(At(fields, 11))) {
        const QStringList choice = Sys::SetCommaText(choiceText);
        choices.emplace_back(At(choice, 0), At(choice, 1));
    }

    TRakutenWrappingItemList wrapping;
    // The wrapping field is optional: a text with only twelve fields after the marker loads with
    // no wrapping lines.
    if (fields.size() >= 13)
        wrapping = TRakutenWrappingItemList::LoadFromSaveString(fields.at(12));

    // This generic lambda chooses make_shared or make_unique at compile time, so one body serves
    // both pointer kinds.
    auto make = [](auto &&...args) {
        if constexpr (std::is_same_v<Pointer, std::shared_ptr<TRakutenProductItem>>)
            return std::make_shared<TRakutenProductItem>(std::forward<decltype(args)>(args)...);
        else
            return std::make_unique<TRakutenProductItem>(std::forward<decltype(args)>(args)...);
    };
    // Argument order differs from field order: the constructor takes the acquisition point (field
    // 10) before the recipient texts (fields 4 to 9).
    return make(name, price, quantity, total, std::move(choices), At(fields, 10), At(fields, 4), At(fields, 5),
                At(fields, 6), At(fields, 7), At(fields, 8), At(fields, 9), std::move(wrapping));
}

} // namespace

// ---- lists ----

void IProductItemList::ThrowOutOfRange(int index, int count)
{
    throw std::out_of_range("product item index " + std::to_string(index) + " out of range (count " +
                            std::to_string(count) + ")");
}

// Each name becomes its own TProductItem; an empty name list gives an empty list.
TProductItemList::TProductItemList(const QStringList &names)
{
    FItems.reserve(static_cast<std::size_t>(names.size()));
    for (const QString &name : names)
        FItems.push_back(std::make_shared<TProductItem>(name));
}

std::unique_ptr<IProductItemList> TProductItemList::Clone() const
{
    // The base copy constructor deep-copies every line, so the clone shares no line with this
    // list.
    return std::make_unique<TProductItemList>(*this);
}

// ---- recipients ----

TRakutenReceiver::TRakutenReceiver(const QString &name, const QString &yomi, const QString &post,
                                   const QString &address, const QString &tel, const QString &gift,
                                   const TRakutenProductItemList &productItems,
                                   const TRakutenWrappingItemList &wrappingItems)
    : FName(name), FYomi(yomi), FPost(post), FAddress(address), FTel(tel), FGift(gift), FProductItems(productItems),
      FWrappingItems(wrappingItems)
{}

// This overload moves the list and keeps its shared pointers; the const-reference overload copies
// it, which deep-copies every line.
TRakutenReceiver::TRakutenReceiver(const QString &name, const QString &yomi, const QString &post,
                                   const QString &address, const QString &tel, const QString &gift,
                                   TRakutenProductItemList &&productItems,
                                   const TRakutenWrappingItemList &wrappingItems)
    : FName(name), FYomi(yomi), FPost(post), FAddress(address), FTel(tel), FGift(gift),
      FProductItems(std::move(productItems)), FWrappingItems(wrappingItems)
{}

bool TRakutenReceiver::operator==(const TRakutenReceiver &other) const
{
    // Product lines are compared through Equals, that is, same list class and line-by-line Equals
    // in order.
    return FName == other.FName && FYomi == other.FYomi && FPost == other.FPost && FAddress == other.FAddress &&
           FTel == other.FTel && FGift == other.FGift && FProductItems.Equals(&other.FProductItems) &&
           FWrappingItems == other.FWrappingItems;
}

namespace {

// The number of runs ForEachReceiverRun gives.
template <class Lines>
std::size_t ReceiverRunCount(const Lines &lines)
{
    std::size_t runs = lines.empty() ? 0 : 1;
    for (std::size_t i = 1; i < lines.size(); ++i)
        runs += lines[i]->GetReceiverName().isEmpty() ? 0 : 1;
    return runs;
}

// Calls add(first, last) for each run of lines that starts with a recipient name (the first run
// starts at line 0 whatever its name).
template <class Lines, class Add>
void ForEachReceiverRun(const Lines &lines, Add add)
{
    // No lines means no calls. Names "A", "", "B" give add(0, 1) and then add(2, 2).
    const int count = static_cast<int>(lines.size());
    if (count == 0)
        return;
    int runStart = 0;
    for (int i = 1; i < count; ++i) {
        if (!lines[static_cast<std::size_t>(i)]->GetReceiverName().isEmpty()) {
            add(runStart, i - 1);
            runStart = i;
        }
    }
    add(runStart, count - 1);
}

} // namespace

// Every line must be a Rakuten line, so a non-empty plain list raises. An empty list gives no
// recipients.
TRakutenReceiverList::TRakutenReceiverList(const IProductItemList &productItems)
{
    const int count = productItems.GetCount();
    std::vector<const TRakutenProductItem *> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto *line = dynamic_cast<const TRakutenProductItem *>(productItems.GetItem(i));
        if (line == nullptr)
            throw EArgumentException(QStringLiteral("楽天の商品行ではありません (%1)").arg(i));
        lines.push_back(line);
    }

    // Reserving the exact run count means emplace_back never reallocates during the loop.
    FItems.reserve(ReceiverRunCount(lines));
    ForEachReceiverRun(lines, [this, &lines](int first, int last) {
        std::vector<std::shared_ptr<TRakutenProductItem>> copies;
        copies.reserve(static_cast<std::size_t>(last - first + 1));
        for (int i = first; i <= last; ++i)
            copies.push_back(std::make_shared<TRakutenProductItem>(*lines[static_cast<std::size_t>(i)]));
        // Recipient texts come from the run's first line; wrapping lines come from the run's last
        // line.
        const TRakutenProductItem &head = *lines[static_cast<std::size_t>(first)];
        const TRakutenProductItem &tail = *lines[static_cast<std::size_t>(last)];
        FItems.emplace_back(head.GetReceiverName(), head.GetReceiverYomi(), head.GetReceiverPost(),
                            head.GetReceiverAddress(), head.GetReceiverTel(), head.GetReceiverGift(),
                            TRakutenProductItemList(std::move(copies)), tail.GetWrappingItems());
    });
}

TRakutenReceiverList TRakutenReceiverList::SharingLinesOf(const TRakutenProductItemList &productItems)
{
    // Casts to the base to reach its protected FItems, which this class may access as a friend.
    const auto &lines = static_cast<const TProductItemListOf<TRakutenProductItem> &>(productItems).FItems;
    TRakutenReceiverList result;
    result.FItems.reserve(ReceiverRunCount(lines));
    ForEachReceiverRun(lines, [&result, &lines](int first, int last) {
        const auto begin = lines.begin() + first;
        const TRakutenProductItem &head = **begin;
        const TRakutenProductItem &tail = *lines[static_cast<std::size_t>(last)];
        result.FItems.emplace_back(
            head.GetReceiverName(), head.GetReceiverYomi(), head.GetReceiverPost(), head.GetReceiverAddress(),
            head.GetReceiverTel(), head.GetReceiverGift(),
            TRakutenProductItemList(std::vector<std::shared_ptr<TRakutenProductItem>>(begin, lines.begin() + last + 1)),
            tail.GetWrappingItems());
    });
    return result;
}

const TRakutenReceiver &TRakutenReceiverList::GetItem(int index) const
{
    // Same unsigned cast as above: negative and too-large indices both throw.
    if (static_cast<unsigned>(index) >= FItems.size())
        throw std::out_of_range("receiver index out of range");
    return FItems[static_cast<std::size_t>(index)];
}

} // namespace OrderItem
