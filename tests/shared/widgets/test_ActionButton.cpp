#include "shared/widgets/ActionButton.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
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
    EXPECT_TRUE(window.Action->shortcuts().isEmpty());
}

// The action's own key stays beside the access key, also when the caption changes.
TEST(ActionButton, TheActionKeepsItsOwnKey)
{
    TWindow window(QStringLiteral("開始(&W)"));
    window.Action->setShortcut(QKeySequence(Qt::Key_F2));
    EXPECT_EQ(window.Action->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::Key_F2), QKeySequence(Qt::ALT | Qt::Key_W)}));
    window.Action->setText(QStringLiteral("停止(&V)"));
    EXPECT_EQ(window.Action->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::Key_F2), QKeySequence(Qt::ALT | Qt::Key_V)}));
    window.Action->setText(QStringLiteral("停止"));
    EXPECT_EQ(window.Action->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_F2)});
    window.Press(Qt::Key_V);
    EXPECT_EQ(window.Runs, 0);
    QTest::keyClick(window.Edit, Qt::Key_F2);
    EXPECT_EQ(window.Runs, 1);
}

// A button of a tool bar too narrow for it goes to the bar's overflow: its key still runs the
// command while the bar is shown, and no longer once the bar is hidden.
TEST(ActionButton, TheKeyAnswersFromAToolBarsOverflowWhileTheBarIsShown)
{
    QDialog window;
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new QToolBar(&window);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(edit);
    int runs = 0;
    QAction *last = nullptr;
    for (const char *caption : {"すべてアップロード", "アップロード", "ページ作成", "削除(&D)"}) {
        last = bar->addAction(QString::fromUtf8(caption));
        ActionButton::SetAction(qobject_cast<QToolButton *>(bar->widgetForAction(last)), last);
    }
    QObject::connect(last, &QAction::triggered, [&runs] { ++runs; });
    window.setFixedWidth(120);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_FALSE(bar->widgetForAction(last)->isVisible()) << "the button is not in the overflow";

    QTest::keyClick(edit, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(runs, 1);
    bar->hide();
    QTest::keyClick(edit, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(runs, 1);
}

// The action's key belongs to its menu item; the button shows an icon text without it.
TEST(ActionButton, AKeyTheButtonDoesNotShowIsNotItsOwn)
{
    TWindow window(QStringLiteral("検索(&S)"));
    window.Action->setIconText(QStringLiteral("検索"));
    EXPECT_EQ(window.Button->text(), QStringLiteral("検索"));
    EXPECT_TRUE(window.Button->shortcut().isEmpty());
    EXPECT_TRUE(window.Action->shortcuts().isEmpty());
    window.Press(Qt::Key_S);
    EXPECT_EQ(window.Runs, 0);
}

} // namespace
