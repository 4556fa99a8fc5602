#pragma once
// Field access of saved order records: a missing field raises the string list's index error,
// a field that must be a whole number raises the conversion error.

#include "shared/Exceptions.h"
#include "shared/SysUtils.h"

#include <QString>
#include <QStringList>

namespace OrderItem::Fields {

[[noreturn]] inline void ThrowIndexError(qsizetype index)
{
    throw EStringListError(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
}

inline const QString &At(const QStringList &fields, qsizetype index)
{
    if (index < 0 || index >= fields.size())
        ThrowIndexError(index);
    return fields.at(index);
}

inline int IntAt(const QStringList &fields, qsizetype index)
{
    return Sys::StrToInt(At(fields, index));
}

// -1 when the text is not a whole number.
inline int IntOrMinusOne(const QString &text)
{
    return Sys::StrToIntDef(text, -1);
}

} // namespace OrderItem::Fields
