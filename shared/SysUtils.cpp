/*
 * Converts text to integers and floats and trims and case-maps it, following the class library's
 * rules. ParseInteger is shared by the integer functions, which differ only in what a failed parse
 * gives: the default, false, or EConvertError. AnsiUpperCase and AnsiLowerCase pass a
 * per-character mapping to MapPerCodeUnit, which returns the input unchanged when no unit changes.
 * CompareText and SameText compare the upper-cased forms.
 */
#include "shared/SysUtils.h"

#include "shared/Exceptions.h"

#include <algorithm>
#include <limits>

namespace Sys {

namespace {

// Parses like the class library's Val: blanks, sign, "$"/"0x"/"x" hexadecimal or decimal digits,
// and nothing after them.
template <typename Int>
bool ParseInteger(const QString &text, Int &value)
{
    using Wide = unsigned long long;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Only U+0020 is skipped, so a leading tab fails. Trailing blanks also fail, because they are
    // not digits.
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    // At most one sign is accepted, so "--1" fails.
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    // A bare "x" counts as a prefix as well. "0x" is tried only after "$" and "x", and needs a
    // character after the 0.
    if (i < n && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Input with nothing after the blanks, sign and prefix fails, for example "", "-" or "$".
    if (i >= n)
        return false;
    using Unsigned = std::make_unsigned_t<Int>;
    const Wide unsignedMax = std::numeric_limits<Unsigned>::max();
    const Wide positiveMax = static_cast<Wide>(std::numeric_limits<Int>::max());
    Wide acc = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        const int digit = HexDigitValue(c);
        if (digit < 0 || (!hex && digit > 9))
            return false;
        acc = acc * (hex ? 16 : 10) + static_cast<Wide>(digit);
        // For int the limit is 4294967295 in both bases, so "4294967296" fails here.
        if (acc > unsignedMax)
            return false;
    }
    // Hexadecimal wraps into the signed type instead of failing. For int, "$FFFFFFFF" gives -1,
    // and "-$1" also gives -1 because 0 - 1 sets every bit.
    if (hex) {
        // Hexadecimal fills all bits of the type, as the class library does.
        Unsigned bits = static_cast<Unsigned>(acc);
        if (negative)
            bits = static_cast<Unsigned>(Unsigned(0) - bits);
        value = static_cast<Int>(bits);
        return true;
    }
    if (negative) {
        // A negative number may be one larger in magnitude than a positive one, so "-2147483648"
        // is valid for int.
        if (acc > positiveMax + 1)
            return false;
        // The minimum is assigned directly, because negating positiveMax + 1 after converting it
        // to Int would overflow.
        value = acc == positiveMax + 1 ? std::numeric_limits<Int>::min() : -static_cast<Int>(acc);
    } else {
        // "2147483648" fails for int, while "-2147483648" above succeeds.
        if (acc > positiveMax)
            return false;
        value = static_cast<Int>(acc);
    }
    return true;
}

bool IsTrimmed(QChar c)
{
    // Codes 0 to 32 are space and control characters. U+3000 and other Unicode spaces are not
    // trimmed.
    return c.unicode() <= 32;
}

} // namespace

int StrToIntDef(const QString &text, int defaultValue)
{
    int value = 0;
    return ParseInteger(text, value) ? value : defaultValue;
}

qint64 StrToInt64Def(const QString &text, qint64 defaultValue)
{
    qint64 value = 0;
    return ParseInteger(text, value) ? value : defaultValue;
}

bool TryStrToInt(const QString &text, int &value)
{
    int parsed = 0;
    if (!ParseInteger(text, parsed))
        return false;
    value = parsed;
    return true;
}

int StrToInt(const QString &text)
{
    int value = 0;
    if (!ParseInteger(text, value))
        throw EConvertError(QStringLiteral("'%1' は有効な整数値ではありません").arg(text));
    return value;
}

double StrToFloatDef(const QString &text, double defaultValue)
{
    bool ok = false;
    const double value = Trim(text).toDouble(&ok);
    return ok ? value : defaultValue;
}

QString Trim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsTrimmed(text[begin]))
        ++begin;
    while (end > begin && IsTrimmed(text[end - 1]))
        --end;
    // When nothing is trimmed, the same shared string is returned instead of a copy.
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

QString TrimLeft(const QString &text)
{
    qsizetype begin = 0;
    while (begin < text.size() && IsTrimmed(text[begin]))
        ++begin;
    return text.mid(begin);
}

QString TrimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && IsTrimmed(text[end - 1]))
        --end;
    return text.left(end);
}

QByteArray Trim(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString UpperCaseAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return result;
}

QString LowerCaseAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return result;
}

namespace {
// Maps each code unit that is not a surrogate; a unit whose mapping leaves the BMP stays. Text
// with nothing to change is handed back shared (a null text still comes back empty, not null).
template <typename Map>
QString MapPerCodeUnit(const QString &text, Map map)
{
    const auto mappedUnit = [&map](char16_t u) -> char16_t {
        if (u < 0x80)
            return static_cast<char16_t>(map(u)); // ASCII maps within ASCII
        // Surrogates stay as they are, so a pair is never split. A mapping that leaves the BMP
        // keeps the original unit, so the length never changes.
        if (QChar::isSurrogate(u))
            return u;
        const char32_t mapped = map(u);
        return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : u;
    };

    const QChar *units = text.constData();
    const qsizetype size = text.size();
    qsizetype first = 0;
    // The first unit that changes is found first. Units before it are copied as they are, and only
    // units from it onward are mapped.
    while (first < size && mappedUnit(units[first].unicode()) == units[first].unicode())
        ++first;
    if (first == size && !text.isNull())
        return text;

    // The uninitialized buffer is filled completely by the copied prefix and the mapped rest.
    QString result(size, Qt::Uninitialized);
    QChar *out = result.data();
    std::copy(units, units + first, out);
    for (qsizetype i = first; i < size; ++i)
        out[i] = QChar(mappedUnit(units[i].unicode()));
    return result;
}
} // namespace

QString AnsiUpperCase(const QString &text)
{
    return MapPerCodeUnit(text, [](char16_t c) -> char32_t {
        if (c < 0x80)
            return c >= u'a' && c <= u'z' ? c - 32 : c;
        return QChar::toUpper(char32_t(c));
    });
}

QString AnsiLowerCase(const QString &text)
{
    return MapPerCodeUnit(text, [](char16_t c) -> char32_t {
        if (c < 0x80)
            return c >= u'A' && c <= u'Z' ? c + 32 : c;
        return QChar::toLower(char32_t(c));
    });
}

int CompareText(const QString &a, const QString &b)
{
    const QString ua = AnsiUpperCase(a);
    const QString ub = AnsiUpperCase(b);
    // The upper-cased forms are compared unit by unit, and the result is reduced to -1, 0 or 1.
    const int c = QString::compare(ua, ub, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool SameText(const QString &a, const QString &b)
{
    // Because AnsiUpperCase never changes the length, texts of different lengths cannot be equal,
    // so the size check returns false early without case-mapping them.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

} // namespace Sys
