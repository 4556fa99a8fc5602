/*
 * Tests TEmlLoad, which reads order mails from one folder per order type, adds parsed orders to a
 * TOrderList, writes CSV exports where a definition exists, and deletes or keeps the mail files.
 * The EmlLoadTest fixture builds the folders in a temporary directory and defines CSV exports for
 * mtRakuten and mtRakutenCancel. It records every callback into a list and, after each run,
 * removes the imported files as a caller would once the list is saved. The tests cover folder
 * order, keeping failed mails and syncing their folder, skipping mails that wait for that save,
 * stops at chosen points, export errors, and CSV output equal to what TExportRakutenOrderMail
 * writes.
 */
#include "quillane/project/EmlLoad.h"

#include "quillane/orders/ExportRakutenOrderMail.h"
#include "quillane/orders/OrderList.h"
#include "quillane/orders/RakutenExportCsvList.h"
#include "quillane/orders/RakutenExportField.h"
#include "quillane/receive/MailSpool.h"
#include "shared/SafeFile.h"
#include "shared/ShellUtility.h"
#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"
#include "tests/quillane/project/MailFileTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

using Mall::Types::TOrderType;
using TestFiles::ReadFile;
using TestFiles::WriteFile;

namespace {

// These are order-type names as they appear in progress and error lines.
const QString Rakuten = QStringLiteral("楽天市場");
const QString GroupBuy = QStringLiteral("楽天共同購入");
const QString Yahoo = QStringLiteral("Yahoo! ショッピング");
const QString Cancel = QStringLiteral("楽天市場(キャンセル)");
// These two summary lines follow a run with no failed mail; Hint follows a failure.
const QString Summary1 = QStringLiteral("解析処理は完了しました。");
const QString Summary2 = QStringLiteral("解析に失敗したメールはありません。");
const QString Hint = QStringLiteral(
    "解析性能を向上させるため、「解析エラーの報告」ボタンを押して解析に失敗したメールを開発者宛に送っていただけると喜びます。");

QByteArray Fixture(const QString &relative)
{
    return ReadFile(QStringLiteral(RONDEL_FIXTURES_DIR "/") + relative);
}

QByteArray RakutenOrder(int number)
{
    QByteArray bytes = Fixture("orders-mail/rakuten_order_jis.eml");
    // This gives each copy its own order number. RakutenOrder(1) turns 20240115-0000123 into
    // 20240115-0000001, with the number padded to seven digits.
    bytes.replace("20240115-0000123", "20240115-" + QByteArray::number(number).rightJustified(7, '0'));
    return bytes;
}

QByteArray CancelMail(int number)
{
    QByteArray bytes = Fixture("orders-mail/rakuten_cancel_attachment.eml");
    // Cancellation mails are renumbered the same way: CancelMail(7) gives 20240115-0000007.
    bytes.replace("20240115-0000124", "20240115-" + QByteArray::number(number).rightJustified(7, '0'));
    return bytes;
}

QByteArray NoOrderMail()
{
    return Fixture("mail/iso2022jp_subject.eml");
}

// A Yahoo order whose date is February 30th: its parsing raises.
QByteArray RaisingYahooMail()
{
    QByteArray bytes = Fixture("orders-mail/yahoo_sjis_8bit_thousands.eml");
    const QByteArray month = "\x8c\x8e"; // 月 in Shift_JIS
    const QByteArray day = "\x93\xfa";   // 日
    // The test fails if the fixture no longer holds month, 3 and day in sequence, so the
    // replacement below cannot silently change nothing.
    EXPECT_TRUE(bytes.contains(month + "3" + day));
    bytes.replace(month + "3" + day, month + "30" + day);
    return bytes;
}

QStringList FilesIn(const QString &folder)
{
    // Only plain files are listed, sorted by name, so the lists compare in a fixed order.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class EmlLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        // These are every folder the tests use, including the unimported folders that a run also
        // takes mails from, and the failed-mails folder.
        for (const char *name : {"rakuten", "groupbuy", "yahoo", "cancel", "mobile", "unimported/rakuten",
                                 "unimported/cancel", "failed", "csv"})
            QDir().mkpath(Path(name));
        FMap = std::make_unique<Project::TOrderTypeRakutenExportCsvListMap>(true);
        AddDefinition(TOrderType::mtRakuten, Path("csv/orders.csv"));
        AddDefinition(TOrderType::mtRakutenCancel, Path("csv/cancel.csv"));
    }

    QString Path(const QString &relative) const { return FTemp.filePath(relative); }

