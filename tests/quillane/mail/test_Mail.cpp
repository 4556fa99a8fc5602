/*
 * Checks how TMail and TEMLMail turn raw mail lines or a byte stream into a header map, decoded
 * header lines, a code page, body lines and attachment names. Most tests build mails through Make
 * and take ParseHeaderLines over the same header lines as the reference that every header answer
 * must equal. Several tests ask for single keys before the full map is built, in varied orders, on
 * several threads and across consecutive mails, and require each answer to match that reference
 * map. The rest cover the header-body split, charset and case handling of Content-Type, multipart
 * selection and the attachment folder.
 */
#include "quillane/mail/EMLMail.h"
#include "quillane/mail/HeaderFields.h"
#include "quillane/mail/Mail.h"

#include "MailTestLines.h"
#include "tests/common/RunTogether.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <thread>
#include <vector>

using MailTest::Encode;
using MailTest::Lines;
using StringUtility::TRawByteStringDynArray;

namespace {

// Splits the text into lines with Lines and sets only TextPartPreference; 0 takes the plain part
// of an alternative and 1 the html part, as the multipart test shows. The last argument is the
// attachment folder, left empty here.
TMail Make(const QByteArray &text, int preference = 0)
{
    TMailOptions options;
    options.TextPartPreference = preference;
    return TMail(Lines(text), options, 50220, QString());
}

// The bytes of a literal, NULs included.
template <size_t N>
QByteArray Bytes(const char (&text)[N])
{
    // N - 1 drops the literal's terminating NUL while keeping embedded ones, which
    // QByteArray(const char *) would stop at; for "To\0: x\n", N is 8 and the array holds 7 bytes.
    return QByteArray(text, qsizetype(N - 1));
}

} // namespace

TEST(Mail, HeaderMapAndQueries)
{
    // Holds a folded field, an encoded From, a To continued with a tab, and a Subject made of two
    // encoded words on two lines.
    const TMail mail = Make("Received: from a\n"
                            "X-Folded: first\n"
                            "  second  \n"
                            "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.com>\n"
                            "To: a@example.com,\n"
                            "\tb@example.com\n"
                            "Subject: =?UTF-8?B?5rOo5paH?=\n"
                            " =?UTF-8?B?56K66KqN?=\n"
                            "\n"
                            "body");
    const THeaderMap &headers = mail.GetHeaders();
    // Keys are the upper-cased name with its colon. "first" plus the continuation "  second  "
    // gives "first  second": the leading blanks of the continuation stay, the trailing ones go.
    EXPECT_EQ(headers.Values("X-FOLDED:"), (QStringList{"first  second"})) << "unfolded";
    // The two encoded words, split over a fold, come back joined as one value equal to
    // MailTest::kText.
    EXPECT_EQ(headers.Values("SUBJECT:"), QStringList{MailTest::kText});
    // The map holds a CONTENT-TYPE: key even when the mail has no such field; its value list is
    // then empty.
    EXPECT_TRUE(headers.Contains("CONTENT-TYPE:")) << "always present";
    EXPECT_TRUE(headers.Values("CONTENT-TYPE:").isEmpty());

    EXPECT_EQ(mail.GetHeaderValue("x-folded:"), "first  second") << "the folding blank stays";
    EXPECT_EQ(mail.GetHeaderValue("FROM:"), "山田 <yamada@example.com>");
    // Lookups ignore case but need the trailing colon; a name without it matches nothing and gives
    // an empty string.
    EXPECT_EQ(mail.GetHeaderValue("X-Folded"), "") << "without its colon the name is no key";
    EXPECT_EQ(mail.GetHeaderValue("Cc:"), "");

    // The To value spans a tab-folded line; the list still splits at the comma into two addresses.
    const std::unique_ptr<TEMailAddressList> to = mail.GetAddressList("tO:");
    ASSERT_EQ(to->Count(), 2);
    EXPECT_EQ(to->Item(0).GetAddress(), "a@example.com");
    EXPECT_EQ(to->Item(1).GetAddress(), "b@example.com");
    const std::unique_ptr<TEMailAddressList> from = mail.GetAddressList("from:");
    ASSERT_EQ(from->Count(), 1);
    EXPECT_EQ(from->Item(0).GetName(), "山田");
    EXPECT_EQ(from->Item(0).GetText(), "山田 <yamada@example.com>");
    // An absent field gives an empty list rather than a null pointer, since the result is
    // dereferenced directly.
    EXPECT_EQ(mail.GetAddressList("Bcc:")->Count(), 0);

    EXPECT_EQ(mail.GetBodyLines(), QStringList{"body"});
    EXPECT_TRUE(mail.GetFileName().isEmpty());
    // Only a multipart Content-Type yields a boundary, and Make gives no file name.
    EXPECT_TRUE(mail.GetBoundary().isEmpty());
    EXPECT_EQ(mail.GetHeadersWithAttachments(), mail.GetHeaders()) << "no attachments: no pseudo-key";
}

