/*
 * Data access over the Qt QIBASE driver and the Firebird client API. InitEngine runs once per
 * process to set a private lock folder and register the engine's shutdown. CreateDatabaseFile
 * makes a new file through the client API directly. TConnection registers a Qt connection under
 * its own unique name and binds it to the thread that opened it. TQuery prepares, binds and runs
 * statements on that connection and steps forward through the rows. Transaction state lives in
 * TConnection's flag, and every failure becomes EDatabaseError with the engine's text when it has
 * one.
 */
#include "pelmora/Db.h"

#include "shared/Exceptions.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlRecord>

#include <ibase.h>

#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace Db {

namespace {

// Gives each connection a distinct Qt connection name ("pelmora-0", "pelmora-1", …), so two
// TConnection objects never replace each other's registration.
QAtomicInteger<quint64> gConnectionCounter;

QString ErrorText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    // The driver's database text is preferred; Qt's own text is used only when the driver gave
    // none.
    return text.isEmpty() ? error.text().trimmed() : text;
}

// A folder of ours for the engine's lock files: owned by us, mode 0700, not a link.
bool UsablePrivateFolder(const QByteArray &path)
{
    // EEXIST is accepted so that a folder left by an earlier run is reused, after the checks
    // below.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    // lstat rather than stat, so a symbolic link at the path is seen as a link and refused instead
    // of followed; a folder of another owner is refused too.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Any other permission bits are set back to 0700; if chmod fails, the folder is not used.
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

void SetUpLockFolder()
{
    // An FIREBIRD_LOCK already set by the environment is left as it is.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    // The name carries the effective user id; for example, uid 1000 gives
    // "<temp>/rondel-firebird-1000".
    QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/rondel-firebird-" + QByteArray::number(::geteuid());
    if (!UsablePrivateFolder(folder)) {
        // When the fixed name cannot be used, mkdtemp makes a fresh folder with mode 0700 under a
        // random suffix.
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/rondel-firebird-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return; // the engine falls back on its own folder
        folder = pattern;
    }
    qputenv("FIREBIRD_LOCK", folder);
}

QString StatusText(const ISC_STATUS *status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS *vector = status;
    // Each call moves vector past one message of the status vector; the messages are joined with
    // newlines until none is left.
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0) {
        if (!text.isEmpty())
            text += u'\n';
        text += QString::fromLocal8Bit(buffer);
    }
    return text;
}

} // namespace

void InitEngine()
{
    static std::once_flag once;
    // call_once keeps concurrent first callers from setting the environment or registering the
    // shutdown twice.
    std::call_once(once, [] {
        SetUpLockFolder();
        // Stop the engine's threads when the application object goes, before the process ends.
        qAddPostRoutine([] { fb_shutdown(0, fb_shutrsn_app_stopped); });
    });
}

void CreateDatabaseFile(const QString &fileName)
{
    InitEngine();
    QByteArray path = QFile::encodeName(fileName);
    // Single quotes are doubled so the path stays inside the SQL string literal; for example,
    // /tmp/o'k.fdb becomes '/tmp/o''k.fdb'.
    path.replace('\'', "''");
    const QByteArray sql =
        "CREATE DATABASE '" + path + "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UNICODE_FSS";
    ISC_STATUS_ARRAY status = {};
    // Both handles start as zero; CREATE DATABASE fills db with an attachment to the new file,
    // which is detached at once.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr) != 0)
        throw EDatabaseError(StatusText(status));
    ISC_STATUS_ARRAY detachStatus = {};
    isc_detach_database(detachStatus, &db);
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// ---------------------------------------------------------------------------------------------

TConnection::TConnection() : FName(QStringLiteral("pelmora-%1").arg(gConnectionCounter.fetchAndAddRelaxed(1))) {}

TConnection::~TConnection()
{
    Close();
}

void TConnection::Open(const TConnectionParams &params)
{
    InitEngine();
    // Close comes first, so reopening drops the registration held under the same name.
    Close();
    FParams = params;
    FThread = QThread::currentThread();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), FName);
        db.setDatabaseName(params.Database);
        db.setUserName(params.UserName);
        db.setPassword(params.Password);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=") + params.CharacterSet);
        if (db.open())
            return;
        const QString message = ErrorText(db.lastError());
        // The local handle is dropped before removeDatabase, because Qt expects no QSqlDatabase
        // copies to remain when a connection is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(FName);
        // Reset on failure so the object counts as closed and Close does nothing.
        FThread = nullptr;
        throw EDatabaseError(message.isEmpty() ? QStringLiteral("データベースを開けませんでした。") : message);
    }
}

