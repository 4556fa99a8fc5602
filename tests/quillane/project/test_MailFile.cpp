// A mail file kept for a later step is told from a file saved later under its name by what never
// moves while it is the same file; a look that fails is told, never taken as "gone".

#include "quillane/project/MailFile.h"

#include "tests/common/TestFiles.h"
#include "tests/quillane/project/MailFileTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using MailFile::TStanding;
using MailFileTest::TTimes;

namespace {

// Turns a path into the local file system's byte form for the POSIX calls below.
QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

struct TChangeCase
{
    // Test name suffix, and what PrintTo shows.
    std::string Name;
    // What happens to the file at Mail (in the folder Folder of the temporary folder Dir).
    std::function<void(const QString &Dir, const QString &Folder, const QString &Mail)> Change;
    // Standing Look must report when birth times are in use; the next field holds the standing
    // when only modification time and size are used.
    TStanding WithBirthTime;
    TStanding WithoutBirthTime;
};

void PrintTo(const TChangeCase &c, std::ostream *os)
{
    *os << c.Name;
}

std::vector<TChangeCase> ChangeCases()
{
    const TStanding same = TStanding::Same;
    const TStanding gone = TStanding::Gone;
    // Mode, owner, link, rename and attribute changes leave the same file in place, so Look says
    // Same for them in both modes.
    return {
        {"Untouched", [](const QString &, const QString &, const QString &) {}, same, same},
        {"ModeSetAgain",
         [](const QString &, const QString &, const QString &mail) {
             struct stat info
             {};
             ASSERT_EQ(::stat(Native(mail).constData(), &info), 0);
             // Masking with 07777 keeps only the permission bits, so the mode is set to what it
             // already was.
             ASSERT_EQ(::chmod(Native(mail).constData(), info.st_mode & 07777), 0);
         },
         same, same},
        {"ModeChanged",
         [](const QString &, const QString &, const QString &mail) {
             // Read-only for the owner: a real mode change still leaves the same file.
             ASSERT_EQ(::chmod(Native(mail).constData(), 0400), 0);
         },
         same, same},
        {"OwnerSetAgain",
         [](const QString &, const QString &, const QString &mail) {
             // Ownership is set to the ids it already has.
             ASSERT_EQ(::chown(Native(mail).constData(), ::getuid(), ::getgid()), 0) << std::strerror(errno);
         },
         same, same},
        {"HardLinkMadeAndDropped",
         [](const QString &dir, const QString &, const QString &mail) {
             const QByteArray link = Native(dir + QStringLiteral("/backup.eml"));
             // The link count rises to two and falls back to one, while the file stays the same.
             ASSERT_EQ(::link(Native(mail).constData(), link.constData()), 0) << std::strerror(errno);
             ASSERT_EQ(::unlink(link.constData()), 0);
         },
         same, same},
        {"RenamedAwayAndBack",
         [](const QString &dir, const QString &, const QString &mail) {
             const QByteArray away = Native(dir + QStringLiteral("/away.eml"));
             ASSERT_EQ(std::rename(Native(mail).constData(), away.constData()), 0);
             // Moved out and back, the name points again at the same file.
             ASSERT_EQ(std::rename(away.constData(), Native(mail).constData()), 0);
         },
         same, same},
        {"ExtendedAttributeSet",
         [](const QString &, const QString &, const QString &mail) {
             // Skips where the file system refuses user attributes; the test body checks IsSkipped
             // after the change.
             if (::setxattr(Native(mail).constData(), "user.seen", "1", 1, 0) != 0)
                 GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
         },
         same, same},
        // Only the modification time is there to tell a file by without a birth time.
        {"Touched",
         [](const QString &, const QString &, const QString &mail) {
             // Access time is set to now and modification time to one second after the epoch,
             // leaving the birth time as it was.
             const struct timespec times[2] = {{0, UTIME_NOW}, {1, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, Native(mail).constData(), times, 0), 0);
         },
         same, gone},
        // A new file under the name, of another size, with the old one's times (a clock set back).
        {"ReplacedWithTheSameTimes",
         [](const QString &dir, const QString &, const QString &mail) {
             struct stat info
             {};
             ASSERT_EQ(::stat(Native(mail).constData(), &info), 0);
             const QString fresh = dir + QStringLiteral("/fresh.eml");
             // Twelve bytes against the original's six, so size alone can tell the files apart.
             TestFiles::WriteFile(fresh, "another mail");
             // Gives the new file the old one's access and modification times before it takes the
             // name, so only birth time or size can tell them apart.
             const struct timespec times[2] = {info.st_atim, info.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, Native(fresh).constData(), times, 0), 0);
             ASSERT_EQ(std::rename(Native(fresh).constData(), Native(mail).constData()), 0);
         },
         gone, gone},
        {"Removed", [](const QString &, const QString &, const QString &mail) { ASSERT_TRUE(QFile::remove(mail)); },
         gone, gone},
        {"FolderReplacedByAFile",
         [](const QString &, const QString &folder, const QString &) {
             // The folder becomes a plain file, so the mail's path runs through something that is
             // not a folder.
             ASSERT_TRUE(QDir(folder).removeRecursively());
             TestFiles::WriteFile(folder, "not a folder");
         },
         gone, gone},
    };
}

