/*
 * Works on text by character rather than by element: bytes of a code page (UTF-8, or a page whose
 * lead bytes come from Codec) and UTF-16 units. Each operation builds a Layout, the sorted 0-based
 * offsets where characters or combining sequences begin, from the string it is given; shared
 * helpers then turn 1-based item numbers into 1-based element positions for lengths, copies,
 * deletes, inserts, reversal and search. The layout is rebuilt on every call, so nothing is kept
 * between calls except the ICU normalisers and per-thread transliterators. Combining classes and
 * widths follow Unicode 5.1 through ICU's data with fixed corrections. Width and kana conversion
 * use ICU and plain offsets, case goes through Sys, and HTML entity encoding and decoding close
 * the file.
 */
#include "shared/MECSUtilsWidth.h"

#include "shared/Codec.h"
#include "shared/SysUtils.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace MECSUtils {

namespace {

constexpr quint16 Utf8CodePage = 65001;

quint16 ResolveCodePage(quint16 codePage)
{
    return codePage == 0 ? DefaultAnsiCodePage : codePage;
}

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// How the bytes of a code page group into characters.
struct ByteRules
{
    // utf8 is set for code page 65001 after 0 is resolved; lead stays empty for UTF-8 and holds
    // the lead bytes Codec reports for any other page.
    bool utf8 = false;
    TLeadBytes lead;

    explicit ByteRules(quint16 codePage)
    {
        codePage = ResolveCodePage(codePage);
        utf8 = codePage == Utf8CodePage;
        if (!utf8)
            lead = Codec::LeadBytes(codePage);
    }
    // A page with no lead bytes is single-byte, so its character boundaries are its byte
    // boundaries.
    bool doubleByte() const { return !utf8 && lead.any(); }
    // A zero byte is never a lead, so a terminator is never taken as the second half of a pair.
    bool isLead(quint8 b) const { return b != 0 && lead.test(b); }
};

// Elements of a sequence grouped into items (characters or combining sequences): the 0-based
// offset where each item begins. Elements before the first item belong to none.
struct Layout
{
    // starts is strictly increasing, and length is the element count of the whole sequence;
    // elements before starts[0] are orphans.
    std::vector<qsizetype> starts;
    qsizetype length = 0;

