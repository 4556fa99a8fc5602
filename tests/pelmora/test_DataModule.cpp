/*
 * Tests the data module that creates, opens and upgrades the program's local database, and also
 * tests its SQL script runner and its connection and query wrappers. The first-start tests build a
 * Reopened wrapper on a temporary path and call Connect. They then check the collected warnings,
 * the terminate calls, the file and folder modes and the schema version. The upgrade tests start
 * from the shared database fixture, set SYSTEM.VERSION and release the fixture's connection. They
 * then reopen the file with a fixture script folder. The script tests feed line lists and encoded
 * files, and the connection tests cover transactions, threads and engine errors.
 */
#include "PelmoraTestDb.h"

#include "pelmora/Model.h"
#include "shared/Exceptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>

namespace {

// The macro is pasted beside a string literal, so it must itself expand to a string literal; the
// result is the fixture root's pelmora subfolder joined with name.
QString FixtureFolder(const char *name) { return QStringLiteral(RONDEL_FIXTURES_DIR "/pelmora/") + QLatin1String(name); }

// Returns only the permission bits (st_mode & 0777), so the file-type bits never spoil a
// comparison with 0700 or 0600. A failed stat gives 0, which matches neither value, so a missing
// path fails the check instead of passing.
mode_t ModeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

// A data module on an existing database file, with its warnings collected.
struct Reopened
{
    // The hooks are installed before any Connect, so a warning or terminate raised during creation
    // or upgrade is caught. The lambdas capture this, so they write into this object's Warnings
    // and TerminateCalls.
    Reopened(const QString &scriptFolder)
        : Module(scriptFolder)
    {
        Module.OnWarning = [this](const QString &message) { Warnings.append(message); };
        Module.OnTerminate = [this] { ++TerminateCalls; };
    }
    UnitDM::TDataModule1 Module;
    QStringList Warnings;
    // Tests expect 0 after a clean start and exactly 1 when an upgrade script fails.
    int TerminateCalls = 0;
};

// The value is pasted into the SQL text without quotes, so callers pass a numeric string such as
// "3".
void SetVersion(UnitDM::TDataModule1 &module, const QString &value)
{
    module.FDConnection1.ExecSQL(QStringLiteral("update \"SYSTEM\" set \"VERSION\"=") + value);
}

// The two parent folders do not exist yet, so Connect must create each level, create the file, run
// the initial scripts and upgrade to SCHEMA_VERSION, all without a warning.
TEST(DataModuleFirstStart, CreatesPrivateFoldersAndFileThenFillsIt)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString file = Model::CombinePath(
        {root.path(), QStringLiteral("Rondel.co.ltd"), QStringLiteral("Pelmora"), QStringLiteral("PELMORA.DB")});
    Reopened opened(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
    opened.Module.Connect(file);

    EXPECT_TRUE(opened.Warnings.isEmpty()) << opened.Warnings.join(u'\n').toStdString();
    EXPECT_EQ(opened.TerminateCalls, 0);
    EXPECT_TRUE(QFileInfo(file).isFile());
    // Each created folder level is checked on its own: both must be 0700, and the file itself must
    // be 0600.
    EXPECT_EQ(ModeOf(root.filePath(QStringLiteral("Rondel.co.ltd"))), 0700u);
    EXPECT_EQ(ModeOf(root.filePath(QStringLiteral("Rondel.co.ltd/Pelmora"))), 0700u);
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(opened.Module.ReadSchemaVersion(), UnitDM::SCHEMA_VERSION);
}

// The initial scripts of this fixture leave version 3, so Connect must then apply v0003.sql and
// v0004.sql to reach 5.
TEST(DataModuleFirstStart, NewDatabaseIsUpgradedFromTheVersionTheInitialScriptsLeave)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString file = root.filePath(QStringLiteral("PELMORA.DB"));
    Reopened opened(FixtureFolder("initial-upgrade")); // value.sql stores version 3
    opened.Module.Connect(file);
    EXPECT_TRUE(opened.Warnings.isEmpty()) << opened.Warnings.join(u'\n').toStdString();
    EXPECT_EQ(opened.TerminateCalls, 0);
    EXPECT_EQ(opened.Module.ReadSchemaVersion(), 5);
    // v0004.sql used the table that v0003.sql made: both ran, each committed on its own.
    Db::TQuery query(opened.Module.FDConnection1);
    // A STEP of 4 shows that v0004.sql ran after v0003.sql had made UPGRADE_STEPS.
    query.SetSQL(QStringLiteral("select STEP from UPGRADE_STEPS"));
    query.Open();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.AsInteger(QStringLiteral("STEP")), 4);
}