// One mail in a folder of a temporary folder.
template <typename TParam>
class TMailInAFolder : public ::testing::TestWithParam<TParam>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Writes the 6-byte mail that each test starts with.
        TestFiles::WriteFile(Mail, "a mail");
    }
    // Declared before Folder and Mail, which are built from it in declaration order.
    QTemporaryDir Dir;
    const QString Folder = Dir.filePath(QStringLiteral("mails"));
    const QString Mail = Folder + QStringLiteral("/202401151023450001.eml");
};

class MailFileLook : public TMailInAFolder<std::tuple<TChangeCase, TTimes>>
{
protected:
    MailFileTest::TLookSeam Seam{std::get<1>(GetParam())};
};

TEST_P(MailFileLook, TellsTheSameFileFromAnother)
{
    const auto &[c, times] = GetParam();
    // Identity is taken before the change, and Look compares against it afterwards.
    const auto identity = MailFile::IdentityOf(Mail);
    ASSERT_TRUE(identity.has_value());
    if (times == TTimes::ModificationAndSize) {
        EXPECT_FALSE(identity->HasBirthTime);
        // Six bytes, the length of the text SetUp wrote.
        EXPECT_EQ(identity->Size, 6);
    } else if (!identity->HasBirthTime) {
        // A birth-time case cannot run where the file system gives no birth time.
        GTEST_SKIP() << "this file system gives no birth times";
    }
    const MailFile::TMailFile mail{Mail, *identity};
    c.Change(Dir.path(), Folder, Mail);
    // GTEST_SKIP inside the change only leaves the lambda, so the test stops here instead of
    // looking.
    if (IsSkipped())
        return;
    const MailFile::TLook look = MailFile::Look(mail);
    // Picks the expected standing for the times mode in use.
    EXPECT_EQ(look.Standing, times == TTimes::Birth ? c.WithBirthTime : c.WithoutBirthTime);
    EXPECT_EQ(look.Error, 0);
}

INSTANTIATE_TEST_SUITE_P(MailFile, MailFileLook,
                         ::testing::Combine(::testing::ValuesIn(ChangeCases()),
                                            ::testing::Values(TTimes::Birth, TTimes::ModificationAndSize)),
                         [](const auto &info) {
                             // The case's name joined to the name of its times mode.
                             return std::get<0>(info.param).Name + "_" + MailFileTest::NameOf(std::get<1>(info.param));
                         });

class MailFileLookFailure : public TMailInAFolder<int>
{
protected:
    MailFileTest::TLookSeam Seam{TTimes::Birth};
};

// Only "no such file" and "not a folder" say the file is gone; any other failure says nothing of it.
TEST_P(MailFileLookFailure, IsGoneOnlyWhenNothingIsThere)
{
    const int error = GetParam();
    const auto identity = MailFile::IdentityOf(Mail);
    ASSERT_TRUE(identity.has_value());
    // From here on, IdentityOf under Folder fails with the given error, as the next two checks
    // expect.
    Seam.Fail(Folder, error);
    int reported = 0;
    // A failing look gives no identity and reports its errno through the pointer.
    EXPECT_FALSE(MailFile::IdentityOf(Mail, &reported).has_value());
    EXPECT_EQ(reported, error);
    const MailFile::TLook look = MailFile::Look({Mail, *identity});
    // Only these two errors mean nothing is there.
    if (error == ENOENT || error == ENOTDIR) {
        EXPECT_EQ(look.Standing, TStanding::Gone);
    } else {
        EXPECT_EQ(look.Standing, TStanding::Unknown);
        EXPECT_EQ(look.Error, error);
    }
    // Error 0 lifts the failure, and the same file is seen again.
    Seam.Fail(Folder, 0);
    EXPECT_EQ(MailFile::Look({Mail, *identity}).Standing, TStanding::Same);
}

// ELOOP has no case of its own and is named from its number.
INSTANTIATE_TEST_SUITE_P(MailFile, MailFileLookFailure, ::testing::Values(ENOENT, ENOTDIR, EACCES, EIO, ESTALE, ELOOP),
                         [](const auto &info) {
                             switch (info.param) {
                             case ENOENT: return std::string("NoSuchFile");
                             case ENOTDIR: return std::string("NotAFolder");
                             case EACCES: return std::string("PermissionDenied");
                             case EIO: return std::string("InputOutputError");
                             case ESTALE: return std::string("StaleHandle");
                             default: return "Errno" + std::to_string(info.param);
                             }
                         });

// A folder that cannot be searched, for real: the look cannot tell, and says why.
TEST(MailFileUnsearchable, FolderThatCannotBeSearchedIsNotGone)
{
    QTemporaryDir dir;
    const QString mail = dir.filePath(QStringLiteral("mails/1.eml"));
    TestFiles::WriteFile(mail, "a mail");
    const auto identity = MailFile::IdentityOf(mail);
    ASSERT_TRUE(identity.has_value());
    {
        // The folder stays unsearchable only within this block.
        const MailFileTest::TUnsearchableFolder closed(dir.filePath(QStringLiteral("mails")));
        const MailFile::TLook look = MailFile::Look({mail, *identity});
        EXPECT_EQ(look.Standing, TStanding::Unknown);
        EXPECT_EQ(look.Error, EACCES);
    }
    // Once the block ends, the folder can be searched again and the file is the same.
    EXPECT_EQ(MailFile::Look({mail, *identity}).Standing, TStanding::Same);
}

} // namespace
