// Many new files committed with one pass of syncs: each writer stands on its own, and nothing that
// is not on disk counts as committed.

#include "shared/SafeFile.h"

#include "tests/common/SaveFaults.h"
#include "tests/common/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>
#include <vector>

using SafeFile::TWriter;
using SafeFile::Testing::TStep;
using SaveFaults::Entries;
using SaveFaults::TFault;
using TestFiles::ReadFile;
using TestFiles::WriteFile;

namespace {

class SafeFileBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        // Both target folders must exist before any writer opens, since each writer's file is made
        // inside its folder.
        ASSERT_TRUE(QDir().mkpath(Root.filePath("a")) && QDir().mkpath(Root.filePath("b")));
    }
    void TearDown() override { SafeFile::Testing::ClearFault(); }

    // A writer opened and written for the file, new unless Replace.
    TWriter &Add(const QString &name, const QByteArray &bytes, bool replace = false)
    {
        // Each writer is held by unique_ptr, so the reference returned below stays valid when
        // Writers grows.
        auto writer = std::make_unique<TWriter>(Root.filePath(name));
        // New files are opened with SetNoReplace; only replace = true lets a writer overwrite an
        // existing file.
        if (!replace)
            writer->SetNoReplace();
        EXPECT_TRUE(writer->Open()) << writer->ErrorString().toStdString();
        EXPECT_TRUE(writer->Write(bytes));
        writer->StartWriteBack();
        Writers.push_back(std::move(writer));
        return *Writers.back();
    }
    std::vector<TWriter *> All() const
    {
        // Raw pointers in the order the writers were added, the form CommitBatch takes.
        std::vector<TWriter *> all;
        for (const auto &writer : Writers)
            all.push_back(writer.get());
        return all;
    }

    QTemporaryDir Root;
    std::vector<std::unique_ptr<TWriter>> Writers;
};

TEST_F(SafeFileBatch, CommitsEveryFileIntoItsFolder)
{
    // Odd i goes to folder a and even i to folder b, so each gets 20 files; for example, i = 3
    // gives "a/3.eml" and i = 4 gives "b/4.eml".
    for (int i = 0; i < 40; ++i)
        Add(QStringLiteral("%1/%2.eml").arg(i % 2 ? "a" : "b").arg(i), QByteArray::number(i));
    EXPECT_TRUE(Entries(Root.filePath("a")).size() == 20) << "the temporary files stand beside the targets";
    EXPECT_EQ(SafeFile::CommitBatch(All()), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(Writers[size_t(i)]->IsCommitted());
        EXPECT_EQ(ReadFile(Root.filePath(QStringLiteral("%1/%2.eml").arg(i % 2 ? "a" : "b").arg(i))),
                  QByteArray::number(i));
    }
    // After the commit, only .eml names may remain, so no temporary file is left behind in either
    // folder.
    for (const QString folder : {"a", "b"}) {
        for (const QString &name : Entries(Root.filePath(folder)))
            EXPECT_TRUE(name.endsWith(".eml")) << name.toStdString();
    }
    // The second call over the same writers returns 0.
    EXPECT_EQ(SafeFile::CommitBatch(All()), 0) << "committed writers are not committed again";
}

TEST_F(SafeFileBatch, FileThatCannotBeSyncedIsLeftOutAlone)
{
    Add("a/1.eml", "1");
    TWriter &second = Add("a/2.eml", "2");
    Add("a/3.eml", "3");
    {
        // The fault lasts only for this block, and with it the second writer's sync fails, so 2 of
        // the 3 writers commit.
        const TFault fault(TStep::Sync, EIO, 1);
        EXPECT_EQ(SafeFile::CommitBatch(All()), 2);
    }
    EXPECT_FALSE(second.IsCommitted());
    EXPECT_EQ(second.ErrorNumber(), EIO);
    EXPECT_TRUE(second.ErrorString().contains("2.eml")) << second.ErrorString().toStdString();
    // Neither 2.eml nor its temporary file is left in the folder.
    EXPECT_EQ(Entries(Root.filePath("a")), QStringList({"1.eml", "3.eml"}));
}

// A folder that cannot be synced: its new files are not on disk for sure, so they go again and
// none counts; a replaced file cannot be taken back and stays, but does not count either.
TEST_F(SafeFileBatch, FolderThatCannotBeSyncedCommitsNothingOfIt)
{
    WriteFile(Root.filePath("a/old.eml"), "old");
    Add("a/1.eml", "1");
    TWriter &replacing = Add("a/old.eml", "new", true);
    {
        const TFault fault(TStep::SyncDirectory, EIO);
        EXPECT_EQ(SafeFile::CommitBatch(All()), 0);
    }
    for (const auto &writer : Writers) {
        EXPECT_FALSE(writer->IsCommitted());
        EXPECT_EQ(writer->ErrorNumber(), EIO);
    }
    // The new 1.eml is taken away again, so only the replaced file's name is left.
    EXPECT_EQ(Entries(Root.filePath("a")), QStringList({"old.eml"}));
    // The replacement stays on disk with its new content, even though its writer reports no
    // commit.
    EXPECT_EQ(ReadFile(replacing.FileName()), "new");
}

TEST_F(SafeFileBatch, TakenNameTriesTheNamesGivenOrGivesUp)
{
    TWriter &first = Add("a/1.eml", "mine");
    TWriter &second = Add("b/1.eml", "mine too");
    // These names are taken after the writers opened, so each commit finds its target already
    // there.
    WriteFile(Root.filePath("a/1.eml"), "taken meanwhile");
    WriteFile(Root.filePath("a/2.eml"), "taken too");
    WriteFile(Root.filePath("b/1.eml"), "taken meanwhile");
    QStringList asked;
    // For a taken name, the callback gets the writer and the attempt number; a returned path is
    // tried next, and an empty string gives up. Here the first writer tries a/2 on attempt 1,
    // finds it taken, then lands on a/3 on attempt 2, while the second writer gives up at once.
    const int committed = SafeFile::CommitBatch(All(), [&](const TWriter &writer, int attempt) {
        asked << QFileInfo(writer.FileName()).dir().dirName() + QString::number(attempt);
        if (&writer == &second)
            return QString();
        return Root.filePath(QStringLiteral("a/%1.eml").arg(attempt + 1));
    });
    EXPECT_EQ(committed, 1);
    EXPECT_EQ(asked, QStringList({"a1", "a2", "b1"}));
    EXPECT_TRUE(first.IsCommitted());
    // A commit under another name updates FileName to the name that was used.
    EXPECT_EQ(first.FileName(), Root.filePath("a/3.eml"));
    EXPECT_EQ(ReadFile(Root.filePath("a/3.eml")), "mine");
    EXPECT_FALSE(second.IsCommitted());
    EXPECT_EQ(second.ErrorNumber(), EEXIST);
    EXPECT_EQ(ReadFile(Root.filePath("b/1.eml")), "taken meanwhile");
    // The given-up writer leaves no temporary file in b, and the other file there is untouched.
    EXPECT_EQ(Entries(Root.filePath("b")), QStringList({"1.eml"}));
}

} // namespace
