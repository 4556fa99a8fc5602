/*
 * Exercises the file helpers of TUtility and TFileUtils on real files. The tests cover whole files
 * and line arrays, saves that keep the old file on every failure, and temporary files and folders
 * that vanish with their last handle. Removal, copying, moving, file names, timestamps,
 * environment expansion and special folders are covered too. The fixture gives each test a fresh
 * temporary folder, and Path builds names inside it. SaveFaults injects failures, and TestFiles
 * reads and writes the raw bytes the checks compare.
 */
#include "shared/FileUtils.h"

#include "shared/Exceptions.h"

#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace StringUtility;

using TestFiles::ReadFile;
using TestFiles::WriteFile;

namespace {

class FileUtilsTest : public ::testing::Test
{
protected:
    // A new folder for each test, deleted with its content when the fixture is destroyed.
    QTemporaryDir Root;
    // Joins with a slash, so an empty relative gives the folder itself with a trailing slash,
    // which the home-folder test relies on.
    QString Path(const QString &relative) const { return Root.path() + QLatin1Char('/') + relative; }
};

} // namespace

TEST_F(FileUtilsTest, LoadArrayFromFileSplitsAtLfAndDropsEveryCr)
{
    struct Case
    {
        QByteArray bytes;
        TRawByteStringDynArray lines;
    };
    // Every LF ends a line and every CR is removed, so "a\rb" joins into "ab". An empty file gives
    // one empty line, a final LF leaves an empty last line, and NUL bytes stay inside their line.
    const Case cases[] = {
        {"", {""}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb", {"ab"}},
        {"a\n", {"a", ""}},
        {"\n\n", {"", "", ""}},
        {"x\r\n\r\ny\r\n", {"x", "", "y", ""}},
        {QByteArray("a\0b\n", 4), {QByteArray("a\0b", 3), ""}},
    };
    for (const Case &c : cases) {
        WriteFile(Path("in.eml"), c.bytes);
        EXPECT_EQ(TUtility::LoadArrayFromFile(Path("in.eml"), 10), c.lines) << c.bytes.toStdString();
    }
    // A missing file raises EFOpenError rather than returning no lines.
    EXPECT_THROW(TUtility::LoadArrayFromFile(Path("missing.eml"), 10), EFOpenError);
}

TEST_F(FileUtilsTest, LoadArrayFromFileAcrossBufferBoundaries)
{
    // Lines and a CR LF that straddle the 1 KiB blocks.
    QByteArray bytes;
    TRawByteStringDynArray expected;
    for (int i = 0; i < 300; ++i) {
        const QByteArray line = QByteArray::number(i).repeated(i % 7 + 1);
        bytes += line + "\r\n";
        expected << line;
    }
    expected << QByteArray();
    WriteFile(Path("big.eml"), bytes);
    // More than 3 KiB makes sure several block boundaries fall inside the data.
    ASSERT_GT(bytes.size(), 3 * 1024);
    EXPECT_EQ(TUtility::LoadArrayFromFile(Path("big.eml"), 1), expected);
}

TEST(BigFileReader, ReadsATakenOverStreamFromItsStartAndStaysAtItsEnd)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData("xyz");
    buffer->open(QIODevice::ReadOnly);
    buffer->seek(3);
    // The reader owns the buffer after the move, and the buffer's position at its end does not
    // decide where reading starts.
    TBigFileReader reader(std::move(buffer), 1);
    QByteArray read;
    uint8_t byte = 0;
    while (reader.Read(byte))
        read.append(char(byte));
    EXPECT_EQ(read, "xyz");
    EXPECT_FALSE(reader.Read(byte));
}

TEST(FileNames, ConvertFileSystemName)
{
    // Reserved path characters become their full-width forms, and tab, CR and LF are dropped.
    // Ordinary names, spaces and dots included, come back unchanged.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a:b/c"), QStringLiteral("a：b／c")},
        {QStringLiteral("a\tb\r\nc"), QStringLiteral("abc")},
        {QStringLiteral("\\*?\"<>|"), QStringLiteral("￥＊？”＜＞｜")},
        {QStringLiteral("注文 2024.eml"), QStringLiteral("注文 2024.eml")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TUtility::ConvertFileSystemName(in), out) << in.toStdString();
}

