/*
 * Checks how attachments reach the disk: OpenUniqueFile reserves a free name in a folder it
 * creates, and TSaveAttachedFile::Create picks a writer by transfer encoding that decodes each
 * line into that file. The fixture gives every test a fresh temporary root whose attachments
 * subfolder starts empty, so numbering begins anew in each test. Store drives a writer through
 * Write and Finish and answers the stored name; Content reads the file back. Cases within a test
 * share the folder and run in order, so later cases see the names earlier ones took.
 */
#include "quillane/mail/SaveAttachedFile.h"

#include "shared/Exceptions.h"
#include "tests/common/SaveFaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class SaveAttachedFileTest : public ::testing::Test
{
protected:
    QTemporaryDir Root;
    QString Folder() const { return Root.path() + QStringLiteral("/attachments"); }

    // Writes the lines with a fresh writer and answers the file's name (without folder).
    QString Store(TTransferEncodingKind kind, const QString &name, const QList<QByteArray> &lines)
    {
        auto writer = TSaveAttachedFile::Create(kind, name, Folder());
        for (const QByteArray &line : lines)
            writer->Write(line);
        writer->Finish();
        return QFileInfo(writer->GetFileName()).fileName();
    }

    QByteArray Content(const QString &name) const
    {
        QFile file(Folder() + QLatin1Char('/') + name);
        // A missing file reads as "<missing>", so it fails against any expected content, an empty
        // one included.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

} // namespace

TEST_F(SaveAttachedFileTest, NumberedNamesInANewFolder)
{
    const QString deep = Root.path() + QStringLiteral("/a/b/c");
    const TUniqueFile first = OpenUniqueFile(QStringLiteral("report.pdf"), deep);
    ASSERT_NE(first.Stream, nullptr) << "the folder is made with its parents";
    EXPECT_EQ(first.FileName, deep + QStringLiteral("/report.pdf"));

    // The number goes before the last dot, so archive.tar.gz becomes archive.tar(2).gz, and after
    // the whole name when there is no dot; an empty name is stored as (2) on first use.
    const std::pair<QString, QString> cases[] = {
        {"report.pdf", "report.pdf"}, {"report.pdf", "report(2).pdf"}, {"report.pdf", "report(3).pdf"},
        {"README", "README"},         {"README", "README(2)"},          {"", "(2)"},
        {"", "(3)"},                  {"archive.tar.gz", "archive.tar.gz"}, {"archive.tar.gz", "archive.tar(2).gz"},
    };
    for (const auto &[name, stored] : cases)
        EXPECT_EQ(Store(teNone, name, {"x"}), stored) << name.toStdString();
}

TEST_F(SaveAttachedFileTest, NamesNeverLeaveTheFolder)
{
    // Only the last path part is kept, split by / or \; names left with nothing usable take the
    // next numbers in turn; colon, asterisk and question mark become full-width forms; tab,
    // control characters and NUL are dropped.
    const std::pair<QString, QString> cases[] = {
        {"../../evil.txt", "evil.txt"},
        {"..\\..\\win.txt", "win.txt"},
        {"/etc/passwd", "passwd"},
        {"..", "(2)"},
        {".", "(3)"},
        {"dir/..", "(4)"},
        {"a:b*c?.txt", QStringLiteral("a：b＊c？.txt")},
        {QStringLiteral("tab\there\x01.txt"), "tabhere.txt"},
        {QString::fromUtf16(u"nul\0.txt", 8), "nul.txt"},
    };
    for (const auto &[name, stored] : cases) {
        EXPECT_EQ(Store(teNone, name, {"x"}), stored) << name.toStdString();
        EXPECT_EQ(Content(stored), "x\r\n") << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Root.path() + QStringLiteral("/evil.txt")));
    EXPECT_EQ(CleanAttachmentFileName(QStringLiteral("sub/dir\\name.pdf")), "name.pdf");
}

