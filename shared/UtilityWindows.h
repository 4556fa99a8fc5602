#pragma once
// Starting a process and waiting for it; locale string mapping.

#include "shared/MECSUtilsWidth.h"

#include <QString>
#include <QStringList>

namespace Utility::Windows {

struct TCreateProcess
{
    TCreateProcess() = delete;

    // Starts Program with Arguments (no shell), waits in slices of 100 ms while processing the
    // application's events, and answers its exit code; -1 when it cannot be started or crashes.
    static int ExecAndWait(const QString &Program, const QStringList &Arguments);
};

struct TStringUtility
{
    TStringUtility() = delete;

    // Width, kana and case mapping by the LCMAP_ flags of MECSUtils; the text unchanged when the
    // flags cannot be applied.
    static QString Convert(const QString &Text, quint32 dwMapFlags);
};

} // namespace Utility::Windows

namespace StringUtility::TUtility {
// Forwards to Utility::Windows::TStringUtility::Convert.
QString Convert(const QString &Text, quint32 dwMapFlags);
} // namespace StringUtility::TUtility
