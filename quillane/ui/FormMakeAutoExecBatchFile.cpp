/*
 * Builds the dialog that writes an auto-run file for a project: two path fields, each with a
 * browse button inside its right end, a make button, and Close and Help buttons. The browse
 * handlers only fill the fields, and only when a file dialog returns a path. The make command
 * checks that both fields are non-empty, passes them to MakeAutoExecBatchFile, and reports success
 * or the exception text in a box. SetProjectFileName can fill the project field before the dialog
 * is shown.
 */
#include "quillane/ui/FormMakeAutoExecBatchFile.h"

#include "quillane/project/Config.h"
#include "shared/widgets/Ports.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TFormMakeAutoExecBatchFile::TFormMakeAutoExecBatchFile(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("FormMakeAutoExecBatchFile"));
    setWindowTitle(QStringLiteral("自動実行バッチファイル作成"));

    auto *layout = new QVBoxLayout(this);
    // Makes a captioned line edit with a folder-icon action inside its right end. The edit gets
    // the given name as its object name, and the action gets that name plus "RightButton", so both
    // can be found by name. Both are returned so the caller can keep the edit and connect the
    // action.
    auto addEdit = [&](const QString &label, const char *name, const QString &hint) {
        auto *caption = new QLabel(label, this);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumWidth(420);
        caption->setBuddy(edit);
        QAction *browse = edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
        browse->setObjectName(QString::fromLatin1(name) + QStringLiteral("RightButton"));
        browse->setToolTip(hint);
        layout->addWidget(caption);
        layout->addWidget(edit);
        return std::make_pair(edit, browse);
    };
    auto [project, projectBrowse] = addEdit(QStringLiteral("プロジェクトファイルの場所(&P)"), "EditProjectFile",
                                            QStringLiteral("プロジェクトファイルの参照"));
    auto [batch, batchBrowse] = addEdit(QStringLiteral("自動実行バッチファイルの保存場所(&B)"), "EditBatchFile",
                                        QStringLiteral("自動実行バッチファイルの参照"));
    // The fields are kept as members because the browse and make handlers read and write their
    // text later.
    EditProjectFile = project;
    EditBatchFile = batch;
    connect(projectBrowse, &QAction::triggered, this, &TFormMakeAutoExecBatchFile::EditProjectFileRightButtonClick);
    connect(batchBrowse, &QAction::triggered, this, &TFormMakeAutoExecBatchFile::EditBatchFileRightButtonClick);

    ActionMakeBatchFile = new QAction(QStringLiteral("自動実行バッチファイルの作成"), this);
    ActionMakeBatchFile->setObjectName(QStringLiteral("ActionMakeBatchFile"));
    ActionMakeBatchFile->setStatusTip(QStringLiteral("自動実行バッチファイルを作成します。"));
    auto *make = new QToolButton(this);
    make->setObjectName(QStringLiteral("ButtonMakeBatchFile"));
    make->setDefaultAction(ActionMakeBatchFile);
    make->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(ActionMakeBatchFile, &QAction::triggered, this, &TFormMakeAutoExecBatchFile::ActionMakeBatchFileExecute);
    layout->addWidget(make);

    // Close rejects the dialog, while Help opens the program's help and leaves the dialog open.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
    buttons->button(QDialogButtonBox::Help)->setText(QStringLiteral("ヘルプ(&H)"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Ports::ShowHelp(QStringLiteral("quillane"), 0); });
    layout->addWidget(buttons);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(status);
}

void TFormMakeAutoExecBatchFile::SetProjectFileName(const QString &Path)
{
    EditProjectFile->setText(Path);
}

void TFormMakeAutoExecBatchFile::EditProjectFileRightButtonClick()
{
    const QString path =
        Ports::FileDialogs().OpenFileName(this, QStringLiteral("プロジェクトファイルの参照"), QString(),
                                          QStringLiteral("プロジェクトファイル(*.QLM);;すべてのファイル(*)"));
    // An empty path means the dialog was cancelled, so the field keeps its current text.
    if (!path.isEmpty())
        EditProjectFile->setText(path);
}

void TFormMakeAutoExecBatchFile::EditBatchFileRightButtonClick()
{
    QString path = Ports::FileDialogs().SaveFileName(
        this, QStringLiteral("自動実行バッチファイルの参照"), QString(),
        QStringLiteral("バッチファイル(*%1);;すべてのファイル(*)").arg(AutoExecBatchFileExt));
    if (path.isEmpty())
        return;
    // A name without a suffix gets the batch extension appended. For example, "C:/work/run"
    // becomes "C:/work/run" followed by AutoExecBatchFileExt, while "run.cmd" is kept as chosen.
    if (QFileInfo(path).suffix().isEmpty())
        path += AutoExecBatchFileExt;
    EditBatchFile->setText(path);
}

void TFormMakeAutoExecBatchFile::ActionMakeBatchFileExecute()
{
    // Only emptiness is checked, so a field holding only spaces passes. Focus goes to the first
    // empty field so the user can fill it at once.
    if (EditProjectFile->text().isEmpty()) {
        Ports::Messages().Warning(this, QStringLiteral("プロジェクトファイルの場所が指定されていません。"));
        EditProjectFile->setFocus();
        return;
    }
    if (EditBatchFile->text().isEmpty()) {
        Ports::Messages().Warning(this, QStringLiteral("自動実行バッチファイルの保存場所が指定されていません。"));
        EditBatchFile->setFocus();
        return;
    }
    try {
        // The batch path is the first argument and the project path the second. Any std::exception
        // raised here is shown as a warning and leaves the dialog open for another try.
        MakeAutoExecBatchFile(EditBatchFile->text(), EditProjectFile->text());
        Ports::Messages().Notice(this, QStringLiteral("作成しました。"));
    } catch (const std::exception &e) {
        Ports::Messages().Warning(this, Ports::ExceptionText(e));
    }
}
