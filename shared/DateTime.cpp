/*
 * Handles date-time values stored as a double: whole days since 1899-12-30, plus the time as a
 * fraction of a day that counts away from zero before that date. Encoding builds the value from
 * fields after range checks. Decoding rounds to the millisecond, splits off the day, and finds the
 * date by integer arithmetic for years 1 to 9999 and by QDate beyond them. Format compiles the
 * format string into steps, keeps the last eight compiled programs per thread, and fills a buffer
 * sized by the program's upper bound. FormatGeneral runs the same steps into a growing string for
 * values outside that range.
 */
#include "shared/DateTime.h"

#include "shared/Exceptions.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Sys {

namespace {

constexpr qint64 MSecsPerDay = 86400000;
const QDate &Epoch()
{
    // Day 0 of the stored count; QDate arithmetic from this date turns day numbers into dates and
    // back.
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
    // 0.9999999999 days is 86399999.99 ms, which rounds to 86400000, so the value decodes as day 1
    // at 00:00 and never as a 1000th millisecond.
    const qint64 total = std::llround(value * double(MSecsPerDay));
    // Division truncates toward zero and the remainder uses |total|, so -1.25 gives day -1 at
    // 06:00, as EncodeDateTime stores times before the epoch.
    return {total / MSecsPerDay, (total < 0 ? -total : total) % MSecsPerDay};
}

// Indexed with 0 for Sunday, like TFields::DayOfWeek; their lengths, 1 and 3, are the sizes
// RunStep gives opDayShort and opDayLong.
const char16_t *const ShortDayNames[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
const char16_t *const LongDayNames[] = {u"日曜日", u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日"};

QString Pad(int value, int width)
{
    // Zeros are added on the left up to width; a longer number is kept whole.
    return QString::number(value).rightJustified(width, u'0');
}

// Dates of years 1 to 9999 by integer arithmetic (proleptic Gregorian, as QDate counts them);
// false outside, where QDate decides.
constexpr qint64 FirstDay = -693593; // 0001-01-01
constexpr qint64 LastDay = 2958465;  // 9999-12-31

bool CivilFromDays(qint64 days, int &year, int &month, int &day)
{
    // The range check also keeps z non-negative, since FirstDay + 693899 = 306, so none of the
    // divisions below work on a negative value.
    if (days < FirstDay || days > LastDay)
        return false;
    // Counted from 0000-03-01, so that the leap day ends each year.
    const qint64 z = days + 693899; // 1899-12-30 is day 693899 from 0000-03-01
    // Splits into 400-year eras of 146097 days and a day of the era from 0 to 146096.
    const qint64 era = z / 146097;  // z >= 0 here
    const qint64 doe = z - era * 146097;
    // Year of the era, 0 to 399: the three quotient terms remove the leap days before dividing by
    // 365.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Day of the year counted from March 1, 0 to 365.
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March, 0 for March to 11 for February; 153 is the length of the five
    // months March to July (31+30+31+30+31).
    const qint64 mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next calendar year. Trace for day 0: z 693899, era 4, doe
    // 109511, yoe 299, doy 304, mp 9, so day 30, month 12 and year 299+1600 = 1899.
    year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return true;
}

// A format read once into steps, each a literal or one field of the value (Fill).
struct TFormatProgram
{
    enum TOp : quint8 {
        opLiteral,
        opYear2,
        opYear4,
        opMonth1,
        opMonth2,
        opMonthName,
        opMinute1,
        opMinute2,
        opDay1,
        opDay2,
        opDayShort,
        opDayLong,
        opDate,
        opHour1,
        opHour2,
        opSecond1,
        opSecond2,
        opMsec1,
        opMsec3,
        opAmPmLower,
        opAmPmUpper,
        opAPLower,
        opAPUpper,
        opAmPmJapanese,
        opDateTime,
        opTime1,
        opTime2
    };
    struct TStep
    {
        TOp Op;
        qsizetype From = 0; // of a literal, in Literals
        qsizetype Size = 0;
    };
    std::vector<TStep> Steps;
    QString Literals;
    qsizetype MaxSize = 0; // of the result
    // Set when an AM/PM marker appears anywhere in the format; hour fields then run from 1 to 12.
    bool TwelveHour = false;

    void Add(TOp op, qsizetype maxSize)
    {
        // Field steps use neither From nor Size; maxSize is the length of their longest text.
        Steps.push_back({op});
        MaxSize += maxSize;
    }
    void AddLiteral(QStringView text)
    {
        if (text.isEmpty())
            return;
        // Adjacent literal texts lie next to each other in Literals, so the previous step just
        // grows: "/" then "-" make one step of size 2.
        if (!Steps.empty() && Steps.back().Op == opLiteral) {
            Steps.back().Size += text.size();
        } else {
            Steps.push_back({opLiteral, Literals.size(), text.size()});
        }
        Literals += text;
        MaxSize += text.size();
    }
};

using TRunStep = std::pair<TFormatProgram::TOp, qsizetype>;

// The step of a run of Count letters Letter (upper case: Y M N D H S Z T) and its longest text.
TRunStep RunStep(char16_t Letter, qsizetype Count)
{
    using P = TFormatProgram;
    switch (Letter) {
    // Y or YY gives two digits, three or more give four. Three or more M write the month number
    // and a character, at most 3 characters.
    case u'Y': return Count <= 2 ? TRunStep{P::opYear2, 2} : TRunStep{P::opYear4, 4};
    case u'M': return Count <= 2 ? TRunStep{Count == 1 ? P::opMonth1 : P::opMonth2, 2} : TRunStep{P::opMonthName, 3};
    case u'N': return {Count == 1 ? P::opMinute1 : P::opMinute2, 2};
    case u'D': {
        // Count is at least 1, because the run starts on a matching letter; five or more D give
        // the whole date as yyyy/mm/dd.
        static constexpr TRunStep days[] = {{P::opDay1, 2}, {P::opDay2, 2}, {P::opDayShort, 1}, {P::opDayLong, 3}};
        return Count <= 4 ? days[Count - 1] : TRunStep{P::opDate, 10};
    }
    case u'H': return {Count == 1 ? P::opHour1 : P::opHour2, 2};
    case u'S': return {Count == 1 ? P::opSecond1 : P::opSecond2, 2};
    // Z writes milliseconds unpadded; ZZ or longer writes three digits.
    case u'Z': return {Count == 1 ? P::opMsec1 : P::opMsec3, 3};
    // Only T reaches here, since Compile passes only YMNDHSZT: T gives h:nn, TT or longer h:nn:ss.
    default: // T
        return Count > 1 ? TRunStep{P::opTime2, 8} : TRunStep{P::opTime1, 5};
    }
}

// An AM/PM field at Pos ("am/pm", "a/p" or "ampm") added to Program: its length, 0 when there is none.
qsizetype AddAmPm(TFormatProgram &Program, const QString &Format, qsizetype Pos)
{
    using P = TFormatProgram;
    const QString rest = Format.mid(Pos);
    if (rest.startsWith(QStringLiteral("am/pm"), Qt::CaseInsensitive)) {
        // Upper case only when all five characters are: "AM/PM" gives AM and PM, "Am/Pm" gives am
        // and pm.
        Program.Add(rest.left(5) == rest.left(5).toUpper() ? P::opAmPmUpper : P::opAmPmLower, 2);
        return 5;
    }
    if (rest.startsWith(QStringLiteral("a/p"), Qt::CaseInsensitive)) {
        // Case follows only the first letter.
        Program.Add(rest.left(1) == QStringLiteral("A") ? P::opAPUpper : P::opAPLower, 1);
        return 3;
    }
    if (rest.startsWith(QStringLiteral("ampm"), Qt::CaseInsensitive)) {
        // Writes a two-character morning or afternoon word.
        Program.Add(P::opAmPmJapanese, 2);
        return 4;
    }
    // 0 makes the caller copy the A as a literal character.
    return 0;
}

// The format read letter by letter into steps.
TFormatProgram Compile(const QString &format)
{
    TFormatProgram program;
    const QString lower = format.toLower();
    // Decided for the whole format, so hour fields before or after the marker are both 12-hour.
    program.TwelveHour = lower.contains(QStringLiteral("am/pm")) || lower.contains(QStringLiteral("a/p")) ||
                         lower.contains(QStringLiteral("ampm"));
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
        // A non-ASCII character stays literal even when its upper case is an ASCII letter.
        if (ch.unicode() > 127)
            token = 0;
        if (token >= u'A' && token <= u'Z') {
            // An M right after an H means minutes. Other letters break that link, but punctuation
            // and quoted text do not: in "hh:mm" the m run becomes N.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        if (token != 0 && QStringView(u"YMNDHSZT").contains(QChar(token))) {
            // A run turned into N is still spelled with m, so the larger count is used: "mm" after
            // h counts 2 and gives opMinute2.
            const qsizetype c = token == u'N' ? std::max<qsizetype>(count(u'N'), count(u'M')) : count(token);
            const auto [op, maxSize] = RunStep(token, c);
            program.Add(op, maxSize);
            i += c;
        } else if (token == u'C') {
            // 19 is yyyy/mm/dd, a space and h:nn:ss at their longest.
            program.Add(TFormatProgram::opDateTime, 19);
            ++i;
        } else if (const qsizetype used = token == u'A' ? AddAmPm(program, format, i) : 0; used > 0) {
            i += used;
        } else if (ch == u'\'' || ch == u'"') {
            // Quoted text is copied without its quotes. An unclosed quote runs to the end, and ''
            // adds nothing.
            const qsizetype close = format.indexOf(ch, i + 1);
            const qsizetype end = close < 0 ? n : close;
            program.AddLiteral(QStringView(format).mid(i + 1, end - i - 1));
            i = close < 0 ? n : close + 1;
        } else {
            // Any other character is copied as it is, including a letter with no meaning such as
            // x.
            program.AddLiteral(QStringView(&ch, 1));
            ++i;
        }
    }
    return program;
}

// The programs of the formats used last on this thread.
const TFormatProgram &ProgramOf(const QString &format)
{
    struct TEntry
    {
        QString Format;
        TFormatProgram Program;
        bool Used = false;
    };
    // The eight entries are replaced in turn, oldest inserted first, whether or not they were hit
    // since.
    constexpr int Size = 8;
    thread_local TEntry entries[Size];
    thread_local int next = 0;
    // The cache is thread-local, so no lock is needed; a returned reference stays valid until this
    // thread has had eight more misses.
    for (TEntry &entry : entries) {
        if (entry.Used && entry.Format == format)
            return entry.Program;
    }
    TEntry &entry = entries[next];
    next = (next + 1) % Size;
    entry.Program = Compile(format);
    // A copy of its own: the format may be raw data that changes later.
    entry.Format = QString(format.constData(), format.size());
    entry.Used = true;
    return entry.Program;
}

// Digits of a value from 0 to 9999, at least `width` of them.
char16_t *PutNumber(char16_t *out, int value, int width)
{
    // The digit count is 1 to 4, which holds only for 0 to 9999; zeros fill up to width, so 7 with
    // width 3 gives 007.
    const int digits = value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
    for (int k = digits; k < width; ++k)
        *out++ = u'0';
    char16_t *end = out + digits;
    // Writes from the end backwards, least significant digit first.
    for (char16_t *p = end; p != out;) {
        *--p = char16_t(u'0' + value % 10);
        value /= 10;
    }
    return end;
}

char16_t *PutText(char16_t *out, const char16_t *text)
{
    // Copies up to the terminating zero, which itself is not written.
    while (*text != 0)
        *out++ = *text++;
    return out;
}

// What a format is filled from.
struct TFields
{
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Msec = 0;
    int DayOfWeek = 0; // 0 = Sunday

    void SetTime(qint64 msecs)
    {
        // msecs runs from 0 to 86399999, so Hour is 0 to 23.
        Hour = int(msecs / 3600000);
        Minute = int(msecs / 60000 % 60);
        Second = int(msecs / 1000 % 60);
        Msec = int(msecs % 1000);
    }
};

// Writes into a buffer with room for the program's MaxSize; numbers from 0 to 9999.
struct TBufferOut
{
    // No bounds checks: Format sizes the buffer to MaxSize and afterwards truncates it at At.
    char16_t *At;
    void Number(int value, int width) { At = PutNumber(At, value, width); }
    void Text(const char16_t *text) { At = PutText(At, text); }
    void Char(char16_t c) { *At++ = c; }
    void Literal(const char16_t *text, qsizetype size) { At = std::copy_n(text, size, At); }
};

// Appends to a string; any number.
struct TStringOut
{
    QString Result;
    void Number(int value, int width) { Result += Pad(value, width); }
    void Text(const char16_t *text) { Result += QStringView(text); }
    void Char(char16_t c) { Result += QChar(c); }
    void Literal(const char16_t *text, qsizetype size) { Result += QStringView(text, size); }
};

// The program's steps filled with the fields.
template <class TOut>
void Fill(const TFormatProgram &program, const TFields &f, TOut &out)
{
    using P = TFormatProgram;
    // 0 and 12 both read as 12 on a 12-hour clock; 13 gives 1.
    int hour12 = f.Hour % 12;
    if (hour12 == 0)
        hour12 = 12;
    // Only opHour1 and opHour2 use h; opDateTime and the opTime steps always write the 24-hour
    // hour without padding.
    const int h = program.TwelveHour ? hour12 : f.Hour;
    const bool am = f.Hour < 12;
    // QChar data is UTF-16 code units, so it is read as char16_t; literal steps index into it with
    // From.
    const char16_t *const literals = reinterpret_cast<const char16_t *>(program.Literals.constData());
    const auto date = [&] {
        out.Number(f.Year, 4);
        out.Char(u'/');
        out.Number(f.Month, 2);
        out.Char(u'/');
        out.Number(f.Day, 2);
    };
    const auto time = [&](bool seconds) {
        out.Number(f.Hour, 1);
        out.Char(u':');
        out.Number(f.Minute, 2);
        if (seconds) {
            out.Char(u':');
            out.Number(f.Second, 2);
        }
    };
    for (const P::TStep &step : program.Steps) {
        switch (step.Op) {
        case P::opLiteral: out.Literal(literals + step.From, step.Size); break;
        case P::opYear2: out.Number(f.Year % 100, 2); break;
        case P::opYear4: out.Number(f.Year, 4); break;
        case P::opMonth1: out.Number(f.Month, 1); break;
        case P::opMonth2: out.Number(f.Month, 2); break;
        case P::opMonthName:
            out.Number(f.Month, 1);
            // The month number followed by a month character, within the 3 characters allowed.
            out.Char(u'月');
            break;
        case P::opMinute1: out.Number(f.Minute, 1); break;
        case P::opMinute2: out.Number(f.Minute, 2); break;
        case P::opDay1: out.Number(f.Day, 1); break;
        case P::opDay2: out.Number(f.Day, 2); break;
        case P::opDayShort: out.Text(ShortDayNames[f.DayOfWeek]); break;
        case P::opDayLong: out.Text(LongDayNames[f.DayOfWeek]); break;
        case P::opDate: date(); break;
        case P::opHour1: out.Number(h, 1); break;
        case P::opHour2: out.Number(h, 2); break;
        case P::opSecond1: out.Number(f.Second, 1); break;
        case P::opSecond2: out.Number(f.Second, 2); break;
        case P::opMsec1: out.Number(f.Msec, 1); break;
        case P::opMsec3: out.Number(f.Msec, 3); break;
        case P::opAmPmLower: out.Text(am ? u"am" : u"pm"); break;
        case P::opAmPmUpper: out.Text(am ? u"AM" : u"PM"); break;
        case P::opAPLower: out.Char(am ? u'a' : u'p'); break;
        case P::opAPUpper: out.Char(am ? u'A' : u'P'); break;
        case P::opAmPmJapanese: out.Text(am ? u"午前" : u"午後"); break;
        case P::opDateTime:
            date();
            // Exactly midnight, or a time with only milliseconds, gives the date alone.
            if (f.Hour || f.Minute || f.Second) {
                out.Char(u' ');
                time(true);
            }
            break;
        case P::opTime1: time(false); break;
        case P::opTime2: time(true); break;
        }
    }
}

} // namespace

bool TDateTime::TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const QDate date(year, month, day);
    // The upper bound on the day is left to QDate, so February 29 of a non-leap year fails here.
    if (!date.isValid())
        return false;
    // Whole days from the epoch: the day after it is 1.
    result = TDateTime(double(Epoch().daysTo(date)));
    return true;
}

