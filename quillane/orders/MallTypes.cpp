/*
 * Maps order kinds and marketplaces to display names, to identifier strings and to and from
 * integers, and classifies a mail by its subject. Conversions from int fall back to a default
 * outside the known range. The stored receive-target codes follow a numbering of their own.
 */
#include "quillane/orders/MallTypes.h"

#include <QRegularExpression>

namespace Mall::Types {

const QString TOrderTypeUtils::SUBJECT_RAKUTEN = QStringLiteral("【楽天市場】注文内容ご確認（自動配信メール）");
const QString TOrderTypeUtils::SUBJECT_RAKUTEN_MOBILE = QStringLiteral("【楽天】注文内容ご確認(携帯)");
const QString TOrderTypeUtils::SUBJECT_RAKUTEN_CANCEL = QStringLiteral("【楽天市場】ご注文のキャンセルについて");
const QString TOrderTypeUtils::SUBJECT_RAKUTEN_SUBSCRIPTION =
    QStringLiteral("【楽天市場】申込ご確認（自動配信メール）");

int TOrderTypeUtils::GetOrderType(const QString &subject)
{
    // The prefixes are checked in this order, and each returned number equals the matching
    // TOrderType value. The subscription subject is not tested here, so a mail with that subject
    // gives -1.
    if (subject.startsWith(SUBJECT_RAKUTEN))
        return 0;
    if (subject.startsWith(SUBJECT_RAKUTEN_MOBILE))
        return 3;
    if (subject.startsWith(SUBJECT_RAKUTEN_CANCEL))
        return 4;
    // Static, so the pattern is compiled once. It needs at least one character inside the brackets
    // and at least one after ご注文, e.g. "ストア「A」でのご注文B" gives 2.
    static const QRegularExpression storeOrder(QStringLiteral("ストア「.+」でのご注文.+"));
    if (storeOrder.match(subject).hasMatch())
        return 2;
    return -1;
}

QString TOrderTypeUtils::GetName(TOrderType type)
{
    switch (type) {
    case TOrderType::mtRakuten: return QStringLiteral("楽天市場");
    case TOrderType::mtGroupBuy: return QStringLiteral("楽天共同購入");
    case TOrderType::mtYahoo: return QStringLiteral("Yahoo! ショッピング");
    case TOrderType::mtRakutenMobile: return QStringLiteral("楽天市場(携帯)");
    case TOrderType::mtRakutenCancel: return QStringLiteral("楽天市場(キャンセル)");
    case TOrderType::mtRakutenSubscription: return QStringLiteral("楽天予約購入");
    }
    // Reached only for a value outside the enumerators, such as NoOrderType, which gets an empty
    // name.
    return QString();
}

int TOrderTypeUtils::ToInt(TOrderType type)
{
    const int value = static_cast<int>(type);
    // Values above 5, for example NoOrderType's 255, become 0; the underlying type is unsigned, so
    // nothing is below 0.
    return value <= 5 ? value : 0;
}

TOrderType TOrderTypeUtils::ToOrderType(int value)
{
    return ToOrderTypeDef(value, TOrderType::mtRakuten);
}

TOrderType TOrderTypeUtils::ToOrderTypeDef(int value, TOrderType defaultValue)
{
    // Unlike ToInt, a bad input gives the caller's default rather than 0.
    if (value >= 0 && value <= 5)
        return static_cast<TOrderType>(value);
    return defaultValue;
}

QString TOrderTypeUtils::ToString(TOrderType type)
{
    switch (type) {
    case TOrderType::mtRakuten: return QStringLiteral("mtRakuten");
    case TOrderType::mtGroupBuy: return QStringLiteral("mtGroupBuy");
    case TOrderType::mtYahoo: return QStringLiteral("mtYahoo");
    case TOrderType::mtRakutenMobile: return QStringLiteral("mtRakutenMobile");
    case TOrderType::mtRakutenCancel: return QStringLiteral("mtRakutenCancel");
    case TOrderType::mtRakutenSubscription: return QStringLiteral("mtRakutenSubscription");
    }
    return QString();
}

QString TMallTypeUtils::GetName(TMallType type)
{
    switch (type) {
    case TMallType::mtRakuten: return QStringLiteral("楽天市場");
    case TMallType::mtYahoo: return QStringLiteral("Yahoo!ショッピング");
    }
    return QString();
}

int TMallTypeUtils::ToInt(TMallType type)
{
    const int value = static_cast<int>(type);
    // Anything above 1 becomes 0, as for order types.
    return value <= 1 ? value : 0;
}

TMallType TMallTypeUtils::ToMallType(int value)
{
    return ToMallTypeDef(value, TMallType::mtRakuten);
}

TMallType TMallTypeUtils::ToMallTypeDef(int value, TMallType defaultValue)
{
    switch (value) {
    case 0: return TMallType::mtRakuten;
    case 1: return TMallType::mtYahoo;
    default: return defaultValue;
    }
}

QString TMallTypeUtils::ToString(TMallType type)
{
    switch (type) {
    case TMallType::mtRakuten: return QStringLiteral("mtRakuten");
    case TMallType::mtYahoo: return QStringLiteral("mtYahoo");
    }
    return QString();
}

TOrderType StoredCodeToOrderType(int code)
{
    return StoredCodeToOrderTypeDef(code, TOrderType::mtRakuten);
}

TOrderType StoredCodeToOrderTypeDef(int code, TOrderType defaultValue)
{
    // This numbering differs from TOrderType: code 3 is mtRakutenCancel (value 4), and mobile and
    // subscription have no code.
    switch (code) {
    case 0: return TOrderType::mtRakuten;
    case 1: return TOrderType::mtGroupBuy;
    case 2: return TOrderType::mtYahoo;
    case 3: return TOrderType::mtRakutenCancel;
    default: return defaultValue;
    }
}

} // namespace Mall::Types
