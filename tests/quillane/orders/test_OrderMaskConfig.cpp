/*
 * Checks the item mask setting and the list that keeps one per order type: setters, constructor,
 * the setting's save text and the list's INI form. The tests expect a length to stay within 1..9
 * and a type to be SHOW or HIDE, with a rejected value keeping what is already held. They expect
 * the list to hold only a Rakuten entry, to answer the default (3, SHOW) for any other type, and
 * to come back unchanged from a save to and load from a memory INI file.
 */
#include "quillane/orders/OrderMaskConfig.h"

#include "shared/IniFile.h"

#include <gtest/gtest.h>

using namespace OrderItem;
using Mall::Types::TOrderType;

namespace {

// Short names for the two accepted mask types; the save text checked below writes SHOW as 0 and
// HIDE as 1.
constexpr int SHOW = TOrderItemMaskConfig::MASK_TYPE_SHOW;
constexpr int HIDE = TOrderItemMaskConfig::MASK_TYPE_HIDE;

TEST(OrderMaskConfig, SettersKeepTheRange)
{
    TOrderItemMaskConfig config;
    // A default-made setting is (3, SHOW), so each rejected value below shows up as 3 or SHOW.
    EXPECT_EQ(config, TOrderItemMaskConfig(3, SHOW));
    // 0, 10 and -1 all lie outside 1..9, so each call must leave the length at 3.
    for (int bad : {0, 10, -1}) {
        config.SetMaskLength(bad);
        EXPECT_EQ(config.GetMaskLength(), 3) << bad;
    }
    // The two ends of the range, 9 and 1, are both accepted.
    config.SetMaskLength(9);
    EXPECT_EQ(config.GetMaskLength(), 9);
    config.SetMaskLength(1);
    EXPECT_EQ(config.GetMaskLength(), 1);
    // 2 and -1 are neither mask type, so the type must stay SHOW.
    for (int bad : {2, -1}) {
        config.SetMaskType(bad);
        EXPECT_EQ(config.GetMaskType(), SHOW) << bad;
    }
    config.SetMaskType(HIDE);
    EXPECT_EQ(config.GetMaskType(), HIDE);
}

TEST(OrderMaskConfig, ConstructorOutsideTheRangeActsLikeAReloadedSetting)
{
    struct Case
    {
        int length, type, expectedLength, expectedType;
    };
    // Each row is input length, input type, then the expected pair; e.g. (10, HIDE) gives (3,
    // HIDE) because 10 is over 9 but HIDE is valid, and (5, 2) gives (5, SHOW).
    const Case cases[] = {
        {0, SHOW, 3, SHOW}, {0, HIDE, 3, HIDE}, {10, HIDE, 3, HIDE}, {-4, SHOW, 3, SHOW},
        {5, 2, 5, SHOW},    {5, -1, 5, SHOW},   {1, HIDE, 1, HIDE},  {9, SHOW, 9, SHOW},
    };
    for (const auto &c : cases) {
        // Labels every failure in this pass with its input pair, including failures inside the
        // round trip.
        SCOPED_TRACE(testing::PrintToString(std::pair(c.length, c.type)));
        const TOrderItemMaskConfig config(c.length, c.type);
        EXPECT_EQ(config.GetMaskLength(), c.expectedLength) << c.length << "," << c.type;
        EXPECT_EQ(config.GetMaskType(), c.expectedType) << c.length << "," << c.type;

        // The corrected setting is stored under Rakuten, saved and loaded again, and must come
        // back equal.
        TOrderItemMaskConfigList list;
        ASSERT_TRUE(list.Set(TOrderType::mtRakuten, config));
        Sys::TMemIniFile ini;
        list.SaveToIni(ini, QStringLiteral("TEMPLATE"), QStringLiteral("ITEM_MASK"));
        TOrderItemMaskConfigList reloaded;
        reloaded.LoadFromIni(ini, QStringLiteral("TEMPLATE"), QStringLiteral("ITEM_MASK"));
        EXPECT_EQ(reloaded.Get(TOrderType::mtRakuten), config) << c.length << "," << c.type;
    }
}

TEST(OrderMaskConfig, SettingTextAndItsReader)
{
    // The save text is format version, length and type: the default writes "0,3,0" and (7, HIDE)
    // writes "0,7,1".
    EXPECT_EQ(TOrderItemMaskConfig().ToSaveString(), QStringLiteral("0,3,0"));
    EXPECT_EQ(TOrderItemMaskConfig(7, HIDE).ToSaveString(), QStringLiteral("0,7,1"));

    struct Case
    {
        const char *text;
        int length, type;
    };
    // Read over the setting (4, hide).
    const Case cases[] = {
        {"0,5,0", 5, SHOW}, {"0,12,0", 4, SHOW}, {"0,x,1", 4, HIDE}, {"0,5,x", 5, SHOW},
        {"0,5,7", 5, HIDE}, {"1,5,0", 4, HIDE},  {"0,5", 4, HIDE},   {"", 4, HIDE},
        {"00,5,0", 4, HIDE}, {"0,5,0,9", 5, SHOW},
    };
    // Each case starts from (4, HIDE) so a rejected field shows as 4 or HIDE; e.g. "0,12,0" keeps
    // 4 but still reads SHOW, "1,5,0" and "00,5,0" change nothing, and "0,5,0,9" ignores the extra
    // field.
    for (const auto &c : cases) {
        TOrderItemMaskConfig config(4, HIDE);
        config.LoadFromSaveString(QString::fromLatin1(c.text));
        EXPECT_EQ(config.GetMaskLength(), c.length) << c.text;
        EXPECT_EQ(config.GetMaskType(), c.type) << c.text;
    }
}

TEST(OrderMaskConfigList, ResetHoldsOnlyTheRakutenDefault)
{
    TOrderItemMaskConfigList list;
    ASSERT_EQ(list.Items().size(), 1u);
    EXPECT_EQ(list.Items().begin()->first, TOrderType::mtRakuten);
    // Types without an entry answer the default.
    EXPECT_EQ(list.Get(TOrderType::mtYahoo), TOrderItemMaskConfig(3, SHOW));
    EXPECT_EQ(list.Get(TOrderType::mtGroupBuy), TOrderItemMaskConfig(3, SHOW));

    EXPECT_TRUE(list.Set(TOrderType::mtRakuten, TOrderItemMaskConfig(5, HIDE)));
    EXPECT_EQ(list.Get(TOrderType::mtRakuten), TOrderItemMaskConfig(5, HIDE));
    // Set answers false for a type the list doesn't hold and adds no entry.
    EXPECT_FALSE(list.Set(TOrderType::mtGroupBuy, TOrderItemMaskConfig(6, HIDE)));
    EXPECT_EQ(list.Get(TOrderType::mtGroupBuy), TOrderItemMaskConfig(3, SHOW));
    EXPECT_EQ(list.Items().size(), 1u);
    EXPECT_NE(list, TOrderItemMaskConfigList());

    list.Reset();
    EXPECT_EQ(list, TOrderItemMaskConfigList());
}

TEST(OrderMaskConfigList, IniValueAfterReset)
{
    Sys::TMemIniFile ini;
    // Each entry is its order type and its save text, quoted as comma text; a fresh list gives
    // type 0 with "0,3,0", its inner quotes doubled.
    TOrderItemMaskConfigList().SaveToIni(ini, QStringLiteral("TEMPLATE"), QStringLiteral("ITEM_MASK"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("TEMPLATE"), QStringLiteral("ITEM_MASK"), QStringLiteral("?")),
              QStringLiteral(R"("0,""0,3,0""")"));
}

TEST(OrderMaskConfigList, IniReadingRules)
{
    struct Case
    {
        const char *label;
        QString value;
        TOrderItemMaskConfig expected;
    };
    const Case cases[] = {
        {"length and type", QStringLiteral(R"("0,""0,5,1""")"), {5, HIDE}},
        {"length out of range keeps the length", QStringLiteral(R"("0,""0,12,1""")"), {3, HIDE}},
        {"zero length keeps the length", QStringLiteral(R"("0,""0,0,1""")"), {3, HIDE}},
        {"other format version", QStringLiteral(R"("0,""1,5,1""")"), {3, SHOW}},
        {"group-buy entry is not held", QStringLiteral(R"("1,""0,5,1""")"), {3, SHOW}},
        {"unknown type", QStringLiteral(R"("x,""0,5,1""",9)"), {3, SHOW}},
        {"entry with one field", QStringLiteral("0"), {3, SHOW}},
        {"several entries, later one wins", QStringLiteral(R"("0,""0,5,1""","0,""0,6,0""")"), {6, SHOW}},
        {"group-buy entry beside rakuten", QStringLiteral(R"("1,""0,8,1""","0,""0,2,1""")"), {2, HIDE}},
        {"empty value", QString(), {3, SHOW}},
        {"garbage", QStringLiteral("\"\"\""), {3, SHOW}},
    };
    // Every value goes into a fresh INI and a fresh list; e.g. two Rakuten entries leave the later
    // (6, SHOW), and a group-buy entry beside Rakuten adds no entry.
    for (const auto &c : cases) {
        Sys::TMemIniFile ini;
        ini.WriteString(QStringLiteral("T"), QStringLiteral("ITEM_MASK"), c.value);
        TOrderItemMaskConfigList list;
        list.LoadFromIni(ini, QStringLiteral("T"), QStringLiteral("ITEM_MASK"));
        EXPECT_EQ(list.Get(TOrderType::mtRakuten), c.expected) << c.label;
        EXPECT_EQ(list.Items().size(), 1u) << c.label;
        EXPECT_EQ(list.Get(TOrderType::mtGroupBuy), TOrderItemMaskConfig()) << c.label;
    }

    // A missing key leaves the list as it was.
    TOrderItemMaskConfigList list;
    // Starting from (7, HIDE) rather than the default makes any reset during loading show.
    list.Set(TOrderType::mtRakuten, TOrderItemMaskConfig(7, HIDE));
    list.LoadFromIni(Sys::TMemIniFile(), QStringLiteral("T"), QStringLiteral("ITEM_MASK"));
    EXPECT_EQ(list.Get(TOrderType::mtRakuten), TOrderItemMaskConfig(7, HIDE));
}

TEST(OrderMaskConfigList, SaveAndLoadRoundTrip)
{
    TOrderItemMaskConfigList list;
    list.Set(TOrderType::mtRakuten, TOrderItemMaskConfig(8, HIDE));
    Sys::TMemIniFile ini;
    list.SaveToIni(ini, QStringLiteral("T"), QStringLiteral("ITEM_MASK"));
    TOrderItemMaskConfigList loaded;
    loaded.LoadFromIni(ini, QStringLiteral("T"), QStringLiteral("ITEM_MASK"));
    EXPECT_EQ(loaded, list);

    // Loading the saved defaults over the (8, HIDE) list must give a fresh list, so a loaded entry
    // overwrites the value already held.
    Sys::TMemIniFile defaults;
    TOrderItemMaskConfigList().SaveToIni(defaults, QStringLiteral("T"), QStringLiteral("ITEM_MASK"));
    loaded.LoadFromIni(defaults, QStringLiteral("T"), QStringLiteral("ITEM_MASK"));
    EXPECT_EQ(loaded, TOrderItemMaskConfigList());
}

} // namespace
