/*
 * Fills the five template parts of the order page. Each Append call first stores the indexes of
 * the order and product line it works on in fields, then has that part's cached parse expand its
 * tags through one of three handlers bound at construction. The page handler reads only the
 * template and the make time. The order handler reads the current order. The product handler reads
 * the current order's product line and its product-master entry, both fetched lazily and kept
 * until the next AppendProduct. The Make wrappers each return a fresh string built by the matching
 * Append call.
 */
#include "quillane/project/HtmlMaker.h"

#include "quillane/orders/MallTypes.h"
#include "quillane/orders/PageEncoding.h"

using PageProducer::TTag;

namespace {

// "<a href=\"url\" target=\"_blank\">" before a link's content; the url is escaped here.
void AppendLinkStart(QString &out, const QString &url)
{
    // The url is escaped like the other order values, while the attribute quotes and the target
    // are fixed text.
    out += QLatin1StringView("<a href=\"");
    TBaseFileMaker::AppendEscapedHtml(out, url);
    out += QLatin1StringView("\" target=\"_blank\">");
}

// Closes the anchor opened by AppendLinkStart; in this file each AppendLinkStart is paired with it
// under the same condition.
const QLatin1StringView LINK_END("</a>");

} // namespace

THtmlMaker::THtmlMaker(const THtmlTemplate *htmlTemplate, const TOrderList *orders, const TProductList *products,
                       Sys::TDateTime makeTime)
    : TBaseFileMaker(orders, products), FTemplate(htmlTemplate), FMakeTime(makeTime)
{
    // The three handlers capture this, which is why the maker is not copyable: a copy's handlers
    // would still call into the original object.
    FPageTag = [this](QString &out, TTag tag, const QString &name, const QStringList &params) {
        AppendPageTag(out, tag, name, params);
    };
    FOrderTag = [this](QString &out, TTag tag, const QString &name, const QStringList &params) {
        AppendOrderTag(out, tag, name, params);
    };
    FProductTag = [this](QString &out, TTag tag, const QString &name, const QStringList &params) {
        AppendProductTag(out, tag, name, params);
    };
}

THtmlMaker::~THtmlMaker() = default;

const PageProducer::TParsedTemplate &THtmlMaker::Parsed(TPart part, const QString &text)
{
    // There is one cache slot per part. The text is compared by length first, then by shared
    // storage, and only then character by character, so a template reused for every order is
    // parsed once. For example, the product part expanded for 50 lines is parsed on the first line
    // and reused 49 times.
    TParsedPart &slot = FParts[part];
    const bool same = slot.Valid && slot.Text.size() == text.size() &&
                      (slot.Text.constData() == text.constData() || slot.Text == text);
    if (!same) {
        slot.Text = text;
        slot.Parsed = PageProducer::TParsedTemplate(text);
        slot.Valid = true;
    }
    return slot.Parsed;
}

void THtmlMaker::AppendHeader(QString &out)
{
    Parsed(ptHeader, FTemplate->Header).AppendFilled(out, FPageTag);
}

void THtmlMaker::AppendOrderHeader(QString &out, int orderIndex)
{
    // The order handler reads FOrderIndex, so it is set before the expansion starts.
    FOrderIndex = orderIndex;
    Parsed(ptOrderHeader, FTemplate->OrderHeader).AppendFilled(out, FOrderTag);
}

void THtmlMaker::AppendProduct(QString &out, int orderIndex, int productIndex, int displayIndex)
{
    FOrderIndex = orderIndex;
    FProductIndex = productIndex;
    FDisplayIndex = displayIndex;
    // Clearing both flags makes the first counting product tag of this line re-read the order's
    // lines and look up the product master once; later tags of the same line reuse both.
    FLookedUp = false;
    FLinesRead = false;
    Parsed(ptOrderProduct, FTemplate->OrderProduct).AppendFilled(out, FProductTag);
}

void THtmlMaker::AppendOrderFooter(QString &out, int orderIndex)
{
    FOrderIndex = orderIndex;
    Parsed(ptOrderFooter, FTemplate->OrderFooter).AppendFilled(out, FOrderTag);
}

