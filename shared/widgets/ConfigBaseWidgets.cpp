#include "shared/widgets/ConfigBaseWidgets.h"
#include "shared/widgets/WindowPlacement.h"

#include "shared/ConfigBase.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace ConfigBase {

void RestoreWindowPosition(const TConfigBase &config, QWidget &form)
{
    if (!config.WindowPositionRestore())
        return;
    const TRect &r = config.WindowPosition();
    form.setGeometry(r.Left, r.Top, r.Right, r.Bottom);
    // A rectangle saved elsewhere (another screen, the defaults at the corner) is moved so that the
    // whole window, title bar included, lies on the screen.
    if (form.isWindow())
        WindowPlacement::Place(form);
    switch (config.WindowState()) {
    case 1: form.setWindowState((form.windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized); break;
    case 2: form.setWindowState((form.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized); break;
    default: form.setWindowState(form.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)); break;
    }
}

void SaveWindowPosition(TConfigBase &config, const QWidget &form)
{
    const Qt::WindowStates state = form.windowState();
    config.SetWindowState(state.testFlag(Qt::WindowMinimized) ? 1 : state.testFlag(Qt::WindowMaximized) ? 2 : 0);

    // A top-level window's rectangle to return to; a widget inside a window gives its own.
    const QRect r = form.isWindow() ? WindowPlacement::NormalGeometry(form) : form.geometry();
    config.SetWindowPosition(TRect{r.x(), r.y(), r.width(), r.height()});
}

void InstallWarningBox()
{
    TConfigBase::SetWarningHandler([](const QString &message) {
        QMessageBox::warning(QApplication::activeWindow(), QApplication::applicationDisplayName(), message,
                             QMessageBox::Ok);
    });
}

} // namespace ConfigBase
