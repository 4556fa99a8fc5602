/*
 * Checks the header parsing functions against fixed expectations and against each other.
 * ParseHeaderLines turns raw lines into a THeaderMap keyed by the upper-cased field name with its
 * colon, unfolding continuation lines and decoding values in the Content-Type's code page. The
 * narrower readers (ParseContentHeaderLines, ParseContentHeaders, ParseHeaderKey, ParseHeaderKeys)
 * must give the same entries as that whole-map parse, and the shortcut paths must match their
 * InFull counterparts. Per-thread kept state is checked by comparing answers on one reused thread
 * with answers from threads that have read nothing before.
 */
#include "quillane/mail/HeaderFields.h"

#include "shared/FileUtils.h"
#include "shared/SysUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QStringList>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

using StringUtility::TRawByteStringDynArray;

namespace {

// Builds a MIME encoded word in B form from raw bytes, e.g. charset "UTF-8" and bytes "ab" give
// "=?UTF-8?B?YWI=?=". The bytes are Base64-encoded as given, so the charset label is the only
// thing telling the decoder how to read them.
QByteArray BWord(const QByteArray &charset, const QByteArray &bytes)
{
    return "=?" + charset + "?B?" + bytes.toBase64() + "?=";
}

// The same word in three charsets, so the cases below can share one expected QString whichever
// charset carries the bytes.
const QByteArray kJisChumon("\x1b$BCmJ8\x1b(B");            // 注文 in ISO-2022-JP
const QByteArray kJisKakunin("\x1b$B3NG'\x1b(B");           // 確認
const QByteArray kUtf8Chumon("\xe6\xb3\xa8\xe6\x96\x87"); // 注文 in UTF-8
const QByteArray kSjisChumon("\x92\x8d\x95\xb6");          // 注文 in Shift_JIS

// The header lines of a saved mail: everything before its first empty line.
TRawByteStringDynArray FixtureHeader(const char *name)
{
    // Reads the fixture from the mail folder under RONDEL_FIXTURES_DIR as a list of raw lines.
    const TRawByteStringDynArray lines =
        StringUtility::TUtility::LoadArrayFromFile(QStringLiteral(RONDEL_FIXTURES_DIR "/mail/") + name, 10);
    TRawByteStringDynArray header;
    for (const QByteArray &line : lines) {
        // The first empty line separates header from body, so body lines never reach the parser.
        if (line.isEmpty())
            break;
        header << line;
    }
    return header;
}

} // namespace

TEST(ParseHeaderLines, KeysAndValues)
{
    // Each line below covers one rule: repeated names, tab and blank continuations, a blank before
    // the colon, no colon, an embedded NUL, a Shift_JIS name, a lower-case name and an empty
    // value.
    const THeaderMap map = ParseHeaderLines({
        "Received: from a",
        "Received: from b",
        "\tby c",
        "X-Folded: first  ",
        "   second",
        "Content-Type : text/plain",
        "no colon here  ",
        QByteArray("X-Nul: ab\0cd", 12),
        "\x8c\x8f\x96\xbc: sjis name",  // 件名 in Shift_JIS
        "x-lower:value",
        "X-Empty:",
    });
    // Keys are the upper-cased names with the colon kept. A repeated name adds a second value
    // under the same key, and a continuation line is appended to the value before it without
    // losing its leading tab.
    EXPECT_EQ(map.Values("RECEIVED:"), (QStringList{"from a", "from b\tby c"}))
        << "repeats add to one key; a folded field is one value, its tab kept";
    // The two trailing blanks of the first line and the three leading blanks of the continuation
    // all stay, five in all; only the ends of the joined value are trimmed.
    EXPECT_EQ(map.Values("X-FOLDED:"), (QStringList{"first     second"})) << "unfolded, then trimmed at its ends";
    // The key is everything before the colon, so "CONTENT-TYPE :" and "CONTENT-TYPE:" are
    // different keys and the next line finds nothing.
    EXPECT_EQ(map.Values("CONTENT-TYPE :"), QStringList{"text/plain"}) << "the blank stays in the key";
    EXPECT_FALSE(map.Contains("CONTENT-TYPE:"));
    // A line with no colon goes under the empty key, and its value is trimmed like any other.
    EXPECT_EQ(map.Values(""), QStringList{"no colon here"});
    EXPECT_EQ(map.Values("X-NUL:"), QStringList{"ab"}) << "a line ends at its NUL";
    EXPECT_EQ(map.Values(QStringLiteral("件名:")), QStringList{"sjis name"}) << "names are read in 932";
    EXPECT_EQ(map.Values("X-LOWER:"), QStringList{"value"});
    // An empty value still gives one empty string in the list, not an empty list.
    EXPECT_EQ(map.Values("X-EMPTY:"), QStringList{""});
}

TEST(ParseHeaderLines, FirstLineContinuationGoesUnderTheEmptyKey)
{
    // A continuation with no field before it cannot be appended to anything, so it becomes a value
    // of its own under the empty key, leading blank trimmed.
    const THeaderMap map = ParseHeaderLines({" orphan", "To: a@example.com"});
    EXPECT_EQ(map.Values(""), QStringList{"orphan"});
    EXPECT_EQ(map.Values("TO:"), QStringList{"a@example.com"});
    // No lines give an empty map, not one with an empty key.
    EXPECT_TRUE(ParseHeaderLines({}).empty());
}

TEST(ParseHeaderLines, SubjectIsOneUnfoldedValue)
{
    const QByteArray chumon = BWord("ISO-2022-JP", kJisChumon);
    const QByteArray kakunin = BWord("ISO-2022-JP", kJisKakunin);
    struct Case
    {
        TRawByteStringDynArray lines;
        QString subject;
        const char *why;
    };
    // For Subject, the blanks between two adjacent encoded words are dropped, however many there
    // are and on whichever line they stand, so the two words join into one. Blanks next to plain
    // text are kept exactly as they are.
    const Case cases[] = {
        {{"Subject: " + chumon, " " + kakunin}, QStringLiteral("注文確認"), "two words, one folding blank"},
        {{"Subject: " + chumon, "\t" + kakunin}, QStringLiteral("注文確認"), "folded with a tab"},
        {{"Subject: " + chumon, "  " + kakunin}, QStringLiteral("注文確認"), "two folding blanks"},
        {{"Subject: " + chumon + " ", " " + kakunin}, QStringLiteral("注文確認"), "a blank ending the word's line"},
        {{"Subject: Hello ", " World"}, QStringLiteral("Hello  World"), "plain text keeps every blank"},
        {{"Subject: Hello", " World"}, QStringLiteral("Hello World"), "plain words keep their blank"},
        {{"Subject: " + chumon, " World"}, QStringLiteral("注文 World"), "word then plain text"},
        {{"Subject: Order", " " + chumon}, QStringLiteral("Order 注文"), "plain text then a word"},
        {{"Subject:   padded   "}, QStringLiteral("padded"), "trimmed"},
        {{"Subject: a", " b", " c"}, QStringLiteral("a b c"), "three lines"},
    };
    // Each case is parsed on its own, so no earlier Subject can carry into the next one.
    for (const Case &c : cases) {
        const THeaderMap map = ParseHeaderLines(c.lines);
        EXPECT_EQ(map.Values("SUBJECT:"), QStringList{c.subject}) << c.why;
    }
}

