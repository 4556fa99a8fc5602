/*
 * Tests reading an attachment's file name from Content-Disposition values: a table of quoted,
 * extended (charset'language'escapes) and continued forms, the parsing helpers one by one, and a
 * check that the extended decode agrees with a reference decode through code page 437.
 * DispositionsOfParts cuts each part header out of a fixture mail at its boundary lines and parses
 * it with ParseHeaderLines, whose values then go to GetAttachedFileName. One test shows that
 * encoded words in a header are already decoded by the header map before the name is read.
 */
#include "quillane/mail/AttachedFileParser.h"
#include "quillane/mail/HeaderFields.h"

#include "shared/CodePage.h"
#include "shared/FileUtils.h"
#include "shared/SysUtils.h"
#include "shared/TextConversion.h"

#include <gtest/gtest.h>

using StringUtility::TRawByteStringDynArray;

namespace {

// The Content-Disposition values of every part of a saved multipart mail, part after part.
QList<QStringList> DispositionsOfParts(const char *fixture, const QByteArray &delimiter)
{
    // Each line of the fixture that equals the delimiter exactly starts a part header; a closing
    // line such as the delimiter followed by "--" differs, so it adds no entry.
    const TRawByteStringDynArray lines =
        StringUtility::TUtility::LoadArrayFromFile(QStringLiteral(RONDEL_FIXTURES_DIR "/mail/") + fixture, 10);
    QList<QStringList> result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] != delimiter)
            continue;
        TRawByteStringDynArray header;
        // The header runs up to the first empty line; the loop leaves i on that line, and the
        // outer ++i then steps past it.
        for (++i; i < lines.size() && !lines[i].isEmpty(); ++i)
            header << lines[i];
        // A part without a disposition gives an empty list here, which GetAttachedFileName turns
        // into an empty name.
        result << ParseHeaderLines(header).Values("CONTENT-DISPOSITION:");
    }
    return result;
}

} // namespace

