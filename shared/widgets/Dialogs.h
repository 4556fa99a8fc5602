#pragma once
// The pieces every dialog of both programs builds the same way: the OK/Cancel row, the digits-only
// validator, Qt's file dialog with an encoding choice, and the replaceable way a window runs a dialog.

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class QDialogButtonBox;
class QHBoxLayout;
class QPushButton;
class QValidator;

namespace Dialogs {

// The row of a dialog's buttons: Help on the left when given, OK (the default button) and Cancel
// (rejects the dialog) on the right. OK's click is the caller's.
struct TOkCancelRow
{
    QHBoxLayout *Row;
    QPushButton *Ok;
    QPushButton *Cancel;
};
TOkCancelRow OkCancelRow(QDialog *Dialog, QWidget *Help = nullptr);

// Help, OK (the default button) and Cancel (rejects the dialog) as a button box; Help opens the page
// HelpContext of Program's help. OK's click (accepted) is the caller's.
QDialogButtonBox *HelpOkCancelBox(QDialog *Dialog, const QString &Program, int HelpContext);

// Accepts the digits 0-9 only (an empty text too).
QValidator *DigitsValidator(QObject *Parent);

// Qt's own file dialog with a choice of encodings below the file types.
struct TEncodingFileDialog
{
    bool Save = true;
    QString DefaultSuffix;
    QStringList NameFilters;
    QString EncodingLabel;
    QStringList Encodings;
};
// Shows it with Path preselected; on OK sets Path and Encoding (the index in Encodings) and returns true.
bool ExecEncodingFileDialog(QWidget *Owner, const TEncodingFileDialog &Setup, QString &Path, int &Encoding);

// Runs Start once, on the first idle moment after Window was first shown (a progress window starts
// its work so). Window owns it.
class TStartOnShow : public QObject
{
public:
    TStartOnShow(QWidget *Window, std::function<void()> Start);
    bool Shown() const { return FShown; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    std::function<void()> FStart;
    bool FShown = false;
};

// How a window runs its dialog of type D modally: exec(), unless a test set a function that answers
// the dialog instead. Program-wide, one per dialog type.
template <class D>
class TDialogRunner
{
public:
    using TRun = std::function<bool(D &Dialog)>;
    // An empty function restores exec().
    static void Set(TRun Run) { Slot() = std::move(Run); }
    // True when the dialog was accepted.
    static bool Run(D &Dialog) { return Slot() ? Slot()(Dialog) : Dialog.exec() == QDialog::Accepted; }

private:
    static TRun &Slot()
    {
        static TRun run;
        return run;
    }
};

} // namespace Dialogs
