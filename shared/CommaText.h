#pragma once
// The string list's comma text and its name=value lines.
//
// Writing joins the elements with ","; an element holding '"', ',' or a character at or below
// the blank is quoted with inner quotes doubled; a list of exactly one empty element is "".
// Reading skips characters at or below the blank before an element; a quoted element runs to its
// closing quote; any other element runs to the next comma or character at or below the blank;
// a trailing comma adds an empty element; the empty text gives no element. A NUL counts as a
// character at or below the blank: an element holding one is quoted, and kept whole when read.

#include <QString>
#include <QStringList>

namespace Sys {

QString GetCommaText(const QStringList &elements);
QStringList SetCommaText(const QString &text);

// Quotes one element if the comma-text rules require it, looking no further than a NUL as the
// class library does (GetCommaText quotes an element holding a NUL itself).
QString QuoteCommaElement(const QString &element);

// name=value lines: the name ends at the first "=" and is matched ignoring case.
qsizetype IndexOfName(const QStringList &lines, const QString &name);
// The value of the first line named so, or "" when there is none.
QString GetValue(const QStringList &lines, const QString &name);
// Replaces the value of the first line named so, appends a line, or removes it for an empty value.
void SetValue(QStringList &lines, const QString &name, const QString &value);
// The name of line i (the whole line when it has no "=").
QString NameOf(const QString &line);
QString ValueOf(const QString &line);

} // namespace Sys