// The folder name has apostrophes and blanks. The inner block destroys the first module at its
// end, and the reopen must find the value 33 it wrote, which proves the same file was reopened and
// not made afresh.
TEST(DataModuleFirstStart, QuotesAndBlanksInThePathAreCreatedAndReopened)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString file = root.filePath(QStringLiteral("it's a 'db'/PELMORA.DB"));
    {
        Reopened created(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
        created.Module.Connect(file);
        EXPECT_TRUE(created.Warnings.isEmpty()) << created.Warnings.join(u'\n').toStdString();
        created.Module.FDConnection1.ExecSQL(QStringLiteral("update SYSTEM set TIMER_INTERVAL=33"));
    }
    EXPECT_TRUE(QFileInfo(file).isFile());
    Reopened reopened(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
    reopened.Module.Connect(file);
    Db::TQuery query(reopened.Module.FDConnection1);
    query.SetSQL(QStringLiteral("select TIMER_INTERVAL from SYSTEM"));
    query.Open();
    EXPECT_EQ(query.AsInteger(QStringLiteral("TIMER_INTERVAL")), 33);
}

// A first start cut short leaves only its temporary file, which the next start replaces.
TEST(DataModuleFirstStart, LeftoverOfAnInterruptedStartIsRemovedAndTheDatabaseMade)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString file = root.filePath(QStringLiteral("PELMORA.DB"));
    // CreatingFileName gives the name that a first start uses before the database reaches its
    // final name.
    const QString creating = UnitDM::TDataModule1::CreatingFileName(file);
    EXPECT_EQ(QFileInfo(creating).path(), root.path()); // beside the database, so the rename stays atomic
    QFile leftover(creating);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write(QByteArray(4096, '\x5A')); // half a database: the engine cannot read it
    leftover.close();

    // Connect must discard the unreadable leftover and build the database from the scripts.
    Reopened opened(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
    opened.Module.Connect(file);
    EXPECT_TRUE(opened.Warnings.isEmpty()) << opened.Warnings.join(u'\n').toStdString();
    EXPECT_EQ(opened.Module.ReadSchemaVersion(), UnitDM::SCHEMA_VERSION);
    // The leftover is gone, and the final file has the usual 0600 mode, so it went through the
    // normal create path.
    EXPECT_FALSE(QFileInfo::exists(creating));
    EXPECT_EQ(ModeOf(file), 0600u);
}

// Run only by KilledFirstStartLeavesNoBrokenDatabase, in a process of its own that it kills.
TEST(DataModuleFirstStart, DISABLED_ChildCreatesTheDatabase)
{
    // The variable is set only by KilledFirstStartLeavesNoBrokenDatabase; in an ordinary run it is
    // empty and the test skips. The DISABLED_ prefix also keeps the test out of ordinary runs.
    const QString file = qEnvironmentVariable("RONDEL_PELMORA_CHILD_DB");
    if (file.isEmpty())
        GTEST_SKIP();
    UnitDM::TDataModule1 module(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
    module.Connect(file);
}

TEST(DataModuleFirstStart, KilledFirstStartLeavesNoBrokenDatabase)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString file = root.filePath(QStringLiteral("PELMORA.DB"));
    const QString creating = UnitDM::TDataModule1::CreatingFileName(file);

    // The child reruns this same test binary, with the filter naming only the disabled child test.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RONDEL_PELMORA_CHILD_DB"), file);
    // The engine's shared memory of its own, as a program has: killed while it holds a lock there,
    // it would leave this process, which mapped the same memory in earlier tests, waiting for ever.
    // The next start after a killed one is a new process, which finds no such memory in use.
    QTemporaryDir childLocks(QDir::tempPath() + QStringLiteral("/rondel-test-fb-XXXXXX"));
    ASSERT_TRUE(childLocks.isValid());
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), childLocks.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DataModuleFirstStart.DISABLED_ChildCreatesTheDatabase")});
    ASSERT_TRUE(child.waitForStarted());
    // Kill it as soon as a database file appears: the initial scripts are running then.
    QElapsedTimer waited;
    waited.start();
    // Polls every 2 ms until the temporary or the final file appears, the child ends, or 30 s
    // pass. The short sleep keeps the kill close to the moment creation begins. If the child has
    // already finished, the kill does nothing and the reopen below must still succeed.
    while (!QFileInfo::exists(creating) && !QFileInfo::exists(file) && child.state() == QProcess::Running &&
           waited.elapsed() < 30000)
        QThread::msleep(2);
    child.kill();
    child.waitForFinished();

    // Whatever it left, the next start opens a complete database.

    Reopened opened(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
    opened.Module.Connect(file);
    EXPECT_TRUE(opened.Warnings.isEmpty()) << opened.Warnings.join(u'\n').toStdString();
    EXPECT_EQ(opened.Module.ReadSchemaVersion(), UnitDM::SCHEMA_VERSION);
    EXPECT_TRUE(opened.Module.FDConnection1.Connected());
    // Whether the child was killed early or late, no temporary file may outlive the next start.
    EXPECT_FALSE(QFileInfo::exists(creating));
}

// Both modules are in this one process. The second Connect must fail with EDatabaseError, carrying
// a message that names the file in %1, and it must leave its connection closed.
TEST(DataModuleFirstStart, SecondInstanceIsToldTheDatabaseIsInUse)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString file = root.filePath(QStringLiteral("PELMORA.DB"));
    auto first = std::make_unique<Reopened>(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
    first->Module.Connect(file);

    Reopened second(QStringLiteral(PELMORA_DB_SCRIPT_DIR));
    QString message;
    try {
        second.Module.Connect(file);
    } catch (const EDatabaseError &e) {
        message = e.Message();
    }
    EXPECT_EQ(message, QStringLiteral("データベース %1 は、起動中の別のPelmoraが使用しています。").arg(file));
    EXPECT_FALSE(second.Module.FDConnection1.Connected());
    // The first goes on undisturbed, and once it has ended the file can be opened again.
    first->Module.FDConnection1.ExecSQL(QStringLiteral("update SYSTEM set TIMER_INTERVAL=21"));
    // Destroying the first module closes its connection, so the second Connect can now open the
    // file and see the 21 the first one wrote.
    first.reset();
    second.Module.Connect(file);
    Db::TQuery query(second.Module.FDConnection1);
    query.SetSQL(QStringLiteral("select TIMER_INTERVAL from SYSTEM"));
    query.Open();
    EXPECT_EQ(query.AsInteger(QStringLiteral("TIMER_INTERVAL")), 21);
}

// The file lies under the generic writable data location, in a vendor folder and a product folder.
TEST(DataModuleFirstStart, DatabaseFileLivesUnderLocalApplicationData)
{
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/Rondel.co.ltd/Pelmora/PELMORA.DB");
    EXPECT_EQ(Model::GetDatabaseFileName(), expected);
}

// Password reads the settings file. With the file removed it returns the built-in default, and
// after an INI file with [Database] Password=changed is written, it returns that value. The file
// is removed before and after so no other test sees it.
TEST(DataModuleFirstStart, ConnectionPasswordIsASettingWithTheOldValueAsDefault)
{
    const QString file = UnitDM::TDataModule1::SettingsFileName();
    QFile::remove(file);
    EXPECT_EQ(UnitDM::TDataModule1::Password(), QStringLiteral("plumvotex"));

    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Database]\r\nPassword=changed\r\n");
    settings.close();
    EXPECT_EQ(UnitDM::TDataModule1::Password(), QStringLiteral("changed"));
    QFile::remove(file);
}