TEST(FileNames, GetUsingFileName)
{
    // Unlike ConvertFileSystemName, control characters become spaces here instead of vanishing.
    // The reserved characters map to the same full-width forms.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a\tb\rc\nd"), QStringLiteral("a b c d")},
        {QStringLiteral("x\x01y"), QStringLiteral("x y")},
        {QStringLiteral("\\\"*/:<>?|"), QStringLiteral("￥”＊／：＜＞？｜")},
        {QStringLiteral("普通の名前.txt"), QStringLiteral("普通の名前.txt")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TFileUtils::GetUsingFileName(in), out) << in.toStdString();
}

TEST(FileNames, ExtractFileBaseName)
{
    // Only the last extension is removed, and a dot in a folder name is ignored. A name that is
    // all extension gives an empty base.
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"/tmp/mail/order.eml", "order"},
        {"archive.tar.gz", "archive.tar"},
        {"/tmp/dir.d/noext", "noext"},
        {".hidden", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TUtility::ExtractFileBaseName(in), out) << in.toStdString();
}

TEST_F(FileUtilsTest, WholeFileReadAndWrite)
{
    const QByteArray bytes("\x82\xa0\r\n\0end", 7);
    TUtility::SaveToFile(Path("whole.bin"), bytes);
    EXPECT_EQ(TUtility::LoadFromFile(Path("whole.bin")), bytes);
    TUtility::SaveToFile(Path("whole.bin"), QByteArray("short"));
    // A shorter second save leaves no tail of the longer first one.
    EXPECT_EQ(TUtility::LoadFromFile(Path("whole.bin")), "short") << "replaced, not overwritten in place";
    EXPECT_THROW(TUtility::LoadFromFile(Path("missing.bin")), EFOpenError);
    // Saving does not create missing folders; it raises EFCreateError instead.
    EXPECT_THROW(TUtility::SaveToFile(Path("no/such/folder/x.bin"), QByteArray("x")), EFCreateError);
}

// Every failing step of a save keeps the old file byte for byte and raises with the file's name;
// so does the copy behind CreateTempFile.
TEST_F(FileUtilsTest, FailedSaveKeepsTheOldFile)
{
    using SafeFile::Testing::TStep;
    const QByteArray old("old\r\n\0bytes", 11);
    // Each entry fails one step of the save, open, write, sync or rename, with the errno given.
    const std::pair<TStep, int> faults[] = {
        {TStep::Open, EACCES}, {TStep::Write, ENOSPC}, {TStep::Sync, EIO}, {TStep::Rename, EIO}};
    for (const auto &[step, error] : faults) {
        SCOPED_TRACE(int(step));
        WriteFile(Path("whole.bin"), old);
        WriteFile(Path("src.txt"), "new content");
        {
            // The fault object ends with these braces, so the reads after them run without it.
            const SaveFaults::TFault fault(step, error);
            try {
                // The text form encodes to code page 932 and then takes the same save steps.
                TUtility::SaveToFile(Path("whole.bin"), QStringLiteral("新しい"), 932);
                ADD_FAILURE() << "no exception";
            } catch (const EFCreateError &e) {
                // The message must name the target file.
                EXPECT_TRUE(e.Message().contains(Path("whole.bin"))) << e.Message().toStdString();
            }
        }
        EXPECT_EQ(ReadFile(Path("whole.bin")), old);
        {
            const SaveFaults::TFault fault(step, error);
            EXPECT_THROW(TUtility::CreateTempFile(Path("src.txt"), Path("whole.bin")), EInOutError);
        }
        EXPECT_EQ(ReadFile(Path("whole.bin")), old);
        // No temporary or half-written file is left beside the two originals.
        EXPECT_EQ(SaveFaults::Entries(Root.path()), (QStringList{"src.txt", "whole.bin"}));
    }
    const SaveFaults::TFullDevice full;
    EXPECT_THROW(TUtility::SaveToFile(full.Path(), QByteArray("x")), EFCreateError);
    EXPECT_THROW(TUtility::CreateTempFile(Path("src.txt"), full.Path()), EInOutError);
}

