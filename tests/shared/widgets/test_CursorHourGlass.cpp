/*
 * Checks that CreateCursorHourGlass sets an application override cursor, the wait cursor by
 * default or a given one, for as long as its handle lives. Nested handles restore in reverse
 * order, leaving no override.
 */
#include "shared/widgets/CursorHourGlass.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

// With no override set, the arrow shape is reported, so a test compares shapes either way.
Qt::CursorShape CurrentShape()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

TEST(CursorHourGlass, NestedHandlesRestoreInReverseOrder)
{
    // The test starts with no override so the final check can expect none.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        auto outer = StringUtility::TUtility::CreateCursorHourGlass();
        EXPECT_EQ(CurrentShape(), Qt::WaitCursor);
        {
            auto inner = StringUtility::TUtility::CreateCursorHourGlass(QCursor(Qt::BusyCursor));
            EXPECT_EQ(CurrentShape(), Qt::BusyCursor);
        }
        EXPECT_EQ(CurrentShape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
