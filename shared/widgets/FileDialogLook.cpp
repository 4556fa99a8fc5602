/*
 * Gives a Qt file dialog Japanese type names, the detail view, a name column that takes the spare
 * width, and a size of at least about 100 digits by 28 lines.
 */
#include "shared/widgets/FileDialogLook.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

namespace FileDialogLook {

QString TJapaneseIconProvider::type(const QFileInfo &Info) const
{
    if (Info.isDir())
        return QStringLiteral("フォルダー");
    const QString suffix = Info.suffix();
    if (suffix.isEmpty())
        return QStringLiteral("ファイル");
    return QStringLiteral("%1 ファイル").arg(suffix);
}

void Prepare(QFileDialog &Dialog)
{
    // Static, because the dialog does not take ownership of its icon provider, and so this one
    // outlives every dialog.
    static TJapaneseIconProvider provider;
    Dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    Dialog.setIconProvider(&provider);
    Dialog.setViewMode(QFileDialog::Detail);
    // The detail list: the name takes the room left by the other columns, which fit their values.
    if (auto *list = Dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    const QFontMetrics metrics = Dialog.fontMetrics();
    // The dialog grows to at least 100 zeros' width and 28 line heights, and never ends up smaller
    // than its size hint.
    Dialog.resize(
        Dialog.sizeHint().expandedTo(QSize(metrics.horizontalAdvance(QString(100, u'0')), metrics.height() * 28)));
}

} // namespace FileDialogLook
