#include "quillane/ui/Application.h"

#include "RondelVersion.h"
#include "shared/widgets/ProgramSetup.h"
#include "shared/widgets/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>

namespace QuillaneApp {

QString Title()
{
    return QStringLiteral("クイラーン");
}

QString LegalCopyright()
{
    return QStringLiteral("2026 Rondel.co.ltd");
}

QString Comments()
{
    return QStringLiteral("注文メールを受信して最新の注文ページとRSSを作成し、FTPでアップロードします。");
}

QIcon ProgramIcon()
{
    return QIcon(QStringLiteral(":/quillane/quillane.svg"));
}

QIcon ActionIcon(const QString &ThemeName)
{
    // One name serves both the theme lookup and the bundled file: "document-open" also yields
    // ":/quillane/actions/document-open.svg".
    return Ports::ThemeIcon(ThemeName, QStringLiteral(":/quillane/actions/%1.svg").arg(ThemeName));
}

void SetUp(QApplication &App)
{
    Ports::SilenceOffscreenSizeHintNotes();
    // No display name: the platform would append it to every caption ("クイラーン - a.QLM — クイラーン").
    QCoreApplication::setApplicationName(Title());
    QCoreApplication::setOrganizationName(QStringLiteral("Rondel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RONDEL_VERSION_TEXT));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillane"));
    QApplication::setWindowIcon(ProgramIcon());
    Ports::InstallQtTranslation(App);
    WindowPlacement::Install(App);
}

} // namespace QuillaneApp
