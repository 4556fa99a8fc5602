#pragma once
// TFtpConfig: the settings with which the order-mail program uploads its output files.
// The password is kept in clear text under its key; a file holding it must be written owner-only
// and the value must never reach a log or a message.

#include <QString>

namespace Sys {
class TMemIniFile;
}

namespace FTP {

class TFtpConfig
{
public:
    static constexpr int DEFALUT_PORT = 21;

    TFtpConfig() = default;
    TFtpConfig(bool isUse, const QString &host, const QString &user, const QString &password, const QString &dirHtml,
               int port, bool isOverride, bool passive);

    static TFtpConfig New(bool isUse, const QString &host, const QString &user, const QString &password,
                          const QString &dirHtml, int port, bool isOverride, bool passive);

    // Not used, empty texts, DEFALUT_PORT, overwrite question on, passive off.
    void Init();

    // All eight fields equal; texts compare exactly.
    bool Equals(const TFtpConfig &other) const;
    static bool Equals(const TFtpConfig &obj1, const TFtpConfig &obj2) { return obj1.Equals(obj2); }
    bool operator==(const TFtpConfig &other) const { return Equals(other); }

    void SaveToIni(Sys::TMemIniFile &ini, const QString &section) const;
    void LoadFromIni(const Sys::TMemIniFile &ini, const QString &section);

    bool IsUse() const { return FIsUse; }
    void SetIsUse(bool value) { FIsUse = value; }
    const QString &Host() const { return FHost; }
    void SetHost(const QString &value) { FHost = value; }
    const QString &User() const { return FUser; }
    void SetUser(const QString &value) { FUser = value; }
    const QString &Password() const { return FPassword; }
    void SetPassword(const QString &value) { FPassword = value; }
    const QString &DirHtml() const { return FDirHtml; }
    void SetDirHtml(const QString &value) { FDirHtml = value; }
    int Port() const { return FPort; }
    void SetPort(int value) { FPort = value; }
    bool IsOverride() const { return FIsOverride; }
    void SetIsOverride(bool value) { FIsOverride = value; }
    bool Passive() const { return FPassive; }
    void SetPassive(bool value) { FPassive = value; }

private:
    bool FIsUse = false;
    QString FHost;
    QString FUser;
    QString FPassword;
    QString FDirHtml;
    int FPort = DEFALUT_PORT;
    bool FIsOverride = true;
    bool FPassive = false;
};

} // namespace FTP
