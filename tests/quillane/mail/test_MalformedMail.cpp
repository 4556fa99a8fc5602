// Broken and hostile mails: each must parse without an exception and without reading past its
// lines (the sanitizer build runs these), and the parts that can be read must still be read.

#include "quillane/mail/EMLParser.h"
#include "quillane/mail/Mail.h"

#include "MailTestLines.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <random>

using MailTest::Lines;
using StringUtility::TRawByteStringDynArray;

namespace {

// Fatal assertions here return only from this helper, not from the calling test, so a failed open
// or a short write is reported while the caller goes on.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Draws through an int distribution and narrows to char, since std::uniform_int_distribution is
// not defined for char types; a seeded engine gives the same bytes on every run, so a failing
// round can be replayed.
QByteArray RandomBytes(std::mt19937 &random, qsizetype size)
{
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(byte(random));
    return bytes;
}

// Splits the raw bytes into lines as a saved mail would be, then builds the mail from them;
// preference goes into TextPartPreference, and the damaged-sample test passes 0 or 1.
std::unique_ptr<TMail> ParseBytes(const QByteArray &bytes, int preference = 0)
{
    TMailOptions options;
    options.TextPartPreference = preference;
    return std::make_unique<TMail>(TEMLParser::SplitSavedMail(bytes), options, 50220, QString());
}

// Collects every .eml under the fixtures folder, subfolders included; a file that cannot be opened
// is skipped without a failure, which is why the caller checks the count.
QList<QByteArray> CorpusMails()
{
    QList<QByteArray> mails;
    QDirIterator it(QStringLiteral(RONDEL_FIXTURES_DIR), {QStringLiteral("*.eml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            mails << file.readAll();
    }
    return mails;
}

} // namespace

TEST(MalformedMail, Cases)
{
    struct Case
    {
        const char *why;
        QByteArray bytes;
        QStringList body;
        QStringList names;
    };
    // The expectations pin what survives: an unclosed multipart still yields its text and
    // attachment name, and a cut percent escape gives U+FFFD followed by the leftover "%8". The
    // NUL case passes an explicit length of 19 because the literal would otherwise end at its
    // first NUL.
    const Case cases[] = {
        {"truncated inside the headers", "From: a@example.com\r\nSubject: =?ISO-2022-JP?B?GyRCQ21K", {}, {}},
        {"truncated inside an encoded word of a folded header", "Subject: =?UTF-8?B?5rOo\r\n =?UTF-8?Q?=E6=", {},
         {}},
        {"header without a value", "Content-Type:\r\nContent-Transfer-Encoding:\r\n\r\nbody", {"body"}, {}},
        {"boundary that never closes",
         "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nopen\r\n"
         "--b\r\nContent-Disposition: attachment; filename=a.bin\r\n\r\nAAAA",
         {"open"}, {"a.bin"}},
        {"a part without headers",
         "Content-Type: multipart/mixed; boundary=b\r\n\r\npre\r\n--b\r\n--b\r\nContent-Type: text/plain\r\n\r\nok\r\n"
         "--b--",
         {"ok"}, {}},
        {"a part without its empty line at the end",
         "Content-Type: multipart/alternative; boundary=b\r\n\r\npre\r\n--b\r\nContent-Type: text/plain", {"pre"},
         {}},
        {"nested body that never closes",
         "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: multipart/alternative; boundary=c\r\n"
         "\r\n--c\r\nContent-Type: text/plain\r\n\r\ninner\r\n--b\r\nContent-Type: text/plain\r\n\r\nouter",
         {"inner"}, {}},
        {"a report without parts", "Content-Type: multipart/report; boundary=r\r\n\r\nonly a preamble\r\n",
         {"only a preamble", ""}, {}},
        {"an empty report", "Content-Type: multipart/report; boundary=r", {}, {}},
        {"Base64 with garbage and a cut group",
         "Content-Transfer-Encoding: base64\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n5rOo*!5paH\r\n5rO",
         {QStringLiteral("注文\uFFFD")}, {}},
        {"quoted-printable with broken escapes",
         "Content-Transfer-Encoding: quoted-printable\r\n\r\na=ZZb=\r\n=4\r\n=", {"ab"}, {}},
        {"unknown charset", "Content-Type: text/plain; charset=x-unknown-42\r\n\r\nplain", {"plain"}, {}},
        {"percent escape without digits in an attachment name",
         "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename*=UTF-8''%E3%8\r\n\r\nAAAA", {},
         {QString::fromUtf8("\xef\xbf\xbd") + "%8"}},
        {"NUL bytes in headers and body", QByteArray("Subject: a\0b\r\n\r\nx\0y", 19), {QString("x") + QChar(0) + "y"},
         {}},
        {"a boundary of one dash", "Content-Type: multipart/mixed; boundary=-\r\n\r\n---\r\nContent-Type: text/plain\r\n\r\nt\r\n-----", {"t"}, {}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TMail> mail;
        // ASSERT here ends the test at the first case that throws, since mail would then be null
        // and the lines below would dereference it.
        ASSERT_NO_THROW(mail = ParseBytes(c.bytes)) << c.why;
        EXPECT_EQ(mail->GetBodyLines(), c.body) << c.why;
        EXPECT_EQ(mail->GetAttachedFileNames(), c.names) << c.why;
        EXPECT_NO_THROW(mail->GetHeaderText()) << c.why;
        EXPECT_NO_THROW(mail->GetAllTextLines()) << c.why;
    }
}

TEST(MalformedMail, BinaryGarbage)
{
    std::mt19937 random(20240115);
    // Sizes run from 1 byte in round 0 to 1 + 39 * 997 = 38884 bytes in round 39. Round % 4 picks
    // the frame: 0 is pure garbage, 1 a multipart whose boundary is the single byte 0xFF, 2 Base64
    // and 3 quoted-printable.
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes = RandomBytes(random, 1 + round * 997);
        if (round % 4 == 1)
            bytes.prepend("Content-Type: multipart/mixed; boundary=\"\xff\"\r\n\r\n--\xff\r\n");
        if (round % 4 == 2)
            bytes.prepend("Content-Transfer-Encoding: base64\r\n\r\n");
        if (round % 4 == 3)
            bytes.prepend("Content-Transfer-Encoding: quoted-printable\r\n\r\n");
        EXPECT_NO_THROW(ParseBytes(bytes)) << round;
    }
}

// Every sample mail, cut short at many places and with bytes overwritten at random.
TEST(MalformedMail, DamagedSampleMails)
{
    const QList<QByteArray> mails = CorpusMails();
    // Guards against a missing or empty fixtures folder, where every loop below would pass without
    // parsing anything.
    ASSERT_GE(mails.size(), 5);
    std::mt19937 random(42);
    for (const QByteArray &mail : mails) {
        // The step is a sixtieth of the mail, at least 1, so a 3000-byte mail is cut at 0, 50,
        // ..., 2950 and one under 60 bytes at every byte; cut % 2 changes between cuts only when
        // the step is odd.
        for (qsizetype cut = 0; cut < mail.size(); cut += std::max<qsizetype>(1, mail.size() / 60))
            EXPECT_NO_THROW(ParseBytes(mail.left(cut), cut % 2));
        for (int round = 0; round < 30; ++round) {
            QByteArray damaged = mail;
            std::uniform_int_distribution<qsizetype> at(0, damaged.size() - 1);
            for (int n = 0; n < 8; ++n)
                damaged[at(random)] = char(std::uniform_int_distribution<int>(0, 255)(random));
            EXPECT_NO_THROW(ParseBytes(damaged, round % 2));
        }
    }
}

TEST(MalformedMail, EmptyAndLargeFiles)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The test reads index 0 as the empty file and index 1 as the large one.
    Write(temp.filePath("0-empty.eml"), QByteArray());

    // A 20 MB attachment beside a text part: the text is chosen, the attachment only named.
    QByteArray large = "From: shop@example.jp\r\n"
                       "Content-Type: multipart/mixed; boundary=\"big\"\r\n"
                       "\r\n"
                       "--big\r\n"
                       "Content-Type: text/plain; charset=ISO-2022-JP\r\n"
                       "\r\n" +
                       MailTest::kJis +
                       "\r\n"
                       "--big\r\n"
                       "Content-Type: application/octet-stream\r\n"
                       "Content-Transfer-Encoding: base64\r\n"
                       "Content-Disposition: attachment; filename=\"large.bin\"\r\n"
                       "\r\n";
    std::mt19937 random(7);
    // 20 MiB of random bytes become 6990507 Base64 groups, 27962028 characters, which the loop
    // below splits into 367922 lines of at most 76 characters.
    const QByteArray encoded = RandomBytes(random, 20 * 1024 * 1024).toBase64();
    // Each 76-character line gains CR LF, hence the 78/76 factor; the 64 extra bytes leave room
    // for the last short line and the closing delimiter.
    large.reserve(large.size() + encoded.size() * 78 / 76 + 64);
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        large.append(encoded.constData() + i, std::min<qsizetype>(76, encoded.size() - i));
        large += "\r\n";
    }
    large += "--big--\r\n";
    Write(temp.filePath("1-large.eml"), large);

    TEMLParser parser(temp.path(), TMailOptions());
    ASSERT_EQ(parser.GetCount(), 2);
    const std::unique_ptr<TEMLMail> empty = parser.GetMail(0, QString());
    EXPECT_TRUE(empty->GetBodyLines().isEmpty());
    // Even an empty file yields exactly one header entry.
    EXPECT_EQ(empty->GetHeaders().size(), 1u);

    const std::unique_ptr<TEMLMail> mail = parser.GetMail(1, QString());
    EXPECT_EQ(mail->GetBodyLines(), QStringList{MailTest::kText});
    EXPECT_EQ(mail->GetAttachedFileNames(), QStringList{"large.bin"});

    // The same attachment as a single part that is never closed by anything.
    const QByteArray single = "Content-Type: application/octet-stream\r\n"
                              "Content-Transfer-Encoding: base64\r\n"
                              "Content-Disposition: attachment; filename=\"large.bin\"\r\n\r\n" +
                              encoded;
    // Here the Base64 text has no line breaks at all, so the attachment is one line of about 28
    // million characters with no closing boundary.
    EXPECT_EQ(ParseBytes(single)->GetAttachedFileNames(), QStringList{"large.bin"});
}
