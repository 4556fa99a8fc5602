/*
 * Gives the paths of Quillane's local data folders, making each one through MadePath on every
 * call, and maps order types to their folder names.
 */
#include "quillane/receive/DataFolders.h"

#include "shared/SafeFile.h"
#include "shared/ShellUtility.h"

#include <QStandardPaths>

#include <cerrno>

namespace MailReceiver {

namespace {

const QString kCreateFailed = QStringLiteral("一時ファイルの作成に失敗しました。");

// Each folder made is synced in its parent: mails are kept in them.
QString MadePath(const QString &path)
{
    // errno is read right after the failed call, before anything else can change it.
    if (!SafeFile::MakePath(path))
        throw CreateFailed(errno);
    return path;
}

} // namespace

EInOutError CreateFailed(int Error)
{
    return EInOutError(StringUtility::TUtility::WithSystemReason(kCreateFailed, Error));
}

QString QuillaneDataDir()
{
    return MadePath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                    QStringLiteral("/クイラーン"));
}

QString OrderTypeFolderName(Mall::Types::TOrderType t)
{
    using Mall::Types::TOrderType;
    // An order type not listed in the switch falls through to "other".
    switch (t) {
    case TOrderType::mtRakuten: return QStringLiteral("rakuten");
    case TOrderType::mtGroupBuy: return QStringLiteral("groupbuy");
    case TOrderType::mtYahoo: return QStringLiteral("yahoo");
    case TOrderType::mtRakutenMobile: return QStringLiteral("rakuten-mobile");
    case TOrderType::mtRakutenCancel: return QStringLiteral("rakuten-cancel");
    case TOrderType::mtRakutenSubscription: return QStringLiteral("rakuten-subscription");
    }
    return QStringLiteral("other");
}

QString UnimportedDir(Mall::Types::TOrderType t)
{
    // QuillaneDataDir makes the base folder first, then MadePath makes the typed subfolder with
    // any missing parents.
    return MadePath(QuillaneDataDir() + QStringLiteral("/unimported/") + OrderTypeFolderName(t));
}

QString FailedMailsDir()
{
    return MadePath(QuillaneDataDir() + QStringLiteral("/failed-mails"));
}

QString SpoolDir()
{
    return MadePath(QuillaneDataDir() + QStringLiteral("/spool"));
}

} // namespace MailReceiver
