// Mails written as real mail programs and shop systems write them (tests/fixtures/mail-mends):
// each must give the body lines, attachment names and header values a reader expects.

#include "quillane/mail/AttachedFileParser.h"
#include "quillane/mail/CharNkfConv.h"
#include "quillane/mail/EMLMail.h"
#include "quillane/mail/EMLParser.h"
#include "quillane/mail/HeaderFields.h"
#include "quillane/mail/Mail.h"
#include "quillane/mail/SaveAttachedFile.h"
#include "shared/Base64.h"
#include "shared/MailUtils.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

using StringUtility::TMailUtils;
using StringUtility::TRawByteStringDynArray;

namespace {

// Reads a fixture from the mail-mends folder, splits it into lines and builds a TEMLMail with the
// given text part preference and attachment folder.
std::unique_ptr<TEMLMail> LoadFixture(const QString &file, int preference = 0, const QString &folder = QString())
{
    const QString path = QStringLiteral(RONDEL_FIXTURES_DIR "/mail-mends/") + file;
    TMailOptions options;
    options.TextPartPreference = preference;
    return std::make_unique<TEMLMail>(TEMLParser::SplitSavedMail(TEMLParser::ReadMailFile(path)), options, folder);
}

// One fixture case: the expected body lines, the attachment names in order and selected header
// values. Name also becomes the gtest case name.
struct TMendCase
{
    const char *Name;
    const char *File;
    int Preference;
    QStringList Body;
    QStringList Attachments;
    std::vector<std::pair<QString, QString>> Headers; // key -> GetHeaderValue
};

// gtest prints a parameter with this on failure, so a failing case shows its name and file rather
// than raw bytes.
void PrintTo(const TMendCase &c, std::ostream *os)
{
    *os << c.Name << " (" << c.File << ")";
}

// The body expected from both HTML fixtures: the HTML part's lines as they stand, markup kept.
const QStringList kHtmlLines{QStringLiteral("<p>ご注文ありがとうございます</p>"), QStringLiteral("<p>合計 1,000円</p>")};

// Preference 1 in the second case asks for HTML before plain text, so its body is the HTML part's
// lines. Every other case uses the default 0.
const TMendCase kMendCases[] = {
    {"RelatedWithTypeParameterIsEntered", "related_type_html.eml", 0, kHtmlLines, {"invoice.pdf"}, {}},
    {"RelatedUnderAlternativeIsEntered", "alternative_plain_related.eml", 1, kHtmlLines, {}, {}},
    {"InlineTextPartIsTheBody", "inline_text_part.eml", 0,
     {QStringLiteral("注文の確認です"), QStringLiteral("よろしくお願いします")}, {}, {}},
    {"PaddedDelimiters", "padded_delimiters.eml", 0, {"the text part"}, {"invoice.pdf"}, {}},
    {"UnquotedBoundaryEndsAtBlank", "unquoted_boundary_blank.eml", 0, {"body text"}, {}, {}},
    {"OuterDelimiterEndsUnclosedNestedBody", "nested_without_close.eml", 0, {"inner text"}, {"orders.csv"}, {}},
    {"FoldedHeadersUnfold", "folded_headers.eml", 0, {"body"}, {},
     {{"From:", QStringLiteral("楽天市場店 <shop@example.jp>")},
      {"Date:", "Tue, 2 Apr 2024 09:05:00 +0900"},
      {"Subject:", QStringLiteral("ご注文確認")},
      {"X-Words:", QStringLiteral("ご注文確認")},
      {"Content-Type:", "text/plain;\tcharset=UTF-8"}}},
    {"CharacterSplitBetweenEncodedWords", "split_encoded_words.eml", 0, {"body"}, {},
     {{"Subject:", QStringLiteral("ご注文確認")}, {"X-Q:", QStringLiteral("ご注文確認")}}},
    {"RawUtf8HeaderText", "raw_utf8_header.eml", 0, {"body"}, {},
     {{"From:", QStringLiteral("楽天 太郎 <taro@example.jp>")}, {"Subject:", QStringLiteral("【楽天市場】注文内容ご確認")}}},
    {"QuotedPrintableSoftBreakWithPadding", "qp_soft_break_padding.eml", 0,
     {QStringLiteral("ご注文確認end"), "trailing blanks stay  "}, {}, {}},
    {"QuotedPrintableSoftBreakWithPaddingInPart", "qp_soft_break_padding_part.eml", 0,
     {QStringLiteral("ご注文確認end")}, {}, {}},
    {"Iso2022JpLineLeftShiftedInBase64", "jis_base64_unterminated.eml", 0,
     {QStringLiteral("注文"), "abc", QStringLiteral("確認")}, {}, {}},
    {"Iso2022JpLineLeftShiftedInQuotedPrintablePart", "jis_qp_unterminated_part.eml", 0,
     {QStringLiteral("注文"), "abc", QStringLiteral("確認")}, {}, {}},
    {"AttachmentNames", "attachment_names.eml", 0, {"see the files"},
     {"invoice.pdf", "it's 'quoted'.txt", "a+b c.txt"}, {}},
};

// Empty fixture class; each row of kMendCases runs ReadsAsExpected once.
class MailMends : public testing::TestWithParam<TMendCase>
{
};

} // namespace

