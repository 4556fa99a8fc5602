/*
 * Reads a Yahoo! shopping order mail into an order record. Parse passes each text line in turn to
 * a reader that walks fixed stages: the date line, the order-number line, the item table's header
 * lines closed by a hyphen rule, item rows up to the subtotal record, and then footer lines. The
 * reader keeps its stage between calls, so the lines must arrive in order from the first. After
 * the last line, Parse takes the total and any point use from the joined footer. It needs a date,
 * a number, a total and at least one product name, and gives null otherwise.
 */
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

// The date and number labels end in blanks, so startsWith matches a label only when those blanks
// follow it.
const QString kDateLabel = QStringLiteral("ご注文日    ");
const QString kNumberLabel = QStringLiteral("ご注文番号  ");
const QString kHeaderLabel = QStringLiteral("商品名");
const QString kProductCode = QStringLiteral("商品コード");

// Matches a line made only of hyphens, which closes the item table's header.
const QRegularExpression &Rule()
{
    static const QRegularExpression re(QStringLiteral("^-+$"));
    return re;
}

// A number with thousands separators.
int ToInt(QString text)
{
    // Commas are removed before conversion, so "1,234" gives 1234, and text that is no number
    // gives 0.
    return Sys::StrToIntDef(text.remove(QLatin1Char(',')), 0);
}

// The parts of an order mail, read line by line: the date, the number, the item table (its header
// lines, the rows up to the subtotal) and the footer after it.
class TYahooMailReader
{
public:
    explicit TYahooMailReader(const QStringList &lines) : FLines(lines) {}

    // Reads the line at j; false for a mail that is no order (a date or number that does not read).
    bool Read(qsizetype j)
    {
        static const QRegularExpression kDate(
            QStringLiteral(R"(ご注文日 +(\d+)\D+(\d+)\D+(\d+)\D+(\d+)\D+(\d+)\D+(\d+)\D*)"));
        static const QRegularExpression kNumber(QStringLiteral("ご注文番号 +([^ ]+)"));
        const QString &line = FLines.at(j);
        // State 0 waits for the date, 1 for the number and 2 for the header. State 3 gathers
        // header lines up to the rule, 4 reads item rows, and 5 keeps the rest as footer. Lines
        // that come before a stage's label are skipped.
        switch (FState) {
        case 0:
            if (line.startsWith(kDateLabel)) {
                const QRegularExpressionMatch m = kDate.match(line);
                if (!m.hasMatch())
                    return false;
                // The six captured numbers go to EncodeDateTime in the order they appear in the
                // line.
                int parts[6];
                for (int k = 0; k < 6; ++k)
                    parts[k] = Sys::StrToIntDef(m.captured(k + 1), -1);
                Date = Sys::TDateTime::EncodeDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
                FState = 1;
            }
            return true;
        case 1:
            if (line.startsWith(kNumberLabel)) {
                Number = kNumber.match(line).captured(1);
                // A number label with no value after its blanks makes the whole mail no order.
                if (Number.isEmpty())
                    return false;
                FState = 2;
            }
            return true;
        case 2:
            if (line.startsWith(kHeaderLabel)) {
                FHeaderLines.append(line);
                FState = 3;
            }
            return true;
        case 3:
            // The header may span several lines, and their count later sets how many lines make
            // one record in ReadItemRow.
            if (Rule().match(line).hasMatch()) {
                FHeaderText = FHeaderLines.join(QString());
                FState = 4;
            } else {
                FHeaderLines.append(line);
            }
            return true;
        case 4: ReadItemRow(j); return true;
        default: // 5
            FooterLines.append(line);
            return true;
        }
    }

