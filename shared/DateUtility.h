#pragma once
// Date helpers: a date-time split into its parts, extremes of a list and nearness of two times.

#include "shared/DateTime.h"

#include <QList>

#include <cstdint>

namespace StringUtility {

struct TDateUtility
{
    TDateUtility() = delete;

    struct TDateData
    {
        std::uint16_t Year = 0;
        std::uint16_t Month = 0;
        std::uint16_t Day = 0;
        std::uint16_t Hour = 0;
        std::uint16_t Min = 0;
        std::uint16_t Sec = 0;
        std::uint16_t Msec = 0;

        static TDateData Create(Sys::TDateTime DateTime);
        bool operator==(const TDateData &) const = default;
    };

    static TDateData Decode(Sys::TDateTime DateTime);
    static bool Equal(const TDateData &A, const TDateData &B);

    static int GetYear(Sys::TDateTime DateTime);
    static int GetMonth(Sys::TDateTime DateTime);
    static int GetDay(Sys::TDateTime DateTime);
    static int GetHour(Sys::TDateTime DateTime);
    static int GetMin(Sys::TDateTime DateTime);
    static int GetSec(Sys::TDateTime DateTime);
    static int GetMsec(Sys::TDateTime DateTime);

    // The calendar day of Date with the time of day of Time, to the millisecond.
    static Sys::TDateTime GetFromDateAndTime(Sys::TDateTime Date, Sys::TDateTime Time);

    // Raise EArgumentException "日付が指定されていません。" for an empty list.
    static Sys::TDateTime Max(const QList<Sys::TDateTime> &Days);
    static Sys::TDateTime Min(const QList<Sys::TDateTime> &Days);

    // Whether the distance between the two, written "yyyymmddhhnnsszzz" and read as a number, is
    // not greater than Time written and read the same way.
    static bool NearTime(Sys::TDateTime DateTime1, Sys::TDateTime DateTime2, Sys::TDateTime Time);
};

} // namespace StringUtility
