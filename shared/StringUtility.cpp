/*
 * String helpers for TUtility and a few free functions, most written once as templates serving
 * both QString and QByteArray. The templates work with 0-based positions and -1 for none; the
 * public search functions take and return 1-based positions with 0 for none. Regular expressions
 * go through one process-wide cache of compiled patterns guarded by a mutex, so repeated use of a
 * pattern skips compiling.
 */
#include "shared/StringUtility.h"

#include "shared/SysUtils.h"

#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include <algorithm>

namespace StringUtility {

// ---- TRawByteStringsEnumerator ----

TRawByteStringsEnumerator::TRawByteStringsEnumerator(const TRawByteStringDynArray &AStrings) : FStrings(AStrings) {}

// The enumerator starts before the first item, so MoveNext must come before GetCurrent.
std::shared_ptr<IRawByteStringsEnumerator> TRawByteStringsEnumerator::Create(const TRawByteStringDynArray &AStrings)
{
    return std::make_shared<TRawByteStringsEnumerator>(AStrings);
}

// Empty bytes before the first MoveNext and after the last, when FIndex lies outside the list.
QByteArray TRawByteStringsEnumerator::GetCurrent() const
{
    if (FIndex < 0 || FIndex >= FStrings.size())
        return QByteArray();
    return FStrings.at(FIndex);
}

// FIndex stops at the size, so calls after the end keep answering false without growing the index.
bool TRawByteStringsEnumerator::MoveNext()
{
    if (FIndex < FStrings.size())
        ++FIndex;
    return FIndex < FStrings.size();
}

namespace {

// Search helpers working the same way on QString and QByteArray (0-based, -1 = none).

template <class S>
qsizetype IndexOf(const S &text, const S &sub, qsizetype from)
{
    // An empty needle counts as not found rather than matching at from, which keeps the split and
    // count loops from looping forever.
    if (sub.isEmpty() || from < 0 || from > text.size())
        return -1;
    return text.indexOf(sub, from);
}

template <class S>
QList<S> SplitOne(const S &text, const S &sep, bool ret)
{
    // With ret each piece keeps its separator. A trailing separator, or empty text, adds an empty
    // last piece: "a,b," split at "," gives a, b and an empty piece.
    QList<S> pieces;
    if (sep.isEmpty()) {
        pieces.append(text);
        return pieces;
    }
    qsizetype start = 0;
    for (qsizetype p = IndexOf(text, sep, 0); p >= 0; p = IndexOf(text, sep, start)) {
        pieces.append(text.mid(start, p - start + (ret ? sep.size() : 0)));
        start = p + sep.size();
    }
    pieces.append(start < text.size() ? text.mid(start) : S());
    return pieces;
}

template <class S>
QList<S> SplitMany(const S &text, const QList<S> &seps, bool ret)
{
    // One separator goes through SplitOne, which keeps a trailing empty piece; with two or more,
    // text ending in a separator gets none, and empty text gives no pieces.
    if (seps.size() == 1)
        return SplitOne(text, seps.first(), ret);

    QList<S> pieces;
    // Next occurrence of each separator at or after the current start, so that a separator that
    // no longer occurs is not searched for again on every piece.
    QList<qsizetype> next(seps.size(), -2);
    qsizetype start = 0;
    for (;;) {
        qsizetype best = -1;
        qsizetype bestIndex = -1;
        for (qsizetype i = 0; i < seps.size(); ++i) {
            if (next[i] == -2 || (next[i] >= 0 && next[i] < start))
                next[i] = IndexOf(text, seps[i], start);
            // Only a strictly nearer match replaces best, so on a tie the separator listed first
            // wins: with "ab" and "a" on "xab", "ab" is cut.
            if (next[i] >= 0 && (best < 0 || next[i] < best)) {
                best = next[i];
                bestIndex = i;
            }
        }
        if (best < 0)
            break;
        const S &found = seps[bestIndex];
        pieces.append(text.mid(start, best - start + (ret ? found.size() : 0)));
        start = best + found.size();
    }
    if (start < text.size())
        pieces.append(text.mid(start));
    return pieces;
}

// Split at CR LF, CR or LF in one pass (CR LF is one line end); a final line end leaves no empty
// last piece.
template <class S>
QList<S> SplitAtLineEnds(const S &text)
{
    QList<S> pieces;
    const auto *data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        pieces.append(text.mid(start, i - start));
        // CR followed by LF counts as one end, so "a\r\nb" gives a and b, while "a\n\nb" keeps one
        // empty piece between.
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        pieces.append(text.mid(start));
    return pieces;
}

template <class S>
qsizetype MultiStrPosT(const S &text, const QList<S> &strs, qsizetype offset, S &found)
{
    // Offset and result are 1-based (Offset below 1 acts as 1, result 0 for none). Found stays as
    // it was when nothing matches; on equal positions the earlier string of strs is kept.
    const qsizetype from = std::max<qsizetype>(offset, 1) - 1;
    qsizetype best = -1;
    for (const S &s : strs) {
        const qsizetype p = IndexOf(text, s, from);
        if (p >= 0 && (best < 0 || p < best)) {
            best = p;
            found = s;
        }
    }
    return best + 1;
}

template <class S>
qsizetype CountT(const S &str, const S &sub)
{
    qsizetype count = 0;
    // Matches do not overlap, since the search resumes after each one: "aaaa" holds "aa" twice.
    for (qsizetype p = IndexOf(str, sub, 0); p >= 0; p = IndexOf(str, sub, p + sub.size()))
        ++count;
    return count;
}

template <class S, class C>
TReturnCode CheckReturnT(const S &text, const S &crlf, C cr, C lf)
{
    // CR LF pairs are taken out of the lone CR and LF counts. LF wins when at least as common as
    // CR LF and more common than lone CR, CR likewise; all else, text without line ends too, gives
    // CRLF. For "a\nb\r\n": c=1, n=1, r=0, so LF.
    const qsizetype c = CountT(text, crlf);
    const qsizetype r = text.count(cr) - c;
    const qsizetype n = text.count(lf) - c;
    if (n >= c && n > r)
        return IS_RETURN_LF;
    if (r >= c && r > n)
        return IS_RETURN_CR;
    return IS_RETURN_CRLF;
}

// Compiled patterns, keyed by pattern and options; shared between threads.
QRegularExpression CompiledRegex(const QString &pattern, TRegExOptions options)
{
    static QMutex mutex;
    static QHash<QString, QRegularExpression> cache;
    // The option bits lead the key, so one pattern with other options is cached apart.
    const QString key = QString::number(options.toInt()) + QLatin1Char(':') + pattern;
    {
        QMutexLocker lock(&mutex);
        const auto it = cache.constFind(key);
        if (it != cache.constEnd())
            return *it;
    }
    // Compiling runs outside the lock; two threads may compile the same key, and the later insert
    // replaces the earlier entry.
    QRegularExpression re(pattern, options);
    // An invalid pattern throws with its error offset and is never cached, so it is compiled and
    // rejected again on each call.
    if (!re.isValid()) {
        throw ERegularExpressionError(
            QStringLiteral("正規表現のエラーです (位置 %1): %2").arg(re.patternErrorOffset()).arg(re.errorString()));
    }
    re.optimize();
    QMutexLocker lock(&mutex);
    // At 512 entries the whole cache is emptied at once rather than trimmed, which bounds its
    // size.
    if (cache.size() >= 512)
        cache.clear();
    cache.insert(key, re);
    return re;
}

bool IsTrimmed(QChar c)
{
    // Every code up to the space (all C0 controls) and the ideographic space U+3000 count as
    // blanks for the Trim functions.
    return c.unicode() < 0x21 || c.unicode() == 0x3000;
}

} // namespace

namespace TUtility {

// ---- splitting and searching ----

QStringList Split(const QString &Text, const QString &Sep, bool Ret)
{
    return SplitOne(Text, Sep, Ret);
}

TRawByteStringDynArray Split(const QByteArray &Text, const QByteArray &Sep, bool Ret)
{
    return SplitOne(Text, Sep, Ret);
}

QStringList Split(const QString &Text, const QStringList &Sep, bool Ret)
{
    return SplitMany(Text, Sep, Ret);
}

TRawByteStringDynArray Split(const QByteArray &Text, const TRawByteStringDynArray &Sep, bool Ret)
{
    return SplitMany(Text, Sep, Ret);
}

QStringList SplitLine(const QString &Text)
{
    return SplitAtLineEnds(Text);
}

TRawByteStringDynArray SplitLine(const QByteArray &Text)
{
    return SplitAtLineEnds(Text);
}

qsizetype MultiStrPos(const QString &Text, const QStringList &Strs, qsizetype Offset, QString &Found)
{
    return MultiStrPosT(Text, Strs, Offset, Found);
}

qsizetype MultiStrPos(const QByteArray &Text, const TRawByteStringDynArray &Strs, qsizetype Offset, QByteArray &Found)
{
    return MultiStrPosT(Text, Strs, Offset, Found);
}

qsizetype PosEx(const QString &SubStr, const QString &Text, qsizetype Offset)
{
    // Offset is 1-based, below 1 acting as 1; the result is 1-based, 0 for none, for an empty
    // SubStr, or for an Offset beyond the end.
    return IndexOf(Text, SubStr, std::max<qsizetype>(Offset, 1) - 1) + 1;
}

qsizetype PosEx(const QByteArray &SubStr, const QByteArray &Text, qsizetype Offset)
{
    return IndexOf(Text, SubStr, std::max<qsizetype>(Offset, 1) - 1) + 1;
}

qsizetype RightPos(const QString &SubStr, const QString &Str)
{
    // Last occurrence, 1-based, 0 for none or an empty SubStr: "b" in "abab" gives 4.
    if (SubStr.isEmpty() || SubStr.size() > Str.size())
        return 0;
    return Str.lastIndexOf(SubStr, Str.size() - SubStr.size()) + 1;
}

qsizetype RPos(const QString &Str, const QString &SubStr)
{
    return RightPos(SubStr, Str);
}

qsizetype CountString(const QString &Str, const QString &SubStr)
{
    return CountT(Str, SubStr);
}

qsizetype CountString(const QByteArray &Str, const QByteArray &SubStr)
{
    return CountT(Str, SubStr);
}

TReturnCode CheckReturn(const QString &Text)
{
    return CheckReturnT(Text, QStringLiteral("\r\n"), QLatin1Char('\r'), QLatin1Char('\n'));
}

TReturnCode CheckReturn(const QByteArray &Text)
{
    return CheckReturnT(Text, QByteArrayLiteral("\r\n"), '\r', '\n');
}

QString GetRangeText(const QString &Text, const QString &FromStr, const QString &ToStr)
{
    QString result = Text;
    if (result.isEmpty())
        return result;
    if (!FromStr.isEmpty()) {
        // Each bound applies only when found. ToStr is sought after FromStr, so "a[b]c[d]" with
        // "[" and "]" gives b.
        const qsizetype p = result.indexOf(FromStr);
        if (p >= 0)
            result = result.mid(p + FromStr.size());
    }
    if (!ToStr.isEmpty()) {
        const qsizetype p = result.indexOf(ToStr);
        if (p >= 0)
            result.truncate(p);
    }
    return result;
}

// ---- joining and list conversion ----

QString Join(const QStringList &Strings, const QString &Sep)
{
    return Strings.join(Sep);
}

QByteArray Join(const TRawByteStringDynArray &Strings, const QByteArray &Sep)
{
    return Strings.join(Sep);
}

// Consumes the enumerator from its current position; one already at its end gives empty bytes.
QByteArray Join(IRawByteStringsEnumerator &Enumerator, const QByteArray &Sep)
{
    QByteArray result;
    bool first = true;
    while (Enumerator.MoveNext()) {
        if (!first)
            result += Sep;
        result += Enumerator.GetCurrent();
        first = false;
    }
    return result;
}

QStringList ListToArray(const QList<QString> &List)
{
    return List;
}

TRawByteStringDynArray ListToArray(const QList<QByteArray> &List)
{
    return List;
}

QStringList StringsToStringDynArray(const QStringList &Strings)
{
    return Strings;
}

QStringList GetStringArrayFromStringList(const QStringList &StrList)
{
    return StrList;
}

QStringList StringDynArrayToStrings(const QStringList &StringDynArray)
{
    return StringDynArray;
}

void AddStringsFromStringDynArray(QStringList &Strings, const QStringList &StringDynArray)
{
    Strings.append(StringDynArray);
}

void StringListSwap(QStringList &Strings, qsizetype Index1, qsizetype Index2)
{
    // Both indexes are checked before anything moves, so a bad second index leaves the list as it
    // was.
    for (const qsizetype index : {Index1, Index2}) {
        if (index < 0 || index >= Strings.size())
            throw EStringListError(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
    }
    Strings.swapItemsAt(Index1, Index2);
}

bool Has(const QList<qint32> &Ids, qint32 Value)
{
    return Ids.contains(Value);
}

// ---- regular expressions ----

QString GetRegexText(const QString &Text, const QString &Regex, TRegExOptions Options)
{
    // Empty for no match or a pattern without groups; otherwise group 1 of the first match, empty
    // when that group took no part.
    if (Text.isEmpty() || Regex.isEmpty())
        return QString();
    const QRegularExpressionMatch m = CompiledRegex(Regex, Options).match(Text);
    if (!m.hasMatch() || m.lastCapturedIndex() < 1)
        return QString();
    return m.captured(1);
}

QStringList GetRegexTextList(const QString &Text, const QString &Regex)
{
    QStringList groups;
    if (Text.isEmpty() || Regex.isEmpty())
        return groups;
    // No options, unlike GetRegexText; every group of the first match in order, groups that took
    // no part as empty strings.
    const QRegularExpressionMatch m = CompiledRegex(Regex, {}).match(Text);
    if (!m.hasMatch())
        return groups;
    for (int i = 1; i <= m.lastCapturedIndex(); ++i)
        groups.append(m.captured(i));
    return groups;
}

bool IsMatchRegex(const QString &Text, const QString &Regex)
{
    // An invalid pattern raises ERegularExpressionError from the cache; an empty pattern matches
    // any text.
    return CompiledRegex(Regex, {}).match(Text).hasMatch();
}

bool ValidateRegexp(const QString &Regex)
{
    try {
        // A valid pattern stays in the cache, so a later match of it skips compiling.
        CompiledRegex(Regex, {});
        return true;
    } catch (const ERegularExpressionError &) {
        return false;
    }
}

bool IsUrl(const QString &Text)
{
    // The whole text must be http or https, then :// and at least one character of the listed set;
    // blanks or non-ASCII letters fail it.
    return IsMatchRegex(Text, QStringLiteral(R"(^https?(:\/\/[-\_\.!~\*'\(\)a-zA-Z0-9;\/\?:\@&=\+\$,%#]+)$)"));
}

QString DeleteBlankLine(const QString &Text)
{
    if (Text.isEmpty())
        return Text;
    // A run of two or more line ends, CR LF and LF in any mix, collapses to its first; a lone CR
    // is no line end here.
    static const QRegularExpression re(QStringLiteral(R"((\r\n|\n)(\r\n|\n)+)"));
    QString result = Text;
    return result.replace(re, QStringLiteral("\\1"));
}

QString ToCommaText(const QString &AStr)
{
    // Each pass puts one comma before the last three digits of each digit run, repeating until
    // nothing changes: "1234567" becomes "1234,567", then "1,234,567".
    static const QRegularExpression re(QStringLiteral(R"(([-+]?\d+)(\d\d\d))"));
    QString result = AStr;
    if (result.isEmpty())
        return result;
    for (;;) {
        QString next = result;
        next.replace(re, QStringLiteral("\\1,\\2"));
        if (next == result)
            return result;
        result = next;
    }
}

// ---- other text helpers ----

QString DequotedStr(const QString &Text, QChar AQuote)
{
    // Strips every leading and trailing quote, not just one pair, and keeps inner ones; a text of
    // quotes only gives empty.
    qsizetype first = 0;
    qsizetype last = Text.size();
    while (first < last && Text.at(first) == AQuote)
        ++first;
    while (last > first && Text.at(last - 1) == AQuote)
        --last;
    return Text.mid(first, last - first);
}

QString ExtractQuoted(const QString &Src, QChar Quote)
{
    // Only text starting with the quote yields anything; a doubled quote stands for one, and
    // reading stops at the next single quote or the end: 'it''s' x gives it's.
    if (Src.isEmpty() || Src.at(0) != Quote)
        return QString();
    QString result;
    for (qsizetype i = 1; i < Src.size(); ++i) {
        if (Src.at(i) == Quote) {
            if (i + 1 < Src.size() && Src.at(i + 1) == Quote) {
                result += Quote;
                ++i;
                continue;
            }
            break;
        }
        result += Src.at(i);
    }
    return result;
}

QString Trim(const QString &Text)
{
    return TrimRight(TrimLeft(Text));
}

QString TrimLeft(const QString &Text)
{
    qsizetype i = 0;
    while (i < Text.size() && IsTrimmed(Text.at(i)))
        ++i;
    return Text.mid(i);
}

QString TrimRight(const QString &Text)
{
    qsizetype n = Text.size();
    while (n > 0 && IsTrimmed(Text.at(n - 1)))
        --n;
    return Text.left(n);
}

QString TrimMultiLine(const QString &Text)
{
    QString result;
    result.reserve(Text.size());
    qsizetype start = 0;
    // Each line between CR or LF is trimmed alone and the line-end characters are kept; the loop
    // runs one past the end to close the last line. " a \r\n b " gives "a\r\nb".
    for (qsizetype i = 0; i <= Text.size(); ++i) {
        if (i == Text.size() || Text.at(i) == QLatin1Char('\r') || Text.at(i) == QLatin1Char('\n')) {
            result += Trim(Text.mid(start, i - start));
            if (i < Text.size())
                result += Text.at(i);
            start = i + 1;
        }
    }
    return result;
}

QString DeleteReturn(const QString &Text)
{
    QString result = Text;
    result.remove(QLatin1Char('\r'));
    result.remove(QLatin1Char('\n'));
    return result;
}

QString DeleteLastReturn(const QString &Text)
{
    qsizetype n = Text.size();
    while (n > 0 && (Text.at(n - 1) == QLatin1Char('\r') || Text.at(n - 1) == QLatin1Char('\n')))
        --n;
    return Text.left(n);
}

QString Crlf2Br(const QString &Text)
{
    const QString br = QStringLiteral("<br />");
    QString result = Text;
    // CR LF pairs go first so each pair becomes one <br />; a lone CR or LF then becomes one each.
    result.replace(QStringLiteral("\r\n"), br);
    result.replace(QLatin1Char('\r'), br);
    result.replace(QLatin1Char('\n'), br);
    return result;
}

QString RemoveHtmlTag(const QString &Text)
{
    QString result;
    qsizetype i = 0;
    for (;;) {
        // Drops each span from a < to the next >; a < without a > after it stays, with all text
        // that follows: "a<b>c<d" gives "ac<d".
        const qsizetype lt = Text.indexOf(QLatin1Char('<'), i);
        const qsizetype gt = lt < 0 ? -1 : Text.indexOf(QLatin1Char('>'), lt + 1);
        if (gt < 0) {
            result += Text.mid(i);
            return result;
        }
        result += Text.mid(i, lt - i);
        i = gt + 1;
    }
}

QString Capitalize(const QString &AStr)
{
    // Lowercases all with Sys::AnsiLowerCase, then raises a first character only when it is ASCII
    // a to z.
    QString result = Sys::AnsiLowerCase(AStr);
    if (!result.isEmpty() && result.at(0) >= QLatin1Char('a') && result.at(0) <= QLatin1Char('z'))
        result[0] = QChar(result.at(0).unicode() - 'a' + 'A');
    return result;
}

bool IsInt(const QString &Text)
{
    if (Text.isEmpty())
        return false;
    // ASCII digits only, of any length: no sign, blanks or full-width digits.
    return std::all_of(Text.cbegin(), Text.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString ToZenkaku(const QString &AStr)
{
    // Full-width forms of U+FF61 to U+FF9F.
    static constexpr char16_t single[63] = {
        u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー',
        u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ',
        u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ',
        u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜'};
    constexpr char16_t first = 0xFF61;
    constexpr char16_t last = 0xFF9F;
    constexpr char16_t voiced = 0xFF9E;
    constexpr char16_t semiVoiced = 0xFF9F;

    QString result;
    result.reserve(AStr.size());
    for (qsizetype i = 0; i < AStr.size(); ++i) {
        const char16_t c = AStr.at(i).unicode();
        if (c < first || c > last) {
            result += AStr.at(i);
            continue;
        }
        // The table is indexed by the code less U+FF61. A following voiced mark U+FF9E joins ka to
        // to and ha to ho as the next code (ｶﾞ gives ガ); a semi-voiced mark U+FF9F after ha to ho
        // gives the code two on. A joined mark is consumed by ++i; any other mark stands as the
        // table's full-width mark.
        const char16_t full = single[c - first];
        const char16_t mark = i + 1 < AStr.size() ? AStr.at(i + 1).unicode() : 0;
        const bool kaToTo = c >= 0xFF76 && c <= 0xFF84; // ｶ to ﾄ
        const bool haToHo = c >= 0xFF8A && c <= 0xFF8E; // ﾊ to ﾎ
        if (mark == voiced && (kaToTo || haToHo)) {
            result += QChar(char16_t(full + 1));
            ++i;
        } else if (mark == semiVoiced && haToHo) {
            result += QChar(char16_t(full + 2));
            ++i;
        } else if (mark == voiced && c == 0xFF73) { // ｳﾞ
            result += QChar(u'ヴ');
            ++i;
        } else {
            result += QChar(full);
        }
    }
    return result;
}

} // namespace TUtility
} // namespace StringUtility

// ---- free helpers ----

using StringUtility::TRawByteStringDynArray;

QString JoinStrings(const std::vector<QString> &Strings, const QString &Sep)
{
    return JoinStrings(Strings.cbegin(), Strings.cend(), Sep);
}

QString JoinStrings(std::vector<QString>::const_iterator First, std::vector<QString>::const_iterator Last,
                    const QString &Sep)
{
    QString result;
    for (auto it = First; it != Last; ++it) {
        if (it != First)
            result += Sep;
        result += *it;
    }
    return result;
}

QString JoinStrings(const QStringList &Strings, const QString &Sep)
{
    return Strings.join(Sep);
}

QString SubString(const QString &Text, qsizetype Start, qsizetype Count)
{
    // Start is 1-based, below 1 acting as 1, and Count is clipped at the end: ("abcdef", 5, 10)
    // gives "ef"; Start past the end or Count below 1 gives empty.
    if (Start > Text.size() || Count < 1)
        return QString();
    const qsizetype from = std::max<qsizetype>(Start, 1) - 1;
    return Text.mid(from, std::min(Count, Text.size() - from));
}

TRawByteStringDynArray SplitRawByteString(const QByteArray &Text, const QByteArray &Sep, bool KeepSep)
{
    return StringUtility::TUtility::Split(Text, Sep, KeepSep);
}

StringUtility::TStringDynArray SplitLines(const QString &Text)
{
    return StringUtility::TUtility::SplitLine(Text);
}

std::vector<QString> GetRegexTextVector(const QString &Text, const QString &Pattern)
{
    const QStringList groups = StringUtility::TUtility::GetRegexTextList(Text, Pattern);
    return std::vector<QString>(groups.cbegin(), groups.cend());
}

TRawByteStringDynArray StreamToLines(QIODevice &Stream)
{
    // A seekable stream is read from its start, a sequential one from where it stands. Only CR LF
    // splits here, and a final CR LF leaves an empty last piece.
    if (!Stream.isSequential())
        Stream.seek(0);
    return SplitRawByteString(Stream.readAll(), QByteArrayLiteral("\r\n"), false);
}

void ShellOpen(const QString &FileName)
{
    ShellOpen(FileName, QStringLiteral("xdg-open"));
}

void ShellOpen(const QString &FileName, const QString &Opener)
{
    // A leading "-" would be taken for an option of the opener.
    const QString target = FileName.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + FileName : FileName;
    // The opener runs detached with the name as one argument and no shell between, so blanks or
    // shell characters need no quoting.
    QProcess::startDetached(Opener, {target});
}

void UUDecode(QIODevice &Dest, const QByteArray &Source)
{
    // Each character stands for six bits, its code less 0x20 masked, so a backquote and a blank
    // both mean 0. The first character gives the line's byte count; each four characters give
    // three bytes, spare ones cut by truncate. "#0V%T" gives "Cat".
    const auto value = [](char c) { return static_cast<unsigned char>((static_cast<unsigned char>(c) - 0x20) & 0x3F); };
    for (const QByteArray &line : StringUtility::TUtility::SplitLine(Source)) {
        if (line.isEmpty())
            continue;
        const qsizetype length = value(line.at(0));
        QByteArray bytes;
        bytes.reserve(length + 2);
        // Characters missing at the end of a line (trailing blanks stripped in transit) count as 0.
        for (qsizetype i = 1; bytes.size() < length; i += 4) {
            unsigned char v[4];
            for (qsizetype k = 0; k < 4; ++k)
                v[k] = i + k < line.size() ? value(line.at(i + k)) : 0;
            bytes.append(static_cast<char>((v[0] << 2) | (v[1] >> 4)));
            bytes.append(static_cast<char>(((v[1] & 0x0F) << 4) | (v[2] >> 2)));
            bytes.append(static_cast<char>(((v[2] & 0x03) << 6) | v[3]));
        }
        bytes.truncate(length);
        // A short write raises EStreamError, with earlier lines already in Dest.
        if (Dest.write(bytes) != bytes.size())
            throw EStreamError(QStringLiteral("ストリームの書き込みエラーです"));
    }
}
