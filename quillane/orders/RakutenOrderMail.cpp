/*
 * Builds the order-mail model: option choices and wrappings, ordered products whose code and
 * code-less name are cut from the product name, recipients holding their products, and the mail
 * with its totals. TKnownTexts collects the nonempty texts of an existing marketplace order by
 * kind, so that a text read again can be returned as the stored string. The remaining helpers
 * derive values from mail fields: the total plus points used, the prefecture part of an address
 * and the shop part of an order number.
 */
#include "quillane/orders/RakutenOrderMail.h"

#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderText.h"
#include "quillane/orders/ProductItem.h"
#include "shared/StringUtility.h"

#include <QStringView>

#include <algorithm>
#include <limits>

namespace Mall::Rakuten {

bool TRakutenOrderItemChoice::Equals(const TRakutenOrderItemChoice &Other) const
{
    return FName == Other.FName && FOption == Other.FOption;
}

TRakutenOrderItemWrapping::TRakutenOrderItemWrapping(const QString &AClassification, const QString &AName, int APrice,
                                                     int AAmount, int ATotal)
    : FClassification(AClassification), FName(AName), FPrice(APrice), FAmount(AAmount), FTotal(ATotal)
{}

bool TRakutenOrderItemWrapping::Equals(const TRakutenOrderItemWrapping &Other) const
{
    return FClassification == Other.FClassification && FName == Other.FName && FPrice == Other.FPrice &&
           FAmount == Other.FAmount && FTotal == Other.FTotal;
}

// FNameWithoutCode is built from FCode in the initializer list, so FCode must stay declared before
// it. For "Tシャツ(AB-12)" the code is "AB-12" and the name without code is "Tシャツ".
TRakutenOrderItem::TRakutenOrderItem(const QString &AItemName, int APrice, int AQuantity, int ATotal,
                                     const QString &AAcquisitionPoint)
    : FCode(GetItemCode(AItemName)), FName(AItemName), FNameWithoutCode(GetNameWithoutCode(FCode, AItemName)),
      FPrice(APrice), FQuantity(AQuantity), FTotal(ATotal), FAcquisitionPoint(AAcquisitionPoint)
{}

// Takes the code and the code-less name as given, without cutting them from AItemName.
TRakutenOrderItem::TRakutenOrderItem(const QString &AItemName, const QString &ACode, const QString &ANameWithoutCode,
                                     int APrice, int AQuantity, int ATotal, const QString &AAcquisitionPoint)
    : FCode(ACode), FName(AItemName), FNameWithoutCode(ANameWithoutCode), FPrice(APrice), FQuantity(AQuantity),
      FTotal(ATotal), FAcquisitionPoint(AAcquisitionPoint)
{}

bool TRakutenOrderItem::Equals(const TRakutenOrderItem &Other) const
{
    return FCode == Other.FCode && FName == Other.FName && FNameWithoutCode == Other.FNameWithoutCode &&
           FPrice == Other.FPrice && FQuantity == Other.FQuantity && FTotal == Other.FTotal &&
           FAcquisitionPoint == Other.FAcquisitionPoint && FItemChoices.Equals(Other.FItemChoices) &&
           FWrappingItems.Equals(Other.FWrappingItems);
}

// Returns false only for text that is not valid UTF-16, and then leaves Code as it was passed in.
bool TRakutenOrderItem::ItemCodeView(QStringView Name, QStringView &Code)
{
    // What ".*\(([^\(]*)\)$" captures: the text between the last "(" and a ")" that ends the name
    // (a final line feed after it aside).
    if (!Name.isValidUtf16())
        return false;
    const QStringView text = OrderText::WithoutFinalLineFeed(Name);
    Code = QStringView();
    // A name that does not end in ")" has no code and leaves Code null; so does one ending in ")"
    // with no "(" before it.
    if (!text.endsWith(u')'))
        return true;
    // The search leaves out the closing ")". For "Tシャツ(AB-12)" (11 characters) open is 4, so the
    // slice starts at 5 with length 11 - 2 - 4 = 5, giving "AB-12". "Tシャツ()" gives an empty but
    // non-null view.
    const qsizetype open = text.first(text.size() - 1).lastIndexOf(u'(');
    if (open >= 0)
        Code = text.sliced(open + 1, text.size() - 2 - open);
    return true;
}

QString TRakutenOrderItem::GetItemCode(const QString &Name)
{
    // A text the pattern engine would refuse goes to it.
    QStringView code;
    if (!ItemCodeView(Name, code))
        return StringUtility::TUtility::GetRegexText(Name, QStringLiteral(".*\\(([^\\(]*)\\)$"));
    // No code gives a null QString.
    if (code.isNull())
        return QString();
    // Code is taken from a view of Name, so its pointer distance from Name's start is its index,
    // and mid copies that part of Name.
    return Name.mid(code.utf16() - QStringView(Name).utf16(), code.size());
}

QString TRakutenOrderItem::GetNameWithoutCode(const QString &Code, const QString &Name)
{
    // An empty code, such as the one from "Tシャツ()", leaves the name whole.
    if (Code.isEmpty())
        return Name;
    // Cuts the code and its two brackets: 11 - 5 - 2 = 4 keeps "Tシャツ". qMax turns a negative
    // count, for which left would return the whole name, into "".
    return Name.left(qMax<qsizetype>(0, Name.size() - Code.size() - 2));
}

TRakutenOrderCustomer::TRakutenOrderCustomer(const QString &AName, const QString &AYomi, const QString &APost,
                                             const QString &AAddress, const QString &ATel, const QString &AGift)
    : FName(AName), FYomi(AYomi), FPost(APost), FAddress(AAddress), FTel(ATel), FGift(AGift)
{}

bool TRakutenOrderCustomer::Equals(const TRakutenOrderCustomer &Other) const
{
    return FName == Other.FName && FYomi == Other.FYomi && FPost == Other.FPost && FAddress == Other.FAddress &&
           FTel == Other.FTel && FGift == Other.FGift && FOrderItems.Equals(Other.FOrderItems);
}

// Delegates with DateOfSale left empty; the e-mail address is not part of THeaderValues and is
// passed on separately.
TRakutenOrderMail::TRakutenOrderMail(Sys::TDateTime Date, const QString &Number, const QString &CustomerName,
                                     const QString &CustomerYomi, const QString &CustomerPost,
                                     const QString &CustomerAddress, const QString &CustomerTel,
                                     const QString &CustomerEmailAddress, const QString &PaymentMethod,
                                     const QString &PointMethod, const QString &DeliveryMethod,
                                     const QString &DeliveryDate, const QString &Remarks, const QString &ShopName,
                                     int Subtotal, int Tax, int ShippingCost, int DeliveryCost, int PointUse, int Total)
    : TRakutenOrderMail(THeaderValues{.Number = Number,
                                      .Date = Date,
                                      .DateOfSale = {},
                                      .CustomerName = CustomerName,
                                      .CustomerYomi = CustomerYomi,
                                      .CustomerPost = CustomerPost,
                                      .CustomerAddress = CustomerAddress,
                                      .CustomerTel = CustomerTel,
                                      .PaymentMethod = PaymentMethod,
                                      .PointMethod = PointMethod,
                                      .DeliveryMethod = DeliveryMethod,
                                      .DeliveryDate = DeliveryDate,
                                      .Remarks = Remarks,
                                      .ShopName = ShopName},
                        CustomerEmailAddress, Subtotal, Tax, ShippingCost, DeliveryCost, PointUse, Total)
{}

TRakutenOrderMail::TRakutenOrderMail(THeaderValues &&Values, const QString &CustomerEmailAddress, int Subtotal, int Tax,
                                     int ShippingCost, int DeliveryCost, int PointUse, int Total)
    : FDate(Values.Date), FNumber(std::move(Values.Number)), FCustomerName(std::move(Values.CustomerName)),
      FCustomerYomi(std::move(Values.CustomerYomi)), FCustomerPost(std::move(Values.CustomerPost)),
      FCustomerAddress(std::move(Values.CustomerAddress)), FCustomerTel(std::move(Values.CustomerTel)),
      FCustomerEmailAddress(CustomerEmailAddress), FPaymentMethod(std::move(Values.PaymentMethod)),
      FPointMethod(std::move(Values.PointMethod)), FDeliveryMethod(std::move(Values.DeliveryMethod)),
      FDeliveryDate(std::move(Values.DeliveryDate)), FRemarks(std::move(Values.Remarks)),
      FShopName(std::move(Values.ShopName)), FSubtotal(Subtotal), FTax(Tax), FShippingCost(ShippingCost),
      FDeliveryCost(DeliveryCost), FPointUse(PointUse), FTotal(Total)
{}

TRakutenOrderMail::TKnownTexts TRakutenOrderMail::TKnownTexts::Of(const OrderItem::TOrderItem &Order)
{
    TKnownTexts known;
    // Only orders of type OrderItem::TRakutenOrderItem give texts; any other order yields an empty
    // set.
    const auto *order = dynamic_cast<const OrderItem::TRakutenOrderItem *>(&Order);
    if (!order)
        return known;
    known.Add(ktNumber, order->FNumber);
    known.Add(ktName, order->FCustomerName);
    known.Add(ktYomi, order->FCustomerYomi);
    known.Add(ktPost, order->FCustomerPost);
    known.Add(ktAddress, order->FCustomerAddress);
    known.Add(ktTel, order->FCustomerTel);
    known.Add(ktRemarks, order->FRemarks);
    if (const OrderItem::TRakutenProductItemList *items = order->GetProductItems()) {
        for (int i = 0; i < items->GetCount(); ++i) {
            const OrderItem::TRakutenProductItem *item = items->GetItem(i);
            known.Add(ktReceiverName, item->GetReceiverName());
            known.Add(ktReceiverYomi, item->GetReceiverYomi());
            known.Add(ktReceiverPost, item->GetReceiverPost());
            known.Add(ktReceiverAddress, item->GetReceiverAddress());
            known.Add(ktReceiverTel, item->GetReceiverTel());
        }
    }
    return known;
}

void TRakutenOrderMail::TKnownTexts::Add(TKind Kind, const QString &Text)
{
    // Empty texts are skipped. The address of Text is kept, not a copy, so Text must outlive this
    // object. Texts of one kind keep the order in which they were added.
    if (!Text.isEmpty())
        FTexts[Kind].append(&Text);
}

QString TRakutenOrderMail::TKnownTexts::Text(TKind Kind, QStringView Text) const
{
    // Known texts are tried in the order added. The first one SharesString accepts is returned as
    // a copy of the stored QString, which shares its data under Qt's implicit sharing; with no
    // match, a new string is made from Text.
    for (const QString *known : FTexts[Kind]) {
        if (OrderText::SharesString(Text, known))
            return *known;
    }
    return Text.toString();
}

// For example, FTotal 2147483000 plus FPointUse 1000 is 2147484000 in 64 bits and is returned as
// 2147483647.
int TRakutenOrderMail::GetAmount() const
{
    // Both amounts come from the mail: their sum must not wrap around.
    return static_cast<int>(std::clamp<qint64>(qint64(FTotal) + FPointUse, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

QString TRakutenOrderMail::GetPref(const QString &Address)
{
    // Each suffix is searched in the whole address and running is cut after it. A cut past
    // running's end leaves it as is, so the result ends at the earliest first occurrence among the
    // four characters: "神奈川県横浜市" gives "神奈川県". With none of them, the result is "---".
    QString running = Address;
    bool found = false;
    for (const QString &suffix :
         {QStringLiteral("県"), QStringLiteral("都"), QStringLiteral("府"), QStringLiteral("道")}) {
        const qsizetype p = Address.indexOf(suffix);
        if (p >= 0) {
            running = running.left(p + 1);
            found = true;
        }
    }
    return found ? running : QStringLiteral("---");
}

QString TRakutenOrderMail::GetShopCode(const QString &Number)
{
    // Takes the part before the first "-": "AB-12-3" gives "AB". A number without "-", or one
    // starting with "-", gives "".
    const qsizetype dash = Number.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : Number.left(dash);
}

QString TRakutenOrderMail::ServiceName() const
{
    return Mall::Types::TOrderTypeUtils::GetName(FOrderType);
}

} // namespace Mall::Rakuten