TEST_P(MailMends, ReadsAsExpected)
{
    const TMendCase &c = GetParam();
    // File names are ASCII, so fromLatin1 is enough.
    const std::unique_ptr<TEMLMail> mail = LoadFixture(QString::fromLatin1(c.File), c.Preference);
    // Lines and names are joined and compared as std::string, so a failure prints the whole text
    // at once.
    EXPECT_EQ(mail->GetBodyLines().join('\n').toStdString(), c.Body.join('\n').toStdString());
    EXPECT_EQ(mail->GetAttachedFileNames().join('|').toStdString(), c.Attachments.join('|').toStdString());
    // Only the headers a case lists are checked, and the key is printed with a failure.
    for (const auto &[name, value] : c.Headers)
        EXPECT_EQ(mail->GetHeaderValue(name).toStdString(), value.toStdString()) << name.toStdString();
}

// The fourth argument names each instance by its Name, so Name must be a valid gtest name:
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, MailMends, testing::ValuesIn(kMendCases),
                         [](const testing::TestParamInfo<TMendCase> &info) { return std::string(info.param.Name); });

// With a folder given, each attachment is written under its listed name, with quotes, plus signs
// and blanks kept.
TEST(MailMendsFiles, AttachmentsAreWrittenUnderTheirNames)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::unique_ptr<TEMLMail> mail = LoadFixture(QStringLiteral("attachment_names.eml"), 0, folder.path());
    EXPECT_EQ(mail->GetAttachedFileNames(), (QStringList{"invoice.pdf", "it's 'quoted'.txt", "a+b c.txt"}));
    QFile pdf(QDir(folder.path()).filePath("invoice.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << "named by the Content-Type name parameter";
    EXPECT_EQ(pdf.readAll(), "%PDF-1.4\n");
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath("it's 'quoted'.txt")));
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath("a+b c.txt")));
}

TEST(MailMendsFiles, ManyAttachmentsOfOneNameAreAllKept)
{
    // Each attachment of a name takes the next free number, past 9999 too, without trying every
    // taken one again.
    constexpr int count = 2000;
    // Every part carries the same file name, and each body is its own index followed by CR LF.
    QByteArray text = "Content-Type: multipart/mixed; boundary=m\r\n\r\n";
    for (int i = 0; i < count; ++i)
        text += "--m\r\nContent-Disposition: attachment; filename=a.txt\r\n\r\n" + QByteArray::number(i) + "\r\n";
    text += "--m--\r\n";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A file of the name left from an earlier mail is not overwritten.
    QFile earlier(QDir(folder.path()).filePath("a.txt"));
    // This a.txt takes the plain name, so part i is written as a(i+2).txt. The last of the 2000 is
    // a(2001).txt and holds "1999" and CR LF.
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    QBuffer buffer(&text);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The mail is read from memory, with default options, code page 50220 and the folder to write
    // into.
    const TMail mail(buffer, TMailOptions(), 50220, folder.path());
    const QStringList names = mail.GetAttachedFileNames();
    ASSERT_EQ(names.size(), count);
    EXPECT_EQ(names.first(), "a(2).txt");
    EXPECT_EQ(names.last(), QStringLiteral("a(%1).txt").arg(count + 1));
    QFile last(QDir(folder.path()).filePath(names.last()));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_EQ(last.readAll(), QByteArray::number(count - 1) + "\r\n");
    // The earlier file still holds its own text.
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");
}

