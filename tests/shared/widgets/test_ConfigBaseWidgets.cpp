#include "shared/ConfigBase.h"
#include "shared/widgets/ConfigBaseWidgets.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <ostream>

// Points read as x,y in a failure.
static void PrintTo(const QPoint &Point, std::ostream *os)
{
    *os << Point.x() << "," << Point.y();
}

namespace {

TEST(ConfigBaseWidgets, RestoresOnlyWhenAskedAndKeepsTheNormalRectangle)
{
    ConfigBase::TConfigBase config;
    config.SetWindowPosition({10, 20, 640, 480});
    QWidget form;
    form.setGeometry(1, 2, 300, 200);

    ConfigBase::RestoreWindowPosition(config, form); // restore flag off: nothing changes
    EXPECT_EQ(form.geometry().size(), QSize(300, 200));

    config.SetWindowPositionRestore(true);
    ConfigBase::RestoreWindowPosition(config, form);
    EXPECT_EQ(form.geometry().size(), QSize(640, 480));

    form.setGeometry(30, 40, 500, 400);
    ConfigBase::TConfigBase saved;
    ConfigBase::SaveWindowPosition(saved, form);
    EXPECT_EQ(saved.WindowPosition().Right, 500);
    EXPECT_EQ(saved.WindowPosition().Bottom, 400);
    EXPECT_EQ(saved.WindowState(), 0);
}

TEST(ConfigBaseWidgets, MaximisedWindowSavesItsRestoredRectangle)
{
    QWidget form;
    form.setGeometry(30, 40, 500, 400);
    form.show();
    form.setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    ASSERT_NE(form.geometry().size(), QSize(500, 400)); // the window did grow

    ConfigBase::TConfigBase config;
    ConfigBase::SaveWindowPosition(config, form);
    EXPECT_EQ(config.WindowState(), 2);
    EXPECT_EQ(config.WindowPosition(), (ConfigBase::TRect{30, 40, 500, 400}));

    form.setWindowState(Qt::WindowMinimized);
    ConfigBase::SaveWindowPosition(config, form);
    EXPECT_EQ(config.WindowState(), 1);
}

TEST(ConfigBaseWidgets, RestoresTheStoredWindowState)
{
    const std::pair<int, Qt::WindowStates> cases[] = {
        {0, Qt::WindowNoState},
        {1, Qt::WindowMinimized},
        {2, Qt::WindowMaximized},
    };
    for (const auto &[stored, expected] : cases) {
        ConfigBase::TConfigBase config;
        config.SetWindowPositionRestore(true);
        config.SetWindowPosition({10, 20, 640, 480});
        config.SetWindowState(stored);
        QWidget form;
        form.setWindowState(Qt::WindowMaximized); // a state of its own that must give way
        ConfigBase::RestoreWindowPosition(config, form);
        EXPECT_EQ(form.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), expected) << stored;
        EXPECT_EQ(form.normalGeometry().size(), QSize(640, 480)) << stored;
    }
}

// A saved rectangle that lies (partly) off the screen comes back wholly on it; one on it stays.
TEST(ConfigBaseWidgets, RestoredWindowLiesOnTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        const char *Name;
        QPoint Saved;
        QPoint Expected;
    } cases[] = {
        {"on the screen", area.topLeft() + QPoint(30, 20), area.topLeft() + QPoint(30, 20)},
        {"above and left of it", area.topLeft() - QPoint(400, 300), area.topLeft()},
        {"below and right of it", area.bottomRight() + QPoint(50, 50),
         area.bottomRight() - QPoint(area.width() / 4, area.height() / 4) + QPoint(1, 1)},
    };
    for (const auto &c : cases) {
        ConfigBase::TConfigBase config;
        config.SetWindowPositionRestore(true);
        config.SetWindowPosition({c.Saved.x(), c.Saved.y(), area.width() / 4, area.height() / 4});
        QWidget form;
        ConfigBase::RestoreWindowPosition(config, form);
        EXPECT_EQ(form.frameGeometry().topLeft(), c.Expected) << c.Name;
        EXPECT_TRUE(area.contains(form.frameGeometry())) << c.Name;
    }
}

} // namespace
