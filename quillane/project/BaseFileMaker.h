#pragma once
// What the page maker and the feed maker share: the order list, the product master, the
// exclusion tests, the product lookup and the text helpers of the tag handlers.

#include "quillane/orders/OrderList.h"
#include "quillane/orders/Product.h"
#include "quillane/project/ProductMatcher.h"
#include "shared/DateTime.h"
#include "shared/PageProducer.h"

#include <QString>
#include <QStringList>

#include <memory>

class TBaseFileMaker
{
public:
    TBaseFileMaker(const TOrderList *orders, const TProductList *products);
    virtual ~TBaseFileMaker();

    // Number of orders; -1 without an order list.
    int GetOrderCount() const;
    // Number of product lines of the order; -1 without an order list.
    int GetProductCount(int orderIndex) const;
    // True when every product line of the order matches the list, and for an order without lines.
    bool IsExcludedOrder(const TProductList &excludeList, int orderIndex) const;
    bool IsExcludedProduct(const TProductList &excludeList, int orderIndex, int productIndex) const;

    // Indexes the product master for the lookups of the tags. Call it when the master will not
    // change any more while this maker is used; without it every lookup walks the list.
    void BuildProductIndex();

    // The format of a DATE tag without FORMAT.
    static const QString DEFAULT_DATE_FORMAT;

    // Text made safe for an HTML page, inside elements and inside quoted attribute values.
    static QString EscapeHtml(const QString &text);
    // A number with thousands separators, as StringUtility::TUtility::ToCommaText writes it.
    static QString CommaNumber(qint64 value);

protected:
    // Raises EListError for an index outside the order list.
    const OrderItem::TOrderItem &Order(int orderIndex) const;
    // The order's product lines; null when it has none.
    static const OrderItem::IProductItemList *ProductsOf(const OrderItem::TOrderItem &order);
    // The product-master entry for a product name; found false and an empty entry when none fits.
    TProduct FindProduct(const QString &productName, bool &found) const;
    // True when the tag counts: a custom tag named P in any letter case. `type` gets the upper-cased
    // TYPE parameter, which must not be empty.
    static bool TagType(PageProducer::TTag tag, const QString &tagName, const QStringList &params, QString &type);

    // The FORMAT parameter of a DATE tag, DEFAULT_DATE_FORMAT when it is missing or empty.
    static QString DateFormat(const QStringList &params);

    const TOrderList *FOrders;
    const TProductList *FProducts;

private:
    std::unique_ptr<TProductMatcher> FProductIndex;
};
