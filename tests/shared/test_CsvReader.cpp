#include "shared/Csv.h"

#include "shared/Exceptions.h"
#include "shared/TextConversion.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using CSV::TCsv;
namespace TUtility = StringUtility::TUtility;
using CSV::TCSVParser;
using CSV::TStringDynArrayArray;

namespace {

QString FixturePath(const char *name)
{
    return QStringLiteral(RONDEL_FIXTURES_DIR "/csv/") + QString::fromUtf8(name);
}

std::string Show(const TStringDynArrayArray &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines << "[" + row.join(QStringLiteral("|")) + "]";
    return lines.join(QStringLiteral(" ")).toStdString();
}

} // namespace

// Q stands for a double quote in the case names.
TEST(CsvReadData, StateMachine)
{
    struct Case
    {
        const char *name;
        QString text;
        TStringDynArrayArray rows;
    };
    const Case cases[] = {
        {"two rows padded", "a,b\nc", {{"a", "b"}, {"c", ""}}},
        {"CR LF like LF", "a,b\r\nc\r\n", {{"a", "b"}, {"c", ""}}},
        {"lone CR joins", "a\rb", {{"ab"}}},
        {"empty middle cell", "a,,b", {{"a", "", "b"}}},
        {"trailing comma adds no column", "a,", {{"a"}}},
        {"trailing comma in a narrower row", "a,\nb,c,d", {{"a", "", ""}, {"b", "c", "d"}}},
        {"empty row in the middle stays", "a\n\nb", {{"a"}, {""}, {"b"}}},
        {"empty rows at the end vanish", "a\n\n", {{"a"}}},
        {"doubled quote", "\"a\"\"b\"", {{"a\"b"}}},
        {"quoted comma", "\"x,y\"", {{"x,y"}}},
        {"quote inside plain cell", "a\"b", {{"a\"b"}}},
        {"text after closing quote", "\"ab\"c", {{"abc"}}},
        {"later quote reopens", "\"a\"b\"c\"", {{"ab\"c"}}},
        {"QQ alone gives nothing", "\"\"", {}},
        {"empty quoted cells keep places", "\"\",\"\",x", {{"", "", "x"}}},
        {"quoted line break kept, CR dropped", "\"1\r\n2\",z\r\nnext", {{"1\n2", "z"}, {"next", ""}}},
        {"blank before quote makes cell plain", " \"a\"", {{" \"a\""}}},
        {"unclosed quote runs to the end", "\"a,b\nc", {{"a,b\nc"}}},
        {"TAB stays", "a\tb", {{"a\tb"}}},
        {"control characters vanish", QString("a") + QChar(0) + "b" + QChar(0x0C) + "c" + QChar(0x7F) + QChar(0x80) +
                                          QChar(0x1F) + "d",
         {{"abcd"}}},
        {"U+0081 and Japanese stay", QString(QChar(0x81)) + "日本語", {{QString(QChar(0x81)) + "日本語"}}},
        {"VT ends the row", QString("a") + QChar(0x0B) + "b", {{"a"}, {"b"}}},
        {"VT inside quotes is a line break", QString("\"a") + QChar(0x0B) + "b\"", {{"a\nb"}}},
        {"CR inside quotes dropped", "\"ab\rcd,e\"", {{"abcd,e"}}},
        {"dropped character between pieces of one cell", QString("ab") + QChar(1) + "cd,ef", {{"abcd", "ef"}}},
        {"long quoted cell with QQ pairs and text after it",
         QStringLiteral("日本語テキスト,\"引用,された\"\"セル\"\"\"後\n次の行"),
         {{QStringLiteral("日本語テキスト"), QStringLiteral("引用,された\"セル\"後")}, {QStringLiteral("次の行"), ""}}},
        {"empty text", "", {}},
        {"only line ends", "\r\n\n", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Show(TCsv::ReadData(c.text, 0)), Show(c.rows)) << c.name;
}

// Cells equal to one met lately in their column share its text; cells that differ from it, if
// only in their last character, read as they stand, and a quoted cell equals the plain one.
TEST(CsvReadData, CellsThatRepeatDownAColumn)
{
    QString text;
    TStringDynArrayArray rows;
    for (int r = 0; r < 40; ++r) {
        const QString cycle = QStringLiteral("値%1").arg(r % 6);           // more values than are kept
        const QString date = QStringLiteral("2024-01-0%1").arg(r % 3 + 1); // one length, the last unit differs
        const QString sometimes = r % 4 ? QString(r % 4, QLatin1Char('x')) : QString();
        text += cycle + "," + date + "," + (r % 2 ? "\"a \"\"b\"\"\"" : "a \"b\"") + "," + sometimes + "\r\n";
        rows.append({cycle, date, QStringLiteral("a \"b\""), sometimes});
    }
    const TStringDynArrayArray read = TCsv::ReadData(text, 0);
    ASSERT_EQ(read.size(), rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r)
        EXPECT_EQ(read[r], rows[r]) << "row " << r;
}

// A column of distinct cells is no longer compared with its recent cells for a while; cells that
// repeat again after that, or during it, still read as they stand.
TEST(CsvReadData, ColumnThatStopsAndStartsRepeating)
{
    QString text;
    TStringDynArrayArray rows;
    for (int r = 0; r < 1200; ++r) {
        const QString cell = (r / 100) % 2 ? QStringLiteral("同じ値") : QStringLiteral("値%1").arg(r);
        text += cell + ",x\n";
        rows.append({cell, QStringLiteral("x")});
    }
    EXPECT_TRUE(TCsv::ReadData(text, 0) == rows);
}

// Runs of text are scanned many units at a time: a mark at any place in a long run, and units
// that only resemble the marks (same low byte, or a full-width form), read as one unit at a time.
TEST(CsvReadData, MarksAtEveryPlaceInALongRun)
{
    struct Case
    {
        std::string name;
        QString text;
        TStringDynArrayArray rows;
    };
    std::vector<Case> cases;
    for (const int n : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40}) {
        const QString run(n, QLatin1Char('a'));
        const QString tail = QStringLiteral("日本").repeated(9);
        const std::string at = " after " + std::to_string(n) + " units";
        cases.push_back({"comma" + at, run + "," + tail, {{run, tail}}});
        cases.push_back({"line feed" + at, run + "\n" + tail, {{run}, {tail}}});
        cases.push_back({"quote in plain text" + at, run + "\"" + tail, {{run + "\"" + tail}}});
        cases.push_back({"closing quote" + at, "\"" + run + "\"" + tail + "," + run, {{run + tail, run}}});
        cases.push_back({"doubled quote" + at, "\"" + run + "\"\"" + tail + "\"", {{run + "\"" + tail}}});
        cases.push_back({"comma and line feed inside quotes" + at, "\"" + run + ",\n" + tail + "\"", {{run + ",\n" + tail}}});
        cases.push_back({"dropped control character" + at, run + QChar(0x01) + tail, {{run + tail}}});
        cases.push_back({"CR inside quotes" + at, "\"" + run + "\r" + tail + "\"", {{run + tail}}});
    }
    QString lookalikes;
    for (const char16_t u : {0x8022, 0x802C, 0x800A, 0x800D, 0x8001, 0x807F, 0x8080, 0x0122, 0x012C, 0xFF02, 0xFF0C, 0x0081})
        lookalikes += QChar(u);
    const QString longer = lookalikes.repeated(3);
    cases.push_back({"units like the marks stay in plain text", longer + "," + longer, {{longer, longer}}});
    cases.push_back({"units like the marks stay in quotes", "\"" + longer + "\"," + longer, {{longer, longer}}});
    for (const Case &c : cases)
        EXPECT_EQ(Show(TCsv::ReadData(c.text, 0)), Show(c.rows)) << c.name;
}

