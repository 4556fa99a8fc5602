/*
 * Generates demonstration orders backwards in time from a start time. HasNext draws the next
 * order's time inside the interval that ends at the cursor, and checks that it still lies after
 * the last generation time and that the count allows one more. MakeNext builds one order at that
 * time with a random product, prefecture and order number, then steps the cursor back a whole
 * interval. The interval is either fixed or looked up by the cursor's hour of the day, and every
 * draw goes through the injectable TRandom.
 */
#include "quillane/project/TestOrderMaker.h"

#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderList.h"
#include "quillane/orders/ProductItem.h"

#include <random>

namespace {

constexpr double MinutesPerDay = 24.0 * 60.0;

Sys::TDateTime IncMinute(Sys::TDateTime value, int minutes)
{
    // Value counts days, so the step is done in minutes: noon (0.5) with -30 gives (720 - 30) /
    // 1440, about 0.479, which is 11:30.
    return Sys::TDateTime((value.Value * MinutesPerDay + minutes) / MinutesPerDay);
}

Sys::TDateTime IncHour(Sys::TDateTime value, int hours)
{
    return Sys::TDateTime((value.Value * 24.0 + hours) / 24.0);
}

} // namespace

TTestOrderMaker::TRandom TTestOrderMaker::DefaultRandom()
{
    return [](int n) {
        if (n <= 0)
            return 0;
        // A function-local static, so every generator this returns shares one engine, seeded on
        // its first draw.
        static std::mt19937 engine{std::random_device{}()};
        return std::uniform_int_distribution<int>(0, n - 1)(engine);
    };
}

TTestOrderMaker::TTestOrderMaker(Sys::TDateTime startTime, Sys::TDateTime lastMakeTime, int maxCount, int minute,
                                 const QString &number, const TTestDataProducts &products, TRandom random)
    : FMaxCount(maxCount), FLastMakeTime(lastMakeTime), FMinute(minute), FNumber(number), FProducts(products),
      FIntervalType(TTestDataConfig::INTERVAL_FIXED), FIntervals{}, FCursor(startTime), FRandom(std::move(random))
{}

TTestOrderMaker::TTestOrderMaker(Sys::TDateTime startTime, Sys::TDateTime lastMakeTime, int maxCount,
                                 const THourlyIntervals &intervals, const QString &number,
                                 const TTestDataProducts &products, TRandom random)
    : FMaxCount(maxCount), FLastMakeTime(lastMakeTime), FMinute(0), FNumber(number), FProducts(products),
      FIntervalType(TTestDataConfig::INTERVAL_HOURLY), FIntervals(intervals), FCursor(startTime),
      FRandom(std::move(random))
{}

int TTestOrderMaker::Random(int n)
{
    if (n <= 0)
        return 0;
    const int value = FRandom ? FRandom(n) : 0;
    // An empty generator, or a result outside 0 to n - 1, gives 0, so callers can index with the
    // value.
    return value < 0 || value >= n ? 0 : value;
}

Sys::TDateTime TTestOrderMaker::Walk(Sys::TDateTime cursor, bool wholeInterval)
{
    if (FIntervalType == TTestDataConfig::INTERVAL_HOURLY) {
        // Hours with interval 0 are passed over by moving back whole hours, at most 24 times, and
        // the interval is taken from that shifted time. For example, cursor 10:30 with hour 10 at
        // 0 and hour 9 at 15 gives 9:15 for a whole step, or 9:16 to 9:30 for a drawn one.
        Sys::TDateTime a = cursor;
        for (int i = 0; i < TTestDataConfig::HOURS; ++i) {
            const int interval = FIntervals[static_cast<std::size_t>(a.Hour())];
            if (interval > 0)
                return IncMinute(a, -(wholeInterval ? interval : Random(interval)));
            a = IncHour(a, -1);
        }
    }
    return IncMinute(cursor, -(wholeInterval ? FMinute : Random(FMinute)));
}

bool TTestOrderMaker::HasNext()
{
    if (FProducts.empty())
        return false;
    if (FCount >= FMaxCount)
        return false;
    // The drawn offset is 0 to interval - 1 minutes: a fixed 10 from 12:00 gives 11:51 to 12:00.
    // Each call draws again, so MakeNext uses the time of the latest HasNext.
    FNextTime = Walk(FCursor, false);
    return FNextTime > FLastMakeTime;
}

std::unique_ptr<OrderItem::TRakutenOrderItem> TTestOrderMaker::MakeNext()
{
    using namespace OrderItem;
    const TTestDataProduct &product = FProducts[static_cast<std::size_t>(Random(static_cast<int>(FProducts.size())))];
    const QString pref = Prefectures()[Random(static_cast<int>(Prefectures().size()))];
    // Shop "12", 2011/03/04 and a draw of 42 give "12-20110304-00000042"; the draw runs from 0 to
    // 99999998 and is zero-padded to eight digits.
    const QString number = QStringLiteral("%1-%2-%3")
                               .arg(FNumber, FNextTime.Format(QStringLiteral("yyyymmdd")))
                               .arg(Random(99999999), 8, 10, QChar(u'0'));

    std::vector<std::unique_ptr<TRakutenProductItem>> lines;
    lines.push_back(std::make_unique<TRakutenProductItem>(product.Name, product.Price, 1, product.Price, TItemChoices(),
                                                          QString(), QString(), QString(), QString(), QString(),
                                                          QString(), QString(), TRakutenWrappingItemList()));
    const TRakutenProductItemList items(std::move(lines));
    auto order = std::make_unique<TRakutenOrderItem>(FNextTime, number, QString(), QString(), QString(), pref,
                                                     QString(), QString(), QString(), QString(), QString(), QString(),
                                                     QString(), QString(), 0, 0, 0, 0, 0, product.Price, items);
    // The step is a whole interval, not the drawn time, so the random offsets never add up.
    FCursor = Walk(FCursor, true);
    ++FCount;
    return order;
}

const QStringList &TTestOrderMaker::Prefectures()
{
    return OrderItem::PrefectureNames();
}

std::unique_ptr<TTestOrderMaker> MakeOrderMaker(const TTestDataConfig &config, Sys::TDateTime startTime, int maxCount,
                                                TTestOrderMaker::TRandom random)
{
    if (config.ReceiveTimeIntervalType == TTestDataConfig::INTERVAL_HOURLY)
        return std::make_unique<TTestOrderMaker>(startTime, config.LastMakeTime, maxCount, config.ReceiveTimeIntervals,
                                                 config.Number, config.Products, std::move(random));
    return std::make_unique<TTestOrderMaker>(startTime, config.LastMakeTime, maxCount, config.Minute, config.Number,
                                             config.Products, std::move(random));
}

bool MakeTestOrders(TTestDataConfig &config, TOrderList &orders, Sys::TDateTime startTime,
                    const std::function<bool()> &isCancelled, const std::function<void()> &afterOrder,
                    TTestOrderMaker::TRandom random)
{
    // The maximum is the list's ItemSize, which is the data count set in the HTML settings dialog.
    const auto maker = MakeOrderMaker(config, startTime, orders.ItemSize, std::move(random));
    for (;;) {
        if (!maker->HasNext()) {
            // HasNext comes before the cancel check, so a run that is done always records its
            // start; the next run then stops where this one began.
            config.SetLastMakeTime(startTime);
            return true;
        }
        if (isCancelled && isCancelled())
            return false;
        orders.Add(maker->MakeNext());
        if (afterOrder)
            afterOrder();
    }
}