TEST_F(FileUtilsTest, SaveOnAFullDiskKeepsTheOldFile)
{
    SaveFaults::TSmallDisk disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Reason();
    const QString file = disk.FilePath("whole.bin");
    WriteFile(file, "old");
    // More than the disk holds; then a few bytes on a disk that is full already.
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full disk" : "too big");
        if (full)
            disk.Fill();
        EXPECT_THROW(TUtility::SaveToFile(file, full ? QByteArray("new") : QByteArray(256 * 1024, 'x')), EFCreateError);
        EXPECT_EQ(ReadFile(file), "old");
        // After each failure, only the original file is on the small disk.
        EXPECT_EQ(SaveFaults::Entries(disk.Path()), QStringList{"whole.bin"});
    }
}

TEST(TempFile, ExtensionsAndRelease)
{
    // An empty extension gives ".tmp", and a leading dot is not doubled.
    const std::pair<QString, QString> cases[] = {{"", ".tmp"}, {"eml", ".eml"}, {".eml", ".eml"}};
    for (const auto &[ext, suffix] : cases) {
        SCOPED_TRACE(testing::PrintToString(ext));
        QString name;
        {
            const ITempFilePtr file = TUtility::CreateTempFile(ext);
            name = file->GetFileName();
            EXPECT_TRUE(name.endsWith(suffix)) << name.toStdString();
            EXPECT_TRUE(QFileInfo(name).fileName().startsWith("tmp")) << name.toStdString();
            EXPECT_TRUE(QFileInfo(name).isFile());
            EXPECT_EQ(QFileInfo(name).size(), 0);
            EXPECT_EQ(QFileInfo(name).absolutePath(), QDir::tempPath());
            const ITempFilePtr second = TUtility::CreateTempFile(ext);
            EXPECT_NE(second->GetFileName(), name);
        }
        // Leaving the block releases both handles, which deletes both files.
        EXPECT_FALSE(QFileInfo::exists(name)) << "deleted with its last handle";
    }
    // A file already gone when the handle is released raises nothing.
    const ITempFilePtr gone = TUtility::CreateTempFile("eml");
    // Deleting the file first checks that releasing the handle at the end of the test copes with a
    // file that is already gone.
    ASSERT_TRUE(QFile::remove(gone->GetFileName()));
}

TEST_F(FileUtilsTest, TempFileAsACopy)
{
    WriteFile(Path("src.txt"), "new content");
    WriteFile(Path("dest.txt"), "old content that is longer");
    {
        // With a source given, the temporary file is the destination itself, overwritten with the
        // source's shorter content.
        const ITempFilePtr copy = TUtility::CreateTempFile(Path("src.txt"), Path("dest.txt"));
        EXPECT_EQ(copy->GetFileName(), Path("dest.txt"));
        EXPECT_EQ(ReadFile(Path("dest.txt")), "new content");
    }
    // Releasing the handle deletes the destination but leaves the source.
    EXPECT_FALSE(QFileInfo::exists(Path("dest.txt")));
    EXPECT_TRUE(QFileInfo::exists(Path("src.txt")));
    EXPECT_THROW(TUtility::CreateTempFile(Path("missing.txt"), Path("dest.txt")), EInOutError);
}

