/*
 * Reads and writes the eight fields of TFtpConfig as keys of one ini section, and resets or
 * compares them. SaveToIni writes booleans as "1" or "0" through WriteBool, and LoadFromIni reads
 * them back as integers through the local ReadBool, so any nonzero number reads as true. A key
 * that is missing takes the same value as the field's member default, so loading an empty section
 * gives a default object.
 */
#include "shared/FtpConfig.h"

#include "shared/IniFile.h"

namespace FTP {

namespace {

const QString kIsUse = QStringLiteral("IsUse");
const QString kHost = QStringLiteral("Host");
const QString kUser = QStringLiteral("User");
const QString kPassword = QStringLiteral("Password");
const QString kDirHtml = QStringLiteral("DirHtml");
const QString kPort = QStringLiteral("Port");
const QString kOverride = QStringLiteral("Override");
const QString kPassive = QStringLiteral("Passive");

// A number other than 0 is true; a value that is no number gives the default.
bool ReadBool(const Sys::TMemIniFile &ini, const QString &section, const QString &key, bool def)
{
    // The default goes in as 1 or 0, so a missing key returns it unchanged; a stored "2" reads as
    // true.
    return ini.ReadInteger(section, key, def ? 1 : 0) != 0;
}

} // namespace

TFtpConfig::TFtpConfig(bool isUse, const QString &host, const QString &user, const QString &password,
                       const QString &dirHtml, int port, bool isOverride, bool passive)
    : FIsUse(isUse), FHost(host), FUser(user), FPassword(password), FDirHtml(dirHtml), FPort(port),
      FIsOverride(isOverride), FPassive(passive)
{}

TFtpConfig TFtpConfig::New(bool isUse, const QString &host, const QString &user, const QString &password,
                           const QString &dirHtml, int port, bool isOverride, bool passive)
{
    return TFtpConfig(isUse, host, user, password, dirHtml, port, isOverride, passive);
}

// Assigning a default-constructed object resets every field to its member initialiser, so Init
// cannot drift from the declared defaults.
void TFtpConfig::Init()
{
    *this = TFtpConfig();
}

bool TFtpConfig::Equals(const TFtpConfig &other) const
{
    // The password takes part, so a change of only the password makes two configurations unequal;
    // QString comparison is case-sensitive.
    return FIsUse == other.FIsUse && FHost == other.FHost && FUser == other.FUser && FPassword == other.FPassword &&
           FDirHtml == other.FDirHtml && FPort == other.FPort && FIsOverride == other.FIsOverride &&
           FPassive == other.FPassive;
}

void TFtpConfig::SaveToIni(Sys::TMemIniFile &ini, const QString &section) const
{
    // Every key is written even when its text is empty, so a later load finds the saved values
    // rather than defaults; WriteString turns line breaks in a value into spaces.
    ini.WriteBool(section, kIsUse, FIsUse);
    ini.WriteString(section, kHost, FHost);
    ini.WriteString(section, kUser, FUser);
    ini.WriteString(section, kPassword, FPassword);
    ini.WriteString(section, kDirHtml, FDirHtml);
    ini.WriteInteger(section, kPort, FPort);
    ini.WriteBool(section, kOverride, FIsOverride);
    ini.WriteBool(section, kPassive, FPassive);
}

void TFtpConfig::LoadFromIni(const Sys::TMemIniFile &ini, const QString &section)
{
    FIsUse = ReadBool(ini, section, kIsUse, false);
    FHost = ini.ReadString(section, kHost, QString());
    FUser = ini.ReadString(section, kUser, QString());
    FPassword = ini.ReadString(section, kPassword, QString());
    FDirHtml = ini.ReadString(section, kDirHtml, QString());
    // A value that is not a number gives DEFALUT_PORT; no range check is made here.
    FPort = ini.ReadInteger(section, kPort, DEFALUT_PORT);
    // Defaults to true to match FIsOverride's member default, unlike the other flags.
    FIsOverride = ReadBool(ini, section, kOverride, true);
    FPassive = ReadBool(ini, section, kPassive, false);
}

} // namespace FTP
