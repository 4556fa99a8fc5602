#include "shared/TextBlock.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Three pieces cut from one block: "alpha", "", "gamma".
QStringList ThreePieces(qsizetype room = 16)
{
    TTextBlock block(room);
    const QString text = u"alpha gamma"_qs;
    std::copy_n(reinterpret_cast<const char16_t *>(text.constData()), text.size(), block.Data());
    return {block.Piece(0, 5), block.Piece(6, 0), block.Piece(6, 5)};
}

} // namespace

TEST(TextBlock, PiecesAreStringsOfTheirOwn)
{
    const QStringList pieces = ThreePieces();
    EXPECT_EQ(pieces, (QStringList{"alpha", "", "gamma"}));
    EXPECT_FALSE(pieces[1].isNull());
    // Each is followed by a NUL, as a QString's own text is.
    for (const QString &piece : pieces)
        EXPECT_EQ(piece.utf16()[piece.size()], u'\0') << piece.toStdString();
    // The block outlives the object that cut them; a copy of a list keeps them alive too.
    QStringList copy = pieces;
    copy.clear();
    EXPECT_EQ(pieces.join(u'|'), "alpha||gamma");
}

TEST(TextBlock, AChangedPieceLeavesTheOthersAlone)
{
    struct Case
    {
        const char *Name;
        void (*Change)(QString &);
        const char *Alpha; // "alpha" changed while the block is shared
        const char *Gamma; // "gamma" changed as the block's last holder
    };
    const Case cases[] = {
        {"append", [](QString &s) { s.append(u"-and-more-text"); }, "alpha-and-more-text", "gamma-and-more-text"},
        {"prepend", [](QString &s) { s.prepend(u"pre-"); }, "pre-alpha", "pre-gamma"},
        {"write in place", [](QString &s) { s.data()[0] = u'X'; }, "Xlpha", "Xamma"},
        {"insert", [](QString &s) { s.insert(2, u"##"); }, "al##pha", "ga##mma"},
        {"resize", [](QString &s) { s.resize(8, u'!'); }, "alpha!!!", "gamma!!!"},
        {"truncate", [](QString &s) { s.truncate(2); }, "al", "ga"},
        {"replace", [](QString &s) { s.replace(1, 2, QStringLiteral("XYZ")); }, "aXYZha", "gXYZma"},
        {"clear", [](QString &s) { s.clear(); }, "", ""},
        {"squeeze", [](QString &s) { s.squeeze(); }, "alpha", "gamma"},
        {"reserve, then append", [](QString &s) { s.reserve(4000); s.append(QString(30, u'z')); },
         "alphazzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", "gammazzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"},
        {"chop, then squeeze", [](QString &s) { s.chop(3); s.squeeze(); }, "al", "ga"},
    };
    for (const Case &c : cases) {
        QStringList pieces = ThreePieces();
        c.Change(pieces[0]);
        EXPECT_EQ(pieces, (QStringList{c.Alpha, "", "gamma"})) << c.Name;
        EXPECT_EQ(pieces[0].utf16()[pieces[0].size()], u'\0') << c.Name;
        // The last holder of the block may change it in place or grow into it.
        QString last = pieces[2];
        pieces.clear();
        c.Change(last);
        EXPECT_EQ(last, QString::fromLatin1(c.Gamma)) << c.Name;
        EXPECT_EQ(last.utf16()[last.size()], u'\0') << c.Name;
    }
}

TEST(TextBlock, CutsTheLinesOfATextTakenOver)
{
    QString text = u"one\r\ntwo\nthree"_qs;
    const QString kept = text; // shared: the block copies before it writes
    TTextBlock block(std::move(text));
    const QStringList lines{block.Piece(0, 3), block.Piece(5, 3), block.Piece(9, 5)};
    EXPECT_EQ(lines, (QStringList{"one", "two", "three"}));
    EXPECT_EQ(kept, u"one\r\ntwo\nthree"_qs);
    for (const QString &line : lines)
        EXPECT_EQ(line.utf16()[line.size()], u'\0');
}

// Strings of every length around a block's size, written one after another: each reads back
// whole and NUL-ended however the blocks fall, and one too long for a block is refused.
TEST(TextBlocks, StringsOfAnyLengthFillBlocksInTurn)
{
    constexpr qsizetype block = TTextBlocks::kBlockUnits;
    QList<qsizetype> lengths;
    for (qsizetype n : {qsizetype(0), qsizetype(1), block - 1, block, block + 1, qsizetype(7), block / 2, block / 2 + 1})
        lengths.append(n);
    for (qsizetype n = 0; n < 40; ++n)
        lengths.append((n * 37) % 61);
    TTextBlocks blocks;
    QStringList made;
    QStringList expected;
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        const qsizetype n = lengths[i];
        QString text(n, QChar(u'a' + char16_t(i % 26)));
        char16_t *const room = blocks.Room(n);
        if (n > block) {
            EXPECT_EQ(room, nullptr) << n;
            continue;
        }
        ASSERT_NE(room, nullptr) << n;
        std::copy_n(reinterpret_cast<const char16_t *>(text.constData()), n, room);
        made.append(blocks.Take(n));
        expected.append(text);
    }
    ASSERT_EQ(made.size(), expected.size());
    for (qsizetype i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i], expected[i]) << "string " << i;
        EXPECT_FALSE(made[i].isNull()) << "string " << i;
        EXPECT_EQ(made[i].utf16()[made[i].size()], u'\0') << "string " << i;
    }
}