TEST(ParseHeaderLines, ValuesUseTheContentTypeCodePage)
{
    // Each case pairs a charset with the bytes of the same word in that charset, so one expected
    // string checks both.
    const struct
    {
        QByteArray contentType;
        QByteArray bytes;
    } cases[] = {
        {"text/plain; charset=utf-8", kUtf8Chumon},
        {"text/plain; charset=\"Shift_JIS\"", kSjisChumon},
    };
    for (const auto &c : cases) {
        // The Content-Type comes last, so the parser has to find it before decoding the X-Name and
        // Subject lines above it.
        const THeaderMap map = ParseHeaderLines({"X-Name: " + c.bytes, "Subject: " + c.bytes,
                                                 "Content-Type: " + c.contentType});
        EXPECT_EQ(map.Values("X-NAME:"), QStringList{QStringLiteral("注文")}) << c.contentType.toStdString();
        EXPECT_EQ(map.Values("SUBJECT:"), QStringList{QStringLiteral("注文")}) << c.contentType.toStdString();
    }
}

// Values of plain ASCII are taken as they stand where the code page reads them so: in every code
// page they must come out as the general decoding gives them.
TEST(ParseHeaderLines, PlainValuesAsTheGeneralDecoding)
{
    // The values hold "=?" and "?=" pieces that are not complete encoded words, one real Q-encoded
    // word, tabs, ASCII punctuation, a control byte, and the empty value.
    const QList<QByteArray> values{"", "  padded\t ", "tab\tinside", "a=b ?= x", "=?broken", "x =?utf-8?Q?a?= y",
                                   "a==?", "~\\^`{|}", "\x01control"};
    // An empty charset leaves the Content-Type with no charset parameter. The others include a
    // two-byte charset (utf-16), whose code page does not read ASCII as it stands.
    for (const char *charset : {"", "; charset=shift_jis", "; charset=euc-jp", "; charset=iso-2022-jp",
                                "; charset=utf-8", "; charset=us-ascii", "; charset=windows-1252", "; charset=utf-16"}) {
        const QByteArray contentType = QByteArray("text/plain") + charset;
        const int32_t codePage = CodePageFromContentType(QString::fromLatin1(contentType));
        for (const QByteArray &value : values) {
            const THeaderMap map = ParseHeaderLines({"Content-Type: " + contentType, "X-Value:" + value,
                                                     "X-Folded:" + value, " " + value});
            // The expected value is the general decoder's output over the same bytes, trimmed the
            // same way the parser trims.
            const QString single = Sys::Trim(DecodeHeaderValue(value, codePage));
            ASSERT_EQ(map.Values("X-VALUE:").size(), 1);
            EXPECT_EQ(map.Values("X-VALUE:")[0], single) << contentType.toStdString() << " [" << value.toStdString() << "]";
            // The empty value must match in nullness too, since QString compares null and empty
            // strings as equal.
            EXPECT_EQ(map.Values("X-VALUE:")[0].isNull(), single.isNull()) << contentType.toStdString();
            // The continuation " " + value is appended with its blank, so the folded field reads
            // as value + " " + value decoded in one piece.
            const QString folded = Sys::Trim(DecodeHeaderValue(value + " " + value, codePage));
            EXPECT_EQ(map.Values("X-FOLDED:"), QStringList{folded}) << contentType.toStdString() << " [" << value.toStdString() << "]";
        }
    }
}

// Plain values share a few blocks: values of every length around a block's size, one line or
// folded, each come out whole, and a value changed later leaves the others as they are.
TEST(ParseHeaderLines, PlainValuesOfAnyLengthStandApart)
{
    TRawByteStringDynArray lines;
    QStringList expected;
    // Lengths sit around 480 (one shared block) and cross it both ways. The zero length checks an
    // empty value inside a block.
    const QList<qsizetype> lengths{1, 479, 480, 481, 2, 300, 200, 0, 900, 17, 478, 3};
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        const QByteArray value(lengths[i], char('a' + i));
        // Numbering from 10 keeps every name two digits long, so X-V1 can never be a prefix of
        // another key.
        const QByteArray name = "X-V" + QByteArray::number(i + 10) + ":";
        // Every third value (indexes 2, 5, 8 and 11, i.e. lengths 480, 300, 900 and 3) is split
        // after its first letter with a tab continuation, and the tab stays in the value.
        if (i % 3 == 2 && value.size() > 1) {
            // Folded after its first letter.
            lines << name + " " + value.left(1) << "\t" + value.mid(1);
            expected << QString::fromLatin1(value.left(1) + "\t" + value.mid(1));
        } else {
            lines << name + " " + value;
            expected << QString::fromLatin1(value);
        }
    }
    THeaderMap map = ParseHeaderLines(lines);
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        const QString key = "X-V" + QString::number(i + 10) + ":";
        ASSERT_EQ(map.Values(key).size(), 1) << key.toStdString();
        const QString value = map.Values(key).first();
        EXPECT_EQ(value, expected[i]) << key.toStdString();
        // A value cut from a shared block must still end in a terminating NUL right after its last
        // unit.
        EXPECT_EQ(value.utf16()[value.size()], u'\0') << key.toStdString();
    }
    // Appending to one value must not write into the storage of the value that follows it in the
    // same block.
    for (auto &[key, values] : map)
        values.first().append(u'+');
    for (qsizetype i = 0; i < lengths.size(); ++i)
        EXPECT_EQ(map.Values("X-V" + QString::number(i + 10) + ":"), QStringList{expected[i] + u'+'}) << i;
}

