#include "quillane/project/widgets/FormTestDataReceive.h"

#include "quillane/project/Project.h"
#include "shared/Clock.h"
#include "shared/widgets/Dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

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

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(ProgressBar1, 1);
    layout->addWidget(BtnCancel);
    setMinimumWidth(320);
    new Dialogs::TStartOnShow(this, [this] { RunOnIdle(); });
}

void TFormTestDataReceive::RunOnIdle()
{
    Receive();
    QDialog::done(Succeeded ? QDialog::Accepted : QDialog::Rejected);
}

void TFormTestDataReceive::Receive()
{
    if (!FProject)
        return;
    const Sys::TDateTime start = Ports::Clock().Now();
    TOrderList &orders = FProject->OrderList;
    ProgressBar1->setRange(0, orders.ItemSize);
    ProgressBar1->setValue(0);
    MakeTestOrders(
        FProject->TestDataConfig, orders, start, [this] { return !Succeeded; },
        [this] {
            ProgressBar1->setValue(ProgressBar1->value() + 1);
            // Lets the cancel button be pressed.
            QCoreApplication::processEvents();
        },
        Random);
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