TEST_F(FileUtilsTest, TempDirectoryIsRemovedWithItsContent)
{
    QString path;
    {
        // a/b does not exist yet; the call creates it and makes a new folder inside.
        const ITempDirectoryPtr dir = TUtility::CreateTempDirectory(Path("a/b"), false);
        path = dir->GetPath();
        EXPECT_TRUE(path.endsWith('/'));
        EXPECT_TRUE(path.startsWith(Path("a/b/"))) << "made inside the folder, its parents created";
        EXPECT_TRUE(QFileInfo(path).isDir());
        // The second folder's handle is a temporary of this statement, so it is released at once.
        EXPECT_NE(TUtility::CreateTempDirectory(Path("a/b"), false)->GetPath(), path);
        WriteFile(path + "mail1.eml", "x");
        WriteFile(path + "sub/mail2.eml", "y");
    }
    // Releasing the last handle removes the folder with its files and subfolder.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(Path("a/b")).isDir()) << "the enclosing folder stays";

    const ITempDirectoryPtr system = TUtility::CreateTempDirectory(false);
    EXPECT_TRUE(system->GetPath().startsWith(QDir::tempPath() + "/tmp"));
    EXPECT_TRUE(QFileInfo(system->GetPath()).isDir());
}

TEST_F(FileUtilsTest, CreateTempFileName)
{
    // Each call creates its file, so a second call with the same prefix must pick another name.
    const QString first = TFileUtils::CreateTempFileName(Root.path(), "backup");
    const QString second = TFileUtils::CreateTempFileName(Root.path(), "backup");
    EXPECT_NE(first, second);
    for (const QString &name : {first, second}) {
        SCOPED_TRACE(testing::PrintToString(name));
        EXPECT_EQ(QFileInfo(name).absolutePath(), Root.path());
        EXPECT_TRUE(QFileInfo(name).fileName().startsWith("bac"));
        // The random part may itself start with "k"; a whole "backup" would mean the prefix was not cut.
        EXPECT_FALSE(QFileInfo(name).fileName().startsWith("backup")) << "at most three prefix characters";
        EXPECT_TRUE(QFileInfo(name).isFile());
    }
    // An empty prefix still creates a file. An empty folder falls back to the system temporary
    // path and the "tmp" prefix.
    EXPECT_TRUE(QFileInfo(TFileUtils::CreateTempFileName(Root.path(), "")).isFile());
    const QString system = TFileUtils::CreateTempFileName("", "");
    EXPECT_TRUE(QFileInfo(system).isFile());
    EXPECT_TRUE(QFileInfo(system).fileName().startsWith("tmp"));
    QFile::remove(system);
}

TEST_F(FileUtilsTest, TempNameFailures)
{
    // A folder or prefix asked for: the fixed message, exactly. The default name: the system's message.
    const auto messageOf = [](const auto &make) {
        try {
            make();
        } catch (const EInOutError &e) {
            return e.Message();
        }
        return QStringLiteral("<no exception>");
    };
    const QString fixed = QStringLiteral("一時ファイルの作成に失敗しました。");
    WriteFile(Path("plain-file"), "f");
    // Both folders cannot exist: one is missing and one lies under a plain file.
    EXPECT_EQ(messageOf([&] { TFileUtils::CreateTempFileName(Path("no/such/folder"), "x"); }), fixed);
    EXPECT_EQ(messageOf([&] { TFileUtils::CreateTempDirectory(Path("plain-file/sub"), ""); }), fixed);

    const QByteArray savedTmp = qgetenv("TMPDIR");
    // A missing TMPDIR makes the system temporary path unusable for the next two calls.
    qputenv("TMPDIR", QFile::encodeName(Path("no/such/tmp")));
    const QString withPrefix = messageOf([] { TFileUtils::CreateTempFileName("", "abc"); });
    const QString byDefault = messageOf([] { TFileUtils::CreateTempFileName("", ""); });
    // qgetenv gives a null array for an unset variable, so that case is unset again rather than
    // set to empty. Restoring comes before the checks.
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
    EXPECT_EQ(withPrefix, fixed);
    // With neither folder nor prefix, the message comes from the system, so the test only checks
    // that one is there and differs from the fixed text.
    EXPECT_NE(byDefault, fixed);
    EXPECT_NE(byDefault, QStringLiteral("<no exception>"));
    EXPECT_FALSE(byDefault.isEmpty());
}