TEST(MailMendsFiles, NumberingGoesPastTheOldLimit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TAttachmentNumbering numbering;
    // The map, keyed by the absolute path of the plain name, holds the next number to try. 9999
    // gives a(9999).txt, and the second call gets a(10000).txt, so the entry advances after each
    // file.
    numbering.insert(QDir(folder.path()).absolutePath() + "/a.txt", 9999);
    TUniqueFile file = OpenUniqueFile("a.txt", folder.path(), &numbering);
    ASSERT_TRUE(file.Stream);
    EXPECT_TRUE(file.FileName.endsWith("/a(9999).txt"));
    // Assigning replaces the first TUniqueFile; only the new one is checked.
    file = OpenUniqueFile("a.txt", folder.path(), &numbering);
    ASSERT_TRUE(file.Stream) << "the 10,000th file of a name is made too";
    EXPECT_TRUE(file.FileName.endsWith("/a(10000).txt"));
}

TEST(MailMendsThreads, OneMailIsReadFromSeveralThreads)
{
    const QString path = QStringLiteral(RONDEL_FIXTURES_DIR "/mail-mends/folded_headers.eml");
    // This mail is read on this thread first and gives the expected values.
    const TEMLMail mail(TEMLParser::SplitSavedMail(TEMLParser::ReadMailFile(path)), TMailOptions(), QString());
    const QString expected = mail.GetHeaderText(); // read once on this thread for comparison
    // This one is not read before the threads start, so their first calls all meet a mail never
    // read before.
    const TEMLMail fresh(TEMLParser::SplitSavedMail(TEMLParser::ReadMailFile(path)), TMailOptions(), QString());
    std::vector<std::thread> threads;
    std::vector<QString> texts(8);
    // Each thread writes only its own slot of texts, picked by the index it captures by value.
    for (size_t t = 0; t < texts.size(); ++t)
        threads.emplace_back([&fresh, &texts, t] {
            texts[t] = fresh.GetHeaderText() + fresh.GetBoundary() + fresh.GetHeaderValue("From:") +
                       QString::number(fresh.GetHeaderLines().size());
        });
    // Joining every thread before the checks makes their writes to texts visible here.
    for (std::thread &thread : threads)
        thread.join();
    // The same four readings, taken from the first mail on this thread.
    const QString want = expected + mail.GetBoundary() + mail.GetHeaderValue("From:") +
                         QString::number(mail.GetHeaderLines().size());
    for (const QString &text : texts)
        EXPECT_EQ(text.toStdString(), want.toStdString());
    EXPECT_TRUE(expected.contains(QStringLiteral("楽天市場店"))) << "header lines are decoded";
}

TEST(MailMendsLines, SavedMailLinesAreTerminatedByteStrings)
{
    // CR LF and a lone LF both end a line, and the last line end leaves an empty fourth line.
    const TRawByteStringDynArray lines = TEMLParser::SplitSavedMail("first\r\nsecond\nthird\r\n");
    ASSERT_EQ(lines.size(), 4);
    // constData()[size()] reads the byte after the last one, and each line is expected to carry a
    // NUL there.
    for (const QByteArray &line : lines)
        EXPECT_EQ(line.constData()[line.size()], '\0') << line.toStdString();
}

