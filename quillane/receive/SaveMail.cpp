#include "quillane/receive/SaveMail.h"

#include "quillane/receive/DurableFile.h"
#include "shared/SafeFile.h"
#include "shared/Exceptions.h"
#include "shared/FileUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
        const QString base = folder + stamp + QStringLiteral("%1").arg(counter, 4, 10, QLatin1Char('0'));
        const QString path = base + QStringLiteral(".eml");
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        const QString temporary = base + QStringLiteral(".tmp");
        QString error;
        if (!Durable::WriteSynced(temporary, Mail, error))
            throw EFCreateError(QStringLiteral("ファイル %1 を作成できません。%2").arg(path, error));
        bool exists = false;
        if (Durable::RenameNoReplace(temporary, path, exists, error)) {
            SafeFile::SyncDirectory(folder);
            return path;
        }
        QFile::remove(temporary);
        if (!exists)
            throw EFCreateError(QStringLiteral("ファイル %1 を作成できません。%2").arg(path, error));
        // Taken meanwhile: try the next counter.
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
    const QString temporary = StringUtility::TFileUtils::CreateTempFileName(Folder, QString());
    QString error;
    if (!Durable::WriteSynced(temporary, Mail, error))
        throw EFCreateError(QStringLiteral("ファイル %1 を作成できません。%2").arg(temporary, error));
    const QFileInfo info(temporary);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString target =
        info.absolutePath() + QLatin1Char('/') + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".EML");
    if (QFileInfo::exists(target)) {
        QFile old(target);
        if (!old.remove())
            throw EInOutError(old.errorString());
    }
    // A failed rename leaves the complete temporary file in the folder.
    if (QFile::rename(temporary, target))
        SafeFile::SyncDirectory(info.absolutePath());
}

void TSaveMail::Backup(const QString &Folder, const QBuffer &Stream)
{
    Backup(Folder, Stream.data());
}

} // namespace MailReceiver