    void AddDefinition(TOrderType type, const QString &csv)
    {
        // The list holds one CSV in the default export layout, written to the given path.
        auto list = std::make_shared<Project::TRakutenExportCsvList>();
        list->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(
            csv, Mall::Rakuten::TRakutenExportField::GetDefault().ToSaveString()));
        FMap->Add(type, list);
    }

    void Put(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        WriteFile(Path(folder) + "/" + name, bytes);
    }

    // Runs one import. Each callback appends its text to a list, SetMailStatus may request a stop
    // when FStopAt matches, and prepare lets a test change the load just before Execute. A stopped
    // run is then marked cancelled.
    std::unique_ptr<TEmlLoad> Run(const TEmlLoad::TFolders &folders, bool deleteFiles = true, bool autoClose = false,
                                  const std::function<void(TEmlLoad &)> &prepare = {})
    {
        // The folders are kept in the fixture because TEmlLoad is given a pointer to them.
        FFolders = folders;
        auto load = std::make_unique<TEmlLoad>(deleteFiles, autoClose, &FOrders, &FFolders);
        load->SetExportCsvListMap(FMap.get());
        load->SetFailedMailsDir(Path("failed"));
        load->SetUnimportedFolders({{TOrderType::mtRakuten, Path("unimported/rakuten")},
                                    {TOrderType::mtRakutenCancel, Path("unimported/cancel")}});
        std::stop_source stop;
        TEmlLoad::TCallbacks callbacks;
        callbacks.AddErrorLine = [this](const QString &text) { FMemo.append(text); };
        callbacks.SetMallStatus = [this](const QString &text) { FMallStatus.append(text); };
        // The stop check runs on every mail status, so a test can stop at one exact message, such
        // as the second mail of one folder.
        callbacks.SetMailStatus = [this, &stop](const QString &text) {
            FMailStatus.append(text);
            if (FStopAt && FStopAt(text))
                stop.request_stop();
        };
        callbacks.StepMall = [this](const QString &text) { FSteps.append(text); };
        callbacks.ShowWarning = [this](const QString &text) { FWarnings.append(text); };
        callbacks.ReportReady = [this] { ++FReportReady; };
        load->SetCallbacks(callbacks);
        if (prepare)
            prepare(*load);
        load->Execute(stop.get_token());
        if (load->Stopped())
            load->SetCancelled();
        // As the main window does once the order list is saved.
        if (FSaveAfterImport) {
            EXPECT_TRUE(MailReceiver::RemoveMails(load->ImportedFiles()).Succeeded());
        }
        return load;
    }

    QByteArray Csv(const QString &name) const { return ReadFile(Path("csv/" + name)); }

    QTemporaryDir FTemp;
    std::unique_ptr<Project::TOrderTypeRakutenExportCsvListMap> FMap;
    TOrderList FOrders;
    TEmlLoad::TFolders FFolders;
    QStringList FMemo;
    QStringList FMallStatus;
    QStringList FMailStatus;
    QStringList FSteps;
    QStringList FWarnings;
    int FReportReady = 0;
    // This is empty by default, so no run stops.
    std::function<bool(const QString &)> FStopAt;
    // Tests of mails that wait for the save turn this off, so imported files stay on disk.
    bool FSaveAfterImport = true;
};

TEST_F(EmlLoadTest, EveryTypeInOrderWithExportsOnlyWhereDefined)
{
    Put("rakuten", "1.eml", RakutenOrder(1));
    Put("groupbuy", "1.eml", Fixture("orders-mail/groupbuy_jis_nec.eml"));
    Put("yahoo", "1.eml", Fixture("orders-mail/yahoo_qp_utf8.eml"));
    Put("cancel", "1.eml", CancelMail(7));
    // The map is given in another order; the folders are still worked in order-type order.
    const auto load = Run({{TOrderType::mtRakutenCancel, Path("cancel")},
                           {TOrderType::mtYahoo, Path("yahoo")},
                           {TOrderType::mtGroupBuy, Path("groupbuy")},
                           {TOrderType::mtRakuten, Path("rakuten")}});

    EXPECT_TRUE(load->IsSucceeded());
    EXPECT_EQ(load->FolderCount(), 4);
    // The three parsed orders each count once. The cancellation mail is only exported, so it adds
    // no order and no count: four mails give three orders.
    EXPECT_EQ(load->LoadedCounts, (std::array<int, 4>{1, 1, 1, 0}));
    EXPECT_EQ(FOrders.Items.size(), 3u);
    EXPECT_EQ(FMemo, QStringList({Summary1, Summary2}));
    EXPECT_EQ(FSteps, QStringList({Rakuten + "のメールを処理中...", GroupBuy + "のメールを処理中...",
                                   Yahoo + "のメールを処理中...", Cancel + "のメールを処理中..."}));
    EXPECT_EQ(FMallStatus.first(), Rakuten + "のメールを解析します。");
    EXPECT_EQ(FMallStatus[1], Rakuten + "のメールを解析処理を終了しました。");
    EXPECT_EQ(FMallStatus.last(), Summary1);
    EXPECT_TRUE(FMailStatus.contains("1通目のメールを解析中..."));
    EXPECT_TRUE(FMailStatus.contains("CSVファイルの作成中..."));
    EXPECT_TRUE(FMailStatus.contains("メールファイルの削除中..."));
    for (const char *folder : {"rakuten", "groupbuy", "yahoo", "cancel"})
        EXPECT_TRUE(FilesIn(Path(folder)).isEmpty()) << folder;
    EXPECT_TRUE(Csv("orders.csv").contains("20240115-0000001"));
    EXPECT_TRUE(Csv("cancel.csv").contains("20240115-0000007"));
    // Only the two defined exports are written; the groupbuy and yahoo folders have no definition
    // and write no CSV.
    EXPECT_EQ(QDir(Path("csv")).entryList(QDir::Files), QStringList({"cancel.csv", "orders.csv"}));
    EXPECT_TRUE(FWarnings.isEmpty());
    EXPECT_TRUE(FilesIn(Path("failed")).isEmpty());
}

