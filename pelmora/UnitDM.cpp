/*
 * Opens, creates and upgrades the program's single database file through one connection and one
 * query. Connect is the entry point. It makes missing folders owner-only and takes a lock file
 * beside the database. It then removes a leftover build file and either opens the existing file or
 * builds a new one under a temporary name and renames it into place. Last, it loops
 * UpgradeDatabase over versioned scripts. Script files are decoded by byte-order mark and split
 * into statements at lines ending in a semicolon. Upgrade failures go through Warn and Terminate
 * rather than raising, so callers check TerminateRequested afterwards.
 */
#include "pelmora/UnitDM.h"

#include "pelmora/Model.h"
#include "shared/Codec.h"
#include "shared/Exceptions.h"
#include "shared/IniFile.h"
#include "shared/ShellUtility.h"
#include "shared/StringUtility.h"
#include "shared/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace UnitDM {

// Null here; the program entry points it at its own data module while that module lives.
TDataModule1 *DataModule1 = nullptr;

namespace {

// The byte-order mark picks the decoding and is stripped: EF BB BF means UTF-8, FF FE means
// little-endian UTF-16 (1200), and FE FF means big-endian UTF-16 (1201). Bytes with no mark are
// read in the ANSI code page.
QString DecodeScript(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return Codec::Decode(QByteArrayView(bytes).sliced(2), 1200);
    if (bytes.startsWith("\xFE\xFF"))
        return Codec::Decode(QByteArrayView(bytes).sliced(2), 1201);
    return Codec::Decode(bytes, Codec::AnsiCodePage);
}

// Creates the missing levels of a folder, each owner-only.
void MakePrivateFolder(const QString &folder)
{
    // Walks up from the absolute path, collecting each level that does not exist, outermost first,
    // so they can be created in order; e.g. /a/b/c with only /a present yields /a/b, then /a/b/c.
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    QString level = absolute;
    while (!level.isEmpty() && !QFileInfo::exists(level)) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).path();
        // At the root the parent equals the path, which ends the walk.
        if (parent == level)
            break;
        level = parent;
    }
    for (const QString &path : missing) {
        // A failed mkdir is only an error when the path is still not a folder afterwards, so a
        // folder that appeared meanwhile is accepted.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0) {
            // Saved at once because the QFileInfo check below can change errno.
            const int error = errno;
            if (!QFileInfo(path).isDir())
                throw EInOutError(StringUtility::TUtility::WithSystemReason(
                    QStringLiteral("フォルダー %1 を作成できません。").arg(path), error));
        }
        // Set explicitly because the 0700 given to mkdir is still reduced by the umask.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

} // namespace

QString DefaultScriptDirectory()
{
    return Model::CombinePath({QCoreApplication::applicationDirPath(), QStringLiteral("db")});
}

TDataModule1::TDataModule1(const QString &scriptDirectory) : FScriptDirectory(scriptDirectory) {}

TDataModule1::~TDataModule1()
{
    FDQuery1.Close();
    FDConnection1.Close();
}

QString TDataModule1::SettingsFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Rondel.co.ltd/Pelmora/Pelmora.ini");
}

QString TDataModule1::Password()
{
    // Read fresh on each call; a missing file or key yields the built-in default.
    return Sys::TMemIniFile(SettingsFileName())
        .ReadString(QStringLiteral("Database"), QStringLiteral("Password"), QStringLiteral("plumvotex"));
}

void TDataModule1::Warn(const QString &message)
{
    if (OnWarning)
        OnWarning(message);
    else
        qWarning().noquote() << message;
}

void TDataModule1::Terminate()
{
    // The flag is set before the handler runs, so TerminateRequested is already true whatever the
    // handler does.
    FTerminateRequested = true;
    if (OnTerminate)
        OnTerminate();
}

QString TDataModule1::CreatingFileName(const QString &FileName)
{
    return FileName + QStringLiteral(".new");
}

QString TDataModule1::DatabaseInUseMessage(const QString &FileName)
{
    return QStringLiteral("データベース %1 は、起動中の別のPelmoraが使用しています。")
        .arg(QDir::toNativeSeparators(FileName));
}

void TDataModule1::LockDatabase(const QString &FileName)
{
    // Asking again for the same database keeps the held lock; a lock on another file is released
    // first, so at most one lock file is held.
    if (FLock && FLock->fileName() == FileName + QStringLiteral(".lock"))
        return; // already ours
    FLock.reset();
    auto lock = std::make_unique<QLockFile>(FileName + QStringLiteral(".lock"));
    lock->setStaleLockTime(0); // only a lock whose process is gone is stale
    // tryLock(0) does not wait. LockFailedError means a live process holds the lock; any other
    // error is reported as failing to create the lock file.
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            throw EDatabaseError(DatabaseInUseMessage(FileName));
        throw EDatabaseError(QStringLiteral("ファイル %1 を作成できません。")
                                 .arg(QDir::toNativeSeparators(FileName + QStringLiteral(".lock"))));
    }
    // Ownership moves in only after a successful lock, so a failure leaves no lock held.
    FLock = std::move(lock);
}

void TDataModule1::Connect(const QString &DBFileName)
{
    const QString folder = QFileInfo(DBFileName).path();
    if (!QFileInfo::exists(folder))
        MakePrivateFolder(folder);
    // The lock is taken before the leftover build file is removed, so a second instance cannot
    // delete a build the first has in progress.
    LockDatabase(DBFileName);
    // What a first start cut short left behind.
    QFile::remove(CreatingFileName(DBFileName));
    if (QFileInfo::exists(DBFileName))
        OpenDatabase(DBFileName, false);
    else
        CreateDatabase(DBFileName);
    // Runs on both paths, so a freshly created database is also raised to SCHEMA_VERSION from
    // whatever version its initial scripts leave.
    UpgradeDatabase();
}

