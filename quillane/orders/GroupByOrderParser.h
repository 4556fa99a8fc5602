#pragma once
// Parser of the marketplace's group-buy order mail.

#include "quillane/orders/OrderParser.h"

class TGroupByOrderParser : public TOrderParser
{
public:
    TGroupByOrderParser() = default;

    std::unique_ptr<OrderItem::TOrderItem> Parse(const TBasicMail *mail) const override;
};
