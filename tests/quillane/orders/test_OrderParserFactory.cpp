/*
 * Checks that TOrderParser::Create answers a TRakutenOrderParser, TGroupByOrderParser or
 * TYahooOrderParser for the Rakuten, group-buy and Yahoo order types, and null for the other
 * listed types and NoOrderType.
 */
#include "quillane/orders/OrderParser.h"

#include "quillane/orders/GroupByOrderParser.h"
#include "quillane/orders/RakutenOrderParser.h"
#include "quillane/orders/YahooOrderParser.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

TEST(OrderParserFactory, OneParserPerParsedOrderType)
{
    using Mall::Types::TOrderType;
    struct Case
    {
        TOrderType type;
        const std::type_info *parser; // null: no parser
    } const cases[] = {
        {TOrderType::mtRakuten, &typeid(TRakutenOrderParser)},
        {TOrderType::mtGroupBuy, &typeid(TGroupByOrderParser)},
        {TOrderType::mtYahoo, &typeid(TYahooOrderParser)},
        {TOrderType::mtRakutenMobile, nullptr},
        {TOrderType::mtRakutenCancel, nullptr},
        {TOrderType::mtRakutenSubscription, nullptr},
        {Mall::Types::NoOrderType, nullptr},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<TOrderParser> parser = TOrderParser::Create(c.type);
        if (c.parser == nullptr) {
            EXPECT_EQ(parser, nullptr) << int(c.type);
        } else {
            // ASSERT leaves the test here, so a null parser is never dereferenced on the next
            // line.
            ASSERT_NE(parser, nullptr) << int(c.type);
            // Compares the class of the created object with the expected parser class, not just
            // the pointer type.
            EXPECT_EQ(typeid(*parser), *c.parser) << int(c.type);
        }
    }
}

} // namespace