TEST(ParseHeaderLines, Fixtures)
{
    {
        const THeaderMap map = ParseHeaderLines(FixtureHeader("iso2022jp_subject.eml"));
        EXPECT_EQ(map.Values("SUBJECT:"), QStringList{QStringLiteral("【楽天市場】注文内容ご確認（自動配信メール）")});
        EXPECT_EQ(map.Values("FROM:"), QStringList{QStringLiteral("山田太郎 <taro@example.com>")});
        EXPECT_EQ(map.Values("X-FOLDED:"), (QStringList{"first line\tsecond line"}));
        // An ISO-2022-JP charset maps to code page 50220, as the CodePage cases below also show.
        EXPECT_EQ(CodePageFromContentType(map.Values("CONTENT-TYPE:")), 50220);
        EXPECT_EQ(TransferEncodingKind(map), teNone);
    }
    {
        THeaderMap map = ParseHeaderLines(FixtureHeader("shiftjis_multipart.eml"));
        EXPECT_EQ(map.Values("SUBJECT:"), QStringList{QStringLiteral("ダウンロード 案内")});
        EXPECT_EQ(GetBoundaryParameter(map), "==SJIS_Part=");
        // The same code page that CodePage gives for a Content-Type with no charset parameter.
        EXPECT_EQ(CodePageFromContentType(map.Values("CONTENT-TYPE:")), 0xFFFF);
    }
    {
        THeaderMap map = ParseHeaderLines(FixtureHeader("utf8_continued_name.eml"));
        EXPECT_EQ(map.Values("SUBJECT:"), QStringList{QStringLiteral("ご注文 Hello World")});
        EXPECT_EQ(map.Values("FROM:"), QStringList{QStringLiteral("注文係 <shop@example.com>")});
        // Shift_JIS before the word (the ANSI code page), UTF-8 after it (the Content-Type's).
        EXPECT_EQ(map.Values("X-MIXED:"), QStringList{QStringLiteral("前 中 後ろ")});
        // The boundary is quoted in the fixture, so the blank inside it is kept.
        EXPECT_EQ(GetBoundaryParameter(map), "Mixed Boundary");
    }
}

// The content entries alone, and the values of any one key alone, are those of the whole map,
// wherever the fields stand and whatever the lines around them hold.
TEST(ParseHeaderKeys, TheEntriesOfTheWholeMap)
{
    struct TCase
    {
        const char *Name;
        TRawByteStringDynArray Lines;
    };
    // The byte string stands for ファイル.txt in Shift_JIS, as the comment says, for a filename read
    // in the Content-Type's code page.
    const QByteArray sjisName = "\x83\x74\x83\x40\x83\x43\x83\x8b.txt"; // ファイル.txt in Shift_JIS
    const TCase cases[] = {
        {"one line each",
         {"From: a@example.com", "Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: base64",
          "Content-Disposition: attachment; filename=a.txt", "Subject: s"}},
        {"names in any case", {"content-type: text/html", "CONTENT-TRANSFER-ENCODING: 7bit", "cOnTeNt-DiSpOsItIoN: inline"}},
        {"other names that start with C",
         {"Cc: c@example.com", "Content-Language: ja", "Content-ID: <1@x>", "Content-Type: text/plain"}},
        {"a folded Content-Type", {"X-A: 1", "Content-Type: multipart/mixed;", "\tboundary=\"b 1\"", " ; x=y", "To: t"}},
        {"content names inside other fields",
         {"Content-Type: text/plain", "X-A: 1", " Content-Type: text/html", "Received: r", "\tContent-Disposition: x"}},
        {"a continuation before any field", {" Content-Type: text/html", "\tContent-Transfer-Encoding: base64"}},
        {"content names without a colon", {"Content-Type text/plain", "Content-Transfer-Encoding"}},
        {"a blank before the colon", {"Content-Type : text/plain", "Content-Type: text/html"}},
        {"repeated fields", {"Content-Type: text/plain", "X: x", "Content-Type: text/html", " ;charset=utf-8"}},
        {"NULs", {QByteArray("\0Content-Type: a", 16), QByteArray("Content-Type\0: b", 16),
                  QByteArray("Content-Disposition: c\0d", 24)}},
        {"a name beyond ASCII", {"Content-Type\x82\xa0: text/plain", "\x8c\x8f\x96\xbc: s", " Content-Type: t"}},
        {"values in the Content-Type's code page",
         {"Subject: " + sjisName, "Content-Type: application/octet-stream; charset=shift_jis",
          "Content-Disposition: attachment; filename=\"" + sjisName + "\""}},
        {"encoded words, folded between them",
         {"Content-Disposition: attachment;", " filename=\"" + BWord("ISO-2022-JP", kJisChumon),
          " " + BWord("ISO-2022-JP", kJisKakunin) + ".txt\"", "Content-Type: text/plain; charset=iso-2022-jp"}},
        {"blank values", {"Content-Type:", "Content-Transfer-Encoding:   ", "Content-Disposition: ", "\t"}},
        {"no content fields", {"From: a", "To: b", " c", "Subject: d"}},
        {"subject lines and names in any case",
         {"subject: " + BWord("UTF-8", kUtf8Chumon), " " + BWord("UTF-8", kUtf8Chumon), "X-Mixed-Case: m",
          "x-mixed-case: n", "SUBJECT: 2", "\x8c\x8f\x96\xbc: sjis name", "Content-Type: text/plain; charset=utf-8"}},
        {"values in the code page of a Content-Type after them",
         {"X-Name: " + kSjisChumon, "Subject: " + kSjisChumon, "Content-Type: text/plain; charset=shift_jis"}},
        {"a key starting with C among folded Content-Types",
         {"Content-Type: text/plain;", " charset=shift_jis", "Cc: " + kSjisChumon, " " + kSjisChumon,
          "cc: second", "Content-Type: x;", "\tname=y", "Content-Language: ja", "CC:"}},
        {"no lines", {}},
    };
    // The three keys that ParseContentHeaderLines fills; every other key is left to the other
    // readers.
    const QString contentKeys[] = {kHeaderContentType, kHeaderContentTransferEncoding, kHeaderContentDisposition};
    for (const TCase &c : cases) {
        const THeaderMap whole = ParseHeaderLines(c.Lines);
        // Expected is the whole map cut down to those three keys, copied only where the whole
        // parse has them.
        THeaderMap expected;
        for (const QString &key : contentKeys) {
            if (whole.Contains(key))
                expected[key] = whole.at(key);
        }
        const std::vector<QByteArrayView> views(c.Lines.cbegin(), c.Lines.cend());
        // The leftover entry must be gone afterwards, so the content parse replaces whatever the
        // map held before.
        THeaderMap content{{QStringLiteral("LEFT OVER:"), {QStringLiteral("x")}}};
        // Every case, including no lines and no content fields, is expected to return true.
        EXPECT_TRUE(ParseContentHeaderLines(views.data(), qsizetype(views.size()), content)) << c.Name;
        EXPECT_EQ(content, expected) << c.Name;
        for (const auto &[key, values] : expected)
            EXPECT_EQ(content.Values(key), values) << c.Name << " " << key.toStdString();

        // Besides the keys the whole map has, this asks for the empty key, a key that is absent, a
        // lower-case spelling (stored keys are upper-cased) and the key that keeps a blank before
        // its colon.
        QStringList keys{QString(), QStringLiteral("TO:"), QStringLiteral("to:"), QStringLiteral("X-NONE:"),
                         QStringLiteral("CONTENT-TYPE :")};
        for (const auto &entry : whole)
            keys << entry.first;
        // Keys from the whole map can repeat the fixed ones, and duplicates would put the same key
        // twice in one ParseHeaderKeys batch.
        keys.removeDuplicates();
        // Also with the code page the content parse found over the same lines.
        TContentHeaders parsed;
        ASSERT_TRUE(ParseContentHeaders(views.data(), qsizetype(views.size()), parsed)) << c.Name;
        // First with no code page, so ParseHeaderKey finds one itself, then with the one
        // ParseContentHeaders found over the same lines; both must give the whole map's values.
        for (const std::optional<int32_t> codePage : {std::optional<int32_t>(), std::optional(parsed.CodePage)}) {
            const std::string given = codePage ? " (code page given)" : "";
            for (const QString &key : keys) {
                // The leftover value must be replaced, including for absent keys, where the whole
                // map gives no values at all.
                QStringList values{QStringLiteral("left over")};
                EXPECT_TRUE(ParseHeaderKey(views.data(), qsizetype(views.size()), key, values, codePage));
                EXPECT_EQ(values, whole.Values(key)) << c.Name << " " << key.toStdString() << given;
            }
            // The keys looked for together, as many as are taken at once, in both orders: fields of
            // one key between those of another, keys left to the whole parse among the others.
            for (const bool reversed : {false, true}) {
                QStringList ordered = keys;
                if (reversed)
                    std::reverse(ordered.begin(), ordered.end());
                // Keys go in batches of at most kMostKeysTogether. The last batch holds whatever
                // is left, e.g. 7 keys with a limit of 4 give batches of 4 and 3.
                for (qsizetype first = 0; first < ordered.size(); first += kMostKeysTogether) {
                    const qsizetype count = std::min(kMostKeysTogether, ordered.size() - first);
                    const QString *together[kMostKeysTogether];
                    QStringList values[kMostKeysTogether];
                    bool found[kMostKeysTogether];
                    for (qsizetype k = 0; k < count; ++k) {
                        together[k] = &ordered[first + k];
                        values[k] = QStringList{QStringLiteral("left over")};
                    }
                    // ParseHeaderKeys takes an array of key pointers plus parallel arrays of value
                    // lists and found flags, each indexed like the keys.
                    ParseHeaderKeys(views.data(), qsizetype(views.size()), together, count, values, found, codePage);
                    for (qsizetype k = 0; k < count; ++k) {
                        // Found is expected true for every key asked, absent ones included, as
                        // long as the lines parsed.
                        EXPECT_TRUE(found[k]) << c.Name << " " << together[k]->toStdString() << given;
                        EXPECT_EQ(values[k], whole.Values(*together[k]))
                            << c.Name << " " << together[k]->toStdString() << " with others" << given;
                    }
                }
            }
        }
    }
}