TEST(DataModuleFirstStart, DefaultScriptFolderIsBesideTheProgram)
{
    // The script folder is the db subfolder of the executable's folder.
    EXPECT_EQ(UnitDM::DefaultScriptDirectory(), QCoreApplication::applicationDirPath() + QStringLiteral("/db"));
}

// In the initial-partial fixture, db.sql fails partway. Its whole transaction rolls back, but
// value.sql still runs and creates FROM_VALUE_SCRIPT. Connect then throws when it reads the
// version.
TEST(DataModuleFirstStart, FailingInitialScriptIsRolledBackAndTheNextStillRuns)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString file = root.filePath(QStringLiteral("PELMORA.DB"));
    {
        Reopened opened(FixtureFolder("initial-partial"));
        // Without SYSTEM the version query fails and the error leaves Connect.
        EXPECT_THROW(opened.Module.Connect(file), EDatabaseError);
    }
    UnitDM::TDataModule1 check(FixtureFolder("initial-partial"));
    // A fresh module reopens the file to inspect what the failed Connect left behind.
    check.OpenDatabase(file, false);
    Db::TQuery query(check.FDConnection1);
    const auto tableExists = [&](const QString &name) {
        // RDB$RELATIONS lists the database's tables, and the names are compared in upper case as
        // the scripts store them.
        query.SetSQL(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME=:N"));
        query.SetParam(QStringLiteral("N"), name);
        query.Open();
        const bool exists = query.Field(0).toInt() > 0;
        // The query is closed after each count so the same query can be reused for the next name.
        query.Close();
        return exists;
    };
    EXPECT_FALSE(tableExists(QStringLiteral("SYSTEM"))); // db.sql as a whole was rolled back
    EXPECT_TRUE(tableExists(QStringLiteral("FROM_VALUE_SCRIPT")));
}

