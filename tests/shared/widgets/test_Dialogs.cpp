/*
 * Tests the dialog helpers. DigitsValidator accepts ASCII digits only, and OkCancelRow puts help
 * first and OK and Cancel last. TStartOnShow runs its callback once, at an idle moment after the
 * first show. ExecEncodingFileDialog returns the chosen file and encoding index on accept and
 * leaves both outputs unchanged on cancel. File dialogs are driven by a WhenModal handler that
 * acts on the QFileDialog once it is shown.
 */
#include "shared/widgets/Dialogs.h"
#include "tests/common/Child.h"
#include "tests/common/WhenModal.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QValidator>
#include <QVBoxLayout>

TEST(Dialogs, DigitsValidatorTakesAsciiDigitsOnly)
{
    QObject owner;
    QValidator *validator = Dialogs::DigitsValidator(&owner);
    const struct
    {
        const char16_t *Text;
        QValidator::State State;
    } cases[] = {
        {u"", QValidator::Acceptable},    {u"0123", QValidator::Acceptable}, {u"12a", QValidator::Invalid},
        {u"-1", QValidator::Invalid},     {u"１２", QValidator::Invalid},    {u"1 2", QValidator::Invalid},
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf16(c.Text);
        int pos = 0;
        EXPECT_EQ(validator->validate(text, pos), c.State) << text.toStdString();
    }
}

TEST(Dialogs, OkCancelRowPutsHelpLeftAndCancelRejects)
{
    QDialog dialog;
    auto *help = new QPushButton(QStringLiteral("ヘルプ"), &dialog);
    const Dialogs::TOkCancelRow row = Dialogs::OkCancelRow(&dialog, help);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addLayout(row.Row);
    EXPECT_EQ(row.Row->itemAt(0)->widget(), help);
    // OK and Cancel are checked as the last two items, whatever comes between them and help.
    EXPECT_EQ(row.Row->itemAt(row.Row->count() - 2)->widget(), row.Ok);
    EXPECT_EQ(row.Row->itemAt(row.Row->count() - 1)->widget(), row.Cancel);
    EXPECT_EQ(row.Ok->objectName(), QStringLiteral("BtnOk"));
    EXPECT_TRUE(row.Ok->isDefault());
    // OK is the default button, and Cancel has autoDefault off, so focusing Cancel does not make
    // it the default.
    EXPECT_FALSE(row.Cancel->autoDefault());
    // open() shows the dialog without a nested loop, so the click below runs and the result can be
    // read at once.
    dialog.open();
    row.Cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(Dialogs, StartOnShowStartsOnceAfterTheFirstShow)
{
    QDialog dialog;
    int starts = 0;
    auto *start = new Dialogs::TStartOnShow(&dialog, [&starts] { ++starts; });
    EXPECT_FALSE(start->Shown());
    dialog.show();
    EXPECT_TRUE(start->Shown());
    EXPECT_EQ(starts, 0) << "the start waits for an idle moment";
    // WaitUntil polls for up to 5000 ms for the deferred start.
    ASSERT_TRUE(TestWidgets::WaitUntil([&starts] { return starts > 0; }, 5000));
    dialog.hide();
    dialog.show();
    // Two event passes after a second show give a repeated start its chance; the count must stay
    // 1.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(starts, 1);
}

class EncodingFileDialogTest : public testing::Test
{
protected:
    // The setup offers two encodings, so the combo box holds 2 entries and index 1 is "UTF-8".
    Dialogs::TEncodingFileDialog FileDialogSetup()
    {
        Dialogs::TEncodingFileDialog setup;
        setup.DefaultSuffix = QStringLiteral("txt");
        setup.NameFilters = {QStringLiteral("テキスト文書(*.txt)")};
        setup.EncodingLabel = QStringLiteral("エンコード");
        setup.Encodings = {QStringLiteral("ANSI"), QStringLiteral("UTF-8")};
        return setup;
    }
    QTemporaryDir Dir;
};

TEST_F(EncodingFileDialogTest, AnswersTheChosenFileAndEncoding)
{
    const QString wanted = Dir.filePath(QStringLiteral("log.txt"));
    // The handler is registered before ExecEncodingFileDialog, because that call blocks in the
    // dialog's loop until the handler accepts.
    TestWidgets::WhenModal<QFileDialog>([wanted](QFileDialog &dialog) {
        auto *encoding = TestWidgets::Child<QComboBox>(dialog, QStringLiteral("Encoding"));
        EXPECT_EQ(encoding->count(), 2);
        encoding->setCurrentIndex(1);
        dialog.selectFile(wanted);
        static_cast<QDialog &>(dialog).accept(); // QFileDialog::accept through its public base
    });
    QString path;
    // The value -1 is a marker: it must become the combo index 1 on accept.
    int encoding = -1;
    ASSERT_TRUE(Dialogs::ExecEncodingFileDialog(nullptr, FileDialogSetup(), path, encoding));
    EXPECT_EQ(path, wanted);
    EXPECT_EQ(encoding, 1);
}

TEST_F(EncodingFileDialogTest, CancelLeavesPathAndEncoding)
{
    TestWidgets::WhenModal<QFileDialog>([](QFileDialog &dialog) { dialog.reject(); });
    QString path = Dir.filePath(QStringLiteral("old.txt"));
    int encoding = -1;
    // On reject the call returns false, and path and encoding keep the values they had before.
    EXPECT_FALSE(Dialogs::ExecEncodingFileDialog(nullptr, FileDialogSetup(), path, encoding));
    EXPECT_EQ(path, Dir.filePath(QStringLiteral("old.txt")));
    EXPECT_EQ(encoding, -1);
}
