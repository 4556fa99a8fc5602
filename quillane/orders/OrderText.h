#pragma once
// Small tests and rewrites of the amount texts of order mails, without a regular expression.

#include <QString>
#include <QStringView>

#include <cstring>
#include <string>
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

// QStringView::startsWith (null and empty texts answering alike), with the common case of a
// first character that differs decided inline.
inline bool StartsWith(QStringView text, QStringView prefix)
{
    if (text.isNull())
        return prefix.isNull();
    const qsizetype size = prefix.size();
    if (text.isEmpty())
        return size == 0;
    if (size > text.size())
        return false;
    if (size == 0)
        return true;
    return text[0] == prefix[0] && std::memcmp(text.utf16(), prefix.utf16(), size_t(size) * sizeof(char16_t)) == 0;
}

// Whether two texts hold the same units, compared four at a time without a call into the library.
inline bool SameText(QStringView a, QStringView b)
{
    const qsizetype size = a.size();
    if (b.size() != size)
        return false;
    const char16_t *const x = a.utf16();
    const char16_t *const y = b.utf16();
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 u, v;
        std::memcpy(&u, x + i, sizeof u);
        std::memcpy(&v, y + i, sizeof v);
        if (u != v)
            return false;
    }
    for (; i < size; ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

// Whether a text read may share String instead of a copy: String is given and holds the same
// non-empty text (an empty text is always copied, so that null and empty stay as read).
inline bool SharesString(QStringView text, const QString *string)
{
    return string && !text.isEmpty() && SameText(text, *string);
}

// QStringView::indexOf for the short labels and lines of a mail, without a call into the library.
inline qsizetype Find(QStringView text, QStringView needle, qsizetype from = 0)
{
    const qsizetype size = needle.size();
    if (size == 0)
        return from <= text.size() ? from : -1;
    const char16_t *const data = text.utf16();
    const char16_t first = needle.utf16()[0];
    const qsizetype last = text.size() - size;
    if (size == 1) {
        for (qsizetype i = from; i <= last; ++i) {
            if (data[i] == first)
                return i;
        }
        return -1;
    }
    for (qsizetype i = from; i <= last; ++i) {
        if (data[i] == first && std::memcmp(data + i + 1, needle.utf16() + 1, size_t(size - 1) * sizeof(char16_t)) == 0)
            return i;
    }
    return -1;
}

// The value of a text of ASCII digits and commas holding one to nine digits, read in place;
// false for any other text.
inline bool ReadCommaDigits(QStringView text, int &value)
{
    int result = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (IsAsciiDigit(c)) {
            if (++digits > 9)
                return false;
            result = result * 10 + (c.unicode() - u'0');
        } else if (c != u',') {
            return false;
        }
    }
    value = result;
    return digits > 0;
}

// QStringView::indexOf for one unit, without a call into the library.
inline qsizetype IndexOfUnit(QStringView text, char16_t unit, qsizetype from = 0)
{
    const char16_t *const data = text.utf16();
    for (qsizetype i = from; i < text.size(); ++i) {
        if (data[i] == unit)
            return i;
    }
    return -1;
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

// Sys::Trim on a view: blanks and control characters off both ends.
inline QStringView Trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.sliced(begin, end - begin);
}

// The index after "^ +〒" (blanks, then the postal mark); -1 when the line does not begin so.
inline qsizetype AfterPostMark(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ')
        ++i;
    if (i == 0 || i >= line.size() || line[i] != u'〒')
        return -1;
    return i + 1;
}

// Whether the line matches "^ +〒[0-9 \-]+ .+$".
inline bool IsPostAddressLine(QStringView line)
{
    const qsizetype from = AfterPostMark(line);
    if (from < 0)
        return false;
    const QStringView text = WithoutFinalLineFeed(line);
    if (IndexOfUnit(text, u'\n', from) >= 0)
        return false;
    auto inClass = [](QChar c) { return IsAsciiDigit(c) || c == u' ' || c == u'-'; };
    if (from >= text.size() || !inClass(text[from]))
        return false;
    // The first blank after at least one character of the class; the rest must not be empty.
    for (qsizetype k = from + 1; k < text.size() && inClass(text[k]); ++k) {
        if (text[k] == u' ')
            return k + 1 < text.size();
    }
    return false;
}

