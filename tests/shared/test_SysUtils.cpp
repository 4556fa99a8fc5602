#include "shared/Exceptions.h"
#include "shared/SysUtils.h"

#include <gtest/gtest.h>

namespace {

struct IntCase
{
    QString Text;
    int Expected; // -999 stands for "refused"
};

TEST(SysUtils, StrToIntDef)
{
    const IntCase cases[] = {
        {"0", 0},          {"42", 42},           {"-17", -17},       {"+5", 5},
        {"  12", 12},      {"12 ", -999},        {"", -999},         {"-", -999},
        {"1,000", -999},   {"12a", -999},        {"$1F", 31},        {"0x10", 16},
        {"2147483647", 2147483647},              {"2147483648", -999},
        {"-2147483648", std::numeric_limits<int>::min()},            {"１２", -999},
        {"3.5", -999},
    };
    for (const IntCase &c : cases)
        EXPECT_EQ(Sys::StrToIntDef(c.Text, -999), c.Expected) << c.Text.toStdString();
    EXPECT_THROW(Sys::StrToInt("abc"), EConvertError);
    EXPECT_EQ(Sys::StrToInt("-3"), -3);
}

TEST(SysUtils, TrimRemovesControlCodesAndBlanksButKeepsIdeographicSpace)
{
    EXPECT_EQ(Sys::Trim(QString("\t \r\n abc \x01")), "abc");
    EXPECT_EQ(Sys::Trim(QStringLiteral("　注文　")), QStringLiteral("　注文　"));
    EXPECT_EQ(Sys::TrimLeft("  a "), "a ");
    EXPECT_EQ(Sys::TrimRight("  a "), "  a");
    EXPECT_EQ(Sys::Trim(QByteArray("\r\n x \t")), QByteArray("x"));
}

TEST(SysUtils, CaseMappingKeepsLength)
{
    const QString mixed = QStringLiteral("subject:ÄßéΣ注文");
    EXPECT_EQ(Sys::AnsiUpperCase(mixed).size(), mixed.size());
    EXPECT_EQ(Sys::AnsiUpperCase("subject:"), "SUBJECT:");
    EXPECT_TRUE(Sys::SameText(QStringLiteral("Ärger"), QStringLiteral("äRGER")));
    EXPECT_FALSE(Sys::SameText("abc", "abcd"));
    EXPECT_LT(Sys::CompareText("abc", "ABD"), 0);
}

} // namespace
