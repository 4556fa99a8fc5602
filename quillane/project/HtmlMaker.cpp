#include "quillane/project/HtmlMaker.h"

#include "quillane/orders/MallTypes.h"
#include "quillane/orders/PageEncoding.h"

using PageProducer::TTag;

namespace {

// "<a href=\"url\" target=\"_blank\">content</a>"; the url is escaped here.
QString Link(const QString &url, const QString &content)
{
    return QLatin1String("<a href=\"") + TBaseFileMaker::EscapeHtml(url) + QLatin1String("\" target=\"_blank\">") +
           content + QLatin1String("</a>");
}

} // namespace

THtmlMaker::THtmlMaker(const THtmlTemplate *htmlTemplate, const TOrderList *orders, const TProductList *products,
                       Sys::TDateTime makeTime)
    : TBaseFileMaker(orders, products), FTemplate(htmlTemplate), FMakeTime(makeTime)
{
}

THtmlMaker::~THtmlMaker() = default;

const PageProducer::TParsedTemplate &THtmlMaker::Parsed(TPart part, const QString &text)
{
    TParsedPart &slot = FParts[part];
    if (!slot.Valid || slot.Text != text) {
        slot.Text = text;
        slot.Parsed = PageProducer::TParsedTemplate(text);
        slot.Valid = true;
    }
    return slot.Parsed;
}

QString THtmlMaker::MakeHeader()
{
    return Parsed(ptHeader, FTemplate->Header).Content([this](TTag tag, const QString &name, const QStringList &params) {
        return OnPageTag(tag, name, params);
    });
}

QString THtmlMaker::MakeOrderHeader(int orderIndex)
{
    FOrderIndex = orderIndex;
    return Parsed(ptOrderHeader, FTemplate->OrderHeader)
        .Content([this](TTag tag, const QString &name, const QStringList &params) {
            return OnOrderTag(tag, name, params);
        });
}

QString THtmlMaker::MakeProduct(int orderIndex, int productIndex, int displayIndex)
{
    FOrderIndex = orderIndex;
    FProductIndex = productIndex;
    FDisplayIndex = displayIndex;
    FLookedUp = false;
    return Parsed(ptOrderProduct, FTemplate->OrderProduct)
        .Content([this](TTag tag, const QString &name, const QStringList &params) {
            return OnProductTag(tag, name, params);
        });
}

QString THtmlMaker::MakeOrderFooter(int orderIndex)
{
    FOrderIndex = orderIndex;
    return Parsed(ptOrderFooter, FTemplate->OrderFooter)
        .Content([this](TTag tag, const QString &name, const QStringList &params) {
            return OnOrderTag(tag, name, params);
        });
}

QString THtmlMaker::MakeFooter()
{
    return Parsed(ptFooter, FTemplate->Footer).Content([this](TTag tag, const QString &name, const QStringList &params) {
        return OnPageTag(tag, name, params);
    });
}

QString THtmlMaker::OnPageTag(TTag tag, const QString &tagName, const QStringList &params)
{
    const TTagInfo &info = ReadTag(tag, tagName, params);
    if (!info.Counts)
        return QString();
    const QString &type = info.Type;
    if (type == u"DATE") {
        return FormatDate(FMakeTime, info.Format);
    }
    if (type == u"COUNT")
        return QString::number(GetOrderCount());
    if (type == u"CHARSET")
        return Project::TPageEncoding::GetEncodingName(FTemplate->Charset);
    if (type == u"ITEM_SIZE")
        return QString::number(FTemplate->ItemVisibleSize);
    if (type == u"JQUERY")
        return QStringLiteral("jquery.min.js");
    if (type == u"ANIMATION_UP_TIME")
        return QString::number(FTemplate->AnimationUpTime);
    if (type == u"ANIMATION_SHOW_TIME")
        return QString::number(FTemplate->AnimationShowTime);
    return QString();
}

