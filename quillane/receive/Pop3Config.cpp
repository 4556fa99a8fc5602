/*
 * Holds one POP3 account's settings, compares and copies them, and round-trips them through an INI
 * section. SaveToIni writes fixed keys, and LoadFromIni reads each one back with the
 * default-constructed account's value as the fallback. VerifyCertificate is stored only when it is
 * off, so a missing key loads as true. IsValid and IsUniquePop3ConfigName check an account before
 * it is used or named.
 */
#include "quillane/receive/Pop3Config.h"

#include "shared/IniFile.h"

TPop3Config::TPop3Config(const QString &Name, const QString &Host, const QString &Username, const QString &Password,
                         int Port, bool POP3S, bool Enabled, bool DeleteMail)
    : Name(Name), Host(Host), Username(Username), Password(Password), Port(Port), POP3S(POP3S), Enabled(Enabled),
      DeleteMail(DeleteMail)
{}

bool TPop3Config::Equals(const TPop3Config &Other) const
{
    // VerifyCertificate is compared here too, though the field-wise constructor does not take it.
    return Name == Other.Name && Host == Other.Host && Username == Other.Username && Password == Other.Password &&
           Port == Other.Port && POP3S == Other.POP3S && Enabled == Other.Enabled && DeleteMail == Other.DeleteMail &&
           VerifyCertificate == Other.VerifyCertificate;
}

void TPop3Config::Assign(const TPop3Config &Source)
{
    // The qualified call runs TPop3Config's own defaulted copy assignment, which copies every
    // field.
    TPop3Config::operator=(Source);
}

void TPop3Config::Reset()
{
    // Gives empty strings, port 110, Enabled and VerifyCertificate true, and POP3S and DeleteMail
    // false.
    Assign(TPop3Config());
}

void TPop3Config::SaveToIni(Sys::TMemIniFile &Ini, const QString &Section) const
{
    Ini.WriteString(Section, QStringLiteral("Name"), Name);
    Ini.WriteString(Section, QStringLiteral("Host"), Host);
    Ini.WriteString(Section, QStringLiteral("Username"), Username);
    Ini.WriteString(Section, QStringLiteral("Password"), Password);
    Ini.WriteInteger(Section, QStringLiteral("Port"), Port);
    Ini.WriteBool(Section, QStringLiteral("POP3S"), POP3S);
    Ini.WriteBool(Section, QStringLiteral("Enabled"), Enabled);
    Ini.WriteBool(Section, QStringLiteral("DeleteMail"), DeleteMail);
    // When on, the key is removed rather than written, so a section stays free of the default.
    if (VerifyCertificate)
        Ini.DeleteKey(Section, QStringLiteral("VerifyCertificate"));
    else
        Ini.WriteBool(Section, QStringLiteral("VerifyCertificate"), false);
}

TPop3Config TPop3Config::LoadFromIni(const Sys::TMemIniFile &Ini, const QString &Section)
{
    const TPop3Config defaults;
    TPop3Config config(Ini.ReadString(Section, QStringLiteral("Name"), defaults.Name),
                       Ini.ReadString(Section, QStringLiteral("Host"), defaults.Host),
                       Ini.ReadString(Section, QStringLiteral("Username"), defaults.Username),
                       Ini.ReadString(Section, QStringLiteral("Password"), defaults.Password),
                       Ini.ReadInteger(Section, QStringLiteral("Port"), defaults.Port),
                       Ini.ReadBool(Section, QStringLiteral("POP3S"), defaults.POP3S),
                       Ini.ReadBool(Section, QStringLiteral("Enabled"), defaults.Enabled),
                       Ini.ReadBool(Section, QStringLiteral("DeleteMail"), defaults.DeleteMail));
    // Read apart from the others because the constructor has no parameter for it.
    config.VerifyCertificate = Ini.ReadBool(Section, QStringLiteral("VerifyCertificate"), defaults.VerifyCertificate);
    return config;
}

QString TPop3Config::GetKey() const
{
    // For example, user "u" and host "h" give "u@h".
    return Username + QLatin1Char('@') + Host;
}

namespace {

bool HoldsLineBreakOrNul(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return true;
    }
    return false;
}

} // namespace

bool TPop3Config::IsValid() const
{
    // The password may be empty; port 0 or 65536 is rejected.
    return !Host.isEmpty() && !Username.isEmpty() && Port >= 1 && Port <= 65535 && !HoldsLineBreakOrNul(Username) &&
           !HoldsLineBreakOrNul(Password);
}

bool IsUniquePop3ConfigName(const std::vector<TPop3Config> &Configs, const QString &Name, int Position)
{
    for (std::size_t i = 0; i < Configs.size(); ++i) {
        // Position -1 matches no index, so for a new account every entry is compared,
        // case-sensitively.
        if (static_cast<int>(i) != Position && Configs[i].Name == Name)
            return false;
    }
    return true;
}
