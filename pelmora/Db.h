#pragma once
// Small data-access layer over the embedded Firebird engine: a connection with explicit
// transactions and a query with named parameters, both raising EDatabaseError with the engine's
// message. A connection belongs to the thread that made it; a worker thread opens its own with
// the same parameters (TConnection::Open(other.Params())).

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

#include "shared/DateTime.h"

namespace Db {

// Prepares the in-process engine once per process: its lock folder is a private folder of ours
// unless FIREBIRD_LOCK is already set. Called by everything below before the engine is used.
void InitEngine();

// Creates an empty database file (UNICODE_FSS, dialect 3) through the client API and gives it
// mode 0600. Raises EDatabaseError with the engine's message.
void CreateDatabaseFile(const QString &fileName);

struct TConnectionParams
{
    QString Database; // full path of the database file
    QString UserName = QStringLiteral("SYSDBA");
    QString Password; // not checked by the embedded engine
    QString CharacterSet = QStringLiteral("UNICODE_FSS");
};

using TParams = std::vector<std::pair<QString, QVariant>>;

class TConnection
{
public:
    TConnection();
    ~TConnection();
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    void Open(const TConnectionParams &params);
    void Close();
    bool Connected() const;
    const TConnectionParams &Params() const { return FParams; }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return FInTransaction; }

    // Runs one statement without a result set. Without a transaction of the caller's it
    // commits on its own.
    void ExecSQL(const QString &sql, const TParams &params = {});

    // The Qt connection, for TQuery. Raises EDatabaseError when not open or used from a thread
    // other than the one that made the connection.
    QSqlDatabase Database() const;

private:
    void CheckThread() const;

    QString FName;
    TConnectionParams FParams;
    QThread *FThread = nullptr;
    bool FInTransaction = false;
};

class TQuery
{
public:
    explicit TQuery(TConnection &connection) : FConnection(&connection) {}
    ~TQuery();
    TQuery(const TQuery &) = delete;
    TQuery &operator=(const TQuery &) = delete;

    TConnection &Connection() const { return *FConnection; }

    // A new statement: closes the query and forgets the parameters.
    void SetSQL(const QString &sql);
    const QString &SQL() const { return FSQL; }
    void SetParam(const QString &name, const QVariant &value);
    void SetParam(const QString &name, const QString &value);
    void SetParam(const QString &name, int value) { SetParam(name, QVariant(value)); }
    void SetParam(const QString &name, Sys::TDateTime value);

    // Runs the statement and stands on its first row (Eof when there is none).
    void Open();
    // Runs a statement without result set; returns the number of rows it touched.
    int ExecSQL();
    void Close();
    bool Active() const { return FActive; }

    bool Eof() const { return !FActive || FEof; }
    void Next();

    // Values of the current row; an unknown field raises EDatabaseError.
    QVariant Field(const QString &name) const;
    QVariant Field(int index) const;
    bool IsNull(const QString &name) const;
    int AsInteger(const QString &name) const;             // null gives 0
    QString AsString(const QString &name) const;          // null gives ""
    Sys::TDateTime AsDateTime(const QString &name) const; // null gives the zero date

private:
    void Run(bool withResult);
    void Fetch();

    TConnection *FConnection;
    QString FSQL;
    TParams FParams;
    std::unique_ptr<QSqlQuery> FQuery;
    bool FActive = false;
    bool FEof = true;
};

// Runs `work` inside the connection's transaction: its own one (committed, or rolled back on
// failure) unless the caller already has one.
template <typename Work>
void InTransaction(TConnection &Connection, Work &&work)
{
    if (Connection.InTransaction()) {
        work();
        return;
    }
    Connection.StartTransaction();
    try {
        work();
        Connection.Commit();
    } catch (...) {
        try {
            Connection.Rollback();
        } catch (...) {
        }
        throw;
    }
}

// Closes a query when it leaves scope, also when an exception passes.
class TQueryCloser
{
public:
    explicit TQueryCloser(TQuery &query) : FQuery(query) {}
    ~TQueryCloser() { FQuery.Close(); }
    TQueryCloser(const TQueryCloser &) = delete;
    TQueryCloser &operator=(const TQueryCloser &) = delete;

private:
    TQuery &FQuery;
};

// Binds parameters to a prepared Qt query; null texts are bound as "" (not SQL null).
void BindParams(QSqlQuery &query, const TParams &params);

} // namespace Db
