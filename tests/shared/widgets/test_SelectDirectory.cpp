/*
 * Tests TUtility::SelectDirectory. It shows a folder-only QFileDialog with the caption as title
 * and the text as the file name label, starting in the initial folder when that folder exists. Its
 * filters come from the given file types, or the single all-files entry when none are given. On
 * accept it returns true and writes the picked folder; on cancel it returns false and leaves the
 * output alone. OnDialog reaches the dialog through timers, because SelectDirectory does not
 * return until the dialog closes.
 */
#include "shared/widgets/SelectDirectory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

using StringUtility::TFileDialogFileType;

namespace {

// Runs Handle on the folder dialog once it is shown, then lets SelectDirectory return.
void OnDialog(std::function<void(QFileDialog &)> Handle)
{
    // Held in a shared_ptr so the lambda can schedule itself again through its own copy of the
    // pointer.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [Handle, poll] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            // The dialog is not shown yet, so the check is tried again in 10 ms.
            QTimer::singleShot(10, *poll);
            return;
        }
        Handle(*dialog);
        *poll = nullptr; // break the cycle
    };
    // The first check runs from the event loop, which in the tests here is the one
    // SelectDirectory's dialog runs.
    QTimer::singleShot(0, *poll);
}

QString LabelText(const QFileDialog &Dialog)
{
    return Dialog.labelText(QFileDialog::FileName);
}

TEST(SelectDirectory, ShowsCaptionTitleAndInitialFolderAndAnswersThePick)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("picked")));
    const QString picked = QDir(root.path()).filePath(QStringLiteral("picked"));

    QString seenTitle, seenLabel, seenDir;
    QStringList seenFilters;
    bool dirsOnly = false;
    OnDialog([&](QFileDialog &dialog) {
        seenTitle = dialog.windowTitle();
        seenLabel = LabelText(dialog);
        seenDir = dialog.directory().absolutePath();
        seenFilters = dialog.nameFilters();
        dirsOnly = dialog.fileMode() == QFileDialog::Directory;
        // Selects the subfolder by its full path, then accepts, so the dialog answers with that
        // folder.
        dialog.selectFile(picked);
        static_cast<QDialog &>(dialog).accept();
    });
    // A sentinel that shows whether the output was written.
    QString selected = QStringLiteral("unchanged");
    EXPECT_TRUE(StringUtility::TUtility::SelectDirectory(nullptr, QStringLiteral("フォルダの選択"),
                                                         QStringLiteral("出力先"), root.path(), selected));
    EXPECT_EQ(seenTitle, QStringLiteral("フォルダの選択"));
    EXPECT_EQ(seenLabel, QStringLiteral("出力先"));
    EXPECT_EQ(seenDir, QDir(root.path()).absolutePath());
    EXPECT_TRUE(dirsOnly);
    // Without file types the one entry "すべてのファイル" with the mask "*.*".
    EXPECT_EQ(seenFilters, QStringList{QStringLiteral("すべてのファイル (*.*)")});
    // Compared as absolute paths, so the form of the returned path does not matter.
    EXPECT_EQ(QDir(selected).absolutePath(), QDir(picked).absolutePath());
}

TEST(SelectDirectory, CancelKeepsTheOutputAndGivenFileTypesAreShown)
{
    QString seenDir;
    QStringList seenFilters;
    OnDialog([&](QFileDialog &dialog) {
        seenDir = dialog.directory().absolutePath();
        seenFilters = dialog.nameFilters();
        dialog.reject();
    });
    QString selected = QStringLiteral("unchanged");
    // A folder that is checked not to exist, to be used as the starting folder.
    const QString missing = QDir::temp().filePath(QStringLiteral("no-such-folder-for-select-directory"));
    ASSERT_FALSE(QDir(missing).exists());
    EXPECT_FALSE(StringUtility::TUtility::SelectDirectory(
        nullptr, QStringLiteral("c"), QStringLiteral("t"), missing,
        {TFileDialogFileType::Create(QStringLiteral("CSVファイル"), QStringLiteral("*.CSV")),
         TFileDialogFileType::Create(QStringLiteral("All files"), QStringLiteral("*.*"))},
        selected));
    // Cancel returns false and does not touch the output.
    EXPECT_EQ(selected, QStringLiteral("unchanged"));
    // A folder that does not exist is not opened.
    EXPECT_NE(seenDir, QDir(missing).absolutePath());
    // Each type is shown as its name followed by its mask in brackets, in the order given.
    EXPECT_EQ(seenFilters, (QStringList{QStringLiteral("CSVファイル (*.CSV)"), QStringLiteral("All files (*.*)")}));
}

} // namespace
