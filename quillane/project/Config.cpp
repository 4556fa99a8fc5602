/*
 * Gives the program's settings file path, its default window and the one-line auto-run shell
 * script. The script is built by MakeAutoExecCommandLine, which checks both paths and then quotes
 * them; the writer then stores those bytes through SafeFile::TWriter.
 */
#include "quillane/project/Config.h"

#include "shared/Exceptions.h"
#include "shared/FileUtils.h"
#include "shared/SafeFile.h"

#include <QCoreApplication>

TConfig::TConfig()
{
    SetWindowPosition(ConfigBase::TRect{0, 0, 494, 278});
}

TConfig::~TConfig() = default;

QString GetConfigFileName()
{
    using namespace StringUtility;
    // A fixed relative path appended to the folder that GetSpecialFolderLocation returns for
    // CSIDL_APPDATA.
    return TFileUtils::GetSpecialFolderLocation(CSIDL_APPDATA) + QStringLiteral("/Rondel/quillane/quillane.ini");
}

namespace {

// A word for the shell: in single quotes, each ' written as '\''.
QString ShellQuote(const QString &text)
{
    QString result = QStringLiteral("'");
    // Each quote closes the quoted run, adds an escaped quote and reopens it: a'b becomes
    // 'a'\''b'.
    for (QChar c : text) {
        if (c == u'\'')
            result += QStringLiteral("'\\''");
        else
            result += c;
    }
    result += u'\'';
    return result;
}

void CheckPath(const QString &path)
{
    // Rejected before quoting, so the written script stays a single line.
    if (path.contains(QChar(u'\0')) || path.contains(u'\r') || path.contains(u'\n'))
        throw EArgumentException(QStringLiteral("ファイル名に使用できない文字が含まれています。"));
}

} // namespace

QString MakeAutoExecCommandLine(const QString &programFileName, const QString &projectFileName)
{
    CheckPath(programFileName);
    CheckPath(projectFileName);
    return ShellQuote(programFileName) + QStringLiteral(" -a ") + ShellQuote(projectFileName);
}

void MakeAutoExecBatchFile(const QString &batchFileName, const QString &projectFileName)
{
    MakeAutoExecBatchFile(batchFileName, projectFileName, QCoreApplication::applicationFilePath());
}

void MakeAutoExecBatchFile(const QString &batchFileName, const QString &projectFileName, const QString &programFileName)
{
    // The paths are checked here, before the writer is made, so a rejected path never reaches the
    // target file.
    const QByteArray bytes = MakeAutoExecCommandLine(programFileName, projectFileName).toUtf8();
    SafeFile::TWriter file(batchFileName);
    // Executable by everyone and writable only by its owner.
    file.SetMode(0755);
    // The first of open, write and commit that fails stops the chain, and its error text is
    // raised.
    if (!file.Open() || !file.Write(bytes) || !file.Commit())
        throw EFCreateError(file.ErrorString());
}
