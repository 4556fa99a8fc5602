/*
 * Drives the test-data receiving dialog through whole modal runs and checks what each run leaves
 * behind. A fixture builds a project with a list capacity of five, a make interval and an earlier
 * last-make time, and replaces the form's Random hook so that draws come out in a fixed cycling
 * order. Each test calls exec and then checks the success flag, the orders in the project and the
 * stored last-make time. The cancel suite is parameterised over the cancel button and the Escape
 * key, and both fire while the progress bar reports the third order.
 */
#include "quillane/project/widgets/FormTestDataReceive.h"

#include "quillane/orders/OrderItem.h"
#include "quillane/project/Project.h"
#include "tests/common/Child.h"
#include "tests/common/FakePorts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// START is the fake clock's fixed time; a completed run must store it as the last-make time, and
// no order it makes may be dated after it.
const Sys::TDateTime START = Sys::TDateTime::EncodeDateTime(2026, 3, 10, 15, 40, 0);
// A cancelled run must leave this earlier last-make time unchanged.
const Sys::TDateTime OLD_LAST = Sys::TDateTime::EncodeDateTime(2026, 3, 1, 9, 0, 0);

// Holds the fake ports, the project the form writes into, and the draw counter that the random
// hook advances.
struct ReceiveData
{
    // The clock stays at START, so "now" is the same at every point of a run.
    TestPorts::TFakeClock clock{START};
    TestPorts::TFakeMessages messages;
    TProject project;
    // The counter lives here rather than in the lambda, so it keeps counting across every order a
    // run makes.
    int draws = 0;

    explicit ReceiveData(bool withProducts = true)
    {
        // A capacity of 5 bounds the run: the success test expects exactly 5 orders and a progress
        // maximum of 5.
        project.OrderList.ItemSize = 5;
        project.TestDataConfig.Minute = 30;
        project.TestDataConfig.LastMakeTime = OLD_LAST;
        // Passing false leaves the product list empty, which is the case where the dialog closes
        // at once.
        if (withProducts)
            project.TestDataConfig.Products = {TTestDataProduct(QStringLiteral("商品A"), 1200),
                                               TTestDataProduct(QStringLiteral("商品B"), 300)};
    }

    std::unique_ptr<TFormTestDataReceive> Window()
    {
        // The form gets the project by pointer, and the hook below captures this, so the form must
        // not outlive the fixture that made it. For n of 10 the hook returns 0, 1, 2 and so on in
        // successive calls; a non-positive n returns 0 without advancing the counter.
        auto form = std::make_unique<TFormTestDataReceive>(nullptr, &project);
        // Distinct order numbers, so that the list takes every order.
        form->Random = [this](int n) { return n <= 0 ? 0 : (draws++ % n); };
        return form;
    }
};

using TestWidgets::Child;

TEST(FormTestDataReceive, MakesOrdersUpToTheListCapacityAndClosesItself)
{
    ReceiveData data;
    auto form = data.Window();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("テストデータ受信"));
    EXPECT_EQ(Child<QPushButton>(*form, "BtnCancel")->text(), QStringLiteral("キャンセル"));

    // No input is injected, so exec returns only if the dialog closes itself once the run is over.
    form->exec();

    EXPECT_TRUE(form->Succeeded);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(int(data.project.OrderList.Items.size()), 5);
    // The stored time is the time the run started, not the time of any later order.
    EXPECT_EQ(data.project.TestDataConfig.LastMakeTime, START) << "the start of the run";
    auto *bar = Child<QProgressBar>(*form, "ProgressBar1");
    EXPECT_EQ(bar->maximum(), 5);
    EXPECT_EQ(bar->value(), 5);
    for (int i = 0; i < int(data.project.OrderList.Items.size()); ++i)
        EXPECT_LE(data.project.OrderList.Items[std::size_t(i)]->FDate, START);
}

TEST(FormTestDataReceive, WithoutProductsClosesAtOnceAndMovesTheLastTime)
{
    // Without products nothing can be made, yet the run still counts as a success and moves the
    // last-make time to START.
    ReceiveData data(false);
    auto form = data.Window();
    form->exec();
    EXPECT_TRUE(form->Succeeded);
    EXPECT_EQ(int(data.project.OrderList.Items.size()), 0);
    EXPECT_EQ(data.project.TestDataConfig.LastMakeTime, START);
}

enum class CancelBy { Button, EscKey };

// Lets gtest print the parameter by name in failure output.
void PrintTo(CancelBy way, std::ostream *os)
{
    *os << (way == CancelBy::Button ? "CancelButton" : "EscKey");
}

class FormTestDataReceiveCancel : public testing::TestWithParam<CancelBy>
{
};

TEST_P(FormTestDataReceiveCancel, KeepsTheOrdersMadeAndTheOldLastTime)
{
    ReceiveData data;
    auto form = data.Window();
    TFormTestDataReceive *window = form.get();
    auto *bar = Child<QProgressBar>(*form, "ProgressBar1");
    // Pressed while the third order's pending messages are processed.
    QObject::connect(bar, &QProgressBar::valueChanged, window, [&](int value) {
        // Only the step to 3 acts, so the cancel is sent exactly once during the run.
        if (value != 3)
            return;
        if (GetParam() == CancelBy::Button) {
            // The click is queued, and the key press below is posted, so each reaches the form
            // from its own event loop after this handler returns, while the third order is still
            // in progress.
            QMetaObject::invokeMethod(Child<QPushButton>(*window, "BtnCancel"), &QPushButton::click,
                                      Qt::QueuedConnection);
        } else {
            QApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
    });

    form->exec();

    EXPECT_FALSE(form->Succeeded);
    EXPECT_EQ(int(data.project.OrderList.Items.size()), 3) << "the run ends after the order being made";
    // A cancelled run does not store a new last-make time, even though orders were made.
    EXPECT_EQ(data.project.TestDataConfig.LastMakeTime, OLD_LAST);
    EXPECT_FALSE(form->isVisible());
}

// The name generator gives each instance a readable suffix that matches PrintTo.
INSTANTIATE_TEST_SUITE_P(Ways, FormTestDataReceiveCancel, testing::Values(CancelBy::Button, CancelBy::EscKey),
                         [](const testing::TestParamInfo<CancelBy> &info) {
                             return info.param == CancelBy::Button ? "CancelButton" : "EscKey";
                         });

} // namespace
