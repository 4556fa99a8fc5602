/*
 * Checks TMailMultipart and the line decoders under it. ParsePart reads a part from a line array,
 * starting on a delimiter and leaving the index on the next delimiter or at the line count. Nested
 * multipart bodies become child parts up to a depth limit, and attachments are written only at the
 * top level. Many tests compare a fast path with the generic conversion it stands in for:
 * splitters against SplitLines, raw line readers against TCharNkfConv::ToUnicode, and media type
 * and code page lookups against their full forms. Null and empty results are told apart
 * throughout, and deferred bodies are read from several threads at once.
 */
#include "quillane/mail/MailMultipart.h"

#include "quillane/mail/CharNkfConv.h"
#include "quillane/mail/HeaderFields.h"

#include "MailTestLines.h"
#include "shared/SysUtils.h"
#include "tests/common/RunTogether.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

using MailTest::Encode;
using MailTest::Lines;
using StringUtility::TRawByteStringDynArray;

namespace {

// Parses the part whose delimiter stands at Index.
TMailMultipart Parse(const TRawByteStringDynArray &lines, uint32_t &index, const QString &boundary = "b",
                     const QString &folder = QString())
{
    // The index must stand on a delimiter line. ParsePart moves it to the next delimiter, or to
    // the line count when none follows.
    return TMailMultipart::ParsePart(lines, boundary, index, folder);
}

} // namespace

