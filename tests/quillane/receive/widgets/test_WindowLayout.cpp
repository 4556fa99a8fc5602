// The receive folder's own windows at their default size: texts fit, the window fits a small
// screen, and help opens a page that says something. (The rule editor and the account list are
// looked at inside the mail settings dialog, where they are shown.)

#include "quillane/receive/widgets/FormConfigPop3Config.h"
#include "quillane/receive/widgets/FormEmlReceive.h"
#include "tests/common/LayoutCheck.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

TPop3Config Account()
{
    return TPop3Config(QStringLiteral("楽天市場受注用アカウント"), QStringLiteral("pop.mail.example.co.jp"),
                       QStringLiteral("order@example.co.jp"), QStringLiteral("pw"), 995, true, true, false);
}

TEST(ReceiveWindowLayout, AccountDialogShowsEveryText)
{
    LayoutCheck::UseTestFont();
    TFormConfigPop3Config form;
    form.SetPop3Config(Account());
    EXPECT_EQ(LayoutCheck::Problems(form), QStringList());
    // Its help is on F1 (the dialog has no help button).
    TestPorts::TFakeDesktop desktop;
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&form, &f1);
    ASSERT_EQ(desktop.Opened.size(), 1);
    EXPECT_EQ(LayoutCheck::HelpPageProblems(desktop.Opened.front()), QStringList());
}

TEST(ReceiveWindowLayout, ReceiveWindowShowsEveryText)
{
    LayoutCheck::UseTestFont();
    MailReceiver::TUidl uidl;
    TFormEmlReceive form(nullptr, false, true, {}, &uidl, {Account()});
    EXPECT_EQ(LayoutCheck::Problems(form), QStringList());

    // The detailed log wraps long protocol lines, with or without blanks: nothing to scroll sideways.
    form.Log(QStringLiteral("メールサーバーに接続します。(order@example.co.jp@pop.mail.example.co.jp)"));
    form.Log(QStringLiteral("+OK Dovecot ready. <") + QString(120, u'x') + QStringLiteral("@mail.example.co.jp>"),
             true);
    form.PageControl1->setCurrentWidget(form.TabSheet2);
    QApplication::processEvents();
    EXPECT_EQ(form.MemoMailReceiveLog->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(form.MemoMailReceiveLog->horizontalScrollBar()->isVisible());
    EXPECT_EQ(form.MemoMailReceiveLog->toPlainText().count(u'\n'), 1) << "a wrapped line stays one line of the log";
}

} // namespace