TEST_F(FileUtilsTest, RemoveFile)
{
    // An empty list and paths that do not exist both count as success.
    EXPECT_TRUE(TFileUtils::RemoveFile(QStringList(), false));
    EXPECT_TRUE(TFileUtils::RemoveFile(QStringList{Path("none1"), Path("none2")}, false));

    WriteFile(Path("f1.eml"), "1");
    WriteFile(Path("f2.eml"), "2");
    // A missing name in the middle does not stop the removal of the files after it.
    EXPECT_TRUE(TFileUtils::RemoveFile(QStringList{Path("f1.eml"), Path("none"), Path("f2.eml")}, false));
    EXPECT_FALSE(QFileInfo::exists(Path("f1.eml")));
    EXPECT_FALSE(QFileInfo::exists(Path("f2.eml")));

    WriteFile(Path("dir/sub/x.eml"), "x");
    // A trailing slash names a folder, which is removed with everything inside.
    EXPECT_TRUE(TFileUtils::RemoveFile(Path("dir/"), false));
    EXPECT_FALSE(QFileInfo::exists(Path("dir")));

    // A link to a folder goes, the folder it points to stays.
    WriteFile(Path("target/keep.txt"), "keep");
    ASSERT_TRUE(QFile::link(Path("target"), Path("link")));
    EXPECT_TRUE(TFileUtils::RemoveFile(Path("link"), false));
    EXPECT_FALSE(QFileInfo(Path("link")).isSymLink());
    EXPECT_EQ(ReadFile(Path("target/keep.txt")), "keep");
}

TEST_F(FileUtilsTest, RemoveFileRefusesTheHomeFolderAndEveryFolderAboveIt)
{
    const QByteArray savedHome = qgetenv("HOME");
    WriteFile(Path("users/me/precious.txt"), "p");
    WriteFile(Path("users/me-too/other.txt"), "o");
    WriteFile(Path("users/me/old/stale.txt"), "s");
    // HOME now names a folder inside Root, so every refusal below concerns folders of the test.
    qputenv("HOME", QFile::encodeName(Path("users/me")));
    const struct
    {
        const char *path;
        bool removed;
    } cases[] = {
        {"users/me/", false},         // the home folder
        {"users/me/../me", false},    // the same, spelt otherwise
        {"users", false},             // its parent
        {"users/", false},
        {"", false},                  // the test folder itself, an ancestor too
        {"users/me-too", true},       // a sibling whose name starts like it
        {"users/me/old", true},       // a folder inside it
    };
    // The comparison works on whole folder names: ".." still reaches the home folder, and "me-too"
    // is not taken for it just because its name starts the same way.
    for (const auto &c : cases)
        EXPECT_EQ(TFileUtils::RemoveFile(Path(c.path), false), c.removed) << c.path;
    qputenv("HOME", savedHome);
    // The refused removals left the home folder's file intact, while the sibling and the subfolder
    // were removed.
    EXPECT_EQ(ReadFile(Path("users/me/precious.txt")), "p");
    EXPECT_FALSE(QFileInfo::exists(Path("users/me-too")));
    EXPECT_FALSE(QFileInfo::exists(Path("users/me/old")));
}

TEST_F(FileUtilsTest, RemoveFileToTheTrash)
{
    // The trash of the test-mode data folder; the file is made beside it so it stays on one device.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString name = data + "/rondel-trash-test.txt";
    WriteFile(name, "t");
    // The count is taken before and after, so exactly one item must be added.
    const int64_t before = TFileUtils::GetRecycleBinItemsCount();
    EXPECT_TRUE(TFileUtils::RemoveFile(name, true));
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_EQ(TFileUtils::GetRecycleBinItemsCount(), before + 1);
    // The trashed entry's name starts with the original name and sits under Trash/files in the
    // data folder.
    const QStringList trashed = QDir(data + "/Trash/files").entryList({"rondel-trash-test*"}, QDir::Files);
    EXPECT_FALSE(trashed.isEmpty()) << "in the test-mode trash";
    TFileUtils::EmptyRecycleBin();
    EXPECT_EQ(TFileUtils::GetRecycleBinItemsCount(), 0);
}

