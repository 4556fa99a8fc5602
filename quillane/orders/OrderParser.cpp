#include "quillane/orders/OrderParser.h"

#include "quillane/orders/GroupByOrderParser.h"
#include "quillane/orders/RakutenOrderParser.h"
#include "quillane/orders/YahooOrderParser.h"
#include "quillane/mail/BasicMail.h"

std::unique_ptr<TOrderParser> TOrderParser::Create(Mall::Types::TOrderType orderType)
{
    using Mall::Types::TOrderType;
    switch (orderType) {
    case TOrderType::mtRakuten:
        return std::make_unique<TRakutenOrderParser>();
    case TOrderType::mtGroupBuy:
        return std::make_unique<TGroupByOrderParser>();
    case TOrderType::mtYahoo:
        return std::make_unique<TYahooOrderParser>();
    default:
        return nullptr;
    }
}

QStringList TOrderParser::OrderTextLines(const TBasicMail &mail)
{
    // The mail's own list is shared until a line holds a NUL.
    QStringList lines = mail.GetBodyLines();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(QChar(0)))
            lines[i].remove(QChar(0));
    }
    return lines;
}

TOrderParser::TOrderTextViews::TOrderTextViews(const TBasicMail &mail) : FViews(mail.GetBodyLineViews())
{
    for (QStringView &line : FViews) {
        if (line.contains(QChar(0))) {
            FLines.append(line.toString().remove(QChar(0)));
            line = FLines.constLast();
        }
    }
}
