// Order records as comma text: writers and readers of every record form.

#include "quillane/orders/OrderItem.h"

#include "quillane/orders/OrderItemFields.h"
#include "shared/Base64.h"
#include "shared/CommaText.h"
#include "shared/Exceptions.h"
#include "shared/SysUtils.h"

#include <QStringDecoder>

#include <algorithm>

namespace OrderItem {

using Fields::At;
using Fields::IntAt;
using Mall::Types::TOrderType;
using Mall::Types::TOrderTypeUtils;

namespace {

// The date-time of six whole-number fields from index first; raises EStringListError or
// EConvertError.
Sys::TDateTime DateAt(const QStringList &fields, qsizetype first)
{
    // Seconds are whole and the millisecond part is always 0, so a date read back has no
    // milliseconds.
    return Sys::TDateTime::EncodeDateTime(IntAt(fields, first), IntAt(fields, first + 1), IntAt(fields, first + 2),
                                          IntAt(fields, first + 3), IntAt(fields, first + 4), IntAt(fields, first + 5),
                                          0);
}

// The list is taken by value; each field from index first on is decoded, and the fields before it
// (type and version) stay as they are.
QStringList DecodeFrom(QStringList fields, qsizetype first)
{
    for (qsizetype i = first; i < fields.size(); ++i)
        fields[i] = TRakutenOrderItem::DecodeBase64(fields.at(i));
    return fields;
}

// Version 1 and 3 layouts after the type and version fields are removed.
std::unique_ptr<TRakutenOrderItem> ReadRakuten(QStringList fields, bool withDeliveryCost)
{
    // A missing type or version field raises the index error instead of giving null. After both
    // are removed, index 0 is the year: 0 to 5 hold the date, 6 the number, 7 to 18 the twelve
    // texts from customer name to shop name, and 19 to 21 the subtotal, tax and shipping cost.
    if (fields.isEmpty())
        Fields::ThrowIndexError(0);
    fields.removeFirst();
    if (fields.isEmpty())
        Fields::ThrowIndexError(0);
    fields.removeFirst();

    const Sys::TDateTime date = DateAt(fields, 0);
    const QString &number = At(fields, 6);
    QString texts[12];
    for (int i = 0; i < 12; ++i)
        texts[i] = At(fields, 7 + i);
    const int subtotal = IntAt(fields, 19);
    const int tax = IntAt(fields, 20);
    const int shippingCost = IntAt(fields, 21);
    qsizetype next = 22;
    // Only version 3 has delivery cost at 22. Version 1 and 2 records get 0 for it and read point
    // use at 22 and total at 23, while version 3 reads them at 23 and 24; the product lines start
    // right after the total.
    const int deliveryCost = withDeliveryCost ? IntAt(fields, next++) : 0;
    const int pointUse = IntAt(fields, next++);
    const int total = IntAt(fields, next++);

    std::vector<std::shared_ptr<TRakutenProductItem>> lines;
    // Every field after the total is read as one product line.
    lines.reserve(size_t(std::max<qsizetype>(fields.size() - next, 0)));
    for (qsizetype i = next; i < fields.size(); ++i)
        lines.push_back(TRakutenProductItem::LoadSharedFromSaveString(fields.at(i)));

    return std::make_unique<TRakutenOrderItem>(date, number, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                                               texts[6], texts[7], texts[8], texts[9], texts[10], texts[11], subtotal,
                                               tax, shippingCost, deliveryCost, pointUse, total,
                                               TRakutenProductItemList(std::move(lines)));
}

} // namespace

// ---- writers ----

QString TOrderItem::ToSaveString() const
{
    QStringList fields;
    // The layout is type, six date fields, number, prefecture, amount, then one field per product
    // line. LoadFromSaveStringCommon reads it after the type is removed: date at 0, number at 6,
    // prefecture at 7, amount at 8 and lines from 9.
    fields.append(QString::number(TOrderTypeUtils::ToInt(FOrderType)));
    fields.append(DateFields());
    fields.append(FNumber);
    fields.append(FPref);
    fields.append(QString::number(FAmount));
    for (int i = 0; i < FProductItems->GetCount(); ++i)
        fields.append(FProductItems->GetItem(i)->ToSaveString());
    return Sys::GetCommaText(fields);
}

QString TRakutenOrderItem::ToSaveString(int version) const
{
    if (version < 1 || version > 3)
        throw EArgumentException(QString::number(version) + QStringLiteral("は不正なバージョン番号です。"));

    QStringList fields;
    fields.append(QString::number(TOrderTypeUtils::ToInt(FOrderType)));
    fields.append(QString::number(version));
    fields.append(DateFields());
    fields << FNumber << FCustomerName << FCustomerYomi << FCustomerPost << FCustomerAddress << FCustomerTel
           << FCustomerEmailAddress << FPaymentMethod << FPointMethod << FDeliveryMethod << FDeliveryDate << FRemarks
           << FShopName;
    fields << QString::number(FSubtotal) << QString::number(FTax) << QString::number(FShippingCost);
    // Versions 1 and 2 leave delivery cost out, so reloading them gives 0.
    if (version == 3)
        fields << QString::number(FDeliveryCost);
    fields << QString::number(FPointUse) << QString::number(FTotal);
    // The qualified call reaches the base list, so lines are written even when they are not
    // Rakuten lines and the override would give null.
    const IProductItemList *lines = TOrderItem::GetProductItems();
    for (int i = 0; i < lines->GetCount(); ++i)
        fields.append(lines->GetItem(i)->ToSaveString());

    // From version 2 on, every field after the type and version is encoded, including the date,
    // the amounts and the product lines; the readers of versions 2 and 3 decode from the same
    // index 2.
    if (version >= 2) {
        for (qsizetype i = 2; i < fields.size(); ++i)
            fields[i] = EncodeBase64(fields.at(i));
    }
    return Sys::GetCommaText(fields);
}

QString TRakutenMobileOrderItem::ToSaveString() const
{
    // The version field is always "1"; the mobile reader never checks it and reads only the number
    // at 2 and the email address at 3.
    return Sys::GetCommaText(
        {QString::number(TOrderTypeUtils::ToInt(FOrderType)), QStringLiteral("1"), FNumber, FCustomerEmailAddress});
}

QString TRakutenOrderItem::EncodeBase64(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QString::fromLatin1(Base64::TBase64::Encode(text.toUtf8()));
}

QString TRakutenOrderItem::DecodeBase64(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A leading U+FEFF is part of the field: QString::fromUtf8 would drop it.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return utf8.decode(Base64::TBase64::Decode(text));
}

// ---- readers ----

std::unique_ptr<TOrderItem> TOrderItem::LoadFromSaveString(const QString &text)
{
    // An empty text gives no fields, so the result is null.
    QStringList fields = Sys::SetCommaText(text);
    if (fields.isEmpty())
        return nullptr;
    // A first field that is not a number, or not a known type, selects the untyped legacy form,
    // where field 0 is the year of the date.
    const TOrderType type =
        TOrderTypeUtils::ToOrderTypeDef(Fields::IntOrMinusOne(fields.at(0)), Mall::Types::NoOrderType);
    if (type == Mall::Types::NoOrderType)
        return LoadFromLegacySaveString(fields);
    // The Rakuten and mobile readers get the list with the type field still in it; only the common
    // form drops it here.
    if (type == TOrderType::mtRakuten)
        return TRakutenOrderItem::LoadFromSaveString(fields);
    if (type == TOrderType::mtRakutenMobile)
        return TRakutenMobileOrderItem::LoadFromSaveString(fields);
    fields.removeFirst();
    return LoadFromSaveStringCommon(fields, type);
}

std::unique_ptr<TOrderItem> TOrderItem::LoadFromSaveStringCommon(const QStringList &fields, TOrderType orderType)
{
    // The first nine fields are the six date fields, the number, the prefecture and the amount;
    // with fewer the result is null, not an exception.
    if (fields.size() < 9)
        return nullptr;
    if (orderType != TOrderType::mtGroupBuy && orderType != TOrderType::mtYahoo)
        return nullptr;
    // Index and conversion errors from the date, the amount or the product lines become null here,
    // whereas the Rakuten reader lets them through.
    try {
        const Sys::TDateTime date = DateAt(fields, 0);
        const int amount = IntAt(fields, 8);
        const TProductItemList productItems(fields.mid(9));
        if (orderType == TOrderType::mtGroupBuy)
            return std::make_unique<TGroupBuyOrderItem>(date, fields.at(6), fields.at(7), amount, productItems);
        return std::make_unique<TYahooOrderItem>(date, fields.at(6), fields.at(7), amount, productItems);
    } catch (const Exception &) {
        return nullptr;
    }
}

std::unique_ptr<TRakutenOrderItem> TOrderItem::LoadFromLegacySaveString(const QStringList &fields)
{
    if (fields.size() < 9)
        return nullptr;
    try {
        const Sys::TDateTime date = DateAt(fields, 0);
        const int amount = IntAt(fields, 8);
        std::vector<std::shared_ptr<TRakutenProductItem>> lines;
        for (qsizetype i = 9; i < fields.size(); ++i) {
            // A legacy line carries only its text, as the first argument; every count is 0 and
            // every other text is empty.
            lines.push_back(std::make_shared<TRakutenProductItem>(fields.at(i), 0, 0, 0, TItemChoices(), QString(),
                                                                  QString(), QString(), QString(), QString(), QString(),
                                                                  QString(), TRakutenWrappingItemList()));
        }
        // Field 7 is passed as the customer address and the amount as both subtotal and total,
        // with tax, costs and point use set to 0.
        return std::make_unique<TRakutenOrderItem>(date, fields.at(6), QString(), QString(), QString(), fields.at(7),
                                                   QString(), QString(), QString(), QString(), QString(), QString(),
                                                   QString(), QString(), amount, 0, 0, 0, 0, amount,
                                                   TRakutenProductItemList(std::move(lines)));
    } catch (const Exception &) {
        return nullptr;
    }
}

std::unique_ptr<TRakutenOrderItem> TRakutenOrderItem::LoadFromSaveString(const QStringList &fields)
{
    // A version that is neither 2 nor 3, including one that is not a number, is read as version 1;
    // a missing version field raises the index error.
    switch (Fields::IntOrMinusOne(At(fields, 1))) {
    case 2: return LoadFromSaveString2(fields);
    case 3: return LoadFromSaveString3(fields);
    default: return LoadFromSaveString1(fields);
    }
}

std::unique_ptr<TRakutenOrderItem> TRakutenOrderItem::LoadFromSaveString1(const QStringList &fields)
{
    return ReadRakuten(fields, false);
}

std::unique_ptr<TRakutenOrderItem> TRakutenOrderItem::LoadFromSaveString2(const QStringList &fields)
{
    // Version 2 uses the version 1 layout with encoded fields, so it decodes them and hands the
    // list to the version 1 reader.
    return LoadFromSaveString1(DecodeFrom(fields, 2));
}

std::unique_ptr<TRakutenOrderItem> TRakutenOrderItem::LoadFromSaveString3(const QStringList &fields)
{
    return ReadRakuten(DecodeFrom(fields, 2), true);
}

std::unique_ptr<TRakutenMobileOrderItem> TRakutenMobileOrderItem::LoadFromSaveString(const QStringList &fields)
{
    // Only the number and the email address are read; other fields are ignored.
    if (fields.size() < 4)
        return nullptr;
    return std::make_unique<TRakutenMobileOrderItem>(fields.at(2), fields.at(3));
}

} // namespace OrderItem
