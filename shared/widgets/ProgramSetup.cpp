#include "shared/widgets/ProgramSetup.h"

#include "shared/widgets/HelpKey.h"
#include "shared/widgets/WindowPlacement.h"

#include "RondelVersion.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QTranslator>

#include <algorithm>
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

namespace {

// Whether an image of size Have fills a place of size Place in one direction at least, as an image
// kept in its proportions does.
bool Fills(const QSize &Have, const QSize &Place)
{
    return Have.width() >= Place.width() || Have.height() >= Place.height();
}

// The theme's image of a name drawn at the size of its place: the theme's image of that size, else
// a larger one of the theme's scaled down, else the bundled drawing. A smaller image is never drawn
// in a larger place while there is a drawing of our own. The theme is asked at each draw, so a
// change of theme shows.
class TThemeIconEngine : public QIconEngine
{
public:
    TThemeIconEngine(const QString &Name, const QString &Fallback) : FName(Name), FFallback(Fallback) {}

    QPixmap pixmap(const QSize &Size, QIcon::Mode Mode, QIcon::State State) override
    {
        if (Size.isEmpty())
            return QPixmap();
        // Sizes here are in device pixels: the theme is asked without the screen's ratio again.
        const QIcon theme = QIcon::fromTheme(FName);
        QPixmap fitting;
        if (!theme.isNull()) {
            fitting = theme.pixmap(Size, 1.0, Mode, State);
            if (!fitting.isNull() && Fills(fitting.size(), Size))
                return fitting;
            QList<QSize> sizes = theme.availableSizes(Mode, State);
            std::sort(sizes.begin(), sizes.end(),
                      [](const QSize &a, const QSize &b) { return a.width() * a.height() < b.width() * b.height(); });
            for (const QSize &size : sizes) {
                if (!Fills(size, Size))
                    continue;
                const QPixmap larger = theme.pixmap(size, 1.0, Mode, State);
                if (!larger.isNull() && Fills(larger.size(), Size))
                    return larger.scaled(Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
        }
        // Without a drawing of our own, the theme's smaller image is better than none.
        return FFallback.isNull() ? fitting : FFallback.pixmap(Size, 1.0, Mode, State);
    }

    void paint(QPainter *Painter, const QRect &Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        const qreal ratio = Painter->device() ? Painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = pixmap((QSizeF(Rect.size()) * ratio).toSize(), Mode, State);
        if (image.isNull())
            return;
        image.setDevicePixelRatio(ratio);
        const QSize shown = image.deviceIndependentSize().toSize();
        Painter->drawPixmap(QRect(Rect.x() + (Rect.width() - shown.width()) / 2,
                                  Rect.y() + (Rect.height() - shown.height()) / 2, shown.width(), shown.height()),
                            image);
    }

    QSize actualSize(const QSize &Size, QIcon::Mode Mode, QIcon::State State) override
    {
        return pixmap(Size, Mode, State).size();
    }

    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override
    {
        const QIcon theme = QIcon::fromTheme(FName);
        return theme.isNull() ? FFallback.availableSizes(Mode, State) : theme.availableSizes(Mode, State);
    }

    QString iconName() override { return FName; }
    bool isNull() override { return QIcon::fromTheme(FName).isNull() && FFallback.isNull(); }
    QString key() const override { return QStringLiteral("RondelThemeIcon"); }
    QIconEngine *clone() const override { return new TThemeIconEngine(*this); }

private:
    QString FName;
    QIcon FFallback;
};

} // namespace

QIcon ThemeIcon(const QString &Name, const QString &Fallback)
{
    return QIcon(new TThemeIconEngine(Name, Fallback));
}

QIcon ProgramIcon(const TProgramIdentity &Program)
{
    return QIcon(Program.Resources + QLatin1Char('/') + Program.IconFile);
}

QIcon ActionIcon(const TProgramIdentity &Program, const QString &ThemeName)
{
    const QString own = QStringLiteral("%1/actions/%2.svg").arg(Program.Resources, ThemeName);
    return ThemeIcon(ThemeName, QFile::exists(own) ? own : QStringLiteral(":/rondel/actions/%1.svg").arg(ThemeName));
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