TEST(Mail, HeaderLinesAndText)
{
    const TMail mail = Make("Subject: =?ISO-2022-JP?B?GyRCQ21KOBsoQg==?=\n"
                            "X-Folded: one  \n"
                            "\ttwo\n"
                            " three\n"
                            "\n"
                            "body");
    // GetHeaderLines decodes encoded words line by line but keeps each fold as its own entry and
    // keeps trailing blanks.
    EXPECT_EQ(mail.GetHeaderLines(),
              (QStringList{"Subject: 注文", "X-Folded: one  ", "\ttwo", " three"}))
        << "decoded, untrimmed, folded lines separate";
    // GetHeaderText joins a field's folded lines without their line breaks, keeping every blank,
    // so "one  " + "\ttwo" + " three" becomes one line, and ends each field with CR LF.
    EXPECT_EQ(mail.GetHeaderText(), "Subject: 注文\r\nX-Folded: one  \ttwo three\r\n");

    // Lines the plain algorithm would stumble over: a leading continuation and a line that
    // decodes to nothing. Both start entries of their own.
    const TMail odd = Make(" leading continuation\n"
                           "=?UTF-8?B?" "?=\n"
                           "\tafter empty\n"
                           "\n");
    EXPECT_EQ(odd.GetHeaderLines(), (QStringList{" leading continuation", "", "\tafter empty"}));
    // The line that decodes to nothing is dropped from the text, and the tab line after it starts
    // an entry of its own instead of continuing the empty one.
    EXPECT_EQ(odd.GetHeaderText(), " leading continuation\r\n\tafter empty\r\n");
}

// The header map and the decoded header lines are made when first asked for. Threads that ask at
// once all get the one map, and it is the map of the header lines with the Content-Type key.
TEST(Mail, HeadersAskedForByThreadsAtOnce)
{
    const QByteArray header = "Received: from a\n"
                              "\tby b\n"
                              "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.com>\n"
                              "Subject: =?UTF-8?B?5rOo5paH?=\n"
                              "X-Raw: " + MailTest::kSjis + "\n"
                              "Content-Type: text/plain; charset=shift_jis\n";
    const TMail mail = Make(header + "\n" + MailTest::kSjis);
    // The header ends in a newline, so the last element from Lines is empty; removing it leaves
    // exactly the header lines for the reference map.
    TRawByteStringDynArray headerLines = Lines(header);
    headerLines.removeLast();
    THeaderMap expected = ParseHeaderLines(headerLines);
    ASSERT_EQ(expected.Values("X-RAW:"), QStringList{MailTest::kText});

    // One key is read from the raw lines while the map is not made, as the map gives it after.
    const QStringList keys{"RECEIVED:", "FROM:", "SUBJECT:", "X-RAW:", "CONTENT-TYPE:", "TO:", ""};
    QList<QStringList> before;
    for (const QString &key : keys)
        before << mail.GetHeaderValues(key);

    // Even threads ask for the subject before touching the map and odd ones after, so the
    // single-key path and the map build race each other.
    constexpr int threads = 8;
    std::vector<const THeaderMap *> maps(threads);
    std::vector<QString> subjects(threads);
    std::vector<const QStringList *> lines(threads);
    // Each call writes only its own slot t, so the result vectors need no locking.
    TestThreads::RunTogether(threads, [&](int t) {
        if (t % 2 == 0)
            subjects[size_t(t)] = mail.GetHeaderValue(QStringLiteral("subject:"));
        maps[size_t(t)] = &mail.GetHeaders();
        lines[size_t(t)] = &mail.GetHeaderLines();
        if (t % 2 != 0)
            subjects[size_t(t)] = mail.GetHeaderValue(QStringLiteral("subject:"));
    });
    for (int t = 0; t < threads; ++t) {
        // Comparing pointers, not contents: every thread must receive the same map and line list
        // objects, so both are built once.
        EXPECT_EQ(maps[size_t(t)], maps[0]) << t;
        EXPECT_EQ(lines[size_t(t)], lines[0]) << t;
        EXPECT_EQ(subjects[size_t(t)], "注文") << t;
    }
    // The header already has a Content-Type, so the reference map needs no added key here, unlike
    // the later tests.
    EXPECT_EQ(*maps[0], expected);
    for (qsizetype k = 0; k < keys.size(); ++k) {
        // Answers read before the map existed must equal those read after it.
        EXPECT_EQ(before[k], expected.Values(keys[k])) << keys[k].toStdString();
        EXPECT_EQ(mail.GetHeaderValues(keys[k]), expected.Values(keys[k])) << keys[k].toStdString();
    }
    // The decoded header lines keep the fold as its own entry and decode X-Raw with the named
    // charset.
    EXPECT_EQ(*lines[0], (QStringList{"Received: from a", "\tby b", "From: 山田 <yamada@example.com>", "Subject: 注文",
                                      "X-Raw: " + MailTest::kText, "Content-Type: text/plain; charset=shift_jis"}));
    EXPECT_EQ(mail.GetBodyLines(), QStringList{MailTest::kText});
}

