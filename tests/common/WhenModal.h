#pragma once
// Acting on the next modal dialog from inside the call that opens it.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace TestWidgets {

// Runs Act on the first modal dialog of type T that opens (polled from the event loop); Act must close it.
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

} // namespace TestWidgets
