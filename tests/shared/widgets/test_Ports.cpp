/*
 * Tests the Ports layer. Fake message and desktop ports take the place of the Qt ones while they
 * exist. ShowException, Guarded and GuardedSlot report whatever ends a function as one error
 * message. ShowHelp of an unknown program opens nothing. With the real Qt message port, the tests
 * also check where message boxes open and which answer Enter gives. The QtMessageBoxes fixture
 * puts a modal dialog above a large owner window, and WithBox registers the box handler before
 * asking. One table of default-button cases drives both the Qt and the fake and console tests.
 */
#include "shared/Exceptions.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/WindowPlacement.h"
#include "tests/common/FakePorts.h"
#include "tests/common/WhenModal.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

TEST(Ports, FakesReplaceTheQtPortsWhileTheyLive)
{
    Ports::IMessagePort *qtPort = &Ports::Messages();
    {
        TestPorts::TFakeMessages messages;
        // Queued answers: the first Confirm gets No; once the queue is used up the next Confirm
        // gets Yes.
        messages.Answers = {Ports::TMsgResult::No};
        EXPECT_EQ(&Ports::Messages(), &messages);
        Ports::Messages().Warning(nullptr, QStringLiteral("警告"));
        EXPECT_EQ(Ports::Messages().Confirm(nullptr, QStringLiteral("よろしいですか？"), true), Ports::TMsgResult::No);
        EXPECT_EQ(Ports::Messages().Confirm(nullptr, QStringLiteral("もう一度"), false), Ports::TMsgResult::Yes);
        // Three entries: the warning plus both confirms, in call order.
        ASSERT_EQ(messages.Messages.size(), 3u);
        EXPECT_EQ(messages.Messages[0].Kind, QStringLiteral("warning"));
        EXPECT_EQ(messages.Messages[1].Text, QStringLiteral("よろしいですか？"));
    }
    // Once the fake is destroyed, the Qt port is answered again.
    EXPECT_EQ(&Ports::Messages(), qtPort);
}

TEST(Ports, ShowExceptionShowsTheJapaneseMessageOfOurOwnExceptions)
{
    TestPorts::TFakeMessages messages;
    // The exception's own Japanese text is shown; for a std::runtime_error its what() text is
    // shown.
    Ports::ShowException(nullptr, EFOpenError(QStringLiteral("ファイルを開けません。")));
    Ports::ShowException(nullptr, std::runtime_error("plain"));
    EXPECT_EQ(messages.Texts(), (QStringList{QStringLiteral("ファイルを開けません。"), QStringLiteral("plain")}));
    EXPECT_EQ(messages.Messages[0].Kind, QStringLiteral("error"));
}

// The slot guard: whatever ends the function is shown as one error box and goes no further.
TEST(Ports, GuardedShowsWhatEndsTheSlotAndStopsIt)
{
    TestPorts::TFakeMessages messages;
    const std::vector<std::function<void()>> throwers{
        [] { throw EFOpenError(QStringLiteral("ファイルを開けません。")); },
        [] { throw std::runtime_error("plain"); },
        [] { throw 42; },
        [] {},
    };
    for (const auto &thrower : throwers)
        EXPECT_NO_THROW(Ports::Guarded(nullptr, thrower));
    int runs = 0;
    // The wrapped slot is a callable that is run later; here it is called directly.
    const auto slot = Ports::GuardedSlot(nullptr, [&runs] {
        ++runs;
        throw std::runtime_error("slot");
    });
    EXPECT_NO_THROW(slot());
    // The body ran once and its exception went no further than the error box.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(messages.Texts(), (QStringList{QStringLiteral("ファイルを開けません。"), QStringLiteral("plain"),
                                             QStringLiteral("不明なエラーが発生しました。"), QStringLiteral("slot")}));
    for (const TestPorts::TMessage &m : messages.Messages)
        EXPECT_EQ(m.Kind, QStringLiteral("error"));
}

