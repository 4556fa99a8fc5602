#include "quillane/orders/RakutenExportField.h"

#include "quillane/orders/OrderText.h"
#include "shared/CommaText.h"
#include "shared/Cp932Encoder.h"
#include "shared/Exceptions.h"
#include "shared/SafeFile.h"
#include "shared/SysUtils.h"
#include "shared/TextConversion.h"
#include "shared/WidenAscii.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Mall::Rakuten {

namespace {

const QString kRecordType = QStringLiteral("RecordType");
const QString kOrderMailType = QStringLiteral("OrderMailType");
const QString kOrderCustomerType = QStringLiteral("OrderCustomerType");
const QString kOrderItemType = QStringLiteral("OrderItemType");
const QString kOrderItemWrappingType = QStringLiteral("OrderItemWrappingType");
const QString kCountOrderCustomer = QStringLiteral("CountOrderCustomer");
const QString kCountOrderItem = QStringLiteral("CountOrderItem");
const QString kCountOrderItemWrapping = QStringLiteral("CountOrderItemWrapping");
const QString kCrLf = QStringLiteral("\r\n");

[[noreturn]] void BadColumn()
{
    throw EArgumentException(QStringLiteral("エクスポート項目が不正です。"));
}

template <typename Set>
QString SetToText(const Set &Members, int Last)
{
    QStringList numbers;
    for (int value = 1; value <= Last; ++value)
        if (Members.count(static_cast<typename Set::value_type>(value)))
            numbers.append(QString::number(value));
    return Sys::GetCommaText(numbers);
}

// Members read as integers with default 1; numbers that name no column are dropped.
template <typename Set>
Set TextToSet(const QString &Text, int Last)
{
    Set members;
    for (const QString &item : Sys::SetCommaText(Text)) {
        const int value = Sys::StrToIntDef(item, 1);
        if (value >= 1 && value <= Last)
            members.insert(static_cast<typename Set::value_type>(value));
    }
    return members;
}

int ReadCount(const QStringList &Lines, const QString &Key)
{
    return std::clamp(Sys::StrToIntDef(Sys::GetValue(Lines, Key), 1), 0, TRakutenExportField::MAX_COUNT);
}

QString OrderMailHeader(TRakutenExportField::TRakutenOrderMailType Value)
{
    if (Value == TRakutenExportField::omCustomerEmailAddress)
        return QStringLiteral("注文者メールアドレス(ヘッダーのTo:)");
    return TRakutenExportField::ToString(Value);
}

QString OrderItemHeader(TRakutenExportField::TRakutenOrderItemType Value)
{
    if (Value == TRakutenExportField::oiName)
        return QStringLiteral("商品名");
    if (Value == TRakutenExportField::oiNameWithoutCode)
        return QStringLiteral("商品コードを取り除いた商品名");
    return TRakutenExportField::ToString(Value);
}

QString Number(int Value)
{
    return QString::number(Value);
}

} // namespace

TRakutenExportField TRakutenExportField::New(int RecordType, const TRakutenOrderMailTypes &OrderMailType,
                                             const TRakutenOrderCustomerTypes &OrderCustomerType,
                                             const TRakutenOrderItemTypes &OrderItemType,
                                             const TRakutenOrderItemWrappingTypes &OrderItemWrappingType,
                                             int CountOrderCustomer, int CountOrderItem, int CountOrderItemWrapping)
{
    TRakutenExportField field;
    field.RecordType = RecordType;
    field.OrderMailType = OrderMailType;
    field.OrderCustomerType = OrderCustomerType;
    field.OrderItemType = OrderItemType;
    field.OrderItemWrappingType = OrderItemWrappingType;
    field.CountOrderCustomer = CountOrderCustomer;
    field.CountOrderItem = CountOrderItem;
    field.CountOrderItemWrapping = CountOrderItemWrapping;
    return field;
}

TRakutenExportField TRakutenExportField::GetDefault()
{
    TRakutenOrderMailTypes orderMail;
    for (int value = omDate; value <= omTotal; ++value)
        orderMail.insert(static_cast<TRakutenOrderMailType>(value));
    return New(rtOrderMail, orderMail, {ocName, ocYomi, ocPost, ocAddress, ocTel},
               {oiCode, oiNameWithoutCode, oiPrice, oiQuantity, oiTotal, oiAcquisitionPoint, oiItemChoices}, {}, 3, 10,
               3);
}

QString TRakutenExportField::ToSaveString() const
{
    QStringList lines;
    Sys::SetValue(lines, kRecordType, Number(RecordType));
    Sys::SetValue(lines, kOrderMailType, SetToText(OrderMailType, 21));
    Sys::SetValue(lines, kOrderCustomerType, SetToText(OrderCustomerType, 7));
    Sys::SetValue(lines, kOrderItemType, SetToText(OrderItemType, 8));
    Sys::SetValue(lines, kOrderItemWrappingType, SetToText(OrderItemWrappingType, 7));
    Sys::SetValue(lines, kCountOrderCustomer, Number(CountOrderCustomer));
    Sys::SetValue(lines, kCountOrderItem, Number(CountOrderItem));
    Sys::SetValue(lines, kCountOrderItemWrapping, Number(CountOrderItemWrapping));
    return Sys::GetCommaText(lines);
}

TRakutenExportField TRakutenExportField::LoadFromSaveString(const QString &Text)
{
    const QStringList lines = Sys::SetCommaText(Text);
    return New(Sys::StrToIntDef(Sys::GetValue(lines, kRecordType), 1),
               TextToSet<TRakutenOrderMailTypes>(Sys::GetValue(lines, kOrderMailType), omTotal),
               TextToSet<TRakutenOrderCustomerTypes>(Sys::GetValue(lines, kOrderCustomerType), ocGift),
               TextToSet<TRakutenOrderItemTypes>(Sys::GetValue(lines, kOrderItemType), oiItemChoices),
               TextToSet<TRakutenOrderItemWrappingTypes>(Sys::GetValue(lines, kOrderItemWrappingType), owTotal),
               ReadCount(lines, kCountOrderCustomer), ReadCount(lines, kCountOrderItem),
               ReadCount(lines, kCountOrderItemWrapping));
}

QString TRakutenExportField::ToString(TRecordType Value)
{
    switch (Value) {
    case rtOrderMail: return QStringLiteral("一行一注文…注文ごとに出力する");
    case rtOrderCustomer: return QStringLiteral("一行一送付先…送付先ごとに出力する");
    case rtOrderItem: return QStringLiteral("一行一商品…商品ごとに出力する");
    }
    throw EArgumentException(QStringLiteral("エクスポート種別に間違いがあります。"));
}

