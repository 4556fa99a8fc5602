#pragma once
// Small tests and rewrites of the amount texts of order mails, without a regular expression.

#include <QString>
#include <QStringView>

namespace OrderText {

// The text without one line feed at its end: a "$" that ends a pattern also matches before it.
inline QStringView WithoutFinalLineFeed(QStringView text)
{
    return text.endsWith(u'\n') ? text.chopped(1) : text;
}

inline bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Whether the text is blanks, an optional sign and ASCII digits ("^ *[+-]?[0-9]+$").
inline bool IsDecimalText(QStringView text)
{
    text = WithoutFinalLineFeed(text);
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (!IsAsciiDigit(text[i]))
            return false;
    }
    return true;
}

// Whether the text is ASCII digits and commas only, at least one of them ("^[\d,]+$").
inline bool IsDigitsAndCommas(QStringView text)
{
    text = WithoutFinalLineFeed(text);
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!IsAsciiDigit(c) && c != u',')
            return false;
    }
    return true;
}

// Sys::Trim(Line.mid(From)) with one copy at most.
inline QString TrimmedFrom(const QString &Line, qsizetype From)
{
    qsizetype begin = From;
    qsizetype end = Line.size();
    while (begin < end && Line[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && Line[end - 1].unicode() <= u' ')
        --end;
    return Line.mid(begin, end - begin);
}

// Whether the element of a comma text needs quotes: a quote, a comma or a character up to the
// blank before its first NUL.
inline bool NeedsCommaQuotes(QStringView element)
{
    for (const QChar c : element) {
        const char16_t unit = c.unicode();
        if (unit == 0)
            return false;
        if (unit == u'"' || unit == u',' || unit <= u' ')
            return true;
    }
    return false;
}

// Appends the element as Sys::QuoteCommaElement gives it.
inline void AppendCommaElement(QString &text, QStringView element)
{
    if (!NeedsCommaQuotes(element)) {
        text += element;
        return;
    }
    const QChar *const data = element.data();
    const qsizetype size = element.size();
    text += u'"';
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == u'"') {
            text.append(data + start, i + 1 - start); // through the quote, which is doubled
            start = i;
        }
    }
    text.append(data + start, size - start);
    text += u'"';
}

} // namespace OrderText
