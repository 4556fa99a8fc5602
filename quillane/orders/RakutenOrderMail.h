#pragma once
// The marketplace order mail as the CSV export sees it: an order with its recipients, each
// recipient with its product lines, each product line with its item choices and wrapping lines.
// Filled by the parser (ParseMail) from a saved order, cancellation or reservation mail.

#include "quillane/orders/MallTypes.h"
#include "shared/DateTime.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class TMail;

namespace OrderItem {
class TOrderItem;
}

namespace Mall::Rakuten {

// A list that owns its elements, held in place (the first one inside the list itself, as most
// lists have one); copies are deep.
template <typename T>
class TOwningList
{
public:
    // Takes the element over; a null pointer is not added.
    void Add(std::unique_ptr<T> Item)
    {
        if (Item)
            FItems.append(std::move(*Item));
    }
    void Add(T &&Item) { FItems.append(std::move(Item)); }
    // Adds an element made in place from the arguments; the reference holds until the next one
    // is added.
    template <typename... TArgs>
    T &Emplace(TArgs &&...Args)
    {
        return FItems.emplace_back(std::forward<TArgs>(Args)...);
    }
    void Reserve(qsizetype Count) { FItems.reserve(Count); }
    qsizetype Count() const { return FItems.size(); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    // Raises std::out_of_range for an index outside the list.
    const T &operator[](qsizetype Index) const { return FItems[Checked(Index)]; }
    T &operator[](qsizetype Index) { return FItems[Checked(Index)]; }
    void Clear() { FItems.clear(); }

    // Same count and pairwise equal in index order.
    bool Equals(const TOwningList &Other) const
    {
        if (FItems.size() != Other.FItems.size())
            return false;
        for (qsizetype i = 0; i < FItems.size(); ++i)
            if (!FItems[i].Equals(Other.FItems[i]))
                return false;
        return true;
    }

    using const_iterator = const T *;
    const_iterator begin() const { return FItems.cbegin(); }
    const_iterator end() const { return FItems.cend(); }

private:
    qsizetype Checked(qsizetype Index) const
    {
        if (Index < 0 || Index >= FItems.size())
            throw std::out_of_range("TOwningList: index out of range");
        return Index;
    }

    QVarLengthArray<T, 1> FItems;
};

class TRakutenOrderItemChoice
{
public:
    TRakutenOrderItemChoice() = default; // for the list's storage
    TRakutenOrderItemChoice(const QString &AName, const QString &AOption) : FName(AName), FOption(AOption) {}

    const QString &Name() const { return FName; }
    const QString &Option() const { return FOption; }
    bool Equals(const TRakutenOrderItemChoice &Other) const;

private:
    QString FName;
    QString FOption;
};

class TRakutenOrderItemWrapping
{
public:
    TRakutenOrderItemWrapping() = default; // for the list's storage
    TRakutenOrderItemWrapping(const QString &AClassification, const QString &AName, int APrice, int AAmount,
                              int ATotal);

    const QString &Classification() const { return FClassification; }
    const QString &Name() const { return FName; }
    int Price() const { return FPrice; }
    int Amount() const { return FAmount; }
    int Total() const { return FTotal; }
    bool Equals(const TRakutenOrderItemWrapping &Other) const;

private:
    QString FClassification;
    QString FName;
    int FPrice = 0;
    int FAmount = 0;
    int FTotal = 0;
};

using TRakutenOrderItemChoices = TOwningList<TRakutenOrderItemChoice>;
using TRakutenOrderItemWrappings = TOwningList<TRakutenOrderItemWrapping>;

// One product line (not the page's OrderItem::TRakutenOrderItem).
class TRakutenOrderItem
{
public:
    TRakutenOrderItem() = default; // for the list's storage
    TRakutenOrderItem(const QString &AItemName, int APrice, int AQuantity, int ATotal,
                      const QString &AAcquisitionPoint);
    virtual ~TRakutenOrderItem() = default;
    // The name with its code and the name without it already split (as GetItemCode and
    // GetNameWithoutCode split it).
    TRakutenOrderItem(const QString &AItemName, const QString &ACode, const QString &ANameWithoutCode, int APrice,
                      int AQuantity, int ATotal, const QString &AAcquisitionPoint);
    TRakutenOrderItem(const TRakutenOrderItem &) = default;
    TRakutenOrderItem &operator=(const TRakutenOrderItem &) = default;
    TRakutenOrderItem(TRakutenOrderItem &&) noexcept = default;
    TRakutenOrderItem &operator=(TRakutenOrderItem &&) noexcept = default;

    virtual const TRakutenOrderItemChoices &GetItemChoices() const { return FItemChoices; }
    virtual const TRakutenOrderItemWrappings &GetWrappingItems() const { return FWrappingItems; }