TEST_F(FileUtilsTest, CopyAndMove)
{
    // An empty list succeeds. A missing source fails and creates nothing, not even the destination
    // folder.
    EXPECT_TRUE(TFileUtils::Copy(QStringList(), Path("out"), false));
    EXPECT_FALSE(TFileUtils::Copy(Path("missing.eml"), Path("out"), false));
    EXPECT_FALSE(TFileUtils::Move(Path("missing.eml"), Path("out")));
    EXPECT_FALSE(QFileInfo::exists(Path("out"))) << "nothing done for a missing source";

    WriteFile(Path("a.eml"), "new");
    WriteFile(Path("out/deep/a.eml"), "old");
    // Copying onto an existing file replaces it, and the source stays.
    EXPECT_TRUE(TFileUtils::Copy(Path("a.eml"), Path("out/deep"), false));
    EXPECT_EQ(ReadFile(Path("out/deep/a.eml")), "new") << "replaced";
    EXPECT_EQ(ReadFile(Path("a.eml")), "new");
    EXPECT_TRUE(TFileUtils::Copy(Path("a.eml"), Path("fresh/folder"), false)) << "folder created";
    EXPECT_EQ(ReadFile(Path("fresh/folder/a.eml")), "new");

    WriteFile(Path("tree/sub/b.eml"), "b");
    // A folder given with a trailing slash is copied as a whole, under its own name inside the
    // destination.
    EXPECT_TRUE(TFileUtils::Copy(Path("tree/"), Path("copies"), false));
    EXPECT_EQ(ReadFile(Path("copies/tree/sub/b.eml")), "b");

    // Move takes files and folders together and removes each source.
    EXPECT_TRUE(TFileUtils::Move(QStringList{Path("a.eml"), Path("tree")}, Path("moved")));
    EXPECT_FALSE(QFileInfo::exists(Path("a.eml")));
    EXPECT_FALSE(QFileInfo::exists(Path("tree")));
    EXPECT_EQ(ReadFile(Path("moved/a.eml")), "new");
    EXPECT_EQ(ReadFile(Path("moved/tree/sub/b.eml")), "b");

    WriteFile(Path("c.eml"), "c");
    // With one source missing, the copy fails and nothing is copied, not even the source that
    // exists.
    EXPECT_FALSE(TFileUtils::Copy(QStringList{Path("c.eml"), Path("gone.eml")}, Path("out2"), false));
    EXPECT_FALSE(QFileInfo::exists(Path("out2/c.eml")));
}

TEST_F(FileUtilsTest, GetDoubleTerminatedPath)
{
    WriteFile(Path("f.txt"), "f");
    QDir().mkpath(Path("d"));
    // Missing paths are skipped and a folder's trailing slash is dropped. Each path ends with a
    // NUL, and the list ends with one more.
    const QString list = TFileUtils::GetDoubleTerminatedPath({Path("f.txt"), Path("missing"), Path("d/")});
    EXPECT_EQ(list, Path("f.txt") + QChar(0) + Path("d") + QChar(0) + QChar(0));
    // With nothing existing, the result is empty rather than a lone terminator.
    EXPECT_TRUE(TFileUtils::GetDoubleTerminatedPath({Path("missing")}).isEmpty());
}

TEST_F(FileUtilsTest, SizesTimesAndDummyFiles)
{
    // A missing file reports size 0 rather than failing.
    EXPECT_EQ(TFileUtils::GetFileSize(Path("missing")), 0);
    WriteFile(Path("five"), "12345");
    EXPECT_EQ(TFileUtils::GetFileSize(Path("five")), 5);

    // An existing file is emptied, and a missing one is created.
    EXPECT_TRUE(TFileUtils::CreateDummyFile(Path("five")));
    EXPECT_EQ(TFileUtils::GetFileSize(Path("five")), 0);
    EXPECT_TRUE(TFileUtils::CreateDummyFile(Path("new")));
    EXPECT_TRUE(QFileInfo(Path("new")).isFile());

    const Sys::TDateTime stamp = Sys::TDateTime::EncodeDateTime(2020, 2, 29, 12, 34, 56);
    // The stamp is read back through QFileInfo as the modification time; a missing folder makes
    // the call return false.
    EXPECT_TRUE(TFileUtils::SetFileTimeStamp(Path("new"), stamp));
    EXPECT_EQ(QFileInfo(Path("new")).lastModified(), stamp.ToQDateTime());
    EXPECT_FALSE(TFileUtils::SetFileTimeStamp(Path("missing/x"), stamp));
    // Without a creation time the modification time stands in; with one, it is no later than now.
    EXPECT_LE(TFileUtils::GetFileTimeStamp(Path("new")).Value, Sys::TDateTime::Now().Value);
}