bool TDateTime::TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // As a fraction of a day: 12:00:00.000 is 43200000 / 86400000 = 0.5.
    result = TDateTime(double((qint64(hour) * 3600000 + qint64(minute) * 60000 + second * 1000 + msec)) /
                       double(MSecsPerDay));
    return true;
}

bool TDateTime::IsValidDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    TDateTime d, t;
    // Both checks must pass; the encoded values are thrown away.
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
    // A bad field in either part raises EConvertError through ThrowInvalid before anything is
    // combined.
    const TDateTime date = EncodeDate(year, month, day);
    // Example: day -1 at 06:00 is -1 - 0.25 = -1.25, and ToTimeStamp reads that back as day -1 at
    // 06:00.
    const TDateTime time = EncodeTime(hour, minute, second, msec);
    // Before the epoch the time of day counts away from zero, as the class library stores it.
    return TDateTime(date.Value < 0 ? date.Value - time.Value : date.Value + time.Value);
}

void TDateTime::DecodeDate(int &year, int &month, int &day) const
{
    const qint64 days = ToTimeStamp(Value).Days;
    // Years 1 to 9999 use the integer path; any other day count goes through QDate.
    if (CivilFromDays(days, year, month, day))
        return;
    const QDate date = Epoch().addDays(days);
    year = date.year();
    month = date.month();
    day = date.day();
}