// Code pages of Content-Types are kept per thread for the next lookup: answers must stay those of
// a thread that looks each one up for the first time, however many types take turns.
TEST(ContentType, CodePagesKeptPerThread)
{
    QStringList types;
    // Eight charsets in four spellings give 32 types; the bare "%1" form and the empty charset
    // give Content-Types with no "charset=".
    for (const char *charset : {"shift_jis", "SHIFT_JIS", "euc-jp", "iso-2022-jp", "utf-8", "us-ascii", "x-unknown", ""})
        for (const char *type : {"text/plain; charset=%1", "text/html; charset=\"%1\"", "TEXT/PLAIN;CHARSET=%1 ", "%1"})
            types << QString::fromLatin1(type).arg(QLatin1String(charset));
    // A 300-character type with a charset at its end adds a long text to the kept set.
    types << QString(300, QLatin1Char('x')) + QStringLiteral("; charset=utf-8");
    std::vector<int32_t> first(size_t(types.size()));
    for (qsizetype i = 0; i < types.size(); ++i) {
        // Each first answer comes from a new thread that has looked nothing up, and joining right
        // away keeps the writes to first sequential.
        std::thread fresh([&] { first[size_t(i)] = CodePageFromContentType(types[i]); });
        fresh.join();
    }
    for (int round = 0; round < 3; ++round) {
        for (qsizetype n = 0; n < types.size(); ++n) {
            // Rounds 0 and 2 step by 7 modulo 33 types; since 7 and 33 share no factor, each index
            // comes up once. Round 1 goes in reverse.
            const qsizetype i = round == 1 ? types.size() - 1 - n : (n * 7) % types.size();
            EXPECT_EQ(CodePageFromContentType(types[i]), first[size_t(i)]) << types[i].toStdString();
        }
    }
    EXPECT_EQ(CodePageFromContentType(types[0]), 932);
    // Index 8 is the euc-jp charset in the first spelling, "text/plain; charset=euc-jp".
    EXPECT_EQ(CodePageFromContentType(types[8]), 20932);
}

// The code pages of one-line Content-Types are kept per thread too: header blocks read in turn
// under many types (more than are kept) each use their own type's code page.
TEST(ContentType, BlocksUnderManyTypesUseTheirOwn)
{
    struct TType
    {
        QByteArray contentType;
        QByteArray bytes; // 注文 in the type's charset
    };
    std::vector<TType> types;
    for (int i = 0; i < 12; ++i) {
        // A different boundary makes each of the 24 Content-Type texts unique while keeping only
        // two charsets, so more types take turns than are kept.
        const QByteArray boundary = "; boundary=b" + QByteArray::number(i);
        types.push_back({"text/plain; charset=shift_jis" + boundary, kSjisChumon});
        types.push_back({"text/plain; charset=utf-8" + boundary, kUtf8Chumon});
    }
    types.push_back({"text/plain; charset=\"Shift_JIS\"", kSjisChumon});
    types.push_back({"text/plain;", kSjisChumon}); // no charset: 932 for the bytes outside words
    for (int round = 0; round < 3; ++round) {
        for (size_t n = 0; n < types.size(); ++n) {
            // 26 types stepped by 5 (which shares no factor with 26) visit each once per round;
            // round 1 goes in reverse.
            const TType &type = types[round == 1 ? types.size() - 1 - n : (n * 5) % types.size()];
            // The X-Name bytes are raw, not an encoded word, so only the Content-Type's code page
            // can turn them into 注文.
            const THeaderMap map = ParseHeaderLines({"Content-Type: " + type.contentType, "X-Name: " + type.bytes});
            EXPECT_EQ(map.Values("X-NAME:"), QStringList{QStringLiteral("注文")}) << type.contentType.toStdString();
        }
    }
}

TEST(ContentType, CodePage)
{
    const std::pair<QString, int> cases[] = {
        {"", 0xFFFF},
        {"text/plain", 0xFFFF},
        {"text/plain; charset=shift_jis", 932},
        {"text/plain; charset=\"ISO-2022-JP\"", 50220},
        {"text/plain; CHARSET=UTF-8", 65001},
        {"text/plain; charset=euc-jp", 20932},
        {"text/plain; charset=x-sjis; format=flowed", 932},
        {"text/plain; charset=\"bogus\"; x-note=utf-8", 65001},  // the label search of the whole text
        {"text/plain; charset=bogus; x-status=ok", 0xFFFF},      // "US" is no whole label here
        {"text/plain; charset=", 0xFFFF},
    };
    for (const auto &[contentType, codePage] : cases)
        EXPECT_EQ(CodePageFromContentType(contentType), codePage) << contentType.toStdString();
    // A list of values is read as one Content-Type, so a charset on the second value still counts.
    EXPECT_EQ(CodePageFromContentType(QStringList{"text/plain;", "charset=utf-8"}), 65001);
    // The charset name comes back lower-cased with its quotes stripped.
    EXPECT_EQ(GetCharsetName("Text/Plain; Charset=\"Shift_JIS\""), "shift_jis");
}

