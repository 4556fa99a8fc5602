/*
 * Tests the CSV export of order mails. It covers TPageEncoding's index table, the owning list
 * TRakutenExportCsvList of output definitions and its ini round trip, and the order-type map
 * TOrderTypeRakutenExportCsvListMap in owning and sharing modes. It also runs
 * TExportRakutenOrderMail end to end. A definition pairs an output path with a TRakutenExportField
 * save string. A run is prepared with SetFileNames and started by ExportToCsv with a list, while
 * Errors, Progressing, SetOnProgress and Abort are checked around it. The run tests write into the
 * fixture's temporary folder and compare the bytes with files under the fixtures folder.
 */
#include "quillane/orders/ExportRakutenOrderMail.h"
#include "quillane/orders/PageEncoding.h"
#include "quillane/orders/RakutenExportCsvList.h"

#include "shared/Exceptions.h"
#include "shared/IniFile.h"

#include "tests/common/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using Mall::Rakuten::TRakutenExportCsv;
using Mall::Rakuten::TRakutenExportField;
using Mall::Types::TOrderType;
using Project::TExportRakutenOrderMail;
using Project::TOrderTypeRakutenExportCsvListMap;
using Project::TRakutenExportCsvList;
using F = TRakutenExportField;

using TestFiles::ReadFile;
using TestFiles::WriteFile;