TEST(MailMultipart, IsDelimiterLine)
{
    const TRawByteStringDynArray lines{"--b", "--b--", "--B", "--b ", "--b\t", " --b", "--bb", "", "--\xe4",
                                       "--b-- \t", "--b x", "--b--x"};
    struct Case
    {
        QString boundary;
        uint32_t index;
        bool expected;
        const char *why;
    };
    // Indexes 12 and 100 lie at or past the line count and still count as delimiters, so a search
    // for the next delimiter stops at the end of the lines. The boundary is matched byte for
    // character: byte 0xE4 matches U+00E4, and a character above U+00FF matches nothing.
    const Case cases[] = {
        {"b", 0, true, "part delimiter"},
        {"b", 1, true, "close delimiter"},
        {"b", 2, false, "case differs"},
        {"b", 3, true, "transport padding: trailing blank"},
        {"b", 4, true, "trailing tab"},
        {"b", 9, true, "close delimiter with padding"},
        {"b", 10, false, "padding followed by text"},
        {"b", 11, false, "text after the close delimiter"},
        {"b", 5, false, "leading blank"},
        {"b", 6, false, "longer boundary"},
        {"b", 7, false, "empty line"},
        {"b", 12, true, "at the line count"},
        {"b", 100, true, "beyond the line count"},
        {QString(QChar(0xE4)), 8, true, "a byte of a line stands for the character of its value"},
        {QString(QChar(0x3042)), 8, false, "a character above U+00FF matches no line"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMailMultipart::IsDelimiterLine(lines, c.boundary, c.index), c.expected) << c.why;
}

TEST(MailMultipart, TextPartReadsHeadersAndLinesUpToTheNextDelimiter)
{
    // Lines: 0 is the preamble, 1 the delimiter, 2 and 3 a folded Content-Type, 4 the transfer
    // encoding, 5 the blank ending the headers, 6 to 8 the body, and 9 the next delimiter.
    const TRawByteStringDynArray lines = Lines("preamble\n"
                                               "--b\n"
                                               "Content-Type: Text/Plain;\n"
                                               " charset=\"ISO-2022-JP\"\n"
                                               "Content-Transfer-Encoding: 7bit\n"
                                               "\n" +
                                               MailTest::kJis + "\n"
                                               "second\n"
                                               "\n"
                                               "--b\n"
                                               "rest");
    // Start on the delimiter at 1; the preamble before it belongs to no part.
    uint32_t index = 1;
    const TMailMultipart part = Parse(lines, index);
    EXPECT_EQ(index, 9u) << "left on the next delimiter";
    EXPECT_EQ(part.GetStartIndex(), 1);
    EXPECT_EQ(part.GetParentBoundary(), "b");
    EXPECT_EQ(part.GetContentType(), "Text/Plain; charset=\"ISO-2022-JP\"") << "unfolded, case kept";
    // Header keys are kept upper-cased with their colon.
    EXPECT_EQ(part.GetHeaders().Values("CONTENT-TRANSFER-ENCODING:"), QStringList{"7bit"});
    // The ISO-2022-JP line is read with the charset named on the folded header line.
    EXPECT_EQ(part.GetLines(), (QStringList{MailTest::kText, "second", ""}))
        << "the empty line before the delimiter is kept";
    EXPECT_TRUE(part.GetFileName().isEmpty());
    EXPECT_TRUE(part.GetParts().isEmpty());
}

TEST(MailMultipart, PartsCutShortKeepNoHeaders)
{
    // Headers followed directly by the next delimiter: no headers, no lines; the next part is read.
    const TRawByteStringDynArray lines = Lines("--b\n"
                                               "Content-Type: text/plain\n"
                                               "--b\n"
                                               "Content-Type: text/plain\n"
                                               "\n"
                                               "text\n"
                                               "--b--");
    uint32_t index = 0;
    const TMailMultipart first = Parse(lines, index);
    EXPECT_EQ(index, 2u);
    // A header block not ended by a blank line is dropped whole, so the part has no content type.
    EXPECT_TRUE(first.GetHeaders().empty());
    EXPECT_TRUE(first.GetContentType().isEmpty());
    EXPECT_TRUE(first.GetLines().isEmpty());
    // Parsing goes on from index 2, where the first part stopped.
    const TMailMultipart second = Parse(lines, index);
    EXPECT_EQ(index, 6u);
    EXPECT_EQ(second.GetLines(), QStringList{"text"});

    // Headers running into the end of the lines.
    const TRawByteStringDynArray truncated = Lines("--b\nContent-Type: text/plain\nSubject: x");
    index = 0;
    // Three lines and no blank, so the index ends at the line count, 3.
    const TMailMultipart cut = Parse(truncated, index);
    EXPECT_EQ(index, 3u);
    EXPECT_TRUE(cut.GetHeaders().empty());

    // A delimiter as the very last line.
    const TRawByteStringDynArray last{"--b"};
    index = 0;
    // Nothing follows the delimiter, so the index moves one line, to the count.
    EXPECT_TRUE(Parse(last, index).GetHeaders().empty());
    EXPECT_EQ(index, 1u);
}

TEST(MailMultipart, DecodePartBodyPerTransferEncoding)
{
    const QString sentence = MailTest::kSentence;
    // Two Shift_JIS lines with CR LF after each. Their Base64 is cut after 40 characters, a
    // multiple of 4.
    const QByteArray sjisText = Encode(sentence + "\r\n2行目\r\n", 932);
    const QByteArray base64 = sjisText.toBase64();
    struct Case
    {
        QByteArray headers;
        QByteArray body;
        QStringList expected;
        const char *why;
    };
    // In the third case the "=" ending the first body line joins it to the next, and "=20" keeps
    // the blank at the end of "next line ". In the last, no charset is named, and the Shift_JIS
    // and UTF-8 lines are each expected to read right.
    const Case cases[] = {
        {"Content-Type: text/plain\nContent-Transfer-Encoding: base64", base64.left(40) + "\n" + base64.mid(40),
         {sentence, "2行目"}, "Base64 lines joined, charset detected on the bytes, no empty last line"},
        {"Content-Type: text/plain\nContent-Transfer-Encoding: BASE64 ", QByteArray("YQ0KYgBj").append('\n'),
         {"a", "b"}, "a NUL ends the decoded text; the word is found in any case"},
        {"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable",
         "=E6=B3=A8=E6=96=87=\n=E7=A2=BA=E8=AA=8D\nnext line=20\n",
         {MailTest::kText, "next line "}, "soft line breaks join, hard ones split"},
        {"Content-Type: text/html; charset=shift_jis", MailTest::kSjis + "\n<b>x</b>", {MailTest::kText, "<b>x</b>"},
         "plain lines with the charset named"},
        {"Content-Type: text/plain", Encode(sentence, 932) + "\n" + Encode(sentence, 65001),
         {sentence, sentence}, "without charset each line is detected on its own"},
    };
    for (const Case &c : cases) {
        // Each body sits between a delimiter with its headers and a close delimiter, so the part
        // ends on the last line.
        const TRawByteStringDynArray lines = Lines("--b\n" + c.headers + "\n\n" + c.body + "\n--b--");
        uint32_t index = 0;
        const TMailMultipart part = Parse(lines, index);
        EXPECT_EQ(part.GetLines(), c.expected) << c.why;
        EXPECT_EQ(index, uint32_t(lines.size() - 1)) << c.why;
    }
}

// A part read with deferred bodies decodes its body when its lines are first asked for: from the
// raw lines while the parse runs, from a copy of them once settled. Each copy of the part, on any
// thread, sees the lines the decoders give for the raw lines themselves, null and empty lines
// told apart.
TEST(MailMultipart, BodyReadWhenFirstAskedFor)
{
    // Shift_JIS text with an empty line inside, as one Base64 string. The Base64 case cuts it
    // after 30 characters, not a multiple of 4, so a quad spans both lines and they decode only
    // when joined.
    const QByteArray base64 = Encode(MailTest::kSentence + "\r\n\r\nend", 932).toBase64();
    // One body, its headers and how its raw lines are decoded for the expected result.
    struct TCase
    {
        const char *Name;
        QByteArray Headers;
        QList<std::optional<QByteArray>> Body; // nullopt: a null line
        // teNone reads the lines one by one; the other kinds join them as a transfer-encoded body.
        TTransferEncodingKind Kind;
    };
    const TCase cases[] = {
        {"plain lines with null, empty and NUL lines",
         "Content-Type: text/plain; charset=utf-8",
         {"a", std::nullopt, QByteArray(""), QByteArray("b\0c", 3), MailTest::kUtf8},
         teNone},
        {"ISO-2022-JP lines",
         "Content-Type: text/plain; charset=ISO-2022-JP",
         {MailTest::kJis, std::nullopt, MailTest::kJis + "x"},
         teNone},
        {"lines detected one by one",
         "Content-Type: text/plain",
         {MailTest::kSjis, std::nullopt, MailTest::kUtf8},
         teNone},
        {"Base64 over several lines",
         "Content-Type: text/plain\nContent-Transfer-Encoding: base64",
         {base64.left(30), base64.mid(30), std::nullopt},
         teBase64},
        {"quoted-printable with soft breaks",
         "Content-Type: text/html; charset=utf-8\nContent-Transfer-Encoding: quoted-printable",
         {"=E6=B3=A8=", "=E6=96=87", std::nullopt, QByteArray(""), "x=20"},
         teQuotedPrintable},
        {"one null line", "Content-Type: text/plain; charset=utf-8", {std::nullopt}, teNone},
        {"one empty line", "Content-Type: text/plain; charset=utf-8", {QByteArray("")}, teNone},
    };
    for (const TCase &c : cases) {
        // Each case runs twice: once reading a copy's lines before SettleBodies, once reading only
        // after it.
        for (const bool readWhileParsing : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (readWhileParsing ? ", read before settled" : ", read once settled"));
            // kept owns the bytes the views point to; it starts with the delimiter and the header
            // lines.
            QList<QByteArray> kept{"--b"};
            for (const QByteArray &header : c.Headers.split('\n'))
                kept.append(header);
            // An empty entry ends the header block, and empty header lines become null views.
            kept.append(QByteArray());
            std::vector<QByteArrayView> views;
            for (const QByteArray &line : std::as_const(kept))
                views.push_back(line.isEmpty() ? QByteArrayView() : QByteArrayView(line));
            // Index in views of the first body line.
            const size_t bodyStart = views.size();
            for (const std::optional<QByteArray> &line : c.Body) {
                if (line)
                    kept.append(QByteArray(line->constData(), line->size())); // bytes of its own
                // A missing line becomes a null view, and an empty QByteArray a non-null view of
                // no bytes.
                views.push_back(line ? QByteArrayView(kept.last()) : QByteArrayView());
            }
            // The close delimiter is the last view, and ParsePart is expected to stop on it.
            kept.append("--b--");
            views.push_back(kept.last());

            // What the decoders give for the raw lines as they stand.
            const int32_t codePage = ContentTypeCodePage(QString::fromLatin1(c.Headers.split('\n').first().mid(14)));
            TTextLines expected;
            const QByteArrayView *const body = views.data() + bodyStart;
            const qsizetype count = c.Body.size();
            if (c.Kind == teNone) {
                TRawLineDecoder(codePage).DecodeInto(body, count, expected);
            } else {
                const bool base64Body = c.Kind == teBase64;
                // A Base64 body is joined with no separator and a quoted-printable one with LF
                // between lines, none after the last. The charset is not detected on the encoded
                // text, matching the part settings in EncodedBodyLines.
                AppendEncodedBodyLines({.Lines = body,
                                        .Count = count,
                                        .Base64 = base64Body,
                                        .Separator = base64Body ? QByteArrayView() : QByteArrayView("\n"),
                                        .Trailing = false,
                                        .DetectOnEncoded = false},
                                       codePage, expected);
            }

            std::vector<TMailMultipart> copies;
            {
                uint32_t index = 0;
                TPartReading reading;
                // Deferred leaves the body undecoded by the parse; the lines are made when first
                // asked for.
                reading.Deferred = true;
                const TMailMultipart part =
                    TMailMultipart::ParsePart(TLineViews(views), TPartDelimiters("b"), index, QString(), reading);
                EXPECT_EQ(index, uint32_t(views.size() - 1)) << c.Name;
                // Four copies of one parsed part, all expected to share one reading.
                copies.assign(4, part);
                if (readWhileParsing) {
                    // Asks one copy for its lines while the raw views are still valid.
                    EXPECT_EQ(copies[1].TextLines().size(), expected.size());
                }
                // SettleBodies gets the part in a list; after it the copies must no longer need
                // the raw lines.
                TMailMultipart::SettleBodies(QList<TMailMultipart>{part});
            }
            // The raw lines are gone before anything is read.
            views.assign(views.size(), QByteArrayView());
            kept.clear();

            // Eight threads over four copies, so each copy is read by two threads.
            constexpr int threads = 8;
            std::vector<QList<QStringView>> seen(threads);
            std::vector<QStringList> lists(threads);
            // RunTogether starts the callbacks together, so the first reading of a copy can happen
            // on several threads at once.
            TestThreads::RunTogether(threads, [&](int t) {
                const TMailMultipart &part = copies[size_t(t % copies.size())];
                seen[size_t(t)] = part.TextLines().Lines;
                lists[size_t(t)] = part.GetLines();
            });
            for (int t = 0; t < threads; ++t) {
                const QList<QStringView> &lines = seen[size_t(t)];
                ASSERT_EQ(lines.size(), expected.Lines.size()) << c.Name << " " << t;
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    EXPECT_EQ(lines[i], expected.Lines[i]) << c.Name << " line " << i;
                    // Null and empty lines must stay apart after the threaded reading.
                    EXPECT_EQ(lines[i].isNull(), expected.Lines[i].isNull()) << c.Name << " line " << i;
                }
                EXPECT_EQ(lists[size_t(t)], expected.ToList()) << c.Name;
                // The same data pointer on every thread shows the lines were made once and shared
                // by all copies.
                EXPECT_EQ(lines.constData(), seen[0].constData()) << "one reading for every copy";
            }
        }
    }
}

