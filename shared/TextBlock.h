#pragma once
// Strings cut from shared allocations. The lines of a mail body are many short strings made at
// once and mostly freed at once; cut from a few blocks they cost a few allocations, not one each.
//
// Each piece holds a reference to its block, so the block lives while any piece does, and a
// piece behaves as any QString: changed while the block is shared, it is copied first; once it
// is the block's last holder, it may grow into room no other piece uses any more. The unit after
// each piece is a NUL, as after QString's own text. This rests on Qt 6's string data, whose text
// may start anywhere in its allocation; the tests hold every kind of change against it.

#include <QString>

#include <optional>

class TTextBlock
{
public:
    // A block of Units code units, not yet written.
    explicit TTextBlock(qsizetype Units) : FText(Units, Qt::Uninitialized) {}
    // A block over Text's own room (shared text is copied first).
    explicit TTextBlock(QString &&Text) : FText(std::move(Text))
    {
        if (!FText.isEmpty())
            FText.data();
    }

    char16_t *Data() { return FText.data_ptr().data(); }
    qsizetype Size() const { return FText.size(); }

    // The Count units at From as a string on the block. The unit after them (at most at Size())
    // becomes a NUL, so it must belong to no other piece.
    QString Piece(qsizetype From, qsizetype Count)
    {
        if (Count == 0)
            return QString(reinterpret_cast<const QChar *>(u""), 0); // empty, not null
        QStringPrivate &block = FText.data_ptr();
        char16_t *const start = block.data() + From;
        start[Count] = u'\0';
        block.d_ptr()->ref();
        return QString(QStringPrivate(block.d_ptr(), start, Count));
    }

private:
    QString FText;
};

// Strings written one after another into blocks of one small size, a new block when one is full.
// Blocks of one size are what the allocator hands back fastest; a string too long for a block is
// left to its caller.
class TTextBlocks
{
public:
    // The units a block holds: its allocation stays under 1 KB.
    static constexpr qsizetype kBlockUnits = 480;

    // Where a string of at most Units units is written; nullptr when it is longer than a block.
    char16_t *Room(qsizetype Units)
    {
        if (Units > kBlockUnits)
            return nullptr;
        if (!FBlock || FAt + Units > kBlockUnits) {
            FBlock.emplace(kBlockUnits);
            FAt = 0;
        }
        return FBlock->Data() + FAt;
    }
    // The Units units written at the last Room as a string.
    QString Take(qsizetype Units)
    {
        QString piece = FBlock->Piece(FAt, Units);
        FAt += Units + 1;
        return piece;
    }
    // A string of Units units that Write(char16_t *) writes: in a block where it fits, as a string
    // of its own otherwise.
    template <typename TWrite> QString Make(qsizetype Units, const TWrite &Write)
    {
        if (char16_t *const room = Room(Units)) {
            Write(room);
            return Take(Units);
        }
        QString text(Units, Qt::Uninitialized);
        Write(reinterpret_cast<char16_t *>(text.data()));
        return text;
    }

private:
    std::optional<TTextBlock> FBlock;
    qsizetype FAt = 0;
};