TEST(ContentType, Boundary)
{
    // A boundary ends at ';' even inside quotes, at a blank, tab or quote when unquoted, and at
    // the end of the text when the quote is never closed.
    const std::pair<QString, QString> cases[] = {
        {"multipart/mixed; boundary=\"abc\"", "abc"},
        {"multipart/mixed; BOUNDARY=AbC", "AbC"},
        {"multipart/mixed; boundary=\"a;b\"", "a"},
        {"multipart/mixed; boundary=abc ; charset=x", "abc"},
        {"multipart/mixed; boundary=abc\tx", "abc"},
        {"multipart/mixed; boundary=\"\"", ""},
        {"multipart/mixed; boundary=\"open", "open"},
        {"multipart/mixed; boundary=a\"b", "a"},
        {"multipart/mixed; boundary=\"with blank\"", "with blank"},
        {"multipart/mixed", ""},
    };
    for (const auto &[contentType, boundary] : cases)
        EXPECT_EQ(BoundaryFromContentType(contentType), boundary) << contentType.toStdString();

    THeaderMap folded;
    // Two values under one key stand for a folded field, and the boundary on the second value is
    // still found.
    folded.Add("CONTENT-TYPE:", "multipart/alternative;");
    folded.Add("CONTENT-TYPE:", "boundary=\"xyz\"");
    EXPECT_EQ(GetBoundaryParameter(folded), "xyz");

    THeaderMap none;
    // An empty map gives an empty boundary but adds the CONTENT-TYPE: key with no values, as the
    // next two lines show.
    EXPECT_EQ(GetBoundaryParameter(none), "");
    EXPECT_TRUE(none.Contains("CONTENT-TYPE:")) << "the key is created without values";
    EXPECT_TRUE(none.Values("CONTENT-TYPE:").isEmpty());
}

