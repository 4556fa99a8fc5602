#pragma once
// String, list and regular-expression helpers.
//
// Texts are QString (positions are 1-based UTF-16 code units, 0 = not found); byte strings are
// QByteArray (positions 1-based bytes). Regular expressions are PCRE patterns run through
// QRegularExpression without the Unicode-properties option, so \d and \w match ASCII only.
//
// TUtility is a namespace that other headers reopen (text conversion, files, display width).

#include "shared/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;

namespace StringUtility {

using TStringDynArray = QStringList;
using TRawByteStringDynArray = QList<QByteArray>;

// Line-end style of a text.
enum TReturnCode { IS_RETURN_CRLF = 0, IS_RETURN_CR = 1, IS_RETURN_LF = 2 };

// Option set of the regular-expression helpers.
using TRegExOptions = QRegularExpression::PatternOptions;

// Raised for a pattern that does not compile.
class ERegularExpressionError : public Exception
{
public:
    using Exception::Exception;
};

class IRawByteStringsEnumerator
{
public:
    virtual ~IRawByteStringsEnumerator() = default;
    virtual QByteArray GetCurrent() const = 0;
    // Advances; false once past the last element.
    virtual bool MoveNext() = 0;
    QByteArray Current() const { return GetCurrent(); }
};

// Enumerates a private copy of a byte-string array. Shared ownership: hold it in a shared_ptr.
class TRawByteStringsEnumerator final : public IRawByteStringsEnumerator
{
public:
    explicit TRawByteStringsEnumerator(const TRawByteStringDynArray &AStrings);
    static std::shared_ptr<IRawByteStringsEnumerator> Create(const TRawByteStringDynArray &AStrings);