// A script folder that does not exist makes Connect throw EDatabaseError.
TEST(DataModuleFirstStart, MissingScriptFolderLeavesConnectWithTheError)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    Reopened opened(root.filePath(QStringLiteral("no-scripts")));
    EXPECT_THROW(opened.Module.Connect(root.filePath(QStringLiteral("PELMORA.DB"))), EDatabaseError);
}

using DataModuleUpgradeTest = PelmoraDbTest;

// Covers 5, the current version, and 7, a newer one. Each round writes the version through the
// fixture, then Release drops the fixture's connection so the Reopened module can open the file.
// After the round, Reconnect gives the fixture its connection back for the next round and for
// teardown.
TEST_F(DataModuleUpgradeTest, CurrentOrNewerDatabaseRunsNoScript)
{
    for (const QString &version : {QStringLiteral("5"), QStringLiteral("7")}) {
        SCOPED_TRACE(testing::PrintToString(version));
        SetVersion(*FDataModule, version);
        Release();
        {
            // Every upgrade script of this folder would fail; none may run.
            Reopened opened(FixtureFolder("upgrade-fail"));
            opened.Module.Connect(DatabaseFile());
            EXPECT_TRUE(opened.Warnings.isEmpty());
            EXPECT_EQ(opened.TerminateCalls, 0);
            EXPECT_EQ(opened.Module.ReadSchemaVersion(), version.toInt());
        }
        Reconnect();
    }
}

// Starting at 3, the upgrade-ok scripts v0003.sql and v0004.sql run in turn and reach 5, and no
// termination is requested.
TEST_F(DataModuleUpgradeTest, RunsOneScriptPerVersionUpToFive)
{
    SetVersion(*FDataModule, QStringLiteral("3"));
    Release();

    Reopened opened(FixtureFolder("upgrade-ok"));
    opened.Module.Connect(DatabaseFile());
    EXPECT_TRUE(opened.Warnings.isEmpty()) << opened.Warnings.join(u'\n').toStdString();
    EXPECT_FALSE(opened.Module.TerminateRequested());
    EXPECT_EQ(opened.Module.ReadSchemaVersion(), 5);

    // v0004.sql has no byte-order mark: it is read in code page 932.
    Db::TQuery query(opened.Module.FDConnection1);
    query.SetSQL(QStringLiteral("select STEP, NOTE from UPGRADE_STEPS"));
    query.Open();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.AsInteger(QStringLiteral("STEP")), 4);
    EXPECT_EQ(query.AsString(QStringLiteral("NOTE")), QStringLiteral("バージョン4から5へ"));
}

// With the only SYSTEM row deleted, ReadSchemaVersion yields 0. The runner then goes straight from
// v0000.sql to v0003.sql, so v0000.sql must leave the version at 3.
TEST_F(DataModuleUpgradeTest, MissingSettingsRowCountsAsVersionZero)
{
    FDataModule->FDConnection1.ExecSQL(QStringLiteral("delete from \"SYSTEM\""));
    EXPECT_EQ(FDataModule->ReadSchemaVersion(), 0);

    FDataModule->SetScriptDirectory(FixtureFolder("upgrade-ok"));
    FDataModule->UpgradeDatabase(); // v0000.sql, v0003.sql, v0004.sql
    EXPECT_TRUE(FWarnings.isEmpty()) << FWarnings.join(u'\n').toStdString();
    EXPECT_EQ(FDataModule->ReadSchemaVersion(), 5);
}

