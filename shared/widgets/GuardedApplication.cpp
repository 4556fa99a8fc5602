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
    } catch (const std::exception &e) {
        ShowException(nullptr, e);
    } catch (...) {
        Messages().Error(nullptr, QStringLiteral("不明なエラーが発生しました。"));
    }
    return false;
}

} // namespace Ports
