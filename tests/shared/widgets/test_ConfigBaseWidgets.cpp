#include "shared/ConfigBase.h"
#include "shared/widgets/ConfigBaseWidgets.h"

#include <gtest/gtest.h>

#include <QWidget>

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

} // namespace
