#include "shared/widgets/ProgramSetup.h"

#include "shared/widgets/HelpKey.h"
#include "shared/widgets/WindowPlacement.h"

#include "RondelVersion.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace Ports {

bool InstallQtTranslation(QCoreApplication &App)
{
    auto *translator = new QTranslator(&App);
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void EnsureRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t uid = ::getuid();
    const QByteArray path = QFile::encodeName(QDir::tempPath()) + "/runtime-" + QByteArray::number(uid);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return;
    // Only a real folder of ours, for no one else.
    struct stat info
    {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid)
        return;
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return;
    qputenv("XDG_RUNTIME_DIR", path);
}

namespace {

QtMessageHandler GPreviousHandler = nullptr;

void QuietHandler(QtMsgType Type, const QMessageLogContext &Context, const QString &Message)
{
    if (Type == QtWarningMsg && (Message == QLatin1String("This plugin does not support propagateSizeHints()") ||
                                 Message == QLatin1String("This plugin does not support raise()")))
        return;
    if (GPreviousHandler)
        GPreviousHandler(Type, Context, Message);
}

} // namespace

void SilenceOffscreenSizeHintNotes()
{
    const QtMessageHandler previous = qInstallMessageHandler(QuietHandler);
    if (previous != QuietHandler)
        GPreviousHandler = previous;
}

QIcon ThemeIcon(const QString &Name, const QString &Fallback)
{
    return QIcon::fromTheme(Name, QIcon(Fallback));
}

QIcon ProgramIcon(const TProgramIdentity &Program)
{
    return QIcon(Program.Resources + QLatin1Char('/') + Program.IconFile);
}

QIcon ActionIcon(const TProgramIdentity &Program, const QString &ThemeName)
{
    return ThemeIcon(ThemeName, QStringLiteral("%1/actions/%2.svg").arg(Program.Resources, ThemeName));
}

void SetUpProgram(QApplication &App, const TProgramIdentity &Program)
{
    SilenceOffscreenSizeHintNotes();
    // No display name: the platform would append it to every caption ("クイラーン - a.QLM — クイラーン").
    QCoreApplication::setApplicationName(Program.Title);
    QCoreApplication::setOrganizationName(Program.Organization);
    QCoreApplication::setApplicationVersion(QStringLiteral(RONDEL_VERSION_TEXT));
    QGuiApplication::setDesktopFileName(Program.DesktopFileName);
    QApplication::setWindowIcon(ProgramIcon(Program));
    InstallQtTranslation(App);
    HelpKey::Install(App);
    WindowPlacement::Install(App);
}

} // namespace Ports