    qsizetype count() const { return qsizetype(starts.size()); }
    // 0-based offset behind item k (1-based).
    qsizetype endOf(qsizetype k) const { return k < count() ? starts[size_t(k)] : length; }
    // 1-based item holding the 1-based element; 0 when none holds it.
    qsizetype itemOf(qsizetype element) const
    {
        if (element < 1 || element > length)
            return 0;
        // Example: starts {0,1,3}, length 5: element 4 looks up offset 3, upper_bound lands after
        // the third start, giving item 3; with starts {2}, element 1 gives 0, an orphan.
        return qsizetype(std::upper_bound(starts.begin(), starts.end(), element - 1) - starts.begin());
    }
};

Layout ByteLayout(const char *data, qsizetype length, const ByteRules &rules)
{
    Layout layout;
    layout.length = length;
    layout.starts.reserve(size_t(length));
    const auto *bytes = reinterpret_cast<const quint8 *>(data);
    // In UTF-8 each byte outside 80..BF starts a character, so continuation bytes join the
    // character before them however many there are, and leading ones are orphans; example: 41 E3
    // 81 82 gives starts {0,1}.
    if (rules.utf8) {
        for (qsizetype i = 0; i < length; ++i)
            if (bytes[i] < 0x80 || bytes[i] >= 0xC0)
                layout.starts.push_back(i);
    } else {
        for (qsizetype i = 0; i < length;) {
            layout.starts.push_back(i);
            // A lead byte takes the next byte whatever it is; a lead byte in the last position is
            // a character of one byte.
            i += (rules.isLead(bytes[i]) && i + 1 < length) ? 2 : 1;
        }
    }
    return layout;
}

Layout ByteLayout(const QByteArray &s, quint16 codePage)
{
    return ByteLayout(s.constData(), s.size(), ByteRules(codePage));
}

Layout UnitLayout(const char16_t *data, qsizetype length)
{
    Layout layout;
    layout.length = length;
    layout.starts.reserve(size_t(length));
    // Each unit but a low surrogate starts a character: a pair is one character, a lone high
    // surrogate is one by itself, and a lone low surrogate joins the character before it.
    for (qsizetype i = 0; i < length; ++i)
        if (!IsLowSurrogate(data[i]))
            layout.starts.push_back(i);
    return layout;
}

const char16_t *Units(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

Layout UnitLayout(const QString &s)
{
    return UnitLayout(Units(s), s.size());
}

// The code point of the character that begins at a 0-based offset.
UCS4Char CodePointAt(const char16_t *data, qsizetype length, qsizetype offset)
{
    const char16_t u = data[offset];
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a lone surrogate is
    // returned as its unit value.
    if (IsHighSurrogate(u) && offset + 1 < length && IsLowSurrogate(data[offset + 1]))
        return 0x10000 + ((UCS4Char(u) - 0xD800) << 10) + (UCS4Char(data[offset + 1]) - 0xDC00);
    return u;
}

// Combining sequences: the characters whose code point is a base.
Layout SequenceLayout(const char16_t *data, qsizetype length)
{
    const Layout chars = UnitLayout(data, length);
    Layout layout;
    layout.length = length;
    layout.starts.reserve(chars.starts.size());
    // Combining characters join the sequence before them, and combining characters at the start of
    // the text are orphans.
    for (qsizetype start : chars.starts)
        if (MecsCombiningType(CodePointAt(data, length, start)) == ctBase)
            layout.starts.push_back(start);
    return layout;
}

Layout SequenceLayout(const QString &s)
{
    return SequenceLayout(Units(s), s.size());
}

qsizetype ToElementIndex(const Layout &layout, qsizetype k)
{
    // An out-of-range k gives 0, which callers read as no position.
    if (k < 1 || k > layout.count())
        return 0;
    return layout.starts[size_t(k - 1)] + 1;
}

qsizetype ToElementIndexCount(const Layout &layout, qsizetype k, qsizetype n, TIndexCount &out)
{
    out = TIndexCount();
    // An empty sequence or an out-of-range k leaves out as TIndexCount() makes it and returns 0.
    if (layout.length == 0 || k < 1 || k > layout.count())
        return 0;
    out.StartIndex = layout.starts[size_t(k - 1)] + 1;
    // A count below 1 describes the empty run just before StartIndex.
    if (n < 1) {
        out.EndIndex = out.StartIndex - 1;
        return 0;
    }
    // Comparing n with count() - k instead of computing k + n - 1 keeps a huge n from overflowing.
    // Example: starts {0,1,3}, length 5, k 2, n 5: last is 3, EndIndex 5, StartIndex 2, Count 4.
    const qsizetype last = (n > layout.count() - k) ? layout.count() : k + n - 1;
    out.EndIndex = layout.endOf(last);
    out.Count = out.EndIndex - out.StartIndex + 1;
    return out.Count;
}

qsizetype ToElementLen(const Layout &layout, qsizetype n)
{
    // n at or above the item count gives the whole length, orphans included; otherwise the 0-based
    // end of item n, which is also the 1-based index of its last element.
    if (n >= layout.count())
        return layout.length;
    if (n < 1)
        return 0;
    return layout.endOf(n);
}

qsizetype ElementToLen(const Layout &layout, qsizetype element)
{
    // An element in no item, whether before the first one or outside 1..length, counts as the
    // whole text.
    const qsizetype k = layout.itemOf(element);
    return k != 0 ? k : layout.count();
}

qsizetype NextIndex(const Layout &layout, qsizetype element)
{
    // Positions beyond the text just step forward by one.
    if (element > layout.length)
        return element + 1;
    const qsizetype k = element < 1 ? 0 : layout.itemOf(element);
    if (k == 0) // before the first item
        return layout.count() > 0 ? layout.starts[0] + 1 : layout.length + 1;
    // Example: starts {0,1,3}, length 5: element 2 lies in item 2, which ends at offset 3, so the
    // next character starts at element 4.
    return layout.endOf(k) + 1;
}

template <typename Str>
Str CopyItems(const Str &s, const Layout &layout, qsizetype k, qsizetype n)
{
    TIndexCount run;
    ToElementIndexCount(layout, k, n, run);
    // Nothing is copied for an out-of-range index or a count below 1.
    if (run.StartIndex <= 0 || run.Count <= 0)
        return Str();
    return s.mid(run.StartIndex - 1, run.Count);
}

template <typename Str>
Str RightItems(const Str &s, const Layout &layout, qsizetype n)
{
    if (n <= 0)
        return Str();
    // Asking for at least all items returns every element, orphans included; otherwise orphans go
    // with the items before the last n.
    if (n >= layout.count())
        return s;
    return s.mid(layout.starts[size_t(layout.count() - n)]);
}

template <typename Str>
void DeleteItems(Str &s, const Layout &layout, qsizetype k, qsizetype n)
{
    TIndexCount run;
    ToElementIndexCount(layout, k, n, run);
    if (run.StartIndex <= 0 || run.Count <= 0)
        return;
    s.remove(run.StartIndex - 1, run.Count);
}

template <typename Str>
void InsertItems(const Str &source, Str &s, const Layout &layout, qsizetype k)
{
    // An index outside 1..count appends Source; otherwise Source goes before item k.
    const qsizetype at = ToElementIndex(layout, k);
    if (at == 0)
        s.append(source);
    else
        s.insert(at - 1, source);
}

template <typename Str>
Str ReverseItems(const Str &s, const Layout &layout)
{
    // Elements before the first item keep their place at the end, as if each stood alone.
    Str out;
    out.reserve(s.size());
    for (qsizetype k = layout.count(); k >= 1; --k) {
        const qsizetype start = layout.starts[size_t(k - 1)];
        // Each item is copied whole, so pairs and combining sequences keep their inner order;
        // example: starts {1,2} over x A B gives B A x.
        out.append(s.mid(start, layout.endOf(k) - start));
    }
    const qsizetype orphans = layout.count() > 0 ? layout.starts[0] : layout.length;
    for (qsizetype i = orphans - 1; i >= 0; --i)
        out.append(s.at(i));
    return out;
}

// Element length that the lead byte of a character announces.
qsizetype AnnouncedLength(quint8 b, const ByteRules &rules)
{
    if (rules.utf8) {
        // Bytes below C0 (ASCII and continuation bytes) and FE or FF announce one byte; the others
        // announce by their high bits.
        if (b < 0xC0 || b >= 0xFE)
            return 1;
        if (b < 0xE0)
            return 2;
        if (b < 0xF0)
            return 3;
        if (b < 0xF8)
            return 4;
        if (b < 0xFC)
            return 5;
        return 6;
    }
    return rules.isLead(b) ? 2 : 1;
}

qsizetype Utf16StrLen(const char16_t *s)
{
    // Counts units up to the zero unit, so the string must be zero-terminated.
    qsizetype n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

} // namespace

// ---- single elements ----

bool MecsIsLeadElement(quint8 Element, quint16 CodePage)
{
    const ByteRules rules(CodePage);
    // In UTF-8 every byte from C0 up counts as a lead, FE and FF included; in other pages the lead
    // table decides.
    if (rules.utf8)
        return Element >= 0xC0;
    return rules.isLead(Element);
}

bool MecsIsLeadElement(char16_t Element)
{
    return IsHighSurrogate(Element);
}

bool MecsIsTrailElement(quint8 Element, quint16 CodePage)
{
    const ByteRules rules(CodePage);
    // For every page but UTF-8 the answer is false, as a trail byte there cannot be told by its
    // value alone.
    return rules.utf8 && Element >= 0x80 && Element < 0xC0;
}

bool MecsIsTrailElement(char16_t Element)
{
    return IsLowSurrogate(Element);
}

bool MecsIsMECElement(quint8 Element, quint16 CodePage)
{
    const ByteRules rules(CodePage);
    // Any byte of a multi-byte UTF-8 character counts; in other pages only the lead byte does.
    if (rules.utf8)
        return Element >= 0x80;
    return rules.isLead(Element);
}

bool MecsIsMECElement(char16_t Element)
{
    return Element >= 0xD800 && Element <= 0xDFFF;
}

TElementType MecsStrElementType(const char *Str, qsizetype Index, quint16 CodePage)
{
    if (Str == nullptr || Index < 0)
        return etSingle;
    // Walking 0..Index stops at a terminator, so an Index past the end of the string is called
    // single without reading beyond it.
    for (qsizetype i = 0; i <= Index; ++i)
        if (Str[i] == 0)
            return etSingle;
    const auto *bytes = reinterpret_cast<const quint8 *>(Str);
    const ByteRules rules(CodePage);
    const quint8 b = bytes[Index];
    if (rules.utf8) {
        if (b < 0x80)
            return etSingle;
        return b >= 0xC0 ? etLead : etTrail;
    }
    if (!rules.doubleByte())
        return etSingle;
    qsizetype run = 0;
    // The run of lead-table bytes just before Index pairs off from its start, because the byte
    // before the run is not in the lead table and a character ends there; an odd run means Index
    // completes a pair. Example: L1 L2 x: index 1 has a run of 1 and is a trail, index 2 a run of
    // 2 and is judged by its own value.
    for (qsizetype i = Index - 1; i >= 0 && rules.isLead(bytes[i]); --i)
        ++run;
    if (run % 2 == 1)
        return etTrail;
    return rules.isLead(b) ? etLead : etSingle;
}

TElementType MecsStrElementType(const char16_t *Str, qsizetype Index)
{
    if (Str == nullptr || Index < 0)
        return etSingle;
    for (qsizetype i = 0; i <= Index; ++i)
        if (Str[i] == 0)
            return etSingle;
    if (IsHighSurrogate(Str[Index]))
        return etLead;
    if (IsLowSurrogate(Str[Index]))
        return etTrail;
    return etSingle;
}

TElementType MecsElementType(const QByteArray &S, qsizetype Index, quint16 CodePage)
{
    // Index is 1-based here and passed on 0-based; outside 1..size the element is single.
    if (Index < 1 || Index > S.size())
        return etSingle;
    return MecsStrElementType(S.constData(), Index - 1, CodePage);
}

TElementType MecsElementType(const QString &S, qsizetype Index)
{
    if (Index < 1 || Index > S.size())
        return etSingle;
    return MecsStrElementType(Units(S), Index - 1);
}

// ---- characters ----

qsizetype MecsStrLen(const char *Str, quint16 CodePage)
{
    if (Str == nullptr)
        return 0;
    // strlen bounds the scan, so Str must be zero-terminated.
    return ByteLayout(Str, qsizetype(std::strlen(Str)), ByteRules(CodePage)).count();
}

qsizetype MecsStrLen(const char16_t *Str)
{
    if (Str == nullptr)
        return 0;
    return UnitLayout(Str, Utf16StrLen(Str)).count();
}

qsizetype MecsLength(const QByteArray &S, quint16 CodePage)
{
    return ByteLayout(S, CodePage).count();
}

qsizetype MecsLength(const QString &S)
{
    return UnitLayout(S).count();
}

qsizetype MecsCharToElementIndex(const QByteArray &S, qsizetype CharIndex, quint16 CodePage)
{
    return ToElementIndex(ByteLayout(S, CodePage), CharIndex);
}

qsizetype MecsCharToElementIndex(const QString &S, qsizetype CharIndex)
{
    return ToElementIndex(UnitLayout(S), CharIndex);
}

qsizetype MecsCharToElementIndexCount(const QByteArray &S, qsizetype CharIndex, qsizetype CharCount,
                                      TIndexCount &IndexCount, quint16 CodePage)
{
    return ToElementIndexCount(ByteLayout(S, CodePage), CharIndex, CharCount, IndexCount);
}

qsizetype MecsCharToElementIndexCount(const QString &S, qsizetype CharIndex, qsizetype CharCount,
                                      TIndexCount &IndexCount)
{
    return ToElementIndexCount(UnitLayout(S), CharIndex, CharCount, IndexCount);
}

qsizetype MecsCharToElementLen(const QByteArray &S, qsizetype CharCount, quint16 CodePage)
{
    return ToElementLen(ByteLayout(S, CodePage), CharCount);
}

qsizetype MecsCharToElementLen(const QString &S, qsizetype CharCount)
{
    return ToElementLen(UnitLayout(S), CharCount);
}

qsizetype MecsElementToCharIndex(const QByteArray &S, qsizetype ElementIndex, quint16 CodePage)
{
    return ByteLayout(S, CodePage).itemOf(ElementIndex);
}

qsizetype MecsElementToCharIndex(const QString &S, qsizetype ElementIndex)
{
    return UnitLayout(S).itemOf(ElementIndex);
}

qsizetype MecsElementToCharLen(const QByteArray &S, qsizetype ElementIndex, quint16 CodePage)
{
    return ElementToLen(ByteLayout(S, CodePage), ElementIndex);
}

qsizetype MecsElementToCharLen(const QString &S, qsizetype ElementIndex)
{
    return ElementToLen(UnitLayout(S), ElementIndex);
}

qsizetype MecsCharLength(const QByteArray &S, qsizetype CharIndex, quint16 CodePage)
{
    const ByteRules rules(CodePage);
    const Layout layout = ByteLayout(S.constData(), S.size(), rules);
    // The length is what the lead byte announces, capped by the bytes left: UTF-8 E3 81 at the end
    // gives 2; an index outside the characters gives 1.
    const qsizetype at = ToElementIndex(layout, CharIndex);
    if (at == 0)
        return 1;
    const qsizetype announced = AnnouncedLength(quint8(S.at(at - 1)), rules);
    return std::min(announced, S.size() - (at - 1));
}

qsizetype MecsCharLength(const QString &S, qsizetype ElementIndex)
{
    if (ElementIndex < 1 || ElementIndex > S.size())
        return 1;
    // ElementIndex is a unit position, not a character number; a high surrogate counts 2 when any
    // unit follows it.
    return IsHighSurrogate(S.at(ElementIndex - 1).unicode()) && ElementIndex < S.size() ? 2 : 1;
}

qsizetype MecsNextCharIndex(const QByteArray &S, qsizetype ElementIndex, quint16 CodePage)
{
    return NextIndex(ByteLayout(S, CodePage), ElementIndex);
}

qsizetype MecsNextCharIndex(const QString &S, qsizetype ElementIndex)
{
    return NextIndex(UnitLayout(S), ElementIndex);
}

qsizetype MecsStrCharLength(const char *Str, quint16 CodePage)
{
    if (Str == nullptr || Str[0] == 0)
        return 0;
    const qsizetype announced = AnnouncedLength(quint8(Str[0]), ByteRules(CodePage));
    qsizetype n = 1;
    // A zero byte inside the announced length ends the character early, so the count never passes
    // the terminator.
    while (n < announced && Str[n] != 0)
        ++n;
    return n;
}

qsizetype MecsStrCharLength(const char16_t *Str)
{
    if (Str == nullptr || Str[0] == 0)
        return 0;
    return IsHighSurrogate(Str[0]) && Str[1] != 0 ? 2 : 1;
}

const char *MecsStrNextChar(const char *Str, quint16 CodePage)
{
    // At the terminator the length is 0, so the pointer stays where it is.
    return Str == nullptr ? nullptr : Str + MecsStrCharLength(Str, CodePage);
}

const char16_t *MecsStrNextChar(const char16_t *Str)
{
    return Str == nullptr ? nullptr : Str + MecsStrCharLength(Str);
}

QByteArray MecsCopy(const QByteArray &S, qsizetype CharIndex, qsizetype CharCount, quint16 CodePage)
{
    return CopyItems(S, ByteLayout(S, CodePage), CharIndex, CharCount);
}

QString MecsCopy(const QString &S, qsizetype CharIndex, qsizetype CharCount)
{
    return CopyItems(S, UnitLayout(S), CharIndex, CharCount);
}

QByteArray MecsLeftStr(const QByteArray &S, qsizetype CharCount, quint16 CodePage)
{
    // Copying starts at character 1, so orphans before it are never copied.
    return MecsCopy(S, 1, CharCount, CodePage);
}

QString MecsLeftStr(const QString &S, qsizetype CharCount)
{
    return MecsCopy(S, 1, CharCount);
}

QByteArray MecsMidStr(const QByteArray &S, qsizetype CharIndex, qsizetype CharCount, quint16 CodePage)
{
    return MecsCopy(S, CharIndex, CharCount, CodePage);
}

QString MecsMidStr(const QString &S, qsizetype CharIndex, qsizetype CharCount)
{
    return MecsCopy(S, CharIndex, CharCount);
}

QByteArray MecsRightStr(const QByteArray &S, qsizetype CharCount, quint16 CodePage)
{
    return RightItems(S, ByteLayout(S, CodePage), CharCount);
}

QString MecsRightStr(const QString &S, qsizetype CharCount)
{
    return RightItems(S, UnitLayout(S), CharCount);
}

void MecsDelete(QByteArray &S, qsizetype CharIndex, qsizetype CharCount, quint16 CodePage)
{
    DeleteItems(S, ByteLayout(S, CodePage), CharIndex, CharCount);
}

void MecsDelete(QString &S, qsizetype CharIndex, qsizetype CharCount)
{
    DeleteItems(S, UnitLayout(S), CharIndex, CharCount);
}

void MecsInsert(const QByteArray &Source, QByteArray &S, qsizetype CharIndex, quint16 CodePage)
{
    InsertItems(Source, S, ByteLayout(S, CodePage), CharIndex);
}

void MecsInsert(const QString &Source, QString &S, qsizetype CharIndex)
{
    InsertItems(Source, S, UnitLayout(S), CharIndex);
}

QByteArray MecsReverseString(const QByteArray &S, quint16 CodePage)
{
    return ReverseItems(S, ByteLayout(S, CodePage));
}

QString MecsReverseString(const QString &S)
{
    return ReverseItems(S, UnitLayout(S));
}

namespace {

// First match of sub in data[from, length) that begins where a character begins (double-byte
// code pages) or anywhere (all others); -1 for none.
qsizetype FindBytes(const char *data, qsizetype length, const char *sub, qsizetype subLength, qsizetype from,
                    const ByteRules &rules)
{
    // An empty pattern, a negative start or a pattern longer than the text gives no match.
    if (subLength == 0 || from < 0 || subLength > length)
        return -1;
    // Without lead bytes each byte starts a character, so a plain search is enough.
    if (!rules.doubleByte()) {
        const QByteArrayView hay(data, length);
        return hay.indexOf(QByteArrayView(sub, subLength), from);
    }
    const auto *bytes = reinterpret_cast<const quint8 *>(data);
    // The walk starts at 0, not at from, so that it stays on character starts; a match beginning
    // at a trail byte is never reported.
    for (qsizetype i = 0; i + subLength <= length;) {
        if (i >= from && std::memcmp(data + i, sub, size_t(subLength)) == 0)
            return i;
        i += (rules.isLead(bytes[i]) && i + 1 < length) ? 2 : 1;
    }
    return -1;
}

} // namespace

const char *MecsAnsiStrPos(const char *Str, const char *SubStr, quint16 CodePage)
{
    if (Str == nullptr || SubStr == nullptr || Str[0] == 0 || SubStr[0] == 0)
        return nullptr;
    const qsizetype at =
        FindBytes(Str, qsizetype(std::strlen(Str)), SubStr, qsizetype(std::strlen(SubStr)), 0, ByteRules(CodePage));
    return at < 0 ? nullptr : Str + at;
}

const char16_t *MecsAnsiStrPos(const char16_t *Str, const char16_t *SubStr)
{
    if (Str == nullptr || SubStr == nullptr || Str[0] == 0 || SubStr[0] == 0)
        return nullptr;
    const QStringView hay(Str, Utf16StrLen(Str));
    const qsizetype at = hay.indexOf(QStringView(SubStr, Utf16StrLen(SubStr)));
    return at < 0 ? nullptr : Str + at;
}

qsizetype MecsAnsiPosEx(const QByteArray &SubStr, const QByteArray &S, qsizetype Offset, quint16 CodePage)
{
    if (Offset < 1 || Offset > S.size())
        return 0;
    const qsizetype at =
        FindBytes(S.constData(), S.size(), SubStr.constData(), SubStr.size(), Offset - 1, ByteRules(CodePage));
    // Offset is 1-based and the result is the match's 1-based position; -1 from FindBytes becomes
    // 0, as does an empty SubStr.
    return at + 1;
}

qsizetype MecsAnsiPosEx(const QString &SubStr, const QString &S, qsizetype Offset)
{
    if (Offset < 1 || Offset > S.size() || SubStr.isEmpty())
        return 0;
    // UTF-16 text is searched unit by unit, without the character alignment the byte version
    // keeps.
    return S.indexOf(SubStr, Offset - 1) + 1;
}

qsizetype MecsAnsiPos(const QByteArray &SubStr, const QByteArray &S, quint16 CodePage)
{
    return MecsAnsiPosEx(SubStr, S, 1, CodePage);
}

qsizetype MecsAnsiPos(const QString &SubStr, const QString &S)
{
    return MecsAnsiPosEx(SubStr, S, 1);
}

// ---- Unicode 5.1 character data ----

namespace {

struct Range
{
    UCS4Char first;
    UCS4Char last;
};

template <size_t N>
bool InRanges(const Range (&ranges)[N], UCS4Char cp)
{
    // The ranges must be sorted and disjoint: upper_bound finds the first range starting after cp,
    // and only the one before it can hold cp. Example: 0x3042 stops at {0x3099, 0x30FF}, and
    // {0x3041, 0x3096} holds it.
    const auto it = std::upper_bound(std::begin(ranges), std::end(ranges), cp,
                                     [](UCS4Char value, const Range &r) { return value < r.first; });
    return it != std::begin(ranges) && cp <= std::prev(it)->last;
}

// Wide and full-width characters of Unicode 5.1 (planes 2 and 3 are handled apart).
constexpr Range Wide51[] = {
    {0x1100, 0x1159}, {0x115F, 0x115F}, {0x2329, 0x232A}, {0x2E80, 0x2E99}, {0x2E9B, 0x2EF3}, {0x2F00, 0x2FD5},
    {0x2FF0, 0x2FFB}, {0x3000, 0x303E}, {0x3041, 0x3096}, {0x3099, 0x30FF}, {0x3105, 0x312D}, {0x3131, 0x318E},
    {0x3190, 0x31B7}, {0x31C0, 0x31E3}, {0x31F0, 0x321E}, {0x3220, 0x3243}, {0x3250, 0x32FE}, {0x3300, 0x4DB5},
    {0x4E00, 0x9FC3}, {0xA000, 0xA48C}, {0xA490, 0xA4C6}, {0xAC00, 0xD7A3}, {0xF900, 0xFA2D}, {0xFA30, 0xFA6A},
    {0xFA70, 0xFAD9}, {0xFE10, 0xFE19}, {0xFE30, 0xFE52}, {0xFE54, 0xFE66}, {0xFE68, 0xFE6B}, {0xFF01, 0xFF60},
    {0xFFE0, 0xFFE6},
};

constexpr Range Full51[] = {{0x3000, 0x3000}, {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6}};

// Ambiguous in Unicode 5.1, wide in later versions.
constexpr Range AmbiguousNowWide[] = {{0x2614, 0x2615}};

// Combining marks in Unicode 5.1 that later versions made letters.
constexpr Range CombiningThen[] = {{0x19B0, 0x19C0}, {0x19C8, 0x19C9}};
// Letters in Unicode 5.1 that later versions made combining marks.
constexpr Range BaseThen[] = {{0x1885, 0x1886}};

bool AssignedIn51(UCS4Char cp)
{
    UVersionInfo age;
    u_charAge(UChar32(cp), age);
    // ICU gives age 0.0 for a code point no version has assigned.
    if (age[0] == 0 && age[1] == 0)
        return false; // unassigned
    // Assigned in 5.1 means first assigned in version 5.1 or earlier.
    return age[0] < 5 || (age[0] == 5 && age[1] <= 1);
}

} // namespace

TCombiningType MecsCombiningType(UCS4Char CodePoint)
{
    // Anything above U+10FFFF or unassigned in 5.1 is a base, so it starts its own sequence.
    if (CodePoint > 0x10FFFF || !AssignedIn51(CodePoint))
        return ctBase;
    // The corrections come before ICU's current category, which would give the later answer for
    // these ranges.
    if (InRanges(CombiningThen, CodePoint))
        return ctCombining;
    if (InRanges(BaseThen, CodePoint))
        return ctBase;
    const int32_t mask = U_GET_GC_MASK(UChar32(CodePoint));
    // Any mark category (nonspacing, spacing or enclosing) makes a combining character.
    return (mask & U_GC_M_MASK) != 0 ? ctCombining : ctBase;
}

TEastAsianWidth MecsEastAsianWidth(UCS4Char CodePoint)
{
    const UCS4Char cp = CodePoint;
    if (cp > 0x10FFFF)
        return eawNeutral;
    // Planes 2 and 3 are wide as whole ranges, assigned or not.
    if ((cp >= 0x20000 && cp <= 0x2FFFD) || (cp >= 0x30000 && cp <= 0x3FFFD))
        return eawWide;
    if (cp >= 0xF0000)
        return eawNeutral;
    // The fixed 5.1 table is checked before the age test; the full-width entries are a subset of
    // it.
    if (InRanges(Wide51, cp))
        return InRanges(Full51, cp) ? eawFullwidth : eawWide;
    if (!AssignedIn51(cp))
        return eawNeutral;
    // ICU's current property decides the rest; wide and full-width values reaching here were not
    // in the 5.1 table, so they become neutral unless listed as once ambiguous.
    switch (u_getIntPropertyValue(UChar32(cp), UCHAR_EAST_ASIAN_WIDTH)) {
    case U_EA_AMBIGUOUS: return eawAmbiguous;
    case U_EA_HALFWIDTH: return eawHalfwidth;
    case U_EA_NARROW: return eawNarrow;
    case U_EA_WIDE:
    case U_EA_FULLWIDTH:
        // Made wide after 5.1 (emoji presentation).
        return InRanges(AmbiguousNowWide, cp) ? eawAmbiguous : eawNeutral;
    default: return eawNeutral;
    }
}

// ---- combining sequences ----

qsizetype MecsLengthC(const QString &S)
{
    return SequenceLayout(S).count();
}

qsizetype MecsCCSToElementIndex(const QString &S, qsizetype CCSIndex)
{
    return ToElementIndex(SequenceLayout(S), CCSIndex);
}

void MecsCCSToElementIndexCount(const QString &S, qsizetype CCSIndex, qsizetype CCSCount, TIndexCount &IndexCount)
{
    ToElementIndexCount(SequenceLayout(S), CCSIndex, CCSCount, IndexCount);
}

qsizetype MecsCCSToElementLen(const QString &S, qsizetype CCSCount)
{
    return ToElementLen(SequenceLayout(S), CCSCount);
}

qsizetype MecsElementToCCSIndex(const QString &S, qsizetype ElementIndex)
{
    return SequenceLayout(S).itemOf(ElementIndex);
}

qsizetype MecsElementToCCSLen(const QString &S, qsizetype ElementIndex)
{
    return ElementToLen(SequenceLayout(S), ElementIndex);
}

qsizetype MecsCCSLength(const QString &S, qsizetype CCSIndex)
{
    const Layout layout = SequenceLayout(S);
    if (CCSIndex < 1 || CCSIndex > layout.count())
        return 1;
    // Units from the start of the sequence to the start of the next; an out-of-range index gives
    // 1.
    return layout.endOf(CCSIndex) - layout.starts[size_t(CCSIndex - 1)];
}

qsizetype MecsNextCCSIndex(const QString &S, qsizetype ElementIndex)
{
    return NextIndex(SequenceLayout(S), ElementIndex);
}

QString MecsCopyC(const QString &S, qsizetype CCSIndex, qsizetype CCSCount)
{
    return CopyItems(S, SequenceLayout(S), CCSIndex, CCSCount);
}

QString MecsLeftStrC(const QString &S, qsizetype CCSCount)
{
    return MecsCopyC(S, 1, CCSCount);
}

QString MecsMidStrC(const QString &S, qsizetype CCSIndex, qsizetype CCSCount)
{
    return MecsCopyC(S, CCSIndex, CCSCount);
}

QString MecsRightStrC(const QString &S, qsizetype CCSCount)
{
    return RightItems(S, SequenceLayout(S), CCSCount);
}

void MecsDeleteC(QString &S, qsizetype CCSIndex, qsizetype CCSCount)
{
    DeleteItems(S, SequenceLayout(S), CCSIndex, CCSCount);
}

void MecsInsertC(const QString &Source, QString &S, qsizetype CCSIndex)
{
    InsertItems(Source, S, SequenceLayout(S), CCSIndex);
}

QString MecsReverseStringC(const QString &S)
{
    return ReverseItems(S, SequenceLayout(S));
}

qsizetype MecsStrCCSLength(const char16_t *Str)
{
    if (Str == nullptr || Str[0] == 0)
        return 0;
    const Layout layout = SequenceLayout(Str, Utf16StrLen(Str));
    // The units of the first sequence, with any marks before the first base included; a text with
    // no base counts whole. Example: e U+0301 x gives 2.
    return ToElementLen(layout, 1);
}

qsizetype MecsStrLenC(const char16_t *Str)
{
    if (Str == nullptr)
        return 0;
    return SequenceLayout(Str, Utf16StrLen(Str)).count();
}

const char16_t *MecsStrNextCCS(const char16_t *Str)
{
    return Str == nullptr ? nullptr : Str + MecsStrCCSLength(Str);
}

// ---- display width ----

bool MecsIsFullWidth(UCS4Char CodePoint, bool AmbiguousIsFull)
{
    switch (MecsEastAsianWidth(CodePoint)) {
    case eawFullwidth:
    case eawWide: return true;
    case eawAmbiguous: return AmbiguousIsFull;
    default: return false;
    }
}

bool MecsIsFullWidth(const QString &S, qsizetype CharIndex, bool AmbiguousIsFull)
{
    const Layout layout = UnitLayout(S);
    const qsizetype at = ToElementIndex(layout, CharIndex);
    if (at == 0)
        return false;
    // The code point is read at the character's first unit, so a surrogate pair is judged as one
    // character.
    return MecsIsFullWidth(CodePointAt(Units(S), S.size(), at - 1), AmbiguousIsFull);
}

bool MecsIsFullWidth(const QByteArray &S, qsizetype CharIndex, bool AmbiguousIsFull, quint16 CodePage)
{
    // UTF-8 bytes are decoded and judged by Unicode width; in other pages a two-byte character is
    // full width, and AmbiguousIsFull has no effect there.
    if (ResolveCodePage(CodePage) == Utf8CodePage)
        return MecsIsFullWidth(Codec::Decode(S, Utf8CodePage), CharIndex, AmbiguousIsFull);
    const Layout layout = ByteLayout(S, CodePage);
    if (CharIndex < 1 || CharIndex > layout.count())
        return false;
    return layout.endOf(CharIndex) - layout.starts[size_t(CharIndex - 1)] > 1;
}

qsizetype MecsStringWidth(const QString &S, bool AmbiguousIsFull)
{
    const char16_t *units = Units(S);
    qsizetype width = 0;
    for (qsizetype start : UnitLayout(S).starts)
        width += MecsIsFullWidth(CodePointAt(units, S.size(), start), AmbiguousIsFull) ? 2 : 1;
    return width;
}

// ---- normalisation ----

namespace {

const UNormalizer2 *NormalizerFor(TNORM_FORM form)
{
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2 *normalizer = nullptr;
    switch (form) {
    case NormalizationC: normalizer = unorm2_getNFCInstance(&err); break;
    case NormalizationD: normalizer = unorm2_getNFDInstance(&err); break;
    case NormalizationKC: normalizer = unorm2_getNFKCInstance(&err); break;
    case NormalizationKD: normalizer = unorm2_getNFKDInstance(&err); break;
    // An unknown form gives null, which MecsNormalize and MecsIsNormalized report as failure.
    default: return nullptr;
    }
    return U_SUCCESS(err) ? normalizer : nullptr;
}

bool IsWellFormed(const QString &s)
{
    const char16_t *u = Units(s);
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (IsHighSurrogate(u[i])) {
            // A high surrogate needs a low one right after it, and a low one may not stand alone;
            // either case makes the text ill-formed.
            if (i + 1 >= n || !IsLowSurrogate(u[i + 1]))
                return false;
            ++i;
        } else if (IsLowSurrogate(u[i])) {
            return false;
        }
    }
    return true;
}

const UChar *UChars(const QString &s)
{
    // QString units and ICU's UChar are both 16-bit, so the buffer is handed over as it is.
    return reinterpret_cast<const UChar *>(s.utf16());
}

} // namespace

bool MecsNormalize(const QString &Src, QString &Dest, TNORM_FORM NormForm)
{
    // Dest is emptied first, so each false return leaves it empty, and an empty Src succeeds with
    // an empty Dest.
    Dest.clear();
    if (Src.isEmpty())
        return true;
    const UNormalizer2 *normalizer = NormalizerFor(NormForm);
    if (normalizer == nullptr || !IsWellFormed(Src))
        return false;
    UErrorCode err = U_ZERO_ERROR;
    // The first call asks ICU only for the length, which it reports together with
    // U_BUFFER_OVERFLOW_ERROR; any other failure ends here.
    const int32_t needed = unorm2_normalize(normalizer, UChars(Src), int32_t(Src.size()), nullptr, 0, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err))
        return false;
    QString result(needed, Qt::Uninitialized);
    // err must be reset, as ICU functions return at once when they are handed a failure code.
    err = U_ZERO_ERROR;
    const int32_t written = unorm2_normalize(normalizer, UChars(Src), int32_t(Src.size()),
                                             reinterpret_cast<UChar *>(result.data()), needed, &err);
    if (U_FAILURE(err))
        return false;
    result.truncate(written);
    Dest = result;
    return true;
}

