// The batch engine on its own over faked step windows: which steps run and in which order, what
// each failure reports, the sections it writes, and the log lines it returns.

#include "UiTestSupport.h"

#include "quillane/ui/BatchRun.h"
#include "shared/IniFile.h"
#include "shared/SafeFile.h"
#include "shared/ShellUtility.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"
#include "tests/quillane/project/MailFileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using namespace UiTest;
using Ui::TBatchStep;

namespace {

const QString S = QStringLiteral("　");
const QString RECEIVED = QStringLiteral("楽天市場(1) 楽天共同購入(2) Yahoo! ショッピング(3)");
const QString LOADED = QStringLiteral("楽天市場(5) 楽天共同購入(6) Yahoo! ショッピング(7)");

const char *StepName(TBatchStep step)
{
    switch (step) {
    case TBatchStep::None: return "None";
    case TBatchStep::TestData: return "TestData";
    case TBatchStep::SaveTestData: return "SaveTestData";
    case TBatchStep::Receive: return "Receive";
    case TBatchStep::SaveMailReceive: return "SaveMailReceive";
    case TBatchStep::Import: return "Import";
    case TBatchStep::SaveOrders: return "SaveOrders";
    case TBatchStep::Html: return "Html";
    case TBatchStep::Upload: return "Upload";
    }
    return "?";
}

struct TRunCase
{
    const char *Name;
    std::function<void(TProject &, TFakeSteps &)> Arrange;
    bool Timer;
    const char *BreakFileDuring; // the project file turns into a folder during this step; "" for none
    QStringList Calls;
    TBatchStep FailedStep;  // None: the batch succeeds
    QString Message;        // the start of the failure's message
    QStringList Log;
    QStringList Warnings;
};

void PrintTo(const TRunCase &c, std::ostream *os) { *os << c.Name; }

std::vector<TRunCase> RunCases()
{
    const QStringList all{"test", "receive", "load", "html", "upload"};
    const QStringList receiveLines{S + "メール受信処理を開始します。", S + "メールを受信しました。" + RECEIVED,
                                   S + "受信したメールから注文情報を取り込みます。", S + "取り込みました。" + LOADED};
    const QStringList htmlLines{S + "HTMLファイルを作成します。", S + "作成しました。"};
    const QStringList uploadLines{S + "FTPでアップロードします。", S + "アップロードしました。"};
    const QStringList fullLog = receiveLines + htmlLines + uploadLines;
    using P = TProject;
    using F = TFakeSteps;
    return {
        {"AllStepsInOrder", {}, false, "", all, TBatchStep::None, "", fullLog, {}},
        {"AllStepsWithAFile", {}, false, "-", all, TBatchStep::None, "", fullLog, {}},
        // Each step switched off, or its precondition not met: skipped without a word.
        {"TestDataDisabled", [](P &p, F &) { p.BatchProcessConfig.SetTestDataReceive(false); }, false, "",
         {"receive", "load", "html", "upload"}, TBatchStep::None, "", fullLog, {}},
        {"TestDataUnused", [](P &p, F &) { p.TestDataConfig.IsUsed = false; }, false, "",
         {"receive", "load", "html", "upload"}, TBatchStep::None, "", fullLog, {}},
        {"ReceiveDisabled", [](P &p, F &) { p.BatchProcessConfig.SetEmlReceive(false); }, false, "",
         {"test", "html", "upload"}, TBatchStep::None, "", htmlLines + uploadLines, {}},
        {"NoAccount", [](P &p, F &) { p.MailReceive.Pop3Configs.clear(); }, false, "", {"test", "html", "upload"},
         TBatchStep::None, "", htmlLines + uploadLines, {}},
        {"HtmlDisabled", [](P &p, F &) { p.BatchProcessConfig.SetHtmlMake(false); }, false, "",
         {"test", "receive", "load", "upload"}, TBatchStep::None, "", receiveLines + uploadLines, {}},
        {"UploadDisabled", [](P &p, F &) { p.BatchProcessConfig.SetFtpUpload(false); }, false, "",
         {"test", "receive", "load", "html"}, TBatchStep::None, "", receiveLines + htmlLines, {}},
        {"FtpOff", [](P &p, F &) { p.FtpConfig.SetIsUse(false); }, false, "", {"test", "receive", "load", "html"},
         TBatchStep::None, "", receiveLines + htmlLines, {}},
        {"NoPageName", [](P &p, F &) { p.HtmlFileName.clear(); }, false, "", {"test", "receive", "load"},
         TBatchStep::None, "", receiveLines, {}},
        {"NothingEnabled",
         [](P &p, F &) {
             p.BatchProcessConfig.SetTestDataReceive(false);
             p.BatchProcessConfig.SetEmlReceive(false);
             p.BatchProcessConfig.SetHtmlMake(false);
             p.BatchProcessConfig.SetFtpUpload(false);
         },
         false, "", {}, TBatchStep::None, "", {}, {}},
        // Each step failing ends the batch there (the import's failure does not).
        {"TestDataFails", [](P &, F &s) { s.TestDataOk = false; }, false, "", {"test"}, TBatchStep::TestData,
         "テストデータの受信に失敗しました。", {}, {}},
        {"MailSettingsInvalid", [](P &p, F &) { p.MailReceive.Pop3Configs.front().Host.clear(); }, false, "",
         {"test"}, TBatchStep::Receive, "メールを受信できませんでした。", {S + "メール受信処理を開始します。"}, {"*"}},
        {"ReceiveFailsByHand",
         [](P &, F &s) {
             s.ReceiveState = 1;
             s.ReceiveErrors = {"first", "second"};
         },
         false, "", {"test", "receive", "load"}, TBatchStep::Receive, "メールの受信に失敗しました。",
         {S + "メール受信処理を開始します。", S + "メールの受信に失敗しました。",
          S + "受信したメールから注文情報を取り込みます。", S + "取り込みました。" + LOADED},
         {"first", "second"}},
        {"ReceiveFailsOnTimer",
         [](P &, F &s) {
             s.ReceiveState = 1;
             s.ReceiveErrors = {"first", "second"};
         },
         true, "", {"test", "receive", "load"}, TBatchStep::Receive, "メールの受信に失敗しました。",
         {S + "メール受信処理を開始します。", S + "メールの受信に失敗しました。second",
          S + "受信したメールから注文情報を取り込みます。", S + "取り込みました。" + LOADED},
         {}},
        {"ImportFailsAndTheBatchGoesOn", [](P &, F &s) { s.LoadOk = false; }, false, "", all, TBatchStep::None, "",
         QStringList{S + "メール受信処理を開始します。", S + "メールを受信しました。" + RECEIVED,
                     S + "受信したメールから注文情報を取り込みます。", S + "取り込みに失敗しました。"}
             + htmlLines + uploadLines,
         {}},
        {"HtmlFails", [](P &, F &s) { s.HtmlOk = false; }, false, "", {"test", "receive", "load", "html"},
         TBatchStep::Html, "作成に失敗しました。",
         receiveLines + QStringList{S + "HTMLファイルを作成します。", S + "作成に失敗しました。"}, {}},
        {"PageFolderCannotBeMade", [](P &p, F &) { p.HtmlFileName += QStringLiteral("/sub/order.html"); }, false, "",
         {"test", "receive", "load"}, TBatchStep::Html, "HTMLファイルを保存するフォルダーに間違いがあります。",
         receiveLines + QStringList{S + "HTMLファイルを作成します。"}, {"*"}},
        {"PageMissingAtUpload", [](P &p, F &) { p.BatchProcessConfig.SetHtmlMake(false); p.HtmlFileName += ".gone"; },
         false, "", {"test", "receive", "load"}, TBatchStep::Upload, "アップロードするHTMLファイルが見つかりませんでした。",
         receiveLines + QStringList{S + "FTPでアップロードします。"}, {"*"}},
        {"UploadFailsOnTimer",
         [](P &, F &s) {
             s.Upload = Ui::TUploadResult::Failed;
             s.FtpErrors = {"e1", "e2"};
         },
         true, "", all, TBatchStep::Upload, "アップロードに失敗しました。",
         receiveLines + htmlLines + QStringList{S + "FTPでアップロードします。", S + "アップロードに失敗しました。e2"}, {}},
        // A section save that fails ends the batch with its message, logged as two error lines.
        {"TestDataSaveFails", {}, false, "test", {"test"}, TBatchStep::SaveTestData, "テストデータの保存に失敗しました。",
         {S + "ERROR:テストデータの保存に失敗しました。", "*"}, {}},
        {"ReceiveStateSaveFails", {}, false, "receive", {"test", "receive"}, TBatchStep::SaveMailReceive,
         "受信状態の保存に失敗しました。",
         {S + "メール受信処理を開始します。", S + "メールを受信しました。" + RECEIVED,
          S + "ERROR:受信状態の保存に失敗しました。", "*"},
         {}},
        {"OrderSaveFails", {}, false, "load", {"test", "receive", "load"}, TBatchStep::SaveOrders,
         "注文情報の保存に失敗しました。", receiveLines + QStringList{S + "ERROR:注文情報の保存に失敗しました。", "*"}, {}},
    };
}

// "*" in an expected list matches any one text.
void ExpectLines(const QStringList &actual, const QStringList &expected, const char *what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what << ": " << actual.join(u'|').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (expected[i] != QLatin1String("*")) {
            EXPECT_EQ(actual[i], expected[i]) << what << " " << i;
        }
    }
}