// Keys asked for again while the map is not made are answered as kept; more keys than are kept
// are read again from the raw lines. Each answer is the map's.
TEST(Mail, HeaderKeysAskedAgainBeforeTheMap)
{
    // Repeats names in different cases, folds an address list and an encoded subject, and adds a
    // group, an empty value and a value of blanks.
    const QByteArray header = "received: from a\n"
                              "\tby b\n"
                              "Received: from c\n"
                              "To: =?UTF-8?B?5bGx55Sw?= <yamada@example.com>,\n"
                              " \"Quoted, Name\" <q@example.com> (comment)\n"
                              "tO: team: a@example.com, b@example.com;\n"
                              "Subject: =?ISO-2022-JP?B?GyRCQ21KOBsoQg==?=\n"
                              "\t=?SHIFT_JIS?B?grCC8w==?=\n"
                              "X-Empty:\n"
                              "X-Blank:   \n"
                              "CC: c@example.com\n"
                              "X-Raw: " + MailTest::kSjis + "\n"
                              "Content-Type: text/plain; charset=shift_jis\n";
    TRawByteStringDynArray headerLines = Lines(header);
    headerLines.removeLast();
    const THeaderMap expected = ParseHeaderLines(headerLines);
    // Includes keys that are absent (X-ABSENT:, FROM:, DATE:) and the empty key.
    const QStringList keys{"RECEIVED:", "TO:", "SUBJECT:", "X-EMPTY:", "X-BLANK:", "CC:",
                           "X-RAW:", "CONTENT-TYPE:", "X-ABSENT:", "FROM:", "", "DATE:"};
    const TMail mail = Make(header + "\n" + MailTest::kSjis);
    // Three rounds ask for the same keys again on the same mail, so later answers come from
    // whatever was kept or reread; they must stay equal to the map.
    for (int round = 0; round < 3; ++round) {
        for (const QString &key : keys)
            EXPECT_EQ(mail.GetHeaderValues(key), expected.Values(key)) << round << " " << key.toStdString();
    }
    // GetHeaderValue joins the values of all same-named fields with nothing between them, here the
    // three To fields.
    EXPECT_EQ(mail.GetHeaderValue(QStringLiteral("to:")), expected.Values("TO:").join(QString()));
    // The two To fields run together: the group label is read as part of the entry before it.
    const auto to = mail.GetAddressList(QStringLiteral("To:"));
    ASSERT_EQ(to->Count(), 3);
    EXPECT_EQ(to->Item(0), TEMailAddressItem("山田", "yamada@example.com"));
    // The quotes keep the comma inside the display name, and the parenthesised comment after the
    // address is not part of the entry.
    EXPECT_EQ(to->Item(1), TEMailAddressItem("Quoted, Name", "q@example.com"));
    EXPECT_EQ(to->Item(2), TEMailAddressItem("", "b@example.com"));
    // try_emplace adds an empty CONTENT-TYPE entry only when absent, matching the key TMail always
    // keeps; this header already has one, so the map stays as parsed.
    EXPECT_EQ(mail.GetHeaders(), [&] {
        THeaderMap withContentType = expected;
        withContentType.try_emplace(kHeaderContentType);
        return withContentType;
    }());
}

