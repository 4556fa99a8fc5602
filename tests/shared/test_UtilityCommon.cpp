/*
 * Checks that TDateUtility::ConvertDateTime reads mail dates with a zone offset, slash, dash and
 * Japanese year-month-day forms and bare times, and throws EConvertError quoting the text it
 * rejects. It also checks that GMTToLocalDateTime gives an empty TDateTime for text it does not
 * read.
 */
#include "shared/UtilityCommon.h"

#include "shared/Exceptions.h"

#include <gtest/gtest.h>

using Sys::TDateTime;
using Utility::Common::TDateUtility;

TEST(UtilityCommonDates, ReadsMailDatesAndSystemForms)
{
    // The first two cases expect the same 09:30 from 00:30 at +0000 and from 09:30 at +0900, so
    // these expectations hold only where the local zone is nine hours ahead of UTC.
    struct Case
    {
        const char *text;
        TDateTime expected;
    } cases[] = {
        {"Mon, 3 Jan 2022 00:30:00 +0000", TDateTime::EncodeDateTime(2022, 1, 3, 9, 30, 0)},
        {"3 Jan 2022 09:30:00 +0900", TDateTime::EncodeDateTime(2022, 1, 3, 9, 30, 0)},
        {"2022/01/03 09:30:00", TDateTime::EncodeDateTime(2022, 1, 3, 9, 30, 0)},
        {"2022/1/3", TDateTime::EncodeDate(2022, 1, 3)},
        {"2022-01-03 9:30", TDateTime::EncodeDateTime(2022, 1, 3, 9, 30, 0)},
        {"2022年1月3日 9:30:05", TDateTime::EncodeDateTime(2022, 1, 3, 9, 30, 5)},
        {" 2022/01/03 ", TDateTime::EncodeDate(2022, 1, 3)},
        {"12:34:56", TDateTime::EncodeTime(12, 34, 56)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDateUtility::ConvertDateTime(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(UtilityCommonDates, RejectsWithTheTextInTheMessage)
{
    // The inputs are empty text, month 13, 30 February, a trailing letter, hour 25, plain letters
    // and mixed separators. Each must throw, and the message must embed the text in quotes.
    for (const char *text : {"", "2022/13/01", "2022/02/30", "2022/01/03x", "25:00", "abc", "2022/01-03"}) {
        try {
            TDateUtility::ConvertDateTime(QString::fromUtf8(text));
            ADD_FAILURE() << text;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("\"%1\"は日付または時刻ではありません。").arg(QString::fromUtf8(text)));
        }
    }
}

TEST(UtilityCommonDates, GmtReaderGivesZeroForOtherText)
{
    // The cases are a slash date with no month name, an unknown month name, and a two-digit zone
    // offset. Each gives the default TDateTime rather than an exception.
    EXPECT_EQ(Utility::Common::GMTToLocalDateTime(QStringLiteral("2022/01/03")), TDateTime());
    EXPECT_EQ(Utility::Common::GMTToLocalDateTime(QStringLiteral("3 Foo 2022 10:00")), TDateTime());
    EXPECT_EQ(Utility::Common::GMTToLocalDateTime(QStringLiteral("3 Jan 2022 10:00 +09")), TDateTime());
}