TEST(Ports, HelpOfAMissingPageOpensNothing)
{
    TestPorts::TFakeDesktop desktop;
    // A program with no help page leaves the fake desktop's Opened list empty.
    Ports::ShowHelp(QStringLiteral("no-such-program"), 1);
    EXPECT_TRUE(desktop.Opened.isEmpty());
}

// ---- the Qt message port: where its boxes open and what Enter picks

namespace {

// A long text is wrapped as the box is shown, so the box ends narrower than it first measured.
QString LongText()
{
    return QStringLiteral("メールサーバーに接続できませんでした。(Failed to connect to 127.0.0.1 port 1 after 1 ms: "
                          "Couldn't connect to server) ")
        .repeated(2);
}

class QtMessageBoxes : public testing::Test
{
protected:
    // Installed once for the suite on the application object, so every box in these tests is
    // placed by it.
    static void SetUpTestSuite() { WindowPlacement::Install(*qApp); }
    void SetUp() override
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The owner fills the screen's available area, less 20 px on each side.
        Owner.setGeometry(area.adjusted(20, 20, -20, -20));
        Owner.show();
        // A window of a run, open modally above the owner and moved off the owner's centre.
        Asking = new QDialog(&Owner);
        Asking->resize(300, 150);
        // open() shows the dialog modally without blocking, so the fixture can go on to move it.
        Asking->open();
        // Moved near the top right, away from the owner's centre, so a box centred on the owner
        // would be caught.
        Asking->move(area.right() - 360, area.top() + 60);
        // Lets the show and the move take effect before a box is asked for.
        QApplication::processEvents();
    }
    void TearDown() override { delete Asking; }

    // Runs Ask with the Qt port; Act sees the box and closes it. The box's frame and parent, seen
    // once the box was shown and sized.
    void WithBox(const std::function<void()> &Ask, const std::function<void(QMessageBox &)> &Act)
    {
        // Registered before Ask runs, because Ask does not return until the box is closed; the
        // frame is read as the box is handed over, after it has been shown and sized.
        TestWidgets::WhenModal<QMessageBox>([&](QMessageBox &box) {
            BoxFrame = box.frameGeometry();
            BoxParent = box.parentWidget();
            Act(box);
        });
        Ask();
    }

    QWidget Owner;
    QDialog *Asking = nullptr;
    QRect BoxFrame;
    QWidget *BoxParent = nullptr;
};

TEST_F(QtMessageBoxes, OpenCentredAtTheirOwnSizeOnTheWindowThatAsks)
{
    // Asked with the owner (as a run's window reports through its owner), or with the window itself.
    for (QWidget *parent : {static_cast<QWidget *>(&Owner), static_cast<QWidget *>(Asking)}) {
        WithBox([&] { Ports::Messages().Warning(parent, LongText()); }, [](QMessageBox &box) { box.accept(); });
        // Even when the owner is passed, the box's parent is the modal dialog above it.
        EXPECT_EQ(BoxParent, Asking);
        // The box's centre lies within 2 px (Manhattan distance) of the asking dialog's centre.
        EXPECT_LE((BoxFrame.center() - Asking->frameGeometry().center()).manhattanLength(), 2)
            << "box at " << BoxFrame.x() << "," << BoxFrame.y() << " " << BoxFrame.width() << "x" << BoxFrame.height();
        // However the long text was wrapped, the whole box stays on the owner's screen.
        EXPECT_TRUE(Owner.screen()->availableGeometry().contains(BoxFrame));
    }
}

struct TDefaultCase
{
    const char *Name;
    bool WithCancel;
    // The button asked for as default; none for a plain Confirm.
    std::optional<Ports::TMsgResult> DefaultButton;
    // The answer expected when Enter is pressed in the box.
    Ports::TMsgResult Enter;
};
void PrintTo(const TDefaultCase &c, std::ostream *os)
{
    *os << c.Name;
}

