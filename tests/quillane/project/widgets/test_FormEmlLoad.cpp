/*
 * Drives the saved-mail import window TFormEmlLoad and its folder dialog TFormEmlLoadConfig over
 * .eml fixtures copied into a temporary directory. The fixture creates one folder per mail kind
 * plus failed and csv. It maps the two order types that export to CSV onto default definitions
 * that write csv/orders.csv and csv/cancel.csv. Window builds the form over the fixture's order
 * list and folder map, and Exec runs it modally until the worker thread's Finished signal lets the
 * test inspect it and close it with a queued click. Cancel tests press the button or close the
 * window from a valueChanged handler on the progress bar, while fakes answer prompts and record
 * opened paths.
 */
#include "quillane/project/widgets/FormEmlLoad.h"
#include "quillane/project/widgets/FormEmlLoadConfig.h"

#include "quillane/orders/OrderList.h"
#include "quillane/orders/RakutenExportCsvList.h"
#include "quillane/orders/RakutenExportField.h"
#include "shared/WorkerThread.h"
#include "tests/common/Child.h"
#include "tests/common/FakePorts.h"
#include "tests/common/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Mall::Types::TOrderType;
using TestFiles::ReadFile;
using TestFiles::WriteFile;

namespace {

// Prefix of each per-mail error line in the memo.
const QString Rakuten = QStringLiteral("楽天市場");
// The two summary lines that end a run in which no mail failed; Summary1 also ends up in
// LabelMall.
const QString Summary1 = QStringLiteral("解析処理は完了しました。");
const QString Summary2 = QStringLiteral("解析に失敗したメールはありません。");

// RONDEL_FIXTURES_DIR is joined to "/" by literal concatenation, and then the relative path is
// appended.
QByteArray Fixture(const QString &relative)
{
    return ReadFile(QStringLiteral(RONDEL_FIXTURES_DIR "/") + relative);
}

// Gives each copy its own order number. For number 1, 20240115-0000123 becomes 20240115-0000001,
// because the number is zero-padded on the left to seven digits. Two copies therefore give two
// orders.
QByteArray RakutenOrder(int number)
{
    QByteArray bytes = Fixture("orders-mail/rakuten_order_jis.eml");
    bytes.replace("20240115-0000123", "20240115-" + QByteArray::number(number).rightJustified(7, '0'));
    return bytes;
}

// The same renumbering applied to the cancellation fixture. CancelMail(7) turns 20240115-0000124
// into 20240115-0000007, the text the tests later look for in cancel.csv.
QByteArray CancelMail(int number)
{
    QByteArray bytes = Fixture("orders-mail/rakuten_cancel_attachment.eml");
    bytes.replace("20240115-0000124", "20240115-" + QByteArray::number(number).rightJustified(7, '0'));
    return bytes;
}

QStringList FilesIn(const QString &folder)
{
    // Only plain files, sorted by name, so comparisons with literal lists do not depend on
    // directory order.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

using TestWidgets::Child;

// After a complete run both bars are full (not busy) and no phase text such as
// "CSVファイルの作成中..." is left in the mail label.
void ExpectEndedWithoutBusyState(TFormEmlLoad &form)
{
    for (const char *name : {"ProgressBarMall", "ProgressBarMail"}) {
        auto *bar = Child<QProgressBar>(form, name);
        // A maximum above 0 rules out Qt's busy range of 0 to 0, where value equal to maximum
        // would prove nothing.
        EXPECT_GT(bar->maximum(), 0) << name;
        EXPECT_EQ(bar->value(), bar->maximum()) << name;
    }
    EXPECT_EQ(Child<QLabel>(form, "LabelMail")->text(), QString());
}

class FormEmlLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every path used below lies inside FTemp.
        ASSERT_TRUE(FTemp.isValid());
        for (const char *name : {"rakuten", "groupbuy", "yahoo", "cancel", "failed", "csv"})
            QDir().mkpath(Path(name));
        FMap = std::make_unique<Project::TOrderTypeRakutenExportCsvListMap>(true);
        // Only the two order types that export to CSV get a list; each list holds one default
        // definition whose file lies in csv/.
        for (const auto &[type, csv] : {std::pair{TOrderType::mtRakuten, "csv/orders.csv"},
                                        std::pair{TOrderType::mtRakutenCancel, "csv/cancel.csv"}}) {
            auto list = std::make_shared<Project::TRakutenExportCsvList>();
            list->Add(std::make_unique<Mall::Rakuten::TRakutenExportCsv>(
                Path(csv), Mall::Rakuten::TRakutenExportField::GetDefault().ToSaveString()));
            FMap->Add(type, list);
        }
    }

