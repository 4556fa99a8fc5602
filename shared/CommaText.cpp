/*
 * Turns a string list into comma text and back, and reads and edits name=value lines held in a
 * list. GetCommaText quotes each element through QuoteCommaElement, except elements holding a NUL,
 * which it quotes itself. SetCommaText parses that text back, so the characters that trigger
 * quoting on write must be the same separators the reader splits on. The name=value helpers all go
 * through IndexOfName, which finds the first line whose name matches ignoring case.
 */
#include "shared/CommaText.h"

#include "shared/SysUtils.h"

namespace Sys {

namespace {
bool IsBlank(QChar c)
{
    // Every code unit up to the space counts as blank, NUL included; a blank both forces quoting
    // and ends an unquoted element.
    return c.unicode() <= 32;
}
} // namespace

QString QuoteCommaElement(const QString &element)
{
    bool quote = false;
    for (QChar c : element) {
        // The scan stops at a NUL, so "a\0b c" comes back unquoted from here; GetCommaText quotes
        // such elements itself.
        if (c.unicode() == 0)
            break;
        if (c == u'"' || c == u',' || IsBlank(c)) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return element;
    QString result;
    result.reserve(element.size() + 2);
    result += u'"';
    for (QChar c : element) {
        if (c == u'"')
            result += u'"';
        result += c;
    }
    result += u'"';
    return result;
}

QString GetCommaText(const QStringList &elements)
{
    // Left unquoted, a lone empty element would give the empty text, which SetCommaText reads back
    // as no element at all.
    if (elements.size() == 1 && elements.first().isEmpty())
        return QStringLiteral("\"\"");
    QString result;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            result += u',';
        // QuoteCommaElement looks no further than a NUL; an element holding one is quoted
        // whole, so that it is read back as it was.
        const QString &element = elements[i];
        if (element.contains(QChar(0)))
            result += u'"' + QString(element).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        else
            result += QuoteCommaElement(element);
    }
    return result;
}

QStringList SetCommaText(const QString &text)
{
    // A NUL is a character like any other: kept inside quotes, a separator outside them.
    QStringList result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && IsBlank(text[i]))
        ++i;
    while (i < n) {
        QString element;
        // Inside quotes a doubled quote gives one quote; with no closing quote the element takes
        // the rest of the text.
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        element += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                element += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != u',' && !IsBlank(text[i]))
                ++i;
            element = text.mid(start, i - start);
        }
        result.append(element);
        // No comma is needed between elements: blanks also separate them, so "a b" reads as the
        // two elements a and b.
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i < n && text[i] == u',') {
            ++i;
            // A comma at the very end adds an empty element, so "a," gives a and "". For two
            // commas in a row, the unquoted branch stops at once on the second comma and yields an
            // empty element.
            if (i == n) {
                result.append(QString());
                break;
            }
            while (i < n && IsBlank(text[i]))
                ++i;
        }
    }
    return result;
}

QString NameOf(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString ValueOf(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

qsizetype IndexOfName(const QStringList &lines, const QString &name)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(u'=');
        // Lines without "=" never match here, even though NameOf treats such a line as all name.
        if (eq >= 0 && SameText(lines[i].left(eq), name))
            return i;
    }
    return -1;
}

QString GetValue(const QStringList &lines, const QString &name)
{
    const qsizetype i = IndexOfName(lines, name);
    return i < 0 ? QString() : ValueOf(lines[i]);
}

void SetValue(QStringList &lines, const QString &name, const QString &value)
{
    const qsizetype i = IndexOfName(lines, name);
    // An empty value removes the first matching line instead of storing "name=", so GetValue
    // answers empty in either case.
    if (value.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
        return;
    }
    if (i >= 0)
        lines[i] = name + u'=' + value;
    else
        lines.append(name + u'=' + value);
}

} // namespace Sys
