/*
 * Pins down how mall order types map to integers, display names and identifiers, and how an order
 * type is picked from a mail subject. GetOrderType returns an integer, with -1 for a subject it
 * does not recognise. The conversion helpers fall back to 0, an empty text, mtRakuten or a given
 * default when a value is out of range. Stored codes are checked on their own because their
 * numbering differs from the one ToInt uses.
 */
#include "quillane/orders/MallTypes.h"

#include <gtest/gtest.h>

using namespace Mall::Types;

namespace {

// One subject together with the integer GetOrderType must return for it; the label names the case
// in failure output.
struct SubjectCase
{
    const char *label;
    QString subject;
    int expected;
};

// The Rakuten, mobile and cancel subjects must start the subject exactly, though any tail may
// follow them. A store order subject is found anywhere, even after a reply prefix. It needs a
// non-empty store name in full-width corner brackets and at least one character after the order
// word. The results are 0 for Rakuten, 3 for mobile, 4 for cancel and 2 for a store order. A
// subscription subject gives -1 here.
TEST(OrderTypeUtils, SubjectRules)
{
    const QString rakuten = TOrderTypeUtils::SUBJECT_RAKUTEN;
    const SubjectCase cases[] = {
        {"rakuten exact", rakuten, 0},
        {"rakuten with bracketed number", rakuten + QStringLiteral(" [123-20130501-0000001]"), 0},
        {"rakuten with ascii parentheses",
         QStringLiteral("【楽天市場】注文内容ご確認(自動配信メール) [1]"), -1},
        {"rakuten behind reply prefix", QStringLiteral("Re: ") + rakuten, -1},
        {"rakuten with leading blank", QStringLiteral(" ") + rakuten, -1},
        {"mobile", TOrderTypeUtils::SUBJECT_RAKUTEN_MOBILE, 3},
        {"mobile with tail", TOrderTypeUtils::SUBJECT_RAKUTEN_MOBILE + QStringLiteral("[9]"), 3},
        {"mobile with full-width parentheses", QStringLiteral("【楽天】注文内容ご確認（携帯）"), -1},
        {"mobile behind reply prefix", QStringLiteral("Re: ") + TOrderTypeUtils::SUBJECT_RAKUTEN_MOBILE, -1},
        {"cancel", TOrderTypeUtils::SUBJECT_RAKUTEN_CANCEL + QStringLiteral(" [1]"), 4},
        {"cancel behind reply prefix", QStringLiteral("Re: ") + TOrderTypeUtils::SUBJECT_RAKUTEN_CANCEL, -1},
        {"subscription is not judged here", TOrderTypeUtils::SUBJECT_RAKUTEN_SUBSCRIPTION, -1},
        {"store order", QStringLiteral("Yahoo!ショッピング ストア「ABC商店」でのご注文を承りました"), 2},
        {"store order behind reply prefix", QStringLiteral("Re: ストア「ABC」でのご注文確認"), 2},
        {"one-character store and one more character", QStringLiteral("ストア「A」でのご注文X"), 2},
        {"empty store name", QStringLiteral("ストア「」でのご注文確認"), -1},
        {"ends right after the order word", QStringLiteral("ストア「ABC」でのご注文"), -1},
        {"half-width brackets", QStringLiteral("ストア｢ABC｣でのご注文確認"), -1},
        {"empty subject", QString(), -1},
        {"unrelated", QStringLiteral("お知らせ"), -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TOrderTypeUtils::GetOrderType(c.subject), c.expected) << c.label;
}

// Each order type's integer is its place, 0 to 5. The integer converts back to the same type, and
// each type has a display name and an identifier that matches its enumerator name.
TEST(OrderTypeUtils, NamesIntegersAndIdentifiers)
{
    struct Row
    {
        TOrderType type;
        int value;
        QString name;
        QString id;
    };
    const Row rows[] = {
        {TOrderType::mtRakuten, 0, QStringLiteral("楽天市場"), QStringLiteral("mtRakuten")},
        {TOrderType::mtGroupBuy, 1, QStringLiteral("楽天共同購入"), QStringLiteral("mtGroupBuy")},
        {TOrderType::mtYahoo, 2, QStringLiteral("Yahoo! ショッピング"), QStringLiteral("mtYahoo")},
        {TOrderType::mtRakutenMobile, 3, QStringLiteral("楽天市場(携帯)"), QStringLiteral("mtRakutenMobile")},
        {TOrderType::mtRakutenCancel, 4, QStringLiteral("楽天市場(キャンセル)"),
         QStringLiteral("mtRakutenCancel")},
        {TOrderType::mtRakutenSubscription, 5, QStringLiteral("楽天予約購入"),
         QStringLiteral("mtRakutenSubscription")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.value));
        EXPECT_EQ(TOrderTypeUtils::ToInt(r.type), r.value);
        EXPECT_EQ(TOrderTypeUtils::GetName(r.type), r.name);
        EXPECT_EQ(TOrderTypeUtils::ToString(r.type), r.id);
        EXPECT_EQ(TOrderTypeUtils::ToOrderTypeDef(r.value, NoOrderType), r.type);
        EXPECT_EQ(TOrderTypeUtils::ToOrderType(r.value), r.type);
    }
    // A value past the last enumerator and NoOrderType both give 0 from ToInt, so the integer
    // alone does not set them apart from mtRakuten. They also give empty texts.
    const auto bad = static_cast<TOrderType>(6);
    EXPECT_EQ(TOrderTypeUtils::ToInt(bad), 0);
    EXPECT_EQ(TOrderTypeUtils::ToInt(NoOrderType), 0);
    EXPECT_TRUE(TOrderTypeUtils::GetName(bad).isEmpty());
    EXPECT_TRUE(TOrderTypeUtils::ToString(NoOrderType).isEmpty());
    // For integers outside 0 to 5, ToOrderTypeDef returns the default it was passed, while
    // ToOrderType falls back to mtRakuten.
    for (int outside : {-1, 6, 255, 1000}) {
        EXPECT_EQ(TOrderTypeUtils::ToOrderTypeDef(outside, NoOrderType), NoOrderType) << outside;
        EXPECT_EQ(TOrderTypeUtils::ToOrderType(outside), TOrderType::mtRakuten) << outside;
    }
}

// The mall type has two values, mtRakuten as 0 and mtYahoo as 1. The Yahoo mall name has no blank,
// unlike the Yahoo order type name. An unknown integer such as 2 converts to mtRakuten, and
// ToMallTypeDef returns its default for -1.
TEST(MallTypeUtils, NamesIntegersAndDefaults)
{
    EXPECT_EQ(TMallTypeUtils::GetName(TMallType::mtRakuten), QStringLiteral("楽天市場"));
    EXPECT_EQ(TMallTypeUtils::GetName(TMallType::mtYahoo), QStringLiteral("Yahoo!ショッピング"));
    EXPECT_EQ(TMallTypeUtils::ToString(TMallType::mtYahoo), QStringLiteral("mtYahoo"));
    EXPECT_EQ(TMallTypeUtils::ToInt(TMallType::mtYahoo), 1);
    const auto bad = static_cast<TMallType>(2);
    EXPECT_EQ(TMallTypeUtils::ToInt(bad), 0);
    EXPECT_TRUE(TMallTypeUtils::GetName(bad).isEmpty());
    EXPECT_TRUE(TMallTypeUtils::ToString(bad).isEmpty());
    EXPECT_EQ(TMallTypeUtils::ToMallType(1), TMallType::mtYahoo);
    EXPECT_EQ(TMallTypeUtils::ToMallType(2), TMallType::mtRakuten);
    EXPECT_EQ(TMallTypeUtils::ToMallTypeDef(-1, TMallType::mtYahoo), TMallType::mtYahoo);
}

// Stored codes have their own numbering: 3 is a cancellation, while ToInt gives 3 for the mobile
// type. Code 4 and the negative codes checked here are unknown, so StoredCodeToOrderType gives
// mtRakuten for them and StoredCodeToOrderTypeDef returns its default.
TEST(StoredCodes, AreTheirOwnNumbering)
{
    EXPECT_EQ(StoredCodeToOrderType(0), TOrderType::mtRakuten);
    EXPECT_EQ(StoredCodeToOrderType(1), TOrderType::mtGroupBuy);
    EXPECT_EQ(StoredCodeToOrderType(2), TOrderType::mtYahoo);
    EXPECT_EQ(StoredCodeToOrderType(3), TOrderType::mtRakutenCancel);
    EXPECT_EQ(StoredCodeToOrderType(4), TOrderType::mtRakuten);
    EXPECT_EQ(StoredCodeToOrderType(-2), TOrderType::mtRakuten);
    EXPECT_EQ(StoredCodeToOrderTypeDef(3, NoOrderType), TOrderType::mtRakutenCancel);
    EXPECT_EQ(StoredCodeToOrderTypeDef(4, NoOrderType), NoOrderType);
    EXPECT_EQ(StoredCodeToOrderTypeDef(-1, TOrderType::mtYahoo), TOrderType::mtYahoo);
}

} // namespace
