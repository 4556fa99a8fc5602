/*
 * Reads an INI request file into a TRequest and checks it, then either registers or removes the
 * file type. Registration writes a shared-mime-info package and a quillane.desktop entry into the
 * data folder DataFolder picks. Removal deletes both files. In both cases the database tools run
 * afterwards if they are found on the search path. QuoteExecArgument, MimeXml and DesktopEntry
 * only build text; WriteFile and RunTool touch the disk and processes.
 */
#include "quillane/vestrel/Vestrel.h"

#include "shared/IniFile.h"
#include "shared/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace Vestrel {

namespace {

const QString DESKTOP_FILE = QStringLiteral("quillane.desktop");

// The extension without its dot, lower-cased: ".QLM" gives "quillane-qlm.xml". Removal builds the
// same name, so it finds what registration wrote.
QString MimePackageName(const QString &ext)
{
    return QStringLiteral("quillane-") + ext.mid(1).toLower() + QStringLiteral(".xml");
}

QString XmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The parent folder is created first; Error is set and false returned when either that or
// SafeFile::TrySave fails.
bool WriteFile(const QString &path, const QByteArray &bytes, QString &error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    return SafeFile::TrySave(path, bytes, error);
}

// A tool not found is skipped without a message; its output goes to this process's channels, it is
// waited for without a time limit, and its exit status is not looked at.
void RunTool(const QString &tool, const QStringList &arguments)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(path, arguments);
    if (process.waitForStarted())
        process.waitForFinished(-1);
}

} // namespace

QString ProgramOfCommand(const QString &Command)
{
    const QString text = Command.trimmed();
    // An unquoted command gives its first space-separated field: "/usr/bin/quillane -x" gives
    // "/usr/bin/quillane".
    if (!text.startsWith(u'"'))
        return text.section(u' ', 0, 0);
    QString program;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i) == u'"') {
            // A doubled quote adds one quote and the scan goes on; a single one ends the program.
            // "\"/opt/a\"\"b\" x" gives /opt/a"b. Without a closing quote the rest of the text is
            // taken.
            if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                program += u'"';
                ++i;
                continue;
            }
            break;
        }
        program += text.at(i);
    }
    return program;
}

bool ReadRequest(const QString &FileName, TRequest &Request, QString &Error)
{
    Sys::TMemIniFile ini;
    try {
        ini.LoadFromFile(FileName);
    } catch (const std::exception &) {
        Error = QStringLiteral("cannot read the request %1").arg(FileName);
        return false;
    }
    Request.Ext = ini.ReadString(QStringLiteral("EXT"), QStringLiteral("EXT"), QString());
    Request.Program = ProgramOfCommand(ini.ReadString(QStringLiteral("EXT"), QStringLiteral("COMMAND"), QString()));
    Request.FileType = ini.ReadString(QStringLiteral("EXT"), QStringLiteral("FILE_TYPE"), QString());
    Request.IconFile = ini.ReadString(QStringLiteral("EXT"), QStringLiteral("ICON_FILE"), QString());
    Request.Command = ini.ReadInteger(QStringLiteral("TASK"), QStringLiteral("COMMAND"), 0);
    Request.AllUsers = ini.ReadInteger(QStringLiteral("USER"), QStringLiteral("ALL"), 0) == 1;
    // A dot and 1 to 16 ASCII letters or digits, so the extension can go into the package file
    // name and the MIME type as it is.
    static const QRegularExpression extPattern(QStringLiteral("^\\.[A-Za-z0-9]{1,16}$"));
    if (!extPattern.match(Request.Ext).hasMatch()) {
        Error = QStringLiteral("the request names no usable extension");
        return false;
    }
    if (Request.Command != 1 && Request.Command != 2) {
        Error = QStringLiteral("the request names no task");
        return false;
    }
    // Only registering needs the program, and it must be an absolute path; removal accepts an
    // empty one.
    if (Request.Command == 1 && (Request.Program.isEmpty() || QFileInfo(Request.Program).isRelative())) {
        Error = QStringLiteral("the request names no program path");
        return false;
    }
    return true;
}