    QString Path(const QString &relative) const { return FTemp.filePath(relative); }
    void Put(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        WriteFile(Path(folder) + "/" + name, bytes);
    }

    // The folder map is copied into FFolders because the form keeps a pointer to it. The argument
    // is usually a temporary, while FFolders and FOrders live as long as the fixture.
    std::unique_ptr<TFormEmlLoad> Window(const TEmlLoad::TFolders &folders, bool deleteFiles, bool autoClose)
    {
        FFolders = folders;
        auto form = std::make_unique<TFormEmlLoad>(nullptr, deleteFiles, autoClose, &FOrders, &FFolders);
        form->SetExportCsvListMap(FMap.get());
        // Mails that fail to parse go to the temporary failed folder, which
        // FailedMailEnablesTheReportWhichOpensFolderAndMail lists afterwards.
        form->Engine().SetFailedMailsDir(Path("failed"));
        form->Engine().SetUnimportedFolders({});
        return form;
    }

    // Runs the window; without auto close, `atEnd` looks at it once the worker has ended and the
    // close button then closes it.
    void Exec(TFormEmlLoad &form, const std::function<void()> &atEnd = {})
    {
        auto *worker = Child<Worker::TWorkerThread>(form, "JvThread1");
        bool ended = false;
        QObject::connect(worker, &Worker::TWorkerThread::Finished, &form, [&] {
            ended = true;
            // With auto close the window may already be hidden when Finished arrives; then neither
            // atEnd nor the close click runs.
            if (!form.isVisible())
                return;
            if (atEnd)
                atEnd();
            // Queued, so the click runs from the event loop that exec is running, after this
            // handler returns, and then closes the window so that exec returns.
            QMetaObject::invokeMethod(Child<QPushButton>(form, "BtnCancel"), &QPushButton::click,
                                      Qt::QueuedConnection);
        });
        form.exec();
        // Fails a test whose window left exec before the worker had finished.
        EXPECT_TRUE(ended);
    }

    static QStringList Memo(TFormEmlLoad &form)
    {
        // The memo's text split into lines, to compare with literal lists such as {Summary1,
        // Summary2}.
        return Child<QPlainTextEdit>(form, "MemoError")->toPlainText().split('\n');
    }

    QTemporaryDir FTemp;
    TestPorts::TFakeMessages FMessages;
    TestPorts::TFakeDesktop FDesktop;
    std::unique_ptr<Project::TOrderTypeRakutenExportCsvListMap> FMap;
    TOrderList FOrders;
    TEmlLoad::TFolders FFolders;
};