QString TRakutenExportField::ToString(TRakutenOrderMailType Value)
{
    switch (Value) {
    case omDate: return QStringLiteral("注文日時");
    case omNumber: return QStringLiteral("注文番号");
    case omCustomerName: return QStringLiteral("注文者名前");
    case omCustomerYomi: return QStringLiteral("注文者名前読み");
    case omCustomerPost: return QStringLiteral("注文者郵便番号");
    case omCustomerAddress: return QStringLiteral("注文者住所");
    case omCustomerTel: return QStringLiteral("注文者電話番号");
    case omCustomerEmailAddress: return QStringLiteral("注文者メールアドレス");
    case omPaymentMethod: return QStringLiteral("支払い方法");
    case omPointMethod: return QStringLiteral("ポイント利用方法");
    case omDeliveryMethod: return QStringLiteral("配送方法");
    case omDeliveryDate: return QStringLiteral("配送日時指定");
    case omRemarks: return QStringLiteral("備考");
    case omShopName: return QStringLiteral("ショップ名");
    case omAmount: return QStringLiteral("合計金額");
    case omSubtotal: return QStringLiteral("小計");
    case omTax: return QStringLiteral("消費税");
    case omShippingCost: return QStringLiteral("送料");
    case omDeliveryCost: return QStringLiteral("代引料");
    case omPointUse: return QStringLiteral("ポイント利用");
    case omTotal: return QStringLiteral("合計");
    }
    BadColumn();
}

QString TRakutenExportField::ToString(TRakutenOrderCustomerType Value)
{
    switch (Value) {
    case ocName: return QStringLiteral("送付先名前");
    case ocYomi: return QStringLiteral("送付先名前よみ");
    case ocPost: return QStringLiteral("送付先郵便番号");
    case ocAddress: return QStringLiteral("送付先住所");
    case ocTel: return QStringLiteral("送付先電話番号");
    case ocGift: return QStringLiteral("のし");
    }
    BadColumn();
}

QString TRakutenExportField::ToString(TRakutenOrderItemType Value)
{
    switch (Value) {
    case oiCode: return QStringLiteral("商品コード");
    case oiName: return QStringLiteral("商品名と商品コード");
    case oiNameWithoutCode: return QStringLiteral("商品名");
    case oiPrice: return QStringLiteral("単価");
    case oiQuantity: return QStringLiteral("個数");
    case oiTotal: return QStringLiteral("合計金額");
    case oiAcquisitionPoint: return QStringLiteral("獲得ポイント");
    case oiItemChoices: return QStringLiteral("楽天受注商品項目選択肢");
    }
    BadColumn();
}

QString TRakutenExportField::ToString(TRakutenOrderItemWrappingType Value)
{
    switch (Value) {
    case owClassification: return QStringLiteral("分類(包装紙orリボン)");
    case owName: return QStringLiteral("名称(包装紙名orリボン名)");
    case owPrice: return QStringLiteral("価格");
    case owAmount: return QStringLiteral("個数");
    case owTotal: return QStringLiteral("総計");
    }
    BadColumn();
}

bool TRakutenExportField::IsValidRecordType() const
{
    return RecordType == rtOrderMail || RecordType == rtOrderCustomer || RecordType == rtOrderItem;
}

// ---- header ----

QStringList TRakutenExportField::GetExportFieldNameOrderMail(const TRakutenOrderMailTypes &Types)
{
    QStringList names;
    for (const auto value : Types)
        names.append(OrderMailHeader(value));
    return names;
}

QStringList TRakutenExportField::GetExportFieldNameOrderCustomer(const TRakutenOrderCustomerTypes &Types)
{
    QStringList names;
    for (const auto value : Types)
        names.append(ToString(value));
    return names;
}

QStringList TRakutenExportField::GetExportFieldNameOrderItem(const TRakutenOrderItemTypes &Types)
{
    QStringList names;
    for (const auto value : Types)
        names.append(OrderItemHeader(value));
    return names;
}

QStringList TRakutenExportField::GetExportFieldNameOrderItemWrapping(const TRakutenOrderItemWrappingTypes &Types)
{
    QStringList names;
    for (const auto value : Types)
        names.append(ToString(value));
    return names;
}

int TRakutenExportField::GetExportOrderCustomerCount() const
{
    return RecordType == rtOrderMail ? CountOrderCustomer : 1;
}

int TRakutenExportField::GetExportOrderItemCount() const
{
    return RecordType == rtOrderMail || RecordType == rtOrderCustomer ? CountOrderItem : 1;
}

QStringList TRakutenExportField::GetExportFieldName() const
{
    QStringList productBlock = GetExportFieldNameOrderItem(OrderItemType);
    const QStringList wrapping = GetExportFieldNameOrderItemWrapping(OrderItemWrappingType);
    for (int k = 0; k < CountOrderItemWrapping; ++k)
        productBlock += wrapping;
    QStringList recipientBlock = GetExportFieldNameOrderCustomer(OrderCustomerType);
    for (int k = 0; k < GetExportOrderItemCount(); ++k)
        recipientBlock += productBlock;
    QStringList names = GetExportFieldNameOrderMail(OrderMailType);
    for (int k = 0; k < GetExportOrderCustomerCount(); ++k)
        names += recipientBlock;
    return names;
}

// ---- values ----

QStringList TRakutenExportField::GetExportData(const TRakutenOrderMailTypes &Types, const TRakutenOrderMail &Mail)
{
    QStringList data;
    for (const auto value : Types) {
        switch (value) {
        case omDate: data.append(Mail.Date().Format(QStringLiteral("yyyy/mm/dd hh:nn:ss"))); break;
        case omNumber: data.append(Mail.Number()); break;
        case omCustomerName: data.append(Mail.CustomerName()); break;
        case omCustomerYomi: data.append(Mail.CustomerYomi()); break;
        case omCustomerPost: data.append(Mail.CustomerPost()); break;
        case omCustomerAddress: data.append(Mail.CustomerAddress()); break;
        case omCustomerTel: data.append(Mail.CustomerTel()); break;
        case omCustomerEmailAddress: data.append(Mail.CustomerEmailAddress()); break;
        case omPaymentMethod: data.append(Mail.PaymentMethod()); break;
        case omPointMethod: data.append(Mail.PointMethod()); break;
        case omDeliveryMethod: data.append(Mail.DeliveryMethod()); break;
        case omDeliveryDate: data.append(Mail.DeliveryDate()); break;
        case omRemarks: data.append(Mail.Remarks()); break;
        case omShopName: data.append(Mail.ShopName()); break;
        case omAmount: data.append(Number(Mail.Amount())); break;
        case omSubtotal: data.append(Number(Mail.Subtotal())); break;
        case omTax: data.append(Number(Mail.Tax())); break;
        case omShippingCost: data.append(Number(Mail.ShippingCost())); break;
        case omDeliveryCost: data.append(Number(Mail.DeliveryCost())); break;
        case omPointUse: data.append(Number(Mail.PointUse())); break;
        case omTotal: data.append(Number(Mail.Total())); break;
        }
    }
    return data;
}

QStringList TRakutenExportField::GetExportData(const TRakutenOrderCustomerTypes &Types,
                                               const TRakutenOrderCustomer &Customer)
{
    QStringList data;
    for (const auto value : Types) {
        switch (value) {
        case ocName: data.append(Customer.Name()); break;
        case ocYomi: data.append(Customer.Yomi()); break;
        case ocPost: data.append(Customer.Post()); break;
        case ocAddress: data.append(Customer.Address()); break;
        case ocTel: data.append(Customer.Tel()); break;
        case ocGift: data.append(Customer.Gift()); break;
        }
    }
    return data;
}

