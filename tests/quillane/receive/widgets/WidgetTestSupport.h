#pragma once
// Helpers of the receive window tests: acting on the next modal dialog and waiting with the event loop alive.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ReceiveWidgetsTest {

// Runs Act on the first modal dialog of type T that opens (polled from the event loop).
template <typename T> void WhenModal(std::function<void(T &)> Act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, Act] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            Act(*dialog);
        }
    });
    timer->start();
}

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
