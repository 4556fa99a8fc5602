#pragma once
// The application object of both programs: an exception that escapes an event handler is shown as an
// error box instead of ending the program, and the program quits only when told to.

#include <QApplication>

namespace Ports {

class TGuardedApplication : public QApplication
{
public:
    TGuardedApplication(int &Argc, char **Argv);
    bool notify(QObject *Receiver, QEvent *Event) override;
};

} // namespace Ports
