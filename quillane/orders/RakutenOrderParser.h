#pragma once
// Parser of the marketplace's order-confirmation mail of a PC order.

#include "quillane/orders/OrderParser.h"
#include "quillane/orders/ProductItem.h"

#include "shared/DateTime.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TRakutenOrderParser : public TOrderParser
{
public:
    // One product block while a mail is read.
    struct TItemData
    {
        QString Name;
        int Price = 0;
        int Quantity = 0;
        int Total = 0;
        QString ReceiverName;
        QString ReceiverYomi;
        QString ReceiverPost;
        QString ReceiverAddress;
        QString ReceiverTel;
        QString ReceiverGift;
        OrderItem::TItemChoices ItemChoices;
        QString AcquisitionPoint;
        std::vector<OrderItem::TRakutenWrappingItem> WrappingItems;
    };

    struct TPrice
    {
        int Price = 0;
        int Quantity = 0;
        int Total = 0;
    };

    using TProductItems = std::vector<std::unique_ptr<OrderItem::TRakutenProductItem>>;

    TRakutenOrderParser() = default;

    std::unique_ptr<OrderItem::TOrderItem> Parse(const TBasicMail *mail) const override;
    static std::unique_ptr<OrderItem::TOrderItem> ParseOrderMail(const TBasicMail &mail);

    // The rest of the line after the label, trimmed, when the line starts with the label; else empty.
    static QString GetKeyAfterValue(const QString &label, const QString &line);
    // The lines from index on up to the first one starting with endLabel, each followed by CR LF
    // (trimmed as a whole when trim is set). index is left on the line before the end line, or on
    // the line count when none comes.
    static QString GetKeyAfterLines(const QStringList &lines, const QString &endLabel, qsizetype &index, bool trim);
    // The text after the first startText (the whole line without one), cut before the first endText.
    static QString GetTextBetween(const QString &line, const QString &startText, const QString &endText);
    // "山田 太郎 (ヤマダ タロウ) 様" -> (name, reading); "山田太郎 様" -> (name, "").
    static std::pair<QString, QString> ParseCustomerName(const QString &text);
    // (postal code, address) split at the first ASCII blank; no blank: ("", text).
    static std::pair<QString, QString> ParseCustomerPostAddress(const QString &text);
    // The order date of a mail; false when the trimmed text is no date and time.
    static bool ParseDate(const QString &text, Sys::TDateTime &date);
    // The number between the key and the end mark (0 without the end mark), thousands separators removed.
    static int ParseAmount(const QString &key, const QString &endMark, const QString &line);
    // A footer amount "key 1,234(円)" when the line starts with the key.
    static bool ParseFooter(const QString &line, const QString &key, int &value);
    // The address part of the first To: value; empty when there is none.
    static QString GetToAddress(const QStringList &toValues);
    // "name:value" -> (name, value); without a colon ("", line).
    static OrderItem::TItemChoice ParseOrderItemChoice(const QString &line);
    static TPrice ParseOrderItemPrice(const QString &line);
    // A wrapping line pair "(classification:name)" and "価格  n(円) x n(個) = n(円)".
    static std::optional<OrderItem::TRakutenWrappingItem> ParseWrappingItemLine(const QString &line1,
                                                                                const QString &line2);
    // The product lines of the lines between the "==========" line and the asterisk rule.
    static TProductItems ParseOrderItems(const QStringList &lines);
};