QStringList TRakutenExportField::GetExportData(const TRakutenOrderItemTypes &Types, const TRakutenOrderItem &Item)
{
    QStringList data;
    for (const auto value : Types) {
        switch (value) {
        case oiCode: data.append(Item.Code()); break;
        case oiName: data.append(Item.Name()); break;
        case oiNameWithoutCode: data.append(Item.NameWithoutCode()); break;
        case oiPrice: data.append(Number(Item.Price())); break;
        case oiQuantity: data.append(Number(Item.Quantity())); break;
        case oiTotal: data.append(Number(Item.Total())); break;
        case oiAcquisitionPoint: data.append(Item.AcquisitionPoint()); break;
        case oiItemChoices: {
            QString choices;
            for (const auto &choice : Item.ItemChoices())
                choices += QStringLiteral("%1: %2").arg(choice.Name(), choice.Option()) + kCrLf;
            data.append(Sys::Trim(choices));
            break;
        }
        }
    }
    return data;
}

QStringList TRakutenExportField::GetExportData(const TRakutenOrderItemWrappingTypes &Types,
                                               const TRakutenOrderItemWrapping &Wrapping)
{
    QStringList data;
    for (const auto value : Types) {
        switch (value) {
        case owClassification: data.append(Wrapping.Classification()); break;
        case owName: data.append(Wrapping.Name()); break;
        case owPrice: data.append(Number(Wrapping.Price())); break;
        case owAmount: data.append(Number(Wrapping.Amount())); break;
        case owTotal: data.append(Number(Wrapping.Total())); break;
        }
    }
    return data;
}

QStringList TRakutenExportField::GetExportDataBlank(const TRakutenOrderItemTypes &Types)
{
    return QStringList(static_cast<qsizetype>(Types.size()), QString());
}

QStringList TRakutenExportField::GetExportDataBlank(const TRakutenOrderItemWrappingTypes &Types)
{
    return QStringList(static_cast<qsizetype>(Types.size()), QString());
}

void TRakutenExportField::AddOrderItemWrappingData(QStringList &Data, const TRakutenOrderItemWrappings &Wrappings) const
{
    for (int k = 0; k < CountOrderItemWrapping; ++k) {
        if (k < Wrappings.Count())
            Data += GetExportData(OrderItemWrappingType, Wrappings[k]);
        else
            Data.resize(Data.size() + qsizetype(OrderItemWrappingType.size()));
    }
}

void TRakutenExportField::AddOrderItemData(QStringList &Data, const TRakutenOrderItems &Items) const
{
    for (int k = 0; k < GetExportOrderItemCount(); ++k) {
        if (k < Items.Count()) {
            Data += GetExportData(OrderItemType, Items[k]);
            AddOrderItemWrappingData(Data, Items[k].WrappingItems());
        } else {
            // The blank cells of the item and of each of its wrappings, appended in place.
            Data.resize(Data.size() + qsizetype(OrderItemType.size()) +
                        qsizetype(std::max(CountOrderItemWrapping, 0)) * qsizetype(OrderItemWrappingType.size()));
        }
    }
}

TRakutenExportField::TRows TRakutenExportField::GetExportDataRakutenOrderMail(const TRakutenOrderMail &Mail) const
{
    QStringList row = GetExportData(OrderMailType, Mail);
    for (const auto &customer : Mail.OrderCustomers()) {
        row += GetExportData(OrderCustomerType, customer);
        AddOrderItemData(row, customer.OrderItems());
    }
    return {row};
}

TRakutenExportField::TRows TRakutenExportField::GetExportDataRakutenOrderCustomer(const TRakutenOrderMail &Mail) const
{
    TRows rows;
    const QStringList order = GetExportData(OrderMailType, Mail);
    for (const auto &customer : Mail.OrderCustomers()) {
        QStringList row = order + GetExportData(OrderCustomerType, customer);
        AddOrderItemData(row, customer.OrderItems());
        rows.append(std::move(row));
    }
    return rows;
}

TRakutenExportField::TRows TRakutenExportField::GetExportDataRakutenOrderItem(const TRakutenOrderMail &Mail) const
{
    TRows rows;
    const QStringList order = GetExportData(OrderMailType, Mail);
    for (const auto &customer : Mail.OrderCustomers()) {
        const QStringList recipient = order + GetExportData(OrderCustomerType, customer);
        for (const auto &item : customer.OrderItems()) {
            QStringList row = recipient + GetExportData(OrderItemType, item);
            AddOrderItemWrappingData(row, item.WrappingItems());
            rows.append(std::move(row));
        }
    }
    return rows;
}

TRakutenExportField::TRows TRakutenExportField::GetExportData(const TRakutenOrderMail &Mail) const
{
    switch (RecordType) {
    case rtOrderMail: return GetExportDataRakutenOrderMail(Mail);
    case rtOrderCustomer: return GetExportDataRakutenOrderCustomer(Mail);
    case rtOrderItem: return GetExportDataRakutenOrderItem(Mail);
    default: throw EArgumentException(QStringLiteral("エクスポート種別が不正です。"));
    }
}

// ---- file ----

namespace {

// Appends the comma text of one row and a line break, without a string per row.
void AppendCsvLine(QString &text, const QStringList &row)
{
    if (row.size() == 1 && row.first().isEmpty()) {
        text += u"\"\"";
    } else {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += u',';
            OrderText::AppendCommaElement(text, row[i]);
        }
    }
    text += kCrLf;
}

// A growing array of units, written through a pointer once room is made.
template <typename Unit>
class TUnitBuffer
{
public:
    TUnitBuffer() = default;
    TUnitBuffer(TUnitBuffer &&Other) noexcept
        : FUnits(std::move(Other.FUnits)), FSize(std::exchange(Other.FSize, 0)),
          FCapacity(std::exchange(Other.FCapacity, 0))
    {}
    TUnitBuffer &operator=(TUnitBuffer &&Other) noexcept
    {
        FUnits = std::move(Other.FUnits);
        FSize = std::exchange(Other.FSize, 0);
        FCapacity = std::exchange(Other.FCapacity, 0);
        return *this;
    }

    // Room for Count more units.
    Unit *Room(size_t Count)
    {
        if (FSize + Count > FCapacity)
            Reallocate(std::max(FCapacity * 2, FSize + Count + 4096));
        return FUnits.get() + FSize;
    }
    void Grow(size_t Count) { FSize += Count; }
    void Append(const Unit *Units, size_t Count)
    {
        if (Count == 0)
            return;
        std::memcpy(Room(Count), Units, Count * sizeof(Unit));
        FSize += Count;
    }
    void Append(Unit Value)
    {
        *Room(1) = Value;
        ++FSize;
    }
    size_t Size() const { return FSize; }
    const Unit *Data() const { return FUnits.get(); }
    void Clear() { FSize = 0; }
    // Room for Capacity units in all.
    void Reserve(size_t Capacity)
    {
        if (Capacity > FCapacity)
            Reallocate(Capacity);
    }
    // Drops the units from Size on.
    void Truncate(size_t Size) { FSize = std::min(FSize, Size); }

private:
    // Grows the room without filling it: only the written units are read.
    Q_NEVER_INLINE void Reallocate(size_t Capacity)
    {
        std::unique_ptr<Unit[]> units(new Unit[Capacity]);
        if (FSize > 0)
            std::memcpy(units.get(), FUnits.get(), FSize * sizeof(Unit));
        FUnits = std::move(units);
        FCapacity = Capacity;
    }