bool MecsIsNormalized(const QString &Src, TNORM_FORM NormForm)
{
    if (Src.isEmpty())
        return true;
    const UNormalizer2 *normalizer = NormalizerFor(NormForm);
    if (normalizer == nullptr || !IsWellFormed(Src))
        return false;
    UErrorCode err = U_ZERO_ERROR;
    const UBool normalized = unorm2_isNormalized(normalizer, UChars(Src), int32_t(Src.size()), &err);
    // An ICU error counts as not normalised.
    return U_SUCCESS(err) && normalized;
}

// ---- locale string mapping ----

namespace {

icu::Transliterator *ThreadTransliterator(bool toHalf)
{
    thread_local std::unique_ptr<icu::Transliterator> half;
    thread_local std::unique_ptr<icu::Transliterator> full;
    // Each thread creates its own converter for each direction on first use and keeps it; a failed
    // creation leaves the slot empty, so the next call tries again.
    std::unique_ptr<icu::Transliterator> &slot = toHalf ? half : full;
    if (!slot) {
        UErrorCode err = U_ZERO_ERROR;
        slot.reset(icu::Transliterator::createInstance(toHalf ? "Fullwidth-Halfwidth" : "Halfwidth-Fullwidth",
                                                       UTRANS_FORWARD, err));
        if (U_FAILURE(err))
            slot.reset();
    }
    return slot.get();
}

bool Transliterate(bool toHalf, QString &text)
{
    icu::Transliterator *t = ThreadTransliterator(toHalf);
    if (t == nullptr)
        return false;
    // The text is copied into an ICU string, converted there and copied back whole.
    icu::UnicodeString u(UChars(text), int32_t(text.size()));
    t->transliterate(u);
    text = QString(reinterpret_cast<const QChar *>(u.getBuffer()), u.length());
    return true;
}

bool ToHalfWidth(QString &text)
{
    // The spacing sound marks have half-width forms too.
    for (QChar &c : text) {
        if (c.unicode() == 0x309B)
            c = QChar(0xFF9E);
        else if (c.unicode() == 0x309C)
            c = QChar(0xFF9F);
    }
    return Transliterate(true, text);
}

bool ToFullWidth(QString &text)
{
    // A half-width sound mark that joins no letter becomes the spacing mark; the combining marks
    // already in the text are kept as they are, so the text is converted between them.
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    // The loop runs one step past the end so that the last piece is converted too; each U+3099 or
    // U+309A ends a piece and is copied after it unchanged. Example: a U+3099 b gives the pieces a
    // and b around the kept mark.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool mark = i < text.size() && (text.at(i).unicode() == 0x3099 || text.at(i).unicode() == 0x309A);
        if (!mark && i < text.size())
            continue;
        QString piece = text.mid(from, i - from);
        if (!Transliterate(false, piece))
            return false;
        for (QChar &c : piece) {
            // Combining sound marks that the conversion produced become the spacing marks U+309B
            // and U+309C.
            if (c.unicode() == 0x3099)
                c = QChar(0x309B);
            else if (c.unicode() == 0x309A)
                c = QChar(0x309C);
        }
        out += piece;
        if (mark)
            out += text.at(i);
        from = i + 1;
    }
    text = out;
    return true;
}