// Single keys asked for before the map is made, in two orders, over header blocks whose edges
// decide which lines belong to a field: each answer is the map's.
TEST(Mail, HeaderKeysAskedSinglyMatchTheMap)
{
    struct TCase
    {
        const char *Name;
        QByteArray Header;
    };
    // Each header block has an edge that decides field membership: continuations with no field
    // before them, NUL bytes, non-ASCII or control bytes in names, colonless lines and names
    // sharing a first letter.
    const TCase cases[] = {
        {"continuation before any field", " lead\n\tmore\nTo: a@example.com\nSubject: s\n"},
        {"NUL before the colon", Bytes("To\0: hidden\nTo: b@example.com\nX\0Raw: z\n")},
        {"NUL in the value", Bytes("To: a\0b@example.com\nSubject: s\0t\n")},
        {"name beyond ASCII", "T\x82\xa0: x\nTo: y@example.com\nX-Raw: " + MailTest::kSjis +
                                  "\nContent-Type: text/plain; charset=shift_jis\n"},
        {"name with a control byte", "To\x01: x\nTo: y@example.com\n"},
        {"lines without a colon", "junk line\n continued: not a field\nTo: a@example.com\n"},
        // Shift_JIS bytes read in the named EUC-JP, not as detected.
        {"folded content type after the key", "X-Raw: " + MailTest::kSjis + "\nContent-Type: text/plain;\n"
                                              " charset=euc-jp\ncontent-type: x\n"},
        {"subject in several fields", "Subject: =?UTF-8?B?5rOo5paH?=\nX: 1\nsubject: b\n c\nSUBJECT: d\n"},
        {"blank before the colon", "To : a@example.com\nTO: b@example.com\nto: c@example.com\n"},
        {"same first letter", "Tx: 1\nTo: a@example.com\nT: 2\nTO:\n"},
    };
    // "TO :" and "to:" check that a blank before the colon makes a different key while letter case
    // does not.
    const QStringList keys{"TO:", "SUBJECT:", "CONTENT-TYPE:", "X-RAW:", "TO :", "", "X:", "T:", "FROM:", "to:"};
    for (const TCase &c : cases) {
        TRawByteStringDynArray headerLines = Lines(c.Header);
        headerLines.removeLast();
        const THeaderMap expected = ParseHeaderLines(headerLines);
        // A fresh mail per order means neither order starts with kept answers. Reversed, k = 0
        // picks keys[9], "to:", first.
        for (const bool reversed : {false, true}) {
            const TMail mail = Make(c.Header + "\nbody");
            for (qsizetype k = 0; k < keys.size(); ++k) {
                const QString &key = keys[reversed ? keys.size() - 1 - k : k];
                EXPECT_EQ(mail.GetHeaderValues(key), expected.Values(key))
                    << c.Name << (reversed ? " (reversed) " : " ") << key.toStdString();
            }
        }
    }
}

