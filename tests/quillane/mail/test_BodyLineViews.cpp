// The body lines a mail keeps as views into its decoded text: the same lines as GetBodyLines for
// every fixture mail, views that outlive the read buffer they were parsed from, and the lists a
// part makes of its own views.

#include "quillane/mail/EMLParser.h"
#include "quillane/mail/Mail.h"
#include "quillane/mail/MailMultipart.h"

#include "MailTestLines.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

namespace {

// Views against lines, one by one, null lines included.
void ExpectSameLines(const QList<QStringView> &views, const QStringList &lines, const std::string &name)
{
    ASSERT_EQ(views.size(), lines.size()) << name;
    for (qsizetype i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i], lines[i]) << name << " line " << i;
        EXPECT_EQ(views[i].isNull(), lines[i].isNull()) << name << " line " << i;
    }
}

void ExpectPartsSame(const QList<TMailMultipart> &parts, const std::string &name)
{
    for (const TMailMultipart &part : parts) {
        ExpectSameLines(part.TextLines().Lines, part.Lines(), name + " part");
        ExpectPartsSame(part.Parts(), name);
    }
}

// The line BodyTextsHold is asked about through LiesIn.
QStringView gLine;

// Whether the text holds gLine in place (the view lies within it).
bool LiesIn(QStringView text)
{
    return gLine.data() >= text.data() && gLine.data() + gLine.size() <= text.data() + text.size();
}

