/*
 * Checks that the exception types keep their message and can be caught through their base, and
 * that Sys turns any thrown value, its own or foreign, into display text.
 */
#include "shared/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(Exceptions, CarryTheirMessageAndDeriveFromTheirBase)
{
    try {
        throw EFOpenError(QStringLiteral("ファイルを開けません"));
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ファイルを開けません"));
        // what() returns the message as the same bytes as the UTF-8 literal.
        EXPECT_STREQ(e.what(), "ファイルを開けません");
    }
    EXPECT_THROW(Sys::ThrowListIndexError(3), EListError);
}

TEST(Exceptions, TextOfOwnForeignAndUnknownExceptions)
{
    // CurrentExceptionText is called inside catch(...), while the exception is still current.
    const auto current = [](auto &&thrower) {
        try {
            thrower();
        } catch (...) {
            return Sys::CurrentExceptionText();
        }
        return QString();
    };
    EXPECT_EQ(Sys::ExceptionText(EConvertError(QStringLiteral("変換できません"))), QStringLiteral("変換できません"));
    // A library's message in UTF-8 keeps its non-ASCII text whatever the locale.
    EXPECT_EQ(Sys::ExceptionText(std::runtime_error("接続できません")), QStringLiteral("接続できません"));
    EXPECT_EQ(current([] { throw EListError(QStringLiteral("範囲外")); }), QStringLiteral("範囲外"));
    EXPECT_EQ(current([] { throw std::runtime_error("plain"); }), QStringLiteral("plain"));
    // A thrown int carries no text, so the fixed fallback message comes back.
    EXPECT_EQ(current([] { throw 42; }), QStringLiteral("不明なエラーが発生しました。"));
}