    const QString &Code() const { return FCode; }
    const QString &Name() const { return FName; }
    const QString &NameWithoutCode() const { return FNameWithoutCode; }
    int Price() const { return FPrice; }
    int Quantity() const { return FQuantity; }
    int Total() const { return FTotal; }
    const QString &AcquisitionPoint() const { return FAcquisitionPoint; }
    const TRakutenOrderItemChoices &ItemChoices() const { return FItemChoices; }
    const TRakutenOrderItemWrappings &WrappingItems() const { return FWrappingItems; }

    void AddItemChoice(std::unique_ptr<TRakutenOrderItemChoice> Choice) { FItemChoices.Add(std::move(Choice)); }
    void AddItemChoice(TRakutenOrderItemChoice &&Choice) { FItemChoices.Add(std::move(Choice)); }
    void ReserveItemChoices(qsizetype Count) { FItemChoices.Reserve(Count); }
    void AddWrappingItem(std::unique_ptr<TRakutenOrderItemWrapping> Wrapping)
    {
        FWrappingItems.Add(std::move(Wrapping));
    }
    void AddWrappingItem(TRakutenOrderItemWrapping &&Wrapping) { FWrappingItems.Add(std::move(Wrapping)); }

    bool Equals(const TRakutenOrderItem &Other) const;

    // The text inside the last parenthesised group that ends the name; empty when there is none.
    static QString GetItemCode(const QString &Name);
    // GetItemCode as a part of the name; false for a name only the pattern engine reads (one that
    // is not valid UTF-16), Code left alone.
    static bool ItemCodeView(QStringView Name, QStringView &Code);
    // The name without its trailing "(code)"; the name itself for an empty code.
    static QString GetNameWithoutCode(const QString &Code, const QString &Name);

private:
    QString FCode;
    QString FName;
    QString FNameWithoutCode;
    int FPrice = 0;
    int FQuantity = 0;
    int FTotal = 0;
    QString FAcquisitionPoint;
    TRakutenOrderItemChoices FItemChoices;
    TRakutenOrderItemWrappings FWrappingItems;
};

using TRakutenOrderItems = TOwningList<TRakutenOrderItem>;

// One recipient ("送付先") block.
class TRakutenOrderCustomer
{
public:
    TRakutenOrderCustomer() = default; // for the list's storage
    TRakutenOrderCustomer(const QString &AName, const QString &AYomi, const QString &APost, const QString &AAddress,
                          const QString &ATel, const QString &AGift);

    const QString &Name() const { return FName; }
    const QString &Yomi() const { return FYomi; }
    const QString &Post() const { return FPost; }
    const QString &Address() const { return FAddress; }
    const QString &Tel() const { return FTel; }
    const QString &Gift() const { return FGift; }
    const TRakutenOrderItems &OrderItems() const { return FOrderItems; }
    void AddOrderItem(std::unique_ptr<TRakutenOrderItem> Item) { FOrderItems.Add(std::move(Item)); }
    void AddOrderItem(TRakutenOrderItem &&Item) { FOrderItems.Add(std::move(Item)); }
    // A product line made in place from the arguments of a TRakutenOrderItem constructor.
    template <typename... TArgs>
    TRakutenOrderItem &EmplaceOrderItem(TArgs &&...Args)
    {
        return FOrderItems.Emplace(std::forward<TArgs>(Args)...);
    }
    void ReserveOrderItems(qsizetype Count) { FOrderItems.Reserve(Count); }

    bool Equals(const TRakutenOrderCustomer &Other) const;

private:
    QString FName;
    QString FYomi;
    QString FPost;
    QString FAddress;
    QString FTel;
    QString FGift;
    TRakutenOrderItems FOrderItems;
};

using TRakutenOrderCustomers = TOwningList<TRakutenOrderCustomer>;

class TRakutenOrderMail;
// Parsed mails handed to the CSV writer; the pointers are not owned.
using TRakutenOrderMailDynArray = std::vector<const TRakutenOrderMail *>;

class TRakutenOrderMail
{
public:
    TRakutenOrderMail(Sys::TDateTime Date, const QString &Number, const QString &CustomerName,
                      const QString &CustomerYomi, const QString &CustomerPost, const QString &CustomerAddress,
                      const QString &CustomerTel, const QString &CustomerEmailAddress, const QString &PaymentMethod,
                      const QString &PointMethod, const QString &DeliveryMethod, const QString &DeliveryDate,
                      const QString &Remarks, const QString &ShopName, int Subtotal, int Tax, int ShippingCost,
                      int DeliveryCost, int PointUse, int Total);
    virtual ~TRakutenOrderMail() = default;
    TRakutenOrderMail(const TRakutenOrderMail &) = default;
    TRakutenOrderMail &operator=(const TRakutenOrderMail &) = default;