// Cells a column repeats and one-character cells are shared within the table; copies taken out
// of it stay whole after the table is gone, and changing one changes no other.
TEST(CsvReadData, SharedCellsOutliveTheTable)
{
    TStringDynArrayArray rows;
    {
        TCsv csv;
        csv.LoadFromString(QStringLiteral("1,東京,x\n1,東京,y\n2,東京,1\n"), 0);
        rows = csv.GetCells();
    }
    rows[0][0] += QStringLiteral("0");
    rows[1][1].replace(0, 1, QStringLiteral("京"));
    EXPECT_EQ(Show(rows), Show({{"10", "東京", "x"}, {"1", "京京", "y"}, {"2", "東京", "1"}}));
    EXPECT_EQ(rows[2][2], QStringLiteral("1"));
}

TEST(CsvReadData, HeaderRowsAreRemovedBeforePadding)
{
    // The header is the widest row: once it is gone the width is that of the remaining rows.
    EXPECT_EQ(Show(TCsv::ReadData("h1,h2,h3,h4\na\nb,c", 1)), Show({{"a", ""}, {"b", "c"}}));
    EXPECT_TRUE(TCsv::ReadData("a\nb\nc", 5).isEmpty());
    EXPECT_EQ(TCsv::ReadData("a\nb\nc", 3).size(), 0);
    EXPECT_THROW(TCsv::ReadData("a", -1), EArgumentException);
}