TEST(MailMultipart, PartKinds)
{
    // Five parts: an attachment, an INLINE text part whose file name holds the word "attachment",
    // an inline text part, a PNG with no disposition, and a part with nothing but the blank line
    // as headers.
    const TRawByteStringDynArray lines = Lines(
        "--b\n"
        "Content-Type: application/pdf\n"
        "Content-Disposition: attachment; filename=\"report.pdf\"\n"
        "\n"
        "JVBERi0=\n"
        "--b\n"
        "Content-Type: text/plain\n"
        "Content-Disposition: INLINE; filename=\"attachment-notes.txt\"\n"
        "\n"
        "looks inline, but the file name holds the word\n"
        "--b\n"
        "Content-Type: text/plain\n"
        "Content-Disposition: inline\n"
        "\n"
        "inline text\n"
        "--b\n"
        "Content-Type: image/png\n"
        "\n"
        "iVBORw0=\n"
        "--b\n"
        "\n"
        "no content type\n"
        "--b--");
    uint32_t index = 0;
    const TMailMultipart attachment = Parse(lines, index);
    EXPECT_EQ(attachment.GetFileName(), "report.pdf");
    // An attachment's content is not kept as body lines.
    EXPECT_TRUE(attachment.GetLines().isEmpty());
    EXPECT_EQ(index, 5u);

    const TMailMultipart named = Parse(lines, index);
    EXPECT_EQ(named.GetFileName(), "") << "only the disposition type \"attachment\" makes an attachment";
    // With an INLINE disposition the part is no attachment, so its text is kept as lines.
    EXPECT_EQ(named.GetLines(), QStringList{"looks inline, but the file name holds the word"});

    const TMailMultipart inlineText = Parse(lines, index);
    EXPECT_EQ(inlineText.GetLines(), QStringList{"inline text"});
    // Here IsInlineTextPart holds, and CollectTextLines gives the part's lines.
    EXPECT_TRUE(TMailMultipart::IsInlineTextPart(inlineText));
    EXPECT_EQ(TMailMultipart::CollectTextLines(inlineText), QStringList{"inline text"});

    const TMailMultipart image = Parse(lines, index);
    EXPECT_EQ(image.GetContentType(), "image/png");
    EXPECT_TRUE(image.GetLines().isEmpty()) << "other media types are skipped";
    EXPECT_TRUE(image.GetFileName().isEmpty());

    const TMailMultipart bare = Parse(lines, index);
    EXPECT_EQ(bare.GetLines(), QStringList{"no content type"}) << "no Content-Type is decoded as text";
    // Without a content type the lines are decoded, yet the part is no inline text part and gives
    // no text lines.
    EXPECT_FALSE(TMailMultipart::IsInlineTextPart(bare));
    EXPECT_TRUE(TMailMultipart::CollectTextLines(bare).isEmpty());
    // The last part ends on the close delimiter, the last line.
    EXPECT_EQ(index, uint32_t(lines.size() - 1));
}

TEST(MailMultipart, NestedBodies)
{
    const TRawByteStringDynArray lines = Lines(
        "--outer\n"
        "Content-Type: multipart/alternative;\n"
        "\tboundary=\"inner\"\n"
        "\n"
        "inner preamble\n"
        "--inner\n"
        "Content-Type: text/plain\n"
        "\n"
        "plain\n"
        "--inner\n"
        "Content-Type: text/html\n"
        "\n"
        "<p>html</p>\n"
        "--inner--\n"
        "epilogue of the inner body\n"
        "--outer\n"
        "Content-Type: multipart/mixed; boundary=mixed\n"
        "\n"
        "--mixed\n"
        "Content-Type: text/plain\n"
        "\n"
        "never read\n"
        "--mixed--\n"
        "--outer--");
    uint32_t index = 0;
    // The outer boundary is passed in; the inner one comes from the part's own folded
    // Content-Type.
    const TMailMultipart alternative = Parse(lines, index, "outer");
    EXPECT_EQ(alternative.GetBoundary(), "inner") << "found on the folded line, without quotes";
    ASSERT_EQ(alternative.GetParts().size(), 2);
    EXPECT_EQ(alternative.GetParts()[0].GetLines(), QStringList{"plain"});
    EXPECT_EQ(alternative.GetParts()[0].GetParentBoundary(), "inner");
    EXPECT_EQ(alternative.GetParts()[1].GetLines(), QStringList{"<p>html</p>"});
    EXPECT_EQ(index, 13u) << "left on the inner close delimiter";

    // The outer walk goes on from there: the epilogue is skipped up to the next outer delimiter.
    while (!TMailMultipart::IsDelimiterLine(lines, "outer", index))
        ++index;
    const TMailMultipart mixed = Parse(lines, index, "outer");
    EXPECT_TRUE(mixed.GetParts().isEmpty()) << "a nested multipart/mixed is skipped whole";
    EXPECT_TRUE(mixed.GetBoundary().isEmpty());
    // Skipping the mixed body whole moves the index to the outer close delimiter on the last line.
    EXPECT_EQ(index, uint32_t(lines.size() - 1));
}

TEST(MailMultipart, NestedBodyWithoutBoundaryOrClose)
{
    // Without a boundary parameter the delimiters are "--" and "----".
    const TRawByteStringDynArray bare = Lines("--b\n"
                                              "Content-Type: multipart/related\n"
                                              "\n"
                                              "--\n"
                                              "Content-Type: text/plain\n"
                                              "\n"
                                              "child\n"
                                              "----\n"
                                              "--b--");
    uint32_t index = 0;
    const TMailMultipart related = Parse(bare, index);
    ASSERT_EQ(related.GetParts().size(), 1);
    EXPECT_EQ(related.GetParts()[0].GetLines(), QStringList{"child"});
    EXPECT_EQ(index, 7u);

    // A nested body that never closes ends at the next delimiter of the body around it.
    const TRawByteStringDynArray open = Lines("--b\n"
                                              "Content-Type: multipart/report; boundary=r\n"
                                              "\n"
                                              "--r\n"
                                              "Content-Type: text/plain\n"
                                              "\n"
                                              "report\n"
                                              "--b\n"
                                              "Content-Type: text/plain\n"
                                              "\n"
                                              "after");
    index = 0;
    const TMailMultipart report = Parse(open, index);
    EXPECT_EQ(index, 7u);
    ASSERT_EQ(report.GetParts().size(), 1);
    EXPECT_EQ(report.GetParts()[0].GetLines(), QStringList{"report"});
    const TMailMultipart after = Parse(open, index);
    EXPECT_EQ(after.GetLines(), QStringList{"after"});
    // No delimiter follows "after", so the index ends at the line count, 11.
    EXPECT_EQ(index, uint32_t(open.size()));
}