TEST(MailMendsEncoding, EncodedHeaderWordsFitTheLineLimit)
{
    // Every encoded word, "=?charset?B?" and "?=" included, is at most 75 characters, is never cut
    // inside a character, and the words decode back to the text.
    QString japanese;
    // 90 hiragana cycling through the 40 code points from U+3042, then one kanji: enough text to
    // need at least three encoded words.
    for (int i = 0; i < 90; ++i)
        japanese += QChar(0x3042 + (i % 40));
    japanese += QStringLiteral("終");
    static const QRegularExpression word(QStringLiteral("=\\?[^?]+\\?B\\?[A-Za-z0-9+/=]*\\?="));
    for (const quint16 codePage : {quint16(932), quint16(65001), quint16(50220)}) {
        // Characters of four bytes only where the charset has them.
        const QString text = codePage == 65001 ? japanese + QStringLiteral("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀") : japanese;
        const QString encoded = TMailUtils::B64HeaderEncode(text, codePage);
        // B64HeaderEncode separates words by CR LF, so each piece is checked alone.
        const QStringList lines = encoded.split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 3) << codePage;
        for (const QString &line : lines) {
            // Pieces are trimmed before the length and form checks, so a blank that starts a
            // continuation piece is not counted.
            const QString trimmed = line.trimmed();
            EXPECT_LE(trimmed.size(), 75) << codePage << " " << trimmed.toStdString();
            EXPECT_TRUE(word.match(trimmed).hasMatch()) << codePage << " " << trimmed.toStdString();
            // Each word decodes alone to whole characters.
            const QString alone = TCharNkfConv::DecodeHeader(trimmed.toLatin1(), 0xFFFF);
            EXPECT_FALSE(alone.contains(QChar(0xFFFD))) << codePage << " " << trimmed.toStdString();
        }
        // Removing only the CR LFs leaves any blank between words. The header decoder is expected
        // to read the whole back to the text.
        const QByteArray folded = encoded.toLatin1().replace("\r\n", "");
        EXPECT_EQ(TCharNkfConv::DecodeHeader(folded, 0xFFFF), text) << codePage;
    }
}

TEST(MailMendsHeaders, ManyDistinctNamesParse)
{
    // A block of many distinct names: every name is its own key, in order.
    TRawByteStringDynArray lines;
    // 3000 distinct names with one value each, then a second value for one of them.
    for (int i = 0; i < 3000; ++i)
        lines << "X-Name-" + QByteArray::number(i) + ": v" + QByteArray::number(i);
    lines << "X-Name-5: again";
    const THeaderMap map = ParseHeaderLines(lines);
    // The repeated name adds a value, not a key.
    EXPECT_EQ(map.size(), 3000u);
    // Lookups use the upper-cased name with its colon, and the values keep the order of the lines.
    EXPECT_EQ(map.Values("X-NAME-5:"), (QStringList{"v5", "again"}));
    EXPECT_EQ(map.Values("X-NAME-2999:"), QStringList{"v2999"});
    EXPECT_EQ(map.begin()->first, "X-NAME-0:") << "keys in the order of the map";
}

TEST(MailMendsNames, ContentTypeNameParameter)
{
    // Cases cover a quoted value and a continuation line with an upper-case NAME. They also cover
    // percent-encoded UTF-8 under name*, and the same split over name*0* and name*1* with one
    // character's bytes cut across the pieces. The rest are quotes kept inside a quoted value, and
    // the filename and rename parameters, which give no name.
    const std::pair<QStringList, QString> cases[] = {
        {{"application/pdf; name=\"invoice.pdf\""}, "invoice.pdf"},
        {{"application/pdf;", "\tNAME=Report.PDF"}, "Report.PDF"},
        {{"application/pdf; name*=UTF-8''%E8%AB%8B%E6%B1%82.pdf"}, QStringLiteral("請求.pdf")},
        {{"application/pdf; name*0*=UTF-8''%E8%AB; name*1*=%8B.pdf"}, QStringLiteral("請.pdf")},
        {{"application/pdf; name=\"it's 'x'.pdf\""}, "it's 'x'.pdf"},
        {{"application/pdf; filename=\"not-a-name.pdf\""}, ""},
        {{"application/pdf; rename=x.pdf"}, ""},
        {{"application/pdf"}, ""},
    };
    for (const auto &[values, name] : cases)
        EXPECT_EQ(GetContentTypeFileName(values).toStdString(), name.toStdString()) << values.join('|').toStdString();
}

TEST(MailMendsFiles, QuotedPrintableAttachmentJoinsSoftBreaksWithPadding)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // After the soft-break "=" the line holds a blank and a tab before CR LF. The expected file
    // shows this padding dropped and the two lines joined.
    QByteArray text = "Content-Type: multipart/mixed; boundary=m\r\n\r\n"
                      "--m\r\nContent-Disposition: attachment; filename=notes.txt\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                      "caf=C3=A9 = \t\r\nau lait\r\n--m--\r\n";
    QBuffer buffer(&text);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const TMail mail(buffer, TMailOptions(), 50220, folder.path());
    ASSERT_EQ(mail.GetAttachedFileNames(), QStringList{"notes.txt"});
    QFile notes(QDir(folder.path()).filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), "caf\xc3\xa9 au lait\r\n");
}
