#include "quillane/project/widgets/FormTestDataReceive.h"

#include "quillane/project/Project.h"
#include "shared/Clock.h"
#include "shared/widgets/Dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TFormTestDataReceive::TFormTestDataReceive(QWidget *owner, TProject *project) : QDialog(owner), FProject(project)
{
    setObjectName(QStringLiteral("FormTestDataReceive"));
    setWindowTitle(QStringLiteral("テストデータ受信"));
    // A small tool window without title-bar buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    connect(BtnCancel, &QPushButton::clicked, this, &TFormTestDataReceive::BtnCancelClick);

    FStepTimer = new QTimer(this);
    FStepTimer->setInterval(0);
    connect(FStepTimer, &QTimer::timeout, this, &TFormTestDataReceive::MakeNextOrder);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(ProgressBar1, 1);
    layout->addWidget(BtnCancel);
    setMinimumWidth(320);
    new Dialogs::TStartOnShow(this, [this] { RunOnIdle(); });
}

void TFormTestDataReceive::RunOnIdle()
{
    if (!FProject) {
        QDialog::done(Succeeded ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    FStart = Ports::Clock().Now();
    TOrderList &orders = FProject->OrderList;
    FMaker = MakeOrderMaker(FProject->TestDataConfig, FStart, orders.ItemSize, Random);
    ProgressBar1->setRange(0, orders.ItemSize);
    ProgressBar1->setValue(0);
    // One order per turn of the event loop, so the cancel button is handled between orders.
    FStepTimer->start();
}

void TFormTestDataReceive::MakeNextOrder()
{
    if (FMaker->HasNext() && Succeeded) {
        FProject->OrderList.Add(FMaker->MakeNext());
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        return;
    }
    FStepTimer->stop();
    // A run that made every order moves the last time; a cancelled one keeps its orders and the old time.
    if (!FMaker->HasNext())
        FProject->TestDataConfig.SetLastMakeTime(FStart);
    FMaker.reset();
    QDialog::done(Succeeded ? QDialog::Accepted : QDialog::Rejected);
}

void TFormTestDataReceive::BtnCancelClick()
{
    Succeeded = false;
}

void TFormTestDataReceive::reject()
{
    // Esc is the cancel button; the window closes itself when the run has ended.
    BtnCancelClick();
}
