/*
 * Splits a TDateTime into calendar and clock fields through TDateTime's own decoders, and answers
 * from those fields or from the raw day count. The answers are single-field getters, one value's
 * date joined with another's time, the extremes of a list and a nearness test.
 */
#include "shared/DateUtility.h"

#include "shared/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace StringUtility {

TDateUtility::TDateData TDateUtility::TDateData::Create(Sys::TDateTime DateTime)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DateTime.DecodeDate(year, month, day);
    DateTime.DecodeTime(hour, minute, second, msec);
    TDateData data;
    // Each part is narrowed to 16 bits; years 1 to 9999 and all the other fields fit.
    data.Year = static_cast<std::uint16_t>(year);
    data.Month = static_cast<std::uint16_t>(month);
    data.Day = static_cast<std::uint16_t>(day);
    data.Hour = static_cast<std::uint16_t>(hour);
    data.Min = static_cast<std::uint16_t>(minute);
    data.Sec = static_cast<std::uint16_t>(second);
    data.Msec = static_cast<std::uint16_t>(msec);
    return data;
}

TDateUtility::TDateData TDateUtility::Decode(Sys::TDateTime DateTime)
{
    return TDateData::Create(DateTime);
}

// All seven fields are compared, so two values less than a millisecond apart count as equal.
bool TDateUtility::Equal(const TDateData &A, const TDateData &B)
{
    return A == B;
}

int TDateUtility::GetYear(Sys::TDateTime DateTime)
{
    return Decode(DateTime).Year;
}
int TDateUtility::GetMonth(Sys::TDateTime DateTime)
{
    return Decode(DateTime).Month;
}
int TDateUtility::GetDay(Sys::TDateTime DateTime)
{
    return Decode(DateTime).Day;
}
int TDateUtility::GetHour(Sys::TDateTime DateTime)
{
    return Decode(DateTime).Hour;
}
int TDateUtility::GetMin(Sys::TDateTime DateTime)
{
    return Decode(DateTime).Min;
}
int TDateUtility::GetSec(Sys::TDateTime DateTime)
{
    return Decode(DateTime).Sec;
}
int TDateUtility::GetMsec(Sys::TDateTime DateTime)
{
    return Decode(DateTime).Msec;
}

Sys::TDateTime TDateUtility::GetFromDateAndTime(Sys::TDateTime Date, Sys::TDateTime Time)
{
    const TDateData d = Decode(Date);
    const TDateData t = Decode(Time);
    // EncodeDateTime raises EConvertError when the decoded parts fall outside what it accepts.
    return Sys::TDateTime::EncodeDateTime(d.Year, d.Month, d.Day, t.Hour, t.Min, t.Sec, t.Msec);
}

Sys::TDateTime TDateUtility::Max(const QList<Sys::TDateTime> &Days)
{
    if (Days.isEmpty())
        throw EArgumentException(QStringLiteral("日付が指定されていません。"));
    // The order comes from the defaulted comparison on Value, so a later time on the same day is
    // larger.
    return *std::max_element(Days.begin(), Days.end());
}

Sys::TDateTime TDateUtility::Min(const QList<Sys::TDateTime> &Days)
{
    if (Days.isEmpty())
        throw EArgumentException(QStringLiteral("日付が指定されていません。"));
    return *std::min_element(Days.begin(), Days.end());
}

bool TDateUtility::NearTime(Sys::TDateTime DateTime1, Sys::TDateTime DateTime2, Sys::TDateTime Time)
{
    const QString pattern = QStringLiteral("yyyymmddhhnnsszzz");
    // The gap is itself formatted as a day count. Half a day, 0.5, formats as 1899-12-30 12:00,
    // read as 18991230120000000, and a Time of 0.5 gives the same number, so the two values count
    // as near.
    const Sys::TDateTime distance(std::fabs(DateTime1.Value - DateTime2.Value));
    return distance.Format(pattern).toLongLong() <= Time.Format(pattern).toLongLong();
}

} // namespace StringUtility
