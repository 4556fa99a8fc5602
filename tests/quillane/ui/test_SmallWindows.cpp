// The about box and the auto-run file window.

#include "quillane/ui/FormAboutBox.h"
#include "quillane/ui/FormMakeAutoExecBatchFile.h"
#include "tests/common/Child.h"
#include "tests/common/FakePorts.h"
#include "tests/common/QtPrinters.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestWidgets::Child;

namespace {

TEST(AboutBox, LabelsFromTheVersionInformation)
{
    // With no parent the box is owned by this scope and destroyed when the test ends.
    TFormAboutBox box(nullptr);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("バージョン情報"));
    EXPECT_EQ(Child<QLabel>(box, "ProductName")->text(), QStringLiteral("クイラーン"));
    EXPECT_TRUE(Child<QLabel>(box, "Version")->text().startsWith(QStringLiteral("バージョン ")));
    EXPECT_TRUE(Child<QLabel>(box, "Copyright")->text().startsWith(QStringLiteral("(C) ")));
    // Only the existence of OKButton is checked, whatever its widget type.
    EXPECT_NE(box.findChild<QWidget *>("OKButton"), nullptr);
}

struct TMakeCase
{
    const char *Name;
    QString Project;
    QString Batch; // "@ok" a path in the temporary folder, "@nofolder" one in a missing folder
    // "@any" accepts any single message of kind warning; any other value must equal the last
    // message exactly.
    QString Message;
    // Object name of the line edit that must hold focus after the check; empty skips the focus
    // check.
    QString Focus;
};
void PrintTo(const TMakeCase &c, std::ostream *os) { *os << c.Name; }

class AutoRunWindow : public ::testing::TestWithParam<TMakeCase>
{
};

TEST_P(AutoRunWindow, Validation)
{
    QTemporaryDir dir;
    // Catches the messages the form would show; every case expects exactly one.
    TestPorts::TFakeMessages messages;
    TFormMakeAutoExecBatchFile form(nullptr);
    // Shown so that focusWidget reports where the form moved focus after a failed check.
    form.show();
    form.SetProjectFileName(GetParam().Project);
    // Turns the markers into paths: "@nofolder" gives <tmp>/no/run.sh in a folder never made,
    // while any other value, "" included, is used as it stands.
    const QString batch = GetParam().Batch == "@ok"         ? dir.filePath("run.sh")
                          : GetParam().Batch == "@nofolder" ? dir.filePath("no/run.sh")
                                                            : GetParam().Batch;
    form.EditBatchFile->setText(batch);
    form.ActionMakeBatchFile->trigger();
    ASSERT_EQ(messages.Messages.size(), 1u);
    if (GetParam().Message == "@any") {
        EXPECT_EQ(messages.Messages[0].Kind, "warning");
    } else {
        EXPECT_EQ(messages.Last(), GetParam().Message);
    }
    if (!GetParam().Focus.isEmpty()) {
        EXPECT_EQ(form.focusWidget(), form.findChild<QLineEdit *>(GetParam().Focus));
    }
    EXPECT_TRUE(form.isVisible()); // stays open in every case
    // Only the success case reads the written file, which must pass the -a option to the program.
    if (GetParam().Message == QStringLiteral("作成しました。")) {
        QFile file(batch);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(" -a "));
    }
}

// Each instance is named after its case, matching what PrintTo prints.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoRunWindow,
    ::testing::Values(
        TMakeCase{"NoProject", "", "@ok", QStringLiteral("プロジェクトファイルの場所が指定されていません。"), "EditProjectFile"},
        TMakeCase{"NoBatchFile", "/p/x.QLM", "", QStringLiteral("自動実行バッチファイルの保存場所が指定されていません。"),
                  "EditBatchFile"},
        TMakeCase{"Written", "/p/x.QLM", "@ok", QStringLiteral("作成しました。"), ""},
        TMakeCase{"MissingFolder", "/p/x.QLM", "@nofolder", "@any", ""}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
