#include "quillane/mail/EMailAddressList.h"

#include "shared/SysUtils.h"

#include <algorithm>
#include <utility>

namespace {

// The text with its quoting undone: unescaped double quotes removed, "\x" read as "x".
QString Unquote(const QString &text)
{
    // Most names hold nothing to undo.
    if (!text.isEmpty() && !text.contains(QLatin1Char('\\')) && !text.contains(QLatin1Char('"')))
        return Sys::Trim(text);
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size())
            result += text.at(++i);
        else if (c != QLatin1Char('"'))
            result += c;
    }
    return Sys::Trim(result);
}

// One entry of the list: "name <address>", or "address (comment)" whose comment is the name.
TEMailAddressItem ParseEntry(const QString &entry)
{
    // An entry without quotes, escapes or comments is its text before any "<" and the address
    // in the angle brackets, or the bare address: read without the walk below.
    const auto special = [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('(');
    };
    if (std::none_of(entry.cbegin(), entry.cend(), special)) {
        const qsizetype open = entry.indexOf(QLatin1Char('<'));
        if (open >= 0) {
            const qsizetype close = entry.indexOf(QLatin1Char('>'), open + 1);
            const QString address = Sys::Trim(entry.mid(open + 1, close < 0 ? -1 : close - open - 1));
            return TEMailAddressItem(Unquote(open > 0 ? entry.left(open) : QString()), address);
        }
        return TEMailAddressItem(Sys::Trim(QString()),
                                 Unquote(entry.isEmpty() ? QString() : entry).remove(QLatin1Char(' ')));
    }
    bool quoted = false;
    int comment = 0;
    QString outside; // the entry without its comments
    QString firstComment;
    int commentsSeen = 0;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        if (c == QLatin1Char('\\') && i + 1 < entry.size() && (quoted || comment > 0)) {
            if (comment > 0) {
                if (commentsSeen == 1)
                    firstComment += entry.at(i + 1);
            } else {
                outside += c;
                outside += entry.at(i + 1);
            }
            ++i;
            continue;
        }
        if (comment > 0) {
            if (c == QLatin1Char('('))
                ++comment;
            else if (c == QLatin1Char(')'))
                --comment;
            if (comment > 0 && commentsSeen == 1)
                firstComment += c;
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('(')) {
            comment = 1;
            ++commentsSeen;
            continue;
        } else if (!quoted && c == QLatin1Char('<')) {
            const qsizetype close = entry.indexOf(QLatin1Char('>'), i + 1);
            const QString address = Sys::Trim(entry.mid(i + 1, close < 0 ? -1 : close - i - 1));
            return TEMailAddressItem(Unquote(outside), address);
        }
        outside += c;
    }
    return TEMailAddressItem(Sys::Trim(firstComment), Unquote(outside).remove(QLatin1Char(' ')));
}

// Where the text without its blanks and control characters at both ends lies: [Begin, End).
struct TTrimmed
{
    qsizetype Begin;
    qsizetype End;
};
TTrimmed TrimmedRange(const char16_t *units, qsizetype begin, qsizetype end)
{
    while (begin < end && units[begin] <= u' ')
        ++begin;
    while (end > begin && units[end - 1] <= u' ')
        --end;
    return {begin, end};
}

