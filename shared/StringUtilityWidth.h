#pragma once
// Display-width helpers of TUtility: a full-width character takes two columns.

#include <QChar>
#include <QString>

namespace StringUtility::TUtility {

// The longest beginning of Text whose width is at most Count columns (a character counts 2 when
// MecsIsFullWidth says so, 1 otherwise).
QString SetByteLength(const QString &Text, qsizetype Count);
// False for full-width and wide characters; true for all others, ambiguous ones included.
bool IsSingleLengthChar(QChar Char);
// Inserts LineFeed where a line would pass LineLength columns. Half-width and narrow characters
// take one column; full-width, wide and ambiguous ones two; neutral ones none, and CR or LF
// starts a new line. A LineLength below 1 or empty text returns the text unchanged.
QString WordRapSingleLine(const QString &Text, qsizetype LineLength, const QString &LineFeed);
QString WordRap(const QString &Text, qsizetype LineLength, const QString &LineFeed);

// HTML entity helpers: MecsHTMLEncode and MecsHTMLDecode of the text.
QString HtmlEscape(const QString &AStr);
QString HTMLUnescape(const QString &AStr);

} // namespace StringUtility::TUtility
