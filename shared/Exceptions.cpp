/*
 * Builds exception messages and turns any caught exception into display text.
 */
#include "shared/Exceptions.h"

// The UTF-8 copy is kept as a member so what() returns a pointer valid as long as the exception
// lives.
Exception::Exception(const QString &message) : FMessage(message), FUtf8(message.toUtf8()) {}

namespace Sys {
QString ExceptionText(const std::exception &E)
{
    if (const auto *own = dynamic_cast<const Exception *>(&E))
        return own->Message();
    return QString::fromUtf8(E.what());
}

QString CurrentExceptionText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return ExceptionText(e);
    } catch (...) {
        return QStringLiteral("不明なエラーが発生しました。");
    }
}

void ThrowListIndexError(qsizetype index)
{
    throw EListError(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
}
} // namespace Sys
