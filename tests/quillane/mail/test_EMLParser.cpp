#include "quillane/mail/EMLParser.h"

#include "MailTestLines.h"
#include "quillane/mail/EMLMail.h"
#include "shared/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>
#include <thread>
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

// Files are opened by the bytes of their paths: plain ASCII paths of every length around the
// room kept on the stack for them, and paths beyond ASCII, read as the file holds; a path that
// names no file is refused, and a path ends at a NUL.
TEST(EMLParser, ReadMailFileByItsPath)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + "/";
    const auto padded = [&folder](qsizetype length, const QString &tail) {
        // Nested folders (each name well under the file system's limit), then a file name of the
        // units left ending in the tail.
        QString path = folder;
        while (length - path.size() - tail.size() > 150)
            path += QString(100, QLatin1Char('d')) + "/";
        return path + QString(length - path.size() - tail.size(), QLatin1Char('f')) + tail;
    };
    const struct
    {
        const char *name;
        QString path;
    } files[] = {
        {"ASCII name", folder + "plain.eml"},
        {"name beyond ASCII", folder + QStringLiteral("注文-é.eml")},
        {"path of 510 units", padded(510, "x.eml")},
        {"path of 511 units", padded(511, "x.eml")},
        {"path of 512 units", padded(512, "x.eml")},
        {"path of 513 units", padded(513, "x.eml")},
        {"path of 900 units beyond ASCII", padded(900, QStringLiteral("注.eml"))},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file.path).path()));
        const QByteArray bytes = "Subject: " + QByteArray(file.name) + "\r\n\r\nbody\r\n";
        Write(file.path, bytes);
        EXPECT_EQ(TEMLParser::ReadMailFile(file.path), bytes);
        QByteArray kept("kept from before");
        TEMLParser::ReadMailFile(file.path, kept);
        EXPECT_EQ(kept, bytes);
        EXPECT_THROW(TEMLParser::ReadMailFile(file.path + "x"), EFOpenError) << "no such file";
    }
    EXPECT_THROW(TEMLParser::ReadMailFile(QString()), EFOpenError) << "no path";
    Write(folder + "a", "a");
    EXPECT_EQ(TEMLParser::ReadMailFile(folder + "a" + QChar(0) + "b"), "a") << "the path ends at a NUL";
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

// The lines of the bytes as a plain split at LF with every CR dropped.
static TRawByteStringDynArray PlainSplit(const QByteArray &bytes)
{
    TRawByteStringDynArray lines;
    for (QByteArray line : bytes.split('\n')) {
        line.removeIf([](char c) { return c == '\r'; });
        lines.append(line);
    }
    return lines;
}

// Files of many short lines (more than the list is first sized for), read as a plain split at LF
// with every CR dropped.
TEST(EMLParser, SplitSavedMailOfManyShortLines)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty lines", QByteArray(1000, '\n')},
        {"CR LF only", QByteArray("\r\n").repeated(700)},
        {"one letter lines", QByteArray("a\n").repeated(900) + "end"},
        {"CR inside short lines", QByteArray("a\rb\r\n").repeated(400)},
        {"long then short", QByteArray(5000, 'x') + QByteArray("\n").repeated(500)},
        {"LF lines, then one bare CR far on", QByteArray("ab\n").repeated(300) + "c\rd\nef\n"},
        {"CR LF lines, then LF lines", QByteArray("ab\r\n").repeated(300) + QByteArray("cd\n").repeated(300)},
        {"CR at a line start and CR CR LF", QByteArray("\rab\ncd\r\r\nef\r\n\r\ngh").repeated(200)},
        {"bare CR in the last line", QByteArray("ab\n").repeated(200) + "c\r"},
    };
    for (const auto &c : cases) {
        const TRawByteStringDynArray lines = TEMLParser::SplitSavedMail(c.bytes);
        EXPECT_EQ(lines, PlainSplit(c.bytes)) << c.name;
        EXPECT_TRUE(std::all_of(lines.cbegin(), lines.cend(), [](const QByteArray &line) {
            return !line.isEmpty() || line.isNull();
        })) << c.name << ": an empty line is a null byte string";
    }
}