    // The element at the index; an empty byte string before the first or after the last element.
    QByteArray GetCurrent() const override;
    bool MoveNext() override;

private:
    qint32 FIndex = -1;
    TRawByteStringDynArray FStrings;
};

namespace TUtility {

// ---- splitting and searching ----

// One separator: a text ending with the separator ends with an empty piece, an empty text gives
// one empty piece, an empty separator gives the whole text. With Ret each piece keeps its separator.
QStringList Split(const QString &Text, const QString &Sep, bool Ret = false);
TRawByteStringDynArray Split(const QByteArray &Text, const QByteArray &Sep, bool Ret = false);
// Several separators (earliest occurrence wins, array order breaks a tie): no trailing empty
// piece, an empty text gives no piece. An array of exactly one separator splits as above.
QStringList Split(const QString &Text, const QStringList &Sep, bool Ret = false);
TRawByteStringDynArray Split(const QByteArray &Text, const TRawByteStringDynArray &Sep, bool Ret = false);

// Lines ending with CR LF, CR or LF; no trailing empty line.
QStringList SplitLine(const QString &Text);
TRawByteStringDynArray SplitLine(const QByteArray &Text);

// Smallest position at or after Offset where any of Strs occurs, 0 when none; Found receives
// that string (it is left alone when nothing is found).
qsizetype MultiStrPos(const QString &Text, const QStringList &Strs, qsizetype Offset, QString &Found);
qsizetype MultiStrPos(const QByteArray &Text, const TRawByteStringDynArray &Strs, qsizetype Offset, QByteArray &Found);

// Position of SubStr at or after Offset (an offset below 1 searches from the start); 0 when none
// or when SubStr is empty.
qsizetype PosEx(const QString &SubStr, const QString &Text, qsizetype Offset = 1);
qsizetype PosEx(const QByteArray &SubStr, const QByteArray &Text, qsizetype Offset = 1);

// Position of the last (possibly overlapping) occurrence, 0 when none.
qsizetype RightPos(const QString &SubStr, const QString &Str);
qsizetype RPos(const QString &Str, const QString &SubStr);

// Non-overlapping occurrences counted from the left; 0 for an empty SubStr.
qsizetype CountString(const QString &Str, const QString &SubStr);
qsizetype CountString(const QByteArray &Str, const QByteArray &SubStr);

TReturnCode CheckReturn(const QString &Text);
TReturnCode CheckReturn(const QByteArray &Text);

// What lies between the first FromStr and the first ToStr behind it. A FromStr that does not
// occur keeps the beginning; a ToStr that does not occur keeps the end.
QString GetRangeText(const QString &Text, const QString &FromStr, const QString &ToStr);

// ---- joining and list conversion ----

QString Join(const QStringList &Strings, const QString &Sep);
QByteArray Join(const TRawByteStringDynArray &Strings, const QByteArray &Sep);
// Joins the elements the enumerator has still to give.
QByteArray Join(IRawByteStringsEnumerator &Enumerator, const QByteArray &Sep);

QStringList ListToArray(const QList<QString> &List);
TRawByteStringDynArray ListToArray(const QList<QByteArray> &List);
QStringList StringsToStringDynArray(const QStringList &Strings);
QStringList GetStringArrayFromStringList(const QStringList &StrList);
QStringList StringDynArrayToStrings(const QStringList &StringDynArray);
void AddStringsFromStringDynArray(QStringList &Strings, const QStringList &StringDynArray);
// Raises EStringListError for an index outside the list.
void StringListSwap(QStringList &Strings, qsizetype Index1, qsizetype Index2);
bool Has(const QList<qint32> &Ids, qint32 Value);

// ---- regular expressions (an invalid pattern raises ERegularExpressionError) ----

// Capture group 1 of the first match; empty when the text or pattern is empty, nothing matches
// or the pattern has no group.
QString GetRegexText(const QString &Text, const QString &Regex, TRegExOptions Options = {});
// Capture groups 1 to n of the first match (n = the last group that took part in the match);
// empty when nothing matches or either argument is empty.
QStringList GetRegexTextList(const QString &Text, const QString &Regex);
bool IsMatchRegex(const QString &Text, const QString &Regex);
// False when the pattern does not compile.
bool ValidateRegexp(const QString &Regex);
bool IsUrl(const QString &Text);
// Every run of two or more line ends (CR LF or LF) reduced to its first line end.
QString DeleteBlankLine(const QString &Text);
// Thousands separators in every run of digits ("-1000" -> "-1,000").
QString ToCommaText(const QString &AStr);

// ---- other text helpers ----

// Without all leading and all trailing AQuote characters.
QString DequotedStr(const QString &Text, QChar AQuote);
// When Src begins with Quote: the text up to the closing quote (or the end) with doubled quotes
// made single; otherwise empty.
QString ExtractQuoted(const QString &Src, QChar Quote);
// Trim characters below U+0021 and the ideographic space U+3000.
QString Trim(const QString &Text);
QString TrimLeft(const QString &Text);
QString TrimRight(const QString &Text);
// Each line trimmed, the CR and LF characters kept where they were.
QString TrimMultiLine(const QString &Text);
QString DeleteReturn(const QString &Text);
QString DeleteLastReturn(const QString &Text);
QString Crlf2Br(const QString &Text);
// Cuts out every "<...>"; a "<" with no ">" behind it and the rest of the text are kept.
QString RemoveHtmlTag(const QString &Text);
QString Capitalize(const QString &AStr);
bool IsInt(const QString &Text);
// Half-width katakana and punctuation to full width; a voiced pair becomes one letter.
QString ToZenkaku(const QString &AStr);

} // namespace TUtility
} // namespace StringUtility

// ---- free helpers of the order-mail program ----

QString JoinStrings(const std::vector<QString> &Strings, const QString &Sep);
QString JoinStrings(std::vector<QString>::const_iterator First, std::vector<QString>::const_iterator Last,
                    const QString &Sep);
QString JoinStrings(const QStringList &Strings, const QString &Sep);
// Count characters from the 1-based Start (below 1 taken as 1); empty when Start lies past the
// end or Count is below 1.
QString SubString(const QString &Text, qsizetype Start, qsizetype Count);
StringUtility::TRawByteStringDynArray SplitRawByteString(const QByteArray &Text, const QByteArray &Sep, bool KeepSep);
StringUtility::TStringDynArray SplitLines(const QString &Text);
std::vector<QString> GetRegexTextVector(const QString &Text, const QString &Pattern);
// The whole device from position 0 split at CR LF (a trailing empty element is kept).
StringUtility::TRawByteStringDynArray StreamToLines(QIODevice &Stream);
// Opens a file or address with the desktop's opener (xdg-open, or Opener); the outcome is not
// looked at. The target is handed over as one argument, never through a shell.
void ShellOpen(const QString &FileName);
void ShellOpen(const QString &FileName, const QString &Opener);
// Decodes uuencoded lines and writes the bytes at the device's current position.
void UUDecode(QIODevice &Dest, const QByteArray &Source);
