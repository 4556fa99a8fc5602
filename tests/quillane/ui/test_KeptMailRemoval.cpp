// The batch over the real import engine (without its window), exporting to one CSV file: an
// imported mail kept until the order list's save is known by what never moves while it is the same
// file. Whatever touches its metadata meanwhile, the save removes it or tells why it could not, and
// no later import exports its order again.

#include "UiTestSupport.h"

#include "quillane/orders/OrderItem.h"
#include "quillane/orders/OrderList.h"
#include "quillane/orders/RakutenExportCsvList.h"
#include "quillane/orders/RakutenExportField.h"
#include "quillane/project/EmlLoad.h"
#include "quillane/ui/BatchRun.h"
#include "shared/ShellUtility.h"
#include "tests/common/TestFiles.h"
#include "tests/quillane/project/MailFileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using MailFileTest::TTimes;
using Mall::Types::TOrderType;

namespace {

QByteArray OrderNumber(int number)
{
    return "20240115-" + QByteArray::number(number).rightJustified(7, '0');
}

QByteArray RakutenOrder(int number)
{
    QByteArray bytes = TestFiles::ReadFile(QStringLiteral(RONDEL_FIXTURES_DIR "/orders-mail/rakuten_order_jis.eml"));
    bytes.replace("20240115-0000123", OrderNumber(number));
    return bytes;
}

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

// The step windows over the real import of one folder of marketplace order mails; the other steps
// succeed without doing anything.
struct TEngineSteps final : Ui::IStepWindows
{
    QString Folder;
    QString FailedFolder;
    // Runs once the import has ended, before the batch saves the order list.
    std::function<void()> AfterImport;

    bool ReceiveTestData(QWidget *, TProject &) override { return true; }
    Ui::TReceiveResult ReceiveMail(QWidget *, bool, TMailReceive &, const Ui::TErrorEvent &) override
    {
        return {0, {0, 0, 0, 0, 0}};
    }
    Ui::TLoadResult LoadEml(QWidget *, bool DeleteFiles, bool AutoClose, TOrderList &Orders, const Ui::TMailFolders &,
                            Project::TOrderTypeRakutenExportCsvListMap *CsvMap,
                            const std::vector<MailFile::TMailFile> &SkipFiles) override
    {
        const TEmlLoad::TFolders folders{{TOrderType::mtRakuten, Folder}};
        TEmlLoad load(DeleteFiles, AutoClose, &Orders, &folders);
        load.SetExportCsvListMap(CsvMap);
        load.SetUnimportedFolders({});
        load.SetFailedMailsDir(FailedFolder);
        load.SetSkipFiles(SkipFiles);
        load.Execute();
        if (AfterImport)
            AfterImport();
        return {load.IsSucceeded(), std::vector<int>(load.LoadedCounts.begin(), load.LoadedCounts.end()),
                load.ImportedMails(), load.FailureLines()};
    }
    bool MakeHtml(QWidget *, TProject &) override { return true; }
    Ui::TUploadResult UploadHtml(QWidget *, const FTP::TFtpConfig &, const std::vector<Ui::TUploadFile> &,
                                 const Ui::TErrorEvent &) override
    {
        return Ui::TUploadResult::Succeeded;
    }
};

class KeptMailRemoval;

// What happens to the imported mail between its import and the order list's save. What lasts "for
// a moment" ends when that batch has ended.
struct TKeptCase
{
    std::string Name;
    std::function<void(KeptMailRemoval &)> Between;
    // Else the removal fails, and its failure is told.
    bool RemovedByTheSave;
    // The look at the kept mail fails so through the next batch (0: it does not).
    int LookErrorInTheNextBatch = 0;
};

void PrintTo(const TKeptCase &c, std::ostream *os)
{
    *os << c.Name;
}

class KeptMailRemoval : public ::testing::TestWithParam<std::tuple<TKeptCase, TTimes>>
{
public:
    KeptMailRemoval() : Run(Steps, Project, nullptr)
    {
        Run.OnStatus = [this](const QString &text) { Statuses << text; };
        Run.OnPassedFailure = [this](const QString &text) { Passed << text; };
        Project.TestDataConfig.IsUsed = false;
        Project.BatchProcessConfig.SetHtmlMake(false);
        Project.FtpConfig.SetIsUse(false);
        Project.MailReceive.Pop3Configs.push_back(TPop3Config(QStringLiteral("shop"), QStringLiteral("127.0.0.1"),
                                                              QStringLiteral("u"), QStringLiteral("p"), 110, false,
                                                              true, false));
        auto list = std::make_shared<Project::TRakutenExportCsvList>();
        list->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(
            Csv, Mall::Rakuten::TRakutenExportField::GetDefault().ToSaveString()));
        Project.GetExportCsvListMap()->Add(TOrderType::mtRakuten, list);
        Steps.Folder = Folder;
        Steps.FailedFolder = Dir.filePath(QStringLiteral("failed"));
    }

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(Folder));
        Project.SaveToFile(File());
        Run.SetProjectFileName(File());
    }

    QString File() const { return Dir.filePath(QStringLiteral("p.QLM")); }

    // The batch, then the end of what lasted for its moment.
    Ui::TBatchResult Batch()
    {
        const Ui::TBatchResult result = Run.Run(true);
        Closed.reset();
        Seam.Fail(QString(), 0);
        return result;
    }

    // The order numbers of the order list, sorted.
    QByteArrayList Orders() const
    {
        QByteArrayList numbers;
        for (const auto &order : Project.OrderList.Items)
            numbers << order->FNumber.toLatin1();
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    QTemporaryDir Dir;
    TestPorts::TFakeMessages Messages;
    TEngineSteps Steps;
    TProject Project;
    Ui::TBatchRun Run;
    QStringList Statuses;
    QStringList Passed;
    const QString Folder = Dir.filePath(QStringLiteral("mails"));
    const QString First = Folder + QStringLiteral("/202401151023450001.eml");
    const QString Second = Folder + QStringLiteral("/202401151023460001.eml");
    const QString Csv = Dir.filePath(QStringLiteral("csv/orders.csv"));
    MailFileTest::TLookSeam Seam{std::get<1>(GetParam())};
    std::optional<MailFileTest::TUnsearchableFolder> Closed;
};

