#pragma once
// TFormMakeAutoExecBatchFile: writes the auto-run file that starts the program with "-a" on a
// project.

#include <QDialog>

class QLineEdit;
class QAction;

class TFormMakeAutoExecBatchFile : public QDialog
{
    Q_OBJECT
public:
    explicit TFormMakeAutoExecBatchFile(QWidget *Owner);
    void SetProjectFileName(const QString &Path);

    void EditProjectFileRightButtonClick();
    void EditBatchFileRightButtonClick();
    void ActionMakeBatchFileExecute();

    QLineEdit *EditProjectFile;
    QLineEdit *EditBatchFile;
    QAction *ActionMakeBatchFile;
};