TEST(MailMultipart, DeepNestingIsBounded)
{
    // Every level opens another alternative body; far beyond any real mail.
    QByteArray text;
    // Each level adds three lines: a delimiter of b(i), a Content-Type opening b(i+1), and a
    // blank. The text part under b5000 comes last, with no close delimiter anywhere.
    const int levels = 5000;
    for (int i = 0; i < levels; ++i)
        text += "--b" + QByteArray::number(i) + "\nContent-Type: multipart/alternative; boundary=b" +
                QByteArray::number(i + 1) + "\n\n";
    text += "--b" + QByteArray::number(levels) + "\nContent-Type: text/plain\n\ndeep";
    const TRawByteStringDynArray lines = Lines(text);
    uint32_t index = 0;
    const TMailMultipart top = Parse(lines, index, "b0");
    // With no close delimiter at all, the walk ends at the line count.
    EXPECT_EQ(index, uint32_t(lines.size()));
    int depth = 0;
    // Follows the first child of each level. The number of levels found must equal the depth
    // limit, not 5000.
    for (QList<TMailMultipart> parts = top.GetParts(); !parts.isEmpty(); parts = parts.first().GetParts())
        ++depth;
    EXPECT_EQ(depth, TMailMultipart::kMaxNestingDepth);
}

TEST(MailMultipart, AttachmentWrittenIntoTheFolderOnlyAtTheTopLevel)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The test does not create this folder or its parent, yet the written files are expected
    // inside it after the parse.
    const QString folder = temp.filePath("attachments/nested");
    // Three parts: two attachments both named data.bin, then a related body whose child is an
    // attachment named child.txt.
    const TRawByteStringDynArray lines = Lines("--b\n"
                                               "Content-Type: application/octet-stream\n"
                                               "Content-Transfer-Encoding: base64\n"
                                               "Content-Disposition: attachment; filename=\"data.bin\"\n"
                                               "\n"
                                               "AAEC\n"
                                               "/w==\n"
                                               "--b\n"
                                               "Content-Type: application/octet-stream\n"
                                               "Content-Transfer-Encoding: base64\n"
                                               "Content-Disposition: attachment; filename=\"data.bin\"\n"
                                               "\n"
                                               "QUJD\n"
                                               "--b\n"
                                               "Content-Type: multipart/related; boundary=c\n"
                                               "\n"
                                               "--c\n"
                                               "Content-Type: text/plain\n"
                                               "Content-Disposition: attachment; filename=\"child.txt\"\n"
                                               "\n"
                                               "child\n"
                                               "--c--\n"
                                               "--b--");
    uint32_t index = 0;
    const TMailMultipart first = Parse(lines, index, "b", folder);
    EXPECT_EQ(first.GetFileName(), "data.bin");
    const TMailMultipart second = Parse(lines, index, "b", folder);
    // The second file of the name takes the number 2, and the part reports that name.
    EXPECT_EQ(second.GetFileName(), "data(2).bin") << "the name of the file written";
    const TMailMultipart related = Parse(lines, index, "b", folder);
    ASSERT_EQ(related.GetParts().size(), 1);
    EXPECT_EQ(related.GetParts()[0].GetFileName(), "child.txt") << "children are named, never written";

    QFile data(folder + "/data.bin");
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    // The two Base64 lines together give four bytes, NUL and 0xFF among them, written as they are.
    EXPECT_EQ(data.readAll(), QByteArray("\x00\x01\x02\xff", 4));
    QFile copy(folder + "/data(2).bin");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "ABC");
    // Only the two top-level files are in the folder; child.txt is named but not written.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

// Writers that keep empty lines: the empty line that ends the part's headers is no content.
TEST(MailMultipart, AttachmentContentStartsAfterTheHeaderBlock)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    struct Case
    {
        QByteArray encoding;
        QByteArray body;
        QByteArray file;
    };
    // The 7bit body gives line1, an empty line, line3, and the empty line left by its final LF,
    // each written with CR LF. The quoted-printable body joins at its soft break, keeps its empty
    // line and ends with one CR LF. Neither file starts with the blank that closed the headers.
    const Case cases[] = {
        {"7bit", "line1\n\nline3\n", "line1\r\n\r\nline3\r\n\r\n"},
        {"quoted-printable", "caf=C3=A9 =\nau lait\n\nend", "caf\xc3\xa9 au lait\r\n\r\nend\r\n"},
    };
    // Numbers the file names file1.txt and file2.txt so the cases write separate files.
    int n = 0;
    for (const Case &c : cases) {
        const QString name = QStringLiteral("file%1.txt").arg(++n);
        const TRawByteStringDynArray lines =
            Lines("--b\nContent-Type: text/plain\nContent-Transfer-Encoding: " + c.encoding +
                  "\nContent-Disposition: attachment; filename=" + name.toLatin1() + "\n\n" + c.body + "\n--b--");
        uint32_t index = 0;
        EXPECT_EQ(Parse(lines, index, "b", temp.path()).GetFileName(), name) << c.encoding.toStdString();
        EXPECT_EQ(index, uint32_t(lines.size() - 1));
        QFile file(temp.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.encoding.toStdString();
        EXPECT_EQ(file.readAll(), c.file) << c.encoding.toStdString();
    }
}

TEST(MailMultipart, JoinRawLinesAndContentType)
{
    // No lines join to an empty result, one line gets no separator, and an empty line between two
    // keeps both separators.
    EXPECT_EQ(TMailMultipart::JoinRawLines({}, "\n"), "");
    EXPECT_EQ(TMailMultipart::JoinRawLines({"a"}, "\n"), "a");
    EXPECT_EQ(TMailMultipart::JoinRawLines({"a", "", "b"}, "\r\n"), "a\r\n\r\nb");

    TMailMultipart part(3, "x");
    // The pieces are joined as they stand, with nothing added between them.
    part.SetContentType({"text/plain;", "charset=utf-8"});
    EXPECT_EQ(part.GetContentType(), "text/plain;charset=utf-8");
    part.SetContentType({"text/html"});
    EXPECT_EQ(part.GetContentType(), "text/plain;charset=utf-8") << "a content type once set stays";
}

TEST(MailMultipart, SplitTextLines)
{
    // A final line end adds no empty line, but a blank line before it stays. CR, LF and CR LF each
    // end a line, and a NUL ends the whole text, even as the first character.
    const std::pair<QString, QStringList> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {QString("a\r\nb") + QChar(0) + "c\r\nd", {"a", "b"}},
        {QString(QChar(0)) + "a", {}},
    };
    for (const auto &[text, lines] : cases)
        EXPECT_EQ(SplitTextLines(text), lines) << text.toStdString();
}

// The splitter of decoded bodies cuts as the generic line splitter does.
TEST(MailMultipart, SplitDecodedLinesAsTheGenericSplitter)
{
    // Cases include a null and an empty text, lone CR and LF in both orders, and vertical tab,
    // form feed, shift out and U+2028. In each the two splitters must cut alike.
    for (const QString &text :
         {QString(), QString(""), QStringLiteral("a"), QStringLiteral("\r"), QStringLiteral("\n"),
          QStringLiteral("\r\n"), QStringLiteral("\n\r"), QStringLiteral("\r\r\n"), QStringLiteral("a\r\n\r\nb\n\nc\r\rd"),
          QStringLiteral("注文\r\n確認\u000b\u000c\u000e\u2028end"), QString("x") + QChar(0) + "\ny\r"}) {
        const QStringList lines = SplitDecodedLines(text);
        EXPECT_EQ(lines, SplitLines(text)) << text.toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].isNull(), SplitLines(text)[i].isNull()) << text.toStdString() << " line " << i;
    }
}

