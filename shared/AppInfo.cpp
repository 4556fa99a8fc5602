/*
 * Answers version entries from constants the build generates. Both version keys give the same
 * text, and both file-name keys give the running executable's file name.
 */
#include "shared/AppInfo.h"

#include "RondelVersion.h"

#include <QCoreApplication>
#include <QFileInfo>

// In the order of TVerResourceKey, so a key indexes its name.
const std::array<QString, 12> TAppInfo::KeyWordStr = {
    QStringLiteral("Comments"),        QStringLiteral("CompanyName"),      QStringLiteral("FileDescription"),
    QStringLiteral("FileVersion"),     QStringLiteral("InternalName"),     QStringLiteral("LegalCopyright"),
    QStringLiteral("LegalTrademarks"), QStringLiteral("OriginalFilename"), QStringLiteral("PrivateBuild"),
    QStringLiteral("ProductName"),     QStringLiteral("ProductVersion"),   QStringLiteral("SpecialBuild"),
};

QString TAppInfo::GetVersionInfo(TVerResourceKey KeyWord)
{
    switch (KeyWord) {
    case vrFileVersion:
    case vrProductVersion: return QStringLiteral(RONDEL_VERSION_TEXT);
    case vrProductName: return QStringLiteral(RONDEL_PRODUCT_NAME);
    case vrInternalName:
    case vrOriginalFilename:
        // Without a QCoreApplication instance there is no file path, so the answer is empty.
        return QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName() : QString();
    default: return QString();
    }
}