class BatchRunTest : public ::testing::Test
{
protected:
    BatchRunTest() : Run(Steps, Project, nullptr)
    {
        Run.OnStatus = [this](const QString &text) { Statuses << text; };
        Run.OnLog = [this](const QString &text) { Logged << text; };
        Project.TestDataConfig.IsUsed = true;
        Project.MailReceive.Pop3Configs.push_back(TPop3Config(QStringLiteral("shop"), QStringLiteral("127.0.0.1"),
                                                              QStringLiteral("u"), QStringLiteral("p"), 110, false,
                                                              true, false));
        Project.HtmlFileName = Dir.filePath(QStringLiteral("order.html"));
        Project.FtpConfig.SetIsUse(true);
        Project.FtpConfig.SetDirHtml(QStringLiteral("/pub"));
        QFile html(Project.HtmlFileName);
        EXPECT_TRUE(html.open(QIODevice::WriteOnly));
    }
    QString File() const { return Dir.filePath(QStringLiteral("p.QLM")); }

    QTemporaryDir Dir;
    TestPorts::TFakeMessages Messages;
    TFakeSteps Steps;
    TProject Project;
    Ui::TBatchRun Run;
    QStringList Statuses;
    QStringList Logged;
};

class BatchRunTable : public BatchRunTest, public ::testing::WithParamInterface<TRunCase>
{
};

