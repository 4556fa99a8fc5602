#include "shared/Exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, CarryTheirMessageAndDeriveFromTheirBase)
{
    try {
        throw EFOpenError(QStringLiteral("ファイルを開けません"));
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ファイルを開けません"));
        EXPECT_STREQ(e.what(), "ファイルを開けません");
    }
    EXPECT_THROW(Sys::ThrowListIndexError(3), EListError);
}
