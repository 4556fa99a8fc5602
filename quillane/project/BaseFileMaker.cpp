/*
 * Shared helpers for makers that turn a list of orders into output from templates. They read
 * orders and their product lines by index, throw a list-index error for an index out of range, and
 * check products against an exclude list. A product is found by name through a product matcher,
 * either built from the product list or shared from another maker, or else by the product list's
 * own search. The helpers also escape HTML, write numbers with thousands separators, parse and
 * cache the parameters of template tags, and keep the last formatted date for reuse.
 */
#include "quillane/project/BaseFileMaker.h"

#include "shared/Exceptions.h"
#include "shared/SysUtils.h"

#include <bit>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const QString TBaseFileMaker::DEFAULT_DATE_FORMAT = QStringLiteral("yyyy年mm月dd日 hh日nn時hh分");

// Both lists are kept as pointers and are not deleted here, and either one may be null.
TBaseFileMaker::TBaseFileMaker(const TOrderList *orders, const TProductList *products)
    : FOrders(orders), FProducts(products)
{}

TBaseFileMaker::~TBaseFileMaker() = default;

int TBaseFileMaker::GetOrderCount() const
{
    // A result of -1 tells a missing order list apart from an empty one.
    if (FOrders == nullptr)
        return -1;
    return static_cast<int>(FOrders->Items.size());
}

int TBaseFileMaker::GetProductCount(int orderIndex) const
{
    // This gives -1 without an order list and 0 for an order with no product list. An order index
    // out of range throws through Order.
    if (FOrders == nullptr)
        return -1;
    const OrderItem::IProductItemList *lines = ProductsOf(Order(orderIndex));
    return lines == nullptr ? 0 : lines->GetCount();
}

bool TBaseFileMaker::IsExcludedOrder(const TProductList &excludeList, int orderIndex) const
{
    // An order with no product list counts as excluded.
    const OrderItem::IProductItemList *lines = ProductsOf(Order(orderIndex));
    return lines == nullptr || excludeList.IsAllExcluded(*lines);
}

bool TBaseFileMaker::IsExcludedProduct(const TProductList &excludeList, int orderIndex, int productIndex) const
{
    const OrderItem::IProductItemList *lines = ProductsOf(Order(orderIndex));
    // Without a product list, every product index is out of range, so the same list-index error is
    // thrown.
    if (lines == nullptr)
        Sys::ThrowListIndexError(productIndex);
    return excludeList.IsExcluded(*lines->GetItem(productIndex));
}

void TBaseFileMaker::BuildProductIndex()
{
    // The matcher is built from the product list as it is at this call, and FindProduct reads the
    // list at the indexes the matcher gives. Without a product list, the index is dropped.
    FProductIndex = FProducts != nullptr ? std::make_shared<const TProductMatcher>(*FProducts) : nullptr;
}

void TBaseFileMaker::UseProductIndex(std::shared_ptr<const TProductMatcher> index)
{
    // This lets several makers share one matcher instead of each building its own.
    FProductIndex = std::move(index);
}

QString TBaseFileMaker::EscapeHtml(const QString &text)
{
    // A first pass only looks for a special character. Text with none is returned as it is, with
    // no new string built.
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto special = [](char16_t c) { return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\''; };
    while (i < n && !special(text[i].unicode()))
        ++i;
    if (i == n)
        return text;
    QString result;
    // The reserve leaves room for a few references beyond the text's length, and more references
    // simply grow the string.
    result.reserve(n + 16);
    result += QStringView(text).left(i);
    for (; i < n; ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'&': result += QLatin1String("&amp;"); break;
        case u'<': result += QLatin1String("&lt;"); break;
        case u'>': result += QLatin1String("&gt;"); break;
        case u'"': result += QLatin1String("&quot;"); break;
        case u'\'': result += QLatin1String("&#39;"); break;
        default: result += c; break;
        }
    }
    return result;
}