TEST(FileUtils, ExpandEnv)
{
    qputenv("RONDEL_TEST_DIR", "/srv/shop");
    qunsetenv("RONDEL_TEST_UNSET");
    // Percent, braced and bare dollar forms all expand. Unset names stay as written, and a lone
    // percent sign is kept.
    const std::pair<QString, QString> cases[] = {
        {"%RONDEL_TEST_DIR%/a", "/srv/shop/a"},
        {"${RONDEL_TEST_DIR}/b", "/srv/shop/b"},
        {"$RONDEL_TEST_DIR/c", "/srv/shop/c"},
        {"%RONDEL_TEST_UNSET%/$RONDEL_TEST_UNSET", "%RONDEL_TEST_UNSET%/$RONDEL_TEST_UNSET"},
        {"100% sure", "100% sure"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TFileUtils::ExpandEnv(in), out) << in.toStdString();
}

TEST(FileUtils, SpecialFolders)
{
    // The CSIDL ids map to QStandardPaths locations without a trailing slash; an id with no
    // mapping gives an empty string.
    EXPECT_EQ(TFileUtils::GetSpecialFolderLocation(CSIDL_APPDATA),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    EXPECT_EQ(TFileUtils::GetSpecialFolderLocation(CSIDL_LOCAL_APPDATA),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    EXPECT_FALSE(TFileUtils::GetSpecialFolderLocation(CSIDL_APPDATA).endsWith('/'));
    EXPECT_TRUE(TFileUtils::GetSpecialFolderLocation(0x7fff).isEmpty());
}

TEST_F(FileUtilsTest, TextFilesInACodePage)
{
    TUtility::SaveToFile(Path("sjis.txt"), QStringLiteral("注文"), 932);
    // Without a code page the raw bytes come back; with 932 they are decoded to the same text.
    EXPECT_EQ(TUtility::LoadFromFile(Path("sjis.txt")), QByteArray("\x92\x8d\x95\xb6"));
    EXPECT_EQ(TUtility::LoadFromFile(Path("sjis.txt"), 932), QStringLiteral("注文"));
    TUtility::SaveToFile(Path("utf8.txt"), QStringLiteral("注文"), 65001);
    // UTF-8 is written without a byte-order mark.
    EXPECT_EQ(TUtility::LoadFromFile(Path("utf8.txt")), QByteArray("\xe6\xb3\xa8\xe6\x96\x87")) << "no mark";
}

TEST_F(FileUtilsTest, GetFileEncodingFromBom)
{
    // Only a full mark counts: 65001 for UTF-8, and 1200 and 1201 for the two UTF-16 orders. A
    // partial mark, plain or empty text, or a missing file gives 0.
    const std::pair<QByteArray, int> cases[] = {
        {"\xef\xbb\xbf" "abc", 65001}, {"\xff\xfe" "a", 1200}, {"\xfe\xff", 1201},
        {"\xef\xbb", 0}, {"plain", 0}, {"", 0},
    };
    for (const auto &[bytes, codePage] : cases) {
        WriteFile(Path("bom.txt"), bytes);
        EXPECT_EQ(TFileUtils::GetFileEncodingFromBom(Path("bom.txt")), codePage) << bytes.toHex().toStdString();
    }
    EXPECT_EQ(TFileUtils::GetFileEncodingFromBom(Path("missing.txt")), 0);
}