// Starting at 3, v0003.sql succeeds and raises the version to 4, while v0004.sql fails. Connect
// still returns, but it reports one warning that names the missing table, calls OnTerminate once
// and leaves no transaction open.
TEST_F(DataModuleUpgradeTest, FailingScriptIsRolledBackReportedAndEndsTheProgram)
{
    SetVersion(*FDataModule, QStringLiteral("3"));
    Release();

    Reopened opened(FixtureFolder("upgrade-fail"));
    opened.Module.Connect(DatabaseFile()); // returns normally
    ASSERT_EQ(opened.Warnings.size(), 1);
    EXPECT_TRUE(opened.Warnings[0].contains(QStringLiteral("NO_SUCH_TABLE"))) << opened.Warnings[0].toStdString();
    EXPECT_EQ(opened.TerminateCalls, 1);
    EXPECT_TRUE(opened.Module.TerminateRequested());
    // v0003.sql stays done; v0004.sql's first statement was rolled back with it.
    EXPECT_EQ(opened.Module.ReadSchemaVersion(), 4);
    EXPECT_FALSE(opened.Module.FDConnection1.InTransaction());
}

// v0003.sql runs but leaves the version at 3, so running it again would loop. Instead the module
// warns with the script's name and requests termination. OnTerminate is set to an empty function,
// so the request can be seen only through TerminateRequested.
TEST_F(DataModuleUpgradeTest, ScriptThatDoesNotRaiseTheVersionStopsTheLoop)
{
    SetVersion(*FDataModule, QStringLiteral("3"));
    FDataModule->SetScriptDirectory(FixtureFolder("upgrade-stuck"));
    FDataModule->OnTerminate = [] {};
    FDataModule->UpgradeDatabase();
    ASSERT_EQ(FWarnings.size(), 1);
    EXPECT_TRUE(FWarnings[0].contains(QStringLiteral("v0003.sql"))) << FWarnings[0].toStdString();
    EXPECT_TRUE(FDataModule->TerminateRequested());
    EXPECT_EQ(FDataModule->ReadSchemaVersion(), 3);
    // The script ran exactly once.
    EXPECT_EQ(Scalar(QStringLiteral("select TIMER_INTERVAL from SYSTEM")).toInt(), 11);
}

// Version 2 needs v0002.sql, which the folder lacks. The result is one warning naming that file, a
// termination request and an unchanged version.
TEST_F(DataModuleUpgradeTest, MissingUpgradeScriptIsReported)
{
    SetVersion(*FDataModule, QStringLiteral("2"));
    FDataModule->SetScriptDirectory(FixtureFolder("upgrade-ok")); // has no v0002.sql
    FDataModule->UpgradeDatabase();
    ASSERT_EQ(FWarnings.size(), 1);
    EXPECT_TRUE(FWarnings[0].contains(QStringLiteral("v0002.sql"))) << FWarnings[0].toStdString();
    EXPECT_TRUE(FDataModule->TerminateRequested());
    EXPECT_EQ(FDataModule->ReadSchemaVersion(), 2);
}

// ---------------------------------------------------------------------------------------------
// Script runner

struct ScriptCase
{
    // lines are the script lines in order, inserted is the sorted content of T expected
    // afterwards, and fails says whether EDatabaseError is expected.
    const char *name;
    std::vector<const char *> lines;
    std::vector<int> inserted;
    bool fails;
};

// Lets gtest print a parameter by its case name instead of dumping its bytes.
void PrintTo(const ScriptCase &c, std::ostream *os) { *os << c.name; }

class ScriptRunnerTest : public PelmoraDbTest, public testing::WithParamInterface<ScriptCase>
{
protected:
    // Each test gets a fresh table T after the base fixture has opened the database.
    void SetUp() override
    {
        PelmoraDbTest::SetUp();
        Connection().ExecSQL(QStringLiteral("create table T (N integer)"));
    }
    // Reads every N in ascending order, so each expected list is written sorted. It then closes
    // the shared query so later use starts clean.
    std::vector<int> Inserted()
    {
        std::vector<int> values;
        Query().SetSQL(QStringLiteral("select N from T order by N"));
        Query().Open();
        while (!Query().Eof()) {
            values.push_back(Query().AsInteger(QStringLiteral("N")));
            Query().Next();
        }
        Query().Close();
        return values;
    }
};

