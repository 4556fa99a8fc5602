/*
 * Checks TDateTime as a count of days since 1899-12-30 with the time of day as the fraction:
 * encoding, decoding, comparison, conversion to QDateTime and Format with its letter codes.
 * LetterByLetter is a second, plain formatter built on QDate; a parameterised suite runs every
 * entry of FORMATS over dates from far before year 1 to far after 9999 and requires Format,
 * Sys::FormatGeneral and LetterByLetter to agree, down to null versus empty results. One test
 * walks every day of the years 1 to 9999 against QDate, and the last checks that Format's kept
 * formats follow changes in a format's characters.
 */
#include "shared/DateTime.h"
#include "shared/Exceptions.h"

#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

using Sys::TDateTime;

namespace {

TEST(DateTime, EncodesDaysSinceTheEpoch)
{
    // 1899-12-30 is day 0, so 1900-01-01 two days later is 2.
    EXPECT_EQ(TDateTime::EncodeDate(1899, 12, 30).Value, 0.0);
    EXPECT_EQ(TDateTime::EncodeDate(1900, 1, 1).Value, 2.0);
    EXPECT_EQ(TDateTime::EncodeDate(2013, 5, 1).Value, 41395.0);
    // Twelve hours add half a day: 41395 + 0.5.
    EXPECT_DOUBLE_EQ(TDateTime::EncodeDateTime(2013, 5, 1, 12, 0, 0).Value, 41395.5);
    // 2013 has no February 29 and hour 24 is out of range; both throw EConvertError.
    EXPECT_THROW(TDateTime::EncodeDate(2013, 2, 29), EConvertError);
    EXPECT_THROW(TDateTime::EncodeTime(24, 0, 0), EConvertError);
}

TEST(DateTime, DecodesWhatItEncodes)
{
    // A leap day at its last millisecond, so rounding in DecodeTime must not carry into the next
    // day.
    const TDateTime t = TDateTime::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999);
    int y, m, d, h, n, s, z;
    t.DecodeDate(y, m, d);
    t.DecodeTime(h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{2024, 2, 29, 23, 59, 59, 999}));
    // Values one second apart still order correctly.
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
    // A quoted run is copied as it stands, and an am/pm marker turns the hour to a 12-hour clock.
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
    // 2013-05-05 is a Sunday; ddd gives the short and dddd the long day name.
    EXPECT_EQ(TDateTime::EncodeDate(2013, 5, 5).Format("ddd dddd"), QStringLiteral("日 日曜日"));
}

TEST(DateTime, ConvertsToAndFromQDateTime)
{
    const QDateTime q(QDate(2020, 1, 2), QTime(3, 4, 5, 6));
    const TDateTime t = TDateTime::FromQDateTime(q);
    EXPECT_EQ(t.ToQDateTime(), q);
    // 03:04:05 plus 3600 seconds is hour 4.
    EXPECT_EQ(t.AddSeconds(3600).Hour(), 4);
}

// Format read letter by letter over QDate, kept here as the reference the formatter's steps are
// held to.
QString Pad(int value, int width)
{
    // Values wider than the width are not cut, so Pad(2013, 2) stays "2013"; Pad(7, 2) gives "07".
    return QString::number(value).rightJustified(width, u'0');
}