void TDateTime::DecodeTime(int &hour, int &minute, int &second, int &msec) const
{
    // 0 to 86399999, the size of the time of day, also before the epoch.
    const qint64 ms = ToTimeStamp(Value).MSecs;
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

int TDateTime::Year() const
{
    // Each accessor decodes all the fields and keeps one, so reading several parts decodes once
    // per part.
    int y, m, d;
    DecodeDate(y, m, d);
    return y;
}
int TDateTime::Month() const
{
    int y, m, d;
    DecodeDate(y, m, d);
    return m;
}
int TDateTime::Day() const
{
    int y, m, d;
    DecodeDate(y, m, d);
    return d;
}
int TDateTime::Hour() const
{
    int h, n, s, z;
    DecodeTime(h, n, s, z);
    return h;
}
int TDateTime::Minute() const
{
    int h, n, s, z;
    DecodeTime(h, n, s, z);
    return n;
}
int TDateTime::Second() const
{
    int h, n, s, z;
    DecodeTime(h, n, s, z);
    return s;
}

TDateTime TDateTime::DatePart() const
{
    // Truncates toward zero: -1.25 gives -1, the day that value names.
    return TDateTime(std::trunc(Value));
}
TDateTime TDateTime::TimePart() const
{
    // fabs follows the stored sign rule: -1.25 gives 0.25, the 06:00 of day -1.
    return TDateTime(std::fabs(Value - std::trunc(Value)));
}

TDateTime TDateTime::AddSeconds(qint64 seconds) const
{
    // Goes through a local-time QDateTime in both directions; milliseconds are kept.
    return FromQDateTime(ToQDateTime().addSecs(seconds));
}

TDateTime TDateTime::FromQDateTime(const QDateTime &value)
{
    // Converted to local time first, so a UTC or offset value gives local wall-clock fields; a
    // year outside 1 to 9999 raises through EncodeDateTime.
    const QDateTime local = value.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                          time.msec());
}