// A text holding no quote, escape, comment, separator or colon is one entry, the whole text: read
// here as ParseEntry(Text) reads it, each part copied once (or the text shared). False, Item
// untouched, where the walk is left to read it (such a character, no text, or "<" first).
bool ReadPlainEntry(const QString &text, TEMailAddressItem &item)
{
    const char16_t *const units = QStringView(text).utf16();
    const qsizetype size = text.size();
    // '"', '(', ',', ':', ';' and '<' below 64, and '\\'; the first "<" is where the address starts.
    constexpr quint64 below64 = (quint64(1) << '"') | (quint64(1) << '(') | (quint64(1) << ',') | (quint64(1) << ':') |
                                (quint64(1) << ';') | (quint64(1) << '<');
    qsizetype open = size;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 64 ? ((below64 >> unit) & 1) != 0 : unit == u'\\') {
            if (unit != u'<')
                return false;
            if (open == size)
                open = i;
        }
    }
    if (size == 0 || open == 0)
        return false;
    if (open == size) {
        // A bare address: trimmed, its blanks removed; no name.
        const TTrimmed kept = TrimmedRange(units, 0, size);
        qsizetype blanks = 0;
        for (qsizetype i = kept.Begin; i < kept.End; ++i)
            blanks += units[i] == u' ';
        if (kept.Begin == 0 && kept.End == size && blanks == 0) {
            item = TEMailAddressItem(QString(), text);
            return true;
        }
        QString address(kept.End - kept.Begin - blanks, Qt::Uninitialized);
        QChar *out = address.data();
        for (qsizetype i = kept.Begin; i < kept.End; ++i) {
            if (units[i] != u' ')
                *out++ = QChar(units[i]);
        }
        item = TEMailAddressItem(QString(), address);
        return true;
    }
    // "name <address>": the address up to the first ">" after the "<" (or the end), and the name
    // before the "<", each trimmed.
    qsizetype close = open + 1;
    while (close < size && units[close] != u'>')
        ++close;
    const TTrimmed name = TrimmedRange(units, 0, open);
    const TTrimmed address = TrimmedRange(units, open + 1, close);
    const auto part = [&text](TTrimmed range) {
        return QString(text.constData() + range.Begin, range.End - range.Begin);
    };
    item = TEMailAddressItem(part(name), part(address));
    return true;
}

bool NeedsQuotes(const QString &name)
{
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    for (const QChar c : name) {
        if (specials.contains(c))
            return true;
    }
    return false;
}

} // namespace

QString TEMailAddressItem::GetText() const
{
    if (FName.isEmpty() || FName == FAddress)
        return FAddress;
    QString name = FName;
    if (NeedsQuotes(name)) {
        name.replace(QLatin1String("\\"), QLatin1String("\\\\"));
        name.replace(QLatin1String("\""), QLatin1String("\\\""));
        name = QLatin1Char('"') + name + QLatin1Char('"');
    }
    if (FAddress.isEmpty())
        return name;
    return name + QLatin1String(" <") + FAddress + QLatin1Char('>');
}

void TEMailAddressList::SetEMailAddresses(const QString &Text)
{
    FItems.clear();
    // A text without quotes, escapes, comments, separators or colons is one entry, read in place.
    if (TEMailAddressItem item; ReadPlainEntry(Text, item)) {
        if (!item.GetAddress().isEmpty() || !item.GetName().isEmpty())
            FItems = QList<TEMailAddressItem>(1, item);
        return;
    }
    // The entry is the text from Start up to the place looked at.
    qsizetype start = 0;
    bool quoted = false;
    bool angle = false;
    int comment = 0;
    const auto flush = [&](qsizetype end) {
        const TEMailAddressItem item = ParseEntry(end > start ? Text.mid(start, end - start) : QString());
        if (!item.GetAddress().isEmpty() || !item.GetName().isEmpty())
            FItems.append(item);
        start = end + 1;
    };
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < Text.size() && (quoted || comment > 0)) {
            ++i;
            continue;
        }
        if (quoted) {
            quoted = c != QLatin1Char('"');
        } else if (comment > 0) {
            if (c == QLatin1Char('('))
                ++comment;
            else if (c == QLatin1Char(')'))
                --comment;
        } else if (angle) {
            angle = c != QLatin1Char('>');
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('(')) {
            comment = 1;
        } else if (c == QLatin1Char('<')) {
            angle = true;
        } else if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            flush(i);
        } else if (c == QLatin1Char(':') && !QStringView(Text).sliced(start, i - start).contains(QLatin1Char('@'))) {
            start = i + 1; // a group label
        }
    }
    flush(Text.size());
}

QString TEMailAddressList::GetEMailAddresses() const
{
    QStringList texts;
    for (const TEMailAddressItem &item : FItems)
        texts << item.GetText();
    return texts.join(QLatin1String(", "));
}
