#include "quillane/receive/SaveMail.h"

#include "shared/Exceptions.h"
#include "shared/FileUtils.h"
#include "shared/SafeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

namespace MailReceiver {

namespace {

const QString kSaveFailed = QStringLiteral("メールの保存に失敗しました。");
constexpr int kMaxCounter = 1000;

QString FolderWithSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void MakeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return;
    if (!QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("フォルダ %1 を作成できません。").arg(folder));
}

} // namespace

QString TSaveMail::Save(const QString &Folder, Sys::TDateTime ReceiveTime, const QByteArray &Mail)
{
    MakeFolder(Folder);
    const QString folder = FolderWithSeparator(Folder);
    const QString stamp = ReceiveTime.Format(QStringLiteral("yyyymmddhhnnss"));
    for (int counter = 1; counter <= kMaxCounter; ++counter) {
        const QString path =
            folder + stamp + QStringLiteral("%1").arg(counter, 4, 10, QLatin1Char('0')) + QStringLiteral(".eml");
        SafeFile::TWriter writer(path);
        writer.SetNoReplace();
        // What a killed save of any mail left in the folder goes too.
        static const QRegularExpression mailName(QStringLiteral("^\\d{18}\\.eml$"));
        writer.SetOwnNames(mailName);
        if (writer.Open() && writer.Write(Mail) && writer.Commit())
            return path;
        // Taken, also meanwhile: try the next counter.
        if (writer.ErrorNumber() != EEXIST)
            throw EFCreateError(writer.ErrorString());
    }
    throw EInOutError(kSaveFailed);
}

QString TSaveMail::Save(const QString &Folder, Sys::TDateTime ReceiveTime, const QBuffer &Stream)
{
    return Save(Folder, ReceiveTime, Stream.data());
}

void TSaveMail::Backup(const QString &Folder, const QByteArray &Mail)
{
    MakeFolder(Folder);
    // The fresh temporary file reserves the name; the mail is saved under its ".EML" name, which
    // replaces an older file of that name in one step, and then the reservation goes.
    const QString temporary = StringUtility::TFileUtils::CreateTempFileName(Folder, QString());
    const QFileInfo info(temporary);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString target =
        info.absolutePath() + QLatin1Char('/') + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".EML");
    QString error;
    const bool saved = SafeFile::TrySave(target, Mail, error);
    QFile::remove(temporary);
    if (!saved)
        throw EFCreateError(error);
}

void TSaveMail::Backup(const QString &Folder, const QBuffer &Stream)
{
    Backup(Folder, Stream.data());
}

} // namespace MailReceiver
