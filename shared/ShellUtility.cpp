/*
 * Thin system helpers: opening an address through the desktop opener, a shell-style splitter that
 * walks the text one character at a time in three quoting modes, and error texts taken from
 * strerror_r.
 */
#include "shared/ShellUtility.h"

#include "shared/Exceptions.h"
#include "shared/StringUtility.h"
#include "shared/SysUtils.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstring>

namespace StringUtility::TUtility {

void OpenWebSite(const QString &URL)
{
    ShellOpen(URL);
}

QStringList ParseCommandLine(const QString &CommandLine)
{
    QStringList result;
    QString current;
    bool inArg = false;
    // Blanks end an argument only outside quotes; any quoted part, even an empty one, sets inArg,
    // so '' gives one empty argument.
    for (qsizetype i = 0; i < CommandLine.size(); ++i) {
        const QChar c = CommandLine.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (inArg) {
                result.append(current);
                current.clear();
                inArg = false;
            }
            continue;
        }
        inArg = true;
        if (c == QLatin1Char('\\')) {
            // A lone trailing backslash is dropped; otherwise the next character, a blank
            // included, is taken literally.
            if (i + 1 < CommandLine.size())
                current += CommandLine.at(++i);
        } else if (c == QLatin1Char('\'')) {
            // Inside single quotes nothing is special: the text up to the next quote is copied as
            // it stands.
            const qsizetype end = CommandLine.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                throw EArgumentException(QStringLiteral("引用符が閉じられていません。"));
            current += CommandLine.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            for (; j < CommandLine.size() && CommandLine.at(j) != QLatin1Char('"'); ++j) {
                const QChar d = CommandLine.at(j);
                // Inside double quotes a backslash escapes only ", \, $ and `; before any other
                // character it stays, so "a\b" gives a\b.
                if (d == QLatin1Char('\\') && j + 1 < CommandLine.size()) {
                    const QChar next = CommandLine.at(j + 1);
                    if (next == QLatin1Char('"') || next == QLatin1Char('\\') || next == QLatin1Char('$') ||
                        next == QLatin1Char('`')) {
                        current += next;
                        ++j;
                        continue;
                    }
                }
                current += d;
            }
            if (j >= CommandLine.size())
                throw EArgumentException(QStringLiteral("引用符が閉じられていません。"));
            i = j;
        } else {
            current += c;
        }
    }
    if (inArg)
        result.append(current);
    return result;
}

QString GetErrorMessage(int ErrorID)
{
    char buffer[512] = {};
    // This strerror_r form returns the text pointer, which need not be buffer; a text starting
    // with "Unknown error" counts as no message.
    const char *text = strerror_r(ErrorID, buffer, sizeof buffer);
    const QString message = Trim(QString::fromLocal8Bit(text ? text : ""));
    if (message.startsWith(QLatin1String("Unknown error")))
        return QString();
    return message.left(512);
}

QString GetLastErrorMessage()
{
    return GetErrorMessage(errno);
}

QString WithSystemReason(const QString &Message, int ErrorID)
{
    return ErrorID == 0 ? Message : Message + GetErrorMessage(ErrorID);
}

bool IsWOW64()
{
    // Only a 32-bit build can qualify; uname reports the kernel's machine, so x86_64 or aarch64
    // there means a 64-bit system.
    if (sizeof(void *) != 4)
        return false;
    struct utsname name = {};
    if (uname(&name) != 0)
        return false;
    const QByteArray machine(name.machine);
    return machine == "x86_64" || machine == "aarch64";
}

} // namespace StringUtility::TUtility
