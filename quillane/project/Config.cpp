#include "quillane/project/Config.h"

#include "shared/Exceptions.h"
#include "shared/FileUtils.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QSaveFile>

TConfig::TConfig()
{
    SetWindowPosition(ConfigBase::TRect{0, 0, 494, 278});
}

TConfig::~TConfig() = default;

QString GetConfigFileName()
{
    using namespace StringUtility;
    return TFileUtils::GetSpecialFolderLocation(CSIDL_APPDATA) + QStringLiteral("/Rondel/quillane/quillane.ini");
}

namespace {

// A word for the shell: in single quotes, each ' written as '\''.
QString ShellQuote(const QString &text)
{
    QString result = QStringLiteral("'");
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

void MakeAutoExecBatchFile(const QString &batchFileName, const QString &projectFileName,
                           const QString &programFileName)
{
    const QByteArray bytes = MakeAutoExecCommandLine(programFileName, projectFileName).toUtf8();
    QSaveFile file(batchFileName);
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.setPermissions(mode) ||
        !file.commit())
        throw EFCreateError(QStringLiteral("ファイル %1 を作成できません。%2").arg(batchFileName, file.errorString()));
}
