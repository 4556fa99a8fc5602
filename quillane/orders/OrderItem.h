#pragma once
// Orders: what the program keeps of one marketplace order mail, with their record texts and the
// masked order number.

#include "quillane/orders/MallTypes.h"
#include "quillane/orders/OrderMaskConfig.h"
#include "quillane/orders/ProductItem.h"
#include "shared/DateTime.h"
#include "shared/OnceFlag.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace OrderItem {

// Date-times compared to the millisecond: -1, 0 or 1.
int CompareOrderDate(Sys::TDateTime a, Sys::TDateTime b);
inline bool SameOrderDate(Sys::TDateTime a, Sys::TDateTime b)
{
    return CompareOrderDate(a, b) == 0;
}

// The prefecture of an address: a leading prefecture name, otherwise the address cut after the
// suffixes 県, 都, 府 and 道 in turn; "---" when there is none. Applied to its own result it gives
// the same text.
// The 47 prefectures in their usual order (north to south).
const QStringList &PrefectureNames();
QString PrefFromAddress(const QString &address);

class TRakutenOrderItem;

class TOrderItem
{
public:
    TOrderItem(Mall::Types::TOrderType orderType, Sys::TDateTime date, const QString &number, const QString &address,
               int amount, const IProductItemList &productItems);
    TOrderItem(const TOrderItem &other);
    TOrderItem &operator=(const TOrderItem &) = delete;
    virtual ~TOrderItem() = default;

    virtual bool Equals(const TOrderItem *other) const;
    virtual bool NotEquals(const TOrderItem *other) const { return !Equals(other); }
    virtual std::unique_ptr<TOrderItem> Clone() const = 0;
    virtual QString GetMaskedNumber(const TOrderItemMaskConfig &config) const = 0;
    // The owned product lines (not a copy).
    virtual IProductItemList *GetProductItems() const { return FProductItems.get(); }
    virtual QString ToSaveString() const;

    // The amount with thousands separators.
    QString GetAmountText() const;

    // A saved order record back as an order; null for records that name no known kind of order or
    // are unusable in the common, legacy and mobile forms. Rakuten records raise on a missing
    // field (EStringListError) or a bad number or date (EConvertError).
    static std::unique_ptr<TOrderItem> LoadFromSaveString(const QString &text);
    // Fields without the type field; orders only for group buy and Yahoo, null otherwise.
    static std::unique_ptr<TOrderItem> LoadFromSaveStringCommon(const QStringList &fields,
                                                                Mall::Types::TOrderType orderType);
    // The untyped record of older files.
    static std::unique_ptr<TRakutenOrderItem> LoadFromLegacySaveString(const QStringList &fields);

    const Mall::Types::TOrderType FOrderType;
    const Sys::TDateTime FDate;
    const QString FNumber;
    const QString FPref;
    const int FAmount;

protected:
    // Takes the product lines it is given instead of a copy.
    TOrderItem(Mall::Types::TOrderType orderType, Sys::TDateTime date, const QString &number, const QString &address,
               int amount, std::unique_ptr<IProductItemList> productItems);

    // The date as the six record fields year to second.
    QStringList DateFields() const;

private:
    std::unique_ptr<IProductItemList> FProductItems;
};

// The recipients of a Rakuten order. Those of the order's own structured lines are made when
// first read (they share the lines, which never change); those of plain lines are made at once.
class TRakutenOrderReceivers
{
public:
    // Raises as TRakutenReceiverList does for plain lines that are not empty.
    explicit TRakutenOrderReceivers(IProductItemList &productItems);
    TRakutenOrderReceivers(const TRakutenOrderReceivers &) = delete;
    TRakutenOrderReceivers &operator=(const TRakutenOrderReceivers &) = delete;

    bool operator==(const TRakutenOrderReceivers &other) const { return List() == other.List(); }

    int GetCount() const { return List().GetCount(); }
    const TRakutenReceiver &GetItem(int index) const { return List().GetItem(index); }
    const std::vector<TRakutenReceiver> &Items() const { return List().Items(); }
    const TRakutenReceiverList &List() const;
    // The structured lines the recipients are made of; null for plain lines.
    TRakutenProductItemList *Lines() const { return FLines; }

private:
    TRakutenProductItemList *const FLines;
    mutable TOnceFlag FOnce;
    mutable TRakutenReceiverList FList;
};

