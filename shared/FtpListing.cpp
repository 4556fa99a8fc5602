/*
 * Turns raw LIST output into TFtpListItem entries. ParseListing splits the bytes at LF, drops a
 * trailing CR and empty lines, decodes each line as UTF-8 and tries the Unix layout before the DOS
 * layout; a line matching neither is dropped. The Unix parser takes the first nine space-separated
 * tokens and searches them for month, day and time or year, so a missing owner or group is
 * tolerated. The DOS parser is one regular expression. `now` serves only to choose the year of a
 * Unix date shown with a time.
 */
#include "shared/FtpListing.h"

#include <QRegularExpression>

namespace FTP {

namespace {

const char *const MonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

// Returns 1 to 12 for a three-letter English month abbreviation in any case, else 0; "Mar" lowers
// to "mar", index 2, result 3.
int MonthOf(const QString &token)
{
    if (token.size() != 3)
        return 0;
    const QByteArray lower = token.toLatin1().toLower();
    for (int i = 0; i < 12; ++i) {
        if (lower == MonthNames[i])
            return i + 1;
    }
    return 0;
}

bool AllDigits(const QString &text)
{
    // Only ASCII 0 to 9 count; an empty text is not a number.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= '0' && c <= '9'; });
}

struct TToken
{
    QString Text;
    qsizetype End = 0; // position after the token
};

// Splits on single spaces only (a tab stays inside a token) and stops after `count` tokens. End
// marks where each token stops, so the file name can be cut from the rest of the line with its
// inner spaces intact; "a  b" gives {"a",1} and {"b",4}.
QList<TToken> Tokens(const QString &line, int count)
{
    QList<TToken> tokens;
    qsizetype i = 0;
    while (i < line.size() && tokens.size() < count) {
        while (i < line.size() && line[i] == QChar(' '))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && line[i] != QChar(' '))
            ++i;
        if (i > start)
            tokens.append({line.mid(start, i - start), i});
    }
    return tokens;
}

bool ParseUnixLine(const QString &line, const Sys::TDateTime &now, TFtpListItem &item)
{
    // A type letter, nine permission letters and an optional trailing mark, tested against the
    // text before the first space; a line starting with a space fails here.
    static const QRegularExpression permissions(QStringLiteral("^[-dlbcpsD][-rwxsStTlL]{9}[+@.]?$"));
    if (!permissions.match(line.section(QChar(' '), 0, 0)).hasMatch())
        return false;
    const QList<TToken> tokens = Tokens(line, 9);
    // Find the month: the owner or the group may be missing.
    for (qsizetype m = 3; m + 2 < tokens.size(); ++m) {
        const int month = MonthOf(tokens[m].Text);
        if (month == 0 || !AllDigits(tokens[m - 1].Text) || !AllDigits(tokens[m + 1].Text))
            continue;
        const QString &timeOrYear = tokens[m + 2].Text;
        const int day = tokens[m + 1].Text.toInt();
        int year = 0;
        int hour = 0;
        int minute = 0;
        static const QRegularExpression clock(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
        const QRegularExpressionMatch time = clock.match(timeOrYear);
        if (time.hasMatch()) {
            hour = time.captured(1).toInt();
            minute = time.captured(2).toInt();
            // A time means a date within the last year: now's year, moved back one when the date
            // would fall more than a day after now. With now on 10 Jan 2024, "Dec 20 10:00" gives
            // 20 Dec 2024, which is later, so 2023. If the date cannot be encoded in now's year,
            // the year stays and the check below rejects this position.
            year = now.Year();
            Sys::TDateTime value;
            if (Sys::TDateTime::TryEncodeDate(year, month, day, value) && value.Value > now.Value + 1)
                --year;
        } else if (AllDigits(timeOrYear) && timeOrYear.size() == 4) {
            year = timeOrYear.toInt();
        } else {
            continue;
        }
        if (!Sys::TDateTime::IsValidDateTime(year, month, day, hour, minute, 0))
            continue;
        // The name starts one character after the time or year token, so a single separating space
        // is assumed; further spaces become part of the name. A line ending at that token has no
        // name and is rejected.
        const qsizetype nameStart = tokens[m + 2].End + 1;
        if (nameStart > line.size())
            return false;
        item.FileName = line.mid(nameStart);
        item.PermissionDisplay = tokens[0].Text;
        item.Size = tokens[m - 1].Text.toLongLong();
        item.ModifiedDate = Sys::TDateTime::EncodeDateTime(year, month, day, hour, minute, 0);
        // 'D' also counts as a folder; block, character, pipe and socket entries become Other.
        switch (line[0].unicode()) {
        case 'd':
        case 'D': item.ItemType = TFtpItemType::Directory; break;
        case 'l': {
            item.ItemType = TFtpItemType::Link;
            // For a link only the part before the first " -> " is kept, dropping the target.
            const qsizetype arrow = item.FileName.indexOf(QStringLiteral(" -> "));
            if (arrow >= 0)
                item.FileName.truncate(arrow);
            break;
        }
        case '-': item.ItemType = TFtpItemType::File; break;
        default: item.ItemType = TFtpItemType::Other; break;
        }
        return !item.FileName.isEmpty();
    }
    return false;
}

bool ParseDosLine(const QString &line, TFtpListItem &item)
{
    // Matches lines such as "03-15-24  02:05PM  <DIR>  docs": month-day-year with a two- or
    // four-digit year, a time with optional AM or PM, then <DIR> or a byte count, one whitespace
    // and the name.
    static const QRegularExpression dos(QStringLiteral(
        "^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+(<DIR>|\\d+)\\s(.+)$"));
    const QRegularExpressionMatch match = dos.match(line);
    if (!match.hasMatch())
        return false;
    int year = match.captured(3).toInt();
    // Two-digit years below 70 fall in the 2000s, others in the 1900s: "24" gives 2024, "98" gives
    // 1998.
    if (match.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = match.captured(4).toInt();
    const QString half = match.captured(6).toUpper();
    // 12-hour to 24-hour: 2 PM gives 14, 12 AM gives 0, 12 PM stays 12; without AM or PM the hour
    // is taken as it stands.
    if (half == QStringLiteral("PM") && hour < 12)
        hour += 12;
    else if (half == QStringLiteral("AM") && hour == 12)
        hour = 0;
    const int month = match.captured(1).toInt();
    const int day = match.captured(2).toInt();
    const int minute = match.captured(5).toInt();
    // An impossible date such as month 13 rejects the whole line instead of producing a wrong
    // date.
    if (!Sys::TDateTime::IsValidDateTime(year, month, day, hour, minute, 0))
        return false;
    item.ModifiedDate = Sys::TDateTime::EncodeDateTime(year, month, day, hour, minute, 0);
    // Trimming removes leading and trailing spaces, so a name that has them loses them.
    item.FileName = match.captured(8).trimmed();
    item.PermissionDisplay.clear();
    if (match.captured(7) == QStringLiteral("<DIR>")) {
        item.ItemType = TFtpItemType::Directory;
        item.Size = 0;
    } else {
        item.ItemType = TFtpItemType::File;
        item.Size = match.captured(7).toLongLong();
    }
    return !item.FileName.isEmpty();
}

} // namespace

QList<TFtpListItem> ParseListing(const QByteArray &listing, const Sys::TDateTime &now)
{
    QList<TFtpListItem> items;
    // Splitting at LF and chopping CR accepts both LF and CRLF line ends.
    const QList<QByteArray> lines = listing.split('\n');
    for (QByteArray raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty())
            continue;
        const QString line = QString::fromUtf8(raw);
        TFtpListItem item;
        // ParseDosLine sets all five fields when it matches, so nothing a failed Unix attempt left
        // in `item` survives.
        if (ParseUnixLine(line, now, item) || ParseDosLine(line, item))
            items.append(item);
    }
    return items;
}

} // namespace FTP
