#include "quillane/orders/RakutenOrderParser.h"

#include "quillane/mail/BasicMail.h"
#include "quillane/orders/OrderDateReader.h"
#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderText.h"
#include "quillane/orders/RecurringTexts.h"

#include "shared/SysUtils.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <tuple>

namespace {

const QString kNumber = QStringLiteral("[受注番号]");
const QString kDate = QStringLiteral("[日時]");
const QString kCustomer = QStringLiteral("[注文者]");
// Eleven blanks before the postal mark, the phone and the gift-note labels.
const QString kPost = QStringLiteral("           〒");
const QString kTel = QStringLiteral("           (TEL)");
const QString kGift = QStringLiteral("           (のし)");
const QString kPayment = QStringLiteral("[支払方法]");
const QString kPointMethod = QStringLiteral("[ポイント利用方法]");
const QString kDeliveryMethod = QStringLiteral("[配送方法]");
const QString kDeliveryDate = QStringLiteral("[配送日時指定]");
const QString kRemarks = QStringLiteral("[備考]");
const QString kShopName = QStringLiteral("[ショップ名]");
const QString kProductsStart = QStringLiteral("==========");
const QString kProductsEnd = QString(69, QLatin1Char('*'));

const QString kSubtotal = QStringLiteral("小計 ");
const QString kTax = QStringLiteral("消費税 ");
const QString kShipping = QStringLiteral("送料 ");
const QString kDeliveryCost = QStringLiteral("代引料 ");
const QString kPointUse = QStringLiteral("ポイント利用 -");
const QString kTotal = QStringLiteral("合計 ");
const QString kYen = QStringLiteral("(円)");

const QString kRecipient = QStringLiteral("[送付先]");
const QString kBlockStart = QStringLiteral("----------");
const QString kProduct = QStringLiteral("[商品]");
const QString kPriceLine = QStringLiteral("価格 ");
const QString kPrice = QStringLiteral("価格  ");
const QString kAcquisitionPoint = QStringLiteral("獲得ポイント");
const QString kWrapping = QStringLiteral("[ラッピング]");

using OrderText::Find;
using TLines = std::span<const QStringView>;

// The line at the index, empty past the end: a block cut short reads its missing lines as empty.
QStringView LineAt(TLines lines, qsizetype index)
{
    return index >= 0 && index < qsizetype(lines.size()) ? lines[size_t(index)] : QStringView();
}

QList<QStringView> ViewsOf(const QStringList &lines)
{
    QList<QStringView> views;
    views.reserve(lines.size());
    for (const QString &line : lines)
        views.append(QStringView(line));
    return views;
}

bool Contains(QStringView text, QChar c)
{
    return std::char_traits<char16_t>::find(text.utf16(), size_t(text.size()), c.unicode()) != nullptr;
}

// An optional sign and decimal digits; anything else (hexadecimal forms included) gives 0.
int ToInt(QStringView text)
{
    int value = 0;
    qsizetype digits = 0;
    for (const QChar c : text) {
        if (!OrderText::IsAsciiDigit(c) || ++digits > 9) {
            digits = 0;
            break;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    if (digits > 0)
        return value; // plain digits: the common case
    return OrderText::IsDecimalText(text) ? Sys::StrToIntDef(text.toString(), 0) : 0;
}

QString WithoutCommas(QString text)
{
    return text.remove(QLatin1Char(','));
}

// ToInt(WithoutCommas(text)).
int ToIntWithoutCommas(QStringView text)
{
    int value = 0;
    if (OrderText::ReadCommaDigits(text, value))
        return value;
    return Contains(text, u',') ? ToInt(WithoutCommas(text.toString())) : ToInt(text);
}

// The lines from index on up to the first one starting with endLabel: [first, end) and the size
// of their text with CR LF after each. index is left as KeyAfterLines says.
qsizetype LinesUpTo(TLines lines, QStringView endLabel, qsizetype &index, qsizetype &first, qsizetype &end)
{
    const qsizetype count = qsizetype(lines.size());
    first = std::max<qsizetype>(index, 0);
    qsizetype i = first;
    qsizetype size = 0;
    for (; i < count; ++i) {
        if (OrderText::StartsWith(lines[size_t(i)], endLabel))
            break;
        size += lines[size_t(i)].size() + 2;
    }
    index = i < count ? i - 1 : count;
    end = i;
    return size;
}

void JoinLines(TLines lines, qsizetype first, qsizetype end, char16_t *out)
{
    for (qsizetype k = first; k < end; ++k) {
        const QStringView line = lines[size_t(k)];
        std::char_traits<char16_t>::copy(out, line.utf16(), size_t(line.size()));
        out += line.size();
        *out++ = u'\r';
        *out++ = u'\n';
    }
}

QString KeyAfterLines(TLines lines, QStringView endLabel, qsizetype &index, bool trim)
{
    qsizetype first, end;
    const qsizetype size = LinesUpTo(lines, endLabel, index, first, end);
    if (size == 0)
        return QString();
    if (trim) {
        QVarLengthArray<char16_t, 1024> text(size);
        JoinLines(lines, first, end, text.data());
        return OrderText::Trimmed(QStringView(text.constData(), size)).toString();
    }
    QString result(size, Qt::Uninitialized);
    JoinLines(lines, first, end, reinterpret_cast<char16_t *>(result.data()));
    return result;
}

// KeyAfterLines(lines, endLabel, index, false), shared through the table.
QString SharedKeyAfterLines(TLines lines, QStringView endLabel, qsizetype &index)
{
    qsizetype first, end;
    const qsizetype size = LinesUpTo(lines, endLabel, index, first, end);
    if (size == 0)
        return QString();
    QVarLengthArray<char16_t, 256> text(size);
    JoinLines(lines, first, end, text.data());
    return OrderText::Recurring(QStringView(text.constData(), size));
}

QStringView TextBetween(QStringView line, QStringView startText, QStringView endText)
{
    const qsizetype start = Find(line, startText);
    const QStringView after = start < 0 ? line : line.sliced(start + startText.size());
    const qsizetype end = Find(after, endText);
    return end < 0 ? after : after.first(end);
}

int AmountOf(QStringView key, QStringView endMark, QStringView line)
{
    const QStringView text = OrderText::Trimmed(line.sliced(std::min(key.size(), line.size())));
    const qsizetype end = Find(text, endMark);
    return ToIntWithoutCommas(end < 0 ? QStringView() : OrderText::Trimmed(text.first(end)));
}

int FooterAmountOf(QStringView key, QStringView line);

bool FooterOf(QStringView line, QStringView key, int &value)
{
    if (!OrderText::StartsWith(line, key))
        return false;
    value = FooterAmountOf(key, line);
    return true;
}

OrderItem::TItemChoice ItemChoiceOf(QStringView line)
{
    const qsizetype colon = Find(line, u":");
    if (colon < 0)
        return {QString(), OrderText::Recurring(line)};
    return {OrderText::Recurring(line.first(colon)), OrderText::Recurring(line.sliced(colon + 1))};
}

// Reads "[0-9,]+" at data[at] followed by the mark, as ToIntWithoutCommas reads the run; at is
// left after the mark.
template <std::size_t N>
inline bool ReadAmountBefore(const char16_t *data, qsizetype size, qsizetype &at, const char16_t (&mark)[N], int &value)
{
    constexpr qsizetype markSize = qsizetype(N) - 1;
    const qsizetype start = at;
    unsigned number = 0;
    int digits = 0;
    qsizetype i = start;
    for (; i < size; ++i) {
        const unsigned digit = unsigned(data[i]) - u'0';
        if (digit <= 9) {
            if (++digits <= 9)
                number = number * 10 + digit;
        } else if (data[i] != u',') {
            break;
        }
    }
    if (i == start || size - i < markSize)
        return false;
    for (qsizetype k = 0; k < markSize; ++k) {
        if (data[i + k] != mark[k])
            return false;
    }
    value = digits > 0 && digits <= 9 ? int(number) : ToIntWithoutCommas(QStringView(data + start, i - start));
    at = i + markSize;
    return true;
}

// AmountOf(key, kYen, line) for a line starting with the key; "key n(円)" read in one pass.
int FooterAmountOf(QStringView key, QStringView line)
{
    const char16_t *const data = line.utf16();
    const qsizetype size = line.size();
    qsizetype at = key.size();
    while (at < size && data[at] <= u' ')
        ++at;
    int value = 0;
    if (ReadAmountBefore(data, size, at, u"(円)", value))
        return value;
    return AmountOf(key, kYen, line);
}

// The amounts of a line "価格  n(円) x n(個) = n(円)..." (n digits and commas); false for any other line.
bool UsualPriceOf(QStringView line, TRakutenOrderParser::TPrice &price)
{
    if (!OrderText::StartsWith(line, kPrice))
        return false;
    const char16_t *const data = line.utf16();
    const qsizetype size = line.size();
    qsizetype at = kPrice.size();
    return ReadAmountBefore(data, size, at, u"(円) x ", price.Price) &&
           ReadAmountBefore(data, size, at, u"(個) = ", price.Quantity) &&
           ReadAmountBefore(data, size, at, u"(円)", price.Total);
}

TRakutenOrderParser::TPrice PriceOf(QStringView line)
{
    // The usual form "価格  n(円) x n(個) = n(円)" from the line's start reads the same amounts as
    // the search below: each amount is the first run after its mark.
    if (TRakutenOrderParser::TPrice price; UsualPriceOf(line, price))
        return price;
    // Thousands separators are removed from the whole line first.
    char16_t buffer[256];
    QString copy;
    QStringView text = line;
    if (Contains(line, u',')) {
        if (line.size() <= qsizetype(std::size(buffer))) {
            qsizetype size = 0;
            for (const QChar c : line) {
                if (c != u',')
                    buffer[size++] = c.unicode();
            }
            text = QStringView(buffer, size);
        } else {
            copy = WithoutCommas(line.toString());
            text = copy;
        }
    }
    TRakutenOrderParser::TPrice price;
    price.Price = ToInt(TextBetween(text, kPrice, u"("));
    price.Quantity = ToInt(TextBetween(text, u" x ", u"("));
    price.Total = ToInt(TextBetween(text, u" = ", u"("));
    return price;
}

std::optional<OrderItem::TRakutenWrappingItem> WrappingOf(QStringView line1, QStringView line2)
{
    QStringView classification, name;
    if (!OrderText::MatchWrappingName(line1, classification, name))
        return std::nullopt;
    // The amounts from the line's start when they stand there, else wherever they are found first.
    TRakutenOrderParser::TPrice price;
    if (!UsualPriceOf(line2, price)) {
        QStringView amounts[3];
        if (!OrderText::MatchWrappingPrice(line2, amounts))
            return std::nullopt;
        price = {ToIntWithoutCommas(amounts[0]), ToIntWithoutCommas(amounts[1]), ToIntWithoutCommas(amounts[2])};
    }
    return OrderItem::TRakutenWrappingItem(OrderText::Recurring(classification), OrderText::Recurring(name),
                                           price.Price, price.Quantity, price.Total);
}

// TRakutenOrderParser::ParseCustomerName on a view, as views (a null view for a null text).
std::pair<QStringView, QStringView> CustomerNameViewsOf(QStringView text)
{
    static constexpr QStringView honorific = u"様";
    static constexpr QStringView readingEnd = u") 様";
    if (text.size() >= readingEnd.size() && OrderText::StartsWith(text.last(readingEnd.size()), readingEnd)) {
        qsizetype open = text.size() - 1; // -1 when none: the reading starts at 0
        while (open >= 0 && text[open] != u'(')
            --open;
        const qsizetype from = open + 1;
        const qsizetype close = Find(text, u")", from);
        return {OrderText::Trimmed(text.first(std::max<qsizetype>(open, 0))),
                OrderText::Trimmed(text.sliced(from, close - from))};
    }
    const qsizetype at = Find(text, honorific);
    return {at < 0 ? QStringView() : OrderText::Trimmed(text.first(at)), QStringView()};
}

// TRakutenOrderParser::ParseCustomerName on a view.
std::pair<QString, QString> CustomerNameOf(QStringView text)
{
    const auto [name, reading] = CustomerNameViewsOf(text);
    return {name.toString(), reading.toString()};
}

// TRakutenOrderParser::ParseCustomerPostAddress on a view, as views.
std::pair<QStringView, QStringView> CustomerPostAddressViewsOf(QStringView text)
{
    const qsizetype blank = Find(text, u" ");
    if (blank < 0)
        return {QStringView(), text};
    return {text.first(blank), text.sliced(blank + 1)};
}

// TRakutenOrderParser::ParseCustomerPostAddress on a view.
std::pair<QString, QString> CustomerPostAddressOf(QStringView text)
{
    const auto [post, address] = CustomerPostAddressViewsOf(text);
    return {post.toString(), address.toString()};
}

// ViewAfter for a line known to start with the label.
inline QStringView AfterLabel(QStringView label, QStringView line)
{
    return OrderText::Trimmed(line.sliced(label.size()));
}

// The rest of the line after the label, trimmed, when the line starts with the label; else empty.
QStringView ViewAfter(QStringView label, QStringView line)
{
    if (!OrderText::StartsWith(line, label))
        return QStringView();
    return OrderText::Trimmed(line.sliced(label.size()));
}

// The values an order mail gives for the order.
struct TOrderValues
{
    QString Number;
    Sys::TDateTime Date;
    QString CustomerName;
    QString CustomerYomi;
    QString CustomerPost;
    QString CustomerAddress;
    QString CustomerTel;
    QString CustomerEmailAddress;
    QString PaymentMethod;
    QString PointMethod;
    QString DeliveryMethod;
    QString DeliveryDate;
    QString Remarks;
    QString ShopName;
    int Subtotal = 0;
    int Tax = 0;
    int ShippingCost = 0;
    int DeliveryCost = 0;
    int PointUse = 0;
    int Total = 0;
};

using TSharedItems = std::vector<std::shared_ptr<OrderItem::TRakutenProductItem>>;

// The order of the values, which are moved into it.
std::unique_ptr<OrderItem::TOrderItem> BuildOrder(TOrderValues &v, TSharedItems items)
{
    if (v.Number.isEmpty() || items.empty())
        return nullptr;
    return std::make_unique<OrderItem::TRakutenOrderItem>(
        v.Date, std::move(v.Number), std::move(v.CustomerName), std::move(v.CustomerYomi), std::move(v.CustomerPost),
        std::move(v.CustomerAddress), std::move(v.CustomerTel), std::move(v.CustomerEmailAddress),
        std::move(v.PaymentMethod), std::move(v.PointMethod), std::move(v.DeliveryMethod), std::move(v.DeliveryDate),
        std::move(v.Remarks), std::move(v.ShopName), v.Subtotal, v.Tax, v.ShippingCost, v.DeliveryCost, v.PointUse,
        v.Total, OrderItem::TRakutenProductItemList(std::move(items)));
}

// The product line of a finished block; the block's texts are moved into it.
template <class Pointer>
Pointer TakeProductItem(TRakutenOrderParser::TItemData &data)
{
    using TItem = OrderItem::TRakutenProductItem;
    auto make = [](auto &&...args) {
        if constexpr (std::is_same_v<Pointer, std::shared_ptr<TItem>>)
            return std::make_shared<TItem>(std::forward<decltype(args)>(args)...);
        else
            return std::make_unique<TItem>(std::forward<decltype(args)>(args)...);
    };
    Pointer item =
        make(std::move(data.Name), data.Price, data.Quantity, data.Total, std::move(data.ItemChoices),
             std::move(data.AcquisitionPoint), std::move(data.ReceiverName), std::move(data.ReceiverYomi),
             std::move(data.ReceiverPost), std::move(data.ReceiverAddress), std::move(data.ReceiverTel),
             std::move(data.ReceiverGift), OrderItem::TRakutenWrappingItemList(std::move(data.WrappingItems)));
    data = TRakutenOrderParser::TItemData();
    return item;
}

// Reads a footer amount into its value; true when the line was the total.
bool ReadFooterLine(QStringView line, TOrderValues &v)
{
    int *const values[] = {&v.Subtotal, &v.Tax, &v.ShippingCost, &v.DeliveryCost, &v.PointUse, &v.Total};
    const QString *const keys[] = {&kSubtotal, &kTax, &kShipping, &kDeliveryCost, &kPointUse, &kTotal};
    if (line.isEmpty())
        return false;
    // The keys begin with different characters: only the one the line begins with can match.
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        if (keys[k]->front() == line.front())
            return FooterOf(line, *keys[k], *values[k]) && keys[k] == &kTotal;
    }
    return false;
}

// A recipient's text; equal to the orderer's, when given, it shares the orderer's string.
QString OrdererText(QStringView text, const TOrderValues *orderer, QString TOrderValues::*field)
{
    const QString *own = orderer ? &(orderer->*field) : nullptr;
    return OrderText::SharesString(text, own) ? *own : text.toString();
}

// The recipient whose label line is at i into Data; answers the line after its block.
qsizetype ReadRecipient(TLines lines, qsizetype i, const TOrderValues *orderer, TRakutenOrderParser::TItemData &data)
{
    const auto [name, reading] = CustomerNameViewsOf(AfterLabel(kRecipient, lines[size_t(i)]));
    data.ReceiverName = OrdererText(name, orderer, &TOrderValues::CustomerName);
    data.ReceiverYomi = OrdererText(reading, orderer, &TOrderValues::CustomerYomi);
    const auto [post, address] = CustomerPostAddressViewsOf(ViewAfter(kPost, LineAt(lines, i + 1)));
    data.ReceiverPost = OrdererText(post, orderer, &TOrderValues::CustomerPost);
    data.ReceiverAddress = OrdererText(address, orderer, &TOrderValues::CustomerAddress);
    data.ReceiverTel = OrdererText(ViewAfter(kTel, LineAt(lines, i + 2)), orderer, &TOrderValues::CustomerTel);
    const QStringView giftLine = LineAt(lines, i + 3);
    if (!OrderText::StartsWith(giftLine, kGift))
        return i + 3;
    data.ReceiverGift = OrderText::Recurring(AfterLabel(kGift, giftLine));
    return i + 4;
}

// The price line at Last and what follows it (acquisition points, wrappings) into Data; answers the
// last line read.
qsizetype ReadPriceAndWrappings(TLines lines, qsizetype last, TRakutenOrderParser::TItemData &data)
{
    const qsizetype count = qsizetype(lines.size());
    const TRakutenOrderParser::TPrice price = PriceOf(lines[size_t(last)]);
    data.Price = price.Price;
    data.Quantity = price.Quantity;
    data.Total = price.Total;
    if (last + 1 < count && Find(lines[size_t(last + 1)], kAcquisitionPoint) >= 0) {
        ++last;
        data.AcquisitionPoint = OrderText::Recurring(ViewAfter(kAcquisitionPoint, lines[size_t(last)]));
    }
    // A wrapping label with its two lines after it; the run of them is counted first.
    auto wrappingAt = [&](qsizetype at) {
        return at + 2 < count && lines[size_t(at)].size() == kWrapping.size() &&
               OrderText::StartsWith(lines[size_t(at)], kWrapping);
    };
    qsizetype wrappings = 0;
    while (wrappingAt(last + 1 + 3 * wrappings))
        ++wrappings;
    data.WrappingItems.reserve(size_t(wrappings));
    for (; wrappings > 0; --wrappings) {
        std::optional<OrderItem::TRakutenWrappingItem> wrapping =
            WrappingOf(lines[size_t(last + 2)], lines[size_t(last + 3)]);
        if (!wrapping)
            break;
        data.WrappingItems.push_back(std::move(*wrapping));
        last += 3;
    }
    return last;
}

// The product whose name line is at i into Data; answers the last line of its block.
qsizetype ReadProduct(TLines lines, qsizetype i, TRakutenOrderParser::TItemData &data)
{
    const qsizetype count = qsizetype(lines.size());
    data.Name = OrderText::Recurring(lines[size_t(i)]);
    // The option lines run up to the price line (or the end of the block).
    qsizetype last = i + 1;
    while (last < count && !OrderText::StartsWith(lines[size_t(last)], kPriceLine))
        ++last;
    data.ItemChoices.reserve(size_t(last - i - 1));
    for (qsizetype j = i + 1; j < last; ++j)
        data.ItemChoices.push_back(ItemChoiceOf(lines[size_t(j)]));
    if (last == count)
        return count - 1;
    return ReadPriceAndWrappings(lines, last, data);
}

// The product lines; a recipient's text equal to the orderer's, when given, shares the orderer's
// string.
template <class Pointer>
std::vector<Pointer> OrderItemsOf(TLines lines, const TOrderValues *orderer = nullptr)
{
    std::vector<Pointer> result;
    result.reserve(4); // most orders have a few lines
    bool blockStartExpected = true;
    bool productExpected = false;
    TRakutenOrderParser::TItemData data;
    const qsizetype count = qsizetype(lines.size());
    qsizetype i = 0;
    while (i < count) {
        const QStringView line = lines[size_t(i)];
        if (blockStartExpected && OrderText::StartsWith(line, kRecipient)) {
            i = ReadRecipient(lines, i, orderer, data);
            blockStartExpected = productExpected = false;
        } else if (blockStartExpected || productExpected) {
            i = ReadProduct(lines, i, data) + 1;
            result.push_back(TakeProductItem<Pointer>(data));
            blockStartExpected = productExpected = false;
        } else {
            blockStartExpected = line.size() == kBlockStart.size() && OrderText::StartsWith(line, kBlockStart);
            productExpected = line.size() == kProduct.size() && OrderText::StartsWith(line, kProduct);
            ++i;
        }
    }
    return result;
}

// The labels of the order's head (states 0 to 7 of ParseOrderMail), each read from its own line in
// this order: the state after Line, -1 for an order without a number or a readable date.
int ReadHeadLine(QStringView line, int state, TOrderValues &v)
{
    switch (state) {
    case 0:
        if (!OrderText::StartsWith(line, kNumber))
            return state;
        v.Number = AfterLabel(kNumber, line).toString();
        return v.Number.isEmpty() ? -1 : 1;
    case 1:
        if (!OrderText::StartsWith(line, kDate))
            return state;
        return OrderDateReader::TryReadDateTime(AfterLabel(kDate, line), v.Date) ? 2 : -1;
    case 2:
        if (!OrderText::StartsWith(line, kCustomer))
            return state;
        std::tie(v.CustomerName, v.CustomerYomi) = CustomerNameOf(AfterLabel(kCustomer, line));
        return 3;
    case 3:
        if (!OrderText::StartsWith(line, kPost))
            return state;
        std::tie(v.CustomerPost, v.CustomerAddress) = CustomerPostAddressOf(AfterLabel(kPost, line));
        return 4;
    case 4:
        if (!OrderText::StartsWith(line, kTel))
            return state;
        v.CustomerTel = AfterLabel(kTel, line).toString();
        return 5;
    case 5:
        if (!OrderText::StartsWith(line, kPayment))
            return state;
        v.PaymentMethod = OrderText::Recurring(AfterLabel(kPayment, line));
        return 6;
    case 6:
        if (!OrderText::StartsWith(line, kPointMethod))
            return state;
        v.PointMethod = OrderText::Recurring(AfterLabel(kPointMethod, line));
        return 7;
    default: // 7
        if (!OrderText::StartsWith(line, kDeliveryMethod))
            return state;
        v.DeliveryMethod = OrderText::Recurring(AfterLabel(kDeliveryMethod, line));
        return 8;
    }
}

} // namespace

std::unique_ptr<OrderItem::TOrderItem> TRakutenOrderParser::Parse(const TBasicMail *mail) const
{
    if (mail == nullptr)
        return nullptr;
    return ParseOrderMail(*mail);
}

std::unique_ptr<OrderItem::TOrderItem> TRakutenOrderParser::ParseOrderMail(const TBasicMail &mail)
{
    const TOrderTextViews text(mail);
    const TLines lines(text.Lines().constData(), size_t(text.Lines().size()));
    const qsizetype count = qsizetype(lines.size());
    TOrderValues v;
    v.CustomerEmailAddress = GetToAddress(mail.GetHeaderValues(QStringLiteral("TO:")));

    TSharedItems items;
    qsizetype blockStart = 0;
    int state = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView line = lines[size_t(i)];
        if (state < 8) {
            state = ReadHeadLine(line, state, v);
            if (state < 0)
                return nullptr;
            continue;
        }
        switch (state) {
        case 8:
            if (OrderText::StartsWith(line, kDeliveryDate)) {
                qsizetype index = i + 1;
                v.DeliveryDate = SharedKeyAfterLines(lines, kRemarks, index);
                i = index;
                state = 9;
                break;
            }
            // The delivery date is optional: the line may already be the remarks label.
            [[fallthrough]];
        case 9:
            if (OrderText::StartsWith(line, kRemarks)) {
                qsizetype index = i + 1;
                v.Remarks = KeyAfterLines(lines, kShopName, index, true);
                i = index;
                state = 10;
            }
            break;
        case 10:
            if (OrderText::StartsWith(line, kShopName)) {
                v.ShopName = OrderText::Recurring(AfterLabel(kShopName, line));
                state = 11;
            }
            break;
        case 11:
            if (OrderText::StartsWith(line, kProductsStart)) {
                blockStart = i + 1;
                state = 12;
            }
            break;
        case 12:
            if (OrderText::StartsWith(line, kProductsEnd)) {
                items = OrderItemsOf<std::shared_ptr<OrderItem::TRakutenProductItem>>(
                    lines.subspan(size_t(blockStart), size_t(i - blockStart)), &v);
                state = 13;
            }
            break;
        case 13:
            if (ReadFooterLine(line, v))
                state = 14;
            break;
        default: // 14: the line after the total
            return BuildOrder(v, std::move(items));
        }
    }
    // A body that ends right after the total still holds the whole order.
    if (state == 14)
        return BuildOrder(v, std::move(items));
    return nullptr;
}