void THtmlMaker::AppendFooter(QString &out)
{
    Parsed(ptFooter, FTemplate->Footer).AppendFilled(out, FPageTag);
}

QString THtmlMaker::MakeHeader()
{
    QString out;
    AppendHeader(out);
    return out;
}

QString THtmlMaker::MakeOrderHeader(int orderIndex)
{
    QString out;
    AppendOrderHeader(out, orderIndex);
    return out;
}

QString THtmlMaker::MakeProduct(int orderIndex, int productIndex, int displayIndex)
{
    QString out;
    AppendProduct(out, orderIndex, productIndex, displayIndex);
    return out;
}

QString THtmlMaker::MakeOrderFooter(int orderIndex)
{
    QString out;
    AppendOrderFooter(out, orderIndex);
    return out;
}

QString THtmlMaker::MakeFooter()
{
    QString out;
    AppendFooter(out);
    return out;
}

QString THtmlMaker::OnPageTag(TTag tag, const QString &tagName, const QStringList &params)
{
    QString out;
    AppendPageTag(out, tag, tagName, params);
    return out;
}

QString THtmlMaker::OnOrderTag(TTag tag, const QString &tagName, const QStringList &params)
{
    QString out;
    AppendOrderTag(out, tag, tagName, params);
    return out;
}

// Unlike AppendProduct, this marks only the line list as stale. The product lookup from the last
// AppendProduct stays, so a different line must first go through AppendProduct.
QString THtmlMaker::OnProductTag(TTag tag, const QString &tagName, const QStringList &params)
{
    FLinesRead = false;
    QString out;
    AppendProductTag(out, tag, tagName, params);
    return out;
}

void THtmlMaker::AppendPageTag(QString &out, TTag tag, const QString &tagName, const QStringList &params)
{
    const TTagInfo &info = ReadTag(tag, tagName, params);
    // Tags whose ReadTag result does not count add nothing; types not listed in the switch also
    // add nothing.
    if (!info.Counts)
        return;
    switch (info.Kind) {
    case TTagType::Date: out += FormatDate(FMakeTime, info.Format); break;
    case TTagType::Count: out += QString::number(GetOrderCount()); break;
    case TTagType::Charset: out += Project::TPageEncoding::GetEncodingName(FTemplate->Charset); break;
    case TTagType::ItemSize: out += QString::number(FTemplate->ItemVisibleSize); break;
    // A fixed script name, the same one the built-in head uses as its script src.
    case TTagType::Jquery: out += QLatin1StringView("jquery.min.js"); break;
    case TTagType::AnimationUpTime: out += QString::number(FTemplate->AnimationUpTime); break;
    case TTagType::AnimationShowTime: out += QString::number(FTemplate->AnimationShowTime); break;
    default: break;
    }
}

bool THtmlMaker::ReplaceOrderTag(const QString &type, const QStringList &params, QString &output)
{
    QString value;
    // The value is built in a local string so that output is left untouched when the type is not
    // an order tag.
    if (!AppendOrderTag(value, TagTypeOf(type), MakeTagInfo(PageProducer::TTag::tgCustom, QStringLiteral("P"), params)))
        return false;
    output = value;
    return true;
}

bool THtmlMaker::AppendOrderTag(QString &out, TTagType type, const TTagInfo &info)
{
    // The order is fetched for every type, even types that then return false, so FOrderIndex must
    // name an existing order.
    const OrderItem::TOrderItem &order = Order(FOrderIndex);
    switch (type) {
    // The shown index is one-based: the first order, index 0, shows 1.
    case TTagType::Index: out += QString::number(FOrderIndex + 1); break;
    case TTagType::Date: out += FormatDate(order.FDate, info.Format); break;
    case TTagType::Number:
        // The mask applied depends on the order's type, looked up in the template's mask list.
        AppendEscapedHtml(out, order.GetMaskedNumber(FTemplate->MaskConfigList.Get(order.FOrderType)));
        break;
    case TTagType::Address: AppendEscapedHtml(out, order.FPref); break;
    case TTagType::Amount: out += CommaNumber(order.FAmount); break;
    case TTagType::Mall: AppendEscapedHtml(out, Mall::Types::TOrderTypeUtils::GetName(order.FOrderType)); break;
    default: return false;
    }
    return true;
}

