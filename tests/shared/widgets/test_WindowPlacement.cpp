#include "shared/widgets/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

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

namespace {

const QRect kArea(0, 0, 1280, 770);

struct TCentredCase
{
    const char *Name;
    QSize Frame;
    QRect Owner;
    QRect Area;
    QRect Expected;
};
void PrintTo(const TCentredCase &c, std::ostream *os)
{
    *os << c.Name;
}

const TCentredCase kCentred[] = {
    {"OnTheOwner", {400, 300}, {100, 100, 800, 600}, kArea, {300, 250, 400, 300}},
    {"OnTheAreaWithoutOwner", {400, 300}, {}, kArea, {440, 235, 400, 300}},
    {"BelowTheTopEdgeWhenTheOwnerIsAtTheTop", {400, 500}, {0, 0, 300, 100}, kArea, {0, 0, 400, 500}},
    {"LeftOfTheRightEdge", {400, 300}, {1100, 300, 180, 100}, kArea, {880, 200, 400, 300}},
    {"AboveTheBottomEdge", {400, 300}, {400, 700, 200, 70}, kArea, {300, 470, 400, 300}},
    {"CutToTheAreaWhenTaller", {500, 900}, {100, 100, 800, 600}, kArea, {250, 0, 500, 770}},
    {"CutBelowAPanelAtTheTop", {400, 790}, {}, {0, 30, 1280, 770}, {440, 30, 400, 770}},
};

class WindowPlacementCentred : public testing::TestWithParam<TCentredCase>
{};

TEST_P(WindowPlacementCentred, FrameLiesInsideTheArea)
{
    const TCentredCase &c = GetParam();
    const QRect placed = WindowPlacement::Centred(c.Frame, c.Owner, c.Area);
    EXPECT_EQ(placed, c.Expected);
    EXPECT_TRUE(c.Area.contains(placed)) << placed.x() << "," << placed.y();
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowPlacementCentred, testing::ValuesIn(kCentred),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(WindowPlacementInside, KeepsAFramePlacedInsideAndMovesOneThatIsNot)
{
    EXPECT_EQ(WindowPlacement::Inside({100, 100, 400, 300}, kArea), QRect(100, 100, 400, 300));
    EXPECT_EQ(WindowPlacement::Inside({1000, 600, 400, 300}, kArea), QRect(880, 470, 400, 300));
    EXPECT_EQ(WindowPlacement::Inside({-50, -20, 400, 300}, kArea), QRect(0, 0, 400, 300));
    EXPECT_EQ(WindowPlacement::Inside({10, 10, 1400, 900}, kArea), kArea);
}

// Real windows on the test screen, placed by the application's filter as they are shown.
class WindowPlacementShown : public testing::Test
{
protected:
    static void SetUpTestSuite() { WindowPlacement::Install(*qApp); }
    void SetUp() override
    {
        Area = QGuiApplication::primaryScreen()->availableGeometry();
        Owner.setGeometry(Area.x() + Area.width() / 4, Area.y() + Area.height() / 4, 300, 200);
        Owner.show();
        QApplication::processEvents();
    }
    QRect Area;
    QWidget Owner;
};

QDialog *Dialog(QWidget *Owner, QSize Size)
{
    auto *dialog = new QDialog(Owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(Size);
    return dialog;
}

TEST_F(WindowPlacementShown, ADialogOpensCentredOnItsOwner)
{
    QDialog *dialog = Dialog(&Owner, {200, 120});
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(dialog->frameGeometry().center(), Owner.frameGeometry().center());
    dialog->close();
}

// A window manager that, as it frames a window, reports its client area lower than where it put
// it (by a title bar's height): the window is asked for its place again once it is shown, so it
// ends where it was placed and a box it asks is centred on it; a later move of its own is kept.
class TLowerAsFramed final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // On the native window as it is made visible: the window system reports the move, as it
        // does for a window manager's.
        if (Event->type() == QEvent::Show && !Done) {
            Done = true;
            auto *handle = static_cast<QWindow *>(Watched);
            handle->setGeometry(handle->geometry().translated(0, 19));
        }
        return false;
    }
    bool Done = false;
};

TEST_F(WindowPlacementShown, ADialogReportedElsewhereAsItIsFramedReturnsToItsPlace)
{
    QDialog *dialog = Dialog(&Owner, {200, 120});
    TLowerAsFramed manager;
    dialog->winId();
    dialog->windowHandle()->installEventFilter(&manager);
    dialog->show();
    // A box asked at once, before the dialog is shown on the screen, is centred where the dialog
    // will be.
    QDialog *early = Dialog(dialog, {100, 50});
    early->show();
    QApplication::processEvents();
    ASSERT_TRUE(manager.Done);
    EXPECT_EQ(dialog->frameGeometry().center(), Owner.frameGeometry().center());
    EXPECT_EQ(early->frameGeometry().center(), dialog->frameGeometry().center());
    early->close();

    QDialog *box = Dialog(dialog, {120, 60});
    box->show();
    QApplication::processEvents();
    EXPECT_EQ(box->frameGeometry().center(), dialog->frameGeometry().center());
    box->close();

    const QPoint moved = dialog->pos() + QPoint(30, 20);
    dialog->move(moved);
    QApplication::processEvents();
    EXPECT_EQ(dialog->pos(), moved);
    dialog->close();
}

TEST_F(WindowPlacementShown, AWindowMovedByTheProgramBeforeItIsOnTheScreenKeepsThatPlace)
{
    // As a main window whose saved position is restored right after it was shown.
    QWidget window;
    window.resize(200, 100);
    window.show();
    const QPoint restored(Area.x() + 30, Area.y() + 40);
    window.move(restored);
    QApplication::processEvents();
    EXPECT_EQ(window.pos(), restored);
}

TEST_F(WindowPlacementShown, AWindowPutAtACornerBeforeItIsOnTheScreenHasItsWholeFrameInside)
{
    // As a first start puts its main window at the corner, its client area where the frame belongs:
    // the frame is known only once the window is on the screen.
    const QSize size(200, 100);
    const struct
    {
        const char *Name;
        QPoint At;
    } corners[] = {
        {"top left", Area.topLeft()},
        {"bottom right", Area.bottomRight() - QPoint(size.width() - 1, size.height() - 1)},
    };
    for (const auto &corner : corners) {
        QWidget window;
        window.resize(size);
        window.show();
        window.move(corner.At);
        QApplication::processEvents();
        EXPECT_TRUE(Area.contains(window.frameGeometry()))
            << corner.Name << ": " << window.frameGeometry().x() << "," << window.frameGeometry().y();
        EXPECT_EQ(window.size(), size) << corner.Name;
    }
}

TEST_F(WindowPlacementShown, ADialogOfAnOwnerAtTheCornerOpensInsideTheArea)
{
    Owner.move(Area.topLeft());
    QApplication::processEvents();
    QDialog *dialog = Dialog(&Owner, {Area.width() / 2, Area.height() * 3 / 4});
    dialog->show();
    QApplication::processEvents();
    EXPECT_TRUE(Area.contains(dialog->frameGeometry())) << dialog->frameGeometry().y();
    dialog->close();
}

TEST_F(WindowPlacementShown, ADialogTallerThanTheAreaIsMadeSmaller)
{
    QDialog *dialog = Dialog(&Owner, {300, Area.height() + 200});
    dialog->show();
    QApplication::processEvents();
    EXPECT_TRUE(Area.contains(dialog->frameGeometry())) << dialog->frameGeometry().height();
    dialog->close();
}

TEST_F(WindowPlacementShown, AWindowWithoutOwnerOpensAtTheCentreOrInsideFromWhereItWasPut)
{
    QWidget free;
    free.resize(200, 100);
    free.show();
    QApplication::processEvents();
    EXPECT_EQ(free.frameGeometry().center(), Area.center());
    free.hide();

    // A position of its own (a restored window) is kept while it is inside, else moved in.
    free.setGeometry(Area.x() + 10, Area.y() + 20, 200, 100);
    free.show();
    QApplication::processEvents();
    EXPECT_EQ(free.geometry(), QRect(Area.x() + 10, Area.y() + 20, 200, 100));
    free.hide();
    free.setGeometry(Area.right() - 50, Area.bottom() - 30, 200, 100);
    free.show();
    QApplication::processEvents();
    EXPECT_TRUE(Area.contains(free.frameGeometry())) << free.frameGeometry().x() << "," << free.frameGeometry().y();
}

// Which windows are placed as they are shown: the framed ones. Every other kind (a tray icon's own
// window is frameless and unmanaged) keeps the geometry it was given, even over the area's edge.
struct TKindCase
{
    const char *Name;
    Qt::WindowFlags Flags;
    bool Placed;
};
void PrintTo(const TKindCase &c, std::ostream *os)
{
    *os << c.Name;
}

const TKindCase kKinds[] = {
    {"Window", Qt::Window, true},
    {"Dialog", Qt::Dialog, true},
    {"ToolWindow", Qt::Tool, true},
    {"DialogWithoutHelpButton", Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint, true},
    {"TrayIconWindow", Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint, false},
    {"FramelessWindow", Qt::Window | Qt::FramelessWindowHint, false},
    {"FramelessDialog", Qt::Dialog | Qt::FramelessWindowHint, false},
    {"FramelessToolWindow", Qt::Tool | Qt::FramelessWindowHint, false},
    {"UnmanagedWindow", Qt::Window | Qt::BypassWindowManagerHint, false},
    {"Popup", Qt::Popup, false},
    {"ToolTip", Qt::ToolTip, false},
    {"SplashScreen", Qt::SplashScreen, false},
};

class WindowPlacementKinds : public testing::TestWithParam<TKindCase>
{
protected:
    static void SetUpTestSuite() { WindowPlacement::Install(*qApp); }
};

TEST_P(WindowPlacementKinds, OnlyFramedWindowsArePlaced)
{
    const TKindCase &c = GetParam();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Half over the bottom right corner of the area, where a tray sits.
    const QRect given(area.right() - 10, area.bottom() - 10, 22, 22);
    // Never moved: the geometry of a new window.
    QWidget fresh(nullptr, c.Flags);
    fresh.resize(22, 22);
    const QRect freshGiven = fresh.geometry();
    QWidget moved(nullptr, c.Flags);
    moved.setGeometry(given);
    fresh.show();
    moved.show();
    QApplication::processEvents();
    if (c.Placed) {
        EXPECT_EQ(fresh.frameGeometry().center(), area.center());
        EXPECT_TRUE(area.contains(moved.frameGeometry()))
            << moved.frameGeometry().x() << "," << moved.frameGeometry().y();
    } else {
        EXPECT_EQ(moved.geometry(), given) << moved.x() << "," << moved.y();
        // Not centred: only the test platform's own frame (2 px) may lie between it and the corner.
        EXPECT_EQ(fresh.size(), freshGiven.size());
        EXPECT_LE((fresh.pos() - freshGiven.topLeft()).manhattanLength(), 4)
            << fresh.pos().x() << "," << fresh.pos().y();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowPlacementKinds, testing::ValuesIn(kKinds),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