// The search passes ASCII units that cannot start the word without mapping them: it must find
// what a search in the lower-cased copy finds, non-ASCII units that lower-case to ASCII included.
TEST(ContentType, IndexOfLowerCasedAsInTheLowerCasedText)
{
    const struct
    {
        const char *name;
        QString text;
        QString word;
        qsizetype from;
    } cases[] = {
        {"either case", "Attachment; FileName=a", "filename=", 0},
        {"not there", "attachment; name=a", "filename=", 0},
        {"at the very end", "xx filename=", "filename=", 0},
        {"cut off at the end", "xx filenam", "filename=", 0},
        {"from behind the first", "a=1; A=2", "a=", 1},
        {"from beyond the end", "abc", "c", 5},
        {"capital dotted I", QStringLiteral("F\u0130LENAME=x"), "filename=", 0},
        {"Kelvin sign", QStringLiteral("\u212Aey=1"), "key=", 0},
        {"CR where a hyphen is looked for", "a\rb a-b", "a-b", 0},
        {"units that differ in bit 5 only", "@`[{ ab", "ab", 0},
        {"surrogates", QStringLiteral("\U0001F600filename=1"), "filename=", 0},
        {"empty text", "", "a", 0},
        {"empty word", "abc", "", 1},
        {"word longer than the text", "ab", "abc", 0},
        {"repeated first letter", "ffffilename=", "filename=", 0},
        {"digits", "BASE64 7Bit", "7bit", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IndexOfLowerCased(c.text, c.word, c.from), Sys::AnsiLowerCase(c.text).indexOf(c.word, c.from))
            << c.name;
    // Eight units are looked at at a time: the same answers at every place around those blocks.
    for (const QString &piece : {QStringLiteral("KEY="), QStringLiteral("\u212Aey="), QStringLiteral("ke\u00FD="),
                                 QStringLiteral("k\U0001F600ey=")}) {
        // Padding from 0 to 20 units moves the piece across each position of an eight-unit block.
        // The fillers are ASCII 'x' and the non-ASCII U+00E9.
        for (int pad = 0; pad <= 20; ++pad) {
            for (const QString &filler : {QString(pad, QLatin1Char('x')), QString(pad, QChar(0x00E9))}) {
                const QString text = filler + piece + filler;
                EXPECT_EQ(IndexOfLowerCased(text, u"key="), Sys::AnsiLowerCase(text).indexOf(u"key="))
                    << text.toStdString();
            }
        }
    }
}

TEST(ContentType, TransferEncodingKind)
{
    // Any value naming a known encoding decides the kind, so "8bit" then "Base64" gives teBase64,
    // and a value naming both quoted-printable and base64 also gives teBase64.
    const std::pair<QStringList, TTransferEncodingKind> cases[] = {
        {{"base64"}, teBase64},
        {{"  BaSe64  "}, teBase64},
        {{"quoted-printable"}, teQuotedPrintable},
        {{"x-uuencode"}, teUUEncode},
        {{"7bit"}, teNone},
        {{"8bit", "Base64"}, teBase64},
        {{}, teNone},
        // Single values that are a word as it stands are answered without the search; the others
        // (letters upper-cased outside ASCII, words inside longer values) must give the same kinds.
        {{"BASE64"}, teBase64},
        {{"QUOTED-printable"}, teQuotedPrintable},
        {{"quoted\rprintable"}, teNone},
        {{"base6"}, teNone},
        {{"base64x"}, teBase64},
        {{"xbase64"}, teBase64},
        {{QStringLiteral("ba\u017Fe64")}, teBase64},
        {{QStringLiteral("quoted-pr\u0131ntable")}, teQuotedPrintable},
        {{"quoted-printable; base64"}, teBase64},
        {{"X-UUENCODE"}, teUUEncode},
        {{"binary"}, teNone},
        {{""}, teNone},
    };
    for (const auto &[values, kind] : cases) {
        THeaderMap map;
        for (const QString &value : values)
            map.Add("CONTENT-TRANSFER-ENCODING:", value);
        EXPECT_EQ(TransferEncodingKind(map), kind) << values.join('|').toStdString();
    }
    // A const empty map must give teNone without any key being added.
    const THeaderMap empty;
    EXPECT_EQ(TransferEncodingKind(empty), teNone);
    EXPECT_TRUE(IsQuotedPrintableEncoding({"Quoted-Printable"}));
}

// A Content-Type of several plain lines gives the code page its lines give joined with one blank
// as one line; a value in that code page reads alike either way, by the map and by one key.
TEST(ContentType, FoldedPlainLinesAsTheirJoinedLine)
{
    struct TCase
    {
        const char *Name;
        TRawByteStringDynArray ContentType;
    };
    // Each Content-Type is spread over several lines, either as continuations or as repeated
    // fields, with the charset on a later line.
    const TCase cases[] = {
        {"folded once", {"Content-Type: text/plain;", " charset=shift_jis"}},
        {"folded with a tab", {"Content-Type: text/plain;", "\tcharset=\"Shift_JIS\""}},
        {"charset on the third line", {"Content-Type: multipart/mixed;", " boundary=\"b 1\";", " charset=shift_jis"}},
        {"two fields", {"Content-Type: text/plain", "content-type: charset=shift_jis"}},
        {"two fields, the second folded", {"Content-Type: text/plain;", "CONTENT-TYPE: a=b;", "\tcharset=shift_jis"}},
    };
    for (const TCase &c : cases) {
        QByteArray joined;
        for (const QByteArray &line : c.ContentType)
            joined += (joined.isEmpty() ? QByteArray() : QByteArray(" ")) + line.mid(line.startsWith(' ') || line.startsWith('\t') ? 0 : line.indexOf(':') + 1);
        // X-Name comes first, so its Shift_JIS bytes can only be read once the later Content-Type
        // lines are found.
        TRawByteStringDynArray folded = {"X-Name: " + kSjisChumon};
        folded += c.ContentType;
        const TRawByteStringDynArray oneLine = {"X-Name: " + kSjisChumon, "Content-Type:" + joined};
        const QStringList expected = ParseHeaderLines(oneLine).Values("X-NAME:");
        EXPECT_EQ(expected, QStringList{QStringLiteral("注文")}) << c.Name;
        EXPECT_EQ(ParseHeaderLines(folded).Values("X-NAME:"), expected) << c.Name;
        QList<QByteArrayView> views(folded.cbegin(), folded.cend());
        QStringList values;
        // ParseHeaderKey is called without a code page and has to find it among the folded lines
        // itself.
        ASSERT_TRUE(ParseHeaderKey(views.constData(), views.size(), QStringLiteral("X-NAME:"), values)) << c.Name;
        EXPECT_EQ(values, expected) << c.Name;
    }
}

namespace {

// The header map of a block of lines, each ended by LF.
THeaderMap ParseBlockText(const QByteArray &block)
{
    // Every line ends with LF, so split leaves one empty element after the last line; removeLast
    // drops it so it is never parsed as a line.
    TRawByteStringDynArray lines = block.split('\n');
    lines.removeLast();
    return ParseHeaderLines(lines);
}

// Each block's map as a thread that has read nothing before makes it.
std::vector<THeaderMap> MapsOnFreshThreads(const std::vector<QByteArray> &blocks)
{
    // Each block gets its own thread, joined before the next starts, so the results line up with
    // blocks index by index and no thread carries anything kept from an earlier block.
    std::vector<THeaderMap> fresh;
    for (const QByteArray &block : blocks) {
        std::thread alone([&] { fresh.push_back(ParseBlockText(block)); });
        alone.join();
    }
    return fresh;
}

// The blocks read again on this thread in the order Pick gives for each round, each map as on a
// fresh thread, every value changed by the caller afterwards.
template <typename TPick>
void ExpectReadAsFresh(const std::vector<QByteArray> &blocks, const std::vector<THeaderMap> &fresh, TPick pick)
{
    for (int round = 0; round < 3; ++round) {
        for (size_t n = 0; n < blocks.size(); ++n) {
            // pick chooses which block to read at step n of each of the three rounds.
            const size_t b = pick(round, n);
            THeaderMap map = ParseBlockText(blocks[b]);
            EXPECT_EQ(map, fresh[b]) << round << " " << blocks[b].constData();
            // Changing every value after comparing means a later block would show "changed" if it
            // shared storage with this map.
            for (auto &[key, values] : map) {
                for (QString &value : values)
                    value += QStringLiteral("changed");
            }
        }
    }
}

} // namespace

// Plain one-line content values are kept from block to block on a thread: each block still
// reads as it does on a thread that has read nothing before (in its own code page, trimmed as
// its own bytes say), and a caller changing its values changes nobody else's.
TEST(ParseHeaderLines, ValuesKeptFromBlockToBlock)
{
    // The same Content-Disposition bytes appear under utf-7, no charset and utf-16, with padding,
    // a repeat and blank values, so a value kept from one block is only right if its code page and
    // trimming match too.
    const std::vector<QByteArray> blocks = {
        "Content-Type: text/plain; charset=utf-7\nContent-Disposition: a+AGEA-b\n",
        "Content-Type: text/plain\nContent-Disposition: a+AGEA-b\n",
        "Content-Type: text/plain; charset=utf-16\nContent-Disposition: a+AGEA-b\n",
        "Content-Disposition:   a+AGEA-b  \nContent-Type: text/plain\n",
        "Content-Disposition: a+AGEA-b\nContent-Disposition: second\n",
        "Content-Disposition:\nContent-Type:  \n",
        "Content-Transfer-Encoding: 7bit\nContent-Type: text/plain; charset=ISO-2022-JP\n",
    };
    const std::vector<THeaderMap> fresh = MapsOnFreshThreads(blocks);
    // Guards against the cases passing trivially: under utf-7 the bytes read differently than with
    // no charset.
    EXPECT_NE(fresh[0].Values("CONTENT-DISPOSITION:"), fresh[1].Values("CONTENT-DISPOSITION:"))
        << "the code page reads the bytes";
    ExpectReadAsFresh(blocks, fresh, [](int, size_t n) { return n; });
}

// Decoded values that needed a decoder are kept from block to block on a thread: each block still
// reads as it does on a thread that has read nothing before, whatever code page it names, however
// long its values are and however many take turns, and a caller changing its values changes
// nobody else's.
TEST(ParseHeaderLines, DecodedValuesKeptFromBlockToBlock)
{
    const QByteArray word = BWord("UTF-8", kUtf8Chumon);
    // Values of 255, 256 and 257 bytes (no blank after the colon), the last byte of those of 256
    // different.
    const QByteArray longWord = word + QByteArray(256 - word.size() - 1, 'x');
    std::vector<QByteArray> blocks;
    // Each charset gives 7 blocks (3, plus 4 tails), 35 in all. The empty charset gives a
    // Content-Type whose charset parameter is present but empty.
    for (const char *charset : {"shift_jis", "euc-jp", "utf-8", "iso-2022-jp", ""}) {
        const QByteArray contentType = "Content-Type: text/plain; charset=" + QByteArray(charset) + "\n";
        blocks.push_back(contentType + "X-Raw: " + kSjisChumon + "\nX-Again: " + kSjisChumon + "\n");
        blocks.push_back(contentType + "Subject: " + word + " " + kSjisChumon + "\n");
        blocks.push_back("Subject: " + word + " " + kSjisChumon + "\n" + contentType);
        // With an empty tail, the X-Folded continuation is a lone blank.
        for (const QByteArray &tail : {QByteArray(), QByteArray("y"), QByteArray("z"), QByteArray("yz")})
            blocks.push_back(contentType + "X-Long:" + longWord + tail + "\nX-Folded: " + word + "\n " + tail + "\n");
    }
    for (int i = 0; i < 20; ++i)
        blocks.push_back("From: " + BWord("UTF-8", kUtf8Chumon + QByteArray::number(i)) + " <a@example.com>\n");
    const std::vector<THeaderMap> fresh = MapsOnFreshThreads(blocks);
    // Block 0 is the X-Raw block under shift_jis and block 7 the same under euc-jp, so the same
    // raw bytes must decode differently.
    EXPECT_NE(fresh[0].Values("X-RAW:"), fresh[7].Values("X-RAW:")) << "the code page reads the bytes";
    EXPECT_EQ(fresh[0].Values("X-RAW:"), QStringList{QStringLiteral("注文")});
    // Block 2 puts Subject before the Content-Type: the encoded word decodes from UTF-8, and the
    // raw bytes after it are read in the Shift_JIS code page of the later Content-Type.
    EXPECT_EQ(fresh[2].Values("SUBJECT:"), QStringList{QStringLiteral("注文 注文")});
    ExpectReadAsFresh(blocks, fresh, [&blocks](int round, size_t n) {
        // 55 blocks stepped by 7 (which shares no factor with 55) reach each block once; round 1
        // runs in reverse.
        return round == 1 ? blocks.size() - 1 - n : (n * 7) % blocks.size();
    });
}

namespace {

// Values with the nullness of each shown, so that a null value and an empty one tell apart.
std::string Shown(const QStringList &values)
{
    std::string shown = "[";
    for (const QString &value : values) {
        // QString compares null and empty as equal, so null values are written out differently to
        // let a test tell them apart.
        if (value.isNull()) {
            shown += "(null) ";
            continue;
        }
        shown += '"';
        shown += value.toStdString();
        shown += "\" ";
    }
    return shown + "]";
}

std::string Shown(const THeaderMap &map)
{
    std::string shown;
    for (const auto &[key, values] : map)
        shown += key.toStdString() + Shown(values) + "\n";
    return shown;
}

std::string Shown(const TContentHeaders &content)
{
    // A field the parse reports as absent shows as "absent", so it never matches a present field
    // with no or empty values.
    const auto one = [](bool has, const QStringList &values) { return has ? Shown(values) : std::string("absent"); };
    return "type " + one(content.HasContentType, content.ContentType) + " encoding " +
           one(content.HasTransferEncoding, content.TransferEncoding) + " disposition " +
           one(content.HasDisposition, content.Disposition) + " code page " + std::to_string(content.CodePage);
}

// A named set of raw header lines for the shortcut comparison.
struct TBlockCase
{
    std::string Name;
    TRawByteStringDynArray Lines;
};

// Blocks on both sides of the shortcut for plain content fields.
std::vector<TBlockCase> PlainShortcutCases()
{
    // Blocks on both sides of the plain-content shortcut: folded fields, encoded words, bytes
    // beyond ASCII, NULs, control bytes, repeats, odd names, blank and empty values, and charsets
    // that read ASCII differently.
    std::vector<TBlockCase> cases = {
        {"plain type and encoding", {"Content-Type: text/plain; charset=ISO-2022-JP", "Content-Transfer-Encoding: 7bit"}},
        {"all three content keys", {"Content-Disposition: inline", "Content-Transfer-Encoding: base64",
                                     "Content-Type: text/html; charset=UTF-8"}},
        {"among other fields", {"Return-Path: <a@b>", "Received: from x", "\tby y", "From: a", "Cc: c", " d",
                                "Content-Type: text/plain; charset=shift_jis", "Subject: s", "Content-Transfer-Encoding: 8bit",
                                "X-Mailer: m"}},
        {"names in odd case", {"content-TYPE: Text/Plain; CHARSET=Shift_JIS", "CONTENT-transfer-encoding: BASE64"}},
        {"no charset", {"Content-Type: text/plain", "Content-Transfer-Encoding: 7bit"}},
        {"quoted charset", {"Content-Type: text/plain; charset=\"utf-8\""}},
        {"comment in the type", {"Content-Type: text/plain (plain text); charset=euc-jp (jis)"}},
        {"parameter in parts", {"Content-Type: text/plain; charset*=utf-8''%E6%B3%A8"}},
        {"charset read otherwise than ASCII", {"Content-Type: text/plain; charset=iso-8859-1", "Content-Transfer-Encoding: 7bit"}},
        {"charset of two-byte units", {"Content-Type: text/plain; charset=utf-16", "Content-Disposition: inline"}},
        {"unknown charset", {"Content-Type: text/plain; charset=x-none", "Content-Transfer-Encoding: 7bit"}},
        {"encoding alone", {"Content-Transfer-Encoding: quoted-printable"}},
        {"disposition alone", {"Content-Disposition: attachment; filename=a.txt"}},
        {"empty values", {"Content-Type:", "Content-Transfer-Encoding:"}},
        {"blank values", {"Content-Type:   ", "Content-Transfer-Encoding:\t", "Content-Disposition: \t "}},
        {"trailing and leading blanks", {"Content-Type: \t text/plain; charset=utf-8 \t", "Content-Transfer-Encoding:7bit  "}},
        {"tab inside a value", {"Content-Type: text/plain;\tcharset=utf-8"}},
        {"folded type", {"Content-Type: multipart/mixed;", "\tboundary=\"b\"", "Content-Transfer-Encoding: 7bit"}},
        {"folded encoding", {"Content-Type: text/plain", "Content-Transfer-Encoding:", " base64"}},
        {"folded with an empty continuation", {"Content-Type: text/plain", " "}},
        {"folded charset", {"Content-Type: text/plain;", "\tcharset=iso-2022-jp", "Content-Transfer-Encoding: 7bit"}},
        {"folded over three lines", {"Content-Disposition: attachment;", " filename=a.txt;", "\tsize=3 ", "Subject: s"}},
        {"folded between an equals and a question mark", {"Content-Type: text/plain; x=", " ?y", "Content-Disposition: a="}},
        {"folded with a colon in the continuation", {"Content-Type: text/plain;", " x: y", "Content-Disposition: a"}},
        {"folded with an encoded word", {"Content-Disposition: attachment;", " filename==?utf-8?B?5rOo?="}},
        {"folded with bytes beyond ASCII", {"Content-Type: text/plain; charset=shift_jis;", " name=\x92\x8d"}},
        {"folded with a NUL", {"Content-Type: text/plain;", QByteArray(" a\0b", 4), "Content-Transfer-Encoding: 7bit"}},
        {"folded type in a code page read otherwise", {"Content-Type: text/plain;", " charset=windows-1252"}},
        {"folded, then another field folded", {"Content-Type: text/plain;", " a=b", "Cc: c", " d", "X: e", "\tf"}},
        {"continuation before any field", {" x", "Content-Type: text/plain"}},
        {"continuation of another field", {"X-A: a", " b", "Content-Type: text/plain", "Cc: c", "\td"}},
        {"duplicate type", {"Content-Type: text/plain", "Content-Type: text/html"}},
        {"duplicate encoding", {"Content-Transfer-Encoding: 7bit", "content-transfer-encoding: base64"}},
        {"encoded word in a value", {"Content-Disposition: attachment; filename==?utf-8?B?5rOo?=",
                                     "Content-Type: text/plain; charset=utf-8"}},
        {"lone equals and question marks", {"Content-Type: text/plain; a=?b; c==; d?=e"}},
        {"equals at a line end", {"Content-Type: text/plain; x=", "Content-Transfer-Encoding: ?7bit"}},
        {"bytes beyond ASCII in a value", {"Content-Type: text/plain; charset=shift_jis",
                                           "Content-Disposition: attachment; filename=\x92\x8d\x95\xb6.txt"}},
        {"UTF-8 in a value", {"Content-Disposition: attachment; filename=\xe6\xb3\xa8.txt"}},
        {"bytes beyond ASCII in another field", {"Subject: \x92\x8d", "Content-Type: text/plain"}},
        {"name beyond ASCII", {"Content-Type\x82\xa0: text/plain", "\x8c\x8f: s"}},
        {"first byte beyond ASCII", {"\x82\xa0: x", "Content-Type: text/plain"}},
        {"control byte in a value", {"Content-Type: text/plain\x01", "Content-Transfer-Encoding: 7bit"}},
        {"control byte in a name", {"Content\x01Type: text/plain", "Content-Transfer-Encoding: 7bit"}},
        {"NUL in a content value", {QByteArray("Content-Type: text/plain\0; charset=utf-8", 41)}},
        {"NUL before the colon", {QByteArray("Content-Type\0: text/plain", 25), "Content-Transfer-Encoding: 7bit"}},
        {"NUL in another field", {QByteArray("Cc: a\0b", 7), QByteArray("X: \0", 4), "Content-Type: text/plain"}},
        {"NUL first", {QByteArray("\0Content-Type: a", 16)}},
        {"blank before the colon", {"Content-Type : text/plain", "Content-Transfer-Encoding: 7bit"}},
        {"names without a colon", {"Content-Type text/plain", "C", "Content-Transfer-Encoding: 7bit"}},
        {"other names starting with C", {"Content-Language: ja", "Content-ID: <1@x>", "C: c", "c:", "Content-Type: a"}},
        {"empty line inside", {"Content-Type: text/plain", "", "Content-Transfer-Encoding: 7bit"}},
        {"long value", {"Content-Type: text/plain; name=" + QByteArray(200, 'n'), "Content-Disposition: " + QByteArray(300, 'd')}},
        {"no lines", {}},
    };
    // Lines of every length around the blocks the line scan reads, plain or with an odd byte, a
    // NUL or "=?" at their end.
    for (const qsizetype length : {15, 16, 17, 31, 32, 33, 63, 64, 65}) {
        // Lines under 30 bytes use the 13-byte Content-Type name and longer ones the 26-byte
        // transfer-encoding name, so a 31-byte line is the long name plus 5 x's and a 15-byte line
        // is the short name plus 2.
        const QByteArray name = length < 30 ? "Content-Type:" : "Content-Transfer-Encoding:";
        const QByteArray plain = name + QByteArray(length - name.size(), 'x');
        const QByteArray at = QByteArray::number(length) + " bytes";
        cases.push_back({"plain line of " + at.toStdString(), {plain}});
        for (const auto &[what, end] : {std::pair{"a byte beyond ASCII", QByteArray("\xe9")},
                                        std::pair{"a NUL", QByteArray(1, '\0')}, std::pair{"a tab", QByteArray("\t")},
                                        std::pair{"a control byte", QByteArray("\x1f")}, std::pair{"=?", QByteArray("=?")}}) {
            QByteArray line = plain;
            // Overwrites the last bytes in place, so the line keeps its length and the odd byte or
            // "=?" sits at its very end.
            line.replace(line.size() - end.size(), end.size(), end);
            cases.push_back({"line of " + at.toStdString() + " ending in " + what, {line, "Content-Disposition: x"}});
        }
    }
    return cases;
}

} // namespace

// Lines without a byte (no colon: under the empty key) in a code page that does not read ASCII as
// it stands: each is decoded, and the second is found among the values kept from the first.
TEST(ParseHeaderLines, EmptyLinesDecodedInAnotherCodePage)
{
    // Both a null and an empty byte array are passed as blank lines, under a utf-16 Content-Type.
    for (const QByteArray &empty : {QByteArray(), QByteArray("")}) {
        const THeaderMap map = ParseHeaderLines({"Content-Type: text/plain; charset=utf-16", empty, empty});
        // Both colon-less lines go under the one empty key, giving a single entry.
        ASSERT_EQ(map.count(QString()), 1u) << Shown(map);
        // Either kind of input line gives a null value, not an empty one.
        EXPECT_EQ(Shown(map.Values(QString())), "[(null) (null) ]") << "null line: " << empty.isNull();
    }
}

// The shortcut taken for blocks whose content fields are of plain ASCII answers as the full
// parse does, for the content parse and the whole map (warnings included), also when the values
// are kept from an earlier block.
TEST(ParseHeaderLines, PlainContentShortcutAsTheFullParse)
{
    for (const TBlockCase &c : PlainShortcutCases()) {
        SCOPED_TRACE(c.Name);
        const std::vector<QByteArrayView> views(c.Lines.cbegin(), c.Lines.cend());
        const qsizetype count = qsizetype(views.size());
        // The second round runs after the first has kept values on this thread, so both the fresh
        // path and the kept path are compared.
        for (int round = 0; round < 2; ++round) {
            TContentHeaders shortcut;
            TContentHeaders full;
            const bool shortcutParsed = ParseContentHeaders(views.data(), count, shortcut);
            const bool fullParsed = ParseContentHeadersInFull(views.data(), count, full);
            EXPECT_EQ(shortcutParsed, fullParsed);
            // Compared through Shown, so absent and empty fields and null and empty values must
            // also agree.
            EXPECT_EQ(Shown(shortcut), Shown(full));

            QStringList shortcutWarnings;
            QStringList fullWarnings;
            // The callback gathers warnings, so both paths must report the same messages in the
            // same order as well as the same map.
            const THeaderMap shortcutMap = ParseHeaderLines(
                views.data(), count, [&shortcutWarnings](const QString &message) { shortcutWarnings << message; });
            const THeaderMap fullMap = ParseHeaderLinesInFull(
                views.data(), count, [&fullWarnings](const QString &message) { fullWarnings << message; });
            EXPECT_EQ(Shown(shortcutMap), Shown(fullMap));
            EXPECT_EQ(shortcutWarnings, fullWarnings);
        }
    }
}