TEST_P(ScriptRunnerTest, RunsStatementsEndedByASemicolonAtLineEnd)
{
    QStringList lines;
    for (const char *line : GetParam().lines)
        lines.append(QString::fromUtf8(line));
    if (GetParam().fails)
        EXPECT_THROW(FDataModule->ExecuteScriptLines(lines), EDatabaseError);
    else
        EXPECT_NO_THROW(FDataModule->ExecuteScriptLines(lines));
    // The table is checked even after a throw, so FirstFailureStops shows that 10 stays in T while
    // 11 never runs.
    EXPECT_EQ(Inserted(), GetParam().inserted);
}

// Taken together, the cases fix the rules. A statement ends only where a line's last character is
// ';', so "--;  " with trailing blanks does not end one. Groups holding nothing but blanks and
// semicolons are skipped. Text after the last terminator is dropped. The first failing statement
// stops the run.
const ScriptCase kScriptCases[] = {
    {"OneLine", {"insert into T values (1);"}, {1}, false},
    {"SpansLines", {"insert into T", "  values (2)", ";"}, {2}, false},
    {"SemicolonInsideLineDoesNotEnd", {"insert into T /* ; */", "values (3);"}, {3}, false},
    {"SemicolonBeforeBlanksDoesNotEnd", {"insert into T values (4) --;  ", ";", "insert into T values (5);"}, {4, 5}, false},
    {"OnlySemicolonGroupsAreSkipped", {";", "", "  ", ";", "insert into T values (6);", " ;"}, {6}, false},
    {"TextAfterLastTerminatorNeverRuns", {"insert into T values (7);", "insert into T values (8)"}, {7}, false},
    {"CommentsAndBlankLinesBeforeStatement", {"-- first", "", "insert into T values (9);"}, {9}, false},
    {"FirstFailureStops", {"insert into T values (10);", "insert into NO_TABLE values (1);", "insert into T values (11);"}, {10}, true},
    {"NoLines", {}, {}, false},
};

// Each case's name becomes the test name, so names must be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(DataModule, ScriptRunnerTest, testing::ValuesIn(kScriptCases),
                         [](const testing::TestParamInfo<ScriptCase> &info) { return std::string(info.param.name); });

struct ScriptFileCase
{
    const char *name;
    // The whole file content, byte-order mark included.
    QByteArray bytes;
};

void PrintTo(const ScriptFileCase &c, std::ostream *os) { *os << c.name; }

class ScriptFileTest : public PelmoraDbTest, public testing::WithParamInterface<ScriptFileCase>
{};

// Whatever the encoding, the note read back must equal the literal text in kNoteScript.
TEST_P(ScriptFileTest, ReadsByteOrderMarkOrCodePage932)
{
    Connection().ExecSQL(QStringLiteral("create table NOTES (NOTE varchar(50))"));
    const QString path = FDir.filePath(QStringLiteral("script.sql"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().bytes);
    file.close();
    FDataModule->ExecuteScriptFile(path);
    EXPECT_EQ(Scalar(QStringLiteral("select NOTE from NOTES")).toString(), QStringLiteral("日本語テキスト"));
}

// Writes the byte-order mark and then each UTF-16 code unit, high byte first or low byte first.
// For example, 'i' (0x0069) becomes 69 00 in little endian and 00 69 in big endian.
QByteArray Utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    bytes += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo);
        bytes.append(bigEndian ? lo : hi);
    }
    return bytes;
}

// The line ends in CRLF. The semicolon before the CR must still count as the statement's end, or
// nothing would run.
const QString kNoteScript = QStringLiteral("insert into NOTES values ('日本語テキスト');\r\n");

INSTANTIATE_TEST_SUITE_P(
    DataModule, ScriptFileTest,
    testing::Values(ScriptFileCase{"Utf8WithMark", "\xEF\xBB\xBF" + kNoteScript.toUtf8()},
                    ScriptFileCase{"Utf16LittleEndian", Utf16(kNoteScript, false)},
                    ScriptFileCase{"Utf16BigEndian", Utf16(kNoteScript, true)},
                    // "日本語テキスト" in code page 932
                    ScriptFileCase{"CodePage932", QByteArray("insert into NOTES values ('") +
                                                      QByteArray("\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67") +
                                                      QByteArray("');\n")}),
    [](const testing::TestParamInfo<ScriptFileCase> &info) { return std::string(info.param.name); });

