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
#include <unordered_map>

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
    // The same with an index already made of this maker's product master.
    void UseProductIndex(std::shared_ptr<const TProductMatcher> index);

    // The format of a DATE tag without FORMAT.
    static const QString DEFAULT_DATE_FORMAT;

    // Text made safe for an HTML page, inside elements and inside quoted attribute values.
    static QString EscapeHtml(const QString &text);
    // The same, appended to `out`.
    static void AppendEscapedHtml(QString &out, QStringView text);
    // A number with thousands separators, as StringUtility::TUtility::ToCommaText writes it.
    static QString CommaNumber(qint64 value);

protected:
    // Raises EListError for an index outside the order list.
    const OrderItem::TOrderItem &Order(int orderIndex) const;
    // The order's product lines; null when it has none.
    static const OrderItem::IProductItemList *ProductsOf(const OrderItem::TOrderItem &order);
    // The product-master entry for a product name; found false and an empty entry when none fits.
    TProduct FindProduct(const QString &productName, bool &found) const;
    // A tag as the handlers read it. It counts when it is a custom tag named P in any letter case
    // with a TYPE parameter that is not empty; Type is that parameter upper-cased.
    // The TYPE values the handlers know.
    enum class TTagType {
        Other,
        Date,
        Count,
        Charset,
        ItemSize,
        Jquery,
        AnimationUpTime,
        AnimationShowTime,
        Index,
        Number,
        Address,
        Amount,
        Mall,
        ProductName,
        ProductImage,
        ProductIndex,
        ProductUrl,
        PubDate,
        Price,
        Quantity,
        Total
    };
    // The type of an upper-cased TYPE value.
    static TTagType TagTypeOf(const QString &type);
    struct TTagInfo
    {
        bool Counts = false;
        QString Type;
        TTagType Kind = TTagType::Other; // of Type
        QString Format;                  // of DATE tags: FORMAT, or DEFAULT_DATE_FORMAT when missing or empty
        QString Prefix;
        QString Suffix;
        QString Attr;
        QString Name;       // kept, so that the key's addresses stay taken while the entry lives
        QStringList Params; // the same
    };
    // The tag read once: the tags of a parsed template hand over the same name and parameter
    // list every time, so the result is kept by their addresses.
    const TTagInfo &ReadTag(PageProducer::TTag tag, const QString &tagName, const QStringList &params);
    static TTagInfo MakeTagInfo(PageProducer::TTag tag, const QString &tagName, const QStringList &params);

    // The time in the format; the last result is kept, as the lines of an order ask again.
    QString FormatDate(Sys::TDateTime time, const QString &format);

    const TOrderList *FOrders;
    const TProductList *FProducts;

private:
    std::shared_ptr<const TProductMatcher> FProductIndex;
    struct TTagKey
    {
        const void *Params;
        const void *Name;
        PageProducer::TTag Kind;
        bool operator==(const TTagKey &) const = default;
    };
    struct TTagKeyHash
    {
        std::size_t operator()(const TTagKey &key) const
        {
            return std::hash<const void *>()(key.Params) * 31 + std::hash<const void *>()(key.Name) +
                   static_cast<std::size_t>(key.Kind);
        }
    };
    std::unordered_map<TTagKey, TTagInfo, TTagKeyHash> FTags;
    TTagInfo FUncounted;
    bool FHasDate = false;
    Sys::TDateTime FDateTime;
    QString FDateFormat;
    QString FDateText;
};
