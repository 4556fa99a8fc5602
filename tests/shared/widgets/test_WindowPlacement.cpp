#include "shared/widgets/WindowPlacement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <ostream>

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

} // namespace