// Two order mails and one cancellation, with deleting on and auto close off. The window ends with
// its close button showing the closed caption and a full, non-busy state, and leaves the order
// mails in place while it removes the exported cancellation.
TEST_F(FormEmlLoadTest, ImportShowsProgressAndStaysOpenWithACloseButton)
{
    Put("rakuten", "1.eml", RakutenOrder(1));
    Put("rakuten", "2.eml", RakutenOrder(2));
    Put("cancel", "1.eml", CancelMail(7));
    auto form = Window({{TOrderType::mtRakuten, Path("rakuten")}, {TOrderType::mtRakutenCancel, Path("cancel")}},
                       true, false);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("メール解析"));
    // The mall bar's maximum is the folder count, 2, already before the run starts.
    EXPECT_EQ(Child<QProgressBar>(*form, "ProgressBarMall")->maximum(), 2);
    EXPECT_FALSE(Child<QPushButton>(*form, "BtnShowErrorMail")->isEnabled());

    Exec(*form, [&] {
        EXPECT_EQ(Child<QPushButton>(*form, "BtnCancel")->text(), QStringLiteral("閉じる"));
        EXPECT_EQ(Child<QLabel>(*form, "LabelMall")->text(), Summary1);
        EXPECT_EQ(Child<QProgressBar>(*form, "ProgressBarMall")->value(), 2);
        ExpectEndedWithoutBusyState(*form);
        EXPECT_FALSE(Child<QPushButton>(*form, "BtnShowErrorMail")->isEnabled());
    });

    EXPECT_TRUE(form->IsSucceeded());
    // The cancellation adds nothing to LoadedCounts; only the two order mails are counted, in the
    // first slot.
    EXPECT_EQ(form->LoadedCounts, (std::array<int, 4>{2, 0, 0, 0}));
    EXPECT_EQ(FOrders.Items.size(), 2u);
    EXPECT_EQ(Memo(*form), QStringList({Summary1, Summary2}));
    // The order mails wait for the save of the order list; the exported cancellation is gone.
    EXPECT_EQ(FilesIn(Path("rakuten")), QStringList({"1.eml", "2.eml"}));
    EXPECT_EQ(form->Engine().ImportedFiles(), QStringList({Path("rakuten/1.eml"), Path("rakuten/2.eml")}));
    EXPECT_TRUE(FilesIn(Path("cancel")).isEmpty());
    // The renumbered cancellation, 0000007, is now in the export file.
    EXPECT_TRUE(ReadFile(Path("csv/cancel.csv")).contains("20240115-0000007"));
    EXPECT_TRUE(FMessages.Messages.empty());
}

// With auto close the form ends exec by itself, so exec is called directly instead of through
// Exec's close click. With deleting off, the mail stays in its folder.
TEST_F(FormEmlLoadTest, AutoCloseClosesByItselfAndKeepsFilesWhenNotDeleting)
{
    Put("rakuten", "1.eml", RakutenOrder(1));
    auto form = Window({{TOrderType::mtRakuten, Path("rakuten")}}, false, true);
    form->exec();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->IsSucceeded());
    EXPECT_EQ(form->LoadedCounts[0], 1);
    EXPECT_EQ(FilesIn(Path("rakuten")), QStringList{"1.eml"});
    EXPECT_TRUE(Child<QPlainTextEdit>(*form, "MemoError")->toPlainText().isEmpty()) << "no summary with auto close";
}

// The second mail is a non-order fixture that fails to parse. Clicking the enabled report button
// in atEnd shows one notice and then opens the failed folder and a mailto link built from
// SUPPORT_ADDRESS.
TEST_F(FormEmlLoadTest, FailedMailEnablesTheReportWhichOpensFolderAndMail)
{
    Put("rakuten", "1.eml", RakutenOrder(1));
    Put("rakuten", "2.eml", Fixture("mail/iso2022jp_subject.eml"));
    auto form = Window({{TOrderType::mtRakuten, Path("rakuten")}}, true, false);
    Exec(*form, [&] {
        auto *report = Child<QPushButton>(*form, "BtnShowErrorMail");
        ASSERT_TRUE(report->isEnabled());
        report->click();
    });

    EXPECT_FALSE(form->IsSucceeded());
    // The failed mail is named by mall and by its position, 2, in its folder.
    EXPECT_EQ(Memo(*form).first(), Rakuten + QStringLiteral(" 2通目：解析に失敗しました。"));
    EXPECT_EQ(Child<QLabel>(*form, "LabelMail")->text(), QStringLiteral("解析に失敗したメールがあります。"));
    ASSERT_EQ(FMessages.Messages.size(), 1u);
    EXPECT_EQ(FMessages.Messages[0].Kind, "notice");
    EXPECT_EQ(FMessages.Messages[0].Text, QStringLiteral("変換に失敗したメールを表示します。\nメールに添付して送信して"
                                                         "ください。\nご協力ありがとうございます。"));
    EXPECT_EQ(FDesktop.Opened, QStringList({Path("failed"), "mailto:" + TFormEmlLoad::SUPPORT_ADDRESS
                                                                + QStringLiteral("?subject=[クイラーン]解析エラーメール")}));
    EXPECT_EQ(FilesIn(Path("failed")), QStringList{"2.eml"});
}