void TConnection::Close()
{
    // A null FThread marks a closed connection; closing twice, or before any Open, does nothing.
    if (FThread == nullptr)
        return;
    {
        // The handle lives in its own block so it is gone before removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(FName, false);
        if (db.isOpen()) {
            if (FInTransaction)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(FName);
    FThread = nullptr;
    FInTransaction = false;
}

bool TConnection::Connected() const
{
    // False from any thread other than the opening one, even when the connection is open.
    return FThread != nullptr && FThread == QThread::currentThread() && QSqlDatabase::database(FName, false).isOpen();
}

void TConnection::CheckThread() const
{
    if (FThread == nullptr)
        throw EDatabaseError(QStringLiteral("データベースに接続されていません。"));
    if (FThread != QThread::currentThread())
        throw EDatabaseError(QStringLiteral("データベース接続は作成したスレッドでのみ使用できます。"));
}

QSqlDatabase TConnection::Database() const
{
    CheckThread();
    return QSqlDatabase::database(FName, false);
}

void TConnection::StartTransaction()
{
    QSqlDatabase db = Database();
    // Nested transactions are refused; the InTransaction template reuses an open one instead of
    // calling this.
    if (FInTransaction)
        throw EDatabaseError(QStringLiteral("トランザクションはすでに開始されています。"));
    if (!db.transaction())
        throw EDatabaseError(ErrorText(db.lastError()));
    FInTransaction = true;
}

void TConnection::Commit()
{
    QSqlDatabase db = Database();
    // Committing without a transaction is a no-op.
    if (!FInTransaction)
        return;
    if (!db.commit())
        throw EDatabaseError(ErrorText(db.lastError()));
    FInTransaction = false;
}

void TConnection::Rollback()
{
    QSqlDatabase db = Database();
    if (!FInTransaction)
        return;
    // Cleared before the rollback, so the connection stops counting as in a transaction even when
    // the rollback fails.
    FInTransaction = false;
    if (!db.rollback())
        throw EDatabaseError(ErrorText(db.lastError()));
}

void TConnection::ExecSQL(const QString &sql, const TParams &params)
{
    QSqlDatabase db = Database();
    QSqlQuery query(db);
    // Without parameters the text runs directly; with them it is prepared and bound first.
    if (params.empty()) {
        if (!query.exec(sql))
            throw EDatabaseError(ErrorText(query.lastError()));
    } else {
        if (!query.prepare(sql))
            throw EDatabaseError(ErrorText(query.lastError()));
        BindParams(query, params);
        if (!query.exec())
            throw EDatabaseError(ErrorText(query.lastError()));
    }
}

// ---------------------------------------------------------------------------------------------

void BindParams(QSqlQuery &query, const TParams &params)
{
    for (const auto &[name, value] : params) {
        // "id" and ":id" both bind the placeholder ":id".
        const QString placeholder = name.startsWith(u':') ? name : u':' + name;
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.bindValue(placeholder, QStringLiteral(""));
        else
            query.bindValue(placeholder, value);
    }
}

TQuery::~TQuery() = default;

void TQuery::SetSQL(const QString &sql)
{
    // A new statement drops the old result first.
    Close();
    FSQL = sql;
    FParams.clear();
}

void TQuery::SetParam(const QString &name, const QVariant &value)
{
    // Names match without regard to case, so setting "ID" after "id" replaces the value in place
    // and keeps the first name and its position.
    for (auto &param : FParams) {
        if (param.first.compare(name, Qt::CaseInsensitive) == 0) {
            param.second = value;
            return;
        }
    }
    FParams.emplace_back(name, value);
}

void TQuery::SetParam(const QString &name, const QString &value)
{
    SetParam(name, QVariant(value.isNull() ? QStringLiteral("") : value));
}

void TQuery::SetParam(const QString &name, Sys::TDateTime value)
{
    SetParam(name, QVariant(value.ToQDateTime()));
}

void TQuery::Run(bool withResult)
{
    // FQuery is assigned only after exec succeeds, so a prepare or exec failure leaves the query
    // closed and inactive.
    Close();
    QSqlDatabase db = FConnection->Database();
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(true);
    if (!query->prepare(FSQL))
        throw EDatabaseError(ErrorText(query->lastError()));
    BindParams(*query, FParams);
    if (!query->exec())
        throw EDatabaseError(ErrorText(query->lastError()));
    FQuery = std::move(query);
    FActive = withResult;
    // Eof is true until the first Fetch; for a statement run without a result it stays true while
    // Active is false.
    FEof = true;
    if (withResult)
        Fetch();
}

void TQuery::Fetch()
{
    // next() returns false both at the end and on an error; lastError tells the two apart.
    FEof = !FQuery->next();
    // A row that cannot be fetched is an error, not the end of the rows.
    if (FEof && FQuery->lastError().isValid()) {
        const QString message = ErrorText(FQuery->lastError());
        // Closed before the throw, so the query is inactive rather than left on a failed row.
        Close();
        throw EDatabaseError(message);
    }
}

void TQuery::Open()
{
    Run(true);
}

int TQuery::ExecSQL()
{
    Run(false);
    // The row count is read before Close drops the Qt query that holds it.
    const int rows = FQuery->numRowsAffected();
    Close();
    return rows;
}

void TQuery::Close()
{
    // Dropping the Qt query ends its statement (and an auto-commit transaction of its own).
    FQuery.reset();
    FActive = false;
    FEof = true;
}

void TQuery::Next()
{
    // At the end, Next does nothing instead of fetching past the last row.
    if (Eof())
        return;
    Fetch();
}

QVariant TQuery::Field(int index) const
{
    if (!FActive || FEof)
        throw EDatabaseError(QStringLiteral("現在の行がありません。"));
    if (index < 0 || index >= FQuery->record().count())
        throw EDatabaseError(QStringLiteral("フィールド番号 %1 が見つかりません。").arg(index));
    return FQuery->value(index);
}

QVariant TQuery::Field(const QString &name) const
{
    if (!FActive || FEof)
        throw EDatabaseError(QStringLiteral("現在の行がありません。"));
    const int index = FQuery->record().indexOf(name);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("フィールド '%1' が見つかりません。").arg(name));
    return FQuery->value(index);
}

bool TQuery::IsNull(const QString &name) const
{
    return Field(name).isNull();
}

int TQuery::AsInteger(const QString &name) const
{
    const QVariant value = Field(name);
    // Null gives 0, and so does a value that does not convert to a number.
    return value.isNull() ? 0 : value.toInt();
}

QString TQuery::AsString(const QString &name) const
{
    const QVariant value = Field(name);
    return value.isNull() ? QStringLiteral("") : value.toString();
}

Sys::TDateTime TQuery::AsDateTime(const QString &name) const
{
    const QVariant value = Field(name);
    // Null gives a default TDateTime rather than raising.
    if (value.isNull())
        return Sys::TDateTime();
    return Sys::TDateTime::FromQDateTime(value.toDateTime());
}

} // namespace Db
