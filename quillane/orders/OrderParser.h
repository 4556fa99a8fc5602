#pragma once
// The order-mail parser frame: one parser per order type turns a mail into a new order or nothing.

#include "quillane/orders/MallTypes.h"

#include <QList>
#include <QStringList>
#include <QStringView>

#include <memory>

class TBasicMail;

namespace OrderItem {
class TOrderItem;
}

class TOrderParser
{
public:
    TOrderParser(const TOrderParser &) = delete;
    TOrderParser &operator=(const TOrderParser &) = delete;
    virtual ~TOrderParser() = default;

    // The order the mail holds, or null when it is not a complete order of the parser's kind.
    // Reads only the header map and the body lines of the mail; keeps no state between calls.
    virtual std::unique_ptr<OrderItem::TOrderItem> Parse(const TBasicMail *mail) const = 0;

    // The parser of an order type: Rakuten, group-buy or Yahoo orders; null for any other type,
    // whose mails are never parsed into orders.
    static std::unique_ptr<TOrderParser> Create(Mall::Types::TOrderType orderType);

protected:
    TOrderParser() = default;
    // The mail's body lines without NUL characters: 8bit and quoted-printable bodies may hold
    // them, and an order field holding one could not be read back from its saved record.
    static QStringList OrderTextLines(const TBasicMail &mail);

    // The same lines as views, valid while this object and the mail live: the mail's own views,
    // or views of a cleaned copy where a line holds a NUL.
    class TOrderTextViews
    {
    public:
        explicit TOrderTextViews(const TBasicMail &mail);
        TOrderTextViews(const TOrderTextViews &) = delete;
        TOrderTextViews &operator=(const TOrderTextViews &) = delete;
        const QList<QStringView> &Lines() const { return FViews; }

    private:
        QStringList FLines;
        QList<QStringView> FViews;
    };
};
