/*
 * Checks the body readers that turn raw byte lines into text lines, attachment names and written
 * files. They cover single text bodies by transfer encoding and code page, single attachments,
 * multipart walks, and name collection over parsed parts. Every reader takes the whole line array
 * plus the index of the first body line, so the tests put a header block ahead of the body. The
 * headers themselves reach the readers as a THeaderMap parsed separately.
 */
#include "quillane/mail/MailBody.h"

#include "quillane/mail/HeaderFields.h"
#include "MailTestLines.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using MailTest::Encode;
using MailTest::Lines;
using StringUtility::TRawByteStringDynArray;

namespace {

// Code page passed in the cases whose descriptions expect the charset to be found from the bytes
// rather than named.
constexpr int32_t kDetect = 0xFFFF;

// Decodes a body as a one-part mail would hold it and returns the lines DecodeTextBody appends to
// an empty list.
QStringList DecodeText(const QByteArray &headers, const QByteArray &body, int32_t codePage)
{
    const THeaderMap map = ParseHeaderLines(Lines(headers));
    // The fixed header line and the blank after it put the first body line at index 2. The map is
    // not built from them, so only the headers argument counts.
    const TRawByteStringDynArray lines = Lines("Ignored: header\n\n" + body);
    QStringList result;
    DecodeTextBody(lines, 2, map, codePage, result);
    return result;
}

} // namespace

