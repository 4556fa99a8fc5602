/*
 * Checks TDateUtility's static helpers against values built with EncodeDateTime, EncodeDate and
 * EncodeTime. The tests cover splitting a value into fields, joining one value's day with
 * another's time, picking the latest and earliest of a list, and telling whether two moments lie
 * within a tolerance.
 */
#include "shared/DateUtility.h"

#include "shared/Exceptions.h"

#include <gtest/gtest.h>

using StringUtility::TDateUtility;
using Sys::TDateTime;

TEST(DateUtility, DecodeAndParts)
{
    const TDateTime value = TDateTime::EncodeDateTime(2023, 11, 5, 14, 7, 9, 321);
    const TDateUtility::TDateData data = TDateUtility::Decode(value);
    EXPECT_EQ(data.Year, 2023);
    EXPECT_EQ(data.Month, 11);
    EXPECT_EQ(data.Day, 5);
    EXPECT_EQ(data.Hour, 14);
    EXPECT_EQ(data.Min, 7);
    EXPECT_EQ(data.Sec, 9);
    EXPECT_EQ(data.Msec, 321);
    EXPECT_EQ(TDateUtility::GetYear(value), 2023);
    EXPECT_EQ(TDateUtility::GetMsec(value), 321);
    // Create builds the same fields as Decode, and Equal compares them, so two values one second
    // apart are not equal.
    EXPECT_TRUE(TDateUtility::Equal(data, TDateUtility::TDateData::Create(value)));
    EXPECT_FALSE(TDateUtility::Equal(data, TDateUtility::Decode(value.AddSeconds(1))));
}

TEST(DateUtility, FromDateAndTimeTakesDayOfOneAndTimeOfOther)
{
    const TDateTime date = TDateTime::EncodeDateTime(2020, 2, 29, 23, 59, 59, 999);
    const TDateTime time = TDateTime::EncodeDateTime(1999, 1, 1, 8, 30, 15, 250);
    // The leap day comes from the first value and every time field, down to 250 ms, from the
    // second; the first value's last millisecond of the day is dropped.
    EXPECT_EQ(TDateUtility::GetFromDateAndTime(date, time), TDateTime::EncodeDateTime(2020, 2, 29, 8, 30, 15, 250));
}

TEST(DateUtility, MaxMinAndEmptyList)
{
    const QList<TDateTime> days{TDateTime::EncodeDate(2021, 5, 1), TDateTime::EncodeDate(2022, 1, 1),
                                TDateTime::EncodeDate(2020, 12, 31)};
    EXPECT_EQ(TDateUtility::Max(days), TDateTime::EncodeDate(2022, 1, 1));
    EXPECT_EQ(TDateUtility::Min(days), TDateTime::EncodeDate(2020, 12, 31));
    // Max and Min are static, so their addresses fit in one list and the same empty-list check
    // runs for each.
    for (auto fn : {&TDateUtility::Max, &TDateUtility::Min}) {
        try {
            fn({});
            ADD_FAILURE();
        } catch (const EArgumentException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("日付が指定されていません。"));
        }
    }
}

TEST(DateUtility, NearTime)
{
    const TDateTime base = TDateTime::EncodeDateTime(2022, 3, 3, 12, 0, 0);
    const TDateTime fiveMinutes = TDateTime::EncodeTime(0, 5, 0);
    // The bound is inclusive and works in either order: 299 or 300 seconds apart is near, 301 is
    // not, whichever argument is later.
    EXPECT_TRUE(TDateUtility::NearTime(base, base.AddSeconds(299), fiveMinutes));
    EXPECT_TRUE(TDateUtility::NearTime(base.AddSeconds(300), base, fiveMinutes));
    EXPECT_FALSE(TDateUtility::NearTime(base, base.AddSeconds(301), fiveMinutes));
    EXPECT_FALSE(TDateUtility::NearTime(base.AddSeconds(-301), base, fiveMinutes));
}
