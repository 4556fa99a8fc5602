#pragma once
// A mail made of a header map and body lines, as the order parsers see it; and readable views of
// what the parsers build.

#include "quillane/mail/BasicMail.h"
#include "quillane/orders/OrderItem.h"
#include "quillane/orders/ProductItem.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace ParserTest {

class TFakeMail final : public TBasicMail
{
public:
    explicit TFakeMail(QStringList bodyLines, THeaderMap headers = {})
        : FHeaders(std::move(headers)), FBodyLines(std::move(bodyLines))
    {
    }

    const THeaderMap &GetHeaders() const override { return FHeaders; }
    QStringList GetBodyLines() const override { return FBodyLines; }
    QString GetBoundary() const override { return QString(); }
    QStringList GetAttachedFileNames() const override { return {}; }

private:
    THeaderMap FHeaders;
    QStringList FBodyLines;
};

inline std::string S(const QString &text)
{
    return text.toStdString();
}

// Every field of a product line on one line:
// name|price|quantity|total|choices|point|name|reading|post|address|tel|gift|wrapping.
inline std::string Describe(const OrderItem::TRakutenProductItem &item)
{
    QStringList choices;
    for (const auto &[name, value] : item.GetItemChoices())
        choices << name + QLatin1Char('=') + value;
    QStringList wrapping;
    for (const auto &w : item.GetWrappingItems().Items())
        wrapping << QStringLiteral("%1:%2:%3:%4:%5")
                        .arg(w.GetClassification(), w.GetName())
                        .arg(w.GetPrice())
                        .arg(w.GetAmount())
                        .arg(w.GetTotal());
    const QStringList fields{item.GetName(),
                             QString::number(item.GetPrice()),
                             QString::number(item.GetQuantity()),
                             QString::number(item.GetTotal()),
                             choices.join(QLatin1Char(';')),
                             item.GetAcquisitionPoint(),
                             item.GetReceiverName(),
                             item.GetReceiverYomi(),
                             item.GetReceiverPost(),
                             item.GetReceiverAddress(),
                             item.GetReceiverTel(),
                             item.GetReceiverGift(),
                             wrapping.join(QLatin1Char(';'))};
    return S(fields.join(QLatin1Char('|')));
}

// The names of an order's product lines.
inline std::vector<std::string> ProductNames(const OrderItem::TOrderItem &order)
{
    std::vector<std::string> names;
    const OrderItem::IProductItemList *list = order.GetProductItems();
    for (int i = 0; i < list->GetCount(); ++i)
        names.push_back(S(list->GetItem(i)->GetName()));
    return names;
}

// Index of the first line starting with the prefix; 0 (and a test failure) when there is none,
// so that a case edits a line that exists rather than indexing past the list.
inline qsizetype Find(const QStringList &lines, const QString &prefix)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(prefix))
            return i;
    }
    ADD_FAILURE() << "no line starts with " << S(prefix);
    return 0;
}

// The date as "yyyy/mm/dd hh:nn:ss".
inline std::string DateText(Sys::TDateTime date)
{
    return S(date.Format(QStringLiteral("yyyy/mm/dd hh:nn:ss")));
}

} // namespace ParserTest
