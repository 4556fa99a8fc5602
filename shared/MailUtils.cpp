/*
 * Builds and reads mail header text: Base64 encoded header words, mail dates, Message-IDs, and
 * addresses that are found, checked and split. Address search applies one shared regular
 * expression to each line in turn, so a match never crosses a line break, and positions are mapped
 * back into the whole text. List parsing cuts the text at separators outside quotes, angle
 * brackets and comments, then hands each entry to ParseAddressItem, which GenerateMessageId also
 * uses. The only state shared between calls is the static patterns and name tables.
 */
#include "shared/MailUtils.h"

#include "shared/Base64.h"
#include "shared/CodePage.h"
#include "shared/Exceptions.h"
#include "shared/MECSUtils.h"
#include "shared/SysUtils.h"
#include "shared/TextConversion.h"
#include "shared/UtilityCommon.h"

#include <QRegularExpression>

namespace StringUtility {

namespace {

// Separator between encoded words; each word after the first also starts with a blank, so the
// header is folded as "\r\n =?...".
const QString kCrLf = QStringLiteral("\r\n");

QString EncodedWordBody(const QString &Piece, quint16 CodePage)
{
    QByteArray encoded = Base64::TBase64::Encode(TUtility::UnicodeToAnsi(Piece, CodePage), true);
    // Trailing CR and LF are dropped so that the body can be measured and placed between
    // "=?...?B?" and "?=".
    while (encoded.endsWith('\n') || encoded.endsWith('\r'))
        encoded.chop(1);
    return QString::fromLatin1(encoded);
}

// An encoded word is at most 75 characters, its "=?charset?B?" and "?=" included.
constexpr qsizetype kMaxEncodedWord = 75;

bool FitsOneLine(const QString &Body, qsizetype WordFrame)
{
    // A line break in the body means the encoder wrapped it, so it counts as too long. With a
    // 16-character start plus 2 for "?=", the frame is 18, which leaves at most 57 body
    // characters, or 56 in practice since Base64 comes in groups of 4.
    return !Body.contains(QLatin1Char('\n')) && WordFrame + Body.size() <= kMaxEncodedWord;
}

QString Dequote(const QString &Text)
{
    // Only one pair of outer quotes is removed, and a lone '"' stays as it is.
    if (Text.size() >= 2 && Text.startsWith(QLatin1Char('"')) && Text.endsWith(QLatin1Char('"')))
        return Text.mid(1, Text.size() - 2);
    return Text;
}

const QRegularExpression &AddressPattern()
{
    // The pattern is not anchored, so it finds an address inside text such as "Name <a@b>"; the
    // '>' is not a domain character and ends the match.
    static const QRegularExpression pattern(
        QStringLiteral("\"?[A-Za-z0-9_!#$%&*+\\-/=?^{|}~.]+\"?@[A-Za-z0-9][A-Za-z0-9_.\\-]*"));
    return pattern;
}

// Position (0-based) and text of the first address, line by line; -1 when none.
qsizetype FindMailAddress(const QString &Text, QString &Address)
{
    qsizetype lineStart = 0;
    // Using <= visits the empty last line after a trailing "\n", and it scans empty text once.
    while (lineStart <= Text.size()) {
        qsizetype lineEnd = Text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = Text.size();
        const QRegularExpressionMatch m = AddressPattern().match(Text.mid(lineStart, lineEnd - lineStart));
        if (m.hasMatch()) {
            Address = m.captured(0);
            // The position within the line plus lineStart gives the position in the whole text.
            return lineStart + m.capturedStart(0);
        }
        lineStart = lineEnd + 1;
    }
    return -1;
}

} // namespace

QString TMailAddressItem::User() const
{
    // The last '@' is used, so User keeps any earlier '@'. Without an '@', User is the whole
    // Address and Domain is empty.
    const qsizetype at = Address.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? Address : Address.left(at);
}

QString TMailAddressItem::Domain() const
{
    const qsizetype at = Address.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? QString() : Address.mid(at + 1);
}

QStringList TMailUtils::ToBodyStringArray(const QStringList &Strings)
{
    // Most bodies hold nothing to map: the list is handed back as it is.
    qsizetype first = 0;
    // The first scan finds the first line that needs the fix; lines before it are never fixed.
    while (first < Strings.size() && !MECSUtils::NeedsMappingFix_JISX0208ToUnicode(Strings.at(first)))
        ++first;
    if (first == Strings.size())
        return Strings;
    QStringList result = Strings;
    for (qsizetype i = first; i < result.size(); ++i) {
        if (MECSUtils::NeedsMappingFix_JISX0208ToUnicode(result.at(i)))
            result[i] = MECSUtils::MecsMappingFix_JISX0208ToUnicode(result.at(i));
    }
    return result;
}

QStringList TMailUtils::ToBodyStringArrayFromViews(std::span<const QStringView> Lines)
{
    // A null view gives a null line, as TBasicMail::GetBodyLines makes them.
    QStringList result(qsizetype(Lines.size()));
    QString *out = result.data();
    for (const QStringView line : Lines) {
        if (!line.isNull()) {
            *out = QString(line.data(), line.size());
            if (MECSUtils::NeedsMappingFix_JISX0208ToUnicode(line))
                *out = MECSUtils::MecsMappingFix_JISX0208ToUnicode(std::move(*out));
        }
        ++out;
    }
    return result;
}

QString TMailUtils::B64HeaderEncode(const QString &Text, quint16 CodePage)
{
    // Empty text, or text made only of these characters, is returned unencoded.
    static const QRegularExpression plain(QStringLiteral("^[0-9a-zA-Z_\\-=?]*$"));
    if (Text.isEmpty() || plain.match(Text).hasMatch())
        return Text;
    const QString wordStart =
        QStringLiteral("=?%1?B?").arg(Sys::UpperCaseAscii(TCodePage::CodePageToCharset(CodePage)));
    QStringList words;
    auto closeWord = [&](const QString &body) {
        words.append((words.isEmpty() ? QString() : QStringLiteral(" ")) + wordStart + body + QStringLiteral("?="));
    };
    QString piece;
    QString pieceBody;
    // Greedy packing: each character is added to the piece, the whole piece is re-encoded, and the
    // piece is kept while the result still fits. Otherwise the word so far is closed and a new
    // piece starts with this character.
    for (qsizetype i = 0; i < Text.size(); ++i) {
        // A surrogate pair is never split between two words.
        qsizetype len = 1;
        if (Text.at(i).isHighSurrogate() && i + 1 < Text.size() && Text.at(i + 1).isLowSurrogate())
            len = 2;
        const QString grown = piece + Text.mid(i, len);
        const QString grownBody = EncodedWordBody(grown, CodePage);
        // Accepting growth of an empty piece means a character too long even on its own still
        // forms a word, so the loop always advances.
        if (FitsOneLine(grownBody, wordStart.size() + 2) || piece.isEmpty()) {
            piece = grown;
            pieceBody = grownBody;
        } else {
            closeWord(pieceBody);
            piece = Text.mid(i, len);
            pieceBody = EncodedWordBody(piece, CodePage);
        }
        // This skips the low surrogate already taken with its high surrogate.
        i += len - 1;
    }
    if (!piece.isEmpty())
        closeWord(pieceBody);
    return Sys::TrimRight(words.join(kCrLf));
}

Sys::TDateTime TMailUtils::ConvertDateTime(const QString &Text)
{
    // An empty text gives a default TDateTime without calling the converter.
    if (Text.isEmpty())
        return Sys::TDateTime();
    return Utility::Common::TDateUtility::ConvertDateTime(Text);
}

Sys::TDateTime TMailUtils::ConvertDateTime_RFC2822(const QString &Text)
{
    const Sys::TDateTime gmt = Utility::Common::GMTToLocalDateTime(Text);
    // A Value of 0.0 counts as failure of the first reader, and the fallback parse below runs.
    if (gmt.Value != 0.0)
        return gmt;
    const QString message =
        QStringLiteral("%1:\"%2\" は日付または時刻ではありません").arg(QStringLiteral("E0313"), Text);
    if (Text.isEmpty())
        throw EConvertError(message);

    QString text = Text;
    // A weekday before the comma is dropped.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text = text.mid(comma + 1);
    text = Sys::Trim(text);
    static const char *const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Month names become numbers whatever their case, so "5 MAR 2024 10:20:30 +0100" becomes the
    // fields "5", "3", "2024", "10:20:30", "+0100".
    for (int i = 0; i < 12; ++i)
        text.replace(QLatin1String(kMonths[i]), QString::number(i + 1), Qt::CaseInsensitive);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList fields = text.split(blanks, Qt::SkipEmptyParts);
    if (fields.size() < 4)
        throw EConvertError(message);
    Sys::TDateTime result;
    try {
        // The fields are reordered as year/month/day time for the general converter. Any
        // EConvertError it raises is replaced by the E0313 message.
        result =
            ConvertDateTime(QStringLiteral("%1/%2/%3 %4").arg(fields.at(2), fields.at(1), fields.at(0), fields.at(3)));
    } catch (const EConvertError &) {
        throw EConvertError(message);
    }
    if (fields.size() >= 5) {
        static const QRegularExpression zone(QStringLiteral("^([+-])(\\d{2})(\\d{2})$"));
        const QRegularExpressionMatch m = zone.match(fields.at(4));
        if (m.hasMatch()) {
            // The offset becomes days, so "+0530" gives 330/1440. The result is then shifted to
            // Japan time by 9/24 minus the offset, or plus it for "-". "+0900" therefore leaves
            // the value unchanged, and a fifth field of another form is ignored.
            const double zoneDays = (m.captured(2).toInt() * 60 + m.captured(3).toInt()) / 1440.0;
            const double japan = 9.0 / 24.0;
            result.Value += m.captured(1) == QLatin1String("-") ? japan + zoneDays : japan - zoneDays;
        }
    }
    return result;
}

QString TMailUtils::DateToStrRFC2822(Sys::TDateTime DateTime)
{
    static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so % 7 maps Sunday to index 0 of kDays.
    const QDate date = DateTime.ToQDateTime().date();
    return QStringLiteral("%1, %2 %3 %4 +0900 (JST)")
        .arg(QLatin1String(kDays[date.dayOfWeek() % 7]), QString::number(DateTime.Day()),
             QLatin1String(kMonths[DateTime.Month() - 1]), DateTime.Format(QStringLiteral("yyyy hh:nn:ss")));
}

QString TMailUtils::GenerateMessageId(const QString &MailAddress, quint32 SequenceNumber, Sys::TDateTime DateTime)
{
    const TMailAddressItem item = ParseAddressItem(MailAddress);
    // The parts are the time stamp, then SequenceNumber as at least four uppercase hex digits (255
    // gives "00FF"), then Base64 of the user part in UTF-8, then the domain, which is empty when
    // the address has no '@'.
    return QStringLiteral("<%1.%2.%3@%4>")
        .arg(DateTime.Format(QStringLiteral("yyyymmddhhnnsszzz")),
             QStringLiteral("%1").arg(SequenceNumber, 4, 16, QLatin1Char('0')).toUpper(),
             QString::fromLatin1(Base64::TBase64::Encode(item.User().toUtf8())), item.Domain());
}

QString TMailUtils::GetMailAddress(const QString &Text)
{
    QString address;
    FindMailAddress(Text, address);
    return address;
}

void TMailUtils::GetMailAddressAll(const QString &Text, QStringList &List)
{
    qsizetype lineStart = 0;
    // This walks lines as FindMailAddress does. Duplicates are checked by exact, case-sensitive
    // comparison against everything already in List.
    while (lineStart <= Text.size()) {
        qsizetype lineEnd = Text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = Text.size();
        QRegularExpressionMatchIterator it = AddressPattern().globalMatch(Text.mid(lineStart, lineEnd - lineStart));
        while (it.hasNext()) {
            const QString address = it.next().captured(0);
            if (!List.contains(address))
                List.append(address);
        }
        lineStart = lineEnd + 1;
    }
}

QString TMailUtils::GetMailName(const QString &Text)
{
    QString address;
    const qsizetype pos = FindMailAddress(Text, address);
    if (pos < 0)
        return QString();
    // pos - 1 also drops the character just before the address; for "Name <a@b>", pos is 6 and
    // "Name " trims to "Name".
    QString name = Sys::Trim(Text.left(pos > 0 ? pos - 1 : 0));
    if (name.endsWith(QLatin1Char('<')))
        name = Sys::Trim(name.left(name.size() - 1));
    name = Dequote(name);
    if (!name.isEmpty())
        return name;
    // With no name in front, a "(Name)" comment after the address is used.
    const QString after = Sys::Trim(Text.mid(pos + address.size()));
    if (after.size() >= 2 && after.startsWith(QLatin1Char('(')) && after.endsWith(QLatin1Char(')')))
        return after.mid(1, after.size() - 2);
    return QString();
}

bool TMailUtils::IsMailAddress(const QString &Text)
{
    if (Sys::Trim(Text).isEmpty())
        return false;
    const qsizetype at = Text.indexOf(QLatin1Char('@'));
    // The first '@' splits the text. It must be neither the first nor the last character, and a
    // second '@' ends up in the domain, which then fails the character check.
    if (at <= 0 || at == Text.size() - 1)
        return false;
    const QString user = Text.left(at);
    const QString domain = Text.mid(at + 1);
    if (Sys::Trim(user).isEmpty() || Sys::Trim(domain).isEmpty())
        return false;
    static const QString userChars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_!#$%&*+-/=?^_{|}~.");
    static const QString domainChars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_.-");
    // Both parts are uppercased before the lookup, so lowercase letters pass. Unlike
    // AddressPattern, quotes are not accepted here.
    for (const QChar c : Sys::UpperCaseAscii(user))
        if (!userChars.contains(c))
            return false;
    for (const QChar c : Sys::UpperCaseAscii(domain))
        if (!domainChars.contains(c))
            return false;
    return true;
}

TMailAddressItem TMailUtils::ParseAddressItem(const QString &Text)
{
    TMailAddressItem item;
    const QString text = Sys::Trim(Text);
    // "<" outside quotes starts the address.
    bool quoted = false;
    qsizetype open = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes, a backslash skips the next character, so an escaped quote does not end
        // the quoted run.
        if (c == QLatin1Char('\\') && quoted)
            ++i;
        else if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('<') && !quoted) {
            open = i;
            break;
        }
    }
    if (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        // When no '>' follows, the rest of the text is the address.
        item.Address = Sys::Trim(close < 0 ? text.mid(open + 1) : text.mid(open + 1, close - open - 1));
        item.Name = Dequote(Sys::Trim(text.left(open)));
        return item;
    }
    const qsizetype comment = text.indexOf(QLatin1Char('('));
    if (comment >= 0) {
        // The last ')' is used, so nested parentheses stay inside the name.
        const qsizetype end = text.lastIndexOf(QLatin1Char(')'));
        item.Name = Sys::Trim(end > comment ? text.mid(comment + 1, end - comment - 1) : text.mid(comment + 1));
        item.Address = Sys::Trim(text.left(comment));
    } else {
        item.Address = text;
    }
    return item;
}