bool THtmlMaker::ReplaceOrderTag(const QString &type, const QStringList &params, QString &output)
{
    return ReplaceOrderTagOf(type, MakeTagInfo(PageProducer::TTag::tgCustom, QStringLiteral("P"), params), output);
}

bool THtmlMaker::ReplaceOrderTagOf(const QString &type, const TTagInfo &info, QString &output)
{
    const OrderItem::TOrderItem &order = Order(FOrderIndex);
    if (type == u"INDEX") {
        output = QString::number(FOrderIndex + 1);
    } else if (type == u"DATE") {
        output = FormatDate(order.FDate, info.Format);
    } else if (type == u"NUMBER") {
        output = EscapeHtml(order.GetMaskedNumber(FTemplate->MaskConfigList.Get(order.FOrderType)));
    } else if (type == u"ADDRESS") {
        output = EscapeHtml(order.FPref);
    } else if (type == u"AMOUNT") {
        output = CommaNumber(order.FAmount);
    } else if (type == u"MALL") {
        output = EscapeHtml(Mall::Types::TOrderTypeUtils::GetName(order.FOrderType));
    } else {
        return false;
    }
    return true;
}

QString THtmlMaker::OnOrderTag(TTag tag, const QString &tagName, const QStringList &params)
{
    const TTagInfo &info = ReadTag(tag, tagName, params);
    QString output;
    if (info.Counts)
        ReplaceOrderTagOf(info.Type, info, output);
    return output;
}

const TProduct &THtmlMaker::CurrentProduct(const QString &name, bool &found)
{
    if (!FLookedUp) {
        FProduct = FindProduct(name, FFound);
        FLookedUp = true;
    }
    found = FFound;
    return FProduct;
}

QString THtmlMaker::OnProductTag(TTag tag, const QString &tagName, const QStringList &params)
{
    const TTagInfo &info = ReadTag(tag, tagName, params);
    if (!info.Counts)
        return QString();
    const QString &type = info.Type;
    const OrderItem::IProductItemList *lines = ProductsOf(Order(FOrderIndex));
    if (lines == nullptr || FProductIndex >= lines->GetCount())
        return QString();

    QString output;
    if (ReplaceOrderTagOf(type, info, output))
        return output;

    const OrderItem::IProductItem *line = lines->GetItem(FProductIndex);
    const QString name = line->GetName();
    if (type == u"PRODUCT_NAME") {
        bool found = false;
        const TProduct &product = CurrentProduct(name, found);
        QString value;
        if (found && !product.Image.isEmpty() && !FTemplate->ShowProductName)
            value = QString();
        else if (found && !product.Url.isEmpty())
            value = Link(product.Url, EscapeHtml(name));
        else
            value = EscapeHtml(name);
        return info.Prefix + value + info.Suffix;
    }
    if (type == u"PRODUCT_IMAGE") {
        bool found = false;
        const TProduct &product = CurrentProduct(name, found);
        if (!found || product.Image.isEmpty())
            return QString();
        QString value = QStringLiteral("<img src=\"") + EscapeHtml(product.Image) + QStringLiteral("\" ") +
                        info.Attr + QStringLiteral("/>");
        if (!product.Url.isEmpty())
            value = Link(product.Url, value);
        return info.Prefix + value + info.Suffix;
    }
    if (type == u"PRODUCT_INDEX")
        return QString::number(FDisplayIndex);
    if (type == u"PRUDUCT_PRICE" || type == u"PRUDUCT_AMOUNT" || type == u"PRUDUCT_TOTAL") {
        const auto *rakuten = dynamic_cast<const OrderItem::TRakutenProductItem *>(line);
        if (rakuten == nullptr)
            return QString();
        if (type == u"PRUDUCT_PRICE")
            return CommaNumber(rakuten->GetPrice());
        if (type == u"PRUDUCT_AMOUNT")
            return CommaNumber(rakuten->GetQuantity());
        return CommaNumber(rakuten->GetTotal());
    }
    return QString();
}