namespace {

// RONDEL_FIXTURES_DIR is a string literal, joined to the suffix at compile time.
const QString kFixtures = QStringLiteral(RONDEL_FIXTURES_DIR "/export");

// Returns full paths of the subfolder's .eml files sorted by name, so mails are read, and rows
// written, in a fixed order; a folder that does not exist gives an empty list.
QStringList MailFiles(const QString &folder)
{
    const QDir dir(kFixtures + QLatin1Char('/') + folder);
    QStringList files;
    for (const QString &name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

// Builds a definition from a field layout by way of its save string, the same text form that the
// ini entries hold.
std::unique_ptr<TRakutenExportCsv> Definition(const QString &path, const F &field)
{
    return std::make_unique<TRakutenExportCsv>(path, field.ToSaveString());
}

} // namespace

// Indexes 3 and -1 are out of range: they give an empty name but code page 932, the same as index
// 0.
TEST(PageEncoding, NamesAndCodePages)
{
    using Project::TPageEncoding;
    const struct
    {
        int index;
        const char *name;
        quint16 codePage;
    } cases[] = {{0, "Shift_JIS", 932}, {1, "UTF-8", 65001}, {2, "EUC-JP", 20932}, {3, "", 932}, {-1, "", 932}};
    for (const auto &c : cases) {
        EXPECT_EQ(TPageEncoding::GetEncodingName(c.index), QString::fromUtf8(c.name)) << c.index;
        EXPECT_EQ(TPageEncoding::GetCodePage(c.index), c.codePage) << c.index;
    }
    // The list of names is the three valid names joined with CRLF.
    EXPECT_EQ(TPageEncoding::GetEncodingNames(), QStringLiteral("Shift_JIS\r\nUTF-8\r\nEUC-JP"));
}

TEST(RakutenExportCsvList, OwningListOperations)
{
    TRakutenExportCsvList list;
    // Add returns the index of the new entry; SetItem replaces in place, and out-of-range GetItem
    // or Delete throws EListError.
    EXPECT_EQ(list.Add(std::make_unique<TRakutenExportCsv>(QStringLiteral("/a.csv"), QStringLiteral("RecordType=1"))), 0);
    EXPECT_EQ(list.Add(std::make_unique<TRakutenExportCsv>(QStringLiteral("/b.csv"), QStringLiteral("RecordType=2"))), 1);
    list.SetItem(0, std::make_unique<TRakutenExportCsv>(QStringLiteral("/c.csv"), QStringLiteral("RecordType=3")));
    EXPECT_EQ(list.GetItem(0).Name(), QStringLiteral("/c.csv"));
    EXPECT_THROW(list.GetItem(2), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);

    TRakutenExportCsvList copy;
    // Assign deep-copies: the copy is equal but holds distinct objects, and deleting from it
    // leaves the original at two entries.
    copy.Assign(list);
    EXPECT_TRUE(copy.Equals(list));
    EXPECT_NE(&copy.GetItem(0), &list.GetItem(0));
    copy.Delete(0);
    EXPECT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(copy.GetItem(0).Name(), QStringLiteral("/b.csv"));
    EXPECT_FALSE(copy.Equals(list));
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(RakutenExportCsvList, IniSectionRoundTripAndSkippedEntries)
{
    TRakutenExportCsvList list;
    list.Add(Definition(QStringLiteral("/out/注文 一覧.csv"), F::GetDefault()));
    list.Add(Definition(QStringLiteral("/out/b.csv"), F::New(3, {F::omNumber}, {}, {}, {}, 1, 1, 0)));
    Sys::TMemIniFile ini;
    list.SaveToIni(ini, QStringLiteral("RAKUTEN_EXPORT_CSV"));
    // Entries are saved as COUNT plus zero-based ITEM_n keys, so ITEM_1 is the second definition:
    // its path, a comma, then the save string in double quotes because it contains commas.
    EXPECT_EQ(ini.ReadString(QStringLiteral("RAKUTEN_EXPORT_CSV"), QStringLiteral("COUNT"), QString()), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("RAKUTEN_EXPORT_CSV"), QStringLiteral("ITEM_1"), QString()),
              QStringLiteral("/out/b.csv,\"RecordType=3,OrderMailType=2,CountOrderCustomer=1,CountOrderItem=1,"
                             "CountOrderItemWrapping=0\""));
    // Loading with the section name in lower case gives the same list, so the section lookup
    // ignores case.
    EXPECT_TRUE(TRakutenExportCsvList::LoadFromIni(ini, QStringLiteral("rakuten_export_csv"))->Equals(list));

    // Through the file as well: the quotes of the save string survive.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.QLM"));
    ini.SaveToFile(path);
    EXPECT_TRUE(TRakutenExportCsvList::LoadFromIni(Sys::TMemIniFile(path), QStringLiteral("RAKUTEN_EXPORT_CSV"))->Equals(list));

    Sys::TMemIniFile sparse;
    // ITEM_0 is absent and ITEM_2 has no comma, so both are skipped. ITEM_3 is kept, and its empty
    // quoted string becomes an empty save string.
    sparse.SetStrings({QStringLiteral("[S]"), QStringLiteral("COUNT=4"), QStringLiteral("ITEM_1=/x.csv,RecordType=2"),
                       QStringLiteral("ITEM_2=single"), QStringLiteral("ITEM_3=/y.csv,\"\"")});
    const auto loaded = TRakutenExportCsvList::LoadFromIni(sparse, QStringLiteral("S"));
    ASSERT_EQ(loaded->GetCount(), 2);
    EXPECT_EQ(loaded->GetItem(0).Name(), QStringLiteral("/x.csv"));
    EXPECT_EQ(loaded->GetItem(0).ExportFieldSaveString(), QStringLiteral("RecordType=2"));
    EXPECT_EQ(loaded->GetItem(1).ExportFieldSaveString(), QString());
    // An absent section gives an empty list rather than an error.
    EXPECT_EQ(TRakutenExportCsvList::LoadFromIni(sparse, QStringLiteral("missing"))->GetCount(), 0);

    // A COUNT far beyond the entries is read as far as the entries.
    Sys::TMemIniFile huge;
    // The lower-case item_0 key is still read, and the gap up to ITEM_3 is skipped, giving two
    // definitions.
    huge.SetStrings({QStringLiteral("[S]"), QStringLiteral("COUNT=2147483647"), QStringLiteral("item_0=/a.csv,RecordType=1"),
                     QStringLiteral("ITEM_3=/d.csv,RecordType=2")});
    const auto bounded = TRakutenExportCsvList::LoadFromIni(huge, QStringLiteral("S"));
    ASSERT_EQ(bounded->GetCount(), 2);
    EXPECT_EQ(bounded->GetItem(1).Name(), QStringLiteral("/d.csv"));
}

TEST(OrderTypeRakutenExportCsvListMap, SectionsSharingAndEquality)
{
    // The true argument makes the map own its lists. Asking for an order type that was never added
    // throws EListError, and ContainsKey reports false.
    TOrderTypeRakutenExportCsvListMap project(true);
    project.Add(TOrderType::mtRakuten, std::make_shared<TRakutenExportCsvList>());
    project.Add(TOrderType::mtRakutenCancel, std::make_shared<TRakutenExportCsvList>());
    project.GetItem(TOrderType::mtRakuten).Add(Definition(QStringLiteral("/o.csv"), F::GetDefault()));
    project.GetItem(TOrderType::mtRakutenCancel).Add(Definition(QStringLiteral("/c.csv"), F::New(2, {}, {}, {}, {}, 1, 1, 1)));
    EXPECT_THROW(project.GetItem(TOrderType::mtYahoo), EListError);
    EXPECT_FALSE(project.ContainsKey(TOrderType::mtYahoo));

    Sys::TMemIniFile ini;
    project.SaveToIni(ini);
    // One section per order type is written, in the order the types were added.
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("RAKUTEN_EXPORT_CSV"), QStringLiteral("RAKUTEN_CANCEL_EXPORT_CSV")}));
    TOrderTypeRakutenExportCsvListMap loaded(true);
    loaded.LoadFromIni(ini);
    EXPECT_TRUE(loaded.Equals(project));

    // A non-owning map shares the lists and outlives nothing it does not hold.
    auto shared = std::make_unique<TOrderTypeRakutenExportCsvListMap>(false);
    shared->Assign(project);
    EXPECT_EQ(&shared->GetItem(TOrderType::mtRakuten), &project.GetItem(TOrderType::mtRakuten));
    EXPECT_FALSE(shared->Equals(project)); // different owns-objects flags
    // Destroying the sharing map leaves the project's list and its definition in place.
    shared.reset();
    EXPECT_EQ(project.GetItem(TOrderType::mtRakuten).GetCount(), 1);

    // An owning copy holds lists of its own.
    TOrderTypeRakutenExportCsvListMap copy(true);
    // An owning Assign deep-copies, so clearing the copy's list leaves the project's list with one
    // entry.
    copy.Assign(project);
    EXPECT_TRUE(copy.Equals(project));
    EXPECT_NE(&copy.GetItem(TOrderType::mtRakuten), &project.GetItem(TOrderType::mtRakuten));
    copy.GetItem(TOrderType::mtRakuten).Clear();
    EXPECT_FALSE(copy.Equals(project));
    EXPECT_EQ(project.GetItem(TOrderType::mtRakuten).GetCount(), 1);
}