TEST_F(EmlLoadTest, MailWithoutOrderIsReportedKeptExportedAndDeleted)
{
    Put("rakuten", "1.eml", RakutenOrder(1));
    Put("rakuten", "2.eml", NoOrderMail());
    Put("rakuten", "3.eml", RakutenOrder(3));
    const auto load = Run({{TOrderType::mtRakuten, Path("rakuten")}});

    // One unparsed mail makes the run fail even though two orders were loaded.
    EXPECT_FALSE(load->IsSucceeded());
    EXPECT_EQ(load->LoadedCounts[0], 2);
    // The error line numbers mails from 1 within the folder; it is followed by a blank line, the
    // hint and the failed-mails folder.
    EXPECT_EQ(FMemo, QStringList({Rakuten + " 2通目：解析に失敗しました。", "", Hint,
                                  "解析に失敗したメールの保存先：" + Path("failed")}));
    EXPECT_EQ(FMailStatus.last(), "解析に失敗したメールがあります。");
    EXPECT_EQ(FReportReady, 1);
    // The only copy of the failed mail outlives the deletion of the folder's mails.
    EXPECT_TRUE(FilesIn(Path("rakuten")).isEmpty());
    // The failed mail is kept under its own name, byte for byte.
    EXPECT_EQ(FilesIn(Path("failed")), QStringList{"2.eml"});
    EXPECT_EQ(ReadFile(Path("failed/2.eml")), NoOrderMail());
    EXPECT_EQ(load->FailedMails(), QStringList{Path("failed/2.eml")});
    EXPECT_EQ(load->ReportFolder(), Path("failed"));
    const QByteArray csv = Csv("orders.csv");
    EXPECT_TRUE(csv.contains("20240115-0000001"));
    EXPECT_TRUE(csv.contains("20240115-0000003"));
}

TEST_F(EmlLoadTest, KeptFailedMailsNeverReplaceEarlierOnes)
{
    // A kept file of the same name stays, and the new copy gets -1 before the extension.
    Put("failed", "2.eml", "an earlier failed mail");
    Put("rakuten", "2.eml", NoOrderMail());
    Run({{TOrderType::mtRakuten, Path("rakuten")}});
    EXPECT_EQ(ReadFile(Path("failed/2.eml")), "an earlier failed mail");
    EXPECT_EQ(ReadFile(Path("failed/2-1.eml")), NoOrderMail());
}

// A kept copy whose folder cannot be synced may vanish in a crash: its original stays, and goes
// only at an import that syncs the folder holding the copy found there.
TEST_F(EmlLoadTest, FailedMailGoesOnlyOnceItsCopysFolderIsSynced)
{
    ASSERT_TRUE(QDir().mkpath(Path("failed")));
    Put("rakuten", "2.eml", NoOrderMail());
    // The expected line names the kept copy and ends with the system text for EIO.
    const QString reason = QStringLiteral("ファイル %1 を保存できません。").arg(Path("failed/2.eml")) +
                           StringUtility::TUtility::GetErrorMessage(EIO);
    // In both runs the folder sync fails: the first run saves the copy and the second finds it.
    // Both runs leave the original in place and report no failed mail.
    for (const char *run : {"copy saved, sync failed", "copy found, sync failed"}) {
        SCOPED_TRACE(run);
        FMemo.clear();
        {
            const SaveFaults::TFault fault(SafeFile::Testing::TStep::SyncDirectory, EIO);
            const auto load = Run({{TOrderType::mtRakuten, Path("rakuten")}});
            EXPECT_TRUE(load->FailedMails().isEmpty());
        }
        EXPECT_TRUE(FMemo.contains(reason)) << FMemo.join(u'|').toStdString();
        EXPECT_EQ(FilesIn(Path("rakuten")), QStringList{"2.eml"});
        EXPECT_EQ(FilesIn(Path("failed")), QStringList{"2.eml"});
    }

    QStringList synced;
    {
        // Records which folders are synced during this run.
        const SaveFaults::TSyncedFolders recorder;
        const auto load = Run({{TOrderType::mtRakuten, Path("rakuten")}});
        synced = recorder.Take();
        EXPECT_EQ(load->FailedMails(), QStringList{Path("failed/2.eml")});
    }
    // Once the failed-mails folder has been synced, the original goes, and the earlier copy, still
    // the only file there, is reported as the failed mail.
    EXPECT_TRUE(synced.contains(Path("failed")));
    EXPECT_TRUE(FilesIn(Path("rakuten")).isEmpty());
    EXPECT_EQ(FilesIn(Path("failed")), QStringList{"2.eml"});
    EXPECT_EQ(ReadFile(Path("failed/2.eml")), NoOrderMail());
}