// The keys a thread asked for on the mails before are looked for along with the first key asked
// for on the next one and kept: every answer, found along, kept or read again, is the map's,
// whatever the next mail holds and whichever keys its readers ask for, on each thread.
TEST(Mail, HeaderKeysFoundAlongWithThoseOfTheMailsBefore)
{
    const QByteArray headers[] = {
        "To: a@example.com\nSubject: =?ISO-2022-JP?B?GyRCQ21KOBsoQg==?=\n\t=?UTF-8?B?5rOo5paH?=\n",
        "From: f@example.com\nX-A: 1\n",
        "To: a@example.com\nsubject: s\n c\ntO: b@example.com\nSUBJECT: t\nX-A: 2\n x\nto: c\n",
        "T\x82\xa0: x\nTo: y@example.com\nX-Raw: " + MailTest::kSjis +
            "\nContent-Type: text/plain; charset=shift_jis\n",
        "Subject: only\nCc: c@example.com\n",
    };
    // The last list asks twelve keys, nine of them before TO:, so it asks more keys than a mail is
    // expected to keep.
    const QList<QStringList> askings{
        {"TO:", "SUBJECT:"},
        {"TO:", "SUBJECT:", "TO:"},
        {"X-A:", "FROM:", "SUBJECT:", "X-RAW:", "CC:", "TO:"},
        {"SUBJECT:", "CONTENT-TYPE:", "", "to:", "X-A:"},
        {"RECEIVED:", "DATE:", "X-1:", "X-2:", "X-3:", "X-4:", "X-5:", "X-6:", "X-7:", "TO:", "SUBJECT:", "X-A:"},
    };
    // Returns the number of mismatches and reports only the first five so a broken build does not
    // flood the output.
    const auto check = [&] {
        int wrong = 0;
        // Two rounds over every pairing of key list and header block, so each mail follows mails
        // whose keys were asked in a different pattern.
        for (int round = 0; round < 2; ++round) {
            for (const QStringList &keys : askings) {
                for (const QByteArray &header : headers) {
                    TRawByteStringDynArray headerLines = Lines(header);
                    headerLines.removeLast();
                    const THeaderMap expected = ParseHeaderLines(headerLines);
                    const TMail mail = Make(header + "\nbody");
                    for (const QString &key : keys) {
                        if (mail.GetHeaderValues(key) != expected.Values(key) && ++wrong <= 5)
                            ADD_FAILURE() << header.toStdString() << " " << keys.join(' ').toStdString() << ": "
                                          << key.toStdString();
                    }
                    // A new mail is made per header, so GetHeaders builds its map after the
                    // single-key reads above.
                    if (mail.GetHeaders() != [&] {
                            THeaderMap withContentType = expected;
                            withContentType.try_emplace(kHeaderContentType);
                            return withContentType;
                        }() && ++wrong <= 5)
                        ADD_FAILURE() << header.toStdString() << " map";
                }
            }
        }
        return wrong;
    };
    EXPECT_EQ(check(), 0);
    int other = -1;
    // The second thread starts with none of the keys this thread asked for; join returns before
    // other is read.
    std::thread([&] { other = check(); }).join();
    EXPECT_EQ(other, 0);
}

TEST(Mail, HeaderBlockBoundaries)
{
    // No empty line at all: every line is a header line, the body is empty.
    const TMail noBody = Make("Subject: a\nX-Other: b");
    EXPECT_EQ(noBody.GetHeaderValue("Subject:"), "a");
    EXPECT_EQ(noBody.GetHeaderValue("X-Other:"), "b");
    EXPECT_TRUE(noBody.GetBodyLines().isEmpty());

    // A first line that is empty: no headers, the body starts at line 1.
    const TMail noHeaders = Make("\nSubject: not a header\nline");
    // With no header lines, the map holds only the always-present CONTENT-TYPE key.
    EXPECT_EQ(noHeaders.GetHeaders().size(), 1u);
    EXPECT_TRUE(noHeaders.GetHeaders().Contains("CONTENT-TYPE:"));
    EXPECT_EQ(noHeaders.GetBodyLines(), (QStringList{"Subject: not a header", "line"}));
    EXPECT_TRUE(noHeaders.GetHeaderLines().isEmpty());

    // A Content-Type with a blank before its colon is no Content-Type: the body is plain text.
    const TMail blank = Make("Content-Type : multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nx\n--b--");
    EXPECT_TRUE(blank.GetBoundary().isEmpty());
    // The whole multipart text is read as five plain body lines because no CONTENT-TYPE: key was
    // found.
    EXPECT_EQ(blank.GetBodyLines().size(), 5);
    // The field is kept under its own key, upper-cased with the blank still before the colon.
    EXPECT_EQ(blank.GetHeaders().Values("CONTENT-TYPE :"), QStringList{"multipart/mixed; boundary=b"});

    // An empty mail.
    const TMail empty = Make("");
    EXPECT_EQ(empty.GetHeaders().size(), 1u);
    EXPECT_TRUE(empty.GetBodyLines().isEmpty());
    // Without a charset the code page is 0xFFFF, the same value as for a Content-Type without
    // charset below.
    EXPECT_EQ(empty.GetCodePage(), 0xFFFF);
}

