/*
 * Creates the read-only, whole-row table views for report lists and makes them redraw on demand.
 */
#include "quillane/project/widgets/ReportView.h"

#include <QHeaderView>
#include <QTableView>

QTableView *NewReportView(QWidget *Parent, const QString &Name, TReportListModel *Model)
{
    auto *view = new QTableView(Parent);
    view->setObjectName(Name);
    // The view becomes the model's parent, so the model is deleted with the view.
    Model->setParent(view);
    view->setModel(Model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setSectionsClickable(false);
    return view;
}

void RefreshReportView(QTableView *View)
{
    // Assumes the view's model is a TReportListModel, as NewReportView sets.
    static_cast<TReportListModel *>(View->model())->Refresh();
}
