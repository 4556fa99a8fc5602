/*
 * Checks the POP3 account settings type against an in-memory ini file and against its own rules.
 * Loading gives defaults for a missing or empty section and for numbers that cannot be read,
 * saving writes the keys in a fixed order, and a save followed by a load gives back an equal
 * value. A table of host, user, port and control-character cases drives the validity check. The
 * remaining tests cover the user@host key, member-wise equality with Assign and Reset, and whether
 * a name is unique in a list apart from one position.
 */
#include "quillane/receive/Pop3Config.h"

#include "ReceiveTestSupport.h"
#include "shared/IniFile.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The section name shared by the save-and-load test.
const QString kSection = QStringLiteral("POP3_POP3_0");

TEST(Pop3ConfigTest, MissingOrEmptySectionGivesDefaults)
{
    Sys::TMemIniFile ini;
    // "[Empty]" has no keys and "Host=x" sits under "[Other]", so neither loaded section may pick
    // that key up.
    ini.SetStrings({QStringLiteral("[Empty]"), QStringLiteral("[Other]"), QStringLiteral("Host=x")});
    for (const QString &section : {QStringLiteral("Missing"), QStringLiteral("Empty")}) {
        const TPop3Config config = TPop3Config::LoadFromIni(ini, section);
        EXPECT_EQ(config, TPop3Config()) << section.toStdString();
        EXPECT_EQ(config.Port, 110);
        EXPECT_FALSE(config.POP3S);
        EXPECT_TRUE(config.Enabled);
        EXPECT_FALSE(config.DeleteMail);
        EXPECT_TRUE(config.Name.isEmpty() && config.Host.isEmpty() && config.Username.isEmpty()
                    && config.Password.isEmpty());
    }
}

TEST(Pop3ConfigTest, SavedKeysInOrderAndReadBackEqual)
{
    // The argument order is name, host, user, password, port, POP3S, Enabled, DeleteMail, as the
    // saved keys below show. The non-ASCII name with a space, and the password with a space, comma
    // and quotes, must both survive unchanged.
    const TPop3Config saved(QStringLiteral("楽天 本店"), QStringLiteral("pop.example.jp"), QStringLiteral("shop"),
                            QStringLiteral("pa ss,\"x\""), 995, true, false, true);
    Sys::TMemIniFile ini;
    saved.SaveToIni(ini, kSection);
    // Values are written raw, without quoting, one key per line in a fixed order, with an empty
    // line after the section.
    EXPECT_EQ(ini.GetStrings(),
              QStringList({QStringLiteral("[POP3_POP3_0]"), QStringLiteral("Name=楽天 本店"),
                           QStringLiteral("Host=pop.example.jp"), QStringLiteral("Username=shop"),
                           QStringLiteral("Password=pa ss,\"x\""), QStringLiteral("Port=995"),
                           QStringLiteral("POP3S=1"), QStringLiteral("Enabled=0"), QStringLiteral("DeleteMail=1"), QString()}));
    EXPECT_EQ(TPop3Config::LoadFromIni(ini, kSection), saved);
}

TEST(Pop3ConfigTest, UnreadableNumbersTakeDefaultsAndNonZeroIsTrue)
{
    Sys::TMemIniFile ini;
    // Port=abc cannot be read and falls back to 110. Flags are read as numbers, so 2 and -1 count
    // as true, while "yes" keeps the default.
    ini.SetStrings({QStringLiteral("[S]"), QStringLiteral("Port=abc"), QStringLiteral("POP3S=2"),
                    QStringLiteral("Enabled=yes"), QStringLiteral("DeleteMail=-1")});
    const TPop3Config config = TPop3Config::LoadFromIni(ini, QStringLiteral("S"));
    EXPECT_EQ(config.Port, 110);
    EXPECT_TRUE(config.POP3S);
    EXPECT_TRUE(config.Enabled) << "unreadable keeps the default";
    EXPECT_TRUE(config.DeleteMail);
}

struct ValidCase
{
    const char *Name;
    TPop3Config Config;
    bool Valid;
};

void PrintTo(const ValidCase &c, std::ostream *os)
{
    *os << c.Name;
}

TPop3Config Account(const QString &host, const QString &user, const QString &password, int port)
{
    // Builds an enabled, plain, non-deleting account named "n", so the cases differ only in host,
    // user, password and port.
    return TPop3Config(QStringLiteral("n"), host, user, password, port, false, true, false);
}

class Pop3ConfigValidTest : public ::testing::TestWithParam<ValidCase>
{
};