void THtmlMaker::AppendOrderTag(QString &out, TTag tag, const QString &tagName, const QStringList &params)
{
    const TTagInfo &info = ReadTag(tag, tagName, params);
    if (info.Counts)
        AppendOrderTag(out, info.Kind, info);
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

void THtmlMaker::AppendProductTag(QString &out, TTag tag, const QString &tagName, const QStringList &params)
{
    const TTagInfo &info = ReadTag(tag, tagName, params);
    if (!info.Counts)
        return;
    const TTagType type = info.Kind;
    // Lines are read at most once per product expansion, and only once a tag counts.
    if (!FLinesRead) {
        FLines = ProductsOf(Order(FOrderIndex));
        FLinesRead = true;
    }
    const OrderItem::IProductItemList *lines = FLines;
    // A missing line list or an index past its end adds nothing, not even for order tags. For
    // example, product index 3 on an order with 3 lines writes nothing.
    if (lines == nullptr || FProductIndex >= lines->GetCount())
        return;

    // Order tags are tried first, so they work in the product part; the product types are reached
    // only when AppendOrderTag returns false, having appended nothing.
    if (AppendOrderTag(out, type, info))
        return;

    const OrderItem::IProductItem *line = lines->GetItem(FProductIndex);
    if (type == TTagType::ProductName) {
        const QString name = line->GetName();
        bool found = false;
        const TProduct &product = CurrentProduct(name, found);
        out += info.Prefix;
        // There are three cases. A found product with an image hides the name unless the template
        // shows names, leaving only the prefix and suffix. Otherwise a found product with a url
        // links the name, and any other line gets the plain escaped name. For example, with an
        // image and a url but ShowProductName false, only the prefix and suffix are written.
        if (found && !product.Image.isEmpty() && !FTemplate->ShowProductName) {
            // the image stands for the name
        } else if (found && !product.Url.isEmpty()) {
            AppendLinkStart(out, product.Url);
            AppendEscapedHtml(out, name);
            out += LINK_END;
        } else {
            AppendEscapedHtml(out, name);
        }
        out += info.Suffix;
    } else if (type == TTagType::ProductImage) {
        bool found = false;
        const TProduct &product = CurrentProduct(line->GetName(), found);
        // Without a master entry or an image nothing is written, not even the prefix and suffix,
        // unlike the name tag.
        if (!found || product.Image.isEmpty())
            return;
        out += info.Prefix;
        if (!product.Url.isEmpty())
            AppendLinkStart(out, product.Url);
        out += QLatin1StringView("<img src=\"");
        AppendEscapedHtml(out, product.Image);
        out += QLatin1StringView("\" ");
        // The attr parameter is copied unescaped after the src and a space, before the closing
        // slash.
        out += info.Attr;
        out += QLatin1StringView("/>");
        if (!product.Url.isEmpty())
            out += LINK_END;
        out += info.Suffix;
    } else if (type == TTagType::ProductIndex) {
        // The display index is written as the caller gave it, without the one-based shift of the
        // order index.
        out += QString::number(FDisplayIndex);
    } else if (type == TTagType::Price || type == TTagType::Quantity || type == TTagType::Total) {
        // Price, quantity and total are read only from lines of type TRakutenProductItem; lines of
        // any other type give nothing for these tags.
        const auto *rakuten = dynamic_cast<const OrderItem::TRakutenProductItem *>(line);
        if (rakuten == nullptr)
            return;
        if (type == TTagType::Price)
            out += CommaNumber(rakuten->GetPrice());
        else if (type == TTagType::Quantity)
            out += CommaNumber(rakuten->GetQuantity());
        else
            out += CommaNumber(rakuten->GetTotal());
    }
}