    std::unique_ptr<Unit[]> FUnits;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

// The index of the first unit from From up to ',' (a quote, a comma, a blank or a control
// character); Size when there is none.
inline size_t FirstUpToComma(const char16_t *Units, size_t From, size_t Size)
{
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi16(u',');
    const __m128i zero = _mm_setzero_si128();
    for (; From + 8 <= Size; From += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Units + From));
        // A unit up to ',' saturates to zero.
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(block, comma), zero));
        if (mask != 0)
            return From + size_t(__builtin_ctz(unsigned(mask))) / 2;
    }
#endif
    while (From < Size && Units[From] > u',')
        ++From;
    return From;
}

// The index of the first quote or NUL from From; Size when there is none.
inline size_t FirstQuoteOrNul(const char16_t *Units, size_t From, size_t Size)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i zero = _mm_setzero_si128();
    for (; From + 8 <= Size; From += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Units + From));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(block, quote), _mm_cmpeq_epi16(block, zero)));
        if (mask != 0)
            return From + size_t(__builtin_ctz(unsigned(mask))) / 2;
    }
#endif
    while (From < Size && Units[From] != u'"' && Units[From] != 0)
        ++From;
    return From;
}

// The CSV text in UTF-16, as GetCsvText gives it.
class TCsvText
{
public:
    struct TCache
    {};

    void Cell(const QString &Value, bool Comma, TCache &) { Cell(QStringView(Value), Comma); }
    // The element as OrderText::AppendCommaElement writes it.
    void Cell(QStringView Value)
    {
        const char16_t *data = Value.utf16();
        const size_t size = size_t(Value.size());
        // The first unit that asks for quotes (a quote, a comma or a blank; all up to ',').
        size_t i = 0;
        for (;;) {
            i = FirstUpToComma(data, i, size);
            if (i == size || data[i] <= u' ' || data[i] == u'"' || data[i] == u',')
                break;
            ++i;
        }
        // Quotes for a quote, a comma or a character up to the blank before the first NUL.
        if (i == size || data[i] == 0) {
            if (i < size)
                FHasNul = true;
            FUnits.Append(data, size);
            return;
        }
        // Quoted, each quote doubled: the runs between quotes and NULs copied whole.
        char16_t *out = FUnits.Room(2 * size + 2);
        char16_t *const begin = out;
        *out++ = u'"';
        size_t from = 0;
        while (from < size) {
            const size_t stop = FirstQuoteOrNul(data, from, size);
            std::memcpy(out, data + from, (stop - from) * sizeof(char16_t));
            out += stop - from;
            if (stop == size)
                break;
            *out++ = data[stop];
            if (data[stop] == u'"')
                *out++ = u'"';
            else
                FHasNul = true;
            from = stop + 1;
        }
        *out++ = u'"';
        FUnits.Grow(size_t(out - begin));
    }
    // Text already in comma form.
    void Text(QStringView Value)
    {
        FUnits.Append(Value.utf16(), size_t(Value.size()));
        if (Value.contains(QChar(0)))
            FHasNul = true;
    }
    void Number(int Value)
    {
        char digits[16];
        Ascii(digits, size_t(std::to_chars(digits, digits + sizeof(digits), Value).ptr - digits));
    }
    // A cell after a comma when Comma is set.
    void Cell(QStringView Value, bool Comma)
    {
        if (Comma)
            Ascii(',');
        Cell(Value);
    }
    void Number(int Value, bool Comma)
    {
        if (Comma)
            Ascii(',');
        Number(Value);
    }
    void Ascii(const char *Text, size_t Count)
    {
        char16_t *out = FUnits.Room(Count);
        for (size_t k = 0; k < Count; ++k)
            out[k] = char16_t(Text[k]);
        FUnits.Grow(Count);
    }
    void Ascii(char Value) { FUnits.Append(char16_t(Value)); }
    void Fill(char Value, size_t Count)
    {
        std::fill_n(FUnits.Room(Count), Count, char16_t(Value));
        FUnits.Grow(Count);
    }
    // A text of cells written before.
    void Cells(const TCsvText &Other)
    {
        FUnits.Append(Other.FUnits.Data(), Other.FUnits.Size());
        FHasNul = FHasNul || Other.FHasNul;
    }
    void Clear()
    {
        FUnits.Clear();
        FHasNul = false;
    }
    QStringView View() const { return QStringView(FUnits.Data(), qsizetype(FUnits.Size())); }
    // Whether a NUL was written.
    bool HasNul() const { return FHasNul; }

private:
    TUnitBuffer<char16_t> FUnits;
    bool FHasNul = false;
};

// The encoded bytes of cells whose texts recur from mail to mail (shared copies of one string),
// found by where the string's units are. An entry keeps a copy of its string, which keeps those
// units where they are and as they are while the entry holds it; a string without room of its own
// (a literal or raw data) is not kept. A string has four slots to be kept in; a new one takes the
// place of the oldest, and the newest is looked at first.
class TCellCache
{
public:
    // At most this many bytes are kept for a cell, a multiple of 16.
    static constexpr size_t kMaxBytes = 112;

    struct TBytes
    {
        size_t Size = 0;
        char Bytes[kMaxBytes] = {};
    };

    // The first of the string's slots.
    static size_t Set(const QString &Value)
    {
        const auto at = reinterpret_cast<quintptr>(Value.constData());
        return size_t((quint64(at) * 0x9E3779B97F4A7C15u) >> (64 - kSetBits)) * kWays;
    }
    // The bytes kept for the string; null when there are none.
    const TBytes *Find(size_t Set, const QString &Value) const
    {
        const QChar *const units = Value.constData();
        const qsizetype size = Value.size();
        for (size_t slot = Set; slot < Set + kWays; ++slot) {
            if (FKeys[slot].Units == units && FKeys[slot].Size == size)
                return &FBytes[slot];
        }
        return nullptr;
    }
    // Keeps the bytes of the string's cell.
    void Keep(size_t Set, const QString &Value, const char *Bytes, size_t Size)
    {
        if (Size > kMaxBytes || Value.capacity() == 0)
            return;
        // The slots of a set from the newest to the oldest.
        for (size_t slot = Set + kWays - 1; slot > Set; --slot) {
            FKeys[slot] = FKeys[slot - 1];
            FBytes[slot] = FBytes[slot - 1];
            FTexts[slot].swap(FTexts[slot - 1]);
        }
        const size_t slot = Set;
        FTexts[slot] = Value;
        FKeys[slot] = {FTexts[slot].constData(), FTexts[slot].size()};
        FBytes[slot].Size = Size;
        std::memcpy(FBytes[slot].Bytes, Bytes, Size);
    }

private:
    static constexpr int kSetBits = 6;
    static constexpr size_t kWays = 4;
    static constexpr size_t kSlots = kWays << kSetBits;

