/*
 * Tests TFtpConfig's round trip through an in-memory INI section. Missing keys and unparsable
 * numbers fall back to the same defaults that Init() sets. SaveToIni writes eight keys in a fixed
 * order with booleans as 1/0, and Equals compares every field exactly, letter case included.
 */
#include "shared/FtpConfig.h"

#include "shared/IniFile.h"

#include <gtest/gtest.h>


using FTP::TFtpConfig;

namespace {

// Builds an in-memory INI from literal lines such as "[FTP]" and "Port=2121".
Sys::TMemIniFile IniOf(const QStringList &lines)
{
    Sys::TMemIniFile ini;
    ini.SetStrings(lines);
    return ini;
}

// Every field differs from its default (IsUse true, Override false, Passive true, a non-21 port),
// so a field that fails to load or save stands out. The password holds a comma, quotes and a
// trailing blank to show it is stored verbatim.
TFtpConfig Sample()
{
    return TFtpConfig::New(true, "ftp.example.jp", "shop", "p@ss,\"word\" ", "/public_html/order", 16910, false,
                           true);
}

} // namespace

TEST(FtpConfig, MissingKeysGiveTheDefaults)
{
    // Starting from Sample rather than a default object shows that LoadFromIni resets fields whose
    // keys are absent.
    TFtpConfig config = Sample();
    config.LoadFromIni(IniOf({"[FTP]"}), "FTP");
    EXPECT_FALSE(config.IsUse());
    EXPECT_EQ(config.Host(), "");
    EXPECT_EQ(config.User(), "");
    EXPECT_EQ(config.Password(), "");
    EXPECT_EQ(config.DirHtml(), "");
    EXPECT_EQ(config.Port(), 21);
    EXPECT_TRUE(config.IsOverride());
    EXPECT_FALSE(config.Passive());

    TFtpConfig init = Sample();
    // Init must give exactly the defaults a load of an empty section gives.
    init.Init();
    EXPECT_EQ(init, config);
}

TEST(FtpConfig, ValuesThatAreNoNumbers)
{
    struct Case
    {
        QString line;
        int port;
        bool isUse, isOverride, passive;
    };
    // Booleans are read as integers, so any non-zero value ("2", "-1") is true and words like
    // "true" or "yes" fall back to the default. Override defaults to true and only "0" clears it,
    // while a non-numeric or empty Port stays 21.
    const Case cases[] = {
        {"Passive=true", 21, false, true, false},
        {"Override=true", 21, false, true, false},
        {"Override=0", 21, false, false, false},
        {"IsUse=2", 21, true, true, false},
        {"IsUse=-1", 21, true, true, false},
        {"Passive=yes", 21, false, true, false},
        {"Port=abc", 21, false, true, false},
        {"Port=", 21, false, true, false},
        {"Port=2121", 2121, false, true, false},
    };
    for (const Case &c : cases) {
        TFtpConfig config;
        config.LoadFromIni(IniOf({"[FTP]", c.line}), "FTP");
        EXPECT_EQ(config.Port(), c.port) << c.line.toStdString();
        EXPECT_EQ(config.IsUse(), c.isUse) << c.line.toStdString();
        EXPECT_EQ(config.IsOverride(), c.isOverride) << c.line.toStdString();
        EXPECT_EQ(config.Passive(), c.passive) << c.line.toStdString();
    }
}

TEST(FtpConfig, SaveWritesTheKeysInOrderAndLoadsBackEqual)
{
    Sys::TMemIniFile ini;
    Sample().SaveToIni(ini, "FTP");
    // Key order and the 1/0 spelling of booleans are part of the saved format.
    EXPECT_EQ(ini.ReadSectionValues("FTP"),
              (QStringList{"IsUse=1", "Host=ftp.example.jp", "User=shop", "Password=p@ss,\"word\" ",
                           "DirHtml=/public_html/order", "Port=16910", "Override=0", "Passive=1"}));

    TFtpConfig loaded;
    loaded.LoadFromIni(ini, "FTP");
    EXPECT_TRUE(TFtpConfig::Equals(loaded, Sample()));
    EXPECT_EQ(loaded.Password(), "p@ss,\"word\" ");
}

TEST(FtpConfig, EqualityLooksAtEveryFieldExactly)
{
    const TFtpConfig base = Sample();
    // A copy must compare equal before single-field changes are tried.
    EXPECT_TRUE(base.Equals(TFtpConfig(base)));

    const auto changed = [&base](auto change) {
        TFtpConfig c = base;
        change(c);
        return c;
    };
    // Each entry changes exactly one field; Host and User differ from base only in letter case.
    const TFtpConfig others[] = {
        changed([](TFtpConfig &c) { c.SetIsUse(false); }),
        changed([](TFtpConfig &c) { c.SetHost("FTP.example.jp"); }),
        changed([](TFtpConfig &c) { c.SetUser("Shop"); }),
        changed([](TFtpConfig &c) { c.SetPassword("p@ss"); }),
        changed([](TFtpConfig &c) { c.SetDirHtml("/public_html"); }),
        changed([](TFtpConfig &c) { c.SetPort(21); }),
        changed([](TFtpConfig &c) { c.SetIsOverride(true); }),
        changed([](TFtpConfig &c) { c.SetPassive(false); }),
    };
    for (const TFtpConfig &other : others)
        EXPECT_FALSE(TFtpConfig::Equals(base, other));
}
