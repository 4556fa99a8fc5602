#pragma once
// Order kinds and marketplaces: names, stable integers and the kind of a mail judged by its subject.

#include <QString>

#include <cstdint>

namespace Mall::Types {

enum class TOrderType : std::uint8_t {
    mtRakuten = 0,
    mtGroupBuy = 1,
    mtYahoo = 2,
    mtRakutenMobile = 3,
    mtRakutenCancel = 4,
    mtRakutenSubscription = 5,
};

// The byte that callers pass as "no order type" default.
inline constexpr TOrderType NoOrderType = static_cast<TOrderType>(255);

enum class TMallType : std::uint8_t {
    mtRakuten = 0,
    mtYahoo = 1,
};

struct TOrderTypeUtils
{
    static const QString SUBJECT_RAKUTEN;
    static const QString SUBJECT_RAKUTEN_MOBILE;
    static const QString SUBJECT_RAKUTEN_CANCEL;
    static const QString SUBJECT_RAKUTEN_SUBSCRIPTION;

    // 0 Rakuten, 3 mobile, 4 cancellation, 2 Yahoo store order, -1 when no rule matches.
    static int GetOrderType(const QString &subject);
    static QString GetName(TOrderType type);
    static int ToInt(TOrderType type);
    static TOrderType ToOrderType(int value);
    static TOrderType ToOrderTypeDef(int value, TOrderType defaultValue);
    static QString ToString(TOrderType type);
};

struct TMallTypeUtils
{
    static QString GetName(TMallType type);
    static int ToInt(TMallType type);
    static TMallType ToMallType(int value);
    static TMallType ToMallTypeDef(int value, TMallType defaultValue);
    static QString ToString(TMallType type);
};

// Codes of the receive targets: 0 Rakuten, 1 group buy, 2 Yahoo, 3 cancellation.
TOrderType StoredCodeToOrderType(int code);
TOrderType StoredCodeToOrderTypeDef(int code, TOrderType defaultValue);

} // namespace Mall::Types