    struct TKey
    {
        const QChar *Units = nullptr;
        qsizetype Size = 0;
    };

    std::array<TKey, kSlots> FKeys;
    std::array<TBytes, kSlots> FBytes;
    std::array<QString, kSlots> FTexts; // the strings the keys point into
};

// The CSV text encoded straight into code page 932 as EncodeFixed encodes the whole text: unit by
// unit through the encoder's table, which keeps ASCII as it is. At a NUL or a unit the table does
// not settle alone it stops (Failed), and the file is made from the whole UTF-16 text instead.
class TCp932Text
{
public:
    TCp932Text() : FEncoder(Codec::TCp932Encoder::Get()) {}

    using TCache = TCellCache;

    // A cell after a comma when Comma is set.
    void Cell(QStringView Value, bool Comma) { Encode<true>(Value, Comma); }
    // A cell whose text recurs, its bytes taken from Cache once they are there.
    void Cell(const QString &Value, bool Comma, TCache &Cache)
    {
        if (FFailed)
            return;
        const size_t set = TCellCache::Set(Value);
        if (const TCellCache::TBytes *kept = Cache.Find(set, Value)) {
            // Sixteen bytes at a time, only the kept ones counted.
            const size_t size = kept->Size;
            char *const out = FBytes.Room(1 + TCellCache::kMaxBytes);
            *out = ',';
            for (size_t k = 0; k < size; k += 16)
                std::memcpy(out + Comma + k, kept->Bytes + k, 16);
            FBytes.Grow(Comma + size);
            return;
        }
        EncodeAndKeep(Value, Comma, Cache, set);
    }
    void Text(QStringView Value) { Encode<false>(Value, false); }
    void Number(int Value, bool Comma)
    {
        static constexpr char kPairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        // The digits two at a time from the last, ending halfway through a block of 32; the
        // sixteen bytes from the first digit copied whole.
        char digits[32];
        char *const last = digits + 16;
        char *first = last;
        unsigned magnitude = Value < 0 ? 0u - unsigned(Value) : unsigned(Value);
        while (magnitude >= 100) {
            first -= 2;
            std::memcpy(first, kPairs + 2 * (magnitude % 100), 2);
            magnitude /= 100;
        }
        if (magnitude >= 10) {
            first -= 2;
            std::memcpy(first, kPairs + 2 * magnitude, 2);
        } else {
            *--first = char('0' + magnitude);
        }
        if (Value < 0)
            *--first = '-';
        char *const out = FBytes.Room(1 + 16);
        *out = ',';
        std::memcpy(out + Comma, first, 16);
        FBytes.Grow(Comma + size_t(last - first));
    }
    void Ascii(const char *Text, size_t Count) { FBytes.Append(Text, Count); }
    void Ascii(char Value) { FBytes.Append(Value); }
    void Fill(char Value, size_t Count)
    {
        // Eight at a time, up to seven past the count (the room has them).
        char *out = FBytes.Room(Count + 8);
        char block[8];
        std::memset(block, Value, sizeof(block));
        for (size_t k = 0; k < Count; k += 8)
            std::memcpy(out + k, block, sizeof(block));
        FBytes.Grow(Count);
    }
    void Cells(const TCp932Text &Other)
    {
        FBytes.Append(Other.FBytes.Data(), Other.FBytes.Size());
        FFailed = FFailed || Other.FFailed;
    }
    void Clear()
    {
        FBytes.Clear();
        FFailed = false;
    }
    bool Failed() const { return FFailed; }
    // Drops the bytes from Size on, and a failure with them.
    void Truncate(size_t Size)
    {
        FBytes.Truncate(Size);
        FFailed = false;
    }
    // Bytes already encoded.
    void Bytes(const QByteArray &Encoded) { FBytes.Append(Encoded.constData(), size_t(Encoded.size())); }
    // Hands the bytes written over and starts anew with room for Capacity bytes, so that a long
    // text is kept in blocks, none of them copied as the text grows.
    TUnitBuffer<char> TakeBytes(size_t Capacity)
    {
        TUnitBuffer<char> bytes = std::move(FBytes);
        FBytes.Reserve(Capacity);
        return bytes;
    }
    const char *Data() const { return FBytes.Data(); }
    size_t Size() const { return FBytes.Size(); }

private:
    // A cell not found in Cache, encoded and kept there.
    Q_NEVER_INLINE void EncodeAndKeep(const QString &Value, bool Comma, TCache &Cache, size_t Set)
    {
        const size_t from = FBytes.Size() + Comma;
        Encode<true>(Value, Comma);
        if (!FFailed)
            Cache.Keep(Set, Value, FBytes.Data() + from, FBytes.Size() - from);
    }

    // The units encoded, a comma first when Comma is set; with Quote as a comma element
    // (AppendCommaElement), quoted once a quote, a comma or a blank is met.
    template <bool Quote>
    Q_NEVER_INLINE void Encode(QStringView Value, bool Comma)
    {
        if (FFailed)
            return;
        const char16_t *s = Value.utf16();
        const char16_t *const end = s + Value.size();
        // A comma; two bytes a unit at most, a doubled quote included; two quotes; eight bytes
        // past the end for the runs of ASCII written eight at a time.
        char *const start = FBytes.Room(2 * size_t(Value.size()) + 1 + 2 + 8);
        *start = ',';
        char *const begin = start + Comma;
        char *out = begin;
        bool quoted = false;
        while (s < end) {
            char16_t unit = *s;
            if (unit >= 0x80) {
                s = FEncoder.PutFixedRun(s, end, out);
                if (s != end && *s >= 0x80) {
                    FFailed = true;
                    return;
                }
                continue;
            }
            if (unit > u',') {
                // A run of units from '-' to U+007F: eight at a time while eight are left; then,
                // when fewer are left and the run has eight up to the end, the last eight again,
                // those of them that are written already written once more; otherwise one at a
                // time.
                const char16_t *const run = s;
                char *const runOut = out;
                s = Codec::NarrowAscii<u'-'>(s, end, out);
                if (s == end || (unit = *s) <= u',' || unit >= 0x80)
                    continue;
                if (end - s < 8 && end - run >= 8) {
                    const char16_t *const last = end - 8;
                    out = runOut + (last - run);
                    s = Codec::NarrowAscii<u'-'>(last, end, out);
                    continue;
                }
                do {
                    *out++ = char(unit);
                } while (++s != end && (unit = *s) > u',' && unit < 0x80);
                continue;
            }
            ++s;
            if (unit <= u' ' || unit == u'"' || unit == u',') {
                if (unit == 0) {
                    FFailed = true;
                    return;
                }
                if (Quote && !quoted) {
                    // Nothing before needed quotes: those bytes move on by the opening quote,
                    // eight at once when there are no more (the room has them).
                    const size_t moved = size_t(out - begin);
                    if (moved <= 8) {
                        char block[8];
                        std::memcpy(block, begin, sizeof(block));
                        std::memcpy(begin + 1, block, sizeof(block));
                    } else {
                        std::memmove(begin + 1, begin, moved);
                    }
                    *begin = '"';
                    ++out;
                    quoted = true;
                }
                if (Quote && unit == u'"')
                    *out++ = '"';
            }
            *out++ = char(unit);
        }
        if (quoted)
            *out++ = '"';
        FBytes.Grow(size_t(out - start));
    }

