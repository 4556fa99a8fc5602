/*
 * Reads one group-buy order from a mail's text with a line-by-line state machine. It looks in turn
 * for the number, the date, a postal line whose next line is the address, a product header whose
 * next line is the product, and finally the amount line, which ends parsing with a new item. A
 * missing or empty required value gives null.
 */
#include "quillane/orders/GroupByOrderParser.h"

#include "quillane/mail/BasicMail.h"
#include "quillane/orders/OrderItem.h"
#include "quillane/orders/RakutenOrderParser.h"

#include "shared/SysUtils.h"

namespace {

const QString kNumber = QStringLiteral("[受付番号]");
const QString kDate = QStringLiteral("[受付日時]");
// Twelve blanks, the postal mark and one blank; the address is the next line.
const QString kPost = QStringLiteral("            〒 ");
const QString kProduct = QStringLiteral("[商品]");
const QString kAmount = QStringLiteral("[ご請求目安金額] ");
const QString kYen = QStringLiteral("（円）");

} // namespace

std::unique_ptr<OrderItem::TOrderItem> TGroupByOrderParser::Parse(const TBasicMail *mail) const
{
    if (mail == nullptr)
        return nullptr;
    const QStringList lines = OrderTextLines(*mail);
    QString number;
    Sys::TDateTime date;
    QString address;
    QString product;
    // 0 number, 1 date, 2 postal mark, 3 address line, 4 product header, 5 product line, 6 amount;
    // states 3 and 5 take the very next line whatever it holds.
    int state = 0;
    for (const QString &line : lines) {
        switch (state) {
        case 0:
            if (line.startsWith(kNumber)) {
                number = TRakutenOrderParser::GetKeyAfterValue(kNumber, line);
                if (number.isEmpty())
                    return nullptr;
                state = 1;
            }
            break;
        case 1:
            if (line.startsWith(kDate)) {
                // A date that ParseDate rejects ends parsing with null rather than letting the
                // search go on.
                if (!TRakutenOrderParser::ParseDate(TRakutenOrderParser::GetKeyAfterValue(kDate, line), date))
                    return nullptr;
                state = 2;
            }
            break;
        case 2:
            if (line.startsWith(kPost))
                state = 3;
            break;
        case 3:
            address = Sys::Trim(line);
            if (address.isEmpty())
                return nullptr;
            state = 4;
            break;
        case 4:
            if (line.startsWith(kProduct))
                state = 5;
            break;
        case 5:
            // The product line is kept untrimmed, unlike the address.
            product = line;
            state = 6;
            break;
        default: { // 6
            const QString trimmed = Sys::Trim(line);
            // The amount line is matched after trimming, so leading blanks are allowed, and the
            // first such line ends parsing.
            if (trimmed.startsWith(kAmount)) {
                const int amount = TRakutenOrderParser::ParseAmount(kAmount, kYen, trimmed);
                return std::make_unique<OrderItem::TGroupBuyOrderItem>(date, number, address, amount,
                                                                       OrderItem::TProductItemList({product}));
            }
            break;
        }
        }
    }
    // Reached when the text ends before an amount line, e.g. a mail with a number and a date but
    // no postal line stays in state 2.
    return nullptr;
}
