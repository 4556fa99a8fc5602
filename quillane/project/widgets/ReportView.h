#pragma once
// Read-only report lists drawn on demand: a table model over a list the dialog owns, and the
// whole-row, single-selection view that shows it.

#include <QAbstractTableModel>

class QTableView;
class QWidget;

class TReportListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    // Redraws every row after the list changed.
    void Refresh()
    {
        beginResetModel();
        endResetModel();
    }
};

// A view named Name over Model (which it takes over), with no grid, row header or sorting.
QTableView *NewReportView(QWidget *Parent, const QString &Name, TReportListModel *Model);
// The model of a view made by NewReportView.
void RefreshReportView(QTableView *View);
