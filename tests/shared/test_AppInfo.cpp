#include "shared/AppInfo.h"

#include "RondelVersion.h"

#include <gtest/gtest.h>

TEST(AppInfo, VersionEntriesComeFromTheBuild)
{
    EXPECT_EQ(TAppInfo::KeyWordStr[TAppInfo::vrFileVersion], QStringLiteral("FileVersion"));
    EXPECT_EQ(TAppInfo::KeyWordStr[TAppInfo::vrSpecialBuild], QStringLiteral("SpecialBuild"));
    const QString expected = QStringLiteral("%1.%2.%3.0").arg(RONDEL_VERSION_MAJOR).arg(RONDEL_VERSION_MINOR).arg(RONDEL_VERSION_PATCH);
    EXPECT_EQ(TAppInfo::GetVersionInfo(TAppInfo::vrFileVersion), expected);
    EXPECT_EQ(TAppInfo::GetVersionInfo(TAppInfo::vrProductVersion), expected);
    EXPECT_FALSE(TAppInfo::GetVersionInfo(TAppInfo::vrProductName).isEmpty());
    EXPECT_EQ(TAppInfo::GetVersionInfo(TAppInfo::vrSpecialBuild), QString());
}