    Mall::Types::TOrderType OrderType() const { return FOrderType; }
    void SetOrderType(Mall::Types::TOrderType Value) { FOrderType = Value; }
    Sys::TDateTime Date() const { return FDate; }
    Sys::TDateTime DateOfSale() const { return FDateOfSale; }
    void SetDateOfSale(Sys::TDateTime Value) { FDateOfSale = Value; }
    const QString &Number() const { return FNumber; }
    const QString &CustomerName() const { return FCustomerName; }
    const QString &CustomerYomi() const { return FCustomerYomi; }
    const QString &CustomerPost() const { return FCustomerPost; }
    const QString &CustomerAddress() const { return FCustomerAddress; }
    const QString &CustomerTel() const { return FCustomerTel; }
    const QString &CustomerEmailAddress() const { return FCustomerEmailAddress; }
    const QString &PaymentMethod() const { return FPaymentMethod; }
    const QString &PointMethod() const { return FPointMethod; }
    const QString &DeliveryMethod() const { return FDeliveryMethod; }
    const QString &DeliveryDate() const { return FDeliveryDate; }
    const QString &Remarks() const { return FRemarks; }
    const QString &ShopName() const { return FShopName; }
    int Subtotal() const { return FSubtotal; }
    int Tax() const { return FTax; }
    int ShippingCost() const { return FShippingCost; }
    int DeliveryCost() const { return FDeliveryCost; }
    int PointUse() const { return FPointUse; }
    int Total() const { return FTotal; }
    // The order amount before the points used are deducted (kept within the integer range).
    int Amount() const { return GetAmount(); }
    int GetAmount() const;
    const TRakutenOrderCustomers &OrderCustomers() const { return FOrderCustomers; }
    void AddOrderCustomer(std::unique_ptr<TRakutenOrderCustomer> Customer) { FOrderCustomers.Add(std::move(Customer)); }
    void AddOrderCustomer(TRakutenOrderCustomer &&Customer) { FOrderCustomers.Add(std::move(Customer)); }
    void SetOrderCustomers(TRakutenOrderCustomers &&Customers) { FOrderCustomers = std::move(Customers); }

    // The address cut behind the first prefecture suffix found (県, 都, 府, 道 in that order);
    // "---" when there is none.
    static QString GetPref(const QString &Address);
    QString Pref() const { return GetPref(FCustomerAddress); }
    // The characters before the first "-" of the number; empty when it has none.
    static QString GetShopCode(const QString &Number);
    QString ShopCode() const { return GetShopCode(FNumber); }
    QString ServiceName() const;

    // ---- parser ----

    // Texts of the same mail that another reader made already (the order parser's order): a text
    // the parser reads that equals a known one of its kind shares that string instead of a copy.
    // The strings are not owned and must outlive the parse.
    class TKnownTexts
    {
    public:
        enum TKind {
            ktNumber,
            ktName,
            ktYomi,
            ktPost,
            ktAddress,
            ktTel,
            ktRemarks,
            ktReceiverName,
            ktReceiverYomi,
            ktReceiverPost,
            ktReceiverAddress,
            ktReceiverTel,
            ktCount
        };

        // The orderer's and recipients' texts of a marketplace order; none for another order.
        static TKnownTexts Of(const OrderItem::TOrderItem &Order);
        // An empty text is not kept.
        void Add(TKind Kind, const QString &Text);
        // The first known text of the kind equal to Text, else Text's copy (an empty Text is always
        // copied, so that an empty text stays as the view makes it).
        QString Text(TKind Kind, QStringView Text) const;

    private:
        QVarLengthArray<const QString *, 2> FTexts[ktCount];
    };

    // The output of the header readers.
    struct THeaderValues
    {
        QString Number;
        Sys::TDateTime Date;
        Sys::TDateTime DateOfSale;
        QString CustomerName;
        QString CustomerYomi;
        QString CustomerPost;
        QString CustomerAddress;
        QString CustomerTel;
        QString PaymentMethod;
        QString PointMethod;
        QString DeliveryMethod;
        QString DeliveryDate;
        QString Remarks;
        QString ShopName;
        // While reading: texts to share, when given.
        const TKnownTexts *Known = nullptr;
    };

    // A record of the header values read, taken over.
    TRakutenOrderMail(THeaderValues &&Values, const QString &CustomerEmailAddress, int Subtotal, int Tax,
                      int ShippingCost, int DeliveryCost, int PointUse, int Total);