void KatakanaToHiragana(QString &text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        // Full-width katakana and their iteration marks lie 0x60 above the hiragana: U+30A2
        // becomes U+3042; U+30F7 and above have no partner and stay.
        if ((u >= 0x30A1 && u <= 0x30F6) || u == 0x30FD || u == 0x30FE)
            c = QChar(char16_t(u - 0x60));
    }
}

void HiraganaToKatakana(QString &text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        // The inverse shift, for U+3041..3096 and the two hiragana iteration marks.
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
            c = QChar(char16_t(u + 0x60));
    }
}

bool MapText(QString &text, quint32 flags)
{
    constexpr quint32 known = LCMAP_LOWERCASE | LCMAP_UPPERCASE | LCMAP_HIRAGANA | LCMAP_KATAKANA | LCMAP_HALFWIDTH |
                              LCMAP_FULLWIDTH | LCMAP_LINGUISTIC_CASING;
    // Empty text, unknown bits, or no flag besides LCMAP_LINGUISTIC_CASING are refused, and so are
    // opposite flags given together.
    if (text.isEmpty() || (flags & ~known) != 0 || (flags & ~LCMAP_LINGUISTIC_CASING) == 0)
        return false;
    auto both = [flags](quint32 a, quint32 b) { return (flags & a) != 0 && (flags & b) != 0; };
    if (both(LCMAP_LOWERCASE, LCMAP_UPPERCASE) || both(LCMAP_HIRAGANA, LCMAP_KATAKANA) ||
        both(LCMAP_HALFWIDTH, LCMAP_FULLWIDTH))
        return false;
    // The work is done on a copy, so a failed width step leaves text unchanged. Full width runs
    // first, widening half-width katakana before the kana shifts, whose ranges hold only
    // full-width forms; half width runs after them so that katakana they produce is narrowed too;
    // case comes last.
    QString t = text;
    if ((flags & LCMAP_FULLWIDTH) != 0 && !ToFullWidth(t))
        return false;
    if ((flags & LCMAP_HIRAGANA) != 0)
        KatakanaToHiragana(t);
    if ((flags & LCMAP_KATAKANA) != 0)
        HiraganaToKatakana(t);
    if ((flags & LCMAP_HALFWIDTH) != 0 && !ToHalfWidth(t))
        return false;
    if ((flags & LCMAP_UPPERCASE) != 0)
        t = Sys::AnsiUpperCase(t);
    if ((flags & LCMAP_LOWERCASE) != 0)
        t = Sys::AnsiLowerCase(t);
    text = t;
    return true;
}

} // namespace