// The bar's maximum is 0 before the run, yet ExpectEndedWithoutBusyState requires a positive
// maximum afterwards, so finishing the run must set one. No orders means IsSucceeded stays false.
TEST_F(FormEmlLoadTest, EmptyFolderMapFinishesWithTheSummaryButDoesNotSucceed)
{
    auto form = Window({}, true, false);
    EXPECT_EQ(Child<QProgressBar>(*form, "ProgressBarMall")->maximum(), 0);
    Exec(*form, [&] { ExpectEndedWithoutBusyState(*form); });
    EXPECT_FALSE(form->IsSucceeded());
    EXPECT_EQ(Memo(*form), QStringList({Summary1, Summary2}));
}

// A cancellation alone is exported to cancel.csv and its mail is removed, but IsSucceeded stays
// false.
TEST_F(FormEmlLoadTest, CancellationFolderAloneIsExportedAndDeletedButDoesNotSucceed)
{
    Put("cancel", "1.eml", CancelMail(7));
    auto form = Window({{TOrderType::mtRakutenCancel, Path("cancel")}}, true, false);
    Exec(*form, [&] {
        EXPECT_EQ(Child<QLabel>(*form, "LabelMall")->text(), Summary1);
        ExpectEndedWithoutBusyState(*form);
    });
    EXPECT_FALSE(form->IsSucceeded());
    EXPECT_TRUE(FilesIn(Path("cancel")).isEmpty());
    EXPECT_TRUE(ReadFile(Path("csv/cancel.csv")).contains("20240115-0000007"));
    EXPECT_EQ(Memo(*form), QStringList({Summary1, Summary2}));
}

// Cancel pressed when the group-buy folder begins.
class FormEmlLoadCancel : public FormEmlLoadTest, public testing::WithParamInterface<bool>
{
};