Ports::TMsgResult AskCase(Ports::IMessagePort &Port, QWidget *Parent, const TDefaultCase &Case)
{
    const QString text = QStringLiteral("order.htmlは既に存在します。\n上書きしますか？");
    // A requested default picks Question; without one, Confirm is used.
    return Case.DefaultButton ? Port.Question(Parent, text, Case.WithCancel, *Case.DefaultButton)
                              : Port.Confirm(Parent, text, Case.WithCancel);
}

// Enter gives the requested default only if that button is shown; otherwise it gives No, or Cancel
// when Cancel is shown. For example, a Cancel requested without a Cancel button gives No, and an
// Ok requested with Cancel shown gives Cancel.
const auto DefaultCases = testing::Values(
    TDefaultCase{"YesNo", false, std::nullopt, Ports::TMsgResult::No},
    TDefaultCase{"YesNoCancel", true, std::nullopt, Ports::TMsgResult::Cancel},
    TDefaultCase{"YesNoCancelYesByDefault", true, Ports::TMsgResult::Yes, Ports::TMsgResult::Yes},
    TDefaultCase{"YesNoYesByDefault", false, Ports::TMsgResult::Yes, Ports::TMsgResult::Yes},
    TDefaultCase{"YesNoCancelNoByDefault", true, Ports::TMsgResult::No, Ports::TMsgResult::No},
    TDefaultCase{"YesNoWithCancelAskedFor", false, Ports::TMsgResult::Cancel, Ports::TMsgResult::No},
    TDefaultCase{"YesNoCancelWithOkAskedFor", true, Ports::TMsgResult::Ok, Ports::TMsgResult::Cancel});
const auto DefaultCaseName = [](const testing::TestParamInfo<TDefaultCase> &info) {
    return std::string(info.param.Name);
};

class QtQuestionDefaults : public QtMessageBoxes, public testing::WithParamInterface<TDefaultCase>
{};

TEST_P(QtQuestionDefaults, EnterPicksTheDefaultButton)
{
    // Starts at Ok, which no case expects, so a box that was never answered fails the check.
    Ports::TMsgResult answer = Ports::TMsgResult::Ok;
    WithBox([&] { answer = AskCase(Ports::Messages(), Asking, GetParam()); },
            [](QMessageBox &box) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                // Return is sent straight to the box, as the Enter key.
                QApplication::sendEvent(&box, &enter);
            });
    EXPECT_EQ(answer, GetParam().Enter);
}

INSTANTIATE_TEST_SUITE_P(Questions, QtQuestionDefaults, DefaultCases, DefaultCaseName);

// The fake records the button Enter would press in the Qt box; the console port never goes ahead.
class FakeQuestionDefaults : public testing::TestWithParam<TDefaultCase>
{};

TEST_P(FakeQuestionDefaults, RecordTheButtonEnterPresses)
{
    TestPorts::TFakeMessages messages;
    // The answer returned is not checked here; only the recorded default button is.
    messages.DefaultAnswer = Ports::TMsgResult::No;
    AskCase(messages, nullptr, GetParam());
    ASSERT_EQ(messages.Messages.size(), 1u);
    EXPECT_EQ(messages.Messages[0].Kind, QStringLiteral("confirm"));
    // The fake records the same button that Enter presses in the Qt box, from the same rules.
    EXPECT_EQ(messages.Messages[0].DefaultButton, GetParam().Enter);
    Ports::TConsoleMessages console;
    // Captures the console port's text written to standard error and discards it.
    testing::internal::CaptureStderr();
    const Ports::TMsgResult consoleAnswer = AskCase(console, nullptr, GetParam());
    testing::internal::GetCapturedStderr();
    // The console port always gives the not-going-ahead answer for the buttons shown, whatever
    // default was asked for.
    EXPECT_EQ(consoleAnswer, Ports::IMessagePort::NotGoingAhead(GetParam().WithCancel));
}

INSTANTIATE_TEST_SUITE_P(Questions, FakeQuestionDefaults, DefaultCases, DefaultCaseName);

} // namespace
