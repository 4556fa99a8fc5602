#include "quillane/mail/EMLParser.h"

#include "MailTestLines.h"
#include "shared/Exceptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>
#include <sys/stat.h>

using StringUtility::TRawByteStringDynArray;

namespace {

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST(EMLParser, CollectsEmlFilesSortedByName)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path();
    for (const char *name : {"z.eml", "a.eml", "A.eml", "10.eml", "9.eml", ".hidden.eml", "b.txt", "c.eml.bak"})
        Write(folder + "/" + name, "Subject: x\n\nbody\n");
    ASSERT_TRUE(QDir(folder).mkdir("c.eml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe.eml").constData(), 0600), 0);

    const TEMLParser parser(folder, TMailOptions());
    const QStringList expected{folder + "/.hidden.eml", folder + "/10.eml", folder + "/9.eml",
                               folder + "/A.eml",       folder + "/a.eml",  folder + "/z.eml"};
    EXPECT_EQ(parser.GetFileNames(), expected) << "ordinal order; no folder, no pipe, no other extension";
    EXPECT_EQ(parser.GetCount(), 6);
    EXPECT_EQ(parser.GetFolder(), folder);

    const TEMLParser slashed(folder + "/", TMailOptions());
    EXPECT_EQ(slashed.GetFileNames(), expected) << "the same paths with a trailing delimiter";
    EXPECT_EQ(slashed.GetFolder(), folder + "/") << "the folder as given";
}

TEST(EMLParser, FoldersWithoutMails)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    EXPECT_EQ(TEMLParser(temp.path(), TMailOptions()).GetCount(), 0);
    EXPECT_EQ(TEMLParser(temp.filePath("missing"), TMailOptions()).GetCount(), 0);
    EXPECT_EQ(TEMLParser(QString(), TMailOptions()).GetCount(), 0);
}

TEST(EMLParser, LinesOfSavedFiles)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    struct Case
    {
        const char *name;
        QByteArray bytes;
        TRawByteStringDynArray lines;
        QStringList body;
    };
    const Case cases[] = {
        {"1.eml", "Subject: s\r\n\r\na\r\nb", {"Subject: s", "", "a", "b"}, {"a", "b"}},
        {"2.eml", "Subject: s\n\na\nb", {"Subject: s", "", "a", "b"}, {"a", "b"}},
        {"3.eml", "Subject: s\n\na\n", {"Subject: s", "", "a", ""}, {"a"}},
        {"4.eml", "Subject: s\n\na\n\n", {"Subject: s", "", "a", "", ""}, {"a", ""}},
        {"5.eml", "", {""}, {}},
        {"6.eml", "x\r\ry\rz\n\r\n", {"xyz", "", ""}, {}},
    };
    for (const Case &c : cases)
        Write(temp.filePath(c.name), c.bytes);
    TEMLParser parser(temp.path(), TMailOptions());
    ASSERT_EQ(parser.GetCount(), int32_t(std::size(cases)));
    for (int32_t i = 0; i < parser.GetCount(); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(parser.LoadLines(i), c.lines) << c.name;
        const std::unique_ptr<TEMLMail> mail = parser.GetMail(i, QString());
        EXPECT_EQ(mail->GetBodyLines(), c.body) << c.name;
        EXPECT_EQ(mail->GetFileName(), temp.filePath(c.name));
    }
    // An empty file: no headers (beyond the always present Content-Type) and no body.
    const std::unique_ptr<TEMLMail> empty = parser.GetMail(4, QString());
    EXPECT_EQ(empty->GetHeaders().size(), 1u);
}

TEST(EMLParser, Failures)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    Write(temp.filePath("a.eml"), "Subject: s\n\nbody\n");
    Write(temp.filePath("b.eml"), "Subject: s\n\nbody\n");
    TEMLParser parser(temp.path(), TMailOptions());
    ASSERT_EQ(parser.GetCount(), 2);
    EXPECT_THROW(parser.GetMail(2, QString()), std::out_of_range);
    EXPECT_THROW(parser.GetMail(-1, QString()), std::out_of_range);
    EXPECT_THROW(parser.LoadLines(2), std::out_of_range);

    ASSERT_TRUE(QFile::remove(temp.filePath("a.eml")));
    EXPECT_THROW(parser.GetMail(0, QString()), EFOpenError) << "a file that vanished";
    EXPECT_EQ(parser.GetMail(1, QString())->GetBodyLines(), QStringList{"body"}) << "the next one still reads";

    // Replaced after the listing by a pipe without a writer, or by a folder: refused, never waited on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(temp.filePath("a.eml")).constData(), 0600), 0);
    EXPECT_THROW(parser.GetMail(0, QString()), EFOpenError) << "a pipe";
    ASSERT_TRUE(QFile::remove(temp.filePath("a.eml")));
    ASSERT_TRUE(QDir(temp.path()).mkdir("a.eml"));
    EXPECT_THROW(parser.GetMail(0, QString()), EFOpenError) << "a folder";
}

TEST(EMLParser, OptionsReachTheMails)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    Write(temp.filePath("m.eml"), "Content-Type: multipart/alternative; boundary=b\n\n"
                                  "--b\nContent-Type: text/plain\n\nplain\n"
                                  "--b\nContent-Type: text/html\n\nhtml\n--b--\n");
    TMailOptions options;
    options.TextPartPreference = 1;
    EXPECT_EQ(TEMLParser(temp.path(), options).GetMail(0, QString())->GetBodyLines(), QStringList{"html"});
    EXPECT_EQ(TEMLParser(temp.path(), TMailOptions()).GetMail(0, QString())->GetBodyLines(), QStringList{"plain"});
}

TEST(EMLParser, SplitSavedMail)
{
    EXPECT_EQ(TEMLParser::SplitSavedMail(""), TRawByteStringDynArray{""});
    EXPECT_EQ(TEMLParser::SplitSavedMail("\n"), (TRawByteStringDynArray{"", ""}));
    EXPECT_EQ(TEMLParser::SplitSavedMail("\r"), TRawByteStringDynArray{""});
    EXPECT_EQ(TEMLParser::SplitSavedMail(QByteArray("a\0b\r\nc", 6)),
              (TRawByteStringDynArray{QByteArray("a\0b", 3), "c"}))
        << "a NUL byte is kept";

    // The lines share one buffer, yet each behaves as a string of its own.
    QByteArray bytes("first\r\nsecond\r\nthird");
    TRawByteStringDynArray lines = TEMLParser::SplitSavedMail(bytes);
    bytes.fill('x');
    bytes.clear();
    ASSERT_EQ(lines, (TRawByteStringDynArray{"first", "second", "third"}));
    lines[0].append("-grown-well-beyond-its-place");
    EXPECT_EQ(lines[0], "first-grown-well-beyond-its-place");
    EXPECT_EQ(lines[1], "second") << "a neighbour is not overwritten";
    QByteArray last = lines[2];
    lines.clear();
    last.append(" and more");
    last[0] = 'T';
    EXPECT_EQ(last, "Third and more") << "the last holder of the buffer";
}