TEST(Mail, CodePageOfTheContentType)
{
    struct Case
    {
        QByteArray contentType;
        int32_t codePage;
    };
    const Case cases[] = {
        {"text/plain; charset=shift_jis", 932},
        {"text/plain; charset=\"ISO-2022-JP\"", 50220},
        {"text/plain; charset=euc-jp", 20932},
        {"text/plain; charset=utf-8", 65001},
        {"text/plain", 0xFFFF},
        {"", 0xFFFF},
    };
    for (const Case &c : cases) {
        // An empty entry stands for a mail without a Content-Type field, so an unrelated field is
        // written in its place.
        const QByteArray header = c.contentType.isEmpty() ? "X-None: x" : "Content-Type: " + c.contentType;
        EXPECT_EQ(Make(header + "\n\nx").GetCodePage(), c.codePage) << c.contentType.toStdString();
    }

    // A detected code page serves that body only.
    const TMail detected = Make("Content-Type: text/plain\n\n" + Encode(MailTest::kSentence, 932));
    EXPECT_EQ(detected.GetBodyLines(), QStringList{MailTest::kSentence});
    EXPECT_EQ(detected.GetCodePage(), 0xFFFF);
}

TEST(Mail, BodyKinds)
{
    struct Case
    {
        QByteArray mail;
        QStringList body;
        QStringList names;
        const char *why;
    };
    // Each row gives the expected body lines and attached names, plus the reason printed when it
    // fails.
    const Case cases[] = {
        {"Content-Type: TEXT/PLAIN; charset=iso-2022-jp\n\n" + MailTest::kJis, {MailTest::kText},
         {}, "capitals: still text"},
        {"Content-Type: application/pdf\nContent-Disposition: attachment; filename=\"a.pdf\"\n\nJVBERi0=",
         {}, {"a.pdf"}, "a single non-text part"},
        {"Content-Type: application/pdf\n\nJVBERi0=", {}, {}, "a single non-text part without disposition"},
        {"Content-Type: application/octet-stream; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nx\n--b--",
         {"x"}, {}, "a boundary makes the body multipart whatever the media type"},
        {"Content-Type: multipart/mixed; boundary=\"\"\n\n--\nx", {}, {},
         "an empty quoted boundary: not multipart, and no text either"},
    };
    for (const Case &c : cases) {
        const TMail mail = Make(c.mail);
        EXPECT_EQ(mail.GetBodyLines(), c.body) << c.why;
        // Only the part with a Content-Disposition filename produces a name; a non-text body
        // yields no body lines either way.
        EXPECT_EQ(mail.GetAttachedFileNames(), c.names) << c.why;
    }
}

TEST(Mail, MultipartMailWithPartsAndAttachments)
{
    // The outer multipart holds a preamble, an alternative with plain and base64 html parts, an
    // inline text part, a named pdf and an unnamed png.
    const QByteArray text = "Content-Type: multipart/mixed;\n"
                            " boundary=\"=_outer\"\n"
                            "\n"
                            "This is a multi-part message.\n"
                            "--=_outer\n"
                            "Content-Type: multipart/alternative; boundary=alt\n"
                            "\n"
                            "--alt\n"
                            "Content-Type: text/plain; charset=ISO-2022-JP\n"
                            "\n" +
                            MailTest::kJis +
                            "\n"
                            "--alt\n"
                            "Content-Type: text/html; charset=utf-8\n"
                            "Content-Transfer-Encoding: base64\n"
                            "\n" +
                            QByteArray("<p>html</p>\r\n").toBase64() +
                            "\n"
                            "--alt--\n"
                            "--=_outer\n"
                            "Content-Type: text/plain\n"
                            "Content-Disposition: inline\n"
                            "\n"
                            "inline note\n"
                            "--=_outer\n"
                            "Content-Type: application/pdf\n"
                            "Content-Disposition: attachment; filename=\"a.pdf\"\n"
                            "\n"
                            "JVBERi0=\n"
                            "--=_outer\n"
                            "Content-Type: image/png\n"
                            "Content-Disposition: attachment\n"
                            "\n"
                            "--=_outer--\n";
    const TMail mail = Make(text);
    // The boundary comes from the folded Content-Type line with its quotes removed.
    EXPECT_EQ(mail.GetBoundary(), "=_outer");
    EXPECT_EQ(mail.GetBodyLines(), QStringList{MailTest::kText});
    // Preference 1 picks the html alternative; its base64 is decoded and the trailing CR LF ends
    // the only line.
    EXPECT_EQ(Make(text, 1).GetBodyLines(), QStringList{"<p>html</p>"});
    // Four parts, one per outer boundary section; the parts nested inside the alternative do not
    // add to the count.
    EXPECT_EQ(mail.GetParts().size(), 4);
    EXPECT_EQ(mail.GetAttachedFileNames(), (QStringList{"a.pdf"})) << "an unnamed part drops out";
    // GetAllTextLines takes the chosen alternative plus the inline text part; the preamble is not
    // included.
    EXPECT_EQ(mail.GetAllTextLines(), (QStringList{MailTest::kText, "inline note"}));
    // With one body line, GetBody has no CR LF to add.
    EXPECT_EQ(mail.GetBody(), MailTest::kText);

    const THeaderMap withNames = mail.GetHeadersWithAttachments();
    EXPECT_EQ(withNames.Values("[添付ファイル名]:"), QStringList{"a.pdf"});
}

