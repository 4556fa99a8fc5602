/*
 * Checks how each order type masks its order number, given a TOrderItemMaskConfig of a length and
 * a show or hide mode. Rakuten PC and mobile orders share one rule, which the static MaskNumber
 * also gives. Group-buy orders mask a single digit group, and Yahoo orders ignore the setting.
 * Masking returns a new text and leaves FNumber unchanged.
 */
#include "quillane/orders/OrderItem.h"

#include "OrderTestData.h"

#include <gtest/gtest.h>

using namespace OrderItem;
using namespace OrderTest;

namespace {

constexpr int SHOW = TOrderItemMaskConfig::MASK_TYPE_SHOW;
constexpr int HIDE = TOrderItemMaskConfig::MASK_TYPE_HIDE;

// One number, a mask length and mode, and the text the mask must give.
struct MaskCase
{
    const char *number;
    int length;
    int type;
    const char *expected;
};

// In show mode the last N characters stay visible, and the characters from index 16 up to them are
// starred. With length 21 and N 4, one star lands at index 16; when length minus N is 16 or less,
// nothing is starred. In hide mode the last N characters are starred even when that reaches the
// date part, as with N 9. When N exceeds the length, the number is left whole.
TEST(OrderItemMask, RakutenRuleForPcAndMobileOrders)
{
    const MaskCase cases[] = {
        // 16 characters of shop and date, then eight digits.
        {"123456-20130501-12345678", 3, SHOW, "123456-20130501-*****678"},
        {"123456-20130501-12345678", 3, HIDE, "123456-20130501-12345***"},
        {"123456-20130501-12345678", 1, SHOW, "123456-20130501-*******8"},
        {"123456-20130501-12345678", 9, HIDE, "123456-20130501*********"},
        {"123456-20130501-12345678", 8, SHOW, "123456-20130501-12345678"},
        // Hyphens from position 17 on are masked like digits.
        {"123456-20130501-0000-123", 3, SHOW, "123456-20130501-*****123"},
        {"123456-20130501-0000-123", 5, HIDE, "123456-20130501-000*****"},
        // Short numbers.
        {"123456-20130501-", 3, SHOW, "123456-20130501-"},
        {"1234", 3, SHOW, "1234"},
        {"123456-201305011234", 4, SHOW, "123456-201305011234"}, // L - N = 15
        {"123456-2013050112345", 4, SHOW, "123456-2013050112345"}, // L - N = 16
        {"123456-20130501123456", 4, SHOW, "123456-201305011*3456"}, // L - N = 17
        {"12", 3, HIDE, "12"},
        {"12", 2, HIDE, "**"},
        {"123", 3, HIDE, "***"},
        {"", 3, HIDE, ""},
        {"", 3, SHOW, ""},
    };
    for (const auto &c : cases) {
        const TOrderItemMaskConfig config(c.length, c.type);
        const QString number = QString::fromLatin1(c.number);
        const TRakutenOrderItem pc(At(2013, 5, 1), number, QString(), 0, TRakutenProductItemList());
        const TRakutenMobileOrderItem mobile(number, QString());
        EXPECT_EQ(pc.GetMaskedNumber(config), QString::fromLatin1(c.expected)) << c.number << " " << c.length << "," << c.type;
        EXPECT_EQ(mobile.GetMaskedNumber(config), QString::fromLatin1(c.expected)) << c.number;
        EXPECT_EQ(TRakutenOrderItem::MaskNumber(number, config), QString::fromLatin1(c.expected)) << c.number;
        EXPECT_EQ(pc.FNumber, number) << "the order is unchanged";
    }
}

// The digit group after the second hyphen is masked, but only when more text follows it. Show mode
// keeps its last N digits and stars the rest, and hide mode stars its last N digits, never more
// than the group holds. A number ending in the group, a group without digits, or a number not
// starting with a digit is left as it is.
TEST(OrderItemMask, GroupBuyRuleMasksTheDigitGroupAfterTheSecondHyphen)
{
    const MaskCase cases[] = {
        {"12-345-678901a", 2, SHOW, "12-345-****01a"},
        {"12-345-678901a", 2, HIDE, "12-345-6789**a"},
        {"12-345-678901a", 6, SHOW, "12-345-678901a"},
        {"12-345-678901a", 7, SHOW, "12-345-678901a"},
        {"12-345-678901a", 6, HIDE, "12-345-******a"},
        {"12-345-678901a", 9, HIDE, "12-345-******a"},
        {"12-345-678901-1", 2, SHOW, "12-345-****01-1"},
        {"12-345-678901-1", 3, HIDE, "12-345-678***-1"},
        {"12-345-6 rest", 1, HIDE, "12-345-* rest"},
        // No group of the required form: unchanged.
        {"12-345-678901", 2, SHOW, "12-345-678901"},
        {"12-345-678901", 2, HIDE, "12-345-678901"},
        {"12-345-a", 2, HIDE, "12-345-a"},
        {"a12-345-678901a", 2, HIDE, "a12-345-678901a"},
        {"12345678901a", 2, HIDE, "12345678901a"},
        {"", 2, HIDE, ""},
    };
    for (const auto &c : cases) {
        const auto order = GroupBuyOrder(QString::fromLatin1(c.number), At(2013, 5, 1));
        EXPECT_EQ(order->GetMaskedNumber(TOrderItemMaskConfig(c.length, c.type)), QString::fromLatin1(c.expected))
            << c.number << " " << c.length << "," << c.type;
    }
}

// The last run of digits keeps at most its final two digits and always gets at least one star: 5
// gives *, 45 gives *5 and 345 gives *45. A number ending in a non-digit is unchanged. Four
// different settings must all give the same text.
TEST(OrderItemMask, YahooRuleKeepsTheLastTwoDigitsWhateverTheSetting)
{
    const std::pair<const char *, const char *> cases[] = {
        {"store-12345678", "store-******78"},
        {"store-5", "store-*"},
        {"store-45", "store-*5"},
        {"store-345", "store-*45"},
        {"12-34567", "12-***67"},
        {"5", "*"},
        {"45", "*5"},
        {"a1b22c333", "a1b22c*33"},
        {"store-abc", "store-abc"},
        {"store-12a", "store-12a"},
        {"", ""},
    };
    const TOrderItemMaskConfig settings[] = {{3, SHOW}, {3, HIDE}, {1, SHOW}, {9, HIDE}};
    for (const auto &[number, expected] : cases) {
        const auto order = YahooOrder(QString::fromLatin1(number), At(2013, 5, 1));
        for (const auto &setting : settings)
            EXPECT_EQ(order->GetMaskedNumber(setting), QString::fromLatin1(expected)) << number;
    }
}

} // namespace