// Everything made of the views matches the list made of them, and each view lies within a text
// BodyTextsHold tests.
void ExpectViewsAreLines(const TMail &mail, const std::string &name)
{
    const QStringList lines = mail.GetBodyLines();
    ExpectSameLines(mail.GetBodyLineViews(), lines, name);
    const QList<QStringView> views = mail.GetBodyLineViews();
    for (qsizetype i = 0; i < views.size(); ++i) {
        gLine = views[i];
        if (!gLine.isEmpty()) {
            EXPECT_TRUE(mail.BodyTextsHold(LiesIn)) << name << " line " << i;
        }
    }
    EXPECT_EQ(mail.GetBody(), lines.join(QStringLiteral("\r\n"))) << name;
    ExpectPartsSame(mail.GetParts(), name);
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct TFixtureFolder
{
    QString Path; // relative to the fixtures
};

void PrintTo(const TFixtureFolder &folder, std::ostream *os)
{
    *os << folder.Path.toStdString();
}

// The folders of the fixtures that hold mail files.
std::vector<TFixtureFolder> FixtureFolders()
{
    const QDir fixtures(QStringLiteral(RONDEL_FIXTURES_DIR));
    QStringList folders;
    QDirIterator files(fixtures.path(), {QStringLiteral("*.eml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString folder = fixtures.relativeFilePath(files.nextFileInfo().path());
        if (!folders.contains(folder))
            folders.append(folder);
    }
    folders.sort();
    std::vector<TFixtureFolder> result;
    for (const QString &folder : folders)
        result.push_back({folder});
    return result;
}

class BodyLineViewsOfFixtures : public testing::TestWithParam<TFixtureFolder>
{
};

} // namespace

// Every mail of the folder read in place, the views read after all of them are parsed (the
// thread's read buffer then holds another file), beside the mail made from the file's lines;
// the list asked for before the views on every other mail.
TEST_P(BodyLineViewsOfFixtures, ViewsAreTheBodyLines)
{
    TEMLParser parser(QDir(QStringLiteral(RONDEL_FIXTURES_DIR)).filePath(GetParam().Path), TMailOptions());
    ASSERT_GT(parser.GetCount(), 0);
    std::vector<std::unique_ptr<TEMLMail>> mails;
    for (int32_t i = 0; i < parser.GetCount(); ++i) {
        mails.push_back(parser.GetMail(i, QString()));
        if (i % 2 == 1)
            mails.back()->GetBodyLines();
    }
    for (int32_t i = 0; i < parser.GetCount(); ++i) {
        const std::string name = parser.GetFileNames().at(i).toStdString();
        ExpectViewsAreLines(*mails[size_t(i)], name);
        const TEMLMail fromLines(parser.LoadLines(i), TMailOptions(), QString());
        ExpectViewsAreLines(fromLines, name + " from its lines");
        EXPECT_EQ(mails[size_t(i)]->GetBodyLines(), fromLines.GetBodyLines()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BodyLineViewsOfFixtures, testing::ValuesIn(FixtureFolders()),
                         [](const testing::TestParamInfo<TFixtureFolder> &info) {
                             std::string name = info.param.Path.toStdString();
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(uchar(c)); }, '_');
                             return name;
                         });

// Bodies whose lines the views must keep as the list has them: a last line without line end,
// NULs, empty lines, the chosen part of a multipart body, its preamble, and bodies of no lines.
TEST(BodyLineViews, Edges)
{
    const QByteArray base64 = QByteArray("one\r\ntw\0o\r\nthree", 16).toBase64();
    const QByteArray multipart = "Content-Type: multipart/alternative; boundary=\"b\"\r\n\r\n"
                                 "preamble\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n"
                                 "--b\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n\r\n" +
                                 MailTest::kJis + "\r\n\r\nend\r\n--b--\r\n";
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        QStringList Lines;
    } cases[] = {
        {"no-final-line-end", "Subject: a\r\n\r\nfirst\r\nlast", {"first", "last"}},
        {"nul-in-a-line",
         "Content-Type: text/plain; charset=Shift_JIS\r\n\r\n" + QByteArray("a\0b\r\n", 5) + MailTest::kSjis + "\r\n",
         {QString::fromUtf16(u"a\0b", 3), MailTest::kText}},
        {"base64-text-ends-at-nul",
         "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64 + "\r\n",
         {"one", "tw"}},
        {"empty-lines", "Subject: a\r\n\r\n\r\nx\r\n\r\n", {"", "x", ""}},
        {"multipart", multipart, {MailTest::kText, "", "end"}},
        {"multipart-preamble",
         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\nfirst\r\n\r\nsecond\r\n--b\r\n"
         "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n\r\nAAAA\r\n--b--\r\n",
         {"first", "", "second"}},
        {"no-body", "Subject: a", {}},
        {"empty-body", "Subject: a\r\n\r\n", {}},
    };
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    for (const auto &c : cases)
        Write(temp.filePath(QString::fromLatin1(c.Name) + ".eml"), c.Bytes);
    TEMLParser parser(temp.path(), TMailOptions());
    ASSERT_EQ(parser.GetCount(), int32_t(std::size(cases)));
    std::vector<std::unique_ptr<TEMLMail>> mails;
    for (int32_t i = 0; i < parser.GetCount(); ++i)
        mails.push_back(parser.GetMail(i, QString()));
    for (const auto &c : cases) {
        const QString path = temp.filePath(QString::fromLatin1(c.Name) + ".eml");
        const auto mail = std::find_if(mails.begin(), mails.end(),
                                       [&path](const auto &m) { return m->GetFileName() == path; });
        ASSERT_NE(mail, mails.end()) << c.Name;
        ExpectViewsAreLines(**mail, c.Name);
        EXPECT_EQ((*mail)->GetBodyLines(), c.Lines) << c.Name;
    }
}

// Threads asking one mail for its list and its views at once all get the same lines.
TEST(BodyLineViews, AskedFromSeveralThreads)
{
    const TEMLMail mail(MailTest::Lines("Subject: a\n\none\ntwo\nthree\n"), TMailOptions(), QString());
    const QStringList expected{"one", "two", "three"};
    std::vector<std::thread> threads;
    std::vector<QStringList> lists(8);
    std::vector<QList<QStringView>> views(8);
    for (size_t t = 0; t < lists.size(); ++t)
        threads.emplace_back([&, t] {
            lists[t] = mail.GetBodyLines();
            views[t] = mail.GetBodyLineViews();
        });
    for (std::thread &thread : threads)
        thread.join();
    for (size_t t = 0; t < lists.size(); ++t) {
        EXPECT_EQ(lists[t], expected);
        ExpectSameLines(views[t], expected, "thread");
    }
}

namespace {

class TListedMail : public TBasicMail
{
public:
    QStringList Lines;

    const THeaderMap &GetHeaders() const override { return FHeaders; }
    QStringList GetBodyLines() const override { return Lines; }
    QString GetBoundary() const override { return {}; }
    QStringList GetAttachedFileNames() const override { return {}; }

private:
    THeaderMap FHeaders;
};

} // namespace

// A mail that only lists its lines gets views of a list it keeps: the same views when asked
// again, and a copy keeps its own.
TEST(BodyLineViews, OfAMailThatListsItsLines)
{
    TListedMail mail;
    mail.Lines = QStringList{"a", QString(), "c"};
    const QList<QStringView> views = mail.GetBodyLineViews();
    ExpectSameLines(views, mail.Lines, "listed");
    EXPECT_EQ(mail.GetBodyLineViews().constFirst().data(), views.constFirst().data()) << "kept from the first call";

    TListedMail copy = mail;
    copy.Lines = QStringList{"x"};
    ExpectSameLines(copy.GetBodyLineViews(), copy.Lines, "copy");
    ExpectSameLines(mail.GetBodyLineViews(), QStringList{"a", QString(), "c"}, "original");
    mail = copy;
    ExpectSameLines(mail.GetBodyLineViews(), QStringList{"x"}, "assigned");
}

// A part's list follows the lines decoded into it, also where copies of the part shared a list
// before.
TEST(MailMultipart, ListsFollowTheLinesOfEachCopy)
{
    TMailMultipart part(0, QStringLiteral("b"));
    const TMailMultipart before = part;
    EXPECT_TRUE(part.Lines().isEmpty());
    uint32_t index = 0;
    TMailMultipart::DecodePartBody(part, {"one", "two", "--b"}, index);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(part.Lines(), (QStringList{"one", "two"}));
    EXPECT_TRUE(before.Lines().isEmpty());

    TMailMultipart copy = part;
    index = 0;
    TMailMultipart::DecodePartBody(copy, {"three", "--b--"}, index);
    EXPECT_EQ(copy.Lines(), (QStringList{"one", "two", "three"}));
    EXPECT_EQ(copy.GetLines(), copy.Lines());
    ExpectSameLines(copy.TextLines().Lines, copy.Lines(), "copy");
    EXPECT_EQ(part.Lines(), (QStringList{"one", "two"}));
    ExpectSameLines(part.TextLines().Lines, part.Lines(), "part");
}