    const Codec::TCp932Encoder &FEncoder;
    TUnitBuffer<char> FBytes;
    bool FFailed = false;
};

// The cells of a row written straight into the text, as AppendCsvLine writes the row's list.
template <typename TText>
class TCsvRow
{
public:
    explicit TCsvRow(TText &Text) : FText(Text) {}

    void Cell(QStringView Value)
    {
        Text(Value.isEmpty(), [&](bool Comma) { FText.Cell(Value, Comma); });
    }
    // A cell whose text recurs from mail to mail.
    void Cell(const QString &Value, typename TText::TCache &Cache)
    {
        Text(Value.isEmpty(), [&](bool Comma) { FText.Cell(Value, Comma, Cache); });
    }
    void Cell(int Value)
    {
        FBlank = false;
        FText.Number(Value, FCount++ > 0);
    }
    void Blanks(qsizetype Count)
    {
        if (Count <= 0)
            return;
        FText.Fill(',', size_t(FCount > 0 ? Count : Count - 1));
        FCount += Count;
    }
    // The cells of Source, written into Text before.
    void Cells(const TText &Text, const TCsvRow &Source)
    {
        if (Source.FCount == 0)
            return;
        Comma();
        FText.Cells(Text);
        FCount += Source.FCount - 1;
        FBlank = FBlank && Source.FBlank;
    }
    // "yyyy/mm/dd hh:nn:ss" as Sys::TDateTime::Format writes it, quoted for its blank. The cell
    // of the last date met on the thread is kept: the import writes each mail's date into each
    // file in turn.
    void Date(Sys::TDateTime Value)
    {
        struct TLast
        {
            double Value = 0;
            char Cell[96];
            size_t Size = 0;
        };
        thread_local TLast last;
        if (last.Size == 0 || std::memcmp(&last.Value, &Value.Value, sizeof(double)) != 0) {
            last.Size = 0;
            last.Size = FormatDate(Value, last.Cell);
            last.Value = Value.Value;
        }
        Comma();
        FBlank = false;
        FText.Ascii(last.Cell, last.Size);
    }
    void End()
    {
        // A row of one empty cell is written as a quoted empty text.
        if (FCount == 1 && FBlank)
            FText.Ascii("\"\"", 2);
        FText.Ascii("\r\n", 2);
    }

private:
    // Writes the date cell at buffer (96 bytes); answers its size.
    static size_t FormatDate(Sys::TDateTime Value, char *buffer)
    {
        int year, month, day, hour, minute, second, msec;
        Value.DecodeDate(year, month, day);
        Value.DecodeTime(hour, minute, second, msec);
        size_t size = 0;
        buffer[size++] = '"';
        if (year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99 && hour >= 0 &&
            hour <= 99 && minute >= 0 && minute <= 99 && second >= 0 && second <= 99) {
            // Each number fills its width.
            auto digits = [&](int Number, int Width, char After) {
                for (int k = Width - 1; k >= 0; --k) {
                    buffer[size + size_t(k)] = char('0' + Number % 10);
                    Number /= 10;
                }
                size += size_t(Width);
                buffer[size++] = After;
            };
            digits(year, 4, '/');
            digits(month, 2, '/');
            digits(day, 2, ' ');
            digits(hour, 2, ':');
            digits(minute, 2, ':');
            digits(second, 2, '"');
        } else {
            // QString::number(Number).rightJustified(Width, '0'), then the separator.
            auto padded = [&](int Number, ptrdiff_t Width, char After) {
                char digits[16];
                const auto end = std::to_chars(digits, digits + sizeof(digits), Number).ptr;
                for (ptrdiff_t k = end - digits; k < Width; ++k)
                    buffer[size++] = '0';
                for (const char *c = digits; c != end; ++c)
                    buffer[size++] = *c;
                buffer[size++] = After;
            };
            padded(year, 4, '/');
            padded(month, 2, '/');
            padded(day, 2, ' ');
            padded(hour, 2, ':');
            padded(minute, 2, ':');
            padded(second, 2, '"');
        }
        return size;
    }

    void Comma()
    {
        if (FCount++ > 0)
            FText.Ascii(',');
    }

    // A text cell: an empty one is its comma alone; Write writes any other, told whether a comma
    // goes before it.
    template <typename TWrite>
    void Text(bool Empty, TWrite Write)
    {
        const bool comma = FCount++ > 0;
        if (Empty) {
            if (comma)
                FText.Ascii(',');
            return;
        }
        FBlank = false;
        Write(comma);
    }

    TText &FText;
    qsizetype FCount = 0;
    bool FBlank = true; // no unit written
};

// The members of a column set in the order they are written.
template <typename Set>
std::vector<typename Set::value_type> Columns(const Set &Members)
{
    return std::vector<typename Set::value_type>(Members.begin(), Members.end());
}

// Writes the rows of GetExportData for one layout, its column lists read once.
template <typename TText>
class TRowWriter
{
public:
    explicit TRowWriter(const TRakutenExportField &Field)
        : FField(Field), FMailColumns(Columns(Field.OrderMailType)), FCustomerColumns(Columns(Field.OrderCustomerType)),
          FItemColumns(Columns(Field.OrderItemType)), FWrappingColumns(Columns(Field.OrderItemWrappingType)),
          FItemCount(Field.GetExportOrderItemCount())
    {}

    void AppendRows(TText &Text, const TRakutenOrderMail &Mail);

private:
    void MailCells(TCsvRow<TText> &Row, const TRakutenOrderMail &Mail) const;
    void CustomerCells(TCsvRow<TText> &Row, const TRakutenOrderCustomer &Customer) const;
    void ItemCells(TCsvRow<TText> &Row, const TRakutenOrderItem &Item);
    void WrappingCells(TCsvRow<TText> &Row, const TRakutenOrderItemWrapping &Wrapping) const;
    void Wrappings(TCsvRow<TText> &Row, const TRakutenOrderItemWrappings &Wrappings) const;
    void Items(TCsvRow<TText> &Row, const TRakutenOrderItems &Items);