void TDataModule1::OpenDatabase(const QString &FileName, bool Create)
{
    // Closing the query, then the connection, lets the same objects reopen onto another file, as
    // CreateDatabase does twice.
    FDQuery1.Close();
    FDConnection1.Close();
    if (Create)
        Db::CreateDatabaseFile(FileName);
    Db::TConnectionParams params;
    params.Database = FileName;
    params.UserName = QStringLiteral("SYSDBA");
    params.Password = Password();
    params.CharacterSet = QStringLiteral("UNICODE_FSS");
    FDConnection1.Open(params);
}

void TDataModule1::CreateDatabase(const QString &FileName)
{
    const QString folder = QFileInfo(FileName).path();
    if (!QFileInfo::exists(folder))
        MakePrivateFolder(folder);
    // The build happens beside the target, e.g. pelmora.fdb is built as pelmora.fdb.new.
    const QString creating = CreatingFileName(FileName);
    QFile::remove(creating);
    OpenDatabase(creating, true);
    // Script failures are only logged inside, so the database is still renamed into place after a
    // failed script.
    RunInitialScripts();
    // Closed so the engine no longer holds the build file when it is renamed.
    FDQuery1.Close();
    FDConnection1.Close();
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A setPermissions failure skips the rename; either failure removes the build file before
    // raising.
    if (!QFile::setPermissions(creating, ownerOnly) ||
        std::rename(QFile::encodeName(creating).constData(), QFile::encodeName(FileName).constData()) != 0) {
        const int error = errno;
        QFile::remove(creating);
        throw EDatabaseError(StringUtility::TUtility::WithSystemReason(
            QStringLiteral("ファイル %1 を作成できません。").arg(QDir::toNativeSeparators(FileName)), error));
    }
    OpenDatabase(FileName, false);
}

void TDataModule1::RunInitialScripts()
{
    // Each script gets its own transaction; a failure in db.sql does not stop value.sql.
    for (const QString &name : {QStringLiteral("db.sql"), QStringLiteral("value.sql")}) {
        try {
            FDConnection1.StartTransaction();
            ExecuteScriptFile(Model::CombinePath({FScriptDirectory, name}));
            FDConnection1.Commit();
        } catch (const std::exception &e) {
            try {
                // A failing rollback is swallowed so the script's own error is the one logged.
                FDConnection1.Rollback();
            } catch (const std::exception &) {
            }
            qWarning().noquote() << name << e.what();
        }
    }
}

int TDataModule1::ReadSchemaVersion()
{
    FDQuery1.SetSQL(QStringLiteral("select \"VERSION\" from \"SYSTEM\" rows 1"));
    FDQuery1.Open();
    // An empty SYSTEM table counts as version 0.
    const int version = FDQuery1.Eof() ? 0 : FDQuery1.AsInteger(QStringLiteral("VERSION"));
    FDQuery1.Close();
    return version;
}

void TDataModule1::UpgradeDatabase()
{
    while (true) {
        const int version = ReadSchemaVersion();
        if (version >= SCHEMA_VERSION)
            return;
        // e.g. version 3 runs v0003.sql; 12 would run v0012.sql.
        const QString script =
            Model::CombinePath({FScriptDirectory, QString::asprintf("v%.4u.sql", static_cast<unsigned>(version))});
        // Started outside the try, so a failure to start the transaction raises to the caller
        // rather than being warned about.
        FDConnection1.StartTransaction();
        try {
            ExecuteScriptFile(script);
            FDConnection1.Commit();
        } catch (const Exception &e) {
            try {
                FDConnection1.Rollback();
            } catch (const Exception &) {
            }
            Warn(e.Message());
            Terminate();
            return;
        }
        const int upgraded = ReadSchemaVersion();
        // Without this check a script that leaves VERSION unchanged would run again endlessly.
        if (upgraded <= version) {
            Warn(QStringLiteral("アップグレードスクリプト %1 を実行しましたが、データベースのバージョン (%2) "
                                "が上がりませんでした。")
                     .arg(script)
                     .arg(upgraded));
            Terminate();
            return;
        }
    }
}

void TDataModule1::ExecuteScriptFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("ファイル %1 を開けません。").arg(QDir::toNativeSeparators(FileName)));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("ファイル %1 を読み込めません。").arg(QDir::toNativeSeparators(FileName)));
    // The decoded text is split into lines and handed to ExecuteScriptLines.
    ExecuteScriptLines(StringUtility::TUtility::SplitLine(DecodeScript(bytes)));
}

void TDataModule1::ExecuteScriptLines(const QStringList &Lines)
{
    QString buffer;
    for (const QString &line : Lines) {
        // Lines keep CR LF between them, so a statement spanning several lines reaches the engine
        // as written.
        buffer += line;
        buffer += QStringLiteral("\r\n");
        // The line must end exactly in ';'; a trailing blank or comment after it keeps the
        // statement collecting.
        if (!line.endsWith(u';'))
            continue;
        // e.g. "create table T (" and "X int);" run as one statement, while a line holding only
        // ";" is dropped.
        if (Sys::Trim(buffer) != u";")
            FDConnection1.ExecSQL(buffer);
        buffer.clear();
    }
}

} // namespace UnitDM
