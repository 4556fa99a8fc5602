/*
 * Catches any exception thrown while an event is delivered, shows it through ShowCurrentException,
 * and reports the event as not handled; closing the last window does not quit the program.
 */
#include "shared/widgets/GuardedApplication.h"

#include "shared/widgets/Ports.h"

namespace Ports {

TGuardedApplication::TGuardedApplication(int &Argc, char **Argv) : QApplication(Argc, Argv)
{
    setQuitOnLastWindowClosed(false);
}

bool TGuardedApplication::notify(QObject *Receiver, QEvent *Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        ShowCurrentException(nullptr);
    }
    return false;
}

} // namespace Ports