    const TRakutenExportField &FField;
    std::vector<TRakutenExportField::TRakutenOrderMailType> FMailColumns;
    std::vector<TRakutenExportField::TRakutenOrderCustomerType> FCustomerColumns;
    std::vector<TRakutenExportField::TRakutenOrderItemType> FItemColumns;
    std::vector<TRakutenExportField::TRakutenOrderItemWrappingType> FWrappingColumns;
    int FItemCount;
    // The bytes of the cells whose texts the order parser shares from mail to mail.
    mutable typename TText::TCache FCache;
    TUnitBuffer<char16_t> FChoices; // the choice text of one product, its room kept
    TText FOrder;                   // an order's cells, its room kept
    TText FRecipient;               // an order's and a recipient's cells, its room kept
};

template <typename TText>
void TRowWriter<TText>::MailCells(TCsvRow<TText> &Row, const TRakutenOrderMail &Mail) const
{
    using F = TRakutenExportField;
    for (const auto value : FMailColumns) {
        switch (value) {
        case F::omDate: Row.Date(Mail.Date()); break;
        case F::omNumber: Row.Cell(Mail.Number()); break;
        case F::omCustomerName: Row.Cell(Mail.CustomerName()); break;
        case F::omCustomerYomi: Row.Cell(Mail.CustomerYomi()); break;
        case F::omCustomerPost: Row.Cell(Mail.CustomerPost()); break;
        case F::omCustomerAddress: Row.Cell(Mail.CustomerAddress()); break;
        case F::omCustomerTel: Row.Cell(Mail.CustomerTel()); break;
        case F::omCustomerEmailAddress: Row.Cell(Mail.CustomerEmailAddress()); break;
        case F::omPaymentMethod: Row.Cell(Mail.PaymentMethod(), FCache); break;
        case F::omPointMethod: Row.Cell(Mail.PointMethod(), FCache); break;
        case F::omDeliveryMethod: Row.Cell(Mail.DeliveryMethod(), FCache); break;
        case F::omDeliveryDate: Row.Cell(Mail.DeliveryDate()); break;
        case F::omRemarks: Row.Cell(Mail.Remarks()); break;
        case F::omShopName: Row.Cell(Mail.ShopName(), FCache); break;
        case F::omAmount: Row.Cell(Mail.Amount()); break;
        case F::omSubtotal: Row.Cell(Mail.Subtotal()); break;
        case F::omTax: Row.Cell(Mail.Tax()); break;
        case F::omShippingCost: Row.Cell(Mail.ShippingCost()); break;
        case F::omDeliveryCost: Row.Cell(Mail.DeliveryCost()); break;
        case F::omPointUse: Row.Cell(Mail.PointUse()); break;
        case F::omTotal: Row.Cell(Mail.Total()); break;
        }
    }
}

template <typename TText>
void TRowWriter<TText>::CustomerCells(TCsvRow<TText> &Row, const TRakutenOrderCustomer &Customer) const
{
    using F = TRakutenExportField;
    for (const auto value : FCustomerColumns) {
        switch (value) {
        case F::ocName: Row.Cell(Customer.Name()); break;
        case F::ocYomi: Row.Cell(Customer.Yomi()); break;
        case F::ocPost: Row.Cell(Customer.Post()); break;
        case F::ocAddress: Row.Cell(Customer.Address()); break;
        case F::ocTel: Row.Cell(Customer.Tel()); break;
        case F::ocGift: Row.Cell(Customer.Gift(), FCache); break;
        }
    }
}

template <typename TText>
void TRowWriter<TText>::ItemCells(TCsvRow<TText> &Row, const TRakutenOrderItem &Item)
{
    using F = TRakutenExportField;
    for (const auto value : FItemColumns) {
        switch (value) {
        case F::oiCode: Row.Cell(Item.Code(), FCache); break;
        case F::oiName: Row.Cell(Item.Name(), FCache); break;
        case F::oiNameWithoutCode: Row.Cell(Item.NameWithoutCode(), FCache); break;
        case F::oiPrice: Row.Cell(Item.Price()); break;
        case F::oiQuantity: Row.Cell(Item.Quantity()); break;
        case F::oiTotal: Row.Cell(Item.Total()); break;
        case F::oiAcquisitionPoint: Row.Cell(Item.AcquisitionPoint(), FCache); break;
        case F::oiItemChoices: {
            // "%1: %2" of name and option per choice, each followed by CR LF.
            if (Item.ItemChoices().IsEmpty()) {
                Row.Cell(QStringView());
                break;
            }
            FChoices.Clear();
            for (const auto &choice : Item.ItemChoices()) {
                const QString &name = choice.Name();
                const QString &option = choice.Option();
                char16_t *out = FChoices.Room(size_t(name.size()) + 2 + size_t(option.size()) + 2);
                std::memcpy(out, name.utf16(), size_t(name.size()) * sizeof(char16_t));
                out += name.size();
                *out++ = u':';
                *out++ = u' ';
                std::memcpy(out, option.utf16(), size_t(option.size()) * sizeof(char16_t));
                out += option.size();
                *out++ = u'\r';
                *out++ = u'\n';
                FChoices.Grow(size_t(name.size()) + 2 + size_t(option.size()) + 2);
            }
            Row.Cell(OrderText::Trimmed(QStringView(FChoices.Data(), qsizetype(FChoices.Size()))));
            break;
        }
        }
    }
}

template <typename TText>
void TRowWriter<TText>::WrappingCells(TCsvRow<TText> &Row, const TRakutenOrderItemWrapping &Wrapping) const
{
    using F = TRakutenExportField;
    for (const auto value : FWrappingColumns) {
        switch (value) {
        case F::owClassification: Row.Cell(Wrapping.Classification(), FCache); break;
        case F::owName: Row.Cell(Wrapping.Name(), FCache); break;
        case F::owPrice: Row.Cell(Wrapping.Price()); break;
        case F::owAmount: Row.Cell(Wrapping.Amount()); break;
        case F::owTotal: Row.Cell(Wrapping.Total()); break;
        }
    }
}

template <typename TText>
void TRowWriter<TText>::Wrappings(TCsvRow<TText> &Row, const TRakutenOrderItemWrappings &List) const
{
    if (FWrappingColumns.empty())
        return;
    const qsizetype places = FField.CountOrderItemWrapping;
    const qsizetype count = std::min(places, qsizetype(List.Count()));
    for (qsizetype k = 0; k < count; ++k)
        WrappingCells(Row, List[k]);
    // The slots left, their blank cells at once.
    if (count < places)
        Row.Blanks((places - count) * qsizetype(FWrappingColumns.size()));
}

template <typename TText>
void TRowWriter<TText>::Items(TCsvRow<TText> &Row, const TRakutenOrderItems &List)
{
    const qsizetype count = std::min(qsizetype(FItemCount), qsizetype(List.Count()));
    for (qsizetype k = 0; k < count; ++k) {
        ItemCells(Row, List[k]);
        Wrappings(Row, List[k].WrappingItems());
    }
    // The slots left, their blank cells at once.
    if (count < FItemCount)
        Row.Blanks((FItemCount - count) *
                   (qsizetype(FItemColumns.size()) +
                    qsizetype(std::max(FField.CountOrderItemWrapping, 0)) * qsizetype(FWrappingColumns.size())));
}

