#pragma once
// The dialog of the saved-mail import command: one folder per order type, each with a browse
// button; OK only when every folder filled in exists and at least one is.

#include "quillane/project/EmlLoad.h"

#include <QDialog>

#include <array>

class QAction;
class QLineEdit;

class TFormEmlLoadConfig : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HELP_CONTEXT = 29;

    explicit TFormEmlLoadConfig(QWidget *owner = nullptr);

    // The edits that are not empty and name an existing folder.
    TEmlLoad::TFolders GetFolders() const;
    // Raises the first failing rule's message.
    static void Validate(const QString &rakuten, const QString &group, const QString &yahoo, const QString &cancel);

private:
    struct TRow
    {
        Mall::Types::TOrderType Type;
        const char *EditName;
        const char *ActionName;
        QString Label;
        QString Hint;
        QString Caption;
        QString NotFound;
    };
    static const std::array<TRow, 4> &Rows();

    void BtnOkClick();
    void SelectFolder(int row);
    void ActionSelectFolderRakutenExecute() { SelectFolder(0); }
    void ActionSelectFolderRakutenGroupExecute() { SelectFolder(1); }
    void ActionSelectFolderYahooExecute() { SelectFolder(2); }
    void ActionSelectFolderRakutenCancelExecute() { SelectFolder(3); }

    std::array<QLineEdit *, 4> FEdits{};
    QLineEdit *EditRakuten = nullptr;
    QLineEdit *EditRakutenGroup = nullptr;
    QLineEdit *EditYahoo = nullptr;
    QLineEdit *EditRakutenCancel = nullptr;
};
