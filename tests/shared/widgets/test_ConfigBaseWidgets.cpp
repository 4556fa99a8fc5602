#include "shared/ConfigBase.h"
#include "shared/widgets/ConfigBaseWidgets.h"
#include "shared/widgets/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <ostream>

// Points read as x,y and rectangles as x,y wxh in a failure.
static void PrintTo(const QPoint &Point, std::ostream *os)
{
    *os << Point.x() << "," << Point.y();
}
static void PrintTo(const QRect &Rect, std::ostream *os)
{
    *os << Rect.x() << "," << Rect.y() << " " << Rect.width() << "x" << Rect.height();
}

namespace ConfigBase {
// Left, top, width, height.
static void PrintTo(const TRect &Rect, std::ostream *os)
{
    *os << Rect.Left << "," << Rect.Top << " " << Rect.Right << "x" << Rect.Bottom;
}
} // namespace ConfigBase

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

// The main window as the program shows it, with the application's placement installed; the window
// system's own steps (a window manager's) are played on its native window.
class ConfigBaseWidgetsShown : public testing::Test
{
protected:
    static void SetUpTestSuite() { WindowPlacement::Install(*qApp); }
    void SetUp() override { Area = QGuiApplication::primaryScreen()->availableGeometry(); }
    QRect Area;
};

// How a shown window left the normal state; the rectangle it returns to is the one it had before.
struct TLeaveCase
{
    const char *Name;
    std::function<void(QWidget &, const QRect &Maximised)> Steps;
    int State;
    QPoint Moved; // moved by the user before, from where it was shown
};
void PrintTo(const TLeaveCase &c, std::ostream *os)
{
    *os << c.Name;
}

// A window manager that maximises it: the new size first, its state after (IceWM's order).
void MaximiseSizeFirst(QWidget &Form, const QRect &Maximised)
{
    Form.windowHandle()->setGeometry(Maximised);
    QCoreApplication::processEvents();
    Form.windowHandle()->setWindowStates(Qt::WindowMaximized);
    QCoreApplication::processEvents();
}

const TLeaveCase kLeaveCases[] = {
    {"MaximisedByTheProgram", [](QWidget &form, const QRect &) { form.setWindowState(Qt::WindowMaximized); }, 2, {}},
    {"MaximisedByAWindowManagerStateFirst",
     [](QWidget &form, const QRect &) { form.windowHandle()->setWindowStates(Qt::WindowMaximized); }, 2, {}},
    {"MaximisedByAWindowManagerSizeFirst", MaximiseSizeFirst, 2, {}},
    {"MovedThenMaximisedByAWindowManager",
     [](QWidget &form, const QRect &maximised) {
         form.windowHandle()->setGeometry(form.geometry().translated(50, 60));
         QCoreApplication::processEvents();
         MaximiseSizeFirst(form, maximised);
     },
     2, {50, 60}},
    {"MaximisedAgainAfterItWasRestored",
     [](QWidget &form, const QRect &maximised) {
         const QRect normal = form.geometry();
         MaximiseSizeFirst(form, maximised);
         form.windowHandle()->setGeometry(normal);
         QCoreApplication::processEvents();
         form.windowHandle()->setWindowStates(Qt::WindowNoState);
         QCoreApplication::processEvents();
         MaximiseSizeFirst(form, maximised);
     },
     2, {}},
    {"MinimisedByAWindowManager",
     [](QWidget &form, const QRect &) { form.windowHandle()->setWindowStates(Qt::WindowMinimized); }, 1, {}},
    {"MinimisedWhileMaximised",
     [](QWidget &form, const QRect &maximised) {
         MaximiseSizeFirst(form, maximised);
         form.windowHandle()->setWindowStates(Qt::WindowMinimized);
     },
     1, {}},
};

class ConfigBaseWidgetsLeaveNormal : public ConfigBaseWidgetsShown, public testing::WithParamInterface<TLeaveCase>
{};

TEST_P(ConfigBaseWidgetsLeaveNormal, SavesTheRectangleItHadInTheNormalState)
{
    const TLeaveCase &c = GetParam();
    const QRect normal(Area.x() + 30, Area.y() + 40, 500, 400);
    QWidget form;
    form.setGeometry(normal);
    form.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(form.geometry(), normal);
    const QRect maximised = Area.marginsRemoved(form.windowHandle()->frameMargins());

    c.Steps(form, maximised);
    QCoreApplication::processEvents();
    ASSERT_EQ(c.State == 1, form.isMinimized());
    if (c.State == 2) {
        ASSERT_TRUE(form.isMaximized());
        ASSERT_EQ(form.size(), maximised.size()); // it did grow
    }

    ConfigBase::TConfigBase config;
    ConfigBase::SaveWindowPosition(config, form);
    EXPECT_EQ(config.WindowState(), c.State);
    const QRect expected = normal.translated(c.Moved);
    EXPECT_EQ(config.WindowPosition(),
              (ConfigBase::TRect{expected.x(), expected.y(), expected.width(), expected.height()}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigBaseWidgetsLeaveNormal, testing::ValuesIn(kLeaveCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Restored as a program starts, before its main window is shown or once it is shown but not yet on
// the screen: a maximised window stays maximised when it comes on the screen and keeps its normal
// rectangle; a normal one put at the area's corner (a first start's place) has its whole frame on it.
TEST_F(ConfigBaseWidgetsShown, ARestoredWindowKeepsItsStateAndItsFrameOnTheScreenOnceShown)
{
    for (const bool shownFirst : {false, true}) {
        const char *const order = shownFirst ? "restored once shown" : "restored before shown";
        ConfigBase::TConfigBase config;
        config.SetWindowPositionRestore(true);
        config.SetWindowPosition({Area.x() + 30, Area.y() + 40, 400, 300});
        config.SetWindowState(2);
        QWidget form;
        if (shownFirst)
            form.show();
        ConfigBase::RestoreWindowPosition(config, form);
        form.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.isMaximized()) << order;
        EXPECT_EQ(form.frameGeometry(), Area) << order;
        ConfigBase::TConfigBase saved;
        ConfigBase::SaveWindowPosition(saved, form);
        EXPECT_EQ(saved.WindowState(), 2) << order;
        EXPECT_EQ(saved.WindowPosition(), config.WindowPosition()) << order;

        QWidget first;
        config.SetWindowPosition({Area.x(), Area.y(), 400, 300});
        config.SetWindowState(0);
        if (shownFirst)
            first.show();
        ConfigBase::RestoreWindowPosition(config, first);
        first.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(first.isMaximized()) << order;
        EXPECT_TRUE(Area.contains(first.frameGeometry()))
            << order << ": " << first.frameGeometry().x() << "," << first.frameGeometry().y();
    }
}

} // namespace
