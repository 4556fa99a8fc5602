#pragma once
// Helpers of the page and feed tests.

#include "tests/common/QtPrinters.h"

#include <QString>

#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderList.h"
#include "quillane/orders/Product.h"
#include "quillane/orders/ProductItem.h"
#include "shared/DateTime.h"

#include <memory>
#include <utility>
#include <vector>

namespace PublishTest {

// All time parts default to 0, so At(2013, 5, 1) is midnight of that day.
inline Sys::TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return Sys::TDateTime::EncodeDateTime(year, month, day, hour, minute, second);
}

// A marketplace product line: name, unit price, quantity, line total.
struct Line
{
    QString name;
    // With the defaults, a Line costs 1,000 and counts once.
    int price = 1000;
    int quantity = 1;
};

inline std::unique_ptr<OrderItem::TOrderItem> RakutenOrder(Sys::TDateTime date, const QString &number,
                                                           const QString &address, int amount,
                                                           const std::vector<Line> &lines)
{
    // The line total passed for each Line is price × quantity, for example 1000 × 3 = 3000. The
    // item's other texts are all null QStrings, and it has no choices or wrappings.
    std::vector<std::unique_ptr<OrderItem::TRakutenProductItem>> items;
    for (const Line &line : lines)
        items.push_back(std::make_unique<OrderItem::TRakutenProductItem>(
            line.name, line.price, line.quantity, line.price * line.quantity, OrderItem::TItemChoices(), QString(),
            QString(), QString(), QString(), QString(), QString(), QString(), OrderItem::TRakutenWrappingItemList()));
    // The order's amount is stored as given and is not summed from the lines.
    return std::make_unique<OrderItem::TRakutenOrderItem>(date, number, address, amount,
                                                          OrderItem::TRakutenProductItemList(std::move(items)));
}

inline std::unique_ptr<OrderItem::TOrderItem> YahooOrder(Sys::TDateTime date, const QString &number,
                                                         const QString &address, int amount, const QStringList &lines)
{
    // Yahoo and group-buy orders carry product names only, with no prices.
    return std::make_unique<OrderItem::TYahooOrderItem>(date, number, address, amount,
                                                        OrderItem::TProductItemList(lines));
}

inline std::unique_ptr<OrderItem::TOrderItem> GroupBuyOrder(Sys::TDateTime date, const QString &number,
                                                            const QString &address, int amount,
                                                            const QStringList &lines)
{
    return std::make_unique<OrderItem::TGroupBuyOrderItem>(date, number, address, amount,
                                                           OrderItem::TProductItemList(lines));
}

// Adds the orders (the list sorts them newest first).
inline void AddAll(TOrderList &list, std::vector<std::unique_ptr<OrderItem::TOrderItem>> orders)
{
    // The list takes ownership of each order, and the moved-from pointers left in the vector are
    // null.
    for (auto &order : orders)
        list.Add(std::move(order));
}

inline TProduct Product(const QString &name, const QString &url, int matchType = TProduct::MATCH_EXACT,
                        const QString &image = QString())
{
    // The match type defaults to MATCH_EXACT and the image to a null string.
    return TProduct(name, url, matchType, image);
}

} // namespace PublishTest

#include <QXmlStreamReader>

namespace PublishTest {

// A feed read back: the channel's child elements other than items, and each item's elements,
// as (name, text) pairs in document order.
struct ParsedFeed
{
    // ok stays false until the whole document has been read without an XML error. It also stays
    // false when ParseFeed stops at a non-UTF-8 encoding, and error says why.
    bool ok = false;
    QString error;
    QString rootName;
    QString version;
    std::vector<std::pair<QString, QString>> channel;
    std::vector<std::vector<std::pair<QString, QString>>> items;

    QStringList ChannelNames() const
    {
        QStringList names;
        for (const auto &[name, text] : channel)
            names.append(name);
        return names;
    }
    QString Channel(const QString &name) const
    {
        for (const auto &[n, text] : channel)
            if (n == name)
                return text;
        return QStringLiteral("<none>");
    }
    // items.at throws std::out_of_range for an index past the last item.
    QStringList ItemNames(std::size_t i) const
    {
        QStringList names;
        for (const auto &[name, text] : items.at(i))
            names.append(name);
        return names;
    }
    QString Item(std::size_t i, const QString &name) const
    {
        for (const auto &[n, text] : items.at(i))
            if (n == name)
                return text;
        return QStringLiteral("<none>");
    }
};

inline ParsedFeed ParseFeed(const QByteArray &bytes)
{
    ParsedFeed feed;
    QXmlStreamReader xml(bytes);
    // depth counts the open start elements. inItem tells an item's children apart from other
    // elements at depth 4.
    int depth = 0;
    bool inItem = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // A declared encoding other than UTF-8, compared without regard to case, ends the parse
        // with ok false.
        if (xml.isStartDocument() && xml.documentEncoding().toString().compare("UTF-8", Qt::CaseInsensitive) != 0) {
            feed.error = QStringLiteral("encoding ") + xml.documentEncoding().toString();
            return feed;
        }
        if (xml.isStartElement()) {
            ++depth;
            const QString name = xml.name().toString();
            if (depth == 1) {
                feed.rootName = name;
                feed.version = xml.attributes().value("version").toString();
            } else if (depth == 3 && name == u"item") {
                inItem = true;
                feed.items.emplace_back();
            } else if (depth == 3) {
                // readElementText reads through the element's end tag, so no EndElement comes for
                // it and the depth has to be lowered here.
                const QString text = xml.readElementText();
                --depth;
                feed.channel.emplace_back(name, text);
            } else if (depth == 4 && inItem) {
                const QString text = xml.readElementText();
                --depth;
                feed.items.back().emplace_back(name, text);
            }
        } else if (xml.isEndElement()) {
            // Channel children are consumed by readElementText, so an end tag seen at depth 3
            // closes an item.
            if (depth == 3)
                inItem = false;
            --depth;
        }
    }
    // A document that stops early or has an error leaves ok false, with the reader's message in
    // error.
    feed.ok = !xml.hasError();
    if (!feed.ok)
        feed.error = xml.errorString();
    return feed;
}

} // namespace PublishTest
