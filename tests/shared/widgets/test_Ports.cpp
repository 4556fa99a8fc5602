#include "shared/Exceptions.h"
#include "shared/widgets/Ports.h"
#include "tests/common/FakePorts.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

TEST(Ports, FakesReplaceTheQtPortsWhileTheyLive)
{
    Ports::IMessagePort *qtPort = &Ports::Messages();
    {
        TestPorts::TFakeMessages messages;
        messages.Answers = {Ports::TMsgResult::No};
        EXPECT_EQ(&Ports::Messages(), &messages);
        Ports::Messages().Warning(nullptr, QStringLiteral("警告"));
        EXPECT_EQ(Ports::Messages().Confirm(nullptr, QStringLiteral("よろしいですか？"), true), Ports::TMsgResult::No);
        EXPECT_EQ(Ports::Messages().Confirm(nullptr, QStringLiteral("もう一度"), false), Ports::TMsgResult::Yes);
        ASSERT_EQ(messages.Messages.size(), 3u);
        EXPECT_EQ(messages.Messages[0].Kind, QStringLiteral("warning"));
        EXPECT_EQ(messages.Messages[1].Text, QStringLiteral("よろしいですか？"));
    }
    EXPECT_EQ(&Ports::Messages(), qtPort);
}

TEST(Ports, ShowExceptionShowsTheJapaneseMessageOfOurOwnExceptions)
{
    TestPorts::TFakeMessages messages;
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
    const auto slot = Ports::GuardedSlot(nullptr, [&runs] {
        ++runs;
        throw std::runtime_error("slot");
    });
    EXPECT_NO_THROW(slot());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(messages.Texts(), (QStringList{QStringLiteral("ファイルを開けません。"), QStringLiteral("plain"),
                                             QStringLiteral("不明なエラーが発生しました。"), QStringLiteral("slot")}));
    for (const TestPorts::TMessage &m : messages.Messages)
        EXPECT_EQ(m.Kind, QStringLiteral("error"));
}

TEST(Ports, HelpOfAMissingPageOpensNothing)
{
    TestPorts::TFakeDesktop desktop;
    Ports::ShowHelp(QStringLiteral("no-such-program"), 1);
    EXPECT_TRUE(desktop.Opened.isEmpty());
}
