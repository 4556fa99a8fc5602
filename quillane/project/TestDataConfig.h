#pragma once
// The demonstration-order settings kept in the project: the products with their prices, the shop
// number, how often orders arrive and when the last generation run started.

#include "shared/DateTime.h"

#include <QString>

#include <array>
#include <vector>

namespace Sys {
class TMemIniFile;
}

class TTestDataProduct
{
public:
    TTestDataProduct() = default;
    TTestDataProduct(const QString &name, int price) : Name(name) { SetPrice(price); }

    // A negative price is stored as 0.
    void SetPrice(int price) { Price = price < 0 ? 0 : price; }

    bool operator==(const TTestDataProduct &other) const = default;

    // The comma text of the name and the price.
    void SaveToIni(Sys::TMemIniFile &ini, const QString &section, const QString &key) const;
    // False when the key holds fewer than two fields; an unreadable price reads as 0.
    static bool LoadFromIni(const Sys::TMemIniFile &ini, const QString &section, const QString &key,
                            TTestDataProduct &product);

    QString Name;
    int Price = 0;
};

using TTestDataProducts = std::vector<TTestDataProduct>;

class TTestDataConfig
{
public:
    static constexpr int HOURS = 24;
    // Interval types: one interval at every hour, or one interval per hour of the day.
    static constexpr int INTERVAL_FIXED = 0;
    static constexpr int INTERVAL_HOURLY = 1;

    TTestDataConfig() { Reset(); }

    void Reset();

    // Every member equal; the last generation time to the millisecond.
    bool operator==(const TTestDataConfig &other) const;

    void SaveToIni(Sys::TMemIniFile &ini, const QString &section) const;
    // Reset, then read. Of "MINUTE" and the hourly keys only those of the stored interval type
    // are read.
    void LoadFromIni(const Sys::TMemIniFile &ini, const QString &section);

    // Sets the last generation time cut to whole seconds, as the file keeps it.
    void SetLastMakeTime(Sys::TDateTime value) { LastMakeTime = TruncateToSeconds(value); }
    static Sys::TDateTime TruncateToSeconds(Sys::TDateTime value);
    // "yyyy/mm/dd hh:nn:ss"; the empty text for 0.
    static QString FormatLastMakeTime(Sys::TDateTime value);
    // Reads that form, and older files' date with an optional time ("2011/3/4", "2011/03/04 5:06",
    // "2011-03-04 05:06:07"); 0 for anything else.
    static Sys::TDateTime ParseLastMakeTime(const QString &text);

    bool IsUsed;
    // The shop number that starts every generated order number.
    QString Number;
    // The fixed interval in minutes.
    int Minute;
    TTestDataProducts Products;
    // Start of the last generation run that ran to its end; 0 for never.
    Sys::TDateTime LastMakeTime;
    int ReceiveTimeIntervalType;
    // Minutes between orders per hour of the day; 0 for an hour without orders.
    std::array<int, HOURS> ReceiveTimeIntervals;
};

// The products of a CSV file: every row (none is taken as a header) with at least two cells and
// a first cell that is not empty; the price is the second cell (0 when unreadable or negative).
// An unreadable file gives no products.
TTestDataProducts LoadTestDataProducts(const QString &fileName);