// Line ends at every place of texts longer than the splitter reads at once, and a NUL that ends
// the text for SplitTextLines, read as the generic splitter reads them.
TEST(MailMultipart, SplitTextLinesAtEveryPosition)
{
    // A NUL alone and a NUL followed by LF test where SplitTextLines stops, next to the three line
    // ends and LF CR.
    const QString breaks[] = {QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r\n"),
                              QStringLiteral("\n\r"), QString(QChar(0)), QString(QChar(0)) + "\n"};
    int mismatches = 0;
    for (int length = 0; length <= 40; ++length) {
        // Prefixes of 0 to 40 units of a text that starts with four kanji and goes on in ASCII.
        const QString base = QStringLiteral("注文確認abcdefghijklmnopqrstuvwxyz0123456789ABCD").left(length);
        for (int at = 0; at <= length; ++at) {
            for (const QString &lineBreak : breaks) {
                for (const QString &tail : {QString(), QStringLiteral("\r\nend"), QStringLiteral("\n")}) {
                    QString text = base;
                    text.insert(at, lineBreak);
                    text += tail;
                    // SplitTextLines stops at the first NUL, so it is compared with SplitLines of
                    // the text cut there; a text with no NUL is compared whole.
                    const qsizetype nul = text.indexOf(QChar(0));
                    const bool same = SplitDecodedLines(text) == SplitLines(text) &&
                                      SplitTextLines(text) == SplitLines(nul < 0 ? text : text.left(nul));
                    // Only the first ten mismatches are reported; the total is checked at the end.
                    if (!same && ++mismatches <= 10)
                        ADD_FAILURE() << "length " << length << " at " << at << " text " << text.toStdString();
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

namespace {

// The lines a body holds before more are appended: none, or the one line "held".
TTextLines LinesHeldBefore(bool held)
{
    TTextLines lines;
    if (held) {
        const QString text = QStringLiteral("held");
        // The held line is a view of its own string, kept in Texts beside it so the view stays
        // valid.
        lines.Append(TTextLines{{QStringView(text)}, {text}});
    }
    return lines;
}

// The lines AppendTextLineViews gives for the text, appended after a line already held, checked
// against the list splitter of the same kind (lines, null-ness, the text kept with them).
void ExpectViewsAsTheListSplitter(const QString &text, const std::string &name)
{
    for (const bool endAtNul : {true, false}) {
        SCOPED_TRACE(name + (endAtNul ? ", ending at a NUL" : ", NULs kept"));
        // endAtNul picks which list splitter the views must match.
        const QStringList expected = endAtNul ? SplitTextLines(text) : SplitDecodedLines(text);
        for (const bool after : {false, true}) {
            TTextLines lines = LinesHeldBefore(after);
            // first is where the appended lines start in Lines.
            const qsizetype first = lines.size();
            AppendTextLineViews(text, endAtNul, lines);
            ASSERT_EQ(lines.size(), first + expected.size()) << (after ? "after a held line" : "alone");
            for (qsizetype i = 0; i < expected.size(); ++i) {
                const QStringView line = lines.Lines.at(first + i);
                EXPECT_EQ(line.toString(), expected[i]) << "line " << i;
                EXPECT_EQ(line.isNull(), expected[i].isNull()) << "line " << i;
                // A non-empty line must point into text itself: the lines are views, not copies.
                EXPECT_TRUE(line.isEmpty() || (line.data() >= text.constData() &&
                                               line.data() + line.size() <= text.constData() + text.size()))
                    << "line " << i << " views the text";
            }
            // Texts gets one entry for the held line, and one for the text only when the text gave
            // at least one line.
            EXPECT_EQ(lines.Texts.size(), (after ? 1 : 0) + (expected.isEmpty() ? 0 : 1));
        }
    }
}

} // namespace

// The views of a decoded text's lines are the lines the list splitters give, for the edges of the
// 16-unit blocks the views are found in.
TEST(AppendTextLineViews, AsTheListSplitters)
{
    // Null text, lone and paired line ends, NULs before, after and between line ends, and long
    // texts with a line end in every unit.
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"null text", QString()},
        {"empty text", QString("")},
        {"one line without line end", QStringLiteral("abc")},
        {"lone CR", QStringLiteral("\r")},
        {"lone LF", QStringLiteral("\n")},
        {"CR CR LF", QStringLiteral("\r\r\n")},
        {"LF CR", QStringLiteral("\n\r")},
        {"CR LF lines, final line end", QStringLiteral("注文\r\n確認\r\n")},
        {"empty lines only", QStringLiteral("\r\n\r\n\n\n\r\r")},
        {"NUL alone", QString(QChar(0))},
        {"NUL first", QString(QChar(0)) + "a\r\nb"},
        {"CR before a NUL", QString("a\r") + QChar(0) + "\nb"},
        {"NUL after CR LF", QString("a\r\n") + QChar(0) + "b"},
        {"line breaks after a NUL", QString("ab") + QChar(0) + QString("\r\n").repeated(40)},
        {"a long line", QString(5000, QLatin1Char('x')) + "\r\nend"},
        {"a line break in every unit", QString("\n").repeated(300)},
        {"CR LF in every two units", QString("\r\n").repeated(300)},
        {"lone CRs in every unit", QString("\r").repeated(300)},
    };
    for (const auto &c : cases)
        ExpectViewsAsTheListSplitter(c.text, c.name);

    // Each line break (and NUL) at the block edges, in texts that end on, before and after them.
    const struct
    {
        const char *name;
        QString piece;
    } pieces[] = {
        {"CR", QStringLiteral("\r")},
        {"LF", QStringLiteral("\n")},
        {"CR LF", QStringLiteral("\r\n")},
        {"CR CR LF", QStringLiteral("\r\r\n")},
        {"LF CR", QStringLiteral("\n\r")},
        {"NUL", QString(QChar(0))},
        {"CR NUL", QString("\r") + QChar(0)},
        {"NUL LF", QString(QChar(0)) + "\n"},
    };
    // Every piece goes at every position and length below, and is checked with both splitters,
    // alone and after a held line.
    for (const auto &piece : pieces) {
        // The positions lie around the multiples of 16 from 0 to 64, each with its neighbours.
        for (const int at : {0, 1, 14, 15, 16, 17, 30, 31, 32, 33, 47, 48, 62, 63, 64, 65}) {
            // A length equal to the position puts the piece at the end; the longer lengths put
            // text after it.
            for (const int length : {at, 32, 64, 65, 100}) {
                if (at > length)
                    continue;
                // 30 units repeated four times give 120, cut to the length before the piece goes
                // in.
                QString text = QStringLiteral("注文確認abcdefghijklmnopqrstuvwxyz").repeated(4).left(length);
                text.insert(at, piece.piece);
                ExpectViewsAsTheListSplitter(text, std::string(piece.name) + " at " + std::to_string(at) +
                                                       " of " + std::to_string(length) + " units");
            }
        }
    }
}

// The ASCII shortcut lower-cases as the general mapping does, and hands on null and empty alike.
TEST(LowerCaseText, SameAsAnsiLowerCase)
{
    // Includes null and empty texts, the ASCII neighbours of A-Z and a-z, and a dotted capital I.
    // Also included are full-width letters, a surrogate pair and a lone high surrogate.
    const QString texts[] = {
        QString(), QString(""), QStringLiteral("text/plain"), QStringLiteral("Text/PLAIN; Charset=\"ISO-2022-JP\""),
        QStringLiteral("@[`{ AZaz"), QStringLiteral("TEXT/PLAIN; İ"), QStringLiteral("Ｔｅｘｔ/Ｐｌａｉｎ"),
        QStringLiteral("A😀B"), QString("A") + QChar(0xD800) + "B", QStringLiteral("MULTIPART/REPORT"),
    };
    for (const QString &text : texts) {
        const QString lower = LowerCaseText(text);
        EXPECT_EQ(lower, Sys::AnsiLowerCase(text)) << text.toStdString();
        // Null-ness must match as well.
        EXPECT_EQ(lower.isNull(), Sys::AnsiLowerCase(text).isNull()) << text.toStdString();
    }
}

// The choice of the body among parts, built from a multipart body with boundary "b".
TEST(SelectTextPart, Choices)
{
    // Each part text starts with its delimiter, so the pieces can be concatenated in any order
    // before the close delimiter.
    const QByteArray plain = "--b\nContent-Type: text/plain\n\nplain\n";
    const QByteArray html = "--b\nContent-Type: text/html\n\nhtml\n";
    const QByteArray plainAttached = "--b\nContent-Type: text/plain\nContent-Disposition: attachment\n\nfile\n";
    const QByteArray plainInline = "--b\nContent-Type: text/plain\nContent-Disposition: inline\n\ninline\n";
    const QByteArray noType = "--b\n\nuntyped\n";
    const QByteArray related = "--b\nContent-Type: multipart/related; boundary=r\n\n"
                               "--r\nContent-Type: text/html\n\nnested html\n--r--\n";
    const QByteArray alternative = "--b\nContent-Type: multipart/alternative; boundary=a\n\n"
                                   "--a\nContent-Type: text/plain\n\nnested plain\n"
                                   "--a\nContent-Type: text/html\n\nnested html\n--a--\n";
    struct Case
    {
        QByteArray body;
        QString mediaType;
        int preference;
        bool chosen;
        QStringList lines;
        const char *why;
    };
    // Preference 0 puts plain text first, 1 puts HTML first, and any other value plain. The media
    // type of the enclosing body is passed on its own, upper case included.
    const Case cases[] = {
        {plain + html, "multipart/alternative", 0, true, {"plain"}, "plain first by default"},
        {plain + html, "multipart/alternative", 1, true, {"html"}, "preference 1: html first"},
        {html + plain, "multipart/alternative", 2, true, {"plain"}, "any other preference: plain first"},
        {html, "multipart/alternative", 0, true, {"html"}, "html when there is no plain"},
        {plain, "multipart/alternative", 1, true, {"plain"}, "plain when there is no html"},
        {plainAttached + plainInline + html, "multipart/mixed", 0, true, {"inline"},
         "attachments are passed over; an inline text part is a text part"},
        {plainAttached + html, "multipart/mixed", 0, true, {"html"}, "an attachment is never chosen"},
        {noType, "multipart/mixed", 0, false, {}, "an untyped part is never chosen"},
        {plain + related, "multipart/mixed", 0, true, {"nested html"}, "a nested choice decides at once"},
        {alternative + plainAttached, "multipart/mixed", 1, true, {"nested html"}, "nested with preference"},
        {plainAttached + plain, "MULTIPART/REPORT", 0, true, {}, "a report takes its first part, even empty"},
        {"", "multipart/report", 0, false, {}, "a report without parts chooses nothing"},
    };
    for (const Case &c : cases) {
        // The close delimiter is the last line, where the parse loop stops.
        const TRawByteStringDynArray lines = Lines(c.body + "--b--");
        QList<TMailMultipart> parts;
        for (uint32_t index = 0; index + 1 < uint32_t(lines.size());)
            parts.append(TMailMultipart::ParsePart(lines, "b", index, QString()));
        TMailOptions options;
        options.TextPartPreference = c.preference;
        // The list starts with "kept" to show that chosen lines are appended and that nothing is
        // added when no part is chosen.
        QStringList body{"kept"};
        EXPECT_EQ(SelectTextPart(parts, c.mediaType, options, body), c.chosen) << c.why;
        EXPECT_EQ(body, QStringList{"kept"} + c.lines) << c.why;
    }
}

// The ASCII shortcut must read every line exactly as the conversion it stands in for.
TEST(RawLineToText, SameAsTheConversion)
{
    // Every byte value from 1 to 127 in one line.
    QByteArray everyByte;
    for (int c = 1; c < 128; ++c)
        everyByte += char(c);
    QList<QByteArray> lines{
        everyByte,
        "plain ascii \\ ~ line",
        "",
        QByteArray("nul\0inside", 10),
        "\x1b$BCmJ8\x1b(B",
        MailTest::kSjis,
        MailTest::kUtf8,
        "+ZeVnLA-",
        "\x0e" "1234\x0f",
    };
    // Each byte among plain letters: a control byte a code page reads otherwise (SO and SI shift
    // ISO-2022-JP, code page 932 has its own places for 1A, 1C and 7F) must not take the shortcut.
    for (int c = 1; c < 128; ++c)
        lines.append("a" + QByteArray(1, char(c)) + "1b~\\");
    // Each line under each code page must give the same string as ToUnicode, the conversion the
    // shortcut stands in for.
    for (const int32_t codePage : {932, 20932, 50220, 50221, 50222, 65001, 0xFFFF, 65000, 1200, 437}) {
        for (const QByteArray &line : lines)
            EXPECT_EQ(RawLineToText(line, codePage), TCharNkfConv::ToUnicode(line, codePage))
                << codePage << " " << line.toHex().toStdString();
    }
}

// A body's lines decoded together (ASCII and ISO-2022-JP lines share one block) read as each
// line alone: no line spills into its neighbours, null and empty lines stay what they were.
TEST(RawLineDecoder, ABodyOfLinesReadsAsEachLineAlone)
{
    // A line of the three-byte shift, 40 copies of four bytes, the three-byte shift back, then 37
    // letters: 3 + 160 + 3 + 37 = 203 bytes.
    QByteArray longKanji = "\x1b$B";
    for (int i = 0; i < 40; ++i)
        longKanji += "F|K\\";
    longKanji += "\x1b(B" + QByteArray(37, 'a');
    // The long runs are 479, 480, 481, 482 and 484 bytes. The last two are escape-shifted runs of
    // 476 and 478 bytes with 3 bytes of escape at each end.
    const QList<QByteArray> texts{
        "plain ascii \\ ~ line",
        "",
        "\x1b$BCmJ8\x1b(B",
        "\x1b$BCmJ8",
        "\x1b$B\x1b(B",
        QByteArray("nul\0inside", 10),
        MailTest::kSjis,
        MailTest::kUtf8,
        QByteArray(33, 'x'),
        longKanji,
        "\x0e" "1234\x0f",
        "\x1b(I123\x1b(B",
        "\x1b$B\x7f\x21\x1b(B",
        "tab\tand ascii",
        // Around the size of the blocks the lines share.
        QByteArray(479, 'p'),
        QByteArray(480, 'q'),
        QByteArray(481, 'r'),
        "\x1b$B" + QByteArray(476, '!') + "\x1b(B",
        "\x1b$B" + QByteArray(478, '"') + "\x1b(B",
        QByteArray(5, 's'),
        // Cut, invalid or marked text, which a code page's own decoder does not read alone.
        MailTest::kSjis + "\x82",
        "\xef\xbb\xbf" + MailTest::kUtf8,
        "ok \xc3\x28 bad",
        "\xa4\xa2\xa4\xa4 euc",
        "\x8e\xb1\x8f\xb0\xa1",
    };
    // Each byte among plain letters: only a line of printable ASCII and tabs is plain.
    QList<QByteArray> controls;
    // Each byte value from 1 to 255 between letters, one line per byte.
    for (int c = 1; c < 256; ++c)
        controls.append("a" + QByteArray(1, char(c)) + "1b~\\");
    // A null view comes first; its null-ness is compared with what RawLineToText gives for it.
    std::vector<QByteArrayView> views{QByteArrayView()};
    for (const QByteArray &text : texts)
        views.push_back(text);
    for (const QByteArray &text : controls)
        views.push_back(text);
    for (const int32_t codePage : {50220, 50221, 50222, 932, 20932, 65001, 0xFFFF, 1200}) {
        // One slot per view; DecodeInto writes each line into its slot.
        QStringList got(qsizetype(views.size()));
        TRawLineDecoder(codePage).DecodeInto(views.data(), qsizetype(views.size()), got.data());
        for (size_t i = 0; i < views.size(); ++i) {
            const QString expected = RawLineToText(views[i], codePage);
            EXPECT_EQ(got[i], expected) << codePage << " line " << i;
            EXPECT_EQ(got[i].isNull(), expected.isNull()) << codePage << " line " << i;
            // Each string must end with a NUL after its last unit.
            EXPECT_EQ(got[i].utf16()[got[i].size()], u'\0') << codePage << " line " << i;
        }
        // A line changed later leaves the others as they are.
        const QStringList before = got;
        for (QString &line : got)
            line.append(u"+more");
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], before[i] + QStringLiteral("+more")) << codePage << " line " << i;
    }
}

// Bodies whose lines hold no bytes (null or empty) or few, decoded as views after lines a body
// holds already, read as each line alone: null where the line alone reads null.
TEST(RawLineDecoder, BodiesOfEmptyAndShortLinesAsEachLineAlone)
{
    const QByteArray empty("");
    const QByteArray letter("a");
    const QByteArray jis("\x1b$BCmJ8\x1b(B");
    const struct
    {
        const char *name;
        std::vector<QByteArrayView> lines;
    } bodies[] = {
        {"one null line", {QByteArrayView()}},
        {"one empty line", {QByteArrayView(empty)}},
        {"null, empty, null", {QByteArrayView(), QByteArrayView(empty), QByteArrayView()}},
        {"empty lines around a letter", {QByteArrayView(empty), QByteArrayView(letter), QByteArrayView()}},
        {"a letter, then no bytes", {QByteArrayView(letter), QByteArrayView(), QByteArrayView(empty)}},
        {"ISO-2022-JP between empty lines", {QByteArrayView(empty), QByteArrayView(jis), QByteArrayView(empty)}},
    };
    for (const auto &body : bodies) {
        // Each body runs under five code pages, DetectCodePage among them.
        for (const int32_t codePage : {50220, 932, 65001, 1200, int32_t(TCharNkfConv::DetectCodePage)}) {
            SCOPED_TRACE(std::string(body.name) + ", code page " + std::to_string(codePage));
            for (const bool after : {false, true}) {
                TTextLines lines = LinesHeldBefore(after);
                const qsizetype first = lines.size();
                // Decoding appends after what lines holds, so the held line stays first and the
                // new ones follow it.
                TRawLineDecoder(codePage).DecodeInto(body.lines.data(), qsizetype(body.lines.size()), lines);
                ASSERT_EQ(lines.size(), first + qsizetype(body.lines.size()));
                for (size_t i = 0; i < body.lines.size(); ++i) {
                    const QString expected = RawLineToText(body.lines[i], codePage);
                    const QStringView line = lines.Lines.at(first + qsizetype(i));
                    EXPECT_EQ(line.toString(), expected) << "line " << i;
                    EXPECT_EQ(line.isNull(), expected.isNull()) << "line " << i;
                }
                if (after) {
                    EXPECT_EQ(lines.Lines.first(), QStringLiteral("held"));
                }
            }
        }
    }
}

TEST(ContentTypeCodePage, SameAsTheFullLookup)
{
    // Types cover no charset, quoted and upper-case parameter names, and "charset" as the value of
    // another parameter. They also cover an empty value and an unknown charset next to a parameter
    // holding a known charset name.
    for (const char *type : {"", "text/plain", "text/plain; charset=shift_jis", "text/plain; CHARSET=\"EUC-JP\"",
                             "text/plain; Charset=utf-8", "multipart/mixed; boundary=\"charset\"",
                             "text/plain; charset=", "text/plain; charset=unknown; x=iso-2022-jp"}) {
        const QString text = QString::fromLatin1(type);
        EXPECT_EQ(ContentTypeCodePage(text), CodePageFromContentType(text)) << type;
    }
}

namespace {

// Decoded bytes of a Base64 or quoted-printable body, named for what their lines hold.
struct TEncodedBodyCase
{
    const char *Name;
    QByteArray Bytes;
};

void PrintTo(const TEncodedBodyCase &c, std::ostream *os)
{
    *os << c.Name;
}

class EncodedBodyLines : public testing::TestWithParam<TEncodedBodyCase>
{
};

// Base64 of the bytes cut into lines of 76 characters; the last may be shorter.
QList<QByteArray> Base64Lines(const QByteArray &bytes)
{
    const QByteArray text = bytes.toBase64();
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < text.size(); i += 76)
        lines.append(text.mid(i, 76));
    return lines;
}

// The pieces between LFs, each byte outside printable ASCII (and "=") written as =XX.
QList<QByteArray> QuotedPrintableLines(const QByteArray &bytes)
{
    // split drops each LF, so LF is never escaped. CR, every other byte outside 0x21 to 0x7E, and
    // "=" become =XX with two hex digits.
    QList<QByteArray> lines;
    for (const QByteArray &piece : bytes.split('\n')) {
        QByteArray line;
        for (const char c : piece) {
            if (uchar(c) >= 0x21 && uchar(c) <= 0x7E && c != '=')
                line += c;
            else
                line += "=" + QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0');
        }
        lines.append(line);
    }
    return lines;
}

// With trailing set, the separator follows every line; without it, the separator only stands
// between lines.
QByteArray Joined(const QList<QByteArray> &lines, const QByteArray &separator, bool trailing)
{
    QByteArray text;
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += (i > 0 && !trailing ? separator : QByteArray()) + lines[i] + (trailing ? separator : QByteArray());
    return text;
}

} // namespace