// GetMail reads each file into a buffer it keeps for the next one and parses the lines in place:
// every mail must come out as the one made from the file's own lines, and must stay so once later
// files have overwritten that buffer (the raw header lines are decoded only when asked for).
TEST(EMLParser, MailsReadInPlaceAreTheMailsOfTheirLines)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray multipart =
        "Subject: " + ("=?ISO-2022-JP?B?" + MailTest::kJis.toBase64() + "?=") + "\r\n"
        "From: =?UTF-8?B?" + MailTest::kUtf8.toBase64() + "?= <shop@example.com>\r\n"
        "X-Folded: first\r\n\tsecond\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "preamble\r\n--b\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n\r\n" + MailTest::kJis + "\r\nplain\r\n"
        "--b\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" + QByteArray(3000, 'A') + "\r\n--b--\r\n";
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"1-multipart.eml", multipart},
        {"2-small.eml", "Subject: s\n\nbody\n"},
        {"3-cr-inside.eml", "Subject: a\rb\r\nX-Cr: c\r\r\n\r\nline\rone\r\n\r\n"},
        {"4-sjis.eml", "Content-Type: text/plain; charset=Shift_JIS\n\n" + MailTest::kSjis + "\n\n\n"},
        {"5-nul.eml", QByteArray("X-Nul: a\0b\n\nc\0d\n", 16)},
        {"6-no-line-end.eml", "Subject: last"},
        {"7-large.eml", "Subject: big\n\n" + QByteArray(2 << 20, 'x') + "\nend\n"},
        {"8-after-large.eml", "Subject: small\n\nx\n"},
    };
    for (const auto &file : files)
        Write(temp.filePath(file.name), file.bytes);

    const auto expectSame = [](const TEMLMail &mail, const TEMLMail &lines, const char *name) {
        EXPECT_TRUE(mail.GetHeaders() == lines.GetHeaders()) << name;
        EXPECT_EQ(mail.GetBodyLines(), lines.GetBodyLines()) << name;
        EXPECT_EQ(mail.GetHeaderLines(), lines.GetHeaderLines()) << name;
        EXPECT_EQ(mail.GetHeaderText(), lines.GetHeaderText()) << name;
        EXPECT_EQ(mail.GetAttachedFileNames(), lines.GetAttachedFileNames()) << name;
        EXPECT_EQ(mail.GetAllTextLines(), lines.GetAllTextLines()) << name;
        EXPECT_EQ(mail.GetBoundary(), lines.GetBoundary()) << name;
        EXPECT_EQ(mail.GetCodePage(), lines.GetCodePage()) << name;
        EXPECT_EQ(mail.GetParts().size(), lines.GetParts().size()) << name;
    };
    TEMLParser parser(temp.path(), TMailOptions());
    ASSERT_EQ(parser.GetCount(), int32_t(std::size(files)));
    std::vector<std::unique_ptr<TEMLMail>> mails;
    for (int32_t i = 0; i < parser.GetCount(); ++i)
        mails.push_back(parser.GetMail(i, QString()));
    for (int32_t i = parser.GetCount() - 1; i >= 0; --i)
        mails.push_back(parser.GetMail(i, QString())); // small files over a buffer left large
    std::thread other([&parser, &mails] {
        for (int32_t i = 0; i < parser.GetCount(); ++i)
            mails.push_back(parser.GetMail(i, QString()));
    });
    other.join();
    ASSERT_EQ(mails.size(), 3 * std::size(files));
    for (size_t m = 0; m < mails.size(); ++m) {
        const size_t index = m < std::size(files)       ? m
                             : m < 2 * std::size(files) ? 2 * std::size(files) - 1 - m
                                                        : m - 2 * std::size(files);
        const TEMLMail fromLines(parser.LoadLines(int32_t(index)), TMailOptions(), QString());
        expectSame(*mails[m], fromLines, files[index].name);
        EXPECT_EQ(mails[m]->GetFileName(), temp.filePath(files[index].name));
    }
    EXPECT_EQ(mails[0]->GetAttachedFileNames(), QStringList{"a.pdf"});
    EXPECT_EQ(mails[2]->GetHeaderLines(), (QStringList{"Subject: ab", "X-Cr: c"})) << "CRs inside dropped";
}

