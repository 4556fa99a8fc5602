#pragma once
// Small tests and rewrites of the amount texts of order mails, without a regular expression.

#include <QString>
#include <QStringView>

#include <type_traits>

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

// Appends the element as Sys::QuoteCommaElement gives it, to a QString or a std::u16string.
template <typename Text>
inline void AppendCommaElement(Text &text, QStringView element)
{
    const char16_t *const data = element.utf16();
    const qsizetype size = element.size();
    auto put = [&](qsizetype from, qsizetype count) {
        if constexpr (std::is_same_v<Text, QString>)
            text.append(QStringView(data + from, count));
        else
            text.append(data + from, size_t(count));
    };
    if (!NeedsCommaQuotes(element)) {
        put(0, size);
        return;
    }
    text += u'"';
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == u'"') {
            put(start, i + 1 - start); // through the quote, which is doubled
            start = i;
        }
    }
    put(start, size - start);
    text += u'"';
}

} // namespace OrderText
