/*
 * Exercises the process and text helpers. ExecAndWait returns the child's exit code, or -1 when
 * nothing can be started, and hands its arguments to the program without a shell. Convert maps
 * width and kana by LCMAP flags, and ParseCommandLine splits text with quoting and backslash
 * escapes. The error helpers turn errno values into message text and append it to a message only
 * when a reason exists.
 */
#include "shared/UtilityWindows.h"
#include "shared/ShellUtility.h"

#include "shared/Exceptions.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>

using Utility::Windows::TCreateProcess;

TEST(ExecAndWait, ExitCodesAndMissingProgram)
{
    // The shell's exit status of 7 comes back unchanged as the return value.
    EXPECT_EQ(TCreateProcess::ExecAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")}), 7);
    EXPECT_EQ(TCreateProcess::ExecAndWait(QStringLiteral("/bin/true"), {}), 0);
    // A missing program and an empty path both give -1, not an exception.
    EXPECT_EQ(TCreateProcess::ExecAndWait(QStringLiteral("/no/such/program-here"), {}), -1);
    EXPECT_EQ(TCreateProcess::ExecAndWait(QString(), {}), -1);
}

TEST(ExecAndWait, ArgumentsAreNotReadByAShell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("marker"));
    // The whole text is one argument of echo: the command behind ";" must not run.
    EXPECT_EQ(TCreateProcess::ExecAndWait(QStringLiteral("/bin/echo"), {QStringLiteral("x; touch ") + marker}), 0);
    // The marker would exist only if a shell had read the text, so its absence shows echo got one
    // literal argument.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(StringUtilityConvert, MapsWidthAndKana)
{
    using namespace MECSUtils;
    EXPECT_EQ(Utility::Windows::TStringUtility::Convert(QStringLiteral("ABC123"), LCMAP_FULLWIDTH),
              QStringLiteral("ＡＢＣ１２３"));
    EXPECT_EQ(StringUtility::TUtility::Convert(QStringLiteral("ＡＢＣ"), LCMAP_HALFWIDTH), QStringLiteral("ABC"));
    EXPECT_EQ(StringUtility::TUtility::Convert(QStringLiteral("あいう"), LCMAP_KATAKANA), QStringLiteral("アイウ"));
    // Contradicting flags leave the text alone.
    EXPECT_EQ(StringUtility::TUtility::Convert(QStringLiteral("abc"), LCMAP_HALFWIDTH | LCMAP_FULLWIDTH),
              QStringLiteral("abc"));
}

TEST(ShellHelpers, ParseCommandLine)
{
    using StringUtility::TUtility::ParseCommandLine;
    EXPECT_TRUE(ParseCommandLine(QString()).isEmpty());
    // Runs of spaces separate arguments. Double and single quotes keep their spaces, a backslash
    // escapes a space, and \" inside double quotes yields a literal quote, giving six arguments.
    EXPECT_EQ(ParseCommandLine(QStringLiteral("  prog -a  \"/path/with space/p.QLM\" 'x y' a\\ b \"q\\\"t\"")),
              (QStringList{QStringLiteral("prog"), QStringLiteral("-a"), QStringLiteral("/path/with space/p.QLM"),
                           QStringLiteral("x y"), QStringLiteral("a b"), QStringLiteral("q\"t")}));
    // An empty quoted pair yields one empty argument, not an empty list.
    EXPECT_EQ(ParseCommandLine(QStringLiteral("\"\"")), QStringList{QString()});
    // An unclosed quote throws EArgumentException instead of taking the rest of the line.
    EXPECT_THROW(ParseCommandLine(QStringLiteral("prog \"open")), EArgumentException);
}

TEST(ShellHelpers, ErrorMessages)
{
    using namespace StringUtility::TUtility;
    EXPECT_FALSE(GetErrorMessage(ENOENT).isEmpty());
    EXPECT_EQ(GetErrorMessage(ENOENT), GetErrorMessage(ENOENT).trimmed());
    // An errno with no known text gives an empty string, which WithSystemReason below treats as no
    // reason.
    EXPECT_EQ(GetErrorMessage(999999), QString());
    // GetLastErrorMessage reads errno when it is called, so errno is set just before it.
    errno = EACCES;
    EXPECT_EQ(GetLastErrorMessage(), GetErrorMessage(EACCES));
    // A failure's reason follows its message directly; no reason, no addition.
    ASSERT_FALSE(GetErrorMessage(EIO).isEmpty());
    EXPECT_EQ(WithSystemReason(QStringLiteral("保存できません。"), EIO), QStringLiteral("保存できません。") + GetErrorMessage(EIO));
    EXPECT_EQ(WithSystemReason(QStringLiteral("保存できません。"), 0), QStringLiteral("保存できません。"));
    EXPECT_EQ(WithSystemReason(QStringLiteral("保存できません。"), 999999), QStringLiteral("保存できません。"));
    EXPECT_FALSE(IsWOW64()); // a 64-bit build
}
