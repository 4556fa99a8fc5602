#pragma once
// How GoogleTest shows Qt values in failure messages: text as text, bytes escaped. Included into
// every test source by the build (rondel_test), so that every test sees the same printers.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Line ends shown as \r and \n.
inline void PrintTo(const QString &text, std::ostream *os)
{
    QString shown = text;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            *os << ", ";
        PrintTo(list.at(i), os);
    }
    *os << '}';
}

// Printable ASCII as it is, everything else as \xNN.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    static const char digits[] = "0123456789ABCDEF";
    *os << '"';
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && u != '\\' && u != '"')
            *os << c;
        else
            *os << "\\x" << digits[u >> 4] << digits[u & 0xF];
    }
    *os << '"';
}
