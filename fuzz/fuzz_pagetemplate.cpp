// The order page: a template of any text (its five parts cut at \x01 in the input) expanded over
// a few orders and a product master.

#include "FuzzInput.h"
#include "quillane/orders/OrderItem.h"
#include "quillane/orders/ProductItem.h"
#include "quillane/project/HtmlMaker.h"
#include "shared/Exceptions.h"

namespace {

// Builds one order with one product line per name, each line priced 1200 × 2 = 2400 with a single
// choice. The order total stays 2400 whatever the number of lines, and an empty names list gives
// an order with no lines. The address holds "<", ">" and "&".
std::unique_ptr<OrderItem::TRakutenOrderItem> Order(const QString &number, int day, const QStringList &names)
{
    std::vector<std::unique_ptr<OrderItem::TRakutenProductItem>> lines;
    for (const QString &name : names)
        lines.push_back(std::make_unique<OrderItem::TRakutenProductItem>(
            name, 1200, 2, 2400, OrderItem::TItemChoices{{"色", "赤"}}, QString(), QString(), QString(), QString(),
            QString(), QString(), QString(), OrderItem::TRakutenWrappingItemList()));
    return std::make_unique<OrderItem::TRakutenOrderItem>(Sys::TDateTime::EncodeDateTime(2026, 12, day, 10, 20, 30),
                                                          number, QStringLiteral("東京都千代田区<1>&"), 2400,
                                                          OrderItem::TRakutenProductItemList(std::move(lines)));
}

// The fixed input of every run holds two orders, the second with no product lines. It also holds
// two products: "商品A", matched exactly, and "B", matched partially, which appears inside the
// second line name of the first order.
struct TData
{
    TOrderList Orders{100};
    TProductList Products;
    TData()
    {
        Orders.Add(Order(QStringLiteral("100-20261201-00000001"), 1, {QStringLiteral("商品A"), QStringLiteral("\"B\" <i>")}));
        Orders.Add(Order(QStringLiteral("100-20261202-00000002"), 2, {}));
        Products.push_back(TProduct(QStringLiteral("商品A"), QStringLiteral("item/a.html"), TProduct::MATCH_EXACT,
                                    QStringLiteral("img/a.jpg")));
        Products.push_back(TProduct(QStringLiteral("B"), QStringLiteral("item/b.html"), TProduct::MATCH_PARTIAL, QString()));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built on the first call and kept for every later run of the fuzzer.
    static TData fixed;
    // The text is cut at U+0001; missing parts leave the later template fields empty, and parts
    // after the fifth are ignored. For example, "a\x01b" gives Header "a", OrderHeader "b" and
    // three empty fields.
    const QStringList parts = FuzzInput::Text(data, size).split(QChar(1));
    THtmlTemplate page;
    QString *const texts[] = {&page.Header, &page.OrderHeader, &page.OrderProduct, &page.OrderFooter, &page.Footer};
    for (qsizetype i = 0; i < 5; ++i)
        *texts[i] = i < parts.size() ? parts[i] : QString();
    // A fixed "now" so date tags expand the same way on every run.
    THtmlMaker maker(&page, &fixed.Orders, &fixed.Products, Sys::TDateTime::EncodeDateTime(2026, 12, 3, 4, 5, 6));
    maker.BuildProductIndex();
    try {
        QString out;
        maker.AppendHeader(out);
        for (int order = 0; order < maker.GetOrderCount(); ++order) {
            maker.AppendOrderHeader(out, order);
            for (int line = 0; line < maker.GetProductCount(order); ++line)
                maker.AppendProduct(out, order, line, line + 1);
            maker.AppendOrderFooter(out, order);
        }
        maker.AppendFooter(out);
    } catch (const Exception &) {
        // a tag parameter the maker refuses (a date format, a number)
    }
    return 0;
}