// ---- the export run ----

class ExportRun : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp stops the test before its body, so no test writes without a
    // temporary folder.
    void SetUp() override { ASSERT_TRUE(FOut.isValid()); }
    QString Out(const QString &name) const { return FOut.filePath(name); }
    QTemporaryDir FOut;
};

TEST_F(ExportRun, FixtureMailsGiveTheExpectedFiles)
{
    // The definitions go through the project sections before they are used.
    TOrderTypeRakutenExportCsvListMap project(true);
    auto orders = std::make_shared<TRakutenExportCsvList>();
    orders->Add(Definition(Out(QStringLiteral("orders_default.csv")), F::GetDefault()));
    // Record type 2 writes one row per recipient; the three trailing counts set how many
    // customers, items and wrappings each row holds.
    orders->Add(Definition(Out(QStringLiteral("orders_per_recipient.csv")),
                           F::New(2, {F::omNumber, F::omCustomerName, F::omCustomerEmailAddress, F::omDeliveryDate,
                                      F::omRemarks, F::omAmount},
                                  {F::ocName, F::ocPost, F::ocAddress, F::ocGift},
                                  {F::oiCode, F::oiName, F::oiPrice, F::oiQuantity, F::oiTotal},
                                  {F::owClassification, F::owName, F::owPrice, F::owAmount, F::owTotal}, 1, 2, 1)));
    // The output sits in a subfolder that does not exist yet, so the run has to create it for the
    // later comparison to pass.
    orders->Add(Definition(Out(QStringLiteral("sub/orders_per_product.csv")),
                           F::New(3, {F::omDate, F::omNumber, F::omShopName, F::omSubtotal, F::omTax,
                                      F::omShippingCost, F::omDeliveryCost, F::omPointUse, F::omTotal},
                                  {F::ocName, F::ocYomi, F::ocTel}, {F::oiCode, F::oiNameWithoutCode,
                                                                     F::oiAcquisitionPoint, F::oiItemChoices},
                                  {F::owClassification, F::owName, F::owTotal}, 1, 1, 2)));
    auto cancels = std::make_shared<TRakutenExportCsvList>();
    cancels->Add(Definition(Out(QStringLiteral("cancel_default.csv")), F::GetDefault()));
    cancels->Add(Definition(Out(QStringLiteral("cancel_per_product.csv")),
                            F::New(3, {F::omDate, F::omNumber, F::omCustomerName, F::omCustomerEmailAddress,
                                       F::omShopName, F::omSubtotal, F::omTax, F::omShippingCost, F::omTotal},
                                   {F::ocName, F::ocPost, F::ocAddress},
                                   {F::oiCode, F::oiNameWithoutCode, F::oiPrice, F::oiQuantity, F::oiTotal}, {}, 1,
                                   1, 0)));
    project.Add(TOrderType::mtRakuten, orders);
    project.Add(TOrderType::mtRakutenCancel, cancels);
    Sys::TMemIniFile ini;
    // Saving and reloading the map means the run uses definitions read back from ini, not the
    // objects built above.
    project.SaveToIni(ini);
    TOrderTypeRakutenExportCsvListMap loaded(true);
    loaded.LoadFromIni(ini);

    TExportRakutenOrderMail exporter;
    QStringList orderFiles = MailFiles(QStringLiteral("orders"));
    ASSERT_EQ(orderFiles.size(), 4);
    const QString missing = kFixtures + QStringLiteral("/orders/missing.eml");
    // A path that does not exist is put second among the four mails. The run goes on past it and
    // reports one error that starts with the path and ": ".
    orderFiles.insert(1, missing);
    exporter.SetFileNames(orderFiles);
    exporter.ExportToCsv(loaded.GetItem(TOrderType::mtRakuten));
    ASSERT_EQ(exporter.Errors().size(), 1);
    EXPECT_TRUE(exporter.Errors().at(0).startsWith(missing + QStringLiteral(": "))) << exporter.Errors().at(0).toStdString();
    EXPECT_FALSE(exporter.Progressing());

    // The same exporter is reused, and the new run starts with an empty error list.
    exporter.SetFileNames(MailFiles(QStringLiteral("cancel")));
    exporter.ExportToCsv(loaded.GetItem(TOrderType::mtRakutenCancel));
    EXPECT_TRUE(exporter.Errors().isEmpty());

    for (const char *name : {"orders_default.csv", "orders_per_recipient.csv", "sub/orders_per_product.csv",
                             "cancel_default.csv", "cancel_per_product.csv"}) {
        const QString file = QString::fromUtf8(name);
        // Expected files are matched by base name, so sub/orders_per_product.csv is compared with
        // expected/orders_per_product.csv.
        const QString expected = kFixtures + QStringLiteral("/expected/") + file.section(QLatin1Char('/'), -1);
        EXPECT_EQ(ReadFile(Out(file)), ReadFile(expected)) << name;
    }
}

