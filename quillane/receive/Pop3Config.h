#pragma once
// One POP3 or POP3S account and the account-name uniqueness test.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Sys {
class TMemIniFile;
}
namespace Pop3 {
class TPop3Client;
}

class TPop3Config
{
public:
    QString Name;
    QString Host;
    QString Username;
    QString Password;
    int Port = 110;
    bool POP3S = false;
    bool Enabled = true;
    bool DeleteMail = false;
    // Key VerifyCertificate, written only when off: false accepts a POP3S server whose certificate
    // the system does not trust (a self-signed shop server).
    bool VerifyCertificate = true;

    TPop3Config() = default;
    TPop3Config(const QString &Name, const QString &Host, const QString &Username, const QString &Password, int Port,
                bool POP3S, bool Enabled, bool DeleteMail);
    TPop3Config(const TPop3Config &) = default;
    TPop3Config &operator=(const TPop3Config &) = default;
    virtual ~TPop3Config() = default;

    virtual bool Equals(const TPop3Config &Other) const;
    virtual void Assign(const TPop3Config &Source);
    bool operator==(const TPop3Config &Other) const { return Equals(Other); }
    bool operator!=(const TPop3Config &Other) const { return !Equals(Other); }

    void Reset();
    // Keys Name, Host, Username, Password, Port, POP3S, Enabled, DeleteMail.
    void SaveToIni(Sys::TMemIniFile &Ini, const QString &Section) const;
    // Missing or unreadable keys take their defaults; never fails.
    static TPop3Config LoadFromIni(const Sys::TMemIniFile &Ini, const QString &Section);

    // User name, "@", host.
    QString GetKey() const;
    // Host and user name given, port 1..65535, and no CR, LF or NUL in the user name or password
    // (they would end a POP3 command line).
    bool IsValid() const;

    // A new, unconnected POP3 client for this account: USER/PASS login on connect, implicit TLS
    // when POP3S (on the account's own port), a 10000 ms connect time-out, and the handlers told
    // the text of each block received and sent (the password masked). Either may be empty.
    std::unique_ptr<Pop3::TPop3Client> CreatePop3(std::function<void(const QString &)> OnReceived = {},
                                                  std::function<void(const QString &)> OnSent = {}) const;
};

// Asked by the account dialog: is the name free for the account at Position (-1: a new account)?
class TIsUniquePop3ConfigNameAble
{
public:
    virtual ~TIsUniquePop3ConfigNameAble() = default;
    virtual bool IsUniquePop3ConfigName(const QString &Name, int Position) const = 0;

protected:
    TIsUniquePop3ConfigNameAble() = default;
    TIsUniquePop3ConfigNameAble(const TIsUniquePop3ConfigNameAble &) = default;
    TIsUniquePop3ConfigNameAble &operator=(const TIsUniquePop3ConfigNameAble &) = default;
};

// False when an account at another position than Position carries the name (exact comparison).
bool IsUniquePop3ConfigName(const std::vector<TPop3Config> &Configs, const QString &Name, int Position);