QList<TMailAddressItem> TMailUtils::ParseAddressList(const QString &Text)
{
    QList<TMailAddressItem> result;
    bool quoted = false;
    int angle = 0;
    int comment = 0;
    qsizetype start = 0;
    // Parses the text from start up to end, not including end. Entries with no address, such as
    // the gap in ",,", are skipped, and start moves past the separator.
    auto take = [&](qsizetype end) {
        const TMailAddressItem item = ParseAddressItem(Text.mid(start, end - start));
        if (!item.Address.isEmpty())
            result.append(item);
        start = end + 1;
    };
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('(')) {
            ++comment;
        } else if (c == QLatin1Char(')') && comment > 0) {
            --comment;
        } else if (c == QLatin1Char('<')) {
            ++angle;
        } else if (c == QLatin1Char('>') && angle > 0) {
            --angle;
        } else if (c == QLatin1Char(':') && angle == 0 && comment == 0) {
            // For "team: a@b, c@d;" the parse restarts after the colon; ',' takes a@b and ';'
            // takes c@d.
            start = i + 1; // "group:" names the entries behind it
        } else if ((c == QLatin1Char(',') || c == QLatin1Char(';')) && angle == 0 && comment == 0) {
            take(i);
        }
    }
    // The text after the last separator forms the final entry.
    take(Text.size());
    return result;
}

QString TMailUtils::GetAddressesText(const QString &Text)
{
    QStringList addresses;
    // Only the address parts are kept; names and comments are dropped.
    for (const TMailAddressItem &item : ParseAddressList(Text))
        addresses.append(item.Address);
    return addresses.join(QStringLiteral(", "));
}

} // namespace StringUtility
