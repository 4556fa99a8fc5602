#include "shared/Ftp.h"

#include <gtest/gtest.h>

using FTP::TFtp;
using FTP::TFtpItemType;
using FTP::TFtpListItem;

namespace {

struct PathCase
{
    const char *Name;
    QString Path;
    QString Expected;
};

class GetParentPathTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(GetParentPathTest, GivesTheParent)
{
    EXPECT_EQ(TFtp::GetParentPath(GetParam().Path), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Ftp, GetParentPathTest,
                         ::testing::Values(PathCase{"TwoLevels", "/a/b", "/a"},
                                           PathCase{"TrailingSlash", "/a/b/", "/a"},
                                           PathCase{"ManyTrailingSlashes", "/a/b///", "/a"},
                                           PathCase{"OneLevel", "/a", "/"},
                                           PathCase{"Root", "/", "/"},
                                           PathCase{"Empty", "", "/"},
                                           PathCase{"RelativeName", "abc", "/"},
                                           PathCase{"RelativeTwoLevels", "x/y", "x"},
                                           PathCase{"DriveRoot", "C:/x", "C:/"},
                                           PathCase{"DoubleSlash", "/a//b", "/a//"},
                                           PathCase{"Deep", "/public_html/order/feed", "/public_html/order"}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(Ftp, FileNamePartIsTheTextAfterTheLastSeparator)
{
    EXPECT_EQ(TFtp::FullPathToFileName({"/home/u/order.html", "C:\\out\\order.rss", "c:name.txt", "plain",
                                        "/dir/", ""}),
              QStringList({"order.html", "order.rss", "name.txt", "plain", "", ""}));
    EXPECT_EQ(TFtp::ExtractFileName("a/b\\c:d"), "d");
}

TEST(Ftp, FileNamePartOfAPathWithAControlCharacterRaises)
{
    try {
        TFtp::FullPathToFileName({"/ok.html", QStringLiteral("/bad\nname.html")});
        FAIL() << "no exception";
    } catch (const EArgumentException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("パスに無効な文字が含まれています"));
    }
    EXPECT_THROW(TFtp::ExtractFileName(QString("a") + QChar(0) + "b"), EArgumentException);
}

struct NameCase
{
    const char *Name;
    QString Text;
    bool Remote;
    bool Local;
};

class SafeNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(SafeNameTest, IsCheckedForRemoteAndLocalUse)
{
    EXPECT_EQ(FTP::IsSafeRemoteName(GetParam().Text), GetParam().Remote);
    EXPECT_EQ(FTP::IsSafeLocalName(GetParam().Text), GetParam().Local);
}

INSTANTIATE_TEST_SUITE_P(Ftp, SafeNameTest,
                         ::testing::Values(NameCase{"Plain", "order.html", true, true},
                                           NameCase{"Japanese", QStringLiteral("注文.html"), true, true},
                                           NameCase{"DotsInside", "a..b.html", true, true},
                                           NameCase{"Empty", "", false, false},
                                           NameCase{"Dot", ".", false, false},
                                           NameCase{"DotDot", "..", false, false},
                                           NameCase{"Slash", "a/b", false, false},
                                           NameCase{"Absolute", "/etc/passwd", false, false},
                                           NameCase{"ParentPath", "../x", false, false},
                                           NameCase{"Backslash", "a\\b", true, false},
                                           NameCase{"Nul", QString("a") + QChar(0) + "b", false, false},
                                           NameCase{"LineFeed", "a\nDELE b", false, false},
                                           NameCase{"CarriageReturn", "a\rb", false, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

Sys::TDateTime Now()
{
    return Sys::TDateTime::EncodeDateTime(2026, 3, 10, 12, 0, 0);
}

TEST(FtpListing, ReadsUnixLines)
{
    const QByteArray listing = "total 12\r\n"
                               "drwxr-xr-x   2 owner group        4096 Mar 01 09:05 images\r\n"
                               "-rw-r--r--   1 owner group       12345 Feb 28 23:59 order.html\r\n"
                               "-rw-r--r--   1 owner group         700 Dec 24  2024 old file.txt\r\n"
                               "lrwxrwxrwx   1 owner group          11 Mar 02 10:00 link -> images\r\n"
                               "-rw-r--r--   1 1000        3000000000 Dec 30 08:00 nogroup.bin\r\n";
    const QList<TFtpListItem> items = FTP::ParseListing(listing, Now());
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].FileName, "images");
    EXPECT_EQ(items[0].ItemType, TFtpItemType::Directory);
    EXPECT_EQ(items[0].PermissionDisplay, "drwxr-xr-x");
    EXPECT_EQ(items[0].ModifiedDate, Sys::TDateTime::EncodeDateTime(2026, 3, 1, 9, 5, 0));
    EXPECT_EQ(items[1].FileName, "order.html");
    EXPECT_EQ(items[1].ItemType, TFtpItemType::File);
    EXPECT_EQ(items[1].Size, 12345);
    EXPECT_EQ(items[2].FileName, "old file.txt");
    EXPECT_EQ(items[2].ModifiedDate, Sys::TDateTime::EncodeDate(2024, 12, 24));
    EXPECT_EQ(items[3].FileName, "link");
    EXPECT_EQ(items[3].ItemType, TFtpItemType::Link);
    // No year and a date after today: last year.
    EXPECT_EQ(items[4].FileName, "nogroup.bin");
    EXPECT_EQ(items[4].Size, 3000000000LL);
    EXPECT_EQ(items[4].ModifiedDate, Sys::TDateTime::EncodeDateTime(2025, 12, 30, 8, 0, 0));
}

TEST(FtpListing, ReadsDosLinesAndSkipsOthers)
{
    const QByteArray listing = "03-01-26  09:05AM       <DIR>          images\r\n"
                               "02-28-2026  11:59PM                12345 order.html\r\n"
                               "12-24-99  12:10AM                    7 midnight.txt\r\n"
                               "not a listing line\r\n"
                               "\r\n";
    const QList<TFtpListItem> items = FTP::ParseListing(listing, Now());
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].FileName, "images");
    EXPECT_EQ(items[0].ItemType, TFtpItemType::Directory);
    EXPECT_EQ(items[0].ModifiedDate, Sys::TDateTime::EncodeDateTime(2026, 3, 1, 9, 5, 0));
    EXPECT_EQ(items[1].ItemType, TFtpItemType::File);
    EXPECT_EQ(items[1].Size, 12345);
    EXPECT_EQ(items[1].ModifiedDate, Sys::TDateTime::EncodeDateTime(2026, 2, 28, 23, 59, 0));
    EXPECT_EQ(items[2].ModifiedDate, Sys::TDateTime::EncodeDateTime(1999, 12, 24, 0, 10, 0));
}

TEST(FtpListing, KeepsUtf8NamesAndBlanksInside)
{
    const QByteArray listing = QStringLiteral("-rw-r--r--   1 o g  5 Mar 01 09:05 注文 一覧.html\n").toUtf8();
    const QList<TFtpListItem> items = FTP::ParseListing(listing, Now());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].FileName, QStringLiteral("注文 一覧.html"));
}

} // namespace
