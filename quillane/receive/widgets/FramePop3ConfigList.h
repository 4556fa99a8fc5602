#pragma once
// The account list: shows the accounts and adds, changes and deletes them through the account dialog.

#include "quillane/receive/Pop3Config.h"

#include <QWidget>

#include <vector>

class QPushButton;
class QTreeWidget;

class TFramePop3ConfigList : public QWidget, public TIsUniquePop3ConfigNameAble
{
    Q_OBJECT
public:
    static const QString MsgDeleteConfirm; // "選択中のアイテムを削除します。\nよろしいですか？"

    explicit TFramePop3ConfigList(QWidget *Owner = nullptr);

    std::vector<TPop3Config> Pop3Configs;
    bool Modified = false;

    void UpdateListView();
    bool IsUniquePop3ConfigName(const QString &Name, int Position) const override;
    // The selected row, -1 when none.
    int SelectedIndex() const;

    QTreeWidget *ListViewPop3;
    QPushButton *BtnInsert;
    QPushButton *BtnUpdate;
    QPushButton *BtnDelete;

public slots:
    void BtnInsertClick();
    void BtnUpdateClick();
    void BtnDeleteClick();
};
