#pragma once
// Sizes of lists and tables that show what they hold: some rows at least, every column within the
// list, each column as wide as its caption and texts.

class QAbstractItemView;
class QHeaderView;

namespace ViewSizing {

// The view is at least tall enough for Rows rows below its header.
void ShowRows(QAbstractItemView *View, int Rows);

// Column Stretch takes the room that is left; every other column is as wide as its caption and
// texts. A negative Stretch leaves the last column to take the rest.
void FitColumns(QHeaderView *Header, int Stretch);

} // namespace ViewSizing
