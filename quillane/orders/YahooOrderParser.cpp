#include "quillane/orders/YahooOrderParser.h"

#include "quillane/mail/BasicMail.h"
#include "quillane/orders/OrderItem.h"

#include "shared/Codec.h"
#include "shared/DateTime.h"
#include "shared/SysUtils.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

const QString kDateLabel = QStringLiteral("ご注文日    ");
const QString kNumberLabel = QStringLiteral("ご注文番号  ");
const QString kHeaderLabel = QStringLiteral("商品名");
const QString kProductCode = QStringLiteral("商品コード");

const QRegularExpression &Rule()
{
    static const QRegularExpression re(QStringLiteral("^-+$"));
    return re;
}

// A number with thousands separators.
int ToInt(QString text)
{
    return Sys::StrToIntDef(text.remove(QLatin1Char(',')), 0);
}

} // namespace

std::unique_ptr<OrderItem::TOrderItem> TYahooOrderParser::Parse(const TBasicMail *mail) const
{
    static const QRegularExpression kDate(
        QStringLiteral(R"(ご注文日 +(\d+)\D+(\d+)\D+(\d+)\D+(\d+)\D+(\d+)\D+(\d+)\D*)"));
    static const QRegularExpression kNumber(QStringLiteral("ご注文番号 +([^ ]+)"));
    static const QRegularExpression kSubtotal(QStringLiteral(R"(.*小計 .*\d+円$)"));
    static const QRegularExpression kTotal(QStringLiteral(R"(.*合計[^\d]+(\d[\d,]*)\s*円)"));
    static const QRegularExpression kPointUse(QStringLiteral(R"(.*ポイント利用分[^\d]+-(\d[\d,]*)\s*円)"));

    if (mail == nullptr)
        return nullptr;
    const QStringList lines = OrderTextLines(*mail);
    Sys::TDateTime date;
    QString number;
    QStringList headerLines;
    QStringList itemRows;
    QStringList footerLines;
    QStringList productNames;
    QString headerText;
    qsizetype headerHeight = 0;
    int state = 0;
    for (qsizetype j = 0; j < lines.size(); ++j) {
        const QString &line = lines.at(j);
        switch (state) {
        case 0:
            if (line.startsWith(kDateLabel)) {
                const QRegularExpressionMatch m = kDate.match(line);
                if (!m.hasMatch())
                    return nullptr;
                int parts[6];
                for (int k = 0; k < 6; ++k)
                    parts[k] = Sys::StrToIntDef(m.captured(k + 1), -1);
                date = Sys::TDateTime::EncodeDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
                state = 1;
            }
            break;
        case 1:
            if (line.startsWith(kNumberLabel)) {
                number = kNumber.match(line).captured(1);
                if (number.isEmpty())
                    return nullptr;
                state = 2;
            }
            break;
        case 2:
            if (line.startsWith(kHeaderLabel)) {
                headerLines.append(line);
                state = 3;
            }
            break;
        case 3:
            if (Rule().match(line).hasMatch()) {
                headerText = headerLines.join(QString());
                headerHeight = headerLines.size();
                state = 4;
            } else {
                headerLines.append(line);
            }
            break;
        case 4: {
            // A record is as many lines as the header; near the end, the lines that are left.
            const qsizetype end = std::min(lines.size(), j + headerHeight);
            QString record;
            for (qsizetype k = j; k < end; ++k)
                record += lines.at(k);
            if (kSubtotal.match(record).hasMatch()) {
                productNames = GetProductNames(headerText, itemRows);
                footerLines.append(line);
                state = 5;
            } else {
                itemRows.append(line);
            }
            break;
        }
        default: // 5
            footerLines.append(line);
            break;
        }
    }

    const QString footerText = footerLines.join(QString());
    const QRegularExpressionMatch total = kTotal.match(footerText);
    if (date.Value == 0 || number.isEmpty() || !total.hasMatch() || productNames.isEmpty())
        return nullptr;
    const QRegularExpressionMatch pointUse = kPointUse.match(footerText);
    const qint64 amount = qint64(ToInt(total.captured(1))) + (pointUse.hasMatch() ? ToInt(pointUse.captured(1)) : 0);
    return std::make_unique<OrderItem::TYahooOrderItem>(
        date, number, QString(), int(std::min<qint64>(amount, std::numeric_limits<int>::max())),
        OrderItem::TProductItemList(productNames));
}

QStringList TYahooOrderParser::GetProductNames(const QString &headerText, const QStringList &itemRows)
{
    const qsizetype codeAt = headerText.indexOf(kProductCode);
    const qsizetype column =
        codeAt < 0 ? 0 : Codec::Encode(QStringView(headerText).left(codeAt), Codec::AnsiCodePage).size();
    QStringList names;
    qsizetype k = 0;
    while (k < itemRows.size() && Rule().match(itemRows.at(k)).hasMatch())
        ++k;
    for (; k < itemRows.size(); ++k) {
        const QByteArray bytes = Codec::Encode(itemRows.at(k), Codec::AnsiCodePage);
        if (bytes.size() >= column)
            names.append(Sys::Trim(Codec::Decode(QByteArrayView(bytes).first(column), Codec::AnsiCodePage)));
    }
    return names;
}
