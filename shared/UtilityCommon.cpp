/*
 * Reads dates from text in two grammars, each matched by an anchored regular expression that is
 * built once. GMTToLocalDateTime takes the RFC 822 form, resolving the month name, a short year
 * and the zone through the helpers below before shifting to local time. TryStrToDateTime takes the
 * numeric and Japanese forms, and ConvertDateTime tries the first reader, then the second, and
 * raises when neither accepts the text.
 */
#include "shared/UtilityCommon.h"

#include "shared/Exceptions.h"
#include "shared/SysUtils.h"

#include <QDateTime>
#include <QRegularExpression>

namespace Utility::Common {

namespace {

int MonthOf(const QString &Name)
{
    // Names are compared in uppercase ASCII, so "mar", "Mar" and "MAR" all give 3; any other name
    // gives 0.
    static const char *const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QString upper = Sys::UpperCaseAscii(Name);
    for (int i = 0; i < 12; ++i)
        if (upper == QLatin1String(kMonths[i]))
            return i + 1;
    return 0;
}

// Offset east of GMT in minutes; false for a zone that cannot be read.
bool ZoneOffset(const QString &Zone, int &Minutes)
{
    static const QRegularExpression numeric(QStringLiteral("^([+-])(\\d{2})(\\d{2})$"));
    const QRegularExpressionMatch m = numeric.match(Zone);
    if (m.hasMatch()) {
        // "+0930" gives 9 × 60 + 30 = 570 minutes and "-0500" gives -300; the pattern accepts no
        // colon.
        const int value = m.captured(2).toInt() * 60 + m.captured(3).toInt();
        Minutes = m.captured(1) == QLatin1String("-") ? -value : value;
        return true;
    }
    struct Named
    {
        const char *Name;
        int Hours;
    };
    // Named zones are whole hours only; a letter zone outside this list makes the whole date
    // unreadable.
    static const Named kZones[] = {{"GMT", 0},  {"UT", 0},   {"UTC", 0},  {"Z", 0},    {"JST", 9},
                                   {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5}, {"MST", -7},
                                   {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    const QString upper = Sys::UpperCaseAscii(Zone);
    for (const Named &z : kZones) {
        if (upper == QLatin1String(z.Name)) {
            Minutes = z.Hours * 60;
            return true;
        }
    }
    return false;
}

int FullYear(int Year, qsizetype Digits)
{
    // Years of two digits or fewer pivot at 30: "29" gives 2029 and "30" gives 1930; three or four
    // digits stand as written.
    if (Digits <= 2)
        return Year < 30 ? 2000 + Year : 1900 + Year;
    return Year;
}

} // namespace

Sys::TDateTime GMTToLocalDateTime(const QString &Text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(?:[A-Za-z]{3,9}\\s*,\\s*)?(\\d{1,2})\\s+([A-Za-z]{3})\\s+(\\d{2,4})\\s+"
        "(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?(?:\\s+([+-]\\d{4}|[A-Za-z]{1,3}))?\\s*(?:\\(.*\\))?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(Text);
    if (!m.hasMatch())
        return Sys::TDateTime();
    const int month = MonthOf(m.captured(2));
    if (month == 0)
        return Sys::TDateTime();
    const int year = FullYear(m.captured(3).toInt(), m.captured(3).size());
    int offset = 0;
    // A missing zone leaves offset at 0, so the time is read as GMT.
    if (m.hasCaptured(7) && !ZoneOffset(m.captured(7), offset))
        return Sys::TDateTime();
    const QDate date(year, month, m.captured(1).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0);
    // A field out of range, such as a day past the month's end or hour 25, gives an invalid QDate
    // or QTime and so the empty value.
    if (!date.isValid() || !time.isValid())
        return Sys::TDateTime();
    // QDateTime takes the offset in seconds: "+0900" is 540 minutes, or 32400 seconds.
    const QDateTime zoned(date, time, Qt::OffsetFromUTC, offset * 60);
    return Sys::TDateTime::FromQDateTime(zoned.toLocalTime());
}

bool TryStrToDateTime(const QString &Text, Sys::TDateTime &Result)
{
    // The backreference \2 forces both separators to be the same, so "y/m-d" does not match.
    static const QRegularExpression dateTime(
        QStringLiteral("^(\\d{1,4})(?:([/-])(\\d{1,2})\\2(\\d{1,2})|年(\\d{1,2})月(\\d{1,2})日)"
                       "(?:\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?)?$"));
    static const QRegularExpression timeOnly(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?$"));
    const QString text = Sys::Trim(Text);
    Sys::TDateTime value;
    QRegularExpressionMatch m = dateTime.match(text);
    if (m.hasMatch()) {
        // The blank between date and time is required after the numeric forms.
        const bool numeric = m.hasCaptured(2);
        // The character just before the hour's first digit is checked, because the pattern itself
        // allows the time to follow the date with no blank.
        if (numeric && m.hasCaptured(7) && !text.at(m.capturedStart(7) - 1).isSpace())
            return false;
        const int year = FullYear(m.captured(1).toInt(), m.captured(1).size());
        const int month = (numeric ? m.captured(3) : m.captured(5)).toInt();
        const int day = (numeric ? m.captured(4) : m.captured(6)).toInt();
        // Absent time parts capture empty strings, whose toInt() is 0, so a bare date reads as
        // midnight.
        const int hour = m.captured(7).toInt();
        const int minute = m.captured(8).toInt();
        const int second = m.captured(9).toInt();
        // Fractions are padded on the right to three digits: ".5" gives 500 ms and ".05" gives 50.
        const int msec = m.hasCaptured(10) ? m.captured(10).leftJustified(3, QLatin1Char('0')).toInt() : 0;
        if (!Sys::TDateTime::IsValidDateTime(year, month, day, hour, minute, second, msec))
            return false;
        value = Sys::TDateTime::EncodeDateTime(year, month, day, hour, minute, second, msec);
    } else {
        m = timeOnly.match(text);
        if (!m.hasMatch())
            return false;
        const int msec = m.hasCaptured(4) ? m.captured(4).leftJustified(3, QLatin1Char('0')).toInt() : 0;
        if (!Sys::TDateTime::TryEncodeTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), msec,
                                           value))
            return false;
    }
    // Result is written only here, after every check has passed.
    Result = value;
    return true;
}

Sys::TDateTime TDateUtility::ConvertDateTime(const QString &Text)
{
    const QString message = QStringLiteral("\"%1\"は日付または時刻ではありません。").arg(Text);
    if (Text.isEmpty())
        throw EConvertError(message);
    const Sys::TDateTime gmt = GMTToLocalDateTime(Text);
    // A failed RFC 822 reading gives 0, which never exceeds 1.0, so only a date that actually
    // parsed returns here.
    if (gmt.Value > 1.0)
        return gmt;
    Sys::TDateTime result;
    if (!TryStrToDateTime(Text, result))
        throw EConvertError(message);
    return result;
}

} // namespace Utility::Common
