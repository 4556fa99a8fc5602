#pragma once
// An icon theme set for one test: the desktop's themes folder is searched too, and the theme and
// search paths the process had come back when the test ends.

#include <QDir>
#include <QIcon>
#include <QStringList>

namespace TestIcons {

class TScopedIconTheme
{
public:
    explicit TScopedIconTheme(const QString &Theme)
        : FTheme(QIcon::themeName()), FPaths(QIcon::themeSearchPaths())
    {
        QIcon::setThemeSearchPaths(FPaths + QStringList{QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(Theme);
    }
    ~TScopedIconTheme()
    {
        QIcon::setThemeName(FTheme);
        QIcon::setThemeSearchPaths(FPaths);
    }
    TScopedIconTheme(const TScopedIconTheme &) = delete;
    TScopedIconTheme &operator=(const TScopedIconTheme &) = delete;

    // Whether the theme is installed where it was looked for.
    static bool Installed(const QString &Theme)
    {
        return QDir(QStringLiteral("/usr/share/icons/") + Theme).exists(QStringLiteral("index.theme"));
    }

private:
    QString FTheme;
    QStringList FPaths;
};

} // namespace TestIcons