// The lines of a transfer-encoded body are those of its whole decoded text split, for every code
// page, whether or not the fast way through the kept text is taken.
TEST_P(EncodedBodyLines, AsTheWholeDecodedTextSplit)
{
    const QByteArray &bytes = GetParam().Bytes;
    struct Join
    {
        bool Base64;
        QByteArray Separator;
        bool Trailing;
        bool DetectOnEncoded;
        const char *Kind;
    };
    // The part kinds join Base64 with nothing and quoted-printable with LF between lines. The body
    // kinds detect on the encoded text and end every quoted-printable line with CR LF.
    const Join joins[] = {
        {true, "", false, false, "Base64 part"},
        {true, "", false, true, "Base64 body"},
        {false, "\n", false, false, "quoted-printable part"},
        {false, "\r\n", true, true, "quoted-printable body"},
    };
    for (const Join &join : joins) {
        const QList<QByteArray> lines = join.Base64 ? Base64Lines(bytes) : QuotedPrintableLines(bytes);
        const std::vector<QByteArrayView> views(lines.cbegin(), lines.cend());
        const QByteArray joined = Joined(lines, join.Separator, join.Trailing);
        for (const int32_t codePage : {932, 20932, 65001, 50220, int32_t(TCharNkfConv::DetectCodePage)}) {
            SCOPED_TRACE(std::string(join.Kind) + ", code page " + std::to_string(codePage));
            int32_t used = codePage;
            // When detection runs on the encoded text, the expected code page comes from
            // CheckCharset over the joined, still encoded text.
            if (join.DetectOnEncoded && used == TCharNkfConv::DetectCodePage)
                used = StringUtility::TUtility::CheckCharset(joined, 102400);
            const QByteArray raw = join.Base64 ? TCharNkfConv::Base64ToRaw(joined)
                                               : TCharNkfConv::QuotedPrintableToRaw(joined);
            const QString text = BodyBytesToText(raw, used);
            // Base64 lines end at a NUL; quoted-printable lines keep NULs.
            const QStringList expected = join.Base64 ? SplitTextLines(text) : SplitDecodedLines(text);

            // Fields in order: lines, count, Base64, separator, trailing, detection on the encoded
            // text.
            const TEncodedBody body{views.data(), qsizetype(views.size()), join.Base64, join.Separator,
                                    join.Trailing, join.DetectOnEncoded};
            QStringList got;
            AppendEncodedBodyLines(body, codePage, got);
            ASSERT_EQ(got, expected);
            for (qsizetype i = 0; i < got.size(); ++i)
                EXPECT_EQ(got[i].isNull(), expected[i].isNull()) << "line " << i;
            // Appended after the lines a list holds already.
            QStringList more{QStringLiteral("kept")};
            // Appending to a list that already holds a line leaves that line first.
            AppendEncodedBodyLines(body, codePage, more);
            EXPECT_EQ(more, QStringList{QStringLiteral("kept")} + expected);
        }
    }
}

