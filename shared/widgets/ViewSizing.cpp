/*
 * Sizes item views from their font and headers: a minimum height that fits a number of rows below
 * the header, and header sections that fit their contents, with one column taking the remaining
 * room.
 */
#include "shared/widgets/ViewSizing.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

namespace ViewSizing {

void ShowRows(QAbstractItemView *View, int Rows)
{
    // For tables this height becomes the default row height. Other views take the larger of this
    // height and the first row's size hint when the model has rows.
    int rowHeight = View->fontMetrics().height() + 8;
    if (auto *table = qobject_cast<QTableView *>(View)) {
        table->verticalHeader()->setDefaultSectionSize(rowHeight);
    } else if (View->model() && View->model()->rowCount() > 0) {
        rowHeight = std::max(rowHeight, View->sizeHintForRow(0));
    }
    const QHeaderView *header = nullptr;
    if (auto *table = qobject_cast<QTableView *>(View))
        header = table->horizontalHeader();
    else if (auto *tree = qobject_cast<QTreeView *>(View))
        header = tree->header();
    const int headerHeight = header && !header->isHidden() ? header->sizeHint().height() : 0;
    // Rows 5, row height 24, header 26 and frame 1 give 5*24+26+2+2 = 150.
    View->setMinimumHeight(Rows * rowHeight + headerHeight + 2 * View->frameWidth() + 2);
}

void FitColumns(QHeaderView *Header, int Stretch)
{
    const int count = Header->count();
    if (Stretch < 0)
        Stretch = count - 1;
    // Without this, the last section would also stretch next to the chosen one.
    Header->setStretchLastSection(false);
    for (int i = 0; i < count; ++i)
        Header->setSectionResizeMode(i, i == Stretch ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

} // namespace ViewSizing