    struct TPrice
    {
        int Price = 0;
        int Quantity = 0;
        int Total = 0;
    };

    // Header readers: the index of the last line read, -1 for an empty body, -2 for a failure.
    static constexpr qsizetype HEADER_EMPTY = -1;
    static constexpr qsizetype HEADER_FAILED = -2;

    // Reads a saved mail file: its kind from the subject, the address parts of its To: list joined
    // with ", ", its decoded body lines. Null for a mail that is not an order, cancellation or
    // reservation, or is incomplete. Raises EFOpenError when the file cannot be read.
    static std::unique_ptr<TRakutenOrderMail> ParseMail(const QString &FileName);
    // The same from a parsed mail; equal texts of Known, when given, are shared.
    static std::unique_ptr<TRakutenOrderMail> ParseMail(const TMail &Mail, const TKnownTexts *Known = nullptr);
    // The same from the parts of a mail; ToText is the To: address text as given in the header.
    static std::unique_ptr<TRakutenOrderMail> ParseMail(const QString &Subject, const QString &ToText,
                                                        const QStringList &BodyLines);
    // The body parser. Never raises on malformed input: missing lines read as empty.
    static std::unique_ptr<TRakutenOrderMail> ParseMail(const QString &ToText, const QStringList &BodyLines,
                                                        Mall::Types::TOrderType Kind);
    // The kind whose subject equals Subject exactly; -1 for any other.
    static int GetOrderTypeFromSubject(const QString &Subject);

    static qsizetype ParseMailHeaderRakuten(const QStringList &Lines, THeaderValues &Values);
    static qsizetype ParseMailHeaderRakutenCancel(const QStringList &Lines, THeaderValues &Values);
    static qsizetype ParseMailheaderRakutenSubscription(const QStringList &Lines, THeaderValues &Values);

    static std::vector<std::unique_ptr<TRakutenOrderCustomer>> ParseCustomerLines(const QStringList &Lines,
                                                                                  Mall::Types::TOrderType Kind);
    static std::unique_ptr<TRakutenOrderCustomer> ParseCustomerLine(const QStringList &Lines,
                                                                    Mall::Types::TOrderType Kind);
    static std::unique_ptr<TRakutenOrderItem> ParseOrderItem(const QStringList &Lines, Mall::Types::TOrderType Kind);
    static std::unique_ptr<TRakutenOrderItemChoice> ParseOrderItemChoice(const QString &Line);
    static TPrice ParseOrderItemPrice(const QString &Line, Mall::Types::TOrderType Kind);
    static std::unique_ptr<TRakutenOrderItemWrapping> ParseWrappingItemLine(const QString &Line1, const QString &Line2);
    static bool ParseFooter(const QString &Line, const QString &Key, int &Value);
    static int ParseAmount(const QString &Key, const QString &YenMark, const QString &Line);
    static bool ParseTaxShippingCost(const QString &Line, int &Tax, int &ShippingCost);
    static std::unique_ptr<TRakutenOrderMail> ParseMobileCancelMail(const QString &ToText, const QStringList &Lines);

    static QString GetKeyAfterValue(const QString &Label, const QString &Line);
    // From Index on, the lines up to the first that begins with a stop label (or the end), each
    // followed by CR LF; Index is left on the last line collected (the line before the stop).
    static QString GetKeyAfterLines(const QStringList &Lines, const QStringList &StopLabels, bool Trim,
                                    qsizetype &Index);
    static bool IsPostAddressLine(const QString &Line);
    static void GetAddressValue(const QString &Line, QString &Post, QString &Address);
    static void ParseCustomerName(const QString &Text, QString &Name, QString &Yomi);
    static bool ParseDate(const QString &Text, Sys::TDateTime &Date);
    static QString RemoveComma(const QString &Text);
    static QString SplitText(const QString &Text, const QString &Start, const QString &Last);

private:
    Mall::Types::TOrderType FOrderType = Mall::Types::TOrderType::mtRakuten;
    Sys::TDateTime FDate;
    Sys::TDateTime FDateOfSale;
    QString FNumber;
    QString FCustomerName;
    QString FCustomerYomi;
    QString FCustomerPost;
    QString FCustomerAddress;
    QString FCustomerTel;
    QString FCustomerEmailAddress;
    QString FPaymentMethod;
    QString FPointMethod;
    QString FDeliveryMethod;
    QString FDeliveryDate;
    QString FRemarks;
    QString FShopName;
    int FSubtotal = 0;
    int FTax = 0;
    int FShippingCost = 0;
    int FDeliveryCost = 0;
    int FPointUse = 0;
    int FTotal = 0;
    TRakutenOrderCustomers FOrderCustomers;
};

} // namespace Mall::Rakuten
