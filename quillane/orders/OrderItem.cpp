/*
 * Holds parsed orders as TOrderItem objects with an order type, date, number, prefecture, amount
 * and an owned product list. Subclasses for each marketplace add their own fields, Clone and
 * Equals. The prefecture is derived from the address at construction by PrefFromAddress, and the
 * base keeps only the prefecture, not the address. Rakuten orders also hold recipients through
 * TRakutenOrderReceivers, which shares the product lines and builds its list on first use.
 */
#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderText.h"

#include <algorithm>
#include <limits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "shared/StringUtility.h"

#include <cmath>

namespace OrderItem {

using Mall::Types::TOrderType;

int CompareOrderDate(Sys::TDateTime a, Sys::TDateTime b)
{
    // Dates are day counts, so multiplying by 86,400,000 and rounding gives milliseconds; e.g. 0.5
    // becomes 43,200,000, and values closer than about half a millisecond compare equal.
    const qint64 msA = std::llround(a.Value * 86400000.0);
    const qint64 msB = std::llround(b.Value * 86400000.0);
    return msA < msB ? -1 : (msA > msB ? 1 : 0);
}

namespace {

const QString kNoPref = QStringLiteral("---");

} // namespace

const QStringList &PrefectureNames()
{
    // The 47 names in list order; PrefFromAddress refers to them by position.
    static const QStringList names = {
        QStringLiteral("北海道"), QStringLiteral("青森県"),   QStringLiteral("岩手県"), QStringLiteral("宮城県"),
        QStringLiteral("秋田県"), QStringLiteral("山形県"),   QStringLiteral("福島県"), QStringLiteral("茨城県"),
        QStringLiteral("栃木県"), QStringLiteral("群馬県"),   QStringLiteral("埼玉県"), QStringLiteral("千葉県"),
        QStringLiteral("東京都"), QStringLiteral("神奈川県"), QStringLiteral("新潟県"), QStringLiteral("富山県"),
        QStringLiteral("石川県"), QStringLiteral("福井県"),   QStringLiteral("山梨県"), QStringLiteral("長野県"),
        QStringLiteral("岐阜県"), QStringLiteral("静岡県"),   QStringLiteral("愛知県"), QStringLiteral("三重県"),
        QStringLiteral("滋賀県"), QStringLiteral("京都府"),   QStringLiteral("大阪府"), QStringLiteral("兵庫県"),
        QStringLiteral("奈良県"), QStringLiteral("和歌山県"), QStringLiteral("鳥取県"), QStringLiteral("島根県"),
        QStringLiteral("岡山県"), QStringLiteral("広島県"),   QStringLiteral("山口県"), QStringLiteral("徳島県"),
        QStringLiteral("香川県"), QStringLiteral("愛媛県"),   QStringLiteral("高知県"), QStringLiteral("福岡県"),
        QStringLiteral("佐賀県"), QStringLiteral("長崎県"),   QStringLiteral("熊本県"), QStringLiteral("大分県"),
        QStringLiteral("宮崎県"), QStringLiteral("鹿児島県"), QStringLiteral("沖縄県"),
    };
    return names;
}

QString PrefFromAddress(const QString &address)
{
    // An empty address has no first character to look up, so it is answered before front() is
    // called.
    if (address.isEmpty())
        return kNoPref;
    // The names by their first character, each character's names in list order.
    static const std::vector<std::pair<char16_t, qsizetype>> byFirst = [] {
        std::vector<std::pair<char16_t, qsizetype>> index;
        const QStringList &names = PrefectureNames();
        for (qsizetype i = 0; i < names.size(); ++i)
            index.emplace_back(names.at(i).front().unicode(), i);
        std::sort(index.begin(), index.end());
        return index;
    }();
    const char16_t first = address.front().unicode();
    // Pairing with index 0 lands on the first entry for this character, e.g. an address starting
    // with 東 tries 東京都. Names that share a first character are tried in list order until one
    // starts the address.
    for (auto it = std::lower_bound(byFirst.begin(), byFirst.end(), std::pair<char16_t, qsizetype>(first, 0));
         it != byFirst.end() && it->first == first; ++it) {
        const QString &name = PrefectureNames().at(it->second);
        if (OrderText::StartsWith(address, name))
            return name;
    }
    QString running = address;
    bool found = false;
    // Each suffix cuts the running text after its first occurrence, and later suffixes search only
    // what remains. The result therefore ends at the earliest of the four characters, e.g.
    // "AB都CD県E" gives "AB都".
    for (const QChar suffix : {QChar(u'県'), QChar(u'都'), QChar(u'府'), QChar(u'道')}) {
        const qsizetype pos = running.indexOf(suffix);
        if (pos >= 0) {
            running.truncate(pos + 1);
            found = true;
        }
    }
    return found ? running : kNoPref;
}

// ---- TOrderItem ----

TOrderItem::TOrderItem(TOrderType orderType, Sys::TDateTime date, const QString &number, const QString &address,
                       int amount, const IProductItemList &productItems)
    : TOrderItem(orderType, date, number, address, amount, productItems.Clone())
{}

// Takes ownership of productItems; the address is reduced to its prefecture here and is not
// stored.
TOrderItem::TOrderItem(TOrderType orderType, Sys::TDateTime date, const QString &number, const QString &address,
                       int amount, std::unique_ptr<IProductItemList> productItems)
    : FOrderType(orderType), FDate(date), FNumber(number), FPref(PrefFromAddress(address)), FAmount(amount),
      FProductItems(std::move(productItems))
{}

// The stored prefecture goes through PrefFromAddress again instead of being copied, and the
// product list is cloned, so the copy owns its own lines.
TOrderItem::TOrderItem(const TOrderItem &other)
    : FOrderType(other.FOrderType), FDate(other.FDate), FNumber(other.FNumber), FPref(PrefFromAddress(other.FPref)),
      FAmount(other.FAmount), FProductItems(other.FProductItems->Clone())
{}

bool TOrderItem::Equals(const TOrderItem *other) const
{
    if (other == this)
        return true;
    if (other == nullptr)
        return false;
    // Dates compare through SameOrderDate rather than ==, and the product lists compare through
    // their own Equals.
    return FOrderType == other->FOrderType && SameOrderDate(FDate, other->FDate) && FNumber == other->FNumber &&
           FPref == other->FPref && FAmount == other->FAmount && FProductItems->Equals(other->FProductItems.get());
}

QString TOrderItem::GetAmountText() const
{
    // The amount is written as plain decimal digits first and then handed to ToCommaText.
    return StringUtility::TUtility::ToCommaText(QString::number(FAmount));
}

QStringList TOrderItem::DateFields() const
{
    int year, month, day, hour, minute, second, msec;
    // Milliseconds are dropped and no zero padding is added, so month 3 gives "3".
    FDate.DecodeDate(year, month, day);
    FDate.DecodeTime(hour, minute, second, msec);
    return {QString::number(year), QString::number(month),  QString::number(day),
            QString::number(hour), QString::number(minute), QString::number(second)};
}

// ---- TRakutenOrderItem ----

namespace {
// Amounts come from mails; their sum must not overflow.
int SaturatingAdd(int a, int b)
{
    // The sum is taken in 64 bits and clamped, e.g. INT_MAX plus 1 stays INT_MAX, while 300 and
    // 2,000 give 2,300.
    return int(std::clamp<qint64>(qint64(a) + b, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// ---- TRakutenOrderReceivers ----

TRakutenOrderReceivers::TRakutenOrderReceivers(IProductItemList &productItems)
    : FLines(typeid(productItems) == typeid(TRakutenProductItemList) // a final class
                 ? static_cast<TRakutenProductItemList *>(&productItems)
                 : nullptr)
{
    // Plain lines raise here, as they did when every order made its recipients at once; an empty
    // plain list has none.
    if (!FLines)
        FOnce.Call([&] { FList = TRakutenReceiverList(productItems); });
}

const TRakutenReceiverList &TRakutenOrderReceivers::List() const
{
    // Built on the first call by sharing the lines, not copying them. For plain lines FLines is
    // null, so List relies on FOnce having run in the constructor.
    FOnce.Call([this] { FList = TRakutenReceiverList::SharingLinesOf(*FLines); });
    return FList;
}

// The amount given to the base is pointUse plus total, saturating, e.g. 500 points and a 1,500
// total give 2,000. FReceivers is built last from the base's product list. The call is qualified
// with TOrderItem:: so the override, which reads FReceivers, is not used before FReceivers exists.
TRakutenOrderItem::TRakutenOrderItem(Sys::TDateTime date, QString number, QString customerName, QString customerYomi,
                                     QString customerPost, QString customerAddress, QString customerTel,
                                     QString customerEmailAddress, QString paymentMethod, QString pointMethod,
                                     QString deliveryMethod, QString deliveryDate, QString remarks, QString shopName,
                                     int subtotal, int tax, int shippingCost, int deliveryCost, int pointUse, int total,
                                     std::unique_ptr<IProductItemList> productItems)
    : TOrderItem(TOrderType::mtRakuten, date, number, customerAddress, SaturatingAdd(pointUse, total),
                 std::move(productItems)),
      FCustomerName(std::move(customerName)), FCustomerYomi(std::move(customerYomi)),
      FCustomerPost(std::move(customerPost)), FCustomerAddress(std::move(customerAddress)),
      FCustomerTel(std::move(customerTel)), FCustomerEmailAddress(std::move(customerEmailAddress)),
      FPaymentMethod(std::move(paymentMethod)), FPointMethod(std::move(pointMethod)),
      FDeliveryMethod(std::move(deliveryMethod)), FDeliveryDate(std::move(deliveryDate)), FRemarks(std::move(remarks)),
      FShopName(std::move(shopName)), FSubtotal(subtotal), FTax(tax), FShippingCost(shippingCost),
      FDeliveryCost(deliveryCost), FPointUse(pointUse), FTotal(total), FReceivers(*TOrderItem::GetProductItems())
{}

// Clones the given lines and delegates, so the caller keeps its own list.
TRakutenOrderItem::TRakutenOrderItem(Sys::TDateTime date, const QString &number, const QString &customerName,
                                     const QString &customerYomi, const QString &customerPost,
                                     const QString &customerAddress, const QString &customerTel,
                                     const QString &customerEmailAddress, const QString &paymentMethod,
                                     const QString &pointMethod, const QString &deliveryMethod,
                                     const QString &deliveryDate, const QString &remarks, const QString &shopName,
                                     int subtotal, int tax, int shippingCost, int deliveryCost, int pointUse, int total,
                                     const IProductItemList &productItems)
    : TRakutenOrderItem(date, number, customerName, customerYomi, customerPost, customerAddress, customerTel,
                        customerEmailAddress, paymentMethod, pointMethod, deliveryMethod, deliveryDate, remarks,
                        shopName, subtotal, tax, shippingCost, deliveryCost, pointUse, total, productItems.Clone())
{}

// Moves the lines into a new TRakutenProductItemList; that exact type is what lets the receivers
// share them lazily.
TRakutenOrderItem::TRakutenOrderItem(Sys::TDateTime date, QString number, QString customerName, QString customerYomi,
                                     QString customerPost, QString customerAddress, QString customerTel,
                                     QString customerEmailAddress, QString paymentMethod, QString pointMethod,
                                     QString deliveryMethod, QString deliveryDate, QString remarks, QString shopName,
                                     int subtotal, int tax, int shippingCost, int deliveryCost, int pointUse, int total,
                                     TRakutenProductItemList &&productItems)
    : TRakutenOrderItem(
          date, std::move(number), std::move(customerName), std::move(customerYomi), std::move(customerPost),
          std::move(customerAddress), std::move(customerTel), std::move(customerEmailAddress), std::move(paymentMethod),
          std::move(pointMethod), std::move(deliveryMethod), std::move(deliveryDate), std::move(remarks),
          std::move(shopName), subtotal, tax, shippingCost, deliveryCost, pointUse, total,
          std::unique_ptr<IProductItemList>(std::make_unique<TRakutenProductItemList>(std::move(productItems))))
{}

// The customer fields stay empty, subtotal and total both equal amount, and no points are used, so
// the base amount comes out as amount again.
TRakutenOrderItem::TRakutenOrderItem(Sys::TDateTime date, const QString &number, const QString &address, int amount,
                                     const IProductItemList &productItems)
    : TRakutenOrderItem(date, number, QString(), QString(), QString(), address, QString(), QString(), QString(),
                        QString(), QString(), QString(), QString(), QString(), amount, 0, 0, 0, 0, amount, productItems)
{}

// The recipients are made again from the copied lines, which they share.
TRakutenOrderItem::TRakutenOrderItem(const TRakutenOrderItem &other)
    : TOrderItem(other), FCustomerName(other.FCustomerName), FCustomerYomi(other.FCustomerYomi),
      FCustomerPost(other.FCustomerPost), FCustomerAddress(other.FCustomerAddress), FCustomerTel(other.FCustomerTel),
      FCustomerEmailAddress(other.FCustomerEmailAddress), FPaymentMethod(other.FPaymentMethod),
      FPointMethod(other.FPointMethod), FDeliveryMethod(other.FDeliveryMethod), FDeliveryDate(other.FDeliveryDate),
      FRemarks(other.FRemarks), FShopName(other.FShopName), FSubtotal(other.FSubtotal), FTax(other.FTax),
      FShippingCost(other.FShippingCost), FDeliveryCost(other.FDeliveryCost), FPointUse(other.FPointUse),
      FTotal(other.FTotal), FReceivers(*TOrderItem::GetProductItems())
{}

bool TRakutenOrderItem::Equals(const TOrderItem *other) const
{
    if (other == this)
        return true;
    // The base comparison runs first and already requires the same order type; the cast then
    // guards access to the Rakuten fields, including the recipients compared with ==.
    if (!TOrderItem::Equals(other))
        return false;
    const auto *o = dynamic_cast<const TRakutenOrderItem *>(other);
    if (o == nullptr)
        return false;
    return FCustomerName == o->FCustomerName && FCustomerYomi == o->FCustomerYomi &&
           FCustomerPost == o->FCustomerPost && FCustomerAddress == o->FCustomerAddress &&
           FCustomerTel == o->FCustomerTel && FCustomerEmailAddress == o->FCustomerEmailAddress &&
           FPaymentMethod == o->FPaymentMethod && FPointMethod == o->FPointMethod &&
           FDeliveryMethod == o->FDeliveryMethod && FDeliveryDate == o->FDeliveryDate && FRemarks == o->FRemarks &&
           FShopName == o->FShopName && FSubtotal == o->FSubtotal && FTax == o->FTax &&
           FShippingCost == o->FShippingCost && FDeliveryCost == o->FDeliveryCost && FPointUse == o->FPointUse &&
           FTotal == o->FTotal && FReceivers == o->FReceivers;
}

std::unique_ptr<TOrderItem> TRakutenOrderItem::Clone() const
{
    // The copy constructor rebuilds the recipients on the cloned lines instead of copying them.
    return std::make_unique<TRakutenOrderItem>(*this);
}

TRakutenProductItemList *TRakutenOrderItem::GetProductItems() const
{
    // Returns what the receivers report as their lines rather than reading the base list directly.
    return FReceivers.Lines();
}

// ---- TRakutenMobileOrderItem ----

TRakutenMobileOrderItem::TRakutenMobileOrderItem(const QString &number, const QString &customerEmailAddress)
    : TOrderItem(TOrderType::mtRakutenMobile, Sys::TDateTime(0), number, QString(), 0, TProductItemList()),
      FCustomerEmailAddress(customerEmailAddress)
{}

// Rebuilding from the number and the email is enough, because the constructor fixes the rest: date
// 0, an empty address giving "---", amount 0 and an empty product list.
TRakutenMobileOrderItem::TRakutenMobileOrderItem(const TRakutenMobileOrderItem &other)
    : TRakutenMobileOrderItem(other.FNumber, other.FCustomerEmailAddress)
{}

bool TRakutenMobileOrderItem::Equals(const TOrderItem *other) const
{
    if (other == this)
        return true;
    if (!TOrderItem::Equals(other))
        return false;
    const auto *o = dynamic_cast<const TRakutenMobileOrderItem *>(other);
    // A null cast means some other subclass, which counts as unequal.
    return o != nullptr && FCustomerEmailAddress == o->FCustomerEmailAddress;
}

std::unique_ptr<TOrderItem> TRakutenMobileOrderItem::Clone() const
{
    return std::make_unique<TRakutenMobileOrderItem>(*this);
}

// ---- TYahooOrderItem / TGroupBuyOrderItem ----

TYahooOrderItem::TYahooOrderItem(Sys::TDateTime date, const QString &number, const QString &address, int amount,
                                 const IProductItemList &productItems)
    : TOrderItem(TOrderType::mtYahoo, date, number, address, amount, productItems)
{}

std::unique_ptr<TOrderItem> TYahooOrderItem::Clone() const
{
    return std::make_unique<TYahooOrderItem>(*this);
}

// Differs from TYahooOrderItem only in the order type; the base constructor clones the product
// list.
TGroupBuyOrderItem::TGroupBuyOrderItem(Sys::TDateTime date, const QString &number, const QString &address, int amount,
                                       const IProductItemList &productItems)
    : TOrderItem(TOrderType::mtGroupBuy, date, number, address, amount, productItems)
{}

std::unique_ptr<TOrderItem> TGroupBuyOrderItem::Clone() const
{
    return std::make_unique<TGroupBuyOrderItem>(*this);
}

} // namespace OrderItem