template <typename TText>
void TRowWriter<TText>::AppendRows(TText &Text, const TRakutenOrderMail &Mail)
{
    switch (FField.RecordType) {
    case TRakutenExportField::rtOrderMail: {
        TCsvRow<TText> row(Text);
        MailCells(row, Mail);
        for (const auto &customer : Mail.OrderCustomers()) {
            CustomerCells(row, customer);
            Items(row, customer.OrderItems());
        }
        row.End();
        return;
    }
    case TRakutenExportField::rtOrderCustomer:
    case TRakutenExportField::rtOrderItem: {
        // The order's cells once, copied into each row.
        FOrder.Clear();
        TCsvRow<TText> orderCells(FOrder);
        MailCells(orderCells, Mail);
        for (const auto &customer : Mail.OrderCustomers()) {
            if (FField.RecordType == TRakutenExportField::rtOrderCustomer) {
                TCsvRow<TText> row(Text);
                row.Cells(FOrder, orderCells);
                CustomerCells(row, customer);
                Items(row, customer.OrderItems());
                row.End();
                continue;
            }
            FRecipient.Clear();
            TCsvRow<TText> recipientCells(FRecipient);
            recipientCells.Cells(FOrder, orderCells);
            CustomerCells(recipientCells, customer);
            for (const auto &item : customer.OrderItems()) {
                TCsvRow<TText> row(Text);
                row.Cells(FRecipient, recipientCells);
                ItemCells(row, item);
                Wrappings(row, item.WrappingItems());
                row.End();
            }
        }
        return;
    }
    default: throw EArgumentException(QStringLiteral("エクスポート種別が不正です。"));
    }
}

} // namespace

namespace {

// The header row GetCsvText starts with.
template <typename TText>
void WriteHeader(const TRakutenExportField &Field, TText &Text)
{
    QString header;
    AppendCsvLine(header, Field.GetExportFieldName());
    Text.Text(header);
}

// The text GetCsvText gives, written into Text.
template <typename TText>
void WriteCsvText(const TRakutenExportField &Field, const TRakutenOrderMailDynArray &Mails, bool Append, TText &Text)
{
    if (!Append)
        WriteHeader(Field, Text);
    TRowWriter<TText> writer(Field);
    for (const TRakutenOrderMail *mail : Mails) {
        if (mail)
            writer.AppendRows(Text, *mail);
    }
}

} // namespace

QString TRakutenExportField::GetCsvText(const TRakutenOrderMailDynArray &Mails, bool Append) const
{
    TCsvText text;
    WriteCsvText(*this, Mails, Append, text);
    return text.View().toString();
}

void TRakutenExportField::CheckDirectory(const QString &FileName)
{
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : FileName.left(qMax<qsizetype>(slash, 1));
    if (folder.isEmpty() || FileName.contains(QChar(0)))
        throw EArgumentException(QStringLiteral("パスが不正です: \"%1\"").arg(FileName));
    if (QFileInfo(folder).isDir())
        return;
    SafeFile::MakeFolder(folder);
}

// The bytes are UnicodeToAnsi(TrimNullText(GetCsvText(...)), 932), made piece by piece: the header
// and each mail's rows are encoded while their cells are written, or, when a piece has a NUL or a
// unit the encoder's table does not settle alone, from that piece's UTF-16 text. Each piece ends
// with a line end, and the code page's conversion reads no unit across one, so the pieces give
// the bytes of the whole text.
struct TRakutenExportField::TFileRows::TState
{
    explicit TState(const TRakutenExportField &Layout, bool Append)
        : Field(Layout), Encoder(Codec::TCp932Encoder::Get()), Fast(Field), Slow(Field), Append(Append)
    {}

    // The bytes are kept in blocks of about this size.
    static constexpr size_t kBlockBytes = size_t(1) << 19;

    template <typename TWrite>
    void Piece(TWrite Write)
    {
        if (Encoded.Size() >= kBlockBytes)
            Blocks.push_back(Encoded.TakeBytes(kBlockBytes + kBlockBytes / 8));
        const size_t size = Encoded.Size();
        if (Encoder.AsciiSame()) {
            Write(Fast, Encoded);
            if (!Encoded.Failed())
                return;
            Encoded.Truncate(size);
        }
        Text.Clear();
        Write(Slow, Text);
        Encoded.Bytes(Text.HasNul() ? StringUtility::TUtility::UnicodeToAnsi(
                                          StringUtility::TUtility::TrimNullText(Text.View().toString()), 932)
                                    : Encoder.EncodeFixed(Text.View()));
    }

    const TRakutenExportField Field;
    const Codec::TCp932Encoder &Encoder;
    TRowWriter<TCp932Text> Fast;
    TRowWriter<TCsvText> Slow;
    std::vector<TUnitBuffer<char>> Blocks; // the bytes before those of Encoded
    TCp932Text Encoded;
    TCsvText Text; // the UTF-16 text of a piece that is not encoded while written
    const bool Append;
};

TRakutenExportField::TFileRows::TFileRows(const TRakutenExportField &Field, bool Append)
{
    if (!Field.IsValidRecordType())
        throw EArgumentException(QStringLiteral("エクスポート種別が不正です。"));
    FState = std::make_unique<TState>(Field, Append);
    if (!Append)
        FState->Piece([this](auto &, auto &text) { WriteHeader(FState->Field, text); });
}

TRakutenExportField::TFileRows::TFileRows(TFileRows &&) noexcept = default;
TRakutenExportField::TFileRows &TRakutenExportField::TFileRows::operator=(TFileRows &&) noexcept = default;
TRakutenExportField::TFileRows::~TFileRows() = default;

void TRakutenExportField::TFileRows::Add(const TRakutenOrderMail &Mail)
{
    FState->Piece([&Mail](auto &writer, auto &text) { writer.AppendRows(text, Mail); });
}

void TRakutenExportField::TFileRows::Save(const QString &FileName) const
{
    CheckDirectory(FileName);
    // Appending rewrites the old contents and the new rows as one new file, so that a failed write
    // leaves the old file, not half a row. A device is only written to.
    QByteArray existing;
    if (FState->Append && QFileInfo(FileName).isFile()) {
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EFOpenError(QStringLiteral("ファイル %1 を開けません。%2").arg(FileName, file.errorString()));
        existing = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw EFOpenError(QStringLiteral("ファイル %1 を開けません。%2").arg(FileName, file.errorString()));
    }
    SafeFile::TWriter file(FileName);
    bool written = file.Open() && file.Write(existing);
    for (const TUnitBuffer<char> &block : FState->Blocks)
        written = written && file.Write(block.Data(), qint64(block.Size()));
    if (!written || !file.Write(FState->Encoded.Data(), qint64(FState->Encoded.Size())) || !file.Commit())
        throw EFCreateError(file.ErrorString());
}

void TRakutenExportField::SaveToFile(const QString &FileName, const TRakutenOrderMailDynArray &Mails, bool Append) const
{
    TFileRows rows(*this, Append);
    for (const TRakutenOrderMail *mail : Mails) {
        if (mail)
            rows.Add(*mail);
    }
    rows.Save(FileName);
}

} // namespace Mall::Rakuten