// Line ends and stray CRs at every place around the 64-byte blocks the splitter reads at a time,
// split as a plain split at LF with every CR dropped; mails read in place from such files give
// the lines of the split.
TEST(EMLParser, SplitSavedMailAroundBlockEdges)
{
    const struct
    {
        const char *name;
        QByteArray piece;
    } pieces[] = {
        {"LF", "\n"},        {"CR LF", "\r\n"},     {"bare CR", "\r"},         {"CR CR LF", "\r\r\n"},
        {"LF CR", "\n\r"},   {"CR x LF", "\r.\n"},  {"two bare CRs", "\r.\r"},
    };
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    int files = 0;
    for (const auto &piece : pieces) {
        for (qsizetype at = 0; at <= 140; ++at) {
            for (const qsizetype size : {qsizetype(64), qsizetype(65), qsizetype(128), qsizetype(150)}) {
                if (at > size)
                    continue;
                // CR LF lines around the piece, so that both the usual and the stray CR paths meet it.
                QByteArray bytes = QByteArray("ab\r\n").repeated(size / 4) + QByteArray(size % 4, 'y');
                bytes.insert(at, piece.piece);
                const std::string name = std::string(piece.name) + " at " + std::to_string(at) + " of " +
                                         std::to_string(size);
                EXPECT_EQ(TEMLParser::SplitSavedMail(bytes), PlainSplit(bytes)) << name;
                if (size == 128 && at % 7 == 0)
                    Write(temp.filePath(QStringLiteral("%1.eml").arg(files++, 4, 10, QLatin1Char('0'))),
                          "Subject: s\r\n\r\n" + bytes);
            }
        }
    }
    TEMLParser parser(temp.path(), TMailOptions());
    ASSERT_EQ(parser.GetCount(), files);
    for (int32_t i = 0; i < parser.GetCount(); ++i) {
        const TEMLMail fromLines(parser.LoadLines(i), TMailOptions(), QString());
        EXPECT_EQ(parser.GetMail(i, QString())->GetBodyLines(), fromLines.GetBodyLines()) << i;
    }
}

// The 32-byte scan (where the CPU has it) and the 16-byte one give the same lines, null where
// empty, around the block edges and stray CRs; lines are written from First on over a list that
// keeps what it held before First and is never shrunk.
TEST(EMLParser, SplitMailLinesScansAgree)
{
    QList<QByteArray> inputs{"", "\n", "\r", "ab", QByteArray("a\0b\r\nc", 6), QByteArray(1000, '\n'),
                             QByteArray("a\rb\r\n").repeated(400), QByteArray("\rab\ncd\r\r\nef\r\n\r\ngh").repeated(200)};
    for (const QByteArray piece : {"\n", "\r\n", "\r", "\r\r\n", "\n\r", "\r.\n"}) {
        for (qsizetype at = 0; at <= 130; ++at) {
            QByteArray bytes = QByteArray("ab\r\n").repeated(32) + "y";
            bytes.insert(at, piece);
            inputs.append(bytes);
        }
    }
    const auto split = [](const QByteArray &input, size_t first, bool wide) {
        QByteArray bytes = input;
        std::vector<QByteArrayView> lines(first + 3, QByteArrayView("kept"));
        const size_t end = SplitMailLines(bytes, lines, first, wide);
        EXPECT_GE(lines.size(), first + 3);
        TRawByteStringDynArray result;
        for (size_t i = 0; i < end; ++i) {
            EXPECT_EQ(lines[i].isNull(), i >= first && lines[i].isEmpty());
            result.append(lines[i].toByteArray());
        }
        return result;
    };
    for (const QByteArray &bytes : inputs) {
        const TRawByteStringDynArray plain = PlainSplit(bytes);
        for (const size_t first : {size_t(0), size_t(2)}) {
            TRawByteStringDynArray expected(qsizetype(first), "kept");
            expected += plain;
            EXPECT_EQ(split(bytes, first, false), expected) << bytes.toHex().toStdString();
            EXPECT_EQ(split(bytes, first, true), expected) << bytes.toHex().toStdString();
        }
    }
}