// Padding a table to its widest row must stay in proportion to the text.
TEST(CsvReadData, OneVeryWideRowAmongManyShortOnesIsRefused)
{
    const QString wide = QStringLiteral("a,").repeated(7999) + QStringLiteral("a\n");
    QString text = wide;
    for (int i = 0; i < 8000; ++i)
        text += QStringLiteral("x\n");
    try {
        TCsv::ReadData(text, 0);
        FAIL() << "read a table of 64 million cells";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("列数の多すぎる行があるため、CSVを読み込めません。"));
    }

    // The file as a whole is not readable, with the reason.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("wide.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    TCsv csv;
    EXPECT_FALSE(csv.LoadFromFile(file.fileName()));
    EXPECT_EQ(csv.ErrorMessage(), QStringLiteral("列数の多すぎる行があるため、CSVを読み込めません。"));

    // Ragged tables of ordinary shape are still padded: a wide header over a thousand short rows,
    // and a wide row under a header that is removed.
    QString ragged = QStringLiteral("h,").repeated(299) + QStringLiteral("h\n");
    for (int i = 0; i < 1000; ++i)
        ragged += QStringLiteral("a\n");
    const TStringDynArrayArray rows = TCsv::ReadData(ragged, 0);
    ASSERT_EQ(rows.size(), 1001);
    EXPECT_EQ(rows.last().size(), 300);
    EXPECT_EQ(TCsv::ReadData(text, 1).first(), QStringList{"x"});
}

TEST(CsvLoad, FromStringSetsSizes)
{
    TCsv csv;
    EXPECT_TRUE(csv.LoadFromString("x,y,z\n1,2\n3", 1));
    EXPECT_EQ(csv.GetRowSize(), 2);
    EXPECT_EQ(csv.GetColSize(), 2);
    EXPECT_EQ(csv.GetRow(1), (QStringList{"3", ""}));
    EXPECT_EQ(csv.GetCell(0, 1), "2");
    EXPECT_EQ(csv.GetCell(5, 0), "");
    EXPECT_EQ(csv.GetCell(0, -1), "");
    EXPECT_EQ(Show(csv.GetRows({1, 0})), Show({{"3", ""}, {"1", "2"}}));
    const TCsv::TRowMapDynArray pairs = csv.GetRowsWithRow({1});
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs.first().Key, 1);
    EXPECT_EQ(pairs.first().Value, (QStringList{"3", ""}));
    EXPECT_EQ(csv.GetRowsWithRow().size(), 2);

    EXPECT_TRUE(csv.LoadFromString("", 0));
    EXPECT_EQ(csv.GetRowSize(), 0);
    EXPECT_EQ(csv.GetColSize(), 0);

    csv.LoadFromString("a", 0);
    EXPECT_THROW(csv.LoadFromString("a", -1), EArgumentException);
    EXPECT_EQ(csv.GetRowSize(), 0); // emptied before the failure
}

