#pragma once
// Parser of the Yahoo! shopping order mail.

#include "quillane/orders/OrderParser.h"

#include <QString>
#include <QStringList>

class TYahooOrderParser : public TOrderParser
{
public:
    TYahooOrderParser() = default;

    // Raises EConvertError when the order date's numbers are no valid date and time.
    std::unique_ptr<OrderItem::TOrderItem> Parse(const TBasicMail *mail) const override;

    // The product names of the item rows: the text before the product-code column, whose position
    // is the code-page-932 byte length of the header text before "商品コード".
    static QStringList GetProductNames(const QString &headerText, const QStringList &itemRows);
};
