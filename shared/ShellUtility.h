#pragma once
// Shell and system helpers of TUtility: web pages, command-line splitting, system error texts.

#include <QString>
#include <QStringList>

namespace StringUtility::TUtility {

// Hands the address to the desktop's opener.
void OpenWebSite(const QString &URL);
// The arguments of a command line split by the shell's quoting rules (blanks separate, double
// quotes group, a backslash or single quotes as the shell reads them); empty for an empty text.
// Raises EArgumentException for an unterminated quote.
QStringList ParseCommandLine(const QString &CommandLine);
// The system's message for an error number, trimmed; empty when there is none.
QString GetErrorMessage(int ErrorID);
// GetErrorMessage of the calling thread's last error (errno).
QString GetLastErrorMessage();
// A failure's message followed by the system's message for the error number: the one form in which
// a failure carries its reason ("…できません。Input/output error"). The message alone when the
// system has none (also for 0).
QString WithSystemReason(const QString &Message, int ErrorID);
// Whether a 32-bit process runs on a 64-bit system.
bool IsWOW64();

} // namespace StringUtility::TUtility