QString TRakutenOrderParser::GetKeyAfterValue(const QString &label, const QString &line)
{
    if (!OrderText::StartsWith(line, label))
        return QString();
    return OrderText::TrimmedFrom(line, label.size());
}

QString TRakutenOrderParser::GetKeyAfterLines(const QStringList &lines, const QString &endLabel, qsizetype &index,
                                              bool trim)
{
    const QList<QStringView> views = ViewsOf(lines);
    return KeyAfterLines(TLines(views.constData(), size_t(views.size())), endLabel, index, trim);
}

QString TRakutenOrderParser::GetTextBetween(const QString &line, const QString &startText, const QString &endText)
{
    const qsizetype start = line.indexOf(startText);
    const QString after = start < 0 ? line : line.mid(start + startText.size());
    const qsizetype end = after.indexOf(endText);
    return end < 0 ? after : after.left(end);
}

std::pair<QString, QString> TRakutenOrderParser::ParseCustomerName(const QString &text)
{
    return CustomerNameOf(text);
}

std::pair<QString, QString> TRakutenOrderParser::ParseCustomerPostAddress(const QString &text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {QString(), text};
    return {text.left(blank), text.mid(blank + 1)};
}

bool TRakutenOrderParser::ParseDate(const QString &text, Sys::TDateTime &date)
{
    return OrderDateReader::TryReadDateTime(Sys::Trim(text), date);
}

