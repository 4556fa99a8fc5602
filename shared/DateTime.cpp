#include "shared/DateTime.h"

#include "shared/Exceptions.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace Sys {

namespace {

constexpr qint64 MSecsPerDay = 86400000;
const QDate &Epoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

[[noreturn]] void ThrowInvalid()
{
    throw EConvertError(QStringLiteral("日付または時刻の値が不正です"));
}

struct TimeStamp
{
    qint64 Days;  // since 1899-12-30
    qint64 MSecs; // of the day
};

// Rounds to the millisecond first, then splits, as the class library does.
TimeStamp ToTimeStamp(double value)
{
    const qint64 total = std::llround(value * double(MSecsPerDay));
    return {total / MSecsPerDay, (total < 0 ? -total : total) % MSecsPerDay};
}

const char16_t *const ShortDayNames[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
const char16_t *const LongDayNames[] = {u"日曜日", u"月曜日", u"火曜日", u"水曜日",
                                        u"木曜日", u"金曜日", u"土曜日"};

QString Pad(int value, int width) { return QString::number(value).rightJustified(width, u'0'); }

} // namespace

bool TDateTime::TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    result = TDateTime(double(Epoch().daysTo(date)));
    return true;
}

bool TDateTime::TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return false;
    result = TDateTime(double((qint64(hour) * 3600000 + qint64(minute) * 60000 + second * 1000 + msec)) /
                       double(MSecsPerDay));
    return true;
}

bool TDateTime::IsValidDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    TDateTime d, t;
    return TryEncodeDate(year, month, day, d) && TryEncodeTime(hour, minute, second, msec, t);
}

TDateTime TDateTime::EncodeDate(int year, int month, int day)
{
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        ThrowInvalid();
    return result;
}

TDateTime TDateTime::EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime result;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        ThrowInvalid();
    return result;
}

TDateTime TDateTime::EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, msec);
    // Before the epoch the time of day counts away from zero, as the class library stores it.
    return TDateTime(date.Value < 0 ? date.Value - time.Value : date.Value + time.Value);
}

void TDateTime::DecodeDate(int &year, int &month, int &day) const
{
    const QDate date = Epoch().addDays(ToTimeStamp(Value).Days);
    year = date.year();
    month = date.month();
    day = date.day();
}

void TDateTime::DecodeTime(int &hour, int &minute, int &second, int &msec) const
{
    const qint64 ms = ToTimeStamp(Value).MSecs;
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

int TDateTime::Year() const { int y, m, d; DecodeDate(y, m, d); return y; }
int TDateTime::Month() const { int y, m, d; DecodeDate(y, m, d); return m; }
int TDateTime::Day() const { int y, m, d; DecodeDate(y, m, d); return d; }
int TDateTime::Hour() const { int h, n, s, z; DecodeTime(h, n, s, z); return h; }
int TDateTime::Minute() const { int h, n, s, z; DecodeTime(h, n, s, z); return n; }
int TDateTime::Second() const { int h, n, s, z; DecodeTime(h, n, s, z); return s; }

TDateTime TDateTime::DatePart() const { return TDateTime(std::trunc(Value)); }
TDateTime TDateTime::TimePart() const { return TDateTime(std::fabs(Value - std::trunc(Value))); }

TDateTime TDateTime::AddSeconds(qint64 seconds) const
{
    return FromQDateTime(ToQDateTime().addSecs(seconds));
}

TDateTime TDateTime::FromQDateTime(const QDateTime &value)
{
    const QDateTime local = value.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                          time.second(), time.msec());
}

QDateTime TDateTime::ToQDateTime() const
{
    const TimeStamp ts = ToTimeStamp(Value);
    return QDateTime(Epoch().addDays(ts.Days), QTime::fromMSecsSinceStartOfDay(int(ts.MSecs)));
}

TDateTime TDateTime::Now() { return FromQDateTime(QDateTime::currentDateTime()); }
TDateTime TDateTime::Today() { return Now().DatePart(); }

QString TDateTime::Format(const QString &format) const
{
    int year, month, day, hour, minute, second, msec;
    DecodeDate(year, month, day);
    DecodeTime(hour, minute, second, msec);
    const int dayOfWeek = Epoch().addDays(ToTimeStamp(Value).Days).dayOfWeek() % 7; // 0 = Sunday

    // 12-hour clock when an am/pm marker follows.
    const QString lower = format.toLower();
    const bool twelveHour = lower.contains(QStringLiteral("am/pm")) || lower.contains(QStringLiteral("a/p")) ||
                            lower.contains(QStringLiteral("ampm"));

    QString out;
    const qsizetype n = format.size();
    qsizetype i = 0;
    char16_t lastToken = 0;
    auto count = [&](char16_t upper) {
        qsizetype c = 0;
        while (i + c < n && format[i + c].toUpper().unicode() == upper)
            ++c;
        return c;
    };
    while (i < n) {
        const QChar ch = format[i];
        char16_t token = ch.toUpper().unicode();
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
            out += c == 1 ? QString::number(msec) : Pad(msec, 3);
            i += c;
            break;
        }
        case u'A': {
            const QString rest = format.mid(i);
            if (rest.startsWith(QStringLiteral("am/pm"), Qt::CaseInsensitive)) {
                const QString marker = hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
                out += rest.left(5) == rest.left(5).toUpper() ? marker.toUpper() : marker;
                i += 5;
            } else if (rest.startsWith(QStringLiteral("a/p"), Qt::CaseInsensitive)) {
                const QString marker = hour < 12 ? QStringLiteral("a") : QStringLiteral("p");
                out += rest.left(1) == QStringLiteral("A") ? marker.toUpper() : marker;
                i += 3;
            } else if (rest.startsWith(QStringLiteral("ampm"), Qt::CaseInsensitive)) {
                out += hour < 12 ? QStringLiteral("午前") : QStringLiteral("午後");
                i += 4;
            } else {
                out += ch;
                ++i;
            }
            break;
        }
        case u'C':
            out += Pad(year, 4) + u'/' + Pad(month, 2) + u'/' + Pad(day, 2);
            if (hour || minute || second)
                out += u' ' + QString::number(hour) + u':' + Pad(minute, 2) + u':' + Pad(second, 2);
            ++i;
            break;
        case u'T': {
            const qsizetype c = count(u'T');
            out += QString::number(hour) + u':' + Pad(minute, 2);
            if (c > 1)
                out += u':' + Pad(second, 2);
            i += c;
            break;
        }
        default:
            if (ch == u'\'' || ch == u'"') {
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

} // namespace Sys
