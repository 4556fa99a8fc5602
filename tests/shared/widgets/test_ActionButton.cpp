#include "shared/widgets/ActionButton.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An active window with an edit that has the focus and a tool button running an action.
struct TWindow
{
    TWindow(const QString &Caption)
    {
        auto *layout = new QVBoxLayout(&Window);
        Edit = new QLineEdit(&Window);
        layout->addWidget(Edit);
        Action = new QAction(Caption, &Window);
        QObject::connect(Action, &QAction::triggered, [this] { ++Runs; });
        Button = new QToolButton(&Window);
        layout->addWidget(Button);
        ActionButton::SetAction(Button, Action);
        Window.show();
        QApplication::setActiveWindow(&Window);
        Edit->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    void Press(Qt::Key Key)
    {
        QTest::keyClick(Edit, Key, Qt::AltModifier);
        // The button answers its key by an animated click.
        QTest::qWait(300);
    }

    QDialog Window;
    QLineEdit *Edit;
    QAction *Action;
    QToolButton *Button;
    int Runs = 0;
};

TEST(ActionButton, TheKeyItShowsRunsTheAction)
{
    TWindow window(QStringLiteral("追加(&I)"));
    EXPECT_EQ(window.Button->text(), QStringLiteral("追加(I)"));
    window.Press(Qt::Key_I);
    EXPECT_EQ(window.Runs, 1);
    window.Press(Qt::Key_U);
    EXPECT_EQ(window.Runs, 1);
}

TEST(ActionButton, ADisabledActionIsNotRunByItsKey)
{
    TWindow window(QStringLiteral("削除(&D)"));
    window.Action->setEnabled(false);
    window.Press(Qt::Key_D);
    EXPECT_EQ(window.Runs, 0);
    window.Action->setEnabled(true);
    window.Press(Qt::Key_D);
    EXPECT_EQ(window.Runs, 1);
}

TEST(ActionButton, ANewCaptionBringsItsOwnKey)
{
    TWindow window(QStringLiteral("追加(&I)"));
    window.Action->setText(QStringLiteral("修正(&U)"));
    EXPECT_EQ(window.Button->text(), QStringLiteral("修正(U)"));
    window.Press(Qt::Key_I);
    EXPECT_EQ(window.Runs, 0);
    window.Press(Qt::Key_U);
    EXPECT_EQ(window.Runs, 1);
}

TEST(ActionButton, ACaptionWithoutAKeyTakesNone)
{
    TWindow window(QStringLiteral("停止"));
    EXPECT_TRUE(window.Button->shortcut().isEmpty());
}

// The action's key belongs to its menu item; the button shows an icon text without it.
TEST(ActionButton, AKeyTheButtonDoesNotShowIsNotItsOwn)
{
    TWindow window(QStringLiteral("検索(&S)"));
    window.Action->setIconText(QStringLiteral("検索"));
    EXPECT_EQ(window.Button->text(), QStringLiteral("検索"));
    EXPECT_TRUE(window.Button->shortcut().isEmpty());
    window.Press(Qt::Key_S);
    EXPECT_EQ(window.Runs, 0);
}

} // namespace
