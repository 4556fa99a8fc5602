/*
 * Sets an application override cursor for the lifetime of a handle, but only on the main thread of
 * a QGuiApplication; anywhere else FActive stays false, so the handle sets and restores nothing.
 */
#include "shared/widgets/CursorHourGlass.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

namespace StringUtility {

namespace {

bool OnGuiThread()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

TCursorHourGlass::TCursorHourGlass(const QCursor &Cursor)
{
    if (!OnGuiThread())
        return;
    QGuiApplication::setOverrideCursor(Cursor);
    FActive = true;
}

TCursorHourGlass::~TCursorHourGlass()
{
    if (FActive)
        QGuiApplication::restoreOverrideCursor();
}

namespace TUtility {

ICursorHourGlassPtr CreateCursorHourGlass(const QCursor &Cursor)
{
    auto handle = std::make_shared<TCursorHourGlass>(Cursor);
    // Processes events once so the new cursor is drawn before the caller's work blocks the loop;
    // user input stays queued.
    if (OnGuiThread())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return handle;
}

} // namespace TUtility
} // namespace StringUtility