// The 256 byte values in order, NUL first.
QByteArray EveryByte()
{
    QByteArray bytes;
    for (int c = 0; c < 256; ++c)
        bytes += char(c);
    return bytes;
}


INSTANTIATE_TEST_SUITE_P(
    Bodies, EncodedBodyLines,
    testing::Values(
        TEncodedBodyCase{"empty", ""},
        TEncodedBodyCase{"plain ASCII", "abc\r\ndef"},
        TEncodedBodyCase{"Shift_JIS lines with CR LF", Encode(MailTest::kSentence + "\r\n2行目\r\n", 932)},
        TEncodedBodyCase{"UTF-8 lines with LF, no final line end",
                         Encode(MailTest::kSentence + "\n2行目\nend", 65001)},
        TEncodedBodyCase{"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + Encode(MailTest::kSentence, 65001)},
        TEncodedBodyCase{"EUC-JP with a lone CR", MailTest::kEuc + "\r" + MailTest::kEuc + "\r\n"},
        TEncodedBodyCase{"EUC-JP half-width kana and three-byte codes", "\x8E\xB1\x8F\xB0\xA1\r\nx\x8E"},
        TEncodedBodyCase{"UTF-8 sequence cut short before CR LF", "\xE6\xB3\r\nabc"},
        TEncodedBodyCase{"UTF-8 sequence cut short at the end", "abc\r\n\xE6"},
        TEncodedBodyCase{"UTF-8 lone trail bytes and an overlong form", "\x80\xC0\xAF\r\n\xE0\x80\x80"},
        TEncodedBodyCase{"Shift_JIS lead byte before LF", MailTest::kSjis + "\x92\nabc"},
        TEncodedBodyCase{"Shift_JIS lead byte at the end", MailTest::kSjis + "\r\n\x92"},
        TEncodedBodyCase{"NUL between lines", QByteArray("a\r\nb\0c\r\nd", 10)},
        TEncodedBodyCase{"NUL inside a UTF-8 line", Encode(MailTest::kSentence, 65001) + QByteArray("\0x\r\ny", 5)},
        TEncodedBodyCase{"empty lines, CR CR LF and LF CR", "\r\n\r\r\n\n\n\rz"},
        TEncodedBodyCase{"ISO-2022-JP lines", Encode(MailTest::kSentence, 50220) + "\r\n" + MailTest::kJis},
        TEncodedBodyCase{"every byte once", EveryByte()}),
    [](const testing::TestParamInfo<TEncodedBodyCase> &info) {
        // gtest names allow only letters, digits and underscores, so every other character of Name
        // becomes "_".
        std::string name;
        for (const char *c = info.param.Name; *c; ++c)
            name += std::isalnum(uchar(*c)) ? *c : '_';
        return name;
    });

// A body larger than the room a thread keeps, then a small one: each gives its own lines.
TEST(EncodedBodyLines, LargeBodyThenSmallOne)
{
    // One UTF-8 line with CR LF.
    const QByteArray line = Encode(MailTest::kSentence, 65001) + "\r\n";
    // 1 MiB divided by the line size, plus one, copies: more than 1 MiB in all. A 100-byte line,
    // for example, would be repeated 10486 times, 1,048,600 bytes.
    const QByteArray large = line.repeated(1024 * 1024 / line.size() + 1);
    const QByteArray small = Encode(QStringLiteral("小さい\r\n本文"), 65001);
    // Large, small, then large again. The small body must show no lines left from the large one,
    // and the second large body must read as the first.
    for (const QByteArray &bytes : {large, small, large}) {
        const QList<QByteArray> lines = Base64Lines(bytes);
        const std::vector<QByteArrayView> views(lines.cbegin(), lines.cend());
        QStringList got;
        AppendEncodedBodyLines({.Lines = views.data(),
                                .Count = qsizetype(views.size()),
                                .Base64 = true,
                                .Separator = {},
                                .Trailing = false,
                                .DetectOnEncoded = false},
                               65001, got);
        EXPECT_EQ(got, SplitTextLines(StringUtility::TUtility::ToUnicode(bytes, 65001)));
    }
}

namespace {

// The media type made as a string: the text before the first ";", trimmed, lower-cased.
QString MadeMediaType(const QString &ContentType)
{
    // The reference: the text before the first ";" (or the whole text), trimmed, then lower-cased.
    const qsizetype semicolon = ContentType.indexOf(QLatin1Char(';'));
    return LowerCaseText(Sys::Trim(semicolon < 0 ? ContentType : ContentType.left(semicolon)));
}

} // namespace

// The media type viewed in place reads as the one made as a string: trimmed at the blanks and
// control characters Sys::Trim drops, lower-cased, non-ASCII text lower-cased by the full mapping
// (KELVIN SIGN becomes "k").
TEST(MediaTypeIn, SameAsTheMadeMediaType)
{
    // Types include control characters, a trailing no-break space, the KELVIN SIGN, a full-width
    // e, an A with diaeresis, and disposition values.
    const QString types[] = {
        "",
        ";",
        "text/plain",
        "text/plain; charset=utf-8",
        " Text/Plain ;charset=x",
        "\ttext/html\t",
        "TEXT/HTML",
        QString::fromUtf8("\x01multipart/alternative\x1f; boundary=b"),
        QString::fromUtf8("text/plain\xc2\xa0"),
        QString::fromUtf8("text/\xe2\x84\xaaiwi"),
        QString::fromUtf8("t\xef\xbd\x85xt/plain"),
        QString::fromUtf8("\xc3\x84ttachment"),
        "attachment; filename=\"a.pdf\"",
        "ATTACHMENT",
        "in line",
    };
    for (const QString &type : types) {
        QString made;
        // made is handed to MediaTypeIn as storage; only the returned view is compared.
        const QStringView view = MediaTypeIn(type, made);
        EXPECT_EQ(view.toString(), MadeMediaType(type)) << type.toStdString();
    }
}