TEST_P(BatchRunTable, StepsResultLogAndWarnings)
{
    const TRunCase &c = GetParam();
    if (c.Arrange)
        c.Arrange(Project, Steps);
    const QString breakDuring = QString::fromLatin1(c.BreakFileDuring);
    if (!breakDuring.isEmpty()) {
        Project.SaveToFile(File());
        Run.SetProjectFileName(File());
    }
    Steps.During = [&](const QString &step) {
        if (step == breakDuring) {
            ASSERT_TRUE(QFile::remove(File()));
            ASSERT_TRUE(QDir().mkpath(File()));
        }
    };

    const Ui::TBatchResult result = Run.Run(c.Timer);

    EXPECT_EQ(Steps.Calls, c.Calls);
    EXPECT_EQ(result.Succeeded, c.FailedStep == TBatchStep::None);
    EXPECT_STREQ(StepName(result.FailedStep), StepName(c.FailedStep));
    if (c.FailedStep == TBatchStep::None) {
        EXPECT_TRUE(result.Message.isEmpty());
    } else {
        EXPECT_TRUE(result.Message.startsWith(c.Message)) << result.Message.toStdString();
    }
    ExpectLines(result.Log, c.Log, "log");
    // The lines were reported while the batch ran, and the last status is the outcome's.
    EXPECT_EQ(Logged, result.Log);
    if (!result.Succeeded && !Messages.Texts().contains(result.Message)) {
        ASSERT_FALSE(Statuses.isEmpty());
        EXPECT_EQ(Statuses.back(), result.Message);
    }
    ExpectLines(Messages.Texts(), c.Warnings, "warnings");
    for (const TestPorts::TMessage &m : Messages.Messages)
        EXPECT_EQ(m.Kind, "warning");
    if (c.Calls.contains("receive")) {
        EXPECT_TRUE(Steps.LastAutoMode);
    }
    if (c.Calls.contains("load")) {
        EXPECT_TRUE(Steps.LastAutoClose);
        EXPECT_TRUE(Steps.LastDeleteFiles);
    }
}

