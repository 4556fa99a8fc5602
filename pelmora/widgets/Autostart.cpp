/*
 * Manages desktop-entry files that start a program at login in the XDG autostart folder.
 * CreateShortcut writes an entry whose Exec line holds the target's quoted absolute path.
 * GetShortcutTarget reads an entry back by unescaping its Exec value and taking the first
 * argument. FindShortcut and DeleteShortcut match entries by comparing that argument with a target
 * path. The quoting and escaping on the write side mirror the parsing on the read side, so an
 * entry written for a path is found again by the same path.
 */
#include "pelmora/widgets/Autostart.h"

#include "shared/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Autostart {

QString StartupFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored in favour of ~/.config.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QString QuoteExecArgument(const QString &Arg)
{
    QString quoted;
    for (QChar c : Arg) {
        // These four characters take a backslash inside double quotes; e.g. /opt/a$b becomes
        // "/opt/a\$b".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

namespace {

// The value of a desktop-file string: \s \n \t \r \\ unescaped.
QString UnescapeValue(const QString &Value)
{
    QString result;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        // A backslash as the last character has nothing to escape and is kept as is.
        if (Value[i] == u'\\' && i + 1 < Value.size()) {
            const QChar n = Value[++i];
            switch (n.unicode()) {
            case 's': result += u' '; break;
            case 'n': result += u'\n'; break;
            case 't': result += u'\t'; break;
            case 'r': result += u'\r'; break;
            // Other escapes keep only the character, e.g. a doubled backslash gives one backslash.
            default: result += n; break;
            }
        } else {
            result += Value[i];
        }
    }
    return result;
}

// A desktop-file string: backslashes doubled, no raw line break.
QString EscapeValue(const QString &Value)
{
    QString result = Value;
    // Backslashes are doubled first, so the backslashes added for line breaks are not doubled
    // again.
    result.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    result.replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    result.replace(QStringLiteral("\r"), QStringLiteral("\\r"));
    return result;
}

} // namespace

QString ExecProgram(const QString &Exec)
{
    // Two levels are undone in turn: the desktop-file string escapes first, then the Exec quoting.
    const QString line = UnescapeValue(Exec);
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    if (i >= line.size())
        return {};
    QString arg;
    if (line[i] == u'"') {
        for (++i; i < line.size(); ++i) {
            // Inside quotes a backslash takes the next character literally, undoing
            // QuoteExecArgument.
            if (line[i] == u'\\' && i + 1 < line.size()) {
                arg += line[++i];
            } else if (line[i] == u'"') {
                return arg;
            } else {
                arg += line[i];
            }
        }
        return {}; // no closing quote
    }
    // An unquoted first argument ends at a blank or tab, with no backslash handling.
    for (; i < line.size() && line[i] != u' ' && line[i] != u'\t'; ++i)
        arg += line[i];
    return arg;
}

bool CreateShortcut(const QString &Target, const QString &Folder, const QString &Name)
{
    if (Target.isEmpty() || Folder.isEmpty())
        return false;
    if (!QDir().mkpath(Folder))
        return false;
    const QFileInfo target(Target);
    // With no Name the file is named after the target, e.g. target pelmora gives
    // "pelmoraへのショートカット.desktop".
    const QString fileName = Name.isEmpty() ? target.fileName() + QStringLiteral("へのショートカット.desktop")
                                            : Name + QStringLiteral(".desktop");
    // A "/" in the name would place the file outside Folder, so such a name is refused.
    if (fileName.contains(u'/'))
        return false;
    const QString title = Name.isEmpty() ? target.fileName() : Name;
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=%1\n"
                                  "Exec=%2\n"
                                  "Path=%3\n")
                       .arg(EscapeValue(title), EscapeValue(QuoteExecArgument(target.absoluteFilePath())),
                            EscapeValue(target.absolutePath()));
    QString error;
    // Only success is reported; the error text from TrySave is discarded.
    return SafeFile::TrySave(QDir(Folder).filePath(fileName), text.toUtf8(), error);
}

bool CreateStartupShortcut(const QString &Target, const QString &Name)
{
    return CreateShortcut(Target, StartupFolder(), Name);
}

QString GetShortcutTarget(const QString &LinkFile)
{
    QFile file(LinkFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false;
    // Only keys inside the [Desktop Entry] group count; any later group header turns inEntry off.
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QStringLiteral("Exec"))) {
            const qsizetype eq = line.indexOf(u'=');
            // Keys that merely start with Exec, such as ExecFoo, fail this check and are skipped.
            if (eq > 0 && line.left(eq).trimmed() == QStringLiteral("Exec"))
                return ExecProgram(line.mid(eq + 1).trimmed());
        }
    }
    return {};
}

QString FindShortcut(const QString &Target, const QString &Folder)
{
    if (Target.isEmpty())
        return {};
    const QDir dir(Folder);
    // Hidden files are included and names are sorted, so the first matching entry by name wins.
    const QStringList entries = dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &entry : entries) {
        const QString path = dir.filePath(entry);
        if (GetShortcutTarget(path) == Target)
            return path;
    }
    return {};
}

bool DeleteShortcut(const QString &Target, const QString &Folder)
{
    const QString link = FindShortcut(Target, Folder);
    // False when no entry matches or removal fails; only the first match is removed.
    return !link.isEmpty() && QFile::remove(link);
}

bool DeleteStartupShortcut()
{
    // Matches entries against this executable's own path.
    return DeleteShortcut(QCoreApplication::applicationFilePath(), StartupFolder());
}

} // namespace Autostart