QString MecsStrConv(const QString &S, quint32 MapFlags, quint32 Locale)
{
    // Locale is not used; the flags alone decide, and refused flags return S as it was.
    Q_UNUSED(Locale);
    QString text = S;
    return MapText(text, MapFlags) ? text : S;
}

QByteArray MecsStrConv(const QByteArray &S, quint32 MapFlags, quint32 Locale)
{
    Q_UNUSED(Locale);
    // The bytes go through DefaultAnsiCodePage both ways, whatever page they came from.
    QString text = Codec::Decode(S, DefaultAnsiCodePage);
    if (!MapText(text, MapFlags))
        return S;
    return Codec::Encode(text, DefaultAnsiCodePage);
}

// ---- HTML entities ----

QString MecsHTMLEncode(const QString &S)
{
    QString out;
    out.reserve(S.size());
    const char16_t *u = Units(S);
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n; ++i) {
        switch (u[i]) {
        case u'"': out += QLatin1String("&quot;"); continue;
        case u'&': out += QLatin1String("&amp;"); continue;
        case u'<': out += QLatin1String("&lt;"); continue;
        case u'>': out += QLatin1String("&gt;"); continue;
        default: break;
        }
        // Characters above U+FFFF become hexadecimal references in upper case: D83D DE00 gives
        // &#x1F600;. Other characters, lone surrogates included, are copied as they are.
        if (IsHighSurrogate(u[i]) && i + 1 < n && IsLowSurrogate(u[i + 1])) {
            out += QLatin1String("&#x") + QString::number(CodePointAt(u, n, i), 16).toUpper() + u';';
            ++i;
            continue;
        }
        out += QChar(u[i]);
    }
    return out;
}

