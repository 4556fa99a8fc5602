#pragma once
// Product lines of an order, their lists, gift-wrapping lines and the recipients of a Rakuten order.

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <utility>
#include <vector>

namespace OrderItem {

class IProductItem
{
public:
    virtual ~IProductItem() = default;
    virtual bool Equals(const IProductItem *other) const = 0;
    virtual std::unique_ptr<IProductItem> Clone() const = 0;
    virtual QString GetName() const = 0;
    virtual QString ToSaveString() const = 0;

protected:
    IProductItem() = default;
    IProductItem(const IProductItem &) = default;
    IProductItem &operator=(const IProductItem &) = default;
};

// A product line kept as the plain text it had in the mail.
class TProductItem : public IProductItem
{
public:
    explicit TProductItem(const QString &name) : FName(name) {}

    bool Equals(const IProductItem *other) const override;
    std::unique_ptr<IProductItem> Clone() const override;
    QString GetName() const override { return FName; }
    QString ToSaveString() const override { return FName; }

private:
    QString FName;
};

class TRakutenWrappingItem
{
public:
    TRakutenWrappingItem(QString classification, QString name, int price, int amount, int total);

    bool operator==(const TRakutenWrappingItem &other) const = default;

    const QString &GetClassification() const { return FClassification; }
    const QString &GetName() const { return FName; }
    int GetPrice() const { return FPrice; }
    int GetAmount() const { return FAmount; }
    int GetTotal() const { return FTotal; }

    QString ToSaveString() const;
    // Raises EStringListError when the text has fewer than five fields.
    static TRakutenWrappingItem LoadFromSaveString(const QString &text);

private:
    QString FClassification;
    QString FName;
    int FPrice;
    int FAmount;
    int FTotal;
};

class TRakutenWrappingItemList
{
public:
    TRakutenWrappingItemList() = default;
    explicit TRakutenWrappingItemList(std::vector<TRakutenWrappingItem> items) : FItems(std::move(items)) {}

    bool operator==(const TRakutenWrappingItemList &other) const = default;

    int GetCount() const { return static_cast<int>(FItems.size()); }
    const TRakutenWrappingItem &GetItem(int index) const;
    const std::vector<TRakutenWrappingItem> &Items() const { return FItems; }

    QString ToSaveString() const;
    static TRakutenWrappingItemList LoadFromSaveString(const QString &text);

private:
    std::vector<TRakutenWrappingItem> FItems;
};

// One option choice of an item: (choice name, choice value).
using TItemChoice = std::pair<QString, QString>;
using TItemChoices = std::vector<TItemChoice>;

// A structured product line of the marketplace's PC order mail. The recipient texts are set only
// on the first line of a recipient's run.
class TRakutenProductItem : public IProductItem
{
public:
    TRakutenProductItem(QString name, int price, int quantity, int total, TItemChoices itemChoices,
                        QString acquisitionPoint, QString receiverName, QString receiverYomi, QString receiverPost,
                        QString receiverAddress, QString receiverTel, QString receiverGift,
                        TRakutenWrappingItemList wrappingItems);
    TRakutenProductItem(const TRakutenProductItem &other) = default;

    bool Equals(const IProductItem *other) const override;
    std::unique_ptr<IProductItem> Clone() const override;
    QString GetName() const override { return FName; }
    QString ToSaveString() const override;

    // Raises EStringListError for a missing field and EConvertError for a bad number.
    static std::unique_ptr<TRakutenProductItem> LoadFromSaveString(const QString &text);
    // The same, made for a shared list (one allocation with its count).
    static std::shared_ptr<TRakutenProductItem> LoadSharedFromSaveString(const QString &text);

    int GetPrice() const { return FPrice; }
    int GetQuantity() const { return FQuantity; }
    int GetTotal() const { return FTotal; }
    const TItemChoices &GetItemChoices() const { return FItemChoices; }
    const QString &GetReceiverName() const { return FReceiverName; }
    const QString &GetReceiverYomi() const { return FReceiverYomi; }
    const QString &GetReceiverPost() const { return FReceiverPost; }
    const QString &GetReceiverAddress() const { return FReceiverAddress; }
    const QString &GetReceiverTel() const { return FReceiverTel; }
    const QString &GetReceiverGift() const { return FReceiverGift; }
    const QString &GetAcquisitionPoint() const { return FAcquisitionPoint; }
    const TRakutenWrappingItemList &GetWrappingItems() const { return FWrappingItems; }

private:
    QString FName;
    int FPrice;
    int FQuantity;
    int FTotal;
    TItemChoices FItemChoices;
    QString FReceiverName;
    QString FReceiverYomi;
    QString FReceiverPost;
    QString FReceiverAddress;
    QString FReceiverTel;
    QString FReceiverGift;
    QString FAcquisitionPoint;
    TRakutenWrappingItemList FWrappingItems;
};

class IProductItemList
{
public:
    virtual ~IProductItemList() = default;
    virtual int GetCount() const = 0;
    // Raises std::out_of_range for an index outside 0 to GetCount() - 1.
    virtual IProductItem *GetItem(int index) const = 0;
    virtual bool Equals(const IProductItemList *other) const = 0;
    virtual std::unique_ptr<IProductItemList> Clone() const = 0;

protected:
    IProductItemList() = default;
    IProductItemList(const IProductItemList &) = default;
    IProductItemList &operator=(const IProductItemList &) = default;

