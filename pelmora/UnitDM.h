#pragma once
// The data module: the one database connection and query of the program, opening, creating and
// upgrading the database file from the schema scripts.

#include "pelmora/Db.h"

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace UnitDM {

// The schema version the program needs.
inline constexpr int SCHEMA_VERSION = 5;

// "<program folder>/db": where the schema scripts ship.
QString DefaultScriptDirectory();

class TDataModule1
{
public:
    explicit TDataModule1(const QString &scriptDirectory = DefaultScriptDirectory());
    ~TDataModule1();
    TDataModule1(const TDataModule1 &) = delete;
    TDataModule1 &operator=(const TDataModule1 &) = delete;

    const QString &ScriptDirectory() const { return FScriptDirectory; }
    void SetScriptDirectory(const QString &folder) { FScriptDirectory = folder; }

    // Opens the file when it exists, else creates it (folders, file, db.sql and value.sql);
    // then upgrades it. Errors opening or creating the database leave as EDatabaseError; so
    // does a database file that another running program holds (DatabaseInUseMessage).
    void Connect(const QString &DBFileName);
    void OpenDatabase(const QString &FileName, bool Create);
    // Builds the new database under CreatingFileName(FileName) in the same folder (owner-only,
    // initial scripts run), then renames it into place and opens it: a start cut short never
    // leaves a half-made database under the real name.
    void CreateDatabase(const QString &FileName);
    static QString CreatingFileName(const QString &FileName);
    static QString DatabaseInUseMessage(const QString &FileName);
    // db.sql then value.sql, each in a transaction of its own; a failure rolls that one back
    // and the next still runs.
    void RunInitialScripts();
    // Runs v%.4u.sql for the current version until SCHEMA_VERSION is reached. A failing script,
    // or one that does not raise VERSION, is rolled back or stopped at, shown through
    // OnWarning, and the program is asked to end (OnTerminate).
    void UpgradeDatabase();
    // Reads a script (UTF-8 or UTF-16 by byte-order mark, else code page 932) and runs it.
    void ExecuteScriptFile(const QString &FileName);
    // A statement ends at a line whose last character is ";"; a group holding only ";" is
    // skipped and lines after the last terminator never run.
    void ExecuteScriptLines(const QStringList &Lines);

    // VERSION of the first SYSTEM row; 0 when there is no row or it is null.
    int ReadSchemaVersion();

    // The "Password" connection parameter: the setting Password of section Database in
    // Rondel.co.ltd/Pelmora/Pelmora.ini under the user's configuration folder, with the
    // program's long-standing value as default (the embedded engine does not check it).
    static QString Password();
    static QString SettingsFileName();

    Db::TConnection FDConnection1;
    Db::TQuery FDQuery1{FDConnection1};

    // Shows a warning box; without a handler the text goes to the warning log.
    std::function<void(const QString &message)> OnWarning;
    // Asks the application to end at its next turn of the message loop.
    std::function<void()> OnTerminate;
    bool TerminateRequested() const { return FTerminateRequested; }

private:
    void Warn(const QString &message);
    void Terminate();
    void LockDatabase(const QString &FileName);

    QString FScriptDirectory;
    // Held while the program uses the database file, so that a second instance is told so.
    std::unique_ptr<QLockFile> FLock;
    bool FTerminateRequested = false;
};

// The program's data module, set by the program entry.
extern TDataModule1 *DataModule1;

} // namespace UnitDM
