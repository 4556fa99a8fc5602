/*
 * Builds a fixed set of orders, product and exclusion lists and RSS feed settings for tests that
 * make whole pages. Fill adds five orders of three order types to a TOrderList, newest first.
 * Products and Exclusions give the lists that the page matches those orders' product names
 * against, and the single exact-match exclusion is what leaves the third order out. MakeTime is
 * later than every order date, and Feed builds the feed settings around a file name the caller
 * chooses.
 */
#pragma once
// A realistic order list for whole pages: Japanese names, characters that some page encodings
// cannot hold, a hostile product name and orders that the exclusion list leaves out.

#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderList.h"
#include "quillane/orders/Product.h"
#include "quillane/orders/ProductItem.h"
#include "quillane/project/Project.h"
#include "shared/DateTime.h"

#include <memory>
#include <vector>

namespace SampleOrders {

// Hours, minutes and seconds default to zero, so At(2013, 4, 4) is midnight of that day.
inline Sys::TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return Sys::TDateTime::EncodeDateTime(year, month, day, hour, minute, second);
}

// The time the sample page is made at.
inline Sys::TDateTime MakeTime() { return At(2013, 4, 5, 7, 0, 0); }

// Each (name, price) pair becomes one product line built from its name, the price, 1 and the price
// again, with every other field empty. The order amount is passed through as given and is not
// summed from the lines.
inline std::unique_ptr<OrderItem::TOrderItem>
Rakuten(Sys::TDateTime date, const QString &number, const QString &address, int amount,
        const std::vector<std::pair<QString, int>> &lines)
{
    std::vector<std::unique_ptr<OrderItem::TRakutenProductItem>> items;
    for (const auto &[name, price] : lines)
        items.push_back(std::make_unique<OrderItem::TRakutenProductItem>(
            name, price, 1, price, OrderItem::TItemChoices(), QString(), QString(), QString(), QString(), QString(),
            QString(), QString(), OrderItem::TRakutenWrappingItemList()));
    return std::make_unique<OrderItem::TRakutenOrderItem>(date, number, address, amount,
                                                          OrderItem::TRakutenProductItemList(std::move(items)));
}

// The hostile product name of the sample.
inline QString HostileName() { return QStringLiteral("<script>document.title='pwned'</script>名前"); }

inline void Fill(TOrderList &orders)
{
    // The two lines add up to the amount: 12000 + 800 = 12800.
    orders.Add(Rakuten(At(2013, 4, 5, 6, 7, 8), QStringLiteral("123456-20130405-0000012345"),
                       QStringLiteral("東京都千代田区千代田1-1"), 12800,
                       {{QStringLiteral("【送料無料】北海道産 いくら醤油漬け 500g"), 12000},
                        {QStringLiteral("ギフト包装"), 800}}));
    // This order type carries product names only, with no prices.
    orders.Add(std::make_unique<OrderItem::TYahooOrderItem>(
        At(2013, 4, 4, 21, 30, 0), QStringLiteral("shop-10001234"), QStringLiteral("大阪府大阪市北区梅田1-1"), 3240,
        OrderItem::TProductItemList({QStringLiteral("国産 本わさび ～静岡県産～")})));
    // Every line excluded: the order is left out of the page.
    orders.Add(Rakuten(At(2013, 4, 4, 10, 0, 0), QStringLiteral("123456-20130404-0000000077"),
                       QStringLiteral("京都府京都市"), 500, {{QStringLiteral("送料"), 500}}));
    // Unlike the order above, not every line here matches the exclusion, and the seven-digit
    // amount 1000000 tests a large total.
    orders.Add(std::make_unique<OrderItem::TGroupBuyOrderItem>(
        At(2013, 4, 3, 9, 5, 0), QStringLiteral("12-34-567890-X"), QStringLiteral("神奈川県横浜市"), 1000000,
        OrderItem::TProductItemList({QStringLiteral("①限定 髙島屋コラボ羊羹 Café ❤"), QStringLiteral("送料")})));
    // The hostile name sits beside a line holding an emoji outside the Basic Multilingual Plane,
    // Hangul, an ampersand and double quotes, so escaping is tested on one order.
    orders.Add(Rakuten(At(2013, 4, 2, 18, 45, 30), QStringLiteral("123456-20130402-0000099999"),
                       QStringLiteral("北海道札幌市"), 5400,
                       {{HostileName(), 5000}, {QStringLiteral("😀スマイル 한국 & \"引用\""), 400}}));
}

inline TProductList Products()
{
    // The first entry matches by prefix, because the first order's long product name begins with
    // it. The other two match by part of the name, and the yokan link puts an ampersand into its
    // query.
    TProductList products;
    products.push_back(TProduct(QStringLiteral("【送料無料】北海道産"), QStringLiteral("https://shop.example/item/ikura/"),
                                TProduct::MATCH_PREFIX, QStringLiteral("https://image.example/ikura.jpg")));
    products.push_back(
        TProduct(QStringLiteral("わさび"), QStringLiteral("https://shop.example/item/wasabi/"), TProduct::MATCH_PARTIAL,
                 QString()));
    products.push_back(TProduct(QStringLiteral("羊羹"), QStringLiteral("https://shop.example/item/yokan/?a=1&b=2"),
                                TProduct::MATCH_PARTIAL, QString()));
    return products;
}

inline TProductList Exclusions()
{
    TProductList exclusions;
    // The match is exact only, so the first order's name, which contains 送料 inside 【送料無料】, is not
    // excluded.
    exclusions.push_back(TProduct(QStringLiteral("送料"), QString(), TProduct::MATCH_EXACT, QString()));
    return exclusions;
}

inline TProject::TRssConfig Feed(const QString &fileName)
{
    // The arguments are the file name, the channel title, the link, the description and an empty
    // argument, followed by item templates built from <#p type=...> tags. In the body template,
    // the DATE tag carries its own format.
    return TProject::TRssConfig(
        fileName, QStringLiteral("ショップの最新注文"), QStringLiteral("https://shop.example/"),
        QStringLiteral("最新の注文状況"), QString(), QStringLiteral("<#p type=\"PRODUCT_NAME\">"),
        QStringLiteral("<#p type=\"PRODUCT_URL\">"),
        QStringLiteral("<#p type=\"DATE\" FORMAT=\"yyyy年mm月dd日 hh時nn分\">に<#p type=\"ADDRESS\">から"
                       "<#p type=\"PRODUCT_NAME\">の注文が入りました。<#p type=\"PRODUCT_IMAGE\">"),
        QStringLiteral("<#p type=\"PUB_DATE\">"));
}

} // namespace SampleOrders