    [[noreturn]] static void ThrowOutOfRange(int index, int count);
};

class TRakutenReceiverList;

// Owning list of product lines of one class. A copy holds copies of the lines; only the recipients
// of an order share the lines of the order's own list (the lines are never changed once made).
template <class T>
class TProductItemListOf : public IProductItemList
{
public:
    TProductItemListOf() = default;
    explicit TProductItemListOf(std::vector<std::unique_ptr<T>> items)
    {
        FItems.reserve(items.size());
        for (auto &item : items)
            FItems.push_back(std::shared_ptr<T>(std::move(item)));
    }
    explicit TProductItemListOf(std::vector<std::shared_ptr<T>> items) : FItems(std::move(items)) {}
    TProductItemListOf(const TProductItemListOf &other) : IProductItemList(other)
    {
        FItems.reserve(other.FItems.size());
        for (const auto &item : other.FItems)
            FItems.push_back(std::make_shared<T>(*item));
    }
    TProductItemListOf(TProductItemListOf &&other) noexcept = default;
    TProductItemListOf &operator=(const TProductItemListOf &other)
    {
        if (this != &other) {
            std::vector<std::shared_ptr<T>> items;
            items.reserve(other.FItems.size());
            for (const auto &item : other.FItems)
                items.push_back(std::make_shared<T>(*item));
            FItems.swap(items);
        }
        return *this;
    }

    int GetCount() const override { return static_cast<int>(FItems.size()); }
    T *GetItem(int index) const override
    {
        if (static_cast<unsigned>(index) >= FItems.size())
            ThrowOutOfRange(index, GetCount());
        return FItems[static_cast<std::size_t>(index)].get();
    }
    bool Equals(const IProductItemList *other) const override
    {
        if (other == this)
            return true;
        if (other == nullptr || typeid(*other) != typeid(*this))
            return false;
        const auto *list = static_cast<const TProductItemListOf *>(other);
        if (list->FItems.size() != FItems.size())
            return false;
        for (std::size_t i = 0; i < FItems.size(); ++i) {
            if (!FItems[i]->Equals(list->FItems[i].get()))
                return false;
        }
        return true;
    }

protected:
    std::vector<std::shared_ptr<T>> FItems;

    friend class TRakutenReceiverList;
};

// Plain-text product lines (Yahoo and group-buy orders, the mobile order's empty list).
class TProductItemList final : public TProductItemListOf<TProductItem>
{
public:
    TProductItemList() = default;
    explicit TProductItemList(const QStringList &names);
    TProductItemList(const TProductItemList &other) = default;

    std::unique_ptr<IProductItemList> Clone() const override;
};

// Structured product lines of a Rakuten order; the list owns the lines it is given.
template <class T>
class TRakutenProductItemListBase final : public TProductItemListOf<T>
{
public:
    TRakutenProductItemListBase() = default;
    explicit TRakutenProductItemListBase(std::vector<std::unique_ptr<T>> items)
        : TProductItemListOf<T>(std::move(items))
    {}
    explicit TRakutenProductItemListBase(std::vector<std::shared_ptr<T>> items)
        : TProductItemListOf<T>(std::move(items))
    {}
    TRakutenProductItemListBase(const TRakutenProductItemListBase &other) = default;
    TRakutenProductItemListBase(TRakutenProductItemListBase &&other) noexcept = default;
    TRakutenProductItemListBase &operator=(const TRakutenProductItemListBase &other) = default;

    std::unique_ptr<IProductItemList> Clone() const override
    {
        return std::make_unique<TRakutenProductItemListBase>(*this);
    }
};

using TRakutenProductItemList = TRakutenProductItemListBase<TRakutenProductItem>;

class TRakutenReceiver
{
public:
    TRakutenReceiver(const QString &name, const QString &yomi, const QString &post, const QString &address,
                     const QString &tel, const QString &gift, const TRakutenProductItemList &productItems,
                     const TRakutenWrappingItemList &wrappingItems);
    TRakutenReceiver(const QString &name, const QString &yomi, const QString &post, const QString &address,
                     const QString &tel, const QString &gift, TRakutenProductItemList &&productItems,
                     const TRakutenWrappingItemList &wrappingItems);
    TRakutenReceiver(const TRakutenReceiver &other) = default;
    TRakutenReceiver(TRakutenReceiver &&other) = default;

    bool operator==(const TRakutenReceiver &other) const;

    const QString &GetName() const { return FName; }
    const QString &GetYomi() const { return FYomi; }
    const QString &GetPost() const { return FPost; }
    const QString &GetAddress() const { return FAddress; }
    const QString &GetTel() const { return FTel; }
    const QString &GetGift() const { return FGift; }
    const TRakutenProductItemList &GetProductItems() const { return FProductItems; }
    const TRakutenWrappingItemList &GetWrappingItems() const { return FWrappingItems; }

private:
    QString FName;
    QString FYomi;
    QString FPost;
    QString FAddress;
    QString FTel;
    QString FGift;
    TRakutenProductItemList FProductItems;
    TRakutenWrappingItemList FWrappingItems;
};

// The recipients of a Rakuten order: one per run of lines that starts with a recipient name
// (the first run starts at line 0 whatever its name).
class TRakutenReceiverList
{
public:
    TRakutenReceiverList() = default;
    // Raises EArgumentException when a line is not a TRakutenProductItem.
    explicit TRakutenReceiverList(const IProductItemList &productItems);
    // The recipients of an order's own lines, sharing the lines instead of copying them.
    static TRakutenReceiverList SharingLinesOf(const TRakutenProductItemList &productItems);

    bool operator==(const TRakutenReceiverList &other) const = default;

    int GetCount() const { return static_cast<int>(FItems.size()); }
    const TRakutenReceiver &GetItem(int index) const;
    const std::vector<TRakutenReceiver> &Items() const { return FItems; }

private:
    std::vector<TRakutenReceiver> FItems;
};

} // namespace OrderItem