int TRakutenOrderParser::ParseAmount(const QString &key, const QString &endMark, const QString &line)
{
    return AmountOf(key, endMark, line);
}

bool TRakutenOrderParser::ParseFooter(const QString &line, const QString &key, int &value)
{
    return FooterOf(line, key, value);
}

QString TRakutenOrderParser::GetToAddress(const QStringList &toValues)
{
    if (toValues.isEmpty())
        return QString();
    const QString &text = toValues.first();
    // A plain address (no quote, angle bracket or comment) is only trimmed.
    const char16_t *const units = QStringView(text).utf16();
    const qsizetype size = text.size();
    qsizetype plain = 0;
    while (plain < size && units[plain] != u'"' && units[plain] != u'<' && units[plain] != u'(')
        ++plain;
    if (plain == size)
        return Sys::Trim(text);
    // "Display Name" <user@example.com>: the part in angle brackets, outside quoted text.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\\') && quoted) {
            ++i;
        } else if (c == QLatin1Char('<') && !quoted) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
            return Sys::Trim(text.mid(i + 1, close < 0 ? -1 : close - i - 1));
        }
    }
    // user@example.com (Display Name): the comment is dropped.
    if (!text.contains(QLatin1Char('(')))
        return Sys::Trim(text); // no comment: unclosed ')' are kept as they stand
    QString address;
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && depth > 0)
            --depth;
        else if (depth == 0)
            address += c;
    }
    return Sys::Trim(address);
}

OrderItem::TItemChoice TRakutenOrderParser::ParseOrderItemChoice(const QString &line)
{
    return ItemChoiceOf(line);
}

TRakutenOrderParser::TPrice TRakutenOrderParser::ParseOrderItemPrice(const QString &line)
{
    return PriceOf(line);
}

std::optional<OrderItem::TRakutenWrappingItem> TRakutenOrderParser::ParseWrappingItemLine(const QString &line1,
                                                                                          const QString &line2)
{
    return WrappingOf(line1, line2);
}

TRakutenOrderParser::TProductItems TRakutenOrderParser::ParseOrderItems(const QStringList &lines)
{
    const QList<QStringView> views = ViewsOf(lines);
    return OrderItemsOf<std::unique_ptr<OrderItem::TRakutenProductItem>>(
        TLines(views.constData(), size_t(views.size())));
}