TEST(CsvLoad, AwkwardFilesInEveryEncoding)
{
    const TStringDynArrayArray expected = {
        {"商品名", "価格", "備考", "", ""},
        {"Tシャツ, 白", "1500", "1行目\n2行目", "", ""},
        {"引用\"符\"", "", "", "", ""},
        {"ソ表示", "２０００", "", "", ""},
        {"ragged", "a", "b", "c", "d"},
    };
    for (const char *name :
         {"awkward_sjis.csv", "awkward_utf8.csv", "awkward_utf8_bom.csv", "awkward_utf16le_bom.csv"}) {
        TCsv csv;
        ASSERT_TRUE(csv.LoadFromFile(FixturePath(name))) << name << csv.ErrorMessage().toStdString();
        EXPECT_EQ(Show(csv.GetCells()), Show(expected)) << name;
        EXPECT_EQ(csv.GetRowSize(), 5);
        EXPECT_EQ(csv.GetColSize(), 5);
        EXPECT_TRUE(csv.ErrorMessage().isEmpty());
    }

    TCsv withHeader;
    ASSERT_TRUE(withHeader.LoadFromFile(FixturePath("awkward_sjis.csv"), 1));
    EXPECT_EQ(withHeader.GetRow(0).first(), "Tシャツ, 白");
}