TEST_P(Pop3ConfigValidTest, IsValid)
{
    EXPECT_EQ(GetParam().Config.IsValid(), GetParam().Valid);
}

const QString H = QStringLiteral("pop.example.jp");
const QString U = QStringLiteral("shop");

INSTANTIATE_TEST_SUITE_P(
    Cases, Pop3ConfigValidTest,
    ::testing::Values(ValidCase{"Complete", Account(H, U, QStringLiteral("pw"), 110), true},
                      ValidCase{"EmptyHost", Account(QString(), U, QStringLiteral("pw"), 110), false},
                      ValidCase{"EmptyUser", Account(H, QString(), QStringLiteral("pw"), 110), false},
                      ValidCase{"Port0", Account(H, U, QStringLiteral("pw"), 0), false},
                      ValidCase{"PortNegative", Account(H, U, QStringLiteral("pw"), -1), false},
                      ValidCase{"Port1", Account(H, U, QStringLiteral("pw"), 1), true},
                      ValidCase{"Port65535", Account(H, U, QStringLiteral("pw"), 65535), true},
                      ValidCase{"Port65536", Account(H, U, QStringLiteral("pw"), 65536), false},
                      ValidCase{"EmptyPassword", Account(H, U, QString(), 110), true},
                      ValidCase{"NameAndFlagsNotTested",
                                TPop3Config(QString(), H, U, QString(), 995, true, false, true), true},
                      ValidCase{"UserWithCrLf", Account(H, QStringLiteral("shop\r\nDELE 1"), QString(), 110), false},
                      ValidCase{"UserWithLf", Account(H, QStringLiteral("shop\n"), QString(), 110), false},
                      ValidCase{"PasswordWithCr", Account(H, U, QStringLiteral("pw\rQUIT"), 110), false},
                      ValidCase{"PasswordWithNul", Account(H, U, QStringLiteral("pw") + QChar(0), 110), false},
                      ValidCase{"PasswordWithTabAndBlank", Account(H, U, QStringLiteral("p w\t"), 110), true}),
    [](const ::testing::TestParamInfo<ValidCase> &info) { return std::string(info.param.Name); });

TEST(Pop3ConfigTest, KeyIsUserAtHost)
{
    EXPECT_EQ(Account(H, U, QString(), 110).GetKey(), QStringLiteral("shop@pop.example.jp"));
    // An empty user still gives "@host", so the key always carries the separator.
    EXPECT_EQ(Account(H, QString(), QString(), 110).GetKey(), QStringLiteral("@pop.example.jp"));
}

TEST(Pop3ConfigTest, EqualsComparesEveryMember)
{
    const TPop3Config base(QStringLiteral("n"), H, U, QStringLiteral("pw"), 110, false, true, false);
    TPop3Config other = base;
    EXPECT_TRUE(other.Equals(base));
    other.DeleteMail = true;
    EXPECT_FALSE(other.Equals(base));
    EXPECT_TRUE(other != base);
    other = base;
    other.Password = QStringLiteral("PW");
    EXPECT_FALSE(other == base) << "letter case counts";

    TPop3Config assigned;
    assigned.Assign(other);
    EXPECT_EQ(assigned, other);
    // Reset brings every member back to the default-constructed value.
    assigned.Reset();
    EXPECT_EQ(assigned, TPop3Config());
}

TEST(Pop3ConfigTest, UniqueNames)
{
    const std::vector<TPop3Config> configs{Account(H, U, QString(), 110), Account(H, U, QString(), 110)};
    std::vector<TPop3Config> named = configs;
    named[0].Name = QStringLiteral("Shop");
    named[1].Name = QStringLiteral("Other");
    // The third argument is a position left out of the search. -1 leaves none out, so "Shop" at
    // position 0 is found.
    EXPECT_FALSE(IsUniquePop3ConfigName(named, QStringLiteral("Shop"), -1));
    EXPECT_TRUE(IsUniquePop3ConfigName(named, QStringLiteral("Shop"), 0)) << "its own position";
    EXPECT_FALSE(IsUniquePop3ConfigName(named, QStringLiteral("Shop"), 1));
    EXPECT_TRUE(IsUniquePop3ConfigName(named, QStringLiteral("shop"), -1)) << "letter case counts";
    EXPECT_TRUE(IsUniquePop3ConfigName({}, QStringLiteral("Shop"), -1));
    // Account names both entries "n", so skipping position 0 still finds the one at position 1.
    EXPECT_FALSE(IsUniquePop3ConfigName(configs, QStringLiteral("n"), 0)) << "the second carries it too";
}

} // namespace