class TRakutenOrderItem : public TOrderItem
{
public:
    TRakutenOrderItem(Sys::TDateTime date, const QString &number, const QString &customerName,
                      const QString &customerYomi, const QString &customerPost, const QString &customerAddress,
                      const QString &customerTel, const QString &customerEmailAddress, const QString &paymentMethod,
                      const QString &pointMethod, const QString &deliveryMethod, const QString &deliveryDate,
                      const QString &remarks, const QString &shopName, int subtotal, int tax, int shippingCost,
                      int deliveryCost, int pointUse, int total, const IProductItemList &productItems);
    // The same, taking the lines and texts it is given instead of copies.
    TRakutenOrderItem(Sys::TDateTime date, QString number, QString customerName, QString customerYomi,
                      QString customerPost, QString customerAddress, QString customerTel, QString customerEmailAddress,
                      QString paymentMethod, QString pointMethod, QString deliveryMethod, QString deliveryDate,
                      QString remarks, QString shopName, int subtotal, int tax, int shippingCost, int deliveryCost,
                      int pointUse, int total, TRakutenProductItemList &&productItems);
    // The short form of the legacy order lines: subtotal and total are the amount.
    TRakutenOrderItem(Sys::TDateTime date, const QString &number, const QString &address, int amount,
                      const IProductItemList &productItems);
    TRakutenOrderItem(const TRakutenOrderItem &other);

    bool Equals(const TOrderItem *other) const override;
    std::unique_ptr<TOrderItem> Clone() const override;
    QString GetMaskedNumber(const TOrderItemMaskConfig &config) const override;
    // Null when the lines are not Rakuten lines.
    TRakutenProductItemList *GetProductItems() const override;
    QString ToSaveString() const override { return ToSaveString(3); }
    // Record version 1 to 3; another version raises EArgumentException.
    virtual QString ToSaveString(int version) const;

    // The Rakuten number rule, shared with mobile orders.
    static QString MaskNumber(const QString &number, const TOrderItemMaskConfig &config);

    // Record fields with the type and version fields; raise as TOrderItem::LoadFromSaveString says.
    static std::unique_ptr<TRakutenOrderItem> LoadFromSaveString(const QStringList &fields);
    static std::unique_ptr<TRakutenOrderItem> LoadFromSaveString1(const QStringList &fields);
    static std::unique_ptr<TRakutenOrderItem> LoadFromSaveString2(const QStringList &fields);
    static std::unique_ptr<TRakutenOrderItem> LoadFromSaveString3(const QStringList &fields);

    // Base64 of the UTF-8 bytes; the empty text stays empty.
    static QString EncodeBase64(const QString &text);
    static QString DecodeBase64(const QString &text);

    const QString FCustomerName;
    const QString FCustomerYomi;
    const QString FCustomerPost;
    const QString FCustomerAddress;
    const QString FCustomerTel;
    const QString FCustomerEmailAddress;
    const QString FPaymentMethod;
    const QString FPointMethod;
    const QString FDeliveryMethod;
    const QString FDeliveryDate;
    const QString FRemarks;
    const QString FShopName;
    const int FSubtotal;
    const int FTax;
    const int FShippingCost;
    const int FDeliveryCost;
    const int FPointUse;
    const int FTotal;
    const TRakutenOrderReceivers FReceivers;

private:
    TRakutenOrderItem(Sys::TDateTime date, QString number, QString customerName, QString customerYomi,
                      QString customerPost, QString customerAddress, QString customerTel, QString customerEmailAddress,
                      QString paymentMethod, QString pointMethod, QString deliveryMethod, QString deliveryDate,
                      QString remarks, QString shopName, int subtotal, int tax, int shippingCost, int deliveryCost,
                      int pointUse, int total, std::unique_ptr<IProductItemList> productItems);
};

class TRakutenMobileOrderItem : public TOrderItem
{
public:
    TRakutenMobileOrderItem(const QString &number, const QString &customerEmailAddress);
    TRakutenMobileOrderItem(const TRakutenMobileOrderItem &other);

    bool Equals(const TOrderItem *other) const override;
    bool NotEquals(const TOrderItem *other) const override { return !Equals(other); }
    std::unique_ptr<TOrderItem> Clone() const override;
    QString GetMaskedNumber(const TOrderItemMaskConfig &config) const override;
    QString ToSaveString() const override;

    // Null for fewer than four fields.
    static std::unique_ptr<TRakutenMobileOrderItem> LoadFromSaveString(const QStringList &fields);

    const QString FCustomerEmailAddress;
};

class TYahooOrderItem : public TOrderItem
{
public:
    TYahooOrderItem(Sys::TDateTime date, const QString &number, const QString &address, int amount,
                    const IProductItemList &productItems);
    TYahooOrderItem(const TYahooOrderItem &other) = default;

    std::unique_ptr<TOrderItem> Clone() const override;
    // Masks the trailing digit run but its last two digits; the setting is not read.
    QString GetMaskedNumber(const TOrderItemMaskConfig &config) const override;
};

class TGroupBuyOrderItem : public TOrderItem
{
public:
    TGroupBuyOrderItem(Sys::TDateTime date, const QString &number, const QString &address, int amount,
                       const IProductItemList &productItems);
    TGroupBuyOrderItem(const TGroupBuyOrderItem &other) = default;

    std::unique_ptr<TOrderItem> Clone() const override;
    // Masks the digit group after the second hyphen.
    QString GetMaskedNumber(const TOrderItemMaskConfig &config) const override;
};

} // namespace OrderItem