TEST(AttachedFileName, Forms)
{
    struct Case
    {
        QString disposition;
        QString name;
        const char *why;
    };
    // Each case pairs a disposition with the expected name, and its why is printed when the case
    // fails.
    const Case cases[] = {
        {"attachment; filename=\"report.pdf\"", "report.pdf", "quoted plain name"},
        {"attachment; FILENAME=Report.PDF", "Report.PDF", "the key in any case, the name as written"},
        {"attachment; filename*=UTF-8''%E3%81%82.txt", QStringLiteral("あ.txt"), "extended UTF-8"},
        {"attachment; filename*=utf-8'en'%E3%81%82.txt", QStringLiteral("あ.txt"), "with a language"},
        {"attachment; filename*=ISO-2022-JP'ja'%1B%24B%24%22%1B%28B.txt", QStringLiteral("あ.txt"),
         "extended ISO-2022-JP"},
        {"attachment; filename*=Shift_JIS''%8C%A9%90%CF.pdf", QStringLiteral("見積.pdf"), "extended Shift_JIS"},
        {"attachment; filename*0*=UTF-8''%E3%81; filename*1*=%82.txt", QStringLiteral("あ.txt"),
         "continuations decoded as a whole"},
        {"attachment; filename*0=\"part one \"; filename*1=\"two\"", "part one two",
         "each piece cut before its quotes go"},
        {"attachment; filename*0=a; filename*1=b; filename*3=d", "ab", "continuations stop at a gap"},
        {"attachment; filename*1=\"second\"", "", "no piece 0"},
        {"attachment; filename*=UTF-8''%E3%81%82.txt; filename=\"plain.txt\"", "plain.txt",
         "filename= wins wherever it stands"},
        {"attachment; filename=\"a;b.txt\"", "a", "cut at the semicolon before the quotes go"},
        {"attachment; filename=\"it's a 'test'.doc\"", "it's a 'test'.doc", "a quoted name keeps its apostrophes"},
        {"attachment; filename=\"it's 'quoted'.txt\"", "it's 'quoted'.txt", "a quoted name is taken as written"},
        {"attachment; filename=it's'x.doc", "x.doc", "an unquoted name with two apostrophes is an extended value"},
        {"attachment; filename=it's.doc", "it's.doc", "one apostrophe is plain"},
        {"attachment; name=\"only-name.pdf\"", "", "name= is not read"},
        {"inline", "", "no parameter"},
        {"", "", "nothing"},
        {"attachment; filename=", "", "empty value"},
        {"attachment; filename*=UTF-8''100%.txt", "100%.txt", "a lone % stays"},
        {"attachment; filename*=UTF-8''%zz%E3%81%82", QStringLiteral("%zzあ"), "a % without hex digits stays"},
        {"attachment; filename*=UTF-8''a+b.txt", "a+b.txt", "a plus sign stays a plus sign"},
        {"attachment; filename*0*=UTF-8''1+1; filename*1*=%3D2.txt", "1+1=2.txt", "in continuations too"},
        {QStringLiteral("attachment; F\u0130LENAME=x.txt"), "", "a capital dotted I is no i"},
        {QStringLiteral("attachment; \u212Aey; filename*=UTF-8''%41"), "A", "a Kelvin sign before the key"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetAttachedFileName(c.disposition), c.name) << c.why;

    // The values in a list are joined with nothing between them, so continuations split over
    // several values still form one name.
    EXPECT_EQ(GetAttachedFileName(QStringList{"attachment;", "filename*0*=UTF-8''%E3%81;", "filename*1*=%82"}),
              QStringLiteral("あ")) << "values joined with nothing between them";
}

TEST(AttachedFileName, Helpers)
{
    // The result is one-based: "a=" is tried first and starts at offset 5, so the text after it
    // begins at position 8, even though "b=" comes earlier in the text; 0 means no key was found.
    EXPECT_EQ(FindAfterAnyKey("b=1; a=2", {"a=", "b="}), 8) << "list order, not text order";
    EXPECT_EQ(FindAfterAnyKey("abc", {"x", "y"}), 0);
    // From position 3, the first quote, the value is cut before the semicolon, then its spaces and
    // its enclosing quotes are dropped, leaving v.
    EXPECT_EQ(CutParameterValue("k=\"\"v\"\" ; rest", 3), "v");
    EXPECT_EQ(CutParameterValue(" \"whole\" ", 0), "whole");
    // A start position past the end of the text gives an empty value.
    EXPECT_EQ(CutParameterValue("short", 99), "");
    // Two apostrophes make an extended value, even with an empty charset and language; one
    // apostrophe does not.
    EXPECT_TRUE(IsRfc2231Value("a'b'c"));
    EXPECT_TRUE(IsRfc2231Value("''"));
    EXPECT_FALSE(IsRfc2231Value("a'b"));
    EXPECT_EQ(DecodeIfRfc2231("plain%41"), "plain%41");
    // An unknown charset: each byte becomes the character of the same code.
    EXPECT_EQ(DecodeRfc2231Value("no-such-charset''%E9t%E9"), QString::fromLatin1("\xe9t\xe9"));
}

// The extended value decode taken the long way: the percent-escaped text always converted to
// code page 437 first. Plain ASCII values are decoded without that conversion and must agree.
static QString DecodeRfc2231ValueTheLongWay(const QString &Value)
{
    // With no apostrophe the whole value is decoded, and the charset is empty.
    const qsizetype apostrophe = Value.indexOf(QLatin1Char('\''));
    const QString charset = apostrophe < 0 ? QString() : Value.left(apostrophe);
    QString rest = apostrophe < 0 ? Value : Value.mid(apostrophe + 1);
    // The language, which runs up to the second apostrophe, is skipped.
    const qsizetype language = rest.indexOf(QLatin1Char('\''));
    if (language >= 0)
        rest = rest.mid(language + 1);
    // The charset is upper-cased before the lookup, so utf-8 and UTF-8 give the same code page.
    const int32_t codePage = StringUtility::TCodePage::GetInstance().GetCodePage(Sys::AnsiUpperCase(charset));
    // Escaping the plus sign keeps it a plus sign through the URL decode, as the cases table
    // expects.
    rest.replace(QLatin1Char('+'), QStringLiteral("%2B"));
    // The decoded bytes are read as code page 437 first, then converted again with the charset's
    // code page.
    return StringUtility::TUtility::ToUnicode(StringUtility::TUtility::UrlDecodeLenient(rest, 437), codePage);
}

TEST(AttachedFileName, ExtendedValuesDecodeAsThroughCodePage437)
{
    const struct
    {
        const char *name;
        QString value;
    } cases[] = {
        {"utf-8 escapes", "UTF-8''%E3%81%82.txt"},
        {"plus sign", "utf-8''a+b%2B.txt"},
        {"lone percent and bad hex", "UTF-8''100%.txt%zz%4"},
        {"every ASCII code from 1", "x-unknown''" + [] {
             QString all;
             // Codes 1 to 0x7F, so every ASCII character, the controls included, appears once
             // after the charset.
             for (char16_t c = 1; c < 0x80; ++c)
                 all += QChar(c);
             return all;
         }()},
        {"NUL inside", "UTF-8''ab" + QString(QChar(0)) + "cd"},
        {"DEL and SUB", "UTF-8''a" + QString(QChar(0x7F)) + QChar(0x1A) + QChar(0x1C) + "%41"},
        {"Latin-1 letter written as is", QStringLiteral("UTF-8''caf\u00e9%41")},
        {"Japanese written as is", QStringLiteral("Shift_JIS''見積%41")},
        {"lone surrogate", "UTF-8''a" + QString(QChar(0xD800)) + "b"},
        {"unknown charset", "no-such-charset''%E9t%E9"},
        {"no apostrophe", "plain%41"},
        {"empty", ""},
        {"doubled percent", "UTF-8''100%%25%%%41"},
        {"percent before a plus sign", "UTF-8''a%+b%%+c"},
        {"percent and one digit at the end", "UTF-8''a%4"},
        {"percent at the end", "UTF-8''a%"},
        {"hex digits in either case", "UTF-8''%e3%81%82%E3%81%82%2b%2B"},
        {"hex-like letters beyond F", "UTF-8''%G1%1G%g1"},
        {"empty charset", "''%41"},
        {"charset only", "UTF-8''"},
    };
    // For every case the decode under test and the long way must give the same text.
    for (const auto &c : cases)
        EXPECT_EQ(DecodeRfc2231Value(c.value), DecodeRfc2231ValueTheLongWay(c.value)) << c.name;

    // The code pages of the last charsets are kept per thread: many charsets taking turns, in
    // either case, must each still give their own text.
    const QStringList charsets{"UTF-8",  "utf-8",     "Shift_JIS", "EUC-JP", "ISO-2022-JP", "no-such", "",
                               "cp932", "windows-1252", "ISO-8859-1", "UTF-16", "us-ascii",   "x-sjis"};
    // Three rounds over 13 charsets give 39 decodes of the same escapes, and each charset comes
    // back only after all the others have been used.
    for (int round = 0; round < 3; ++round) {
        for (const QString &charset : charsets) {
            const QString value = charset + "''%E3%81%82%8C%A9%41";
            EXPECT_EQ(DecodeRfc2231Value(value), DecodeRfc2231ValueTheLongWay(value)) << charset.toStdString();
        }
    }
}

TEST(AttachedFileName, EncodedWordsAreDecodedByTheHeaderMapFirst)
{
    // The word is the UTF-8 name, base64-encoded, inside a B encoded word.
    const QByteArray word = "=?UTF-8?B?" + QByteArray("\xe8\xab\x8b\xe6\xb1\x82\xe6\x9b\xb8.pdf").toBase64() + "?=";
    // The second line starts with a space, so it continues the Content-Disposition field instead
    // of starting a new one.
    const THeaderMap map = ParseHeaderLines({"Content-Disposition: attachment;", " filename=\"" + word + "\""});
    EXPECT_EQ(GetAttachedFileName(map.Values("CONTENT-DISPOSITION:")), QStringLiteral("請求書.pdf"));
}

TEST(AttachedFileName, Fixtures)
{
    const QList<QStringList> sjis = DispositionsOfParts("shiftjis_multipart.eml", "--==SJIS_Part=");
    // Two boundary lines match, so there are two parts: the text part and the attachment.
    ASSERT_EQ(sjis.size(), 2);
    EXPECT_EQ(GetAttachedFileName(sjis[0]), "") << "the text part has no disposition";
    EXPECT_EQ(GetAttachedFileName(sjis[1]), QStringLiteral("見積書.pdf"));

    // This mail has one part, and its name comes from continued extended pieces.
    const QList<QStringList> utf8 = DispositionsOfParts("utf8_continued_name.eml", "--Mixed Boundary");
    ASSERT_EQ(utf8.size(), 1);
    EXPECT_EQ(GetAttachedFileName(utf8[0]), QStringLiteral("注文.csv"));
}