// A failed-mails folder that cannot be made says why, as the default one does; the mail stays.
TEST_F(EmlLoadTest, FailedMailsFolderThatCannotBeMadeTellsTheSystemsReason)
{
    // A plain file stands where a folder must go, so making in-the-way/failed fails with ENOTDIR.
    Put(".", "in-the-way", "a file");
    Put("rakuten", "2.eml", NoOrderMail());
    Run({{TOrderType::mtRakuten, Path("rakuten")}}, true, false,
        [this](TEmlLoad &load) { load.SetFailedMailsDir(Path("in-the-way/failed")); });
    EXPECT_TRUE(FMemo.contains(QStringLiteral("一時ファイルの作成に失敗しました。") +
                               StringUtility::TUtility::GetErrorMessage(ENOTDIR)))
        << FMemo.join(u'|').toStdString();
    EXPECT_EQ(FilesIn(Path("rakuten")), QStringList{"2.eml"});
}

// The orders of an import live only in memory until the caller saves the list: their mails stay
// until then, and an import before that save does not read them again.
TEST_F(EmlLoadTest, OrderMailsStayUntilTheListIsSaved)
{
    FSaveAfterImport = false;
    Put("rakuten", "1.eml", RakutenOrder(1));
    Put("rakuten", "2.eml", NoOrderMail());
    Put("unimported/rakuten", "0.eml", RakutenOrder(2));
    Put("yahoo", "1.eml", Fixture("orders-mail/yahoo_qp_utf8.eml"));
    Put("cancel", "1.eml", CancelMail(3));
    const TEmlLoad::TFolders folders{{TOrderType::mtRakuten, Path("rakuten")},
                                     {TOrderType::mtYahoo, Path("yahoo")},
                                     {TOrderType::mtRakutenCancel, Path("cancel")}};
    const auto first = Run(folders);
    // Two orders are counted for mtRakuten, one of them from the unimported folder, and one for
    // mtYahoo; the cancellation is exported without a count.
    EXPECT_EQ(first->LoadedCounts, (std::array<int, 4>{2, 0, 1, 0}));
    // The imported files come in this order: the receive folder first, then its unimported folder,
    // then the next type's folder.
    const QStringList imported{Path("rakuten/1.eml"), Path("unimported/rakuten/0.eml"), Path("yahoo/1.eml")};
    EXPECT_EQ(first->ImportedFiles(), imported);
    for (const QString &file : imported)
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    // Kept in the failed-mails folder, the mail without an order has gone; so has the exported
    // cancellation mail.
    EXPECT_EQ(FilesIn(Path("rakuten")), QStringList{"1.eml"});
    EXPECT_EQ(FilesIn(Path("failed")), QStringList{"2.eml"});
    EXPECT_TRUE(FilesIn(Path("cancel")).isEmpty());

    // Before the save: the waiting mails are passed over (no second CSV row for them).
    FMemo.clear();
    Put("rakuten", "3.eml", RakutenOrder(4));
    // The first run's imported mails are passed as skip files, so they are neither read nor
    // exported again, and only the new 3.eml counts.
    const auto second = Run(folders, true, false, [&](TEmlLoad &l) { l.SetSkipFiles(first->ImportedMails()); });
    EXPECT_EQ(second->LoadedCounts, (std::array<int, 4>{1, 0, 0, 0}));
    EXPECT_EQ(second->ImportedFiles(), QStringList{Path("rakuten/3.eml")});
    const QByteArray csv = Csv("orders.csv");
    EXPECT_TRUE(csv.contains("20240115-0000004"));
    // The CSV holds no row for order 1 after this run, although the first run exported it, so the
    // file holds only this run's mails.
    EXPECT_FALSE(csv.contains("20240115-0000001"));

    // After a crash nothing is skipped: the mails are read again, their orders are not added twice,
    // and they are handed back for removal.
    const size_t orders = FOrders.Items.size();
    const auto again = Run(folders);
    // Every waiting order is already in the list, so nothing is counted and the list does not
    // grow, yet all four waiting files come back for removal.
    EXPECT_EQ(again->LoadedCounts, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(FOrders.Items.size(), orders);
    EXPECT_EQ(again->ImportedFiles().size(), 4);
    ASSERT_TRUE(MailReceiver::RemoveMails(again->ImportedFiles()).Succeeded());
    for (const char *folder : {"rakuten", "unimported/rakuten", "yahoo"})
        EXPECT_TRUE(FilesIn(Path(folder)).isEmpty()) << folder;
}

// A waiting mail is passed over only while its name holds that very file: a mail saved in its
// place (a clock set back repeats a name) is read, and handed back as the new file.
TEST_F(EmlLoadTest, WaitingMailIsPassedOverOnlyWhileItsNameHoldsIt)
{
    FSaveAfterImport = false;
    Put("rakuten", "1.eml", RakutenOrder(1));
    const TEmlLoad::TFolders folders{{TOrderType::mtRakuten, Path("rakuten")}};
    const auto first = Run(folders);
    ASSERT_EQ(first->ImportedFiles(), QStringList{Path("rakuten/1.eml")});

    // As a save does: the new mail is renamed over the name.
    Put("saving", "1.eml", RakutenOrder(2));
    // The rename puts a different file under the name that the first run imported.
    ASSERT_EQ(std::rename(QFile::encodeName(Path("saving/1.eml")).constData(),
                          QFile::encodeName(Path("rakuten/1.eml")).constData()),
              0);
    const auto second = Run(folders, true, false, [&](TEmlLoad &l) { l.SetSkipFiles(first->ImportedMails()); });
    EXPECT_EQ(second->LoadedCounts, (std::array<int, 4>{1, 0, 0, 0}));
    ASSERT_EQ(second->ImportedFiles(), QStringList{Path("rakuten/1.eml")});
    // The new file's record still matches what is at the name, while the first run's record is
    // reported as gone.
    EXPECT_EQ(MailFile::Look(second->ImportedMails().front()).Standing, MailFile::TStanding::Same);
    EXPECT_EQ(MailFile::Look(first->ImportedMails().front()).Standing, MailFile::TStanding::Gone);
}

// A mail that cannot be looked at is not read: it could not be handed back for removal, and the
// next import would export it again. It stays, the failure is an error line, and once it can be
// looked at it is read, once.
TEST_F(EmlLoadTest, MailThatCannotBeLookedAtIsReadByALaterImport)
{
    FSaveAfterImport = false;
    Put("rakuten", "1.eml", RakutenOrder(1));
    Put("rakuten", "2.eml", RakutenOrder(2));
    const TEmlLoad::TFolders folders{{TOrderType::mtRakuten, Path("rakuten")}};
    // Looking at rakuten/1.eml fails with EIO during the first run; Fail with an empty path clears
    // that again.
    MailFileTest::TLookSeam seam(MailFileTest::TTimes::Birth);
    seam.Fail(Path("rakuten/1.eml"), EIO);
    const auto first = Run(folders);
    seam.Fail(QString(), 0);
    EXPECT_EQ(first->ImportedFiles(), QStringList{Path("rakuten/2.eml")});
    // The failure is a single error line, numbered as the first mail, with the system reason added
    // to LOOK_ERROR.
    EXPECT_EQ(first->FailureLines(),
              QStringList{Rakuten + QStringLiteral(" 1通目：") +
                          StringUtility::TUtility::WithSystemReason(TEmlLoad::LOOK_ERROR, EIO)});
    EXPECT_FALSE(first->IsSucceeded());
    EXPECT_FALSE(Csv("orders.csv").contains("20240115-0000001"));
    EXPECT_TRUE(QFile::exists(Path("rakuten/1.eml")));
    // The mail is not kept as a failed mail, because it was never read.
    EXPECT_TRUE(FilesIn(Path("failed")).isEmpty());

    // The second run skips the first run's 2.eml and reads 1.eml once.
    const auto second = Run(folders, true, false, [&](TEmlLoad &l) { l.SetSkipFiles(first->ImportedMails()); });
    EXPECT_EQ(second->ImportedFiles(), QStringList{Path("rakuten/1.eml")});
    const QByteArray csv = Csv("orders.csv");
    EXPECT_TRUE(csv.contains("20240115-0000001"));
    // No row for order 2 appears, because its mail was skipped.
    EXPECT_FALSE(csv.contains("20240115-0000002"));
    EXPECT_TRUE(second->FailureLines().isEmpty());
}

// A mail that keeps failing is kept once, however often it is read again.
TEST_F(EmlLoadTest, FailingMailIsKeptOnceAcrossImports)
{
    Put("yahoo", "2.eml", RaisingYahooMail());
    // Three runs over the same mail each report the one kept copy, and no -1 copy appears.
    for (int run = 0; run < 3; ++run) {
        const auto load = Run({{TOrderType::mtYahoo, Path("yahoo")}});
        EXPECT_EQ(load->FailedMails(), QStringList{Path("failed/2.eml")}) << run;
    }
    EXPECT_EQ(FilesIn(Path("yahoo")), QStringList{"2.eml"});
    EXPECT_EQ(FilesIn(Path("failed")), QStringList{"2.eml"});
    EXPECT_EQ(ReadFile(Path("failed/2.eml")), RaisingYahooMail());
}

TEST_F(EmlLoadTest, MailThatRaisesStaysAndIsNotExported)
{
    Put("yahoo", "1.eml", Fixture("orders-mail/yahoo_qp_utf8.eml"));
    Put("yahoo", "2.eml", RaisingYahooMail());
    AddDefinition(TOrderType::mtYahoo, Path("csv/yahoo.csv"));
    const auto load = Run({{TOrderType::mtYahoo, Path("yahoo")}});

    EXPECT_FALSE(load->IsSucceeded());
    // Index 2 counts the mtYahoo orders: the good mail is loaded and the raising one is not.
    EXPECT_EQ(load->LoadedCounts[2], 1);
    ASSERT_FALSE(FMemo.isEmpty());
    EXPECT_TRUE(FMemo[0].startsWith(Yahoo + " 2通目：")) << FMemo[0].toStdString();
    // The error line must carry some text after the mail number.
    EXPECT_GT(FMemo[0].size(), (Yahoo + " 2通目：").size());
    EXPECT_EQ(FilesIn(Path("yahoo")), QStringList{"2.eml"});
    EXPECT_EQ(FilesIn(Path("failed")), QStringList{"2.eml"});
    // Only the processed mail went to the export.
    EXPECT_FALSE(Csv("yahoo.csv").contains("20240203"));
}

TEST_F(EmlLoadTest, DuplicateOrderIsPassedOverSilentlyAndDeleted)
{
    Put("rakuten", "1.eml", RakutenOrder(5));
    Run({{TOrderType::mtRakuten, Path("rakuten")}});
    ASSERT_EQ(FOrders.Items.size(), 1u);
    FMemo.clear();
    // A second mail with order number 5 under another name adds no order and no error line, and is
    // deleted like a loaded mail.
    Put("rakuten", "again.eml", RakutenOrder(5));
    const auto load = Run({{TOrderType::mtRakuten, Path("rakuten")}});
    EXPECT_TRUE(load->IsSucceeded());
    EXPECT_EQ(load->LoadedCounts[0], 0);
    EXPECT_EQ(FOrders.Items.size(), 1u);
    EXPECT_EQ(FMemo, QStringList({Summary1, Summary2}));
    EXPECT_TRUE(FilesIn(Path("rakuten")).isEmpty());
}

TEST_F(EmlLoadTest, WithoutDeletingAllFilesStay)
{
    Put("rakuten", "1.eml", RakutenOrder(1));
    Put("rakuten", "2.eml", NoOrderMail());
    Put("cancel", "1.eml", CancelMail(2));
    Put("unimported/rakuten", "old.eml", RakutenOrder(9));
    // With deleteFiles false and no unimported folders, every file stays, the old unimported mail
    // included, yet the cancellation is still exported.
    const auto load = Run({{TOrderType::mtRakuten, Path("rakuten")}, {TOrderType::mtRakutenCancel, Path("cancel")}},
                          false, false, [](TEmlLoad &l) { l.SetUnimportedFolders({}); });
    EXPECT_EQ(FilesIn(Path("rakuten")), QStringList({"1.eml", "2.eml"}));
    EXPECT_EQ(FilesIn(Path("cancel")), QStringList{"1.eml"});
    EXPECT_EQ(FilesIn(Path("unimported/rakuten")), QStringList{"old.eml"});
    EXPECT_EQ(load->LoadedCounts[0], 1);
    EXPECT_FALSE(FMailStatus.contains("メールファイルの削除中..."));
    EXPECT_TRUE(Csv("cancel.csv").contains("20240115-0000002"));
}

TEST_F(EmlLoadTest, UnimportedMailsOfEarlierRunsAreImportedToo)
{
    Put("rakuten", "1.eml", RakutenOrder(1));
    Put("unimported/rakuten", "0.eml", NoOrderMail());
    Put("unimported/rakuten", "1.eml", RakutenOrder(2));
    Put("unimported/cancel", "1.eml", CancelMail(3));
    const auto load = Run({{TOrderType::mtRakuten, Path("rakuten")}, {TOrderType::mtRakutenCancel, Path("cancel")}});
    EXPECT_EQ(load->LoadedCounts[0], 2);
    // Numbered on from the receive folder's mails.
    EXPECT_EQ(FMemo.first(), Rakuten + " 2通目：解析に失敗しました。");
    EXPECT_TRUE(FilesIn(Path("unimported/rakuten")).isEmpty());
    EXPECT_TRUE(FilesIn(Path("unimported/cancel")).isEmpty());
    EXPECT_TRUE(Csv("orders.csv").contains("20240115-0000002"));
    EXPECT_TRUE(Csv("cancel.csv").contains("20240115-0000003"));
}

TEST_F(EmlLoadTest, EmptyMapSucceedsWithTheSummary)
{
    // With no folders, the summary is still written and the run succeeds.
    const auto load = Run({});
    EXPECT_EQ(load->FolderCount(), 0);
    EXPECT_TRUE(load->IsSucceeded());
    EXPECT_EQ(FMemo, QStringList({Summary1, Summary2}));
}

TEST_F(EmlLoadTest, CancellationFolderAloneIsExportedDeletedAndSucceeds)
{
    Put("cancel", "1.eml", CancelMail(1));
    Put("cancel", "notes.txt", "not a mail");
    const auto load = Run({{TOrderType::mtRakutenCancel, Path("cancel")}});
    EXPECT_TRUE(load->IsSucceeded());
    // The folder ends up empty, the non-mail file included.
    EXPECT_TRUE(FilesIn(Path("cancel")).isEmpty());
    EXPECT_TRUE(Csv("cancel.csv").contains("20240115-0000001"));
    EXPECT_EQ(FSteps, QStringList{Cancel + "のメールを処理中..."});
}

TEST_F(EmlLoadTest, ExportOnlyFolderTakesItsFilesInNameOrder)
{
    for (int i = 0; i < 12; ++i)
        Put("cancel", QStringLiteral("m%1.eml").arg(i, 2, 10, QLatin1Char('0')), CancelMail(100 + i));
    Run({{TOrderType::mtRakutenCancel, Path("cancel")}});
    const QByteArray csv = Csv("cancel.csv");
    qsizetype last = -1;
    for (int i = 0; i < 12; ++i) {
        // For i = 0 the search string is 20240115-0000100. Each number must be found after the one
        // before it, so the rows follow name order.
        const qsizetype at = csv.indexOf("20240115-00001" + QByteArray::number(i).rightJustified(2, '0'));
        ASSERT_GT(at, last) << i;
        last = at;
    }
}

TEST_F(EmlLoadTest, ErrorInAnExportOnlyFolderIsALineAndTheRunGoesOn)
{
    // The mobile folder's definition writes onto a folder: its export raises.
    AddDefinition(TOrderType::mtRakutenMobile, Path("csv"));
    Put("mobile", "1.eml", RakutenOrder(1));
    Put("cancel", "1.eml", CancelMail(2));
    // With autoClose true the summary lines are left out, so the memo can hold only the export
    // error.
    const auto load = Run({{TOrderType::mtRakutenMobile, Path("mobile")}, {TOrderType::mtRakutenCancel, Path("cancel")}},
                          true, true);
    ASSERT_EQ(FMemo.size(), 1);
    EXPECT_TRUE(FMemo[0].startsWith(Mall::Types::TOrderTypeUtils::GetName(TOrderType::mtRakutenMobile) + "："))
        << FMemo[0].toStdString();
    EXPECT_FALSE(load->IsSucceeded());
    EXPECT_EQ(FilesIn(Path("mobile")), QStringList{"1.eml"});
    // The next folder was still worked.
    EXPECT_TRUE(FilesIn(Path("cancel")).isEmpty());
    EXPECT_TRUE(Csv("cancel.csv").contains("20240115-0000002"));
}

TEST_F(EmlLoadTest, ExportErrorOfAParsedFolderWarnsKeepsItsFilesAndGoesOn)
{
    // The Rakuten export now writes onto a folder and raises; for a parsed folder this shows as a
    // warning rather than an error line.
    AddDefinition(TOrderType::mtRakuten, Path("csv"));
    Put("rakuten", "1.eml", RakutenOrder(1));
    Put("yahoo", "1.eml", Fixture("orders-mail/yahoo_qp_utf8.eml"));
    const auto load = Run({{TOrderType::mtRakuten, Path("rakuten")}, {TOrderType::mtYahoo, Path("yahoo")}});
    EXPECT_EQ(FWarnings.size(), 1);
    EXPECT_FALSE(load->IsSucceeded());
    EXPECT_EQ(FilesIn(Path("rakuten")), QStringList{"1.eml"});
    EXPECT_TRUE(FilesIn(Path("yahoo")).isEmpty());
    // The Rakuten mail stays, but its order still counts, and the Yahoo folder is worked and
    // emptied.
    EXPECT_EQ(load->LoadedCounts, (std::array<int, 4>{1, 0, 1, 0}));
}

TEST_F(EmlLoadTest, StopDuringTheGroupBuyFolder)
{
    Put("rakuten", "1.eml", RakutenOrder(1));
    Put("groupbuy", "1.eml", Fixture("orders-mail/groupbuy_jis_nec.eml"));
    Put("groupbuy", "2.eml", Fixture("orders-mail/groupbuy_base64_sjis.eml"));
    Put("yahoo", "1.eml", Fixture("orders-mail/yahoo_qp_utf8.eml"));
    Put("cancel", "1.eml", CancelMail(2));
    // The run stops at the second mail of the groupbuy folder; the last FSteps entry shows which
    // folder is being worked.
    FStopAt = [this](const QString &text) {
        return !FSteps.isEmpty() && FSteps.last().startsWith(GroupBuy) && text == "2通目のメールを解析中...";
    };
    const auto load = Run({{TOrderType::mtRakuten, Path("rakuten")},
                           {TOrderType::mtGroupBuy, Path("groupbuy")},
                           {TOrderType::mtYahoo, Path("yahoo")},
                           {TOrderType::mtRakutenCancel, Path("cancel")}});
    EXPECT_FALSE(load->IsSucceeded());
    // The marketplace folder's work stays done; the order parsed before the stop stays too.
    EXPECT_TRUE(FilesIn(Path("rakuten")).isEmpty());
    EXPECT_TRUE(Csv("orders.csv").contains("20240115-0000001"));
    // The groupbuy order parsed before the stop counts, and no later folder adds any.
    EXPECT_EQ(load->LoadedCounts, (std::array<int, 4>{1, 1, 0, 0}));
    EXPECT_EQ(FilesIn(Path("groupbuy")), QStringList({"1.eml", "2.eml"}));
    EXPECT_EQ(FilesIn(Path("yahoo")), QStringList{"1.eml"});
    EXPECT_EQ(FilesIn(Path("cancel")), QStringList{"1.eml"});
    // No export is written for the cancellation folder after the stop, yet every folder still
    // steps the bar.
    EXPECT_FALSE(QFile::exists(Path("csv/cancel.csv")));
    // The remaining folders still step the bar.
    EXPECT_EQ(FSteps.size(), 4);
    EXPECT_EQ(FMallStatus.count(Cancel + "のメールを解析処理を終了しました。"), 1);
}

TEST_F(EmlLoadTest, StopAtTheExportKeepsTheFilesAndWritesNoCsv)
{
    Put("rakuten", "1.eml", RakutenOrder(1));
    // The run stops as soon as the export starts, so no CSV is written and no file is deleted.
    FStopAt = [](const QString &text) { return text == "CSVファイルの作成中..."; };
    const auto load = Run({{TOrderType::mtRakuten, Path("rakuten")}});
    EXPECT_FALSE(load->IsSucceeded());
    EXPECT_EQ(FilesIn(Path("rakuten")), QStringList{"1.eml"});
    EXPECT_FALSE(QFile::exists(Path("csv/orders.csv")));
    EXPECT_FALSE(FMailStatus.contains("メールファイルの削除中..."));
}

TEST_F(EmlLoadTest, CsvIsTheExportersOwnOutputForTheSameMails)
{
    // The import hands the exporter the mails it has parsed; the file must be the one the
    // exporter writes when it reads the mail files itself.
    AddDefinition(TOrderType::mtRakuten, Path("csv/orders.csv"));
    auto list = FMap->GetList(TOrderType::mtRakuten);
    using Field = Mall::Rakuten::TRakutenExportField;
    // Adds a second CSV of the order-item record type with a chosen set of order, customer and
    // item fields.
    list->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(
        Path("csv/items.csv"),
        Field::New(Field::rtOrderItem, {Field::omNumber, Field::omDate, Field::omTotal}, {Field::ocName, Field::ocAddress},
                   {Field::oiCode, Field::oiQuantity, Field::oiPrice}, {}, 1, 1, 0)
            .ToSaveString()));
    QStringList files;
    // There are five mails, the no-order mail and a cancellation among them; each is also copied
    // to copy/ for the exporter to read itself.
    const QList<QByteArray> mails{RakutenOrder(1), Fixture("orders-mail/rakuten_alternative_html.eml"), NoOrderMail(),
                                  Fixture("orders-mail/rakuten_recipients_base64_utf8.eml"), CancelMail(4)};
    for (int i = 0; i < mails.size(); ++i) {
        Put("rakuten", QStringLiteral("%1.eml").arg(i), mails[i]);
        Put("copy", QStringLiteral("%1.eml").arg(i), mails[i]);
        files.append(Path(QStringLiteral("copy/%1.eml").arg(i)));
    }
    Run({{TOrderType::mtRakuten, Path("rakuten")}});

    const QByteArray orders = Csv("orders.csv");
    const QByteArray items = Csv("items.csv");
    ASSERT_TRUE(orders.contains("20240115-0000001"));
    // The reference exporter gets the same two layouts written to other files and reads the copies
    // itself; both outputs must match byte for byte.
    auto reference = std::make_shared<Project::TRakutenExportCsvList>();
    reference->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(Path("csv/ref-orders.csv"),
                                                                      list->GetItem(0).ExportFieldSaveString()));
    reference->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(Path("csv/ref-items.csv"),
                                                                      list->GetItem(1).ExportFieldSaveString()));
    Project::TExportRakutenOrderMail exporter;
    exporter.SetFileNames(files);
    exporter.ExportToCsv(*reference);
    EXPECT_EQ(orders, Csv("ref-orders.csv"));
    EXPECT_EQ(items, Csv("ref-items.csv"));
}