// Large files are read a piece at a time: cells and quoted line breaks across the pieces' ends,
// marks, lines longer than a piece, and bad bytes far into the file all read as the whole text.
TEST(CsvLoad, LargeFilesReadAsTheirWholeText)
{
    QString body;
    for (int row = 0; body.size() < 200000; ++row) {
        body += QStringLiteral("%1,\"〒100-0001 東京都\r\n千代田区 \"\"%2\"\"\",～−¢,").arg(row).arg(row % 7);
        body += row % 3 == 0 ? QStringLiteral("\"a,b\"\r\n") : QStringLiteral("ｱｲｳ髙﨑①\r\n");
    }
    const QString longLine = QStringLiteral("長い行").repeated(50000) + QStringLiteral(",x\r\n");
    const QByteArray utf8 = body.toUtf8();
    struct Case { const char *name; QByteArray bytes; };
    const Case cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-8 with a mark inside", utf8 + "\xEF\xBB\xBFx\r\n" + utf8},
        {"UTF-8 with a long line", utf8 + longLine.toUtf8() + utf8},
        {"UTF-8 with a first line longer than a piece", longLine.toUtf8() + utf8},
        {"932 with a first line longer than a piece", TUtility::UnicodeToAnsi(longLine + body, 932)},
        {"UTF-8 with a bad byte far in", utf8 + "\xFF\xE3\x81\r\n" + utf8},
        {"UTF-8 cut in a character", utf8 + "\xE3\x81"},
        {"932", TUtility::UnicodeToAnsi(body, 932)},
        {"932 with a bad pair far in", TUtility::UnicodeToAnsi(body, 932) + "\x82\x20\r\n" + TUtility::UnicodeToAnsi(body, 932)},
        {"EUC-JP", TUtility::UnicodeToAnsi(body, 20932)},
        {"EUC-JP with a bad pair far in", TUtility::UnicodeToAnsi(body, 20932) + "\xA4\x41\r\n"},
        {"no more line feeds", "h\r\n" + QStringLiteral("日本語").repeated(200000).toUtf8()},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        QFile file(dir.filePath(QStringLiteral("large.csv")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        const TStringDynArrayArray expected = TCsv::ReadData(TUtility::ToUnicode(c.bytes), 0);
        ASSERT_GT(expected.size(), 0) << c.name;
        TCsv csv;
        ASSERT_TRUE(csv.LoadFromFile(file.fileName())) << c.name;
        EXPECT_TRUE(csv.GetCells() == expected) << c.name;
        EXPECT_EQ(csv.GetRowSize(), expected.size()) << c.name;
        EXPECT_EQ(csv.GetColSize(), expected.first().size()) << c.name;
    }
}

// Threads loading files at the same time each get their own file's table.
TEST(CsvLoad, ThreadsLoadingAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QString> paths;
    std::vector<TStringDynArrayArray> expected;
    for (int n = 0; n < 4; ++n) {
        QString text;
        for (int row = 0; text.size() < 300000; ++row)
            text += QStringLiteral("%1,ファイル%2,\"行\r\n%3\"\r\n").arg(row).arg(n).arg(row * (n + 1));
        paths.push_back(dir.filePath(QStringLiteral("%1.csv").arg(n)));
        QFile file(paths.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write(text.toUtf8()) > 0);
        expected.push_back(TCsv::ReadData(text, 0));
    }
    std::vector<int> matches(paths.size(), 0);
    std::vector<std::thread> threads;
    for (size_t n = 0; n < paths.size(); ++n) {
        threads.emplace_back([&, n] {
            for (int round = 0; round < 3; ++round) {
                TCsv csv;
                if (csv.LoadFromFile(paths[n]) && csv.GetCells() == expected[n])
                    ++matches[n];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(matches, std::vector<int>(paths.size(), 3));
}

namespace {

// Two tables alike cell by cell, null cells included (QString's == takes null for empty).
bool SameCells(const TStringDynArrayArray &a, const TStringDynArrayArray &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype r = 0; r < a.size(); ++r) {
        if (a[r].size() != b[r].size())
            return false;
        for (qsizetype c = 0; c < a[r].size(); ++c) {
            if (a[r][c] != b[r][c] || a[r][c].isNull() != b[r][c].isNull())
                return false;
        }
    }
    return true;
}

} // namespace

// Whatever the bytes of a file, LoadFromFile reads the table its whole decoded text reads as,
// null cells included: quoted marks, trail bytes 5C, 7C and 40, pieces' ends, marks, bad bytes.
TEST(CsvLoad, FilesReadAsTheirDecodedText)
{
    const QString awkward = QStringLiteral(
        "見出し,\"引用,カンマ\",\"改行\r\nあり\",\"\"\"二重\"\"\"\r\n"
        "ソ表能,ポ竹,　ァ,ｱｲｳｴｵ\r\n"          // 932 trail bytes 5C, 7C, 40; half-width katakana
        "x,\"\",,y\r\n"                          // empty quoted and empty plain cells
        "1,1,1,a\r\n1,1,1,b\r\n2,1,1,a\r\n"      // one-character and repeated cells
        "\"a\"b\"c\",\"開\"閉,z\"q\r\n"          // text after a closing quote, a reopened quote
        "広い行,2,3,4,5,6,7\r\n");
    static constexpr char kControls[] = "a\x01" "b,c\x0B" "d\x7F" "e,\"q\x0Bq\"\x00z,\x1A\x1C\r\n";
    const auto enc = [](const QString &text, quint16 codePage) { return TUtility::UnicodeToAnsi(text, codePage); };
    const QByteArray utf8 = awkward.toUtf8();
    // A first piece (256 KiB) that ends right after a line feed, and one whose last line ends a
    // byte before it, the next piece starting in a quoted cell.
    const auto atPiece = [&](qsizetype shift) {
        const QByteArray first = QStringLiteral("日本,語\r\n").toUtf8(); // read as UTF-8
        const QByteArray filler = first + "f," + QByteArray(262144 - first.size() - 4 - shift, 'x') + "\r\n";
        return filler + "\"改\n行\"," + QStringLiteral("続き").toUtf8() + "\r\n" + utf8;
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int headerRow = 0;
    };
    const Case cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with header rows", utf8, 2},
        {"UTF-8 header rows past the end", utf8, 50},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-8 with mark and header row", "\xEF\xBB\xBF" + utf8, 1},
        {"UTF-8 mark at the start of a later cell", utf8 + "a,\xEF\xBB\xBFz\r\n"},
        {"UTF-8 LF only", awkward.toUtf8().replace("\r\n", "\n")},
        {"UTF-8 CR only", awkward.toUtf8().replace("\r\n", "\r")},
        {"UTF-8 trailing empty lines", utf8 + "\r\n\r\n\n"},
        {"UTF-8 no line end at the end", utf8 + QStringLiteral("最後,\"開いたまま").toUtf8()},
        {"UTF-8 control bytes, NUL, VT, DEL", QByteArray(kControls, sizeof(kControls) - 1) + utf8},
        {"UTF-8 U+0080 (a character the reader drops)", utf8 + "a\xC2\x80" "b\r\n"},
        {"UTF-8 U+0081", utf8 + "a\xC2\x81" "b\r\n"},
        {"UTF-8 lone trail byte", utf8 + "a\x80" "b\r\n"},
        {"UTF-8 character cut by a comma", utf8 + "\xE3\x81,\x82\r\n"},
        {"UTF-8 character cut by a dropped CR in quotes", utf8 + "\"\xE3\x81\r\x82\"\r\n"},
        {"UTF-8 cut at the end", utf8 + "\xE3\x81"},
        {"UTF-8 overlong", utf8 + "\xC0\xAC\r\n"},
        {"UTF-8 first piece ends after a line feed", atPiece(0)},
        {"UTF-8 quoted cell across the pieces", atPiece(1)},
        {"UTF-8 quoted cell across the pieces, header row", atPiece(1), 1},
        {"932", enc(awkward, 932)},
        {"932 with header rows", enc(awkward, 932), 3},
        {"932 LF only", enc(awkward, 932).replace("\r\n", "\n")},
        {"932 CR only", enc(awkward, 932).replace("\r\n", "\r")},
        {"932 control bytes 1A, 1C and 7F", enc(awkward, 932) + "a\x1A" "b\x1C" "c\x7F" "d\r\n"},
        {"932 lead byte before a comma", enc(awkward, 932) + "\x82,\x82\xA0\r\n"},
        {"932 lead byte before a quote", enc(awkward, 932) + "\"\x82\"\r\n"},
        {"932 lead byte before a dropped CR", enc(awkward, 932) + "\"\x82\r\x82\xA0\"\r\n"},
        {"932 lead byte at the end", enc(awkward, 932) + "\x82"},
        {"932 byte 80", enc(awkward, 932) + "a\x80" "b\r\n"},
        {"932 undefined pair", enc(awkward, 932) + "\x85\x40\r\n"},
        {"EUC-JP", enc(awkward, 20932)},
        {"EUC-JP with header rows", enc(awkward, 20932), 1},
        {"EUC-JP CR only", enc(awkward, 20932).replace("\r\n", "\r")},
        {"EUC-JP lead byte before a line feed", enc(awkward, 20932) + "\xA4\n\xA4\xA2\r\n"},
        {"EUC-JP three bytes cut", enc(awkward, 20932) + "\x8F\xB0,\r\n"},
        {"UTF-16 with mark", QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(awkward.utf16()), awkward.size() * 2)},
        {"ASCII only (no code page detected)", "a,\"b,c\"\r\n\"\"\r\nd"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(dir.filePath(QStringLiteral("bytes.csv")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        const TStringDynArrayArray expected = TCsv::ReadData(TUtility::ToUnicode(c.bytes), c.headerRow);
        TCsv csv;
        ASSERT_TRUE(csv.LoadFromFile(file.fileName(), c.headerRow)) << csv.ErrorMessage().toStdString();
        EXPECT_TRUE(SameCells(csv.GetCells(), expected)) << Show(csv.GetCells()) << "\n" << Show(expected);
        EXPECT_EQ(csv.GetRowSize(), expected.size());
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define CSV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CSV_TEST_ASAN 1
#endif
#endif

#if defined(CSV_TEST_ASAN)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The bytes the program holds from the allocator, or -1 where that is not known.
qint64 AllocatedBytes()
{
#if defined(CSV_TEST_ASAN)
    return qint64(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

// With glibc, the small blocks a thread freed last are kept for it and count as allocated.
constexpr qint64 kAllocatorNoise = 16 * 1024;

} // namespace

// Once its table is freed, a load holds no memory: nothing is kept for the loads after it,
// however the table was read.
TEST(CsvLoad, FreedTableLeavesNothingAllocated)
{
    if (AllocatedBytes() < 0)
        GTEST_SKIP() << "no count of the bytes allocated";
    QString text;
    for (int row = 0; text.size() < 1000000; ++row)
        text += QStringLiteral("%1,注文者%2,\"〒100-0001 東京都\r\n%3\",a,%4\r\n")
                    .arg(row)
                    .arg(row * 7)
                    .arg(row * 13)
                    .arg(row % 5);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const char *name, const QByteArray &bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
    };
    const QString utf8 = write("utf8.csv", text.toUtf8());
    const QString utf16 = write("utf16.csv", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()),
                                                                                  text.size() * 2));
    ASSERT_FALSE(utf8.isEmpty());
    ASSERT_FALSE(utf16.isEmpty());

    struct Case
    {
        const char *name;
        std::function<qsizetype()> load; // the rows of the table loaded and freed
    };
    const auto loadFile = [](const QString &path) {
        return [path] {
            TCsv csv;
            csv.LoadFromFile(path);
            return csv.GetCells().size();
        };
    };
    const Case cases[] = {
        {"file read a piece at a time", loadFile(utf8)},
        {"file read as its whole text", loadFile(utf16)},
        {"text", [&text] { return TCsv::ReadData(text, 0).size(); }},
    };
    // Each case in a process of its own, started afresh, whose first thread loads the table: what
    // a first load sets up once for the process is set up before by loads in a thread whose own
    // data ends with it.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case &c : cases) {
        EXPECT_EXIT(
            {
                std::thread([&cases] {
                    for (const Case &each : cases)
                        each.load();
                }).join();
                const qint64 before = AllocatedBytes();
                const qsizetype rows = c.load();
                const qint64 held = AllocatedBytes() - before;
                std::fprintf(stderr, "%lld rows, %lld bytes still allocated\n", static_cast<long long>(rows),
                             static_cast<long long>(held));
                std::fflush(stderr);
                std::_Exit(rows > 1000 && held <= kAllocatorNoise ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << c.name;
    }
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(CsvLoad, FailedFileKeepsThePreviousTable)
{
    TCsv csv;
    csv.LoadFromString("a,b", 0);
    EXPECT_FALSE(csv.LoadFromFile(FixturePath("no_such_file.csv")));
    EXPECT_FALSE(csv.ErrorMessage().isEmpty());
    EXPECT_EQ(csv.GetRowSize(), 1);
    EXPECT_EQ(csv.GetRow(0), (QStringList{"a", "b"}));

    EXPECT_FALSE(csv.LoadFromFile(FixturePath("awkward_utf8.csv"), -1));
    EXPECT_EQ(csv.ErrorMessage(), QStringLiteral("見出し行の行番号が不正です。"));
    EXPECT_EQ(csv.GetRowSize(), 0);

    EXPECT_TRUE(csv.LoadFromFile(FixturePath("awkward_utf8.csv")));
    EXPECT_TRUE(csv.ErrorMessage().isEmpty()); // cleared by the next load

    try {
        TCsv::ReadFile(FixturePath("no_such_file.csv"));
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ファイルの読み込みに失敗しました。") + FixturePath("no_such_file.csv"));
    }
}

TEST(CsvParser, CellsByColumnName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("skip\r\nname,price,name\r\nshirt,100,second\r\ncap\r\n");
    file.close();

    const auto data = TCSVParser::LoadFromFile(path, 1);
    EXPECT_TRUE(data->GetIsOk());
    EXPECT_EQ(data->GetRowCount(), 2);
    EXPECT_TRUE(data->IsHeaderContains({"price", "name"}));
    EXPECT_TRUE(data->IsHeaderContains({}));
    EXPECT_FALSE(data->IsHeaderContains({"Name"}));
    EXPECT_EQ(data->GetRow(0).GetCell("name"), "shirt"); // a repeated name maps to its first column
    EXPECT_EQ(data->GetRow(1).GetCell("price"), "");
    EXPECT_THROW(data->GetRow(0).GetCell("missing"), EListError);

    QStringList names;
    auto rows = data->GetEnumerator();
    while (rows.MoveNext())
        names << rows.Current().GetCell(0);
    EXPECT_EQ(names, (QStringList{"shirt", "cap"}));

    EXPECT_THROW(TCSVParser::LoadFromFile(path, -1), EArgumentException);

    const auto headerOnly = TCSVParser::LoadFromFile(path, 3);
    EXPECT_EQ(headerOnly->GetRowCount(), 0);
    EXPECT_FALSE(headerOnly->GetEnumerator().MoveNext());

    const auto missing = TCSVParser::LoadFromFile(dir.filePath("none.csv"));
    EXPECT_FALSE(missing->GetIsOk());
    EXPECT_FALSE(missing->GetErrorMessage().isEmpty());
    EXPECT_EQ(missing->GetRowCount(), 0);
}