INSTANTIATE_TEST_SUITE_P(BatchRun, BatchRunTable, ::testing::ValuesIn(RunCases()),
                         [](const auto &info) { return std::string(info.param.Name); });

// Each step's section is in the file before the next step's window opens; the whole project is
// never written by the batch.
TEST_F(BatchRunTest, SectionsAreWrittenAfterTheirStepBeforeTheNext)
{
    Project.SaveToFile(File());
    Run.SetProjectFileName(File());
    Project.RssConfig.ChannelTitle = QStringLiteral("not the batch's");
    QStringList seen;
    Steps.During = [&](const QString &step) {
        const Sys::TMemIniFile ini(File());
        if (step == "test")
            Project.TestDataConfig.Number = QStringLiteral("777");
        if (step == "receive")
            seen << ini.ReadString("TEST_DATA", "NUMBER", "");
    };
    ASSERT_TRUE(Run.Run(false).Succeeded);
    EXPECT_EQ(seen, QStringList{"777"});
    EXPECT_NE(Sys::TMemIniFile(File()).ReadString("RSS", "CHANNEL_TITLE", ""), "not the batch's");
}

// Imported mails wait for the order save; a failed save keeps them and they go with the next.
TEST_F(BatchRunTest, ImportedMailsGoOnlyWithADurableOrderSave)
{
    Project.TestDataConfig.IsUsed = false;
    Project.BatchProcessConfig.SetHtmlMake(false);
    Project.FtpConfig.SetIsUse(false);
    const QString mail = Dir.filePath(QStringLiteral("1.eml"));
    QFile f(mail);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Steps.Imported = {mail};

    // No file: nothing holds the orders durably.
    ASSERT_TRUE(Run.Run(false).Succeeded);
    EXPECT_TRUE(QFile::exists(mail));
    EXPECT_EQ(Run.PendingMails(), QStringList{mail});

    Project.SaveToFile(File());
    Run.SetProjectFileName(File());
    Steps.Imported.clear();
    ASSERT_TRUE(Run.Run(false).Succeeded);
    EXPECT_EQ(Steps.LastSkipFiles(), QStringList{mail});
    EXPECT_FALSE(QFile::exists(mail));
    EXPECT_TRUE(Run.PendingMails().isEmpty());
}

// The batch over an import that reads a folder as the real one does: every mail in it that it is
// not told to pass over is imported.
class BatchRunRemovalTest : public BatchRunTest
{
protected:
    void SetUp() override
    {
        Project.TestDataConfig.IsUsed = false;
        Project.BatchProcessConfig.SetHtmlMake(false);
        Project.FtpConfig.SetIsUse(false);
        ASSERT_TRUE(QDir().mkpath(Folder));
        Steps.During = [this](const QString &step) {
            if (step != QLatin1String("load"))
                return;
            Steps.Imported.clear();
            for (const QString &name : QDir(Folder).entryList({QStringLiteral("*.eml")}, QDir::AllEntries)) {
                const QString path = Folder + u'/' + name;
                const bool passedOver =
                    std::any_of(Steps.LastSkipMails.begin(), Steps.LastSkipMails.end(), [&path](const auto &mail) {
                        return mail.Path == path && MailFile::Look(mail).Standing == MailFile::TStanding::Same;
                    });
                if (!passedOver)
                    Steps.Imported << path;
            }
        };
        Project.SaveToFile(File());
        Run.SetProjectFileName(File());
    }
    // A mail saved under the name the receive gives the first mail of a second.
    QString SaveMail(const QByteArray &bytes)
    {
        QFile f(Mail);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return Mail;
    }
    // The folders a clean run syncs, in order; the mails' folder comes last.
    QStringList SyncedByACleanRun()
    {
        const SaveFaults::TSyncedFolders recorder;
        SaveMail("first");
        EXPECT_TRUE(Run.Run(false).Succeeded);
        return recorder.Take();
    }

