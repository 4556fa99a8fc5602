#include "pelmora/widgets/Application.h"

#include "RondelVersion.h"
#include "shared/widgets/ProgramSetup.h"
#include "shared/widgets/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>

namespace PelmoraApp {

QString Title()
{
    return QStringLiteral("Pelmora");
}

QString LegalCopyright()
{
    return QStringLiteral("2026 Rondel.co.ltd");
}

QString Comments()
{
    return QStringLiteral("バナーの入れ替え、キーワード検索順位の記録、店長の部屋ページの更新を自動で行います。");
}

QIcon ProgramIcon()
{
    return QIcon(QStringLiteral(":/pelmora/pelmora.svg"));
}

QIcon ActionIcon(const QString &ThemeName)
{
    // Passes Ports::ThemeIcon the theme name together with the bundled SVG path of the same name.
    return Ports::ThemeIcon(ThemeName, QStringLiteral(":/pelmora/actions/%1.svg").arg(ThemeName));
}

void SetUp(QApplication &App)
{
    Ports::SilenceOffscreenSizeHintNotes();
    // No display name: the platform would append it to every caption.
    QCoreApplication::setApplicationName(Title());
    QCoreApplication::setOrganizationName(QStringLiteral("Rondel.co.ltd"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RONDEL_VERSION_TEXT));
    QGuiApplication::setDesktopFileName(QStringLiteral("rondel-pelmora"));
    QApplication::setWindowIcon(ProgramIcon());
    Ports::InstallQtTranslation(App);
    // Runs last, after the names are set.
    WindowPlacement::Install(App);
}

} // namespace PelmoraApp
