#pragma once
// Byte strings from hex and texts from UTF-16 code units, for the code-page and text tests.

#include <QByteArray>
#include <QString>

#include <initializer_list>

namespace TextTest {

inline QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// The code units as they are, lone surrogates and U+0000 included.
inline QString Units(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s.append(QChar(u));
    return s;
}

} // namespace TextTest
