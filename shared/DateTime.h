#pragma once
// TDateTime: days since 1899-12-30 as a double, the fraction being the time of day.

#include <QDateTime>
#include <QString>

#include <compare>

namespace Sys {

struct TDateTime
{
    double Value = 0.0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double value) : Value(value) {}

    auto operator<=>(const TDateTime &) const = default;
    bool operator==(const TDateTime &) const = default;

    // Raise EConvertError ("日付または時刻の値が不正です") on values out of range.
    static TDateTime EncodeDate(int year, int month, int day);
    static TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
    static TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
    static bool TryEncodeDate(int year, int month, int day, TDateTime &result);
    static bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result);
    static bool IsValidDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);

    void DecodeDate(int &year, int &month, int &day) const;
    void DecodeTime(int &hour, int &minute, int &second, int &msec) const;
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;

    TDateTime DatePart() const; // time of day removed
    TDateTime TimePart() const;
    TDateTime AddDays(double days) const { return TDateTime(Value + days); }
    TDateTime AddSeconds(qint64 seconds) const;

    // Local wall-clock time.
    static TDateTime Now();
    static TDateTime Today();
    static TDateTime FromQDateTime(const QDateTime &value); // its local date and time
    QDateTime ToQDateTime() const;                          // local time

    // Formats with the class library's letters: yyyy yy m mm mmm mmmm d dd ddd dddd h hh n nn s ss
    // z zzz ampm am/pm "/" ":" and quoted literals; m or mm directly after h/hh is minutes.
    QString Format(const QString &format) const;
};

// Format with the date counted by QDate, for any value and any number: what Format gives, and
// what it falls back to outside the years 1 to 9999.
QString FormatGeneral(TDateTime value, const QString &format);

inline QString FormatDateTime(const QString &format, TDateTime value)
{
    return value.Format(format);
}

} // namespace Sys