TEST_F(SaveAttachedFileTest, AnExistingLinkIsNeverFollowed)
{
    QDir().mkpath(Folder());
    const QString outside = Root.path() + QStringLiteral("/outside.txt");
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("keep");
    target.close();
    ASSERT_TRUE(QFile::link(outside, Folder() + QStringLiteral("/report.txt")));
    // Both a link to an existing file and a link to nowhere count as taken, so the writer moves on
    // to report(3).txt and neither target is written or created.
    ASSERT_TRUE(QFile::link(Root.path() + QStringLiteral("/nowhere"), Folder() + QStringLiteral("/report(2).txt")));

    EXPECT_EQ(Store(teNone, "report.txt", {"attack"}), "report(3).txt");
    QFile check(outside);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "keep");
    EXPECT_FALSE(QFileInfo::exists(Root.path() + QStringLiteral("/nowhere")));
}

TEST_F(SaveAttachedFileTest, LongNamesAreCappedKeepingTheExtension)
{
    // 300 of these take 900 bytes, so the stem is shortened until the name fits 255 bytes with the
    // extension, and on the second round with (2) as well.
    const QString longName = QString(300, QChar(0x3042)) + QStringLiteral(".pdf"); // あ: three bytes each
    for (int round = 0; round < 2; ++round) {
        const QString stored = Store(teNone, longName, {"x"});
        EXPECT_LE(QFile::encodeName(stored).size(), 255) << stored.toStdString();
        EXPECT_TRUE(stored.endsWith(round == 0 ? QStringLiteral(".pdf") : QStringLiteral("(2).pdf")))
            << stored.toStdString();
        EXPECT_TRUE(stored.startsWith(QChar(0x3042)));
    }
    const QString longExtension = QStringLiteral("a.") + QString(300, QLatin1Char('x'));
    // "a." plus 300 letters is 302 bytes; the stored name is cut to exactly 255.
    EXPECT_EQ(QFile::encodeName(Store(teNone, longExtension, {"x"})).size(), 255);
}

TEST_F(SaveAttachedFileTest, NoFileWhenTheFolderCannotBeMade)
{
    QFile blocker(Root.path() + QStringLiteral("/file"));
    // A plain file in the way means the folder file/sub cannot be made; an empty folder path gets
    // no file either.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(OpenUniqueFile(QStringLiteral("a.txt"), blocker.fileName() + QStringLiteral("/sub")).Stream, nullptr);
    EXPECT_EQ(OpenUniqueFile(QStringLiteral("a.txt"), QString()).Stream, nullptr);

    auto writer = TSaveAttachedFile::Create(teBase64, QStringLiteral("a.txt"), blocker.fileName() + "/sub");
    // Create still answers a writer, with an empty name, and the calls on it below must not throw.
    EXPECT_TRUE(writer->GetFileName().isEmpty());
    writer->Write("QUJD"); // nothing happens
    writer->WriteText(QStringLiteral("QUJD"));
    writer->Finish();
}

// The attachment is complete and on disk when Finish returns; one that cannot be written or
// synced is an error and leaves no file, not even the empty one that reserved its name.
TEST_F(SaveAttachedFileTest, AttachmentThatCannotBeSavedRaisesAndLeavesNoFile)
{
    using SafeFile::Testing::TStep;
    for (const TStep step : {TStep::Write, TStep::Sync, TStep::Rename}) {
        SCOPED_TRACE(int(step));
        {
            auto writer = TSaveAttachedFile::Create(teNone, QStringLiteral("a.txt"), Folder());
            ASSERT_FALSE(writer->GetFileName().isEmpty());
            // Create runs before the fault exists, so only the later Write or Finish meets the EIO
            // for this step.
            const SaveFaults::TFault fault(step, EIO);
            bool raised = false;
            try {
                writer->Write("line");
                writer->Finish();
            } catch (const EInOutError &) {
                raised = true;
            }
            EXPECT_TRUE(raised);
        }
        EXPECT_EQ(SaveFaults::Entries(Folder()), QStringList());
    }
    // Completed when the writer goes without Finish.
    TSaveAttachedFile::Create(teNone, QStringLiteral("b.txt"), Folder())->Write("kept");
    // The writer is a temporary that dies at the end of the statement above, so the file is
    // complete before it is listed.
    EXPECT_EQ(SaveFaults::Entries(Folder()), QStringList{"b.txt"});
    EXPECT_EQ(Content(QStringLiteral("b.txt")), "kept\r\n");
}

