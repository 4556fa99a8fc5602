/*
 * Parses date and time text with a small cursor scanner. ReadDate and ReadTime consume pieces in
 * order, and TryReadDateTime requires the whole text to be used before TDateTime range-checks and
 * encodes the parts. A failed scanner call leaves the cursor where it was, but a date or time
 * reading that fails part way is simply abandoned.
 */
#include "quillane/orders/OrderDateReader.h"

namespace OrderDateReader {

namespace {

// A cursor over the text; every Read* call advances only on success.
class TScanner
{
public:
    explicit TScanner(QStringView text) : FText(text) {}

    bool AtEnd() const { return FPos >= FText.size(); }

    // minDigits to maxDigits ASCII digits.
    bool ReadNumber(int minDigits, int maxDigits, int &value)
    {
        qsizetype pos = FPos;
        int result = 0;
        int count = 0;
        // At most maxDigits digits are summed, e.g. "07" with limits 1 and 2 gives 7; the callers
        // allow at most 4 digits, so the int cannot overflow.
        while (pos < FText.size() && count < maxDigits) {
            const char16_t c = FText.at(pos).unicode();
            if (c < u'0' || c > u'9')
                break;
            result = result * 10 + (c - u'0');
            ++pos;
            ++count;
        }
        if (count < minDigits)
            return false;
        // More digits than allowed make the text unreadable, not a shorter number.
        if (pos < FText.size() && FText.at(pos).unicode() >= u'0' && FText.at(pos).unicode() <= u'9')
            return false;
        FPos = pos;
        value = result;
        return true;
    }

    bool ReadChar(char16_t c)
    {
        if (AtEnd() || FText.at(FPos).unicode() != c)
            return false;
        ++FPos;
        return true;
    }

    // The number of blanks skipped.
    int SkipBlanks()
    {
        int count = 0;
        while (!AtEnd()) {
            const char16_t c = FText.at(FPos).unicode();
            // A blank is a space, a tab or the ideographic space U+3000.
            if (c != u' ' && c != u'\t' && c != u'\u3000')
                break;
            ++FPos;
            ++count;
        }
        return count;
    }

private:
    QStringView FText;
    qsizetype FPos = 0;
};

bool ReadDate(TScanner &s, int &year, int &month, int &day, bool &kanji)
{
    if (!s.ReadNumber(4, 4, year))
        return false;
    if (s.ReadChar(u'年')) {
        kanji = true;
        return s.ReadNumber(1, 2, month) && s.ReadChar(u'月') && s.ReadNumber(1, 2, day) && s.ReadChar(u'日');
    }
    kanji = false;
    // Whichever separator is read first must appear again, so "yyyy-m/d" is rejected.
    for (const char16_t sep : {u'-', u'/'}) {
        if (s.ReadChar(sep))
            return s.ReadNumber(1, 2, month) && s.ReadChar(sep) && s.ReadNumber(1, 2, day);
    }
    return false;
}

bool ReadTime(TScanner &s, int &hour, int &minute, int &second)
{
    // Seconds default to 0 because "h:n" and "h時n分" leave them out.
    second = 0;
    if (!s.ReadNumber(1, 2, hour))
        return false;
    if (s.ReadChar(u':')) {
        if (!s.ReadNumber(1, 2, minute))
            return false;
        if (s.ReadChar(u':'))
            return s.ReadNumber(1, 2, second);
        return true;
    }
    if (s.ReadChar(u'時')) {
        if (!s.ReadNumber(1, 2, minute) || !s.ReadChar(u'分'))
            return false;
        // After 分 the text may end; otherwise both the seconds and 秒 must follow.
        if (s.AtEnd())
            return true;
        return s.ReadNumber(1, 2, second) && s.ReadChar(u'秒');
    }
    return false;
}

} // namespace

bool TryReadDateTime(QStringView text, Sys::TDateTime &result)
{
    TScanner s(text);
    int year = 0, month = 0, day = 0;
    bool kanji = false;
    if (!ReadDate(s, year, month, day, kanji))
        return false;
    int hour = 0, minute = 0, second = 0;
    if (!s.AtEnd()) {
        const int blanks = s.SkipBlanks();
        // A time needs at least one blank before it unless the date ended in 日, as in "…日9時5分",
        // and it must run to the end of the text.
        if ((blanks == 0 && !kanji) || !ReadTime(s, hour, minute, second) || !s.AtEnd())
            return false;
    }
    Sys::TDateTime date, time;
    if (!Sys::TDateTime::TryEncodeDate(year, month, day, date) ||
        !Sys::TDateTime::TryEncodeTime(hour, minute, second, 0, time))
        return false;
    // The date and time values are added so the result carries both; result is assigned only here,
    // so every failure leaves it untouched.
    result = Sys::TDateTime(date.Value + time.Value);
    return true;
}

} // namespace OrderDateReader
