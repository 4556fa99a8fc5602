// The one factory of the POP3 clients: every client of the program is set up here.

#include "quillane/receive/Pop3Client.h"
#include "quillane/receive/Pop3Config.h"

std::unique_ptr<Pop3::TPop3Client> TPop3Config::CreatePop3(std::function<void(const QString &)> OnReceived,
                                                           std::function<void(const QString &)> OnSent) const
{
    auto client = std::make_unique<Pop3::TPop3Client>();
    client->Host = Host;
    client->Username = Username;
    client->Password = Password;
    client->Port = Port; // POP3S never switches the port
    client->UseImplicitTls = POP3S;
    client->VerifyPeer = VerifyCertificate;
    client->ConnectTimeout = 10000;
    client->OnReceived = std::move(OnReceived);
    client->OnSent = std::move(OnSent);
    return client;
}
