#pragma once
// Helpers of the receive window tests: acting on the next modal dialog and waiting with the event loop alive.

#include "tests/common/WhenModal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ReceiveWidgetsTest {

using TestWidgets::WhenModal;

// Processes events until Done holds or the time is up; tells whether Done held.
inline bool WaitUntil(const std::function<bool()> &Done, int TimeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!Done()) {
        if (timer.elapsed() > TimeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace ReceiveWidgetsTest