// The sample mails of the order parser (orders, a cancellation, other marketplaces' mails that
// are left out) exported in every row layout, with wrapping and choice columns: the files keep the
// bytes pinned for them.
TEST_F(ExportRun, OrderMailSamplesGiveTheirPinnedFiles)
{
    const QDir samples(QStringLiteral(RONDEL_FIXTURES_DIR "/orders-mail"));
    QStringList files;
    for (const QString &name : samples.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name))
        files.append(samples.filePath(name));
    ASSERT_GE(files.size(), 8);

    // Every field of each group is selected, with record type 3 and counts of one customer, one
    // item and two wrappings.
    const F all = F::New(3, {F::omDate, F::omNumber, F::omCustomerName, F::omCustomerYomi, F::omCustomerPost,
                             F::omCustomerAddress, F::omCustomerTel, F::omCustomerEmailAddress, F::omPaymentMethod,
                             F::omPointMethod, F::omDeliveryMethod, F::omDeliveryDate, F::omRemarks, F::omShopName,
                             F::omAmount, F::omSubtotal, F::omTax, F::omShippingCost, F::omDeliveryCost,
                             F::omPointUse, F::omTotal},
                         {F::ocName, F::ocYomi, F::ocPost, F::ocAddress, F::ocTel, F::ocGift},
                         {F::oiCode, F::oiName, F::oiNameWithoutCode, F::oiPrice, F::oiQuantity, F::oiTotal,
                          F::oiAcquisitionPoint, F::oiItemChoices},
                         {F::owClassification, F::owName, F::owPrice, F::owAmount, F::owTotal}, 1, 1, 2);
    TRakutenExportCsvList list;
    list.Add(Definition(Out(QStringLiteral("samples_default.csv")), F::GetDefault()));
    // The per-recipient variant copies the full layout, switching to record type 2 and three items
    // per row.
    F perRecipient = all;
    perRecipient.RecordType = 2;
    perRecipient.CountOrderItem = 3;
    list.Add(Definition(Out(QStringLiteral("samples_per_recipient.csv")), perRecipient));
    list.Add(Definition(Out(QStringLiteral("samples_per_product.csv")), all));

    TExportRakutenOrderMail exporter;
    exporter.SetFileNames(files);
    exporter.ExportToCsv(list);
    EXPECT_TRUE(exporter.Errors().isEmpty());
    for (const char *name : {"samples_default.csv", "samples_per_recipient.csv", "samples_per_product.csv"}) {
        const QString file = QString::fromUtf8(name);
        EXPECT_EQ(ReadFile(Out(file)), ReadFile(kFixtures + QStringLiteral("/expected/") + file)) << name;
    }
}