TEST(Mail, BodyJoinedWithCrLf)
{
    // The first empty line ends an empty header block; the body lines "a", "" and "b" are joined
    // with CR LF.
    EXPECT_EQ(Make("\na\n\nb").GetBody(), "a\r\n\r\nb");
    EXPECT_EQ(Make("\n").GetBody(), "");
}

TEST(Mail, FromStreamSplitsAtCrLfFromTheFirstByte)
{
    QByteArray bytes = "Subject: s\r\n\r\nline1\rstill1\nstill1\r\nline2\r\n";
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The stream is moved past its start, yet the Subject is still read, so the constructor reads
    // from the first byte.
    buffer.seek(10);
    TMailOptions options;
    options.TextPartPreference = 1;
    options.Reserved1 = 7;
    const TMail mail(buffer, options, 50220, QString());
    EXPECT_EQ(mail.GetHeaderValue("Subject:"), "s");
    EXPECT_EQ(mail.GetBodyLines(), (QStringList{"line1\rstill1\nstill1", "line2", ""}))
        << "only CR LF splits; the empty last line stays";
    // Preference 1 was given, but GetOptions reports 0.
    EXPECT_EQ(mail.GetOptions().TextPartPreference, 0) << "the options are not read";
}

TEST(EMLMail, DropsExactlyOneFinalEmptyLine)
{
    const TMailOptions options;
    // Exactly one final empty line is dropped: "body", "", "" keeps one empty line, while {""} is
    // only the header end and gives no body.
    const std::pair<TRawByteStringDynArray, QStringList> cases[] = {
        {{"Subject: s", "", "body"}, {"body"}},
        {{"Subject: s", "", "body", ""}, {"body"}},
        {{"Subject: s", "", "body", "", ""}, {"body", ""}},
        {{""}, {}},
        {{}, {}},
    };
    int row = 0;
    for (const auto &[lines, body] : cases) {
        const TEMLMail mail(lines, options, QString());
        EXPECT_EQ(mail.GetBodyLines(), body) << "row " << row;
        EXPECT_TRUE(mail.GetFileName().isEmpty()) << "row " << row;
        ++row;
    }
    // SetFileName replaces the empty name from construction.
    TEMLMail mail({"Subject: s"}, options, QString());
    mail.SetFileName("/tmp/x.eml");
    EXPECT_EQ(mail.GetFileName(), "/tmp/x.eml");
    const TBasicMail &basic = mail;
    EXPECT_EQ(basic.GetFileName(), "/tmp/x.eml") << "answered through the interface";
}

TEST(Mail, AttachmentFolderIsUsed)
{
    // QTemporaryDir deletes the folder and its contents when it goes out of scope.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The filename starts with a parent-directory step; the name the mail reports has no '/' and
    // the file lies directly in the temporary folder.
    const TMail mail(Lines("Content-Type: multipart/mixed; boundary=b\n\n"
                           "--b\nContent-Transfer-Encoding: base64\n"
                           "Content-Disposition: attachment; filename=\"../escape.bin\"\n\nQUJD\n--b--"),
                     TMailOptions(), 50220, temp.path());
    ASSERT_EQ(mail.GetAttachedFileNames().size(), 1);
    const QString written = mail.GetAttachedFileNames().first();
    EXPECT_FALSE(written.contains(QLatin1Char('/'))) << "only a name inside the folder";
    EXPECT_TRUE(QFile::exists(temp.filePath(written)));
}

