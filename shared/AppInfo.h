#pragma once
// Version information of the program, from the constants the build generates.

#include <QString>

#include <array>

struct TAppInfo
{
    TAppInfo() = delete;

    enum TVerResourceKey {
        vrComments,
        vrCompanyName,
        vrFileDescription,
        vrFileVersion,
        vrInternalName,
        vrLegalCopyright,
        vrLegalTrademarks,
        vrOriginalFilename,
        vrPrivateBuild,
        vrProductName,
        vrProductVersion,
        vrSpecialBuild,
    };

    static const std::array<QString, 12> KeyWordStr;

    // The entry's text; empty for an entry the build does not set.
    static QString GetVersionInfo(TVerResourceKey KeyWord);
};
