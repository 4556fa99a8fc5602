/*
 * Folder picker built on QFileDialog in directory mode, showing only folders. The caller's file
 * types become name filters, the dialog gets the shared FileDialogLook, and the first selected
 * path is returned through an out parameter.
 */
#include "shared/widgets/SelectDirectory.h"

#include "shared/widgets/FileDialogLook.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace StringUtility::TUtility {

bool SelectDirectory(QWidget *AOwner, const QString &Caption, const QString &Title, const QString &InitialDir,
                     QString &SelectDir)
{
    // Passes a single "すべてのファイル (*.*)" filter to the full overload.
    return SelectDirectory(AOwner, Caption, Title, InitialDir,
                           {TFileDialogFileType::Create(QStringLiteral("すべてのファイル"), QStringLiteral("*.*"))},
                           SelectDir);
}

bool SelectDirectory(QWidget *AOwner, const QString &Caption, const QString &Title, const QString &InitialDir,
                     const TFileDialogFileTypeDynArray &FileTypes, QString &SelectDir)
{
    QFileDialog dialog(AOwner, Caption);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::FileName, Title);
    QStringList filters;
    for (const TFileDialogFileType &type : FileTypes)
        filters.append(QStringLiteral("%1 (%2)").arg(type.DisplayName, type.FileMask));
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // When InitialDir is empty or missing, the dialog keeps its own starting folder.
    if (!InitialDir.isEmpty() && QDir(InitialDir).exists())
        dialog.setDirectory(InitialDir);
    FileDialogLook::Prepare(dialog);
    // On cancel or an empty selection, SelectDir is left unchanged and false is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    SelectDir = dialog.selectedFiles().constFirst();
    return true;
}

} // namespace StringUtility::TUtility