QDateTime TDateTime::ToQDateTime() const
{
    const TimeStamp ts = ToTimeStamp(Value);
    // MSecs is below 86400000, so the int cast holds; with no time spec given, QDateTime takes
    // local time.
    return QDateTime(Epoch().addDays(ts.Days), QTime::fromMSecsSinceStartOfDay(int(ts.MSecs)));
}

TDateTime TDateTime::Now()
{
    return FromQDateTime(QDateTime::currentDateTime());
}
TDateTime TDateTime::Today()
{
    // Now with its time part dropped.
    return Now().DatePart();
}

QString TDateTime::Format(const QString &format) const
{
    // Values far outside the years 1 to 9999 (and NaN) are not rounded here at all.
    if (format.isEmpty() || !(Value > -700000.0 && Value < 3000000.0))
        return FormatGeneral(*this, format);
    const TimeStamp stamp = ToTimeStamp(Value);
    TFields fields;
    // Values inside the coarse bounds can still fall outside years 1 to 9999 (around -695000, for
    // example) and then take the general path.
    if (!CivilFromDays(stamp.Days, fields.Year, fields.Month, fields.Day))
        return FormatGeneral(*this, format);
    fields.SetTime(stamp.MSecs);
    // The double modulo keeps negative days in 0..6: day 0 gives 6 (Saturday), day 1 gives 0
    // (Sunday), day -1 gives 5 (Friday).
    fields.DayOfWeek = int(((stamp.Days + 6) % 7 + 7) % 7); // 0 = Sunday; day 0 is a Saturday

    const TFormatProgram &program = ProgramOf(format);
    // MaxSize bounds the output, so one uninitialised allocation is filled and then cut to the
    // written length.
    QString result(program.MaxSize, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(result.data());
    TBufferOut out{begin};
    Fill(program, fields, out);
    result.truncate(out.At - begin);
    return result;
}

QString FormatGeneral(TDateTime value, const QString &format)
{
    const TimeStamp stamp = ToTimeStamp(value.Value);
    // Fields here may be negative or longer than four digits, which TStringOut can write and
    // TBufferOut cannot.
    const QDate date = Epoch().addDays(stamp.Days);
    TFields fields;
    fields.Year = date.year();
    fields.Month = date.month();
    fields.Day = date.day();
    fields.SetTime(stamp.MSecs);
    // Qt numbers Monday 1 through Sunday 7; % 7 turns Sunday into 0.
    fields.DayOfWeek = date.dayOfWeek() % 7; // 0 = Sunday
    TStringOut out;
    // Null only for an empty format, as the buffer Format fills is.
    if (!format.isEmpty())
        out.Result = QStringLiteral("");
    // Compiled afresh each time, without the per-thread cache.
    Fill(Compile(format), fields, out);
    return out.Result;
}

} // namespace Sys
