#include "shared/Exceptions.h"

Exception::Exception(const QString &message) : FMessage(message), FUtf8(message.toUtf8()) {}

namespace Sys {
void ThrowListIndexError(qsizetype index)
{
    throw EListError(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
}
}