TEST(DecodeTextBody, TransferEncodingsAndDetection)
{
    const QString sentence = MailTest::kSentence;
    // Two Shift_JIS lines, each ended by CR LF, as one Base64 string. The first case cuts it after
    // 60 characters, a multiple of 4, so the cut falls between Base64 quads.
    const QByteArray sjisBase64 = Encode(sentence + "\r\n2行目\r\n", 932).toBase64();
    const QByteArray utf8 = Encode(sentence, 65001);
    QByteArray utf8Qp;
    // Every byte of the UTF-8 sentence, printable or not, is written as "=" and its upper-case hex
    // digits, so the body holds only escapes.
    for (const char c : utf8)
        utf8Qp += "=" + QByteArray::number(uchar(c), 16).toUpper();
    struct Case
    {
        QByteArray headers;
        QByteArray body;
        int32_t codePage;
        QStringList expected;
        // Printed with a failing case so the report names what the case is about.
        const char *why;
    };
    // Line ends differ by encoding. In the second case "a\r\nb\r\n\r\n" gives a, b and one empty
    // line: the blank line counts, and only the final line end is dropped. The 7bit case keeps the
    // empty line after its last line end. The quoted-printable body is cut after 45 characters, 15
    // whole =XX escapes, with "=" as a soft break.
    const Case cases[] = {
        {"Content-Transfer-Encoding: base64", sjisBase64.left(60) + "\n" + sjisBase64.mid(60), kDetect,
         {sentence, "2行目"}, "Base64 Shift_JIS without charset: detected on the decoded bytes"},
        {"Content-Transfer-Encoding:  BaSe64 ", Encode("a\r\nb\r\n\r\n", 932).toBase64(), 932, {"a", "b", ""},
         "mixed case with blanks is Base64; one final line end adds no empty line"},
        {"Content-Transfer-Encoding: quoted-printable", utf8Qp.left(45) + "=\n" + utf8Qp.mid(45) + "\nend", kDetect,
         {sentence, "end"}, "quoted-printable: soft breaks joined, split at hard breaks, no empty last line"},
        {"Content-Transfer-Encoding: 7bit",
         Encode(sentence, 50220) + "\nplain ascii\n" + MailTest::kJis + "\n", kDetect,
         {sentence, "plain ascii", MailTest::kText, ""}, "7bit ISO-2022-JP: raw lines kept, the empty one too"},
        {"", Encode(sentence, 932) + "\n\xb1", kDetect, {sentence, QStringLiteral("ｱ")},
         "detection over the whole body decides for a line that alone says nothing"},
        {"", "abc\n\x80\x80\n" + Encode(sentence, 65001), kDetect,
         {"abc", QString(QChar(0x80)) + QChar(0x80), sentence},
         "nothing detected over the body: each line on its own, undetectable bytes kept one by one"},
        {"Content-Transfer-Encoding: x-uuencode", "begin 644 a\n#86)C\nend", kDetect, {"begin 644 a", "#86)C", "end"},
         "uuencode stays plain text"},
        {"", MailTest::kEuc, 20932, {MailTest::kText}, "the code page given wins"},
        {"", "", kDetect, {""}, "a body of one empty line"},
    };
    // Each case runs through DecodeText, and its why text names it on failure.
    for (const Case &c : cases)
        EXPECT_EQ(DecodeText(c.headers, c.body, c.codePage), c.expected) << c.why;

    // No body at all: the body start at the line count.
    QStringList none;
    // The start index 1 equals the line count of the one-line array, so no line is read and the
    // list stays empty.
    DecodeTextBody({"Subject: x"}, 1, THeaderMap(), kDetect, none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ReadSingleAttachment, NameAndFile)
{
    // The disposition is folded over two entries, the second starting with a blank, so the file
    // name is found only once the lines are unfolded.
    const THeaderMap pdf = ParseHeaderLines({"Content-Type: application/pdf",
                                             "Content-Transfer-Encoding: base64",
                                             "Content-Disposition: attachment;", " filename=\"請求書.pdf\""});
    // Start index 2 skips the header and the blank. The two Base64 lines together give the content
    // checked against "%PDF-1" below.
    const TRawByteStringDynArray lines{"Content-Type: application/pdf", "", "JVBE", "Ri0x"};
    QStringList names;
    // With an empty folder the file name is still listed.
    ReadSingleAttachment(lines, 2, pdf, names, QString());
    EXPECT_EQ(names, QStringList{"請求書.pdf"});

    names.clear();
    // The Content-Type alone, with no disposition, lists nothing.
    ReadSingleAttachment(lines, 2, ParseHeaderLines({"Content-Type: application/pdf"}), names, QString());
    EXPECT_TRUE(names.isEmpty()) << "no disposition: no name";

    names.clear();
    ReadSingleAttachment(lines, 2, ParseHeaderLines({"Content-Disposition: attachment"}), names, QString());
    EXPECT_EQ(names, QStringList{""}) << "a disposition without file name lists an empty name";

    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    names.clear();
    // Given a folder, the attachment is written there under its header file name, with the Base64
    // lines decoded.
    ReadSingleAttachment(lines, 2, pdf, names, temp.path());
    QFile written(temp.filePath("請求書.pdf"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "%PDF-1");

    // A quoted-printable file is stored decoded, not run through the Base64 decoder.
    const THeaderMap qp = ParseHeaderLines({"Content-Type: application/octet-stream",
                                            "Content-Transfer-Encoding: quoted-printable",
                                            "Content-Disposition: attachment; filename=notes.txt"});
    // Start index 1 skips only the blank first line. The "=" ending "caf=C3=A9 =" is a soft break,
    // so the two lines join into one and the file gets a single CR LF at its end. Names were not
    // cleared, so the PDF name from the earlier write stays first.
    ReadSingleAttachment({"", "caf=C3=A9 =", "au lait"}, 1, qp, names, temp.path());
    QFile notes(temp.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), "caf\xc3\xa9 au lait\r\n");
    EXPECT_EQ(names, (QStringList{"請求書.pdf", "notes.txt"})) << "the header's name, not the numbered file";
}

TEST(ParseMultipartBody, WalkPreambleAndAttachments)
{
    // Two parts shared by the first case: a zip attachment, then a multipart/alternative body
    // whose own part is a PNG attachment closed by its own close delimiter. The outer close
    // delimiter is added per case.
    const QByteArray parts = "--b\n"
                             "Content-Type: application/zip\n"
                             "Content-Disposition: attachment; filename=a.zip\n"
                             "\n"
                             "UEsD\n"
                             "--b\n"
                             "Content-Type: multipart/alternative; boundary=alt\n"
                             "\n"
                             "--alt\n"
                             "Content-Type: image/png\n"
                             "Content-Disposition: attachment; filename=inner.png\n"
                             "\n"
                             "--alt--\n";
    // partCount is the number of parts ParseMultipartBody appends to mailParts.
    struct Case
    {
        QByteArray contentType;
        QByteArray body;
        QStringList lines;
        QStringList names;
        int partCount;
        const char *why;
    };
    // In the third case neither "--B" nor "--b x" is a delimiter of "b". All seven lines,
    // including the empty one after the last line end, are preamble and no part is made.
    const Case cases[] = {
        {"multipart/mixed; boundary=b", "preamble " + MailTest::kSjis + "\n\n" + parts + "--b--\n",
         {"preamble " + MailTest::kText, ""}, {"a.zip", "inner.png"}, 2,
         "no text part: the preamble becomes the body; nested attachment names are listed"},
        {"multipart/mixed; boundary=b",
         "pre\n--b\nContent-Type: text/plain\n\nchosen\n--b--\n--b\nContent-Type: text/plain\n\nafter close\n",
         {"chosen"}, {}, 1, "the first close delimiter ends the walk; the preamble is not used"},
        {"multipart/mixed; boundary=b", "pre\n--B\nContent-Type: text/plain\n\ntext\n--b x\n", {"pre", "--B",
         "Content-Type: text/plain", "", "text", "--b x", ""}, {}, 0, "no delimiter matches: all lines are preamble"},
        {"multipart/report; boundary=b", "report preamble", {"report preamble"}, {}, 0,
         "a report without parts keeps its preamble"},
        {"multipart/report; boundary=b",
         "report preamble\n--b\nContent-Disposition: attachment; filename=r.txt\n\nx\n--b--", {}, {"r.txt"}, 1,
         "a report's first part is the body even when it is an attachment"},
        {"multipart/mixed; boundary=b", "--b\nContent-Type: text/plain\n\nunclosed\nlast line", {"unclosed",
         "last line"}, {}, 1, "no close delimiter: the part ends at the last line"},
    };
    for (const Case &c : cases) {
        // The dummy header and blank put the multipart body at index 2, as a whole mail would.
        const TRawByteStringDynArray lines = Lines("Content-Type: x\n\n" + c.body);
        QList<TMailMultipart> mailParts;
        QStringList body;
        QStringList names;
        // Code page 932 is the one the Shift_JIS preamble of the first case is read with.
        ParseMultipartBody(lines, 2, "b", 932, QString::fromLatin1(c.contentType), TMailOptions(), mailParts, body,
                           names, QString());
        EXPECT_EQ(body, c.lines) << c.why;
        EXPECT_EQ(names, c.names) << c.why;
        EXPECT_EQ(mailParts.size(), c.partCount) << c.why;
    }
}

TEST(CollectAttachmentNames, NamedPartsAndChildrenOfUnnamedOnes)
{
    // The first outer part is named. The second is an unnamed multipart/related holding one named
    // part and one disposition without a file name.
    const TRawByteStringDynArray lines = Lines("--b\n"
                                               "Content-Disposition: attachment; filename=one.txt\n"
                                               "\n"
                                               "--b\n"
                                               "Content-Type: multipart/related; boundary=r\n"
                                               "\n"
                                               "--r\n"
                                               "Content-Disposition: attachment; filename=two.txt\n"
                                               "\n"
                                               "--r\n"
                                               "Content-Disposition: attachment\n"
                                               "\n"
                                               "--r--\n"
                                               "--b--");
    QList<TMailMultipart> parts;
    // ParsePart leaves the index on the next delimiter, so the loop reads part after part. It
    // stops once the index reaches the last line, the outer close delimiter.
    for (uint32_t index = 0; index + 1 < uint32_t(lines.size());)
        parts.append(TMailMultipart::ParsePart(lines, "b", index, QString()));
    // The list starts with an entry to show that names are appended after what it holds.
    QStringList names{"earlier"};
    // Unnamed parts are searched for children. The nameless child adds nothing here, while
    // ReadSingleAttachment lists an empty name for such a part.
    CollectAttachmentNames(parts, names);
    EXPECT_EQ(names, (QStringList{"earlier", "one.txt", "two.txt"})) << "a part without a name adds nothing itself";
}