QString QuoteExecArgument(const QString &Argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is quoted so that it stays an argument.
    bool quote = Argument.isEmpty();
    for (QChar c : Argument)
        if (reserved.contains(c))
            quote = true;
    QString out;
    for (QChar c : Argument) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\';
        if (c == u'%')
            out += u'%';
        out += c;
    }
    if (quote)
        out = u'"' + out + u'"';
    // The string-value escape of the key comes on top.
    out.replace(u'\\', QStringLiteral("\\\\"));
    return out;
}

QString MimeType(const QString &Ext)
{
    return QStringLiteral("application/x-quillane-") + Ext.mid(1).toLower();
}

QString MimeXml(const TRequest &Request)
{
    const QString ext = Request.Ext.mid(1);
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    xml += QStringLiteral("  <mime-type type=\"%1\">\n").arg(MimeType(Request.Ext));
    // The display name is escaped, so a & or < in it cannot break the XML.
    xml += QStringLiteral("    <comment>%1</comment>\n").arg(XmlEscaped(Request.FileType));
    xml += QStringLiteral("    <icon name=\"quillane\"/>\n");
    // The upper-case pattern is marked case-sensitive; the lower-case one carries no such flag.
    xml += QStringLiteral("    <glob pattern=\"*.%1\" case-sensitive=\"true\"/>\n").arg(ext.toUpper());
    xml += QStringLiteral("    <glob pattern=\"*.%1\"/>\n").arg(ext.toLower());
    xml += QStringLiteral("  </mime-type>\n</mime-info>\n");
    return xml;
}

QString DesktopEntry(const TRequest &Request)
{
    // Line breaks become spaces because each key of a desktop entry takes one line; a newline
    // would start a new key.
    auto plain = [](QString text) { return text.replace(u'\n', u' ').replace(u'\r', u' '); };
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\n");
    // Named as the program's own entry is.
    entry += QStringLiteral("Name=Quillane\nName[ja]=クイラーン\n");
    if (!Request.FileType.isEmpty())
        entry += QStringLiteral("Comment=%1\n").arg(plain(Request.FileType));
    // %f hands the program one file path.
    entry += QStringLiteral("Exec=%1 %f\n").arg(QuoteExecArgument(Request.Program));
    entry += QStringLiteral("MimeType=%1;\n").arg(MimeType(Request.Ext));
    entry += QStringLiteral("Icon=quillane\n");
    entry += QStringLiteral("Terminal=false\nNoDisplay=true\n");
    return entry;
}

// An XDG_DATA_HOME that is not absolute is ignored, as is an unset one.
QString DataFolder(bool AllUsers)
{
    if (AllUsers)
        return QStringLiteral("/usr/local/share");
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

int Perform(const TRequest &Request, QString &Error)
{
    const QString data = DataFolder(Request.AllUsers);
    const QString mimeDir = data + QStringLiteral("/mime");
    const QString package = mimeDir + QStringLiteral("/packages/") + MimePackageName(Request.Ext);
    const QString appsDir = data + QStringLiteral("/applications");
    const QString desktop = appsDir + u'/' + DESKTOP_FILE;
    if (Request.Command == 1) {
        // The desktop entry is written only when the package was; on either failure Error is set
        // and 1 returned, with no tool run.
        if (!WriteFile(package, MimeXml(Request).toUtf8(), Error) ||
            !WriteFile(desktop, DesktopEntry(Request).toUtf8(), Error))
            return 1;
        RunTool(QStringLiteral("update-mime-database"), {mimeDir});
        RunTool(QStringLiteral("update-desktop-database"), {appsDir});
        // The default handler is set only for the current user.
        if (!Request.AllUsers)
            RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), DESKTOP_FILE, MimeType(Request.Ext)});
        return 0;
    }
    // Missing files are not an error; removal always returns 0.
    QFile::remove(package);
    QFile::remove(desktop);
    RunTool(QStringLiteral("update-mime-database"), {mimeDir});
    RunTool(QStringLiteral("update-desktop-database"), {appsDir});
    return 0;
}

} // namespace Vestrel