// The groups of "^ +〒([0-9\-]+) (.+)$": the postal code and the address.
inline bool SplitPostAddressLine(QStringView line, QStringView &post, QStringView &address)
{
    const qsizetype from = AfterPostMark(line);
    if (from < 0)
        return false;
    const QStringView text = WithoutFinalLineFeed(line);
    qsizetype k = from;
    while (k < text.size() && (IsAsciiDigit(text[k]) || text[k] == u'-'))
        ++k;
    if (k == from || k >= text.size() || text[k] != u' ' || k + 1 >= text.size() ||
        IndexOfUnit(text, u'\n', k + 1) >= 0)
        return false;
    post = text.sliced(from, k - from);
    address = text.sliced(k + 1);
    return true;
}

// The group of "^ +\(TEL\)(.*)": the text after the label up to the first line feed.
inline bool MatchTelLine(QStringView line, QStringView &tel)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ')
        ++i;
    if (i == 0 || !StartsWith(line.sliced(i), u"(TEL)"))
        return false;
    const QStringView rest = line.sliced(i + 5);
    const qsizetype feed = IndexOfUnit(rest, u'\n');
    tel = feed < 0 ? rest : rest.first(feed);
    return true;
}

// The groups of "^\(([^:]+):(.+)\)": a wrapping's classification and name.
inline bool MatchWrappingName(QStringView line, QStringView &classification, QStringView &name)
{
    if (line.isEmpty() || line[0] != u'(')
        return false;
    qsizetype colon = 1;
    while (colon < line.size() && line[colon] != u':')
        ++colon;
    if (colon < 2 || colon == line.size())
        return false;
    qsizetype end = colon + 1;
    while (end < line.size() && line[end] != u'\n')
        ++end;
    // The name runs to the last parenthesis before the line feed.
    for (qsizetype k = end - 1; k >= colon + 2; --k) {
        if (line[k] == u')') {
            classification = line.sliced(1, colon - 1);
            name = line.sliced(colon + 1, k - colon - 1);
            return true;
        }
    }
    return false;
}

// Whether the units of the label stand in the text at the index, compared one by one (for
// short labels).
inline bool UnitsAt(QStringView text, qsizetype at, QStringView label)
{
    if (at + label.size() > text.size())
        return false;
    const char16_t *const units = text.utf16() + at;
    for (qsizetype k = 0; k < label.size(); ++k) {
        if (units[k] != label.utf16()[k])
            return false;
    }
    return true;
}

// The groups of "価格  ([0-9,]+)\(円\) x ([0-9,]+)\(個\) = ([0-9,]+)\(円\)", found anywhere in
// the line: price, quantity and total of a wrapping.
inline bool MatchWrappingPrice(QStringView line, QStringView (&groups)[3])
{
    static constexpr QStringView head = u"価格  ";
    static constexpr QStringView tails[3] = {u"(円) x ", u"(個) = ", u"(円)"};
    for (qsizetype from = 0; from + head.size() <= line.size(); ++from) {
        if (line[from] != head[0] || !UnitsAt(line, from, head))
            continue;
        qsizetype i = from + head.size();
        int matched = 0;
        for (; matched < 3; ++matched) {
            const qsizetype start = i;
            while (i < line.size() && (IsAsciiDigit(line[i]) || line[i] == u','))
                ++i;
            if (i == start || !UnitsAt(line, i, tails[matched]))
                break;
            groups[matched] = line.sliced(start, i - start);
            i += tails[matched].size();
        }
        if (matched == 3)
            return true;
    }
    return false;
}

} // namespace OrderText