// A missing file raises EFOpenError, which is not EDatabaseError, so callers can tell the two
// failures apart.
TEST_F(DataModuleUpgradeTest, MissingScriptFileRaisesOpenError)
{
    EXPECT_THROW(FDataModule->ExecuteScriptFile(FDir.filePath(QStringLiteral("none.sql"))), EFOpenError);
}

// ---------------------------------------------------------------------------------------------
// Connections and transactions

using ConnectionTest = PelmoraDbTest;

// EnsureTransaction starts a transaction only when none is active, so the rollback undoes the 77
// and restores 10. After that, a statement with no transaction commits by itself, so a second
// connection with the same parameters sees 42.
TEST_F(ConnectionTest, StatementWithoutTransactionCommitsOnItsOwn)
{
    Model::EnsureTransaction(Connection());
    EXPECT_TRUE(Connection().InTransaction());
    Model::EnsureTransaction(Connection()); // already active: nothing changes
    Connection().ExecSQL(QStringLiteral("update SYSTEM set TIMER_INTERVAL=77"));
    Connection().Rollback();
    EXPECT_EQ(Scalar(QStringLiteral("select TIMER_INTERVAL from SYSTEM")).toInt(), 10);

    Connection().ExecSQL(QStringLiteral("update SYSTEM set TIMER_INTERVAL=42"));
    Db::TConnection other;
    other.Open(Connection().Params());
    Db::TQuery query(other);
    query.SetSQL(QStringLiteral("select TIMER_INTERVAL from SYSTEM"));
    query.Open();
    EXPECT_EQ(query.AsInteger(QStringLiteral("TIMER_INTERVAL")), 42);
}

// A connection belongs to the thread that made it, and calling Database() from the worker throws.
// The parameters are copied before the thread starts, so the worker never reads the main
// connection itself.
TEST_F(ConnectionTest, WorkerThreadUsesItsOwnConnection)
{
    const Db::TConnectionParams params = Connection().Params();
    QString seen, refused;
    QThread *worker = QThread::create([&] {
        try {
            Connection().Database(); // the main thread's connection
        } catch (const EDatabaseError &e) {
            refused = e.Message();
        }
        Db::TConnection own;
        own.Open(params);
        Db::TQuery query(own);
        query.SetSQL(QStringLiteral("select NAME from KEYWORD_SEARCH_GENRES where ID=0"));
        query.Open();
        seen = query.AsString(QStringLiteral("NAME"));
    });
    worker->start();
    worker->wait();
    // QThread::create returns a thread with no parent, so the test waits for it and then deletes
    // it.
    delete worker;
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_EQ(seen, QStringLiteral("すべてのジャンル"));
}

// A two-character cast of NAME cannot hold the genre name, so fetching that row must throw and not
// end the rows quietly.
TEST_F(ConnectionTest, EngineErrorsCarryTheEngineMessage)
{
    try {
        Connection().ExecSQL(QStringLiteral("select * from NO_SUCH_TABLE"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NO_SUCH_TABLE"))) << e.Message().toStdString();
    }
    // A row that cannot be fetched raises instead of ending the rows quietly.
    Query().SetSQL(QStringLiteral("select cast(NAME as varchar(2)) from KEYWORD_SEARCH_GENRES where ID=0"));
    // When Open fails, the query is left inactive.
    EXPECT_THROW(Query().Open(), EDatabaseError);
    EXPECT_FALSE(Query().Active());
    // With many rows in descending order, the failing row may come on Open or on a later Next, and
    // the loop makes sure either one throws.
    Query().SetSQL(QStringLiteral("select cast(NAME as varchar(2)) from KEYWORD_SEARCH_GENRES order by ID desc"));
    EXPECT_THROW(
        {
            Query().Open();
            while (!Query().Eof())
                Query().Next();
        },
        EDatabaseError);
    // ExecSQL on a connection that was never opened throws, and so does opening a file in a folder
    // that does not exist.
    Db::TConnection closed;
    EXPECT_THROW(closed.ExecSQL(QStringLiteral("select 1 from rdb$database")), EDatabaseError);
    Db::TConnection missing;
    Db::TConnectionParams params;
    params.Database = FDir.filePath(QStringLiteral("missing/NONE.DB"));
    EXPECT_THROW(missing.Open(params), EDatabaseError);
}

} // namespace
