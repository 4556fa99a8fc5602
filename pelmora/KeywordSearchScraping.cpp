/*
 * Builds search URLs for a keyword and genre and turns the HTML of a result page into result
 * items. A page is cut into blocks, each running from a start marker to the next end marker. Each
 * block is matched field by field with fixed patterns, and a field whose pattern fails keeps a
 * default. The rank of an item adds its position in the page to the page's item count, read by
 * GetItemsPerPage and passed in by the caller.
 */
#include "pelmora/KeywordSearchScraping.h"

#include "pelmora/MarketplaceUrls.h"

#include <QRegularExpression>

#include <limits>

namespace Model {

QString EncodeUrlSegment(const QString &Text)
{
    // Encodes the UTF-8 bytes: letters, digits and the listed marks stay, and every other byte
    // becomes % and two upper-case hex digits, so a b/c gives a%20b%2Fc.
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = Text.toUtf8();
    QString result;
    result.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                           QByteArrayView("-._~!$&'(),;=:@").contains(c);
        if (plain) {
            result += QChar(b);
        } else {
            result += u'%';
            result += QChar(hex[b >> 4]);
            result += QChar(hex[b & 15]);
        }
    }
    return result;
}

QString GetSearchUrl(const QString &Keyword, const QString &GenreName, int GenreId, int Page)
{
    const QString keyword = EncodeUrlSegment(Keyword);
    QString path;
    // Genre 0 puts - in the genre slot; otherwise the slot holds the encoded name, a hyphen and
    // the id. E.g. keyword tea, genre 0 and page 2 give /search/mall/tea/-/p.2-s.1-sf.0-st.A-v.2
    // after the base URL.
    if (GenreId != 0)
        path = QStringLiteral("/search/mall/%1/%2-%3/p.%4-s.1-sf.0-st.A-v.2")
                   .arg(keyword, EncodeUrlSegment(GenreName), QString::number(GenreId), QString::number(Page));
    else
        path = QStringLiteral("/search/mall/%1/-/p.%2-s.1-sf.0-st.A-v.2").arg(keyword, QString::number(Page));
    return GetSearchBaseUrl() + path;
}

int TextToInteger(const QString &Text)
{
    // Returns -1 for an empty text, a lone sign, any non-digit, or a value out of int range, where
    // toInt fails.
    if (Text.isEmpty())
        return -1;
    qsizetype i = 0;
    if (Text[0] == u'+' || Text[0] == u'-')
        i = 1;
    if (i == Text.size())
        return -1;
    for (qsizetype j = i; j < Text.size(); ++j) {
        if (Text[j] < u'0' || Text[j] > u'9')
            return -1;
    }
    bool ok = false;
    const int value = Text.toInt(&ok, 10);
    return ok ? value : -1;
}

int NumberTextToInteger(const QString &Text)
{
    QString text = Text;
    // Drops thousands separators, so 1,234 gives 1234.
    text.remove(u',');
    return TextToInteger(text);
}

int GetItemsPerPage(const QString &PageText)
{
    // Reads the upper end of the range that starts at 1 and is followed by the total, so 1件〜45件
    // gives 45. Returns 0 when that text is absent.
    static const QRegularExpression count(QStringLiteral("<b>1件\u301C([0-9,]+)件</b> \\(全"));
    const QRegularExpressionMatch match = count.match(PageText);
    return match.hasMatch() ? NumberTextToInteger(match.captured(1)) : 0;
}

namespace {

const QString &StartMarker()
{
    static const QString marker = QStringLiteral("<div class=\"searchAccuracyMeasurement\"");
    return marker;
}

const QString &EndMarker()
{
    static const QString marker = QStringLiteral("<!-- あす楽締切時間を表示 -->");
    return marker;
}

// Calls `block` for each block of the page, as a view into it.
template <typename Block>
void ForEachBlock(const QString &PageText, Block &&block)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = PageText.indexOf(StartMarker(), from);
        if (start < 0)
            return;
        // The end marker is looked up from the start, and a start without an end after it ends the
        // walk.
        const qsizetype end = PageText.indexOf(EndMarker(), start);
        if (end < 0)
            return;
        block(QStringView(PageText).mid(start, end - start));
        // The block stops before the end marker, and the next search begins one character into it.
        from = end + 1;
    }
}

