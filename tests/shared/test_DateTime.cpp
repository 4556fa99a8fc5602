#include "shared/DateTime.h"
#include "shared/Exceptions.h"

#include <gtest/gtest.h>

using Sys::TDateTime;

namespace {

TEST(DateTime, EncodesDaysSinceTheEpoch)
{
    EXPECT_EQ(TDateTime::EncodeDate(1899, 12, 30).Value, 0.0);
    EXPECT_EQ(TDateTime::EncodeDate(1900, 1, 1).Value, 2.0);
    EXPECT_EQ(TDateTime::EncodeDate(2013, 5, 1).Value, 41395.0);
    EXPECT_DOUBLE_EQ(TDateTime::EncodeDateTime(2013, 5, 1, 12, 0, 0).Value, 41395.5);
    EXPECT_THROW(TDateTime::EncodeDate(2013, 2, 29), EConvertError);
    EXPECT_THROW(TDateTime::EncodeTime(24, 0, 0), EConvertError);
}

TEST(DateTime, DecodesWhatItEncodes)
{
    const TDateTime t = TDateTime::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999);
    int y, m, d, h, n, s, z;
    t.DecodeDate(y, m, d);
    t.DecodeTime(h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{2024, 2, 29, 23, 59, 59, 999}));
    EXPECT_LT(TDateTime::EncodeDateTime(2013, 5, 1, 9, 30, 0), TDateTime::EncodeDateTime(2013, 5, 1, 9, 30, 1));
}

struct FormatCase
{
    const char *Format;
    const char *Expected;
};

TEST(DateTime, FormatsWithClassLibraryLetters)
{
    const TDateTime t = TDateTime::EncodeDateTime(2013, 5, 1, 9, 7, 3, 45);
    const FormatCase cases[] = {
        {"yyyy/mm/dd hh:nn:ss", "2013/05/01 09:07:03"},
        {"yyyy/mm/dd hh:mm:ss", "2013/05/01 09:07:03"}, // mm after hh is minutes
        {"yy-m-d h:n:s.zzz", "13-5-1 9:7:3.045"},
        {"yyyymmddhhnnss", "20130501090703"},
        {"'mm' yyyy", "mm 2013"},
        {"\"hh\"mm", "hh05"},
        {"h:mm am/pm", "9:07 am"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(t.Format(QString::fromUtf8(c.Format)), QString::fromUtf8(c.Expected)) << c.Format;
    EXPECT_EQ(TDateTime::EncodeDate(2013, 5, 5).Format("ddd dddd"), QStringLiteral("日 日曜日"));
}

TEST(DateTime, ConvertsToAndFromQDateTime)
{
    const QDateTime q(QDate(2020, 1, 2), QTime(3, 4, 5, 6));
    const TDateTime t = TDateTime::FromQDateTime(q);
    EXPECT_EQ(t.ToQDateTime(), q);
    EXPECT_EQ(t.AddSeconds(3600).Hour(), 4);
}

} // namespace