std::vector<TKeptCase> KeptCases()
{
    using T = KeptMailRemoval;
    return {
        {"Untouched", [](T &) {}, true},
        {"ModeSetAgain",
         [](T &t) {
             struct stat info
             {};
             ASSERT_EQ(::stat(Native(t.First).constData(), &info), 0);
             ASSERT_EQ(::chmod(Native(t.First).constData(), info.st_mode & 07777), 0);
         },
         true},
        {"HardLinkMadeAndDropped",
         [](T &t) {
             // As a backup that links the files it keeps.
             const QByteArray link = Native(t.Dir.filePath(QStringLiteral("backup.eml")));
             ASSERT_EQ(::link(Native(t.First).constData(), link.constData()), 0) << std::strerror(errno);
             ASSERT_EQ(::unlink(link.constData()), 0);
         },
         true},
        {"RenamedAwayAndBack",
         [](T &t) {
             const QByteArray away = Native(t.Dir.filePath(QStringLiteral("away.eml")));
             ASSERT_EQ(std::rename(Native(t.First).constData(), away.constData()), 0);
             ASSERT_EQ(std::rename(away.constData(), Native(t.First).constData()), 0);
         },
         true},
        {"FolderNotSearchableForAMoment", [](T &t) { t.Closed.emplace(t.Folder); }, false},
        {"LookFailsForAMoment", [](T &t) { t.Seam.Fail(t.First, EIO); }, true},
        {"FolderNotSearchableThenLookFailsAtTheNextImport", [](T &t) { t.Closed.emplace(t.Folder); }, false, EIO},
    };
}

TEST_P(KeptMailRemoval, MailIsRemovedOrToldAndItsOrderNeverExportedAgain)
{
    const TKeptCase &c = std::get<0>(GetParam());
    TestFiles::WriteFile(First, RakutenOrder(1));
    Steps.AfterImport = [&] { c.Between(*this); };
    ASSERT_TRUE(Batch().Succeeded);
    Steps.AfterImport = {};
    const QByteArray firstCsv = TestFiles::ReadFile(Csv);
    const qsizetype rows = firstCsv.count(OrderNumber(1));
    ASSERT_GT(rows, 0) << firstCsv.toStdString();

    const QString failure = StringUtility::TUtility::WithSystemReason(TEmlLoad::DELETE_ERROR, EACCES);
    if (c.RemovedByTheSave) {
        EXPECT_FALSE(QFileInfo::exists(First));
        EXPECT_TRUE(Run.PendingMails().isEmpty());
        EXPECT_TRUE(Passed.isEmpty()) << Passed.join(u'|').toStdString();
    } else {
        EXPECT_TRUE(QFileInfo::exists(First));
        EXPECT_EQ(Run.PendingMails(), QStringList{First});
        EXPECT_TRUE(Statuses.contains(failure)) << Statuses.join(u'|').toStdString();
        EXPECT_EQ(Passed, QStringList{failure});
    }

    // The next batch, with a new order mail beside it: only the new order is exported.
    Passed.clear();
    ASSERT_TRUE(QFile::remove(Csv));
    TestFiles::WriteFile(Second, RakutenOrder(2));
    if (c.LookErrorInTheNextBatch != 0)
        Seam.Fail(First, c.LookErrorInTheNextBatch);
    ASSERT_TRUE(Batch().Succeeded);
    const QByteArray secondCsv = TestFiles::ReadFile(Csv);
    EXPECT_EQ(secondCsv.count(OrderNumber(1)), 0) << secondCsv.toStdString();
    EXPECT_EQ(secondCsv.count(OrderNumber(2)), rows) << secondCsv.toStdString();
    const QByteArrayList orders = Orders();
    ASSERT_EQ(orders.size(), 2) << orders.join('|').toStdString();
    EXPECT_TRUE(orders[0].endsWith(OrderNumber(1)) && orders[1].endsWith(OrderNumber(2)))
        << orders.join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(First));
    EXPECT_FALSE(QFileInfo::exists(Second));
    EXPECT_TRUE(Run.PendingMails().isEmpty());
    if (c.LookErrorInTheNextBatch != 0) {
        // The import could not tell: the mail is not read, and the failure is told.
        ASSERT_EQ(Passed.size(), 1) << Passed.join(u'|').toStdString();
        EXPECT_TRUE(Passed.front().endsWith(
            StringUtility::TUtility::WithSystemReason(TEmlLoad::LOOK_ERROR, c.LookErrorInTheNextBatch)))
            << Passed.front().toStdString();
    } else {
        EXPECT_TRUE(Passed.isEmpty()) << Passed.join(u'|').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(BatchRun, KeptMailRemoval,
                         ::testing::Combine(::testing::ValuesIn(KeptCases()),
                                            ::testing::Values(TTimes::Birth, TTimes::ModificationAndSize)),
                         [](const auto &info) {
                             return std::get<0>(info.param).Name + "_" + MailFileTest::NameOf(std::get<1>(info.param));
                         });

} // namespace
