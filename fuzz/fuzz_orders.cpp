// Order mails: each order parser on any saved mail, and every order it gives read back from its
// saved record equal to itself.

#include "FuzzInput.h"
#include "FuzzMail.h"
#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderParser.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Mall::Types::TOrderType;
    const std::unique_ptr<TEMLMail> mail = FuzzMail::Read(FuzzInput::Bytes(data, size));
    for (const TOrderType type : {TOrderType::mtRakuten, TOrderType::mtGroupBuy, TOrderType::mtYahoo}) {
        const std::unique_ptr<OrderItem::TOrderItem> order = TOrderParser::Create(type)->Parse(mail.get());
        if (!order)
            continue;
        const QString record = order->ToSaveString();
        std::unique_ptr<OrderItem::TOrderItem> read;
        try {
            read = OrderItem::TOrderItem::LoadFromSaveString(record);
        } catch (const std::exception &) {
            FuzzInput::Require(false, "the record of an order cannot be read");
        }
        FuzzInput::Require(read != nullptr, "the record of an order reads as no order");
        FuzzInput::Require(read->Equals(order.get()), "the order read back differs");
    }
    return 0;
}
