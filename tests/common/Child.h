#pragma once
// Finding a window's part by its objectName, and waiting with the event loop alive.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace TestWidgets {

// The child of Parent named Name of type T. A missing one fails the test loudly: the failure names
// it and the test program stops at once (also inside an event handler or on a worker), instead of
// crashing later on a null pointer.
template <typename T> T *Child(const QObject &Parent, const QString &Name)
{
    T *child = Parent.findChild<T *>(Name);
    if (!child) {
        ADD_FAILURE() << "no child " << Name.toStdString() << " in " << Parent.objectName().toStdString();
        std::fflush(stdout);
        std::abort();
    }
    return child;
}

template <typename T> T *Child(const QObject *Parent, const QString &Name)
{
    return Child<T>(*Parent, Name);
}

// Processes events until Done holds or TimeoutMs have passed; tells whether Done held.
inline bool WaitUntil(const std::function<bool()> &Done, int TimeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!Done()) {
        if (timer.elapsed() > TimeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace TestWidgets
