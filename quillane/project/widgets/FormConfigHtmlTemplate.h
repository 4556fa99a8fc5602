#pragma once
// The page settings dialog (file, encoding, order counts, number masks, template texts) and the
// column picker that generates a template.

#include "quillane/project/Project.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;

class TFormConfigHtmlTemplateItem : public QDialog
{
    Q_OBJECT
public:
    explicit TFormConfigHtmlTemplateItem(QWidget *owner = nullptr);
    bool IsOrderDate() const { return IsChecked(0); }
    bool IsOrderNumber() const { return IsChecked(1); }
    bool IsAddress() const { return IsChecked(2); }
    bool IsTotal() const { return IsChecked(3); }
    bool IsProductName() const { return IsChecked(4); }
    bool IsMallName() const { return IsChecked(5); }

    QListWidget *CheckListBox1;

private:
    bool IsChecked(int row) const;
};

class TFormConfigHtmlTemplate : public QDialog
{
    Q_OBJECT
public:
    explicit TFormConfigHtmlTemplate(QWidget *owner = nullptr);
    void SetProject(TProject *project);
    void ShowSaveConfigPage();
    void BtnOkClick();
    void EditFolderHtmlRightButtonClick();
    void EditHtmlTemplateNameRightButtonClick();

    // The save dialog with its encoding choice: in the start path, out the chosen path and the
    // encoding index; false when cancelled. Replaceable in tests.
    using TSaveDialog = std::function<bool(QWidget *owner, QString &path, int &encoding)>;
    static void SetSaveDialog(TSaveDialog dialog);
    // Runs the column picker modally: true on OK. Replaceable in tests.
    using TItemDialogRunner = std::function<bool(TFormConfigHtmlTemplateItem &dialog)>;
    static void SetItemDialogRunner(TItemDialogRunner runner);

    QTabWidget *PageControlMain;
    QLineEdit *EditFolderHtml;
    QComboBox *ComboBoxHtmlEncoding;
    QLineEdit *EditRakutenOrderItemNumberMaskLength;
    QComboBox *EditRakutenOrderItemNumberMaskType;
    QLineEdit *EditGroupBuyOrderItemNumberMaskLength;
    QComboBox *EditGroupBuyOrderItemNumberMaskType;
    QTabWidget *PageControlHtmlTemplate;
    QLineEdit *EditItemVisibleSize;
    QLineEdit *EditItemMaxSize;
    QLineEdit *EditHtmlTemplateName;
    QLineEdit *EditHtmlAnimationUp;
    QLineEdit *EditHtmlAnimationShow;
    QPlainTextEdit *MemoHtmlTemplateHeader;
    QPlainTextEdit *MemoHtmlTemplateOrderHeader;
    QPlainTextEdit *MemoHtmlTemplateOrderProduct;
    QCheckBox *CheckBoxShowProductName;
    QPlainTextEdit *MemoHtmlTemplateOrderFooter;
    QPlainTextEdit *MemoHtmlTemplateFooter;

private:
    QWidget *CreateSavePage();
    QWidget *CreateGeneralPage();
    QWidget *CreateTemplatePage();

    TProject *FProject = nullptr;
};