TEST_F(SaveAttachedFileTest, NoFileWhenEveryNumberIsTaken)
{
    QDir().mkpath(Folder());
    // Fills x.txt and x(2).txt up to x(9999).txt; no further number is tried, so the next open
    // gets no stream and no name, while another name in the same folder still opens.
    for (int n = 1; n <= 9999; ++n) {
        QFile taken(Folder() + (n == 1 ? QStringLiteral("/x.txt") : QStringLiteral("/x(%1).txt").arg(n)));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    const TUniqueFile none = OpenUniqueFile(QStringLiteral("x.txt"), Folder());
    EXPECT_EQ(none.Stream, nullptr);
    EXPECT_TRUE(none.FileName.isEmpty());
    EXPECT_NE(OpenUniqueFile(QStringLiteral("y.txt"), Folder()).Stream, nullptr);
}

TEST_F(SaveAttachedFileTest, WritersDecodeByTransferEncoding)
{
    struct Case
    {
        TTransferEncodingKind kind;
        QList<QByteArray> lines;
        QByteArray content;
        const char *why;
    };
    // Base64 skips empty lines and characters outside its alphabet; uuencode decodes only between
    // begin and end and gives an empty file without begin; a trailing = in quoted-printable joins
    // the next line without CR LF.
    const Case cases[] = {
        {teBase64, {"SGVsbG8s", "", "IFdvcmxk", "IQ=="}, "Hello, World!", "line by line, empty lines ignored"},
        {teBase64, {"SGVsbG8sIFdvcmxkIQ=="}, "Hello, World!", "one joined line"},
        {teBase64, {"SGV*sbG8", "===="}, "Hello", "letters outside the alphabet skipped"},
        {teUUEncode, {"junk before", "begin 644 x.bin", "(:&5L;&\\@=74 ", "`", "end", "(:&5L;&\\@=74 "},
         "hello uu", "only the block between begin and end"},
        {teUUEncode, {"(:&5L;&\\@=74 "}, "", "no begin line"},
        {teQuotedPrintable, {"soft=", "joined", "", "=E3=81=82 =3D", "last"}, "softjoined\r\n\r\n\xe3\x81\x82 =\r\nlast\r\n",
         "quoted-printable decoded, empty lines kept"},
        {teNone, {"a", "", "b"}, "a\r\n\r\nb\r\n", "plain lines keep their empty lines"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString name = QStringLiteral("case%1.bin").arg(++n);
        ASSERT_EQ(Store(c.kind, name, c.lines), name) << c.why;
        EXPECT_EQ(Content(name), c.content) << c.why;
    }
}

TEST_F(SaveAttachedFileTest, TheFactoryChoosesByKind)
{
    auto base64 = TSaveAttachedFile::Create(teBase64, "1", Folder());
    auto qp = TSaveAttachedFile::Create(teQuotedPrintable, "2", Folder());
    auto uu = TSaveAttachedFile::Create(teUUEncode, "3", Folder());
    auto plain = TSaveAttachedFile::Create(teNone, "4", Folder());
    EXPECT_NE(dynamic_cast<TSaveAttachedFileBase64 *>(base64.get()), nullptr);
    EXPECT_NE(dynamic_cast<TSaveAttachedFileQuotedPrintable *>(qp.get()), nullptr);
    EXPECT_NE(dynamic_cast<TSaveAttachedFileUu *>(uu.get()), nullptr);
    EXPECT_NE(dynamic_cast<TSaveAttachedFileNon *>(plain.get()), nullptr);
    EXPECT_EQ(base64->GetFileName(), Folder() + QStringLiteral("/1"));
}

TEST_F(SaveAttachedFileTest, TextLines)
{
    {
        auto base64 = TSaveAttachedFile::Create(teBase64, "b.bin", Folder());
        base64->WriteText(QStringLiteral("QUJD"));
        auto plain = TSaveAttachedFile::Create(teNone, "p.txt", Folder());
        plain->WriteText(QStringLiteral("注文"));
    }
    EXPECT_EQ(Content("b.bin"), "ABC");
    EXPECT_EQ(Content("p.txt"), "\x92\x8d\x95\xb6\r\n") << "the ANSI code page";
}