// Indexed by dayOfWeek below, with 0 for Sunday.
const char16_t *const ShortDayNames[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
const char16_t *const LongDayNames[] = {u"日曜日", u"月曜日", u"火曜日", u"水曜日",
                                        u"木曜日", u"金曜日", u"土曜日"};

QString LetterByLetter(TDateTime value, const QString &format)
{
    // Rounded to the millisecond first, then split into days since 1899-12-30 and the time of day.
    constexpr qint64 msecsPerDay = 86400000;
    const qint64 total = std::llround(value.Value * double(msecsPerDay));
    const struct
    {
        qint64 Days, MSecs;
    } stamp = {total / msecsPerDay, (total < 0 ? -total : total) % msecsPerDay};
    const QDate date = QDate(1899, 12, 30).addDays(stamp.Days);
    const int year = date.year();
    const int month = date.month();
    const int day = date.day();
    const int hour = int(stamp.MSecs / 3600000);
    const int minute = int(stamp.MSecs / 60000 % 60);
    const int second = int(stamp.MSecs / 1000 % 60);
    const int msec = int(stamp.MSecs % 1000);
    // QDate counts Monday as 1 and Sunday as 7, so % 7 makes Sunday 0.
    const int dayOfWeek = date.dayOfWeek() % 7; // 0 = Sunday

    // 12-hour clock when an am/pm marker follows.
    const QString lower = format.toLower();
    // The marker may stand anywhere, even before the hour letters, as in "ampm h".
    const bool twelveHour = lower.contains(QStringLiteral("am/pm")) || lower.contains(QStringLiteral("a/p")) ||
                            lower.contains(QStringLiteral("ampm"));

    QString out;
    const qsizetype n = format.size();
    qsizetype i = 0;
    // The last letter token seen; any letter updates it, so in "h:m" the m is minutes but in "hxm"
    // it is the month.
    char16_t lastToken = 0;
    // Counts the run from i whose upper case is the given letter, so a run can take in any
    // character that upper-cases to it.
    auto count = [&](char16_t upper) {
        qsizetype c = 0;
        while (i + c < n && format[i + c].toUpper().unicode() == upper)
            ++c;
        return c;
    };
    while (i < n) {
        const QChar ch = format[i];
        char16_t token = ch.toUpper().unicode();
        // A first character outside ASCII is never a format letter and is copied as it stands.
        if (ch.unicode() > 127)
            token = 0;
        if (token >= u'A' && token <= u'Z') {
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        switch (token) {
        case u'Y': {
            const qsizetype c = count(u'Y');
            // One or two letters give a two-digit year, three or more the four-digit year once;
            // "yyyyy" uses all five letters.
            out += c <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
            i += c;
            break;
        }
        case u'M': {
            const qsizetype c = count(u'M');
            if (c <= 2)
                out += c == 1 ? QString::number(month) : Pad(month, 2);
            else
                out += QString::number(month) + u'月';
            i += c;
            break;
        }
        case u'N': {
            // At i the letter is either n or m and the other count is 0, so the max is the run of
            // whichever it is; "nnn" prints two digits once.
            const qsizetype c = std::max<qsizetype>(count(u'N'), count(u'M'));
            out += c == 1 ? QString::number(minute) : Pad(minute, 2);
            i += c;
            break;
        }
        case u'D': {
            const qsizetype c = count(u'D');
            if (c == 1)
                out += QString::number(day);
            else if (c == 2)
                out += Pad(day, 2);
            else if (c == 3)
                out += QString::fromUtf16(ShortDayNames[dayOfWeek]);
            else if (c == 4)
                out += QString::fromUtf16(LongDayNames[dayOfWeek]);
            else
                out += Pad(year, 4) + u'/' + Pad(month, 2) + u'/' + Pad(day, 2);
            i += c;
            break;
        }
        case u'H': {
            const qsizetype c = count(u'H');
            int h = hour;
            if (twelveHour) {
                // Hour 0 prints as 12 and 13 as 1.
                h = hour % 12;
                if (h == 0)
                    h = 12;
            }
            out += c == 1 ? QString::number(h) : Pad(h, 2);
            i += c;
            break;
        }
        case u'S': {
            const qsizetype c = count(u'S');
            out += c == 1 ? QString::number(second) : Pad(second, 2);
            i += c;
            break;
        }
        case u'Z': {
            const qsizetype c = count(u'Z');
            // Two or more z's pad to three digits, so 45 ms under "zzzz" prints "045".
            out += c == 1 ? QString::number(msec) : Pad(msec, 3);
            i += c;
            break;
        }
        case u'A': {
            const QString rest = format.mid(i);
            if (rest.startsWith(QStringLiteral("am/pm"), Qt::CaseInsensitive)) {
                const QString marker = hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
                // Upper-case markers only when all five characters are upper case; "Am/pM" gives
                // lower case.
                out += rest.left(5) == rest.left(5).toUpper() ? marker.toUpper() : marker;
                i += 5;
            } else if (rest.startsWith(QStringLiteral("a/p"), Qt::CaseInsensitive)) {
                const QString marker = hour < 12 ? QStringLiteral("a") : QStringLiteral("p");
                // For a/p only the first letter sets the case.
                out += rest.left(1) == QStringLiteral("A") ? marker.toUpper() : marker;
                i += 3;
            } else if (rest.startsWith(QStringLiteral("ampm"), Qt::CaseInsensitive)) {
                out += hour < 12 ? QStringLiteral("午前") : QStringLiteral("午後");
                i += 4;
            } else {
                // Any other a is copied and counts as a letter, so an m after it is the month.
                out += ch;
                ++i;
            }
            break;
        }
        case u'C':
            out += Pad(year, 4) + u'/' + Pad(month, 2) + u'/' + Pad(day, 2);
            // The time is added only when hour, minute or second is non-zero; milliseconds alone
            // do not count.
            if (hour || minute || second)
                out += u' ' + QString::number(hour) + u':' + Pad(minute, 2) + u':' + Pad(second, 2);
            ++i;
            break;
        case u'T': {
            const qsizetype c = count(u'T');
            out += QString::number(hour) + u':' + Pad(minute, 2);
            // "t" gives hours and minutes, "tt" or longer adds seconds.
            if (c > 1)
                out += u':' + Pad(second, 2);
            i += c;
            break;
        }
        default:
            if (ch == u'\'' || ch == u'"') {
                // Text up to the matching quote is copied; an unclosed quote copies the rest. Two
                // quotes in a row just close and reopen, so "'it''s'" gives "its".
                const qsizetype close = format.indexOf(ch, i + 1);
                const qsizetype end = close < 0 ? n : close;
                out += format.mid(i + 1, end - i - 1);
                i = close < 0 ? n : close + 1;
            } else {
                out += ch;
                ++i;
            }
            break;
        }
    }
    return out;
}

// Format and FormatGeneral against the letter-by-letter reading, over formats that reach every branch and the
// odd corners of the reading (letter runs, "m" after "h" and after other letters, quotes left
// open, am/pm in mixed case, letters outside ASCII that upper-case to a format letter).
const char *const FORMATS[] = {
    "", "y", "yy", "yyy", "yyyy", "yyyyy", "m", "mm", "mmm", "mmmm", "n", "nn", "nnn", "d", "dd", "ddd",
    "dddd", "ddddd", "dddddd", "h", "hh", "hhh", "s", "ss", "sss", "z", "zz", "zzz", "zzzz", "c", "cc",
    "t", "tt", "ttt", "yyyy/mm/dd hh:nn:ss", "yyyy/mm/dd hh:mm:ss", "yy-m-d h:n:s.zzz", "yyyymmddhhnnss",
    "yyyymmddhhnnsszzz\".tmp\"", "yyyy年mm月dd日 hh日nn時hh分", "yyyy年mm月dd日 hh時nn分", "h:m", "h m", "h:mmm",
    "hmm", "hxm", "h'q'm", "mHm", "hh:mm:ss mm", "h:mm am/pm", "h:mm AM/PM", "h:mm Am/pM", "hh a/p", "hh A/P",
    "hh A/p", "ampm h", "AMPM hh:nn", "h a", "ab", "a/", "am/", "am/p", "ampmampm", "h:nn am/pm a/p ampm",
    "'mm' yyyy", "\"hh\"mm", "''", "\"\"", "'", "\"", "'unclosed yyyy", "yyyy 'it''s'", "\"a'b\"c",
    "e g j k l o q r u v w x", "E G J K L O Q R U V W X", "Yy Mm Dd Hh Nn Ss Zz", "\xC5\xBFs s\xC5\xBF",
    "h\xC5\xBF", "\xC4\xB1 \xC4\xB0 y\xC4\xB0y", "\xE2\x84\xAA am/pm", "d/m/y", "dd.mm.yy hh.nn", "ddd, d mmm yyyy",
    "mmmm dddd", "c t", "tt c", "hh:nn:ss:zzz", "yyyy/mm/dd hh:nn", "mm/dd", "nn/hh/mm", "\t\r\n", "%1 %2",
    "\xE6\x97\xA5\xE4\xBB\x98 yyyy", "\xF0\x9F\x98\x80 y",
};

struct DateCase
{
    const char *Name;
    double Value;
};

// Lets gtest print a case by its name.
void PrintTo(const DateCase &c, std::ostream *os) { *os << c.Name; }

class DateTimeFormatTable : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(DateTimeFormatTable, GivesWhatTheGeneralFormatGives)
{
    const TDateTime value(GetParam().Value);
    for (const char *format : FORMATS) {
        const QString f = QString::fromUtf8(format);
        // Format is called a second time at 621 to check it gives the same text once it has
        // already read the format.
        const QString fast = value.Format(f);
        const QString general = Sys::FormatGeneral(value, f);
        EXPECT_EQ(fast, general) << "format \"" << format << "\"";
        // An empty format must give null or non-null text alike in every formatter.
        EXPECT_EQ(fast.isNull(), general.isNull()) << "format \"" << format << "\"";
        EXPECT_EQ(value.Format(f), general) << "format \"" << format << "\", read again";
        const QString reference = LetterByLetter(value, f);
        EXPECT_EQ(general, reference) << "format \"" << format << "\"";
        EXPECT_EQ(general.isNull(), reference.isNull()) << "format \"" << format << "\"";
    }
}

const double NOON_2013_5_1 = TDateTime::EncodeDateTime(2013, 5, 1, 12, 0, 0).Value;

// The name generator uses Name for each test's name, so names must stay unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateTimeFormatTable,
    ::testing::Values(DateCase{"Epoch", 0.0}, DateCase{"MorningOf2013", TDateTime::EncodeDateTime(2013, 5, 1, 9, 7, 3, 45).Value},
                      DateCase{"Noon", NOON_2013_5_1},
                      DateCase{"AfterNoon", TDateTime::EncodeDateTime(2013, 5, 1, 12, 0, 1).Value},
                      DateCase{"Evening", TDateTime::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999).Value},
                      DateCase{"Midnight", TDateTime::EncodeDate(2000, 1, 1).Value},
                      DateCase{"RoundsToNextDay", TDateTime::EncodeDate(2000, 1, 1).Value - 0.4 / 86400000.0},
                      DateCase{"Sunday", TDateTime::EncodeDateTime(2013, 5, 5, 0, 0, 1).Value},
                      DateCase{"EachWeekday1", TDateTime::EncodeDate(2013, 5, 6).Value},
                      DateCase{"EachWeekday2", TDateTime::EncodeDate(2013, 5, 7).Value + 0.75},
                      DateCase{"EachWeekday3", TDateTime::EncodeDate(2013, 5, 8).Value + 0.1},
                      DateCase{"EachWeekday4", TDateTime::EncodeDate(2013, 5, 9).Value},
                      DateCase{"EachWeekday5", TDateTime::EncodeDate(2013, 5, 10).Value},
                      DateCase{"EachWeekday6", TDateTime::EncodeDate(2013, 5, 11).Value},
                      DateCase{"BeforeTheEpoch", -0.25}, DateCase{"DaysBeforeTheEpoch", -700.75},
                      DateCase{"Year1900", TDateTime::EncodeDateTime(1900, 3, 1, 1, 2, 3).Value},
                      DateCase{"FirstDay", TDateTime::EncodeDate(1, 1, 1).Value},
                      DateCase{"FirstDayEvening", TDateTime::EncodeDate(1, 1, 1).Value - 0.9},
                      DateCase{"BeforeTheFirstDay", TDateTime::EncodeDate(1, 1, 1).Value - 1.0},
                      DateCase{"FarBeforeTheFirstDay", -699999.5}, DateCase{"TooEarlyToRound", -700000.0},
                      DateCase{"Year99", TDateTime::EncodeDate(99, 12, 31).Value},
                      DateCase{"Year999", TDateTime::EncodeDateTime(999, 6, 15, 10, 20, 30).Value},
                      DateCase{"LastDay", TDateTime::EncodeDateTime(9999, 12, 31, 23, 59, 59, 999).Value},
                      DateCase{"AfterTheLastDay", TDateTime::EncodeDate(9999, 12, 31).Value + 1.5},
                      DateCase{"FarAfterTheLastDay", 2999999.5}, DateCase{"TooLateToRound", 3000000.0},
                      DateCase{"FarFuture", 1e8}, DateCase{"FarPast", -1e8}),
    [](const ::testing::TestParamInfo<DateCase> &info) { return std::string(info.param.Name); });

