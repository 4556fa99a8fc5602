/*
 * Tests that the program's file dialogs name file types in Japanese and size their detail columns
 * so each value shows whole. The fixture fills a temporary folder with one subfolder and two
 * files. The first test asks the icon provider for type texts directly. The parameterised test
 * opens each dialog, through the Ports file dialogs or SelectDirectory, on that folder. WhenModal
 * hands the shown dialog to Look, which waits for the listing, collects the type texts and any
 * column-width problems into a TSeen, and then the dialog is rejected.
 */
#include "shared/widgets/FileDialogLook.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/SelectDirectory.h"
#include "tests/common/WhenModal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>

#include <functional>
#include <ostream>

namespace {

// A folder as a shop keeps it: a subfolder, a CSV file and a file without suffix.
class FileDialogFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        // Stops the test before anything is created in a folder that could not be made.
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("注文データ")));
        for (const char *name : {"rakuten-orders-2026-12.csv", "README"}) {
            QFile file(Path(QString::fromUtf8(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Gives each file a size above zero, so the size column has a value whose width must
            // fit.
            file.write(QByteArray(123456, 'x'));
        }
    }
    QString Path(const QString &Name) const { return QDir(Dir.path()).filePath(Name); }
    QTemporaryDir Dir;
};

TEST_F(FileDialogFolder, TypesAreNamedInJapanese)
{
    // The provider is used without any dialog, so only its type texts are checked here.
    const FileDialogLook::TJapaneseIconProvider provider;
    EXPECT_EQ(provider.type(QFileInfo(Path(QStringLiteral("注文データ")))), QStringLiteral("フォルダー"));
    EXPECT_EQ(provider.type(QFileInfo(Path(QStringLiteral("rakuten-orders-2026-12.csv")))),
              QStringLiteral("csv ファイル"));
    // A file without a suffix gets the bare word, with no suffix put before it.
    EXPECT_EQ(provider.type(QFileInfo(Path(QStringLiteral("README")))), QStringLiteral("ファイル"));
}

// What a file dialog shows once its folder is listed: the texts of the type column and whether the
// size, type and date columns show their values whole with the name taking the rest.
struct TSeen
{
    QStringList Types;
    QStringList Problems;
};

// Waits up to 10 seconds, in 20 ms slices of event processing, until the list shows Rows entries.
// It then reads column 2 of every row as the type text and checks the header. Each column after
// the name must be at least as wide as its widest value, and all columns together must match the
// viewport within 2 px. For example, sections of 300, 80, 100 and 150 px in a 631 px viewport
// total 630 and pass.
void Look(QFileDialog &Dialog, int Rows, TSeen &Seen)
{
    auto *list = Dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list) {
        Seen.Problems << QStringLiteral("no detail list");
        return;
    }
    const QDeadlineTimer deadline(10000);
    while (list->model()->rowCount(list->rootIndex()) < Rows && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Lets events queued by the listing run before anything is measured.
    QApplication::processEvents();
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
        Seen.Types << model->index(row, 2, list->rootIndex()).data().toString();
    QHeaderView *header = list->header();
    const QAbstractItemView *view = list;
    int total = 0;
    for (int i = 0; i < header->count(); ++i) {
        total += header->sectionSize(i);
        // Column 0, the name, is skipped: it takes whatever width is left, so only its share of
        // the total is checked.
        if (i > 0 && header->sectionSize(i) < view->sizeHintForColumn(i))
            Seen.Problems << QStringLiteral("column %1 is %2 px, its values need %3")
                                 .arg(i)
                                 .arg(header->sectionSize(i))
                                 .arg(view->sizeHintForColumn(i));
    }
    // A total wider than the viewport would need a scroll bar, and a narrower one leaves a gap; 2
    // px of slack allows for rounding.
    if (std::abs(total - list->viewport()->width()) > 2)
        Seen.Problems << QStringLiteral("columns take %1 px of %2").arg(total).arg(list->viewport()->width());
}

struct TDialogCase
{
    const char *Name;
    std::function<void(const QString &Dir)> Open;
    // Open and Save list the subfolder and both files (3); the folder dialogs list only the
    // subfolder (1).
    int Rows; // the folder's entries the dialog lists
};
void PrintTo(const TDialogCase &c, std::ostream *os)
{
    *os << c.Name;
}

const TDialogCase kDialogs[] = {
    {"Open",
     [](const QString &dir) { Ports::FileDialogs().OpenFileName(nullptr, QStringLiteral("開く"), dir, QString()); }, 3},
    {"Save",
     [](const QString &dir) { Ports::FileDialogs().SaveFileName(nullptr, QStringLiteral("保存"), dir, QString()); }, 3},
    {"Folder",
     [](const QString &dir) { Ports::FileDialogs().ExistingDirectory(nullptr, QStringLiteral("フォルダー"), dir); }, 1},
    {"SelectDirectory",
     [](const QString &dir) {
         // The result is thrown away, because the handler always rejects the dialog.
         QString selected;
         StringUtility::TUtility::SelectDirectory(nullptr, QStringLiteral("フォルダー"), QStringLiteral("出力先"), dir,
                                                  selected);
     },
     1},
};

class FileDialogColumns : public FileDialogFolder, public testing::WithParamInterface<TDialogCase>
{};

TEST_P(FileDialogColumns, ShowJapaneseTypesAndWholeValues)
{
    TSeen seen;
    // Registered before Open is called, because Open does not return until the dialog has been
    // closed.
    TestWidgets::WhenModal<QFileDialog>([&seen, rows = GetParam().Rows](QFileDialog &dialog) {
        Look(dialog, rows, seen);
        dialog.reject();
    });
    GetParam().Open(Dir.path());
    EXPECT_TRUE(seen.Types.contains(QStringLiteral("フォルダー"))) << seen.Types.join(u',').toStdString();
    // An untranslated English type name fails the test even when the Japanese one is also present.
    EXPECT_FALSE(seen.Types.contains(QStringLiteral("Folder")));
    EXPECT_EQ(seen.Problems, QStringList());
}

// Each instance is named after its case's Name, for example
// Dialogs/FileDialogColumns.ShowJapaneseTypesAndWholeValues/Open.
INSTANTIATE_TEST_SUITE_P(Dialogs, FileDialogColumns, testing::ValuesIn(kDialogs),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
