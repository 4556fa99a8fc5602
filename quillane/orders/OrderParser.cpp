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
    QStringList lines = mail.GetBodyLines();
    for (QString &line : lines)
        line.remove(QChar(0));
    return lines;
}
