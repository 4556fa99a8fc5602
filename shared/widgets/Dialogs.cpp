/*
 * Builds the shared dialog parts. The button row and the button box create OK and Cancel with
 * fixed object names, and they wire only Cancel (and Help), leaving OK to the caller. The file
 * dialog adds an encoding combo box to Qt's own dialog layout and reads both results back once the
 * dialog is accepted. TStartOnShow watches its window's events and defers its start function until
 * the first show has been handled.
 */
#include "shared/widgets/Dialogs.h"

#include "shared/widgets/FileDialogLook.h"

#include "shared/widgets/Ports.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace Dialogs {

TOkCancelRow OkCancelRow(QDialog *Dialog, QWidget *Help)
{
    auto *row = new QHBoxLayout;
    if (Help)
        row->addWidget(Help);
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), Dialog);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), Dialog);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // Without auto-default, Enter on a focused Cancel still goes to OK, the default button.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    return {row, ok, cancel};
}

QDialogButtonBox *HelpOkCancelBox(QDialog *Dialog, const QString &Program, int HelpContext)
{
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Help | QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    buttons->button(QDialogButtonBox::Help)->setText(QStringLiteral("ヘルプ"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, Dialog,
                     [Program, HelpContext] { Ports::ShowHelp(Program, HelpContext); });
    return buttons;
}

QValidator *DigitsValidator(QObject *Parent)
{
    // The validator matches the whole text, so "" is Acceptable and "12a" is Invalid.
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    return new QRegularExpressionValidator(digits, Parent);
}

bool ExecEncodingFileDialog(QWidget *Owner, const TEncodingFileDialog &Setup, QString &Path, int &Encoding)
{
    QFileDialog dialog(Owner);
    dialog.setAcceptMode(Setup.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(Setup.DefaultSuffix);
    dialog.setNameFilters(Setup.NameFilters);
    if (!Path.isEmpty())
        dialog.selectFile(Path);
    auto *combo = new QComboBox(&dialog);
    combo->setObjectName(QStringLiteral("Encoding"));
    combo->addItems(Setup.Encodings);
    // Only Qt's own dialog has a grid layout; the label and combo go in a new row below its last
    // one. With any other layout they are not shown.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(Setup.EncodingLabel, &dialog), row, 0);
        grid->addWidget(combo, row, 1);
    }
    FileDialogLook::Prepare(dialog);
    // An accepted dialog with no selected file counts as cancelled, and Path and Encoding are left
    // unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    Path = dialog.selectedFiles().constFirst();
    // The combo is a child of the dialog, so it still exists until the function returns.
    Encoding = combo->currentIndex();
    return true;
}

TStartOnShow::TStartOnShow(QWidget *Window, std::function<void()> Start) : QObject(Window), FStart(std::move(Start))
{
    Window->installEventFilter(this);
}

bool TStartOnShow::eventFilter(QObject *Watched, QEvent *Event)
{
    // FShown makes Show events after a hide and a new show do nothing.
    if (Event->type() == QEvent::Show && !FShown) {
        FShown = true;
        // The zero delay runs Start after the show has been handled; if Watched is destroyed
        // first, the call is dropped.
        QTimer::singleShot(0, Watched, FStart);
    }
    // Returning false lets every event, the show included, go on as normal.
    return false;
}

} // namespace Dialogs
