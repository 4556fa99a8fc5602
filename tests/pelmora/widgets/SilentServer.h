#pragma once
// A loopback server that takes connections and never answers, and waiting with the event loop
// alive, for tests of transfers that must stay stoppable.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace PelmoraTest {

// A server that takes connections and never says a word.
class TSilentServer
{
public:
    TSilentServer()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
            ::listen(FSocket, 8) != 0 || ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        FPort = ntohs(address.sin_port);
    }
    ~TSilentServer()
    {
        if (FSocket >= 0)
            ::close(FSocket);
    }
    TSilentServer(const TSilentServer &) = delete;
    TSilentServer &operator=(const TSilentServer &) = delete;
    quint16 Port() const { return FPort; }

private:
    int FSocket = -1;
    quint16 FPort = 0;
};

// Handles events until Done() holds or the time is up; true when it held.
inline bool ProcessEventsUntil(const std::function<bool()> &Done, int Milliseconds)
{
    QDeadlineTimer deadline(Milliseconds);
    while (!Done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
}

} // namespace PelmoraTest