    const QString Folder = Dir.filePath(QStringLiteral("mails"));
    const QString Mail = Folder + QStringLiteral("/202401151023450001.eml");
    const QString Failure = QStringLiteral("メールファイルの削除に失敗しました。") +
                            StringUtility::TUtility::GetErrorMessage(EIO);
};

// A removal whose folder cannot be synced is told with the system's reason, and the batch goes on.
// The file is gone: its name is kept nowhere, so a later mail saved under it (a clock set back) is
// imported, never passed over and removed on its account, however many runs the sync keeps
// failing; the folder is synced again at the next save.
TEST_F(BatchRunRemovalTest, RemovalWhoseFolderCannotBeSyncedIsToldAndKeepsNoName)
{
    const QStringList synced = SyncedByACleanRun();
    ASSERT_FALSE(synced.isEmpty());
    ASSERT_EQ(synced.last(), Folder);
    EXPECT_FALSE(QFile::exists(Mail));

    for (int run = 1; run <= 40; ++run) {
        SCOPED_TRACE(run);
        SaveMail("mail " + QByteArray::number(run));
        Statuses.clear();
        Ui::TBatchResult result;
        {
            const SaveFaults::TFault fault(SafeFile::Testing::TStep::SyncDirectory, EIO, int(synced.size()) - 1);
            result = Run.Run(true);
        }
        EXPECT_TRUE(result.Succeeded);
        EXPECT_TRUE(Steps.LastSkipFiles().isEmpty()) << Steps.LastSkipFiles().join(u' ').toStdString();
        EXPECT_EQ(Steps.Imported, QStringList{Mail}) << "the new mail's order is read";
        EXPECT_FALSE(QFile::exists(Mail));
        EXPECT_TRUE(Run.PendingMails().isEmpty());
        EXPECT_TRUE(Statuses.contains(Failure)) << Statuses.join(u'|').toStdString();
        EXPECT_TRUE(result.Log.contains(S + Failure)) << result.Log.join(u'|').toStdString();
    }

    Statuses.clear();
    const SaveFaults::TSyncedFolders recorder;
    ASSERT_TRUE(Run.Run(false).Succeeded);
    EXPECT_TRUE(recorder.Take().contains(Folder));
    EXPECT_FALSE(Statuses.contains(Failure));
}

// A mail that cannot be removed stays pending and is passed over while it stands; once its file is
// gone its name is forgotten.
TEST_F(BatchRunRemovalTest, MailThatCannotBeRemovedIsPassedOverOnlyWhileItStands)
{
    // A folder in the mail's place cannot be unlinked.
    ASSERT_TRUE(QDir().mkpath(Mail));
    ASSERT_TRUE(Run.Run(false).Succeeded);
    EXPECT_EQ(Run.PendingMails(), QStringList{Mail});
    const QString reason = QStringLiteral("メールファイルの削除に失敗しました。") +
                           StringUtility::TUtility::GetErrorMessage(EISDIR);
    EXPECT_TRUE(Statuses.contains(reason)) << Statuses.join(u'|').toStdString();
    EXPECT_TRUE(Logged.contains(S + reason));

    ASSERT_TRUE(Run.Run(false).Succeeded);
    EXPECT_EQ(Steps.LastSkipFiles(), QStringList{Mail});
    EXPECT_TRUE(Steps.Imported.isEmpty());

    ASSERT_TRUE(QDir().rmdir(Mail));
    ASSERT_TRUE(Run.Run(false).Succeeded);
    EXPECT_TRUE(Steps.LastSkipFiles().isEmpty());
    EXPECT_TRUE(Run.PendingMails().isEmpty());
}