TEST(DateTime, DecodesEveryDayOfTheYears1To9999AsQDate)
{
    const QDate epoch(1899, 12, 30);
    // Three days past each end of the range are checked as well.
    const qint64 first = epoch.daysTo(QDate(1, 1, 1)) - 3;
    const qint64 last = epoch.daysTo(QDate(9999, 12, 31)) + 3;
    int mismatches = 0;
    // Stops after five mismatches to keep the output short.
    for (qint64 days = first; days <= last && mismatches < 5; ++days) {
        int y, m, d;
        // Half a day into each day keeps the value off the rounding boundary; for negative days
        // -0.5 keeps it inside the same truncated day.
        TDateTime(double(days) + (days < 0 ? -0.5 : 0.5)).DecodeDate(y, m, d);
        const QDate date = epoch.addDays(days);
        if (y != date.year() || m != date.month() || d != date.day()) {
            ++mismatches;
            ADD_FAILURE() << "day " << days << ": " << y << "-" << m << "-" << d << ", QDate "
                          << date.toString(Qt::ISODate).toStdString();
        }
    }
}

// Formats are read once and kept: a format whose characters change under the same address, and
// more formats than are kept, each give their own text.
TEST(DateTime, FormatsReadAgainWhenTheyChange)
{
    const TDateTime t = TDateTime::EncodeDateTime(2013, 5, 1, 9, 7, 3, 45);
    // The same buffer is changed in place, so both formats share one address and differ only in
    // characters.
    char16_t buffer[] = u"yyyy";
    EXPECT_EQ(t.Format(QString::fromRawData(reinterpret_cast<const QChar *>(buffer), 4)), QStringLiteral("2013"));
    std::copy_n(u"mmdd", 4, buffer);
    EXPECT_EQ(t.Format(QString::fromRawData(reinterpret_cast<const QChar *>(buffer), 4)), QStringLiteral("0501"));
    // Two rounds over 20 formats, so the early ones are asked for again after later ones.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 20; ++i) {
            const QString format = QStringLiteral("'%1' hh:nn").arg(i);
            EXPECT_EQ(t.Format(format), QStringLiteral("%1 09:07").arg(i));
        }
    }
}

} // namespace
