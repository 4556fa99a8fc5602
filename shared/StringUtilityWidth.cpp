/*
 * Measures and wraps text by display columns. ForEachCharacter walks the text so that a surrogate
 * pair is judged as one code point, and each character's width comes from MecsIsFullWidth or
 * MecsEastAsianWidth. SetByteLength stops at the first character that would pass the limit.
 * WordRapSingleLine inserts LineFeed before a character that would overflow the running column
 * count, and CR or LF resets that count. WordRap and the HTML helpers only forward their
 * arguments.
 */
#include "shared/StringUtilityWidth.h"

#include "shared/MECSUtilsWidth.h"

namespace StringUtility::TUtility {

namespace {

// Calls f(codePoint, offset, units) for each character; a surrogate pair is one character.
template <typename F>
void ForEachCharacter(const QString &text, F f)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        // A high surrogate with no low surrogate after it, or a lone low surrogate, is passed on
        // by itself as one unit.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, text.at(i + 1)), i, qsizetype(2));
            i += 2;
        } else {
            f(char32_t(c.unicode()), i, qsizetype(1));
            ++i;
        }
    }
}

} // namespace

QString SetByteLength(const QString &Text, qsizetype Count)
{
    qsizetype width = 0;
    qsizetype end = 0;
    bool full = false;
    // Once one character overflows, full ignores the rest, so end stays at the end of the last
    // character that fit. Example with Count 3: a one-column, a two-column and a one-column
    // character give widths 1, 3 and 4, so only the first two are kept.
    ForEachCharacter(Text, [&](char32_t cp, qsizetype offset, qsizetype units) {
        if (full)
            return;
        width += MECSUtils::MecsIsFullWidth(cp) ? 2 : 1;
        if (width > Count) {
            full = true;
            return;
        }
        end = offset + units;
    });
    return Text.left(end);
}

bool IsSingleLengthChar(QChar Char)
{
    switch (MECSUtils::MecsEastAsianWidth(Char.unicode())) {
    case MECSUtils::eawFullwidth:
    case MECSUtils::eawWide: return false;
    default: return true;
    }
}

QString WordRapSingleLine(const QString &Text, qsizetype LineLength, const QString &LineFeed)
{
    if (Text.isEmpty() || LineLength < 1)
        return Text;
    QString out;
    // The reservation is only an estimate of one LineFeed per LineLength units.
    out.reserve(Text.size() + Text.size() / LineLength * LineFeed.size());
    qsizetype count = 0;
    ForEachCharacter(Text, [&](char32_t cp, qsizetype offset, qsizetype units) {
        switch (MECSUtils::MecsEastAsianWidth(cp)) {
        case MECSUtils::eawHalfwidth:
        case MECSUtils::eawNarrow:
            // The break is made before a character when the line is already full, never after one.
            // A line therefore holds exactly LineLength one-column characters and the output never
            // ends with a LineFeed. Example with LineLength 2: "abc" becomes "ab", LineFeed, "c".
            if (count == LineLength) {
                out += LineFeed;
                count = 0;
            }
            count += 1;
            break;
        case MECSUtils::eawFullwidth:
        case MECSUtils::eawWide:
        case MECSUtils::eawAmbiguous:
            // A line never starts with a line feed, even when the character is wider than it.
            if (count > 0 && count + 2 > LineLength) {
                out += LineFeed;
                count = 0;
            }
            count += 2;
            break;
        default:
            // Other width classes add no column. CR or LF resets the count without inserting
            // LineFeed, and any other such character still breaks a line that is exactly full.
            if (cp == U'\r' || cp == U'\n') {
                count = 0;
            } else if (count == LineLength) {
                out += LineFeed;
                count = 0;
            }
            break;
        }
        // The original units are copied, so a surrogate pair reaches the output intact.
        out += QStringView(Text).mid(offset, units);
    });
    return out;
}

QString WordRap(const QString &Text, qsizetype LineLength, const QString &LineFeed)
{
    return WordRapSingleLine(Text, LineLength, LineFeed);
}

QString HtmlEscape(const QString &AStr)
{
    return MECSUtils::MecsHTMLEncode(AStr);
}

QString HTMLUnescape(const QString &AStr)
{
    return MECSUtils::MecsHTMLDecode(AStr);
}

} // namespace StringUtility::TUtility
