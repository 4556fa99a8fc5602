// Order-number masking of each order class.

#include "quillane/orders/OrderItem.h"

#include <QRegularExpression>

namespace OrderItem {

namespace {

// SHOW keeps the last N characters visible and HIDE stars them; a type that is neither leaves
// Rakuten and group-buy numbers unchanged.
constexpr int SHOW = TOrderItemMaskConfig::MASK_TYPE_SHOW;
constexpr int HIDE = TOrderItemMaskConfig::MASK_TYPE_HIDE;

// Replaces the 0-based positions first to last (inclusive) by "*".
void Star(QString &text, qsizetype first, qsizetype last)
{
    // A negative first is clamped to 0 and a last past the text is cut short, so callers may pass
    // ranges partly or wholly outside the text; a range with last below first changes nothing.
    for (qsizetype i = std::max<qsizetype>(first, 0); i <= last && i < text.size(); ++i)
        text[i] = u'*';
}

} // namespace

QString TRakutenOrderItem::MaskNumber(const QString &number, const TOrderItemMaskConfig &config)
{
    const qsizetype length = number.size();
    const int n = config.GetMaskLength();
    QString result = number;
    // Under show, a 20-character number with N = 3 gets a star at position 16 only; with N of 4 or
    // more the range is empty and the number stays whole. A number shorter than 17 characters is
    // never masked under show.
    if (config.GetMaskType() == SHOW) {
        // The first 16 characters and the last N stay.
        if (length >= 17)
            Star(result, 16, length - n - 1);
    } else if (config.GetMaskType() == HIDE) {
        // For example, "1234567" with N = 3 gives "1234***"; a number shorter than N stays as it
        // is.
        if (length >= n && n > 0)
            Star(result, length - n, length - 1);
    }
    return result;
}

QString TRakutenOrderItem::GetMaskedNumber(const TOrderItemMaskConfig &config) const
{
    return MaskNumber(FNumber, config);
}

QString TRakutenMobileOrderItem::GetMaskedNumber(const TOrderItemMaskConfig &config) const
{
    return TRakutenOrderItem::MaskNumber(FNumber, config);
}

QString TGroupBuyOrderItem::GetMaskedNumber(const TOrderItemMaskConfig &config) const
{
    if (FNumber.isEmpty())
        return FNumber;
    // The number must be digits, hyphen, digits, hyphen, digits, then a non-digit and any rest; a
    // number that ends at the third group, or has any other shape, comes back unmasked.
    static const QRegularExpression groups(QStringLiteral(R"(\A(\d+-\d+-)(\d+)([^\d].*)\Z)"));
    const QRegularExpressionMatch match = groups.match(FNumber);
    if (!match.hasMatch())
        return FNumber;
    QString digits = match.captured(2);
    const qsizetype m = digits.size();
    const int n = config.GetMaskLength();
    // Only the third group is masked: with N = 2, "12-34-56789X" gives "12-34-***89X" under show
    // and "12-34-567**X" under hide.
    if (config.GetMaskType() == SHOW)
        Star(digits, 0, m - n - 1);
    else if (config.GetMaskType() == HIDE)
        Star(digits, m - n, m - 1);
    return match.captured(1) + digits + match.captured(3);
}

QString TYahooOrderItem::GetMaskedNumber(const TOrderItemMaskConfig &) const
{
    if (FNumber.isEmpty())
        return FNumber;
    static const QRegularExpression trailingDigits(QStringLiteral(R"((\d+)$)"));
    // The length of the digit run at the end; zero when the number ends in a non-digit.
    const qsizetype runLength = trailingDigits.match(FNumber).captured(1).size();
    if (runLength == 0)
        return FNumber;

    QString result = FNumber;
    // The last two digits of the run stay at most: "AB7" gives "AB*", "AB78" gives "AB*8", and
    // "AB12345" gives "AB***45".
    if (runLength == 1) {
        static const QRegularExpression one(QStringLiteral(R"((\d)$)"));
        result.replace(one, QStringLiteral("*"));
    } else if (runLength == 2) {
        static const QRegularExpression two(QStringLiteral(R"(\d(\d)$)"));
        result.replace(two, QStringLiteral("*\\1"));
    } else {
        static const QRegularExpression many(QStringLiteral(R"(\d+(\d\d)$)"));
        result.replace(many, QString(runLength - 2, u'*') + QStringLiteral("\\1"));
    }
    return result;
}

} // namespace OrderItem
