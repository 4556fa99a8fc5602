/*
 * Registers or removes a file-type association by writing a request as INI text to a temporary
 * file and running a helper program, found beside the executable, on it. The Write...Request
 * functions only build and save the request; RunAssociationHelper only runs the helper and waits;
 * RegisterFileAssociation and UnregisterFileAssociation join the two through RunRequest, and
 * ResultMessage turns the outcome into a user message.
 */
#include "quillane/ui/FileAssociation.h"

#include "shared/Codec.h"
#include "shared/Exceptions.h"
#include "shared/IniFile.h"
#include "shared/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace FileAssociation {

const QString HELPER_FILE_NAME = QStringLiteral("vestrel");

namespace {

// Doubles each quote and wraps the whole, so a"b becomes "a""b".
QString Quoted(const QString &text)
{
    QString inner = text;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

// In code page 932 when every character fits, else UTF-8 with byte-order mark (the reader takes both).
void WriteRequest(const Sys::TMemIniFile &ini, const QString &path)
{
    const QString text = ini.ToText();
    bool ok = false;
    QByteArray bytes = Codec::Encode(text, 932, &ok);
    // A text that does not decode back unchanged falls back to UTF-8 as well, not only one the
    // encoder reports as failed.
    if (!ok || Codec::Decode(bytes, 932) != text)
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    SafeFile::Save(path, bytes);
}

void WriteCommon(Sys::TMemIniFile &ini, int command, bool allUsers)
{
    ini.WriteInteger(QStringLiteral("TASK"), QStringLiteral("CLOSE"), 1);
    // COMMAND is 1 for a register request and 2 for an unregister one, as the two callers pass.
    ini.WriteInteger(QStringLiteral("TASK"), QStringLiteral("COMMAND"), command);
    ini.WriteInteger(QStringLiteral("USER"), QStringLiteral("ALL"), allUsers ? 1 : 0);
}

template <typename TWrite>
THelperResult RunRequest(TWrite write, bool allUsers)
{
    // The temporary file only reserves a unique name: it is closed empty, written by name, and
    // removed when request goes out of scope, which is after the helper has exited since
    // RunAssociationHelper waits for it.
    QTemporaryFile request(QDir::tempPath() + QStringLiteral("/quillane-association-XXXXXX"));
    if (!request.open())
        throw EFCreateError(QStringLiteral("一時ファイルを作成できません。%1").arg(request.errorString()));
    request.close();
    write(request.fileName());
    return RunAssociationHelper(request.fileName(), HELPER_FILE_NAME, allUsers);
}

} // namespace

void WriteRegisterRequest(const QString &RequestPath, const QString &CommandPath, const QString &Ext,
                          const QString &FileType, const QString &IconFile, int IconIndex, bool AllUsers)
{
    Sys::TMemIniFile ini;
    ini.WriteString(QStringLiteral("EXT"), QStringLiteral("EXT"), Ext);
    // The %1 is written as it stands, not filled in here.
    ini.WriteString(QStringLiteral("EXT"), QStringLiteral("COMMAND"), Quoted(CommandPath) + QStringLiteral(" \"%1\""));
    ini.WriteString(QStringLiteral("EXT"), QStringLiteral("FILE_TYPE"), FileType);
    ini.WriteString(QStringLiteral("EXT"), QStringLiteral("ICON_FILE"), IconFile);
    ini.WriteInteger(QStringLiteral("EXT"), QStringLiteral("ICON_INDEX"), IconIndex);
    WriteCommon(ini, 1, AllUsers);
    WriteRequest(ini, RequestPath);
}

void WriteUnregisterRequest(const QString &RequestPath, const QString &Ext, bool AllUsers)
{
    Sys::TMemIniFile ini;
    ini.WriteString(QStringLiteral("EXT"), QStringLiteral("EXT"), Ext);
    WriteCommon(ini, 2, AllUsers);
    WriteRequest(ini, RequestPath);
}

QStringList HelperCommand(const QString &RequestPath, const QString &HelperPath, bool AllUsers)
{
    // For all users the helper is started through pkexec, so the program run is pkexec and the
    // helper path becomes its first argument.
    if (AllUsers)
        return {QStringLiteral("pkexec"), HelperPath, RequestPath};
    return {HelperPath, RequestPath};
}

THelperResult RunAssociationHelper(const QString &RequestPath, const QString &HelperFileName, bool AllUsers)
{
    const QString helper = QDir(QCoreApplication::applicationDirPath()).filePath(HelperFileName);
    QStringList command = HelperCommand(RequestPath, helper, AllUsers);
    const QString program = command.takeFirst();
    QProcess process;
    process.setProgram(program);
    process.setArguments(command);
    // The helper's output goes straight to this process's own stdout and stderr.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted())
        return THelperResult::NotStarted;
    // Waits without a time limit.
    process.waitForFinished(-1);
    // Only a normal exit with code 0 counts as success; a crash or any nonzero code is Failed.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? THelperResult::Succeeded
                                                                                   : THelperResult::Failed;
}

THelperResult RegisterFileAssociation(const QString &CommandPath, const QString &Ext, const QString &FileType,
                                      const QString &IconFile, int IconIndex, bool AllUsers)
{
    return RunRequest(
        [&](const QString &path) {
            WriteRegisterRequest(path, CommandPath, Ext, FileType, IconFile, IconIndex, AllUsers);
        },
        AllUsers);
}

THelperResult UnregisterFileAssociation(const QString &Ext, bool AllUsers)
{
    return RunRequest([&](const QString &path) { WriteUnregisterRequest(path, Ext, AllUsers); }, AllUsers);
}

QString ResultMessage(bool Register, THelperResult Result)
{
    switch (Result) {
    case THelperResult::Succeeded:
        return Register ? QStringLiteral("ファイルの関連づけを登録しました。")
                        : QStringLiteral("ファイルの関連づけを削除しました。");
    case THelperResult::Failed:
        return Register ? QStringLiteral("ファイルの関連づけを登録できませんでした。")
                        : QStringLiteral("ファイルの関連づけを削除できませんでした。");
    // A helper that never started gets an empty text.
    case THelperResult::NotStarted: break;
    }
    return QString();
}

} // namespace FileAssociation