// Four folders run in order, and the cancel click is queued once, when the mall bar reaches 2. Yes
// stops the run, so only the first folder's order is kept and the later mails and the cancel CSV
// are never touched. No lets all four folders finish.
TEST_P(FormEmlLoadCancel, ConfirmedStopsBeforeTheNextFolderAnsweredNoGoesOn)
{
    const bool confirm = GetParam();
    Put("rakuten", "1.eml", RakutenOrder(1));
    Put("groupbuy", "1.eml", Fixture("orders-mail/groupbuy_jis_nec.eml"));
    Put("yahoo", "1.eml", Fixture("orders-mail/yahoo_qp_utf8.eml"));
    Put("cancel", "1.eml", CancelMail(7));
    auto form = Window({{TOrderType::mtRakuten, Path("rakuten")},
                        {TOrderType::mtGroupBuy, Path("groupbuy")},
                        {TOrderType::mtYahoo, Path("yahoo")},
                        {TOrderType::mtRakutenCancel, Path("cancel")}},
                       true, false);
    // The only preset answer is taken by the confirmation that the queued cancel click raises.
    FMessages.Answers = {confirm ? Ports::TMsgResult::Yes : Ports::TMsgResult::No};
    TFormEmlLoad *window = form.get();
    bool pressed = false;
    auto *bar = Child<QProgressBar>(*form, "ProgressBarMall");
    QObject::connect(bar, &QProgressBar::valueChanged, window, [&](int value) {
        // pressed keeps the click from being queued a second time.
        if (value == 2 && !pressed) { // the group-buy folder's step
            pressed = true;
            QMetaObject::invokeMethod(Child<QPushButton>(*window, "BtnCancel"), &QPushButton::click,
                                      Qt::QueuedConnection);
        }
    });

    Exec(*form);

    ASSERT_TRUE(pressed);
    ASSERT_FALSE(FMessages.Messages.empty());
    EXPECT_EQ(FMessages.Messages[0].Kind, "confirm");
    EXPECT_EQ(FMessages.Messages[0].Text, QStringLiteral("処理を中断しますか？"));
    // The first folder's work stays done: its order is in the list, its mail handed back for
    // removal after the list's save.
    EXPECT_EQ(form->Engine().ImportedFiles().value(0), Path("rakuten/1.eml"));
    EXPECT_EQ(form->LoadedCounts[0], 1);
    if (confirm) {
        EXPECT_FALSE(form->IsSucceeded());
        EXPECT_EQ(FOrders.Items.size(), 1u);
        EXPECT_EQ(form->Engine().ImportedFiles(), QStringList{Path("rakuten/1.eml")});
        for (const char *folder : {"groupbuy", "yahoo", "cancel"})
            EXPECT_EQ(FilesIn(Path(folder)), QStringList{"1.eml"}) << folder;
        // Compared with ReadFile's "<missing>" result, meaning the cancellation export never ran.
        EXPECT_EQ(ReadFile(Path("csv/cancel.csv")), "<missing>");
    } else {
        EXPECT_TRUE(form->IsSucceeded());
        // With No the run completes: one order from each of the first three folders, and 0 in the
        // fourth slot for the cancellation.
        EXPECT_EQ(form->LoadedCounts, (std::array<int, 4>{1, 1, 1, 0}));
        EXPECT_EQ(form->Engine().ImportedFiles(),
                  QStringList({Path("rakuten/1.eml"), Path("groupbuy/1.eml"), Path("yahoo/1.eml")}));
        EXPECT_TRUE(FilesIn(Path("cancel")).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, FormEmlLoadCancel, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Yes" : "No"; });

// Closing the window when the mall bar reaches 1 raises the same confirmation as the cancel
// button. The run then stops with the second folder's mail left in place, and the auto-closing
// window ends hidden.
TEST_F(FormEmlLoadTest, CloseBoxWhileRunningAsksLikeTheCancelButton)
{
    Put("rakuten", "1.eml", RakutenOrder(1));
    Put("yahoo", "1.eml", Fixture("orders-mail/yahoo_qp_utf8.eml"));
    auto form = Window({{TOrderType::mtRakuten, Path("rakuten")}, {TOrderType::mtYahoo, Path("yahoo")}}, true, true);
    TFormEmlLoad *window = form.get();
    auto *bar = Child<QProgressBar>(*form, "ProgressBarMall");
    QObject::connect(bar, &QProgressBar::valueChanged, window, [&](int value) {
        if (value == 1)
            QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    });
    form->exec();
    // Texts() holds exactly one prompt, so closing the window did not prompt twice.
    EXPECT_EQ(FMessages.Texts(), QStringList{QStringLiteral("処理を中断しますか？")});
    EXPECT_FALSE(form->IsSucceeded());
    EXPECT_EQ(FilesIn(Path("yahoo")), QStringList{"1.eml"});
    EXPECT_FALSE(form->isVisible());
}

// The folder dialog of the saved-mail import command.
struct ConfigCase
{
    const char *name;
    bool rakuten, group, yahoo, cancel; // filled in
    const char *missing;                // which filled one does not exist ("" none)
    const char *message;                // "" accepted
};

void PrintTo(const ConfigCase &c, std::ostream *os)
{
    *os << c.name;
}

class FormEmlLoadConfigValidation : public testing::TestWithParam<ConfigCase>
{
};

// Each filled edit gets its own subfolder of dir, named after the edit and created unless the row
// names it as missing. OK must then either accept and hide the dialog, or show exactly one warning
// and stay open.
TEST_P(FormEmlLoadConfigValidation, FirstFailingRuleIsShown)
{
    const ConfigCase &c = GetParam();
    QTemporaryDir dir;
    TestPorts::TFakeMessages messages;
    TFormEmlLoadConfig form;
    form.show();
    // The edits in the order their rules are checked. RakutenMissing fills all four with only
    // EditRakuten missing and expects only that edit's warning.
    const std::array<std::pair<const char *, bool>, 4> edits{
        {{"EditRakuten", c.rakuten}, {"EditRakutenGroup", c.group}, {"EditYahoo", c.yahoo}, {"EditRakutenCancel", c.cancel}}};
    for (const auto &[name, filled] : edits) {
        auto *edit = Child<QLineEdit>(form, name);
        EXPECT_TRUE(edit->text().isEmpty()) << "edits start empty";
        if (!filled)
            continue;
        const QString folder = dir.filePath(QString::fromLatin1(name));
        if (QString::fromLatin1(c.missing) != QLatin1String(name))
            QDir().mkpath(folder);
        edit->setText(folder);
    }
    Child<QPushButton>(form, "BtnOk")->click();
    if (QString::fromUtf8(c.message).isEmpty()) {
        EXPECT_TRUE(messages.Messages.empty());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_FALSE(form.isVisible());
    } else {
        EXPECT_EQ(messages.Texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(messages.Messages[0].Kind, "warning");
        EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
    }
}

// AllEmpty is the only row with nothing filled. Each Missing row leaves exactly one filled edit
// without a folder, and the last two rows show that one existing folder is already enough.
const ConfigCase CONFIG_CASES[] = {
    {"AllEmpty", false, false, false, false, "", "フォルダーが選択されていません。少なくとも1つは選択してください。"},
    {"OnlyYahooMissing", false, false, true, false, "EditYahoo", "Yahoo! Shoppingのメールの保存フォルダーが見つかりません。"},
    {"RakutenMissing", true, true, true, true, "EditRakuten", "楽天受注メールのメールの保存フォルダーが見つかりません。"},
    {"GroupMissing", true, true, false, false, "EditRakutenGroup", "楽天共同購入のメールの保存フォルダーが見つかりません。"},
    {"CancelMissing", false, false, false, true, "EditRakutenCancel",
     "楽天キャンセルメールのメールの保存フォルダーが見つかりません。"},
    {"OneExisting", false, true, false, false, "", ""},
    {"AllExisting", true, true, true, true, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, FormEmlLoadConfigValidation, testing::ValuesIn(CONFIG_CASES),
                         [](const testing::TestParamInfo<ConfigCase> &info) { return info.param.name; });

// The fake dialog answers the first browse with folder r and the second with an empty string,
// which leaves y-old in its edit. y-old is never created, so GetFolders maps only the filled edits
// whose folders exist: r and c.
TEST(FormEmlLoadConfig, BrowseFillsTheEditAndFoldersMapTheFilledExistingOnes)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("r"));
    QDir().mkpath(dir.filePath("c"));
    TestPorts::TFakeFileDialogs dialogs;
    dialogs.Answers = {dir.filePath("r"), QString()};
    TFormEmlLoadConfig form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("EMLファイル取り込み設定"));
    auto *rakuten = Child<QAction>(form, "ActionSelectFolderRakuten");
    EXPECT_EQ(rakuten->text(), QStringLiteral("参照"));
    EXPECT_EQ(rakuten->toolTip(), QStringLiteral("楽天受注メールのメールの保存フォルダーを参照します。"));
    rakuten->trigger();
    Child<QLineEdit>(form, "EditYahoo")->setText(dir.filePath("y-old"));
    Child<QAction>(form, "ActionSelectFolderYahoo")->trigger(); // cancelled: the edit keeps its text
    Child<QLineEdit>(form, "EditRakutenCancel")->setText(dir.filePath("c"));
    // The fake records each prompt as "directory:" followed by the caption, one entry per browse,
    // including the cancelled one.
    EXPECT_EQ(dialogs.Asked, QStringList({QStringLiteral("directory:楽天受注メールのメールの保存フォルダーを選択してください。"),
                                          QStringLiteral("directory:Yahoo! Shoppingのメールの保存フォルダーを選択してください。")}));
    EXPECT_EQ(Child<QLineEdit>(form, "EditRakuten")->text(), dir.filePath("r"));
    EXPECT_EQ(Child<QLineEdit>(form, "EditYahoo")->text(), dir.filePath("y-old"));
    const TEmlLoad::TFolders expected{{TOrderType::mtRakuten, dir.filePath("r")},
                                      {TOrderType::mtRakutenCancel, dir.filePath("c")}};
    EXPECT_TRUE(form.GetFolders() == expected);
}

TEST(FormEmlLoadConfig, HelpOpensItsPage)
{
    TestPorts::TFakeDesktop desktop;
    TFormEmlLoadConfig form;
    Child<QPushButton>(form, "BtnHelp")->click();
    ASSERT_EQ(desktop.Opened.size(), 1);
    // The page is checked by its path suffix only, since the prefix depends on where the help is
    // installed.
    EXPECT_TRUE(desktop.Opened[0].endsWith("quillane/help/29.html")) << desktop.Opened[0].toStdString();
}

} // namespace