namespace {

// The code point of a numeric reference's text, read as an integer the platform way; -1 when it is
// none. A minus sign only gives zero: negative hexadecimal would wrap round to a small value.
qint64 ReferenceCodePoint(const QString &text)
{
    const qint64 value = Sys::StrToInt64Def(text, -1);
    // Values outside 0..0x10FFFF give -1.
    if (value < 0 || value > 0x10FFFF || (value != 0 && text.contains(u'-')))
        return -1;
    return value;
}

} // namespace

QString MecsHTMLDecode(const QString &S)
{
    static const struct
    {
        QLatin1String name;
        char16_t ch;
    } named[] = {
        {QLatin1String("&amp;"), u'&'},
        {QLatin1String("&lt;"), u'<'},
        {QLatin1String("&gt;"), u'>'},
        {QLatin1String("&quot;"), u'"'},
    };
    QString out;
    out.reserve(S.size());
    const qsizetype n = S.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = S.at(i);
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        const QStringView rest = QStringView(S).mid(i);
        bool matched = false;
        for (const auto &entity : named) {
            // Named entities match without regard to case, so &AMP; is decoded too.
            if (rest.startsWith(entity.name, Qt::CaseInsensitive)) {
                out += QChar(entity.ch);
                i += entity.name.size();
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (rest.startsWith(u"&#")) {
            // The reference runs to the next ';' anywhere after &#, or to the end of the text when
            // there is none, in which case a valid reference takes the rest of the text.
            const qsizetype semicolon = S.indexOf(u';', i + 2);
            const qsizetype end = semicolon < 0 ? n : semicolon;
            const qint64 value = ReferenceCodePoint(S.mid(i + 2, end - (i + 2)));
            if (value >= 0) {
                if (value >= 0x10000) {
                    const char32_t cp = char32_t(value);
                    // Values from 0x10000 are written as a surrogate pair.
                    out += QString::fromUcs4(&cp, 1);
                } else {
                    out += QChar(char16_t(value));
                }
                i = semicolon < 0 ? n : semicolon + 1;
                continue;
            }
        }
        // An ampersand that starts no known reference is copied, and scanning goes on with the
        // next character.
        out += c;
        ++i;
    }
    return out;
}

} // namespace MECSUtils