namespace {

bool IsHtmlMarkup(char16_t c)
{
    return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'';
}

// The index of the first of & < > " ' from `from` on; the text's size when there is none.
qsizetype NextHtmlMarkup(QStringView text, qsizetype from)
{
    const char16_t *const begin = text.utf16();
    const char16_t *s = begin + from;
    const char16_t *const end = begin + text.size();
#if defined(__SSE2__)
    const __m128i amp = _mm_set1_epi16('&');
    const __m128i lt = _mm_set1_epi16('<');
    const __m128i gt = _mm_set1_epi16('>');
    const __m128i quot = _mm_set1_epi16('"');
    const __m128i apos = _mm_set1_epi16('\'');
    // SSE2 compares eight UTF-16 units against the five characters at once. The byte mask has two
    // bits per unit, so its trailing-zero count halved is the unit's offset. For example, '<' at
    // unit 3 sets bits 6 and 7, and 6/2 gives 3.
    for (; end - s >= 8; s += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        const __m128i markup =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, amp), _mm_cmpeq_epi16(units, lt)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, gt), _mm_cmpeq_epi16(units, quot)),
                                      _mm_cmpeq_epi16(units, apos)));
        const int mask = _mm_movemask_epi8(markup);
        if (mask != 0)
            return s - begin + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    // This scans the units left after the last full block, or all of them without SSE2.
    while (s != end && !IsHtmlMarkup(*s))
        ++s;
    return s - begin;
}

} // namespace

void TBaseFileMaker::AppendEscapedHtml(QString &out, QStringView text)
{
    const qsizetype n = text.size();
    qsizetype copied = 0; // text before this position is in out
    // The plain text between special characters is appended as whole slices, and the part after
    // the last one is appended at the end. Text with no special character is appended in one
    // piece.
    for (qsizetype i = NextHtmlMarkup(text, 0); i < n; i = NextHtmlMarkup(text, i + 1)) {
        QLatin1StringView reference;
        switch (text[i].unicode()) {
        case u'&': reference = QLatin1StringView("&amp;"); break;
        case u'<': reference = QLatin1StringView("&lt;"); break;
        case u'>': reference = QLatin1StringView("&gt;"); break;
        case u'"': reference = QLatin1StringView("&quot;"); break;
        case u'\'': reference = QLatin1StringView("&#39;"); break;
        default: continue;
        }
        out += text.mid(copied, i - copied);
        out += reference;
        copied = i + 1;
    }
    out += text.mid(copied);
}

QString TBaseFileMaker::CommaNumber(qint64 value)
{
    // The magnitude is negated in unsigned arithmetic so that the lowest qint64 works too:
    // -9223372036854775808 gives the digits 9223372036854775808, with the minus written
    // separately.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude);
    QString result;
    result.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0)
        result += u'-';
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes before each digit that has a multiple of three digits after it. For
        // 1234567, n is 7 and commas come before i = 1 and i = 4, giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            result += u',';
        result += digits[i];
    }
    return result;
}

const OrderItem::TOrderItem &TBaseFileMaker::Order(int orderIndex) const
{
    // The list-index error is thrown both for a missing order list and for an index outside the
    // list.
    if (FOrders == nullptr || orderIndex < 0 || static_cast<std::size_t>(orderIndex) >= FOrders->Items.size())
        Sys::ThrowListIndexError(orderIndex);
    return *FOrders->Items[static_cast<std::size_t>(orderIndex)];
}

const OrderItem::IProductItemList *TBaseFileMaker::ProductsOf(const OrderItem::TOrderItem &order)
{
    return order.GetProductItems();
}

TProduct TBaseFileMaker::FindProduct(const QString &productName, bool &found) const
{
    found = false;
    if (FProducts == nullptr)
        return TProduct();
    // Without a built matcher, the product list's own search is used.
    if (!FProductIndex)
        return FProducts->FindMatch(productName, found);
    const int index = FProductIndex->IndexOf(productName);
    // An index from the matcher that lies outside the product list counts as not found.
    if (index < 0 || static_cast<std::size_t>(index) >= FProducts->size())
        return TProduct();
    found = true;
    return (*FProducts)[static_cast<std::size_t>(index)];
}

