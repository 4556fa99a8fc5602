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
