#pragma once
// Writing and moving mail files so that a crash never leaves a cut-off or lost mail.

#include <QByteArray>
#include <QString>

namespace MailReceiver::Durable {

// Writes the bytes to Path (created or truncated), flushes and syncs them to disk. On failure the
// file is removed and the system's message returned in Error.
bool WriteSynced(const QString &Path, const QByteArray &Bytes, QString &Error);
// Renames Source to Target only when Target does not exist (also across a race). False with
// TargetExists set when it does; false with Error set for any other failure.
bool RenameNoReplace(const QString &Source, const QString &Target, bool &TargetExists, QString &Error);

} // namespace MailReceiver::Durable