TEST_F(ExportRun, NoMailsStillWritesEveryHeader)
{
    TRakutenExportCsvList list;
    list.Add(Definition(Out(QStringLiteral("a.csv")), F::New(1, {F::omNumber, F::omTotal}, {}, {}, {}, 0, 0, 0)));
    list.Add(Definition(Out(QStringLiteral("b.csv")), F::New(3, {}, {F::ocName}, {}, {}, 5, 5, 5)));
    WriteFile(Out(QStringLiteral("a.csv")), "old rows\r\n");
    TExportRakutenOrderMail exporter;
    // With no file names set, each definition still writes its header. The old content of a.csv is
    // replaced, not appended to, leaving two columns split by one comma.
    exporter.ExportToCsv(list);
    EXPECT_EQ(ReadFile(Out(QStringLiteral("a.csv"))), QByteArray("\x92\x8D\x95\xB6\x94\xD4\x8D\x86,\x8D\x87\x8C\x76\r\n"));
    EXPECT_EQ(ReadFile(Out(QStringLiteral("b.csv"))), QByteArray("\x91\x97\x95\x74\x90\xE6\x96\xBC\x91\x4F\r\n"));
}

TEST_F(ExportRun, UnknownLayoutWritesNothing)
{
    TRakutenExportCsvList list;
    list.Add(Definition(Out(QStringLiteral("good.csv")), F::GetDefault()));
    list.Add(std::make_unique<TRakutenExportCsv>(Out(QStringLiteral("bad.csv")), QStringLiteral("RecordType=7")));
    WriteFile(Out(QStringLiteral("good.csv")), "previous\r\n");
    WriteFile(Out(QStringLiteral("bad.csv")), "previous\r\n");
    TExportRakutenOrderMail exporter;
    exporter.SetFileNames(MailFiles(QStringLiteral("orders")));
    try {
        exporter.ExportToCsv(list);
        // Reached only if ExportToCsv returns instead of throwing.
        ADD_FAILURE();
    } catch (const EArgumentException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("エクスポート種別が不正です。"));
    }
    // good.csv comes before the bad definition yet keeps its old content, so every layout is
    // checked before any file is written.
    EXPECT_EQ(ReadFile(Out(QStringLiteral("good.csv"))), QByteArray("previous\r\n"));
    EXPECT_EQ(ReadFile(Out(QStringLiteral("bad.csv"))), QByteArray("previous\r\n"));
    // The flag is cleared even when the run ends in an exception.
    EXPECT_FALSE(exporter.Progressing());
}

TEST_F(ExportRun, ProgressIsRaisedAndAbortStopsTheRun)
{
    TRakutenExportCsvList list;
    list.Add(Definition(Out(QStringLiteral("1.csv")), F::GetDefault()));
    list.Add(Definition(Out(QStringLiteral("2.csv")), F::GetDefault()));
    const QStringList files = MailFiles(QStringLiteral("orders"));

    struct Case
    {
        int abortAt; // abort at this progress call (1-based); 0 never
        int expectedCalls;
        bool firstWritten, secondWritten;
    } cases[] = {
        {0, 4 + 2, true, true},  // before each of 4 mails and each of 2 definitions
        {2, 2, false, false},    // during loading: nothing written
        {6, 6, true, false},     // before the second definition
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.abortAt));
        // Removing both outputs first means the existence checks below reflect only this case.
        QFile::remove(Out(QStringLiteral("1.csv")));
        QFile::remove(Out(QStringLiteral("2.csv")));
        TExportRakutenOrderMail exporter;
        exporter.SetFileNames(files);
        int calls = 0;
        // The callback runs only while the run is active; aborting at call 2 lands in mail
        // loading, and at call 6 before the second definition.
        exporter.SetOnProgress([&](TExportRakutenOrderMail &sender) {
            EXPECT_TRUE(sender.Progressing());
            if (++calls == c.abortAt)
                sender.Abort();
        });
        exporter.ExportToCsv(list);
        EXPECT_EQ(calls, c.expectedCalls) << c.abortAt;
        EXPECT_EQ(QFile::exists(Out(QStringLiteral("1.csv"))), c.firstWritten) << c.abortAt;
        EXPECT_EQ(QFile::exists(Out(QStringLiteral("2.csv"))), c.secondWritten) << c.abortAt;
        EXPECT_FALSE(exporter.Progressing());
        // Outside a run Abort does nothing, and the next run starts afresh.
        exporter.Abort();
        exporter.SetOnProgress({});
        exporter.ExportToCsv(list);
        EXPECT_TRUE(QFile::exists(Out(QStringLiteral("2.csv"))));
    }
}