// A Content-Type in capitals, ASCII or not, reads as its lower-cased form: the same code page,
// body kind, chosen part and body lines (the boundaries are lower case in both).
TEST(Mail, ContentTypeInAnyCaseReadsAsLowerCase)
{
    // The html part comes first and the plain part second, so report and alternative choose
    // different parts.
    const QByteArray parts = "--b\nContent-Type: text/html\n\nhtml\n--b\nContent-Type: text/plain\n\nplain\n--b--";
    const struct
    {
        const char *name;
        QByteArray contentType;
        QByteArray body;
    } cases[] = {
        {"charset in capitals", "TEXT/PLAIN; CHARSET=SHIFT_JIS", MailTest::kSjis},
        {"mixed case, quoted charset", "Text/Plain; Charset=\"ISO-2022-JP\"", MailTest::kJis},
        {"charset label only in the text", "text/plain; X-Type=EUC-JP", MailTest::kEuc},
        {"no text media type", "APPLICATION/PDF", "JVBERi0="},
        {"TEXT/ inside another word", "X-TEXT/PLAIN", "x"},
        {"report takes its first part", "MULTIPART/REPORT; boundary=b", parts},
        {"alternative takes the plain part", "MultiPart/Alternative; boundary=b", parts},
        {"letters beyond ASCII", "TEXT/PLAIN; CHARSET=UTF-8; NAME=\"\xEF\xBC\xAB\xC3\x84\"", MailTest::kUtf8},
        {"report beyond ASCII", "MULTIPART/REPORT; boundary=b; X=\"\xC3\x84\"", parts},
        {"no text beyond ASCII", "APPLICATION/\xC3\x84", "x"},
    };
    for (const auto &c : cases) {
        // Lowering through QString lowers non-ASCII capitals too; both mails then must agree on
        // every result.
        const QString lower = QString::fromUtf8(c.contentType).toLower();
        const TMail given = Make("Content-Type: " + c.contentType + "\n\n" + c.body);
        const TMail lowered = Make("Content-Type: " + lower.toUtf8() + "\n\n" + c.body);
        EXPECT_EQ(given.GetCodePage(), lowered.GetCodePage()) << c.name;
        EXPECT_EQ(given.GetBodyLines(), lowered.GetBodyLines()) << c.name;
        EXPECT_EQ(given.GetParts().size(), lowered.GetParts().size()) << c.name;
        EXPECT_EQ(given.GetAttachedFileNames(), lowered.GetAttachedFileNames()) << c.name;
    }
    // A report takes its first part, here the html one.
    EXPECT_EQ(Make("Content-Type: MULTIPART/REPORT; boundary=b\n\n" + parts).GetBodyLines(), QStringList{"html"});
    EXPECT_EQ(Make("Content-Type: TEXT/PLAIN; CHARSET=SHIFT_JIS\n\n" + MailTest::kSjis).GetBodyLines(),
              QStringList{MailTest::kText});
}

// A body is read as text when its Content-Type holds "text/" anywhere, ASCII letters in any case;
// near misses are single attachments and give no body lines.
TEST(Mail, TextBodyWhereTheContentTypeHoldsTextSlash)
{
    // Each row says whether the Content-Type should count as text.
    const struct
    {
        const char *name;
        QByteArray contentType;
        bool text;
    } cases[] = {
        {"lower case", "text/plain", true},
        {"mixed case", "tExT/plain", true},
        {"at the very end", "x-TEXT/", true},
        {"after another slash", "a/text/b", true},
        {"at the very start, nothing after", "text/", true},
        {"no slash", "text", false},
        {"short word", "tex/plain", false},
        {"blank before the slash", "text /plain", false},
        {"letter doubled", "texxt/plain", false},
        {"letters beyond ASCII, capitals lowered", "TEXT/PLAIN; NAME=\"\xC3\x84\"", true},
        {"full-width letters beyond ASCII", "\xEF\xBC\xB4\xEF\xBC\xA5\xEF\xBC\xB8\xEF\xBC\xB4/plain", false},
        {"beyond ASCII, no text", "image/\xC3\x84", false},
    };
    for (const auto &c : cases) {
        const TMail mail = Make("Content-Type: " + c.contentType + "\n\nbody line");
        // Text gives the single body line; any other type gives no body lines at all.
        EXPECT_EQ(mail.GetBodyLines(), c.text ? QStringList{"body line"} : QStringList()) << c.name;
    }
}