TEST_F(EmlLoadTest, InvalidExportLayoutWarnsBeforeAnyFileIsWritten)
{
    auto list = std::make_shared<Project::TRakutenExportCsvList>();
    list->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(Path("csv/good.csv"),
                                                                 Mall::Rakuten::TRakutenExportField::GetDefault().ToSaveString()));
    // The second CSV has an unreadable layout, so the warning comes before the first, valid CSV is
    // written, and the mail stays.
    list->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(Path("csv/bad.csv"), "RecordType=9"));
    FMap->Add(TOrderType::mtRakuten, list);
    Put("rakuten", "1.eml", RakutenOrder(1));
    const auto load = Run({{TOrderType::mtRakuten, Path("rakuten")}});
    EXPECT_EQ(FWarnings, QStringList{QStringLiteral("エクスポート種別が不正です。")});
    EXPECT_FALSE(QFile::exists(Path("csv/good.csv")));
    EXPECT_EQ(FilesIn(Path("rakuten")), QStringList{"1.eml"});
    EXPECT_FALSE(load->IsSucceeded());
}

TEST_F(EmlLoadTest, AutoCloseWritesNoSummary)
{
    Put("rakuten", "1.eml", RakutenOrder(1));
    // With autoClose true no summary lines are written, even on success.
    const auto load = Run({{TOrderType::mtRakuten, Path("rakuten")}}, true, true);
    EXPECT_TRUE(load->IsSucceeded());
    EXPECT_TRUE(FMemo.isEmpty());
    EXPECT_TRUE(load->AutoClose());
}

TEST_F(EmlLoadTest, NotRunIsNoSuccess)
{
    TEmlLoad::TFolders folders;
    // A load that was never executed does not report success.
    TEmlLoad load(true, false, &FOrders, &folders);
    EXPECT_FALSE(load.IsSucceeded());
}

} // namespace