TBaseFileMaker::TTagInfo TBaseFileMaker::MakeTagInfo(PageProducer::TTag tag, const QString &tagName,
                                                     const QStringList &params)
{
    TTagInfo info;
    info.Name = tagName;
    info.Params = params;
    // Only a custom tag named P or p has its parameters read, and any other tag keeps just its
    // name and parameters.
    if (tag != PageProducer::TTag::tgCustom || tagName.size() != 1 || (tagName[0] != u'P' && tagName[0] != u'p'))
        return info;
    // TYPE is uppercased in ASCII before the lookup, so type names match in any case, and an empty
    // TYPE marks the tag as not counted.
    info.Type = Sys::UpperCaseAscii(PageProducer::ParamValue(params, QStringLiteral("TYPE")));
    info.Counts = !info.Type.isEmpty();
    info.Kind = TagTypeOf(info.Type);
    info.Format = PageProducer::ParamValue(params, QStringLiteral("FORMAT"));
    if (info.Format.isEmpty())
        info.Format = DEFAULT_DATE_FORMAT;
    info.Prefix = PageProducer::ParamValue(params, QStringLiteral("prefix"));
    info.Suffix = PageProducer::ParamValue(params, QStringLiteral("suffix"));
    info.Attr = PageProducer::ParamValue(params, QStringLiteral("attr"));
    return info;
}

TBaseFileMaker::TTagType TBaseFileMaker::TagTypeOf(const QString &type)
{
    // Names must match exactly after uppercasing, and a name not in the table gives Other.
    static const std::pair<QStringView, TTagType> types[] = {
        {u"DATE", TTagType::Date},
        {u"COUNT", TTagType::Count},
        {u"CHARSET", TTagType::Charset},
        {u"ITEM_SIZE", TTagType::ItemSize},
        {u"JQUERY", TTagType::Jquery},
        {u"ANIMATION_UP_TIME", TTagType::AnimationUpTime},
        {u"ANIMATION_SHOW_TIME", TTagType::AnimationShowTime},
        {u"INDEX", TTagType::Index},
        {u"NUMBER", TTagType::Number},
        {u"ADDRESS", TTagType::Address},
        {u"AMOUNT", TTagType::Amount},
        {u"MALL", TTagType::Mall},
        {u"PRODUCT_NAME", TTagType::ProductName},
        {u"PRODUCT_IMAGE", TTagType::ProductImage},
        {u"PRODUCT_INDEX", TTagType::ProductIndex},
        {u"PRODUCT_URL", TTagType::ProductUrl},
        {u"PUB_DATE", TTagType::PubDate},
        {u"PRUDUCT_PRICE", TTagType::Price},
        {u"PRUDUCT_AMOUNT", TTagType::Quantity},
        {u"PRUDUCT_TOTAL", TTagType::Total},
    };
    for (const auto &[name, kind] : types) {
        if (type == name)
            return kind;
    }
    return TTagType::Other;
}

const TBaseFileMaker::TTagInfo &TBaseFileMaker::ReadTag(PageProducer::TTag tag, const QString &tagName,
                                                        const QStringList &params)
{
    // A tag without parameters gets the shared FUncounted entry and is not stored.
    if (params.isEmpty())
        return FUncounted; // no TYPE
    // The key holds the addresses of the parameter list's data and the name's data, together with
    // the tag. A tag met again with the same lists is therefore parsed once and then read from
    // FTags.
    const TTagKey key{params.constData(), tagName.constData(), tag};
    auto it = FTags.find(key);
    if (it == FTags.end())
        it = FTags.emplace(key, MakeTagInfo(tag, tagName, params)).first;
    return it->second;
}

QString TBaseFileMaker::FormatDate(Sys::TDateTime time, const QString &format)
{
    // The date is reformatted only when the time or the format differs from the last call, so
    // repeated calls with the same pair return the kept text.
    if (!FHasDate || FDateTime != time || FDateFormat != format) {
        FDateText = time.Format(format);
        FDateTime = time;
        FDateFormat = format;
        FHasDate = true;
    }
    return FDateText;
}
