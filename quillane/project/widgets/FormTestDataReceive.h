#pragma once
// The small progress window of the demonstration orders: on its first idle moment after it opens
// it makes the orders of the project's demonstration settings into the project's order list, then
// closes itself. Cancel keeps the orders made so far and the old last generation time.

#include "quillane/project/TestOrderMaker.h"

#include <QDialog>

#include <memory>

class QProgressBar;
class QPushButton;
class QTimer;
class TProject;

class TFormTestDataReceive : public QDialog
{
    Q_OBJECT
public:
    TFormTestDataReceive(QWidget *owner, TProject *project);

    // False when the user cancelled.
    bool Succeeded = true;

    // The generator's random numbers (tests make them repeatable).
    TTestOrderMaker::TRandom Random = TTestOrderMaker::DefaultRandom();

    void reject() override;

private:
    void RunOnIdle();
    void MakeNextOrder();
    void BtnCancelClick();

    TProject *FProject;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *BtnCancel = nullptr;
    QTimer *FStepTimer = nullptr;
    std::unique_ptr<TTestOrderMaker> FMaker;
    Sys::TDateTime FStart;
};
