#pragma once
// Waiting on the user-interface thread for a worker's end while the window stays usable: every
// event, user input included, is handled meanwhile (so a stop button still works).

#include "shared/WorkerThread.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace PelmoraUi {

inline void WaitResponsive(Worker::TWorkerThread &Worker)
{
    // Synchronised calls queued before the wait began are handled first.
    QCoreApplication::sendPostedEvents();
    if (Worker.IsRunning()) {
        QEventLoop loop;
        QObject::connect(&Worker, &Worker::TWorkerThread::Finished, &loop, &QEventLoop::quit);
        if (Worker.IsRunning())
            loop.exec();
    }
    Worker.WaitFor(); // the thread's own exit
}

} // namespace PelmoraUi