// The first match when it holds every group.
bool MatchAll(const QRegularExpression &pattern, QStringView text, QRegularExpressionMatch &match)
{
    match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    // Every group, 0 included, must have taken part in the match.
    for (int i = 0; i <= pattern.captureCount(); ++i) {
        if (match.capturedStart(i) < 0)
            return false;
    }
    return true;
}

TKeywordSearchResultItem ParseBlock(QStringView Block, int TimeId, int ItemsPerPage)
{
    static const QRegularExpression position(
        QStringLiteral("<div class=\"searchAccuracyMeasurement\" itemPosition=\"(\\d+)\"  pageNumber=\"(\\d+)\""));
    static const QRegularExpression photo(QStringLiteral(
        "<div class=\"rsrSResultPhoto\">\\s*<a href=\"([^\"]+)\">\\s*<img alt=\"([^\"]+)\" border=\"0\""));
    static const QRegularExpression copy(QStringLiteral("<p class=\"copyTxt\">([^<]+)</p>"));
    static const QRegularExpression shop(
        QStringLiteral("<span class=\"txtIconShopName\"><a href=\"([^\"]+)\">([^<]+)</a></span>"));
    static const QRegularExpression review(
        QStringLiteral("<span class=\"txtIconReviewNum\">\\(<a href=\"[^\"]+\">([0-9,]+)件</a>\\)</span>"));
    static const QRegularExpression price(
        QStringLiteral("<p class=\"price\"><a href=\"[^\"]+\">([0-9,]+)<span>&nbsp;円</span></a><span "
                       "class='priceAssistText'>([^<]+)</span>&nbsp;</p>"));

    QRegularExpressionMatch match;
    int itemPosition = -1;
    int pageNumber = -1;
    if (MatchAll(position, Block, match)) {
        pageNumber = TextToInteger(match.captured(2));
        // A page may claim any count: the rank is computed wide and kept only when the column can
        // hold it.
        const qint64 rank = qint64(TextToInteger(match.captured(1))) + qint64(ItemsPerPage) * (qint64(pageNumber) - 1);
        // E.g. position 3 on page 2 with 45 items per page gives 3 + 45 × 1 = 48, and page 1 gives
        // the position itself. A rank outside int gives -1.
        itemPosition =
            rank >= std::numeric_limits<int>::min() && rank <= std::numeric_limits<int>::max() ? int(rank) : -1;
    }
    QString itemUrl, itemName;
    if (MatchAll(photo, Block, match)) {
        itemUrl = match.captured(1);
        itemName = match.captured(2);
    }
    QString copyText;
    if (MatchAll(copy, Block, match))
        copyText = match.captured(1);
    QString shopUrl, shopName;
    if (MatchAll(shop, Block, match)) {
        shopUrl = match.captured(1);
        shopName = match.captured(2);
    }
    // Defaults left when a pattern fails: review count 0, price -1 and empty texts.
    int reviewNum = 0;
    if (MatchAll(review, Block, match))
        reviewNum = NumberTextToInteger(match.captured(1));
    int itemPrice = -1;
    QString shippingCost;
    if (MatchAll(price, Block, match)) {
        itemPrice = NumberTextToInteger(match.captured(1));
        shippingCost = match.captured(2);
    }
    return TKeywordSearchResultItem(TimeId, itemPosition, pageNumber, itemName, itemUrl, copyText, shopName, shopUrl,
                                    reviewNum, itemPrice, shippingCost);
}

} // namespace

QStringList SplitSearchResultItems(const QString &PageText)
{
    QStringList blocks;
    // Each view is copied into its own string, since the views point into PageText.
    ForEachBlock(PageText, [&](QStringView block) { blocks.append(block.toString()); });
    return blocks;
}

TKeywordSearchResultItem ParseSearchResultItem(const QString &Block, int TimeId, int ItemsPerPage)
{
    return ParseBlock(Block, TimeId, ItemsPerPage);
}

TKeywordSearchResultItemList ParseSearchResultPage(const QString &PageText, int TimeId, int ItemsPerPage)
{
    TKeywordSearchResultItemList items;
    // Parses the views in place, without copying each block.
    ForEachBlock(PageText, [&](QStringView block) { items.append(ParseBlock(block, TimeId, ItemsPerPage)); });
    return items;
}

} // namespace Model
