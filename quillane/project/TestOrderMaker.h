#pragma once
// TTestOrderMaker: invents marketplace orders backwards from a start time, one per interval, each
// at a random point of its interval, until the last generation time or the maximum count.

#include "quillane/project/TestDataConfig.h"
#include "shared/DateTime.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class TOrderList;

namespace OrderItem {
class TRakutenOrderItem;
}

class TTestOrderMaker
{
public:
    // A uniform random integer from 0 to n - 1; 0 when n is 0 or less.
    using TRandom = std::function<int(int n)>;
    using THourlyIntervals = std::array<int, TTestDataConfig::HOURS>;

    // The program's generator, seeded once.
    static TRandom DefaultRandom();

    // One fixed interval in minutes at every hour.
    TTestOrderMaker(Sys::TDateTime startTime, Sys::TDateTime lastMakeTime, int maxCount, int minute,
                    const QString &number, const TTestDataProducts &products, TRandom random = DefaultRandom());
    // The interval of each hour of the day.
    TTestOrderMaker(Sys::TDateTime startTime, Sys::TDateTime lastMakeTime, int maxCount,
                    const THourlyIntervals &intervals, const QString &number, const TTestDataProducts &products,
                    TRandom random = DefaultRandom());

    // Whether one more order is due; fixes the next order's time.
    bool HasNext();
    // The order at the time HasNext fixed; moves the cursor one interval back.
    std::unique_ptr<OrderItem::TRakutenOrderItem> MakeNext();

    int MadeCount() const { return FCount; }
    Sys::TDateTime Cursor() const { return FCursor; }
    Sys::TDateTime NextTime() const { return FNextTime; }

    // The 47 prefectures, 北海道 first.
    static const QStringList &Prefectures();

private:
    // The candidate time of the next order (random part drawn) or the step back (whole interval).
    Sys::TDateTime Walk(Sys::TDateTime cursor, bool wholeInterval);
    int Random(int n);

    int FMaxCount;
    Sys::TDateTime FLastMakeTime;
    int FMinute;
    QString FNumber;
    TTestDataProducts FProducts;
    int FIntervalType;
    THourlyIntervals FIntervals;
    int FCount = 0;
    Sys::TDateTime FCursor;
    Sys::TDateTime FNextTime;
    TRandom FRandom;
};

// The generator over the demonstration settings: the hourly one for interval type 1, else the
// fixed one; the maximum count is the order list's capacity.
std::unique_ptr<TTestOrderMaker> MakeOrderMaker(const TTestDataConfig &config, Sys::TDateTime startTime, int maxCount,
                                                TTestOrderMaker::TRandom random = TTestOrderMaker::DefaultRandom());

// One demonstration run into the order list. Each order made is handed to the list (a rejected
// one still counts towards the maximum), then afterOrder is called. Before each order isCancelled
// is asked; a cancelled run keeps its orders and returns false without touching the settings. A
// run that ends sets LastMakeTime to the start time (whole seconds) and returns true.
bool MakeTestOrders(TTestDataConfig &config, TOrderList &orders, Sys::TDateTime startTime,
                    const std::function<bool()> &isCancelled = {}, const std::function<void()> &afterOrder = {},
                    TTestOrderMaker::TRandom random = TTestOrderMaker::DefaultRandom());
