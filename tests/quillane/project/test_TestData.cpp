/*
 * Tests for the test-data settings and the order generator built from them. TTestDataConfig writes
 * its keys into an INI section and reads them back, resetting to defaults first, reading products
 * from ITEM_n keys bounded by the keys present, and keeping LastMakeTime to whole seconds in
 * several accepted text forms. TTestOrderMaker walks backwards from a start time, by a fixed
 * minute interval or an hourly table, and draws each random value through an injected function, so
 * the tests can script the values and record the bounds asked for. MakeTestOrders ties a config,
 * an order list, a cancel check and a progress callback to the maker and updates LastMakeTime only
 * when a run finishes.
 */
#include "quillane/project/TestDataConfig.h"
#include "quillane/project/TestOrderMaker.h"

#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderList.h"
#include "shared/IniFile.h"
#include "tests/common/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

namespace {

using Sys::TDateTime;

// Every INI test reads and writes this one section.
const QString Section = QStringLiteral("TEST_DATA");

TDateTime At(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return TDateTime::EncodeDateTime(y, mo, d, h, mi, s, ms);
}

// Times are compared as text to the millisecond, so a failure shows readable times and tiny
// floating differences below a millisecond do not matter.
std::string Text(TDateTime t) { return t.Format(QStringLiteral("yyyy/mm/dd hh:nn:ss.zzz")).toStdString(); }

// ---- TTestDataProduct / TTestDataConfig ----------------------------------------------------

TEST(TestDataProduct, NegativePriceIsZero)
{
    // The constructor and SetPrice both clamp a negative price to 0. Equality compares the name,
    // case included, and the price.
    EXPECT_EQ(TTestDataProduct("a", -5).Price, 0);
    TTestDataProduct p("a", 10);
    p.SetPrice(-1);
    EXPECT_EQ(p.Price, 0);
    EXPECT_TRUE(TTestDataProduct("a", 1) == TTestDataProduct("a", 1));
    EXPECT_FALSE(TTestDataProduct("a", 1) == TTestDataProduct("a", 2));
    EXPECT_FALSE(TTestDataProduct("a", 1) == TTestDataProduct("A", 1));
}

TEST(TestDataConfig, Defaults)
{
    TTestDataConfig c;
    EXPECT_FALSE(c.IsUsed);
    EXPECT_EQ(c.Number, QStringLiteral("999999"));
    EXPECT_EQ(c.Minute, 30);
    EXPECT_TRUE(c.Products.empty());
    EXPECT_EQ(c.LastMakeTime, TDateTime());
    EXPECT_EQ(c.ReceiveTimeIntervalType, 0);
    for (int v : c.ReceiveTimeIntervals)
        EXPECT_EQ(v, 30);
}

TTestDataConfig Sample()
{
    TTestDataConfig c;
    c.IsUsed = true;
    c.Number = QStringLiteral("123456");
    c.Minute = 45;
    // The names hold a comma and double quotes so that the CSV quoting of ITEM_ values is
    // exercised.
    c.Products = {TTestDataProduct(QStringLiteral("りんご, 青森産"), 1500), TTestDataProduct(QStringLiteral("\"桃\""), 0)};
    c.LastMakeTime = At(2011, 3, 4, 5, 6, 7);
    c.ReceiveTimeIntervalType = 0;
    // The hourly values 0, 2, … 46 all differ from the default of 30, so the tests can tell
    // whether they were read.
    for (int h = 0; h < 24; ++h)
        c.ReceiveTimeIntervals[static_cast<std::size_t>(h)] = h * 2;
    return c;
}

TEST(TestDataConfig, WritesEveryKeyInOrder)
{
    Sys::TMemIniFile ini;
    Sample().SaveToIni(ini, Section);
    // Worked quoting: the name "桃" in quotes is written as """桃""" inside quotes, each quote
    // doubled. The 24 hourly keys are written even for the fixed type 0.
    QStringList expected = {"IS_USED=1",
                            "MINUTE=45",
                            "NUMBER=123456",
                            "ITEM_COUNT=2",
                            "ITEM_0=\"りんご, 青森産\",1500",
                            "ITEM_1=\"\"\"桃\"\"\",0",
                            "LAST_MAKE_TIME=2011/03/04 05:06:07",
                            "RECEIVE_TIME_INTERVAL_TYPE=0"};
    for (int h = 0; h < 24; ++h)
        expected << QStringLiteral("RECEIVE_TIME_INTERVAL_%1=%2").arg(h).arg(h * 2);
    EXPECT_EQ(ini.ReadSectionValues(Section), expected);
}

TEST(TestDataConfig, FixedTypeRoundTripKeepsHourlyDefaults)
{
    Sys::TMemIniFile ini;
    Sample().SaveToIni(ini, Section);
    TTestDataConfig loaded;
    loaded.LoadFromIni(ini, Section);
    EXPECT_TRUE(loaded.IsUsed);
    EXPECT_EQ(loaded.Number, QStringLiteral("123456"));
    EXPECT_EQ(loaded.Minute, 45);
    EXPECT_EQ(loaded.Products, Sample().Products);
    EXPECT_EQ(loaded.LastMakeTime, At(2011, 3, 4, 5, 6, 7));
    // The hourly keys are not read for the fixed type.
    for (int v : loaded.ReceiveTimeIntervals)
        EXPECT_EQ(v, 30);
}

TEST(TestDataConfig, HourlyTypeDoesNotReadMinute)
{
    // With type 1 MINUTE is not read, so the loaded Minute stays at its default of 30 while the
    // hourly values come back. Setting c.Minute to 30 then makes the two configs equal in full.
    TTestDataConfig c = Sample();
    c.ReceiveTimeIntervalType = 1;
    Sys::TMemIniFile ini;
    c.SaveToIni(ini, Section);
    TTestDataConfig loaded;
    loaded.LoadFromIni(ini, Section);
    EXPECT_EQ(loaded.Minute, 30);
    EXPECT_EQ(loaded.ReceiveTimeIntervals, c.ReceiveTimeIntervals);
    c.Minute = 30;
    EXPECT_TRUE(loaded == c);
}

TEST(TestDataConfig, LoadResetsAndSkipsProductsWithOneField)
{
    Sys::TMemIniFile ini;
    // ITEM_0 has one field and is skipped, and the price -20 becomes 0. The non-number "abc" gives
    // 0 with the extra field ignored, and the missing ITEM_3 is skipped. Starting from Sample()
    // shows that every other member is reset to its default.
    ini.WriteString(Section, "ITEM_COUNT", "4");
    ini.WriteString(Section, "ITEM_0", "名前だけ");
    ini.WriteString(Section, "ITEM_1", "b,-20");
    ini.WriteString(Section, "ITEM_2", "c,abc,extra");
    // ITEM_3 missing
    TTestDataConfig loaded = Sample();
    loaded.LoadFromIni(ini, Section);
    EXPECT_EQ(loaded.Products, (TTestDataProducts{TTestDataProduct("b", 0), TTestDataProduct("c", 0)}));
    EXPECT_FALSE(loaded.IsUsed);
    EXPECT_EQ(loaded.Number, QStringLiteral("999999"));
    EXPECT_EQ(loaded.Minute, 30);
    EXPECT_EQ(loaded.LastMakeTime, TDateTime());
}

// The count in the file bounds the products read, and so do the keys that are there: a count far
// beyond them reads only what exists (it must not try every number up to it).
struct CountCase
{
    const char *Name;
    QString Count;
    QStringList Keys; // ITEM_ keys present, each holding "<key>,<index>"
    QStringList Names;
};

TEST(TestDataConfig, ProductCountIsBoundedByTheKeysPresent)
{
    // Worked cases: with count 2147483647 and keys ITEM_0 and ITEM_2, both are read and the gap is
    // passed over. A count of 1 reads only ITEM_0, and a negative count reads nothing.
    const CountCase cases[] = {
        {"largest count", "2147483647", {"ITEM_0", "ITEM_1"}, {"ITEM_0", "ITEM_1"}},
        {"gap before the last key", "2147483647", {"ITEM_0", "ITEM_2"}, {"ITEM_0", "ITEM_2"}},
        {"count below the keys", "1", {"ITEM_0", "ITEM_1"}, {"ITEM_0"}},
        {"no keys", "2000000000", {}, {}},
        {"negative count", "-5", {"ITEM_0"}, {}},
    };
    for (const CountCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Sys::TMemIniFile ini;
        ini.WriteString(Section, "ITEM_COUNT", c.Count);
        for (const QString &key : c.Keys)
            ini.WriteString(Section, key, key + ",1");
        TTestDataConfig loaded;
        loaded.LoadFromIni(ini, Section);
        QStringList names;
        for (const TTestDataProduct &product : loaded.Products)
            names << product.Name;
        EXPECT_EQ(names, c.Names);
    }
}

TEST(TestDataConfig, EqualityLooksAtEveryMember)
{
    const TTestDataConfig base = Sample();
    // Each change alters exactly one member. The LastMakeTime change adds 2 ms (2 × 1/86400000 of
    // a day), so equality must notice a two-millisecond difference.
    std::vector<std::function<void(TTestDataConfig &)>> changes = {
        [](auto &c) { c.IsUsed = false; },
        [](auto &c) { c.Number += "0"; },
        [](auto &c) { c.Minute = 1; },
        [](auto &c) { c.Products.pop_back(); },
        [](auto &c) { c.Products[1].Price = 5; },
        [](auto &c) { std::swap(c.Products[0], c.Products[1]); },
        [](auto &c) { c.LastMakeTime = c.LastMakeTime.AddDays(1.0 / 86400000.0 * 2); },
        [](auto &c) { c.ReceiveTimeIntervalType = 1; },
        [](auto &c) { c.ReceiveTimeIntervals[23] = 99; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        TTestDataConfig changed = base;
        changes[i](changed);
        EXPECT_FALSE(changed == base) << "change " << i;
    }
    EXPECT_TRUE(TTestDataConfig(base) == base);
}

// A start time with milliseconds survives a save and load once it is stored to whole seconds.
TEST(TestDataConfig, LastMakeTimeIsCutToSeconds)
{
    TTestDataConfig c;
    // SetLastMakeTime drops the 987 ms. Assigning the member directly below bypasses the setter,
    // but SaveToIni still writes whole seconds.
    c.SetLastMakeTime(At(2026, 12, 13, 23, 59, 59, 987));
    EXPECT_EQ(c.LastMakeTime, At(2026, 12, 13, 23, 59, 59));
    Sys::TMemIniFile ini;
    c.SaveToIni(ini, Section);
    TTestDataConfig loaded;
    loaded.LoadFromIni(ini, Section);
    EXPECT_TRUE(loaded == c);

    // Written directly with milliseconds, the stored text still holds whole seconds.
    c.LastMakeTime = At(2026, 1, 2, 3, 4, 5, 600);
    c.SaveToIni(ini, Section);
    EXPECT_EQ(ini.ReadString(Section, "LAST_MAKE_TIME", ""), QStringLiteral("2026/01/02 03:04:05"));
}

struct TimeCase
{
    const char *name;
    const char *text;
    TDateTime expected;
};

class LastMakeTimeTextTest : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(LastMakeTimeTextTest, Reads)
{
    Sys::TMemIniFile ini;
    ini.WriteString(Section, "LAST_MAKE_TIME", QString::fromUtf8(GetParam().text));
    TTestDataConfig c;
    c.LoadFromIni(ini, Section);
    EXPECT_EQ(Text(c.LastMakeTime), Text(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastMakeTimeTextTest,
    ::testing::Values(TimeCase{"Fixed", "2011/03/04 05:06:07", At(2011, 3, 4, 5, 6, 7)},
                      TimeCase{"OlderShortHour", "2011/03/04 5:06:07", At(2011, 3, 4, 5, 6, 7)},
                      TimeCase{"OlderMidnightDateOnly", "2011/03/04", At(2011, 3, 4, 0, 0, 0)},
                      TimeCase{"ShortFields", "2011/3/4 5:06", At(2011, 3, 4, 5, 6, 0)},
                      TimeCase{"Iso", "2011-03-04T05:06:07", At(2011, 3, 4, 5, 6, 7)},
                      TimeCase{"Empty", "", TDateTime()},
                      TimeCase{"Garbage", "yesterday", TDateTime()},
                      TimeCase{"NoSuchDate", "2011/02/30 01:00:00", TDateTime()},
                      TimeCase{"NoSuchTime", "2011/02/03 25:00:00", TDateTime()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TestDataConfig, NeverIsStoredEmptyAndReadBackAsNever)
{
    Sys::TMemIniFile ini;
    // The default config has the empty time, which is saved as an empty value. Loading it over
    // Sample() gives back a config equal to the default.
    TTestDataConfig().SaveToIni(ini, Section);
    TTestDataConfig loaded = Sample();
    loaded.LoadFromIni(ini, Section);
    EXPECT_EQ(loaded.LastMakeTime, TDateTime());
    EXPECT_TRUE(loaded == TTestDataConfig());
}

TEST(TestDataConfig, ProductsFromCsv)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("p.csv");
    // The first row "商品名,価格" is read as a product priced 0 rather than skipped as a header. The
    // row with an empty name is dropped, the quoted name keeps its comma, and -4 and "abc" both
    // become 0.
    TestFiles::WriteFile(path, QStringLiteral("商品名,価格\r\nりんご,150\r\n,300\r\n\"桃, 大\",-4\r\nみかん,abc\r\n").toUtf8());
    EXPECT_EQ(LoadTestDataProducts(path),
              (TTestDataProducts{TTestDataProduct("商品名", 0), TTestDataProduct("りんご", 150),
                                 TTestDataProduct("桃, 大", 0), TTestDataProduct("みかん", 0)}));

    const QString single = dir.filePath("one.csv");
    // Lines of one field give no products, and a missing file gives an empty list without an
    // error.
    TestFiles::WriteFile(single, "a\r\nb\r\n");
    EXPECT_TRUE(LoadTestDataProducts(single).empty());
    EXPECT_TRUE(LoadTestDataProducts(dir.filePath("missing.csv")).empty());
}

// ---- TTestOrderMaker --------------------------------------------------------------------------

// Answers the scripted values in turn (0 once they run out) and records every bound asked for.
struct ScriptedRandom
{
    // The queue and the list are shared pointers, so the function returned by Fn and kept by the
    // maker shares its state with the test that reads bounds afterwards.
    std::shared_ptr<std::deque<int>> values = std::make_shared<std::deque<int>>();
    std::shared_ptr<std::vector<int>> bounds = std::make_shared<std::vector<int>>();

    TTestOrderMaker::TRandom Fn() const
    {
        return [v = values, b = bounds](int n) {
            b->push_back(n);
            if (v->empty())
                return 0;
            const int r = v->front();
            v->pop_front();
            return r;
        };
    }
};

// Always the largest value below n.
TTestOrderMaker::TRandom Highest()
{
    // A bound of 0 or below answers 0, so the value never drops below zero.
    return [](int n) { return n > 0 ? n - 1 : 0; };
}

const TTestDataProducts Products = {TTestDataProduct(QStringLiteral("りんご"), 150),
                                    TTestDataProduct(QStringLiteral("みかん"), 980)};

TEST(TestOrderMaker, NoProductsNoOrders)
{
    // The arguments are start, last run (empty meaning never), maximum count, interval in minutes,
    // number prefix, products and random function.
    TTestOrderMaker maker(At(2026, 1, 1, 12, 0), TDateTime(), 100, 30, "1", {}, Highest());
    EXPECT_FALSE(maker.HasNext());
}

TEST(TestOrderMaker, OrderFieldsAndDrawOrder)
{
    ScriptedRandom random;
    *random.values = {7, 1, 12, 42};
    const TDateTime start = At(2011, 3, 4, 0, 5);
    TTestOrderMaker maker(start, TDateTime(), 100, 30, QStringLiteral("123456"), Products, random.Fn());
    ASSERT_TRUE(maker.HasNext());
    EXPECT_EQ(Text(maker.NextTime()), Text(At(2011, 3, 3, 23, 58)));
    const auto order = maker.MakeNext();
    ASSERT_TRUE(order);
    EXPECT_EQ(*random.bounds, (std::vector<int>{30, 2, 47, 99999999}));
    EXPECT_EQ(order->FOrderType, Mall::Types::TOrderType::mtRakuten);
    EXPECT_EQ(Text(order->FDate), Text(At(2011, 3, 3, 23, 58)));
    // The date part of the number is the order's own date.
    EXPECT_EQ(order->FNumber, QStringLiteral("123456-20110303-00000042"));
    EXPECT_EQ(order->FCustomerAddress, QStringLiteral("東京都"));
    EXPECT_EQ(order->FPref, QStringLiteral("東京都"));
    EXPECT_EQ(order->FCustomerName, QString());
    EXPECT_EQ(order->FShopName, QString());
    EXPECT_EQ(order->FSubtotal, 0);
    EXPECT_EQ(order->FTotal, 980);
    EXPECT_EQ(order->FAmount, 980);
    const auto *lines = order->GetProductItems();
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->GetCount(), 1);
    EXPECT_EQ(lines->GetItem(0)->GetName(), QStringLiteral("みかん"));
    EXPECT_EQ(lines->GetItem(0)->GetPrice(), 980);
    EXPECT_EQ(lines->GetItem(0)->GetQuantity(), 1);
    EXPECT_EQ(lines->GetItem(0)->GetTotal(), 980);
    EXPECT_TRUE(lines->GetItem(0)->GetItemChoices().empty());
    EXPECT_EQ(lines->GetItem(0)->GetWrappingItems().GetCount(), 0);
    EXPECT_EQ(Text(maker.Cursor()), Text(At(2011, 3, 3, 23, 35)));
    EXPECT_EQ(maker.MadeCount(), 1);
}

TEST(TestOrderMaker, PrefecturesInOrder)
{
    const QStringList &p = TTestOrderMaker::Prefectures();
    ASSERT_EQ(p.size(), 47);
    EXPECT_EQ(p.first(), QStringLiteral("北海道"));
    EXPECT_EQ(p[12], QStringLiteral("東京都"));
    EXPECT_EQ(p[25], QStringLiteral("京都府"));
    EXPECT_EQ(p[26], QStringLiteral("大阪府"));
    EXPECT_EQ(p.last(), QStringLiteral("沖縄県"));
}

TEST(TestOrderMaker, NeverMadeFillsTheListGoingBackOneIntervalEach)
{
    const TDateTime start = At(2026, 12, 13, 18, 0);
    auto call = std::make_shared<int>(0);
    // Each interval draw returns (count × 7) mod 30 and then counts up, and the number draw
    // returns the current count, so every order gets its own number and is kept by the list.
    TTestOrderMaker maker(start, TDateTime(), 100, 30, QStringLiteral("1"), Products, [call](int n) {
        // Interval draws vary; the order-number draw gives each order its own number.
        return n == 30 ? ((*call)++ * 7) % 30 : (n == 99999999 ? *call : 0);
    });
    TOrderList list;
    int made = 0;
    while (maker.HasNext()) {
        const TDateTime cursorBefore = maker.Cursor();
        const TDateTime next = maker.NextTime();
        EXPECT_LE(next, cursorBefore);
        // The 1e-9 of a day is slack for floating error at the lower edge of the 30-minute window.
        EXPECT_GT(next, TDateTime(cursorBefore.Value - 30.0 / 1440.0 - 1e-9));
        auto order = maker.MakeNext();
        EXPECT_EQ(Text(maker.Cursor()), Text(TDateTime(start.Value - (made + 1) * 30.0 / 1440.0)));
        list.Add(std::move(order));
        ++made;
    }
    EXPECT_EQ(made, 100);
    EXPECT_EQ(list.Items.size(), 100u);
}

TEST(TestOrderMaker, LastRunTenMinutesAgo)
{
    const TDateTime start = At(2026, 12, 13, 18, 0);
    const TDateTime last = At(2026, 12, 13, 17, 50);
    {
        // The last run is 17:50. The first draw 9 gives 18:00 − 9 = 17:51, which is after it. The
        // cursor then moves to 17:30, and 17:30 − 9 = 17:21 is not after it, so the walk ends.
        TTestOrderMaker maker(start, last, 100, 30, "1", Products, [](int n) { return n == 30 ? 9 : 0; });
        ASSERT_TRUE(maker.HasNext());
        EXPECT_EQ(Text(maker.NextTime()), Text(At(2026, 12, 13, 17, 51)));
        maker.MakeNext();
        EXPECT_FALSE(maker.HasNext()); // 17:30 - 9 minutes is before the last run
    }
    {
        // Exactly at the last run's time is not after it.
        TTestOrderMaker maker(start, last, 100, 30, "1", Products, [](int n) { return n == 30 ? 10 : 0; });
        EXPECT_FALSE(maker.HasNext());
    }
}

TEST(TestOrderMaker, MaximumCountStops)
{
    TTestOrderMaker maker(At(2026, 12, 13, 18, 0), TDateTime(), 3, 30, "1", Products, Highest());
    int made = 0;
    while (maker.HasNext()) {
        maker.MakeNext();
        ++made;
    }
    EXPECT_EQ(made, 3);
}

TEST(TestOrderMaker, HourlyWalkSkipsHoursWithoutOrders)
{
    // Only hour 12 has orders, 60 minutes apart. The four zeros serve the first order's interval,
    // product, prefecture and number draws, so it falls at 12:40 and the cursor moves 60 minutes
    // back to 11:40. The next point in hour 12 is 12:40 a day earlier, and the draw 59 gives
    // 11:41.
    TTestOrderMaker::THourlyIntervals intervals{};
    intervals[12] = 60;
    ScriptedRandom random;
    *random.values = {0, 0, 0, 0, /* second order */ 59};
    TTestOrderMaker maker(At(2026, 12, 13, 15, 40), TDateTime(), 100, intervals, "1", Products, random.Fn());
    ASSERT_TRUE(maker.HasNext());
    EXPECT_EQ(Text(maker.NextTime()), Text(At(2026, 12, 13, 12, 40)));
    maker.MakeNext();
    EXPECT_EQ(Text(maker.Cursor()), Text(At(2026, 12, 13, 11, 40)));
    ASSERT_TRUE(maker.HasNext());
    EXPECT_EQ(Text(maker.NextTime()), Text(At(2026, 12, 12, 11, 41)));
    maker.MakeNext();
    EXPECT_EQ(Text(maker.Cursor()), Text(At(2026, 12, 12, 11, 40)));
    // Only the hour with orders draws; the other hours are walked over.
    EXPECT_EQ(std::count(random.bounds->begin(), random.bounds->end(), 60), 2);
}

TEST(TestOrderMaker, NoPositiveIntervalStaysAtTheStart)
{
    const TDateTime start = At(2026, 12, 13, 15, 40);
    TTestOrderMaker::THourlyIntervals zeros{};
    // With no positive interval, every order falls at the start time and the cursor never moves,
    // so only the maximum of 5 ends each loop.
    TTestOrderMaker hourly(start, TDateTime(), 5, zeros, "1", Products, Highest());
    TTestOrderMaker fixed(start, TDateTime(), 5, 0, "1", Products, Highest());
    for (TTestOrderMaker *maker : {&hourly, &fixed}) {
        int made = 0;
        while (maker->HasNext()) {
            EXPECT_EQ(maker->NextTime(), start);
            maker->MakeNext();
            EXPECT_EQ(maker->Cursor(), start);
            ++made;
        }
        EXPECT_EQ(made, 5);
    }
}

TEST(TestOrderMaker, DefaultRandomStaysInRange)
{
    const auto random = TTestOrderMaker::DefaultRandom();
    // Bounds 0 and 1 both give 0, and other values stay in the range from 0 to the bound,
    // exclusive.
    EXPECT_EQ(random(0), 0);
    EXPECT_EQ(random(1), 0);
    for (int i = 0; i < 200; ++i) {
        const int v = random(47);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 47);
    }
}

} // namespace

// ---- a whole run into the order list -----------------------------------------------------------

namespace {

TEST(TestOrderRun, NoProductsEndsAtOnceAndRecordsTheStart)
{
    TTestDataConfig config;
    config.LastMakeTime = At(2026, 1, 1, 0, 0);
    TOrderList orders;
    int made = 0;
    // The arguments are config, order list, run time, cancel check (empty here), a callback after
    // each order, and the random function. A finished run returns true and records the run time
    // cut to whole seconds, dropping the 500 ms.
    EXPECT_TRUE(MakeTestOrders(config, orders, At(2026, 12, 13, 18, 30, 15, 500), {}, [&made] { ++made; }, Highest()));
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(orders.Items.empty());
    EXPECT_EQ(config.LastMakeTime, At(2026, 12, 13, 18, 30, 15));
}

TEST(TestOrderRun, RejectedOrdersStillCountTowardsTheMaximum)
{
    TTestDataConfig config;
    config.Products = Products;
    config.Minute = 0; // every order at the start time, each with the same number
    // With TOrderList(5) the run stops after five orders. Highest draws the same number every
    // time, so the list keeps one order while all five count.
    TOrderList orders(5);
    int made = 0;
    EXPECT_TRUE(MakeTestOrders(config, orders, At(2026, 12, 13, 18, 0), {}, [&made] { ++made; }, Highest()));
    EXPECT_EQ(made, 5);
    EXPECT_EQ(orders.Items.size(), 1u);
    EXPECT_EQ(config.LastMakeTime, At(2026, 12, 13, 18, 0));
}

TEST(TestOrderRun, CancelKeepsOrdersAndTheOldTime)
{
    TTestDataConfig config;
    config.Products = Products;
    const TDateTime before = At(2026, 12, 1, 0, 0);
    config.LastMakeTime = before;
    TOrderList orders;
    int made = 0;
    auto number = std::make_shared<int>(0);
    // Cancel becomes true after two orders, so the run returns false. It keeps the two orders,
    // each with its own drawn number, and leaves LastMakeTime at its old value.
    EXPECT_FALSE(MakeTestOrders(
        config, orders, At(2026, 12, 13, 18, 0), [&made] { return made == 2; }, [&made] { ++made; },
        [number](int n) { return n == 99999999 ? ++*number : 0; }));
    EXPECT_EQ(orders.Items.size(), 2u);
    EXPECT_EQ(config.LastMakeTime, before);
}

TEST(TestOrderRun, HourlySettingsChooseTheHourlyWalk)
{
    TTestDataConfig config;
    config.Products = Products;
    config.ReceiveTimeIntervalType = 1;
    config.ReceiveTimeIntervals.fill(0);
    config.ReceiveTimeIntervals[12] = 60;
    // Minute is 1 so that a fixed walk would give a different time. With Highest the hourly walk
    // draws 59 in hour 12, and 12:40 − 59 = 11:41.
    config.Minute = 1;
    TOrderList orders(1);
    EXPECT_TRUE(MakeTestOrders(config, orders, At(2026, 12, 13, 15, 40), {}, {}, Highest()));
    ASSERT_EQ(orders.Items.size(), 1u);
    EXPECT_EQ(Text(orders.Items[0]->FDate), Text(At(2026, 12, 13, 11, 41)));
}

} // namespace