    Sys::TDateTime Date;
    QString Number;
    QStringList FooterLines;
    QStringList ProductNames;

private:
    // A row of the item table; the record that holds the subtotal ends it.
    void ReadItemRow(qsizetype j)
    {
        static const QRegularExpression kSubtotal(QStringLiteral(R"(.*小計 .*\d+円$)"));
        // A record is as many lines as the header; near the end, the lines that are left.
        const qsizetype end = std::min(FLines.size(), j + FHeaderLines.size());
        QString record;
        for (qsizetype k = j; k < end; ++k)
            record += FLines.at(k);
        if (kSubtotal.match(record).hasMatch()) {
            // The product names are taken once, from the rows gathered so far, at the moment the
            // subtotal is found.
            ProductNames = TYahooOrderParser::GetProductNames(FHeaderText, FItemRows);
            FooterLines.append(FLines.at(j));
            FState = 5;
        } else {
            FItemRows.append(FLines.at(j));
        }
    }

    const QStringList &FLines;
    QStringList FHeaderLines;
    QString FHeaderText;
    QStringList FItemRows;
    int FState = 0;
};

} // namespace

std::unique_ptr<OrderItem::TOrderItem> TYahooOrderParser::Parse(const TBasicMail *mail) const
{
    // Both patterns are matched against the footer lines joined without separators, so a label and
    // its number on separate lines still match.
    static const QRegularExpression kTotal(QStringLiteral(R"(.*合計[^\d]+(\d[\d,]*)\s*円)"));
    static const QRegularExpression kPointUse(QStringLiteral(R"(.*ポイント利用分[^\d]+-(\d[\d,]*)\s*円)"));

    if (mail == nullptr)
        return nullptr;
    const QStringList lines = OrderTextLines(*mail);
    TYahooMailReader reader(lines);
    for (qsizetype j = 0; j < lines.size(); ++j) {
        if (!reader.Read(j))
            return nullptr;
    }

    const QString footerText = reader.FooterLines.join(QString());
    const QRegularExpressionMatch total = kTotal.match(footerText);
    // If any of these pieces is missing, the mail is not taken as an order.
    if (reader.Date.Value == 0 || reader.Number.isEmpty() || !total.hasMatch() || reader.ProductNames.isEmpty())
        return nullptr;
    const QRegularExpressionMatch pointUse = kPointUse.match(footerText);
    // The point use is added back to the total, and the sum is capped at the int maximum. For
    // example, a total of 1,000 with a point use of -200 gives an amount of 1200.
    const qint64 amount = qint64(ToInt(total.captured(1))) + (pointUse.hasMatch() ? ToInt(pointUse.captured(1)) : 0);
    return std::make_unique<OrderItem::TYahooOrderItem>(reader.Date, reader.Number, QString(),
                                                        int(std::min<qint64>(amount, std::numeric_limits<int>::max())),
                                                        OrderItem::TProductItemList(reader.ProductNames));
}

QStringList TYahooOrderParser::GetProductNames(const QString &headerText, const QStringList &itemRows)
{
    // The column is a byte count in the ANSI code page, not a character count, and rows are cut as
    // encoded bytes. If each kanji of 商品名 encodes to two bytes, the header "商品名    商品コード" gives a
    // column of 10.
    const qsizetype codeAt = headerText.indexOf(kProductCode);
    const qsizetype column =
        codeAt < 0 ? 0 : Codec::Encode(QStringView(headerText).left(codeAt), Codec::AnsiCodePage).size();
    QStringList names;
    qsizetype k = 0;
    // Hyphen rules at the head of the rows are skipped, and later ones are not.
    while (k < itemRows.size() && Rule().match(itemRows.at(k)).hasMatch())
        ++k;
    for (; k < itemRows.size(); ++k) {
        const QByteArray bytes = Codec::Encode(itemRows.at(k), Codec::AnsiCodePage);
        // A row shorter than the column, in bytes, gives no name.
        if (bytes.size() >= column)
            names.append(Sys::Trim(Codec::Decode(QByteArrayView(bytes).first(column), Codec::AnsiCodePage)));
    }
    return names;
}