// A mail that could not be removed, whose name later holds a new mail (a clock set back): the old
// file goes (Remove) and the new one is saved (Save) "before" the batch, during the "receive", or
// "after import" (between the import and the removals); the same moment for both is a replacement
// in one step. The new mail is imported by run ImportedBy, and its file stays until then. Files are
// told apart by their birth times, or, on a file system without them, by their modification times
// and sizes.
struct TLostPendingCase
{
    std::string Name;
    const char *Remove;
    const char *Save;
    int ImportedBy;
    MailFileTest::TTimes Times = MailFileTest::TTimes::Birth;
};

std::vector<TLostPendingCase> LostPendingCases()
{
    const std::vector<TLostPendingCase> cases{{"RemovedThenSavedAnewByTheReceive", "before", "receive", 1},
                                              {"ReplacedBeforeTheBatch", "before", "before", 1},
                                              {"ReplacedDuringTheReceive", "receive", "receive", 1},
                                              {"ReplacedAfterTheImport", "after import", "after import", 2}};
    std::vector<TLostPendingCase> all;
    for (const MailFileTest::TTimes times : {MailFileTest::TTimes::Birth, MailFileTest::TTimes::ModificationAndSize}) {
        for (TLostPendingCase c : cases) {
            c.Name += std::string("_") + MailFileTest::NameOf(times);
            c.Times = times;
            all.push_back(c);
        }
    }
    return all;
}

void PrintTo(const TLostPendingCase &c, std::ostream *os) { *os << c.Name; }

class BatchRunLostPendingMail : public BatchRunRemovalTest, public ::testing::WithParamInterface<TLostPendingCase>
{
protected:
    void TearDown() override
    {
        if (FHeld >= 0)
            ::close(FHeld);
    }
    void Act(const char *moment)
    {
        const TLostPendingCase &c = GetParam();
        const bool remove = qstrcmp(c.Remove, moment) == 0;
        const bool save = qstrcmp(c.Save, moment) == 0;
        if (remove && save) {
            // The name never stands empty: the new mail is exchanged with the old file.
            const QString fresh = Folder + QStringLiteral("/fresh");
            TestFiles::WriteFile(fresh, NewMail);
            ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(fresh).constData(), AT_FDCWD,
                                  QFile::encodeName(Mail).constData(), RENAME_EXCHANGE),
                      0)
                << std::strerror(errno);
            ASSERT_TRUE(QDir().rmdir(fresh));
        } else if (remove) {
            // Held open, the old file's inode number cannot go to the new mail.
            FHeld = ::open(QFile::encodeName(Mail).constData(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(FHeld, 0);
            ASSERT_TRUE(QDir().rmdir(Mail));
        } else if (save) {
            SaveMail(NewMail);
        }
    }

    const QByteArray NewMail = "new mail";
    int FHeld = -1;
    MailFileTest::TLookSeam Seam{GetParam().Times};
};

TEST_P(BatchRunLostPendingMail, NewMailUnderItsNameIsImportedAndGoesOnlyWithItsOrders)
{
    const TLostPendingCase &c = GetParam();
    // A folder in the mail's place cannot be unlinked.
    ASSERT_TRUE(QDir().mkpath(Mail));
    ASSERT_TRUE(Run.Run(false).Succeeded);
    ASSERT_EQ(Run.PendingMails(), QStringList{Mail});

    Act("before");
    const auto reading = Steps.During;
    Steps.During = [&](const QString &step) {
        if (step == QLatin1String("receive"))
            Act("receive");
        reading(step);
    };
    Steps.AfterImport = [&] { Act("after import"); };
    int importedBy = 0;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Run.Run(false).Succeeded);
        Steps.During = reading;
        Steps.AfterImport = {};
        if (Steps.Imported == QStringList{Mail} && importedBy == 0)
            importedBy = run;
        if (importedBy == 0) {
            EXPECT_EQ(TestFiles::ReadFile(Mail), NewMail);
            EXPECT_TRUE(Run.PendingMails().isEmpty());
        }
    }
    EXPECT_EQ(importedBy, c.ImportedBy);
    EXPECT_FALSE(QFileInfo::exists(Mail));
    EXPECT_TRUE(Run.PendingMails().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(BatchRun, BatchRunLostPendingMail, ::testing::ValuesIn(LostPendingCases()),
                         [](const auto &info) { return info.param.Name; });

} // namespace
