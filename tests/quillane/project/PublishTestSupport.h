#pragma once
// Helpers of the page and feed tests.

#include <QString>

#include <ostream>

// Readable QString values in failure messages, line ends shown as \r and \n.
inline void PrintTo(const QString &text, std::ostream *os)
{
    QString shown = text;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}
