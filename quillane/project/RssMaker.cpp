/*
 * Builds an RSS 2.0 feed as UTF-8 bytes, without a general XML writer. The constructor parses the
 * four item templates once. CreateDocument starts a document. Each AddItem fills those templates
 * for one order and product line through AppendItemTag, and appends the item's XML to the newest
 * of a list of byte pieces. Head and Tail wrap the pieces, and several writers can emit them.
 * WriteItems sends the start and the pending items and then drops them, while WriteXml, ToXml and
 * SaveToFile give the whole remainder. The per-item caches (FLineRead, FLookedUp) are cleared by
 * AddItem, so tags must only be expanded after it has set the indices.
 */
#include "quillane/project/RssMaker.h"

#include "shared/Exceptions.h"
#include "shared/SafeFile.h"
#include "shared/SysUtils.h"
#include "shared/WidenAscii.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

using PageProducer::TTag;

namespace {

// Indexed Monday first; InternetDate maps QDate's 1..7 with (dayOfWeek + 6) % 7, so 1 gives "Mon"
// and 7 gives "Sun".
const char *const DAY_NAMES[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
// Indexed from January; InternetDate uses (month + 11) % 12, so month 1 gives index 0 and month 12
// gives index 11.
const char *const MONTH_NAMES[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The Char production of XML 1.0: tab, LF and CR are the only controls allowed, and the surrogate
// block, U+FFFE and U+FFFF are excluded.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Room a text can take as UTF-8 XML: "&quot;" is the longest form of one code unit.
constexpr qsizetype MAX_BYTES_PER_UNIT = 6;

// What AppendXmlText does with each ASCII unit: 0 leaves it out, 1 copies it, others are the
// reference in XML_REFERENCES.
constexpr std::array<quint8, 128> XML_ASCII = [] {
    // Zero-initialised, so every C0 control other than tab, LF and CR is left out of the output.
    // DEL (0x7F) falls in the copied range.
    std::array<quint8, 128> kinds{};
    for (int c = 0x20; c < 0x80; ++c)
        kinds[std::size_t(c)] = 1;
    kinds[0x9] = kinds[0xA] = kinds[0xD] = 1;
    // These assignments overwrite the 1 set by the loop, so the four markup characters always
    // become references.
    kinds['<'] = 2;
    kinds['>'] = 3;
    kinds['&'] = 4;
    kinds['"'] = 5;
    return kinds;
}();
// Slots 0 and 1 stay empty because AppendXmlText only looks up kinds 2 to 5.
constexpr std::string_view XML_REFERENCES[] = {{}, {}, "&lt;", "&gt;", "&amp;", "&quot;"};

// Copies the units from `s` on as bytes while they are printable ASCII that XML takes as it is,
// eight at a time; answers where it stopped (the rest goes unit by unit).
const char16_t *CopyPlainXml(const char16_t *s, const char16_t *end, char *&p)
{
    return Codec::NarrowAscii<0x20, u'<', u'>', u'&', u'"'>(s, end, p);
}

// Appends the text as XML character data in UTF-8, with "<", ">", "&" and '"' as references and
// without what XmlText leaves out: the bytes the XML writer gives for XmlText(text).
void AppendXmlText(QByteArray &out, QStringView text)
{
    // Sizes the buffer for the worst case up front, so the loop can write through a raw pointer
    // with no bounds checks. A surrogate pair needs only 4 bytes for 2 units, and a BMP character
    // at most 3. Example: "a<b" grows the array by 18 bytes, "a&lt;b" fills 6 of them, and the
    // truncate at the end cuts back to 6.
    const qsizetype start = out.size();
    out.resize(start + text.size() * MAX_BYTES_PER_UNIT);
    char *const begin = out.data() + start;
    char *p = begin;
    const char16_t *s = text.utf16();
    const char16_t *const end = s + text.size();
    while (s != end) {
        const char16_t c = *s++;
        if (c < 0x80) {
            const quint8 kind = XML_ASCII[c];
            if (kind == 1) {
                *p++ = char(c);
                // After one plain character, a run of further plain characters is likely, so the
                // bulk copy takes over; it advances both `s` and `p`.
                s = CopyPlainXml(s, end, p);
            } else if (kind != 0) {
                const std::string_view reference = XML_REFERENCES[kind];
                std::memcpy(p, reference.data(), reference.size());
                p += reference.size();
            }
        } else if (c < 0x800) {
            // Two-byte UTF-8 for U+0080..U+07FF. Example: U+00E9 gives 0xC0|3 = C3 and 0x80|0x29 =
            // A9.
            p[0] = char(0xC0 | (c >> 6));
            p[1] = char(0x80 | (c & 0x3F));
            p += 2;
        } else if (c < 0xD800 || (c >= 0xE000 && c < 0xFFFE)) {
            // Three-byte UTF-8 for the rest of the BMP outside the surrogate block. Example:
            // U+3042 gives E3 81 82.
            p[0] = char(0xE0 | (c >> 12));
            p[1] = char(0x80 | ((c >> 6) & 0x3F));
            p[2] = char(0x80 | (c & 0x3F));
            p += 3;
        } else if (QChar::isHighSurrogate(c) && s != end && QChar::isLowSurrogate(*s)) {
            // The low surrogate is consumed here, so the loop continues after the pair.
            const char32_t code = QChar::surrogateToUcs4(c, *s++);
            p[0] = char(0xF0 | (code >> 18));
            p[1] = char(0x80 | ((code >> 12) & 0x3F));
            p[2] = char(0x80 | ((code >> 6) & 0x3F));
            p[3] = char(0x80 | (code & 0x3F));
            p += 4;
        }
        // lone surrogates, U+FFFE and U+FFFF are left out
    }
    // Drops the unused part of the worst-case reservation, leaving only the bytes written.
    out.truncate(start + (p - begin));
}

// One text element on its own line: `open` is the indent and the start tag.
void AppendElement(QByteArray &out, QLatin1StringView open, QStringView text, QLatin1StringView close)
{
    out += open;
    AppendXmlText(out, text);
    out += close;
    out += '\n';
}

// Only code units up to U+0020 count as blanks at either end, so a full-width space (U+3000) or a
// no-break space is kept. The result is a view into `text` and lives only as long as it does.
QStringView Trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// Size the item pieces are cut at.
constexpr qsizetype ITEM_PIECE_SIZE = 64 * 1024;

} // namespace

// The templates are parsed once here and reused for every item. FItemTag routes each tag of a
// template to AppendItemTag on this object.
TRssMaker::TRssMaker(const TProject::TRssConfig &rssConfig, const TOrderList *orders, const TProductList *products)
    : TBaseFileMaker(orders, products), FRssConfig(rssConfig)
{
    FTemplates[rfTitle] = PageProducer::TParsedTemplate(FRssConfig.ItemTitle);
    FTemplates[rfLink] = PageProducer::TParsedTemplate(FRssConfig.ItemLink);
    FTemplates[rfDescription] = PageProducer::TParsedTemplate(FRssConfig.ItemDescription);
    FTemplates[rfPubDate] = PageProducer::TParsedTemplate(FRssConfig.ItemPubDate);
    FItemTag = [this](QString &out, TTag tag, const QString &name, const QStringList &params) {
        AppendItemTag(out, tag, name, params);
    };
}

TRssMaker::~TRssMaker() = default;

void TRssMaker::CreateDocument(Sys::TDateTime time)
{
    // Replaces any earlier document, dropping its unwritten items and clearing HeadWritten, so the
    // next write starts with the head again.
    FDocument = TDocument{time, {}};
}

QStringView TRssMaker::Expand(TField field)
{
    // Values are HTML-escaped only while the description is filled. The flag is cleared again
    // before returning, so a direct OnItemTag call is never escaped.
    FEscape = field == rfDescription;
    FExpanded.truncate(0); // keeps the buffer
    FTemplates[field].AppendFilled(FExpanded, FItemTag);
    FEscape = false;
    // The view points into FExpanded, so it is valid only until the next Expand. AddItem writes
    // each field before expanding the next one.
    return Trimmed(FExpanded);
}

void TRssMaker::AddItem(int orderIndex, int productIndex)
{
    if (!FDocument)
        throw EInvalidOperation(QStringLiteral("RSSの文書が作成されていません。"));
    FOrderIndex = orderIndex;
    FProductIndex = productIndex;
    // Makes the first counting tag of this item read its line and look up its product afresh.
    // FHasPubDate is not cleared, so the pubDate cache spans items.
    FLookedUp = false;
    FLineRead = false;
    std::vector<QByteArray> &pieces = FDocument->Items;
    // Example: when the last piece holds 65,600 bytes (at least 65,536), a new piece is started
    // with 73,728 bytes reserved.
    if (pieces.empty() || pieces.back().size() >= ITEM_PIECE_SIZE) {
        pieces.emplace_back();
        pieces.back().reserve(ITEM_PIECE_SIZE + ITEM_PIECE_SIZE / 8);
    }
    QByteArray &out = pieces.back();
    const qsizetype mark = out.size();
    try {
        out += QLatin1StringView("        <item>\n");
        // The title element is written even when its filled text is empty; link, description and
        // pubDate are left out when empty.
        AppendElement(out, QLatin1StringView("            <title>"), Expand(rfTitle), QLatin1StringView("</title>"));
        const auto optional = [&](TField field, QLatin1StringView open, QLatin1StringView close) {
            const QStringView text = Expand(field);
            if (!text.isEmpty())
                AppendElement(out, open, text, close);
        };
        optional(rfLink, QLatin1StringView("            <link>"), QLatin1StringView("</link>"));
        optional(rfDescription, QLatin1StringView("            <description>"), QLatin1StringView("</description>"));
        optional(rfPubDate, QLatin1StringView("            <pubDate>"), QLatin1StringView("</pubDate>"));
        out += QLatin1StringView("        </item>\n");
    } catch (...) {
        // Only this item's bytes are removed; a piece created for it stays in the list, empty.
        out.truncate(mark); // no half item
        throw;
    }
}

QString TRssMaker::OnItemTag(TTag tag, const QString &tagName, const QStringList &params)
{
    // Makes the line be read again for the current indices, but keeps any product lookup already
    // made for this item.
    FLineRead = false;
    QString out;
    AppendItemTag(out, tag, tagName, params);
    return out;
}

void TRssMaker::AppendItemTag(QString &out, TTag tag, const QString &tagName, const QStringList &params)
{
    // ReadTag, from the base class, classifies the tag. A tag that does not count adds nothing and
    // does not trigger the line read.
    const TTagInfo &info = ReadTag(tag, tagName, params);
    if (!info.Counts)
        return;
    const TTagType type = info.Kind;
    if (!FLineRead) {
        const OrderItem::TOrderItem &lineOrder = Order(FOrderIndex);
        const OrderItem::IProductItemList *lines = ProductsOf(lineOrder);
        // Null when the order has no product list or too few lines. Example: FProductIndex 2 on an
        // order with two lines gives null, and every tag of the item then adds nothing.
        FLine = lines == nullptr || FProductIndex >= lines->GetCount() ? nullptr : lines->GetItem(FProductIndex);
        FLineOrder = &lineOrder;
        // The name is copied once, so the product lookup and every ProductName tag of the item use
        // the same text.
        FLineName = FLine != nullptr ? FLine->GetName() : QString();
        FLineRead = true;
    }
    if (FLine == nullptr)
        return;
    const OrderItem::TOrderItem &order = *FLineOrder;
    const OrderItem::IProductItem *line = FLine;
    const QString &name = FLineName;
    if (!FLookedUp) {
        // Looked up once per item by the line's name; FFound tells whether FProduct holds a real
        // product.
        FProduct = FindProduct(name, FFound);
        FLookedUp = true;
    }
    const auto append = [this, &out](const QString &text) {
        if (FEscape)
            AppendEscapedHtml(out, text);
        else
            out += text;
    };

    if (type == TTagType::ProductName) {
        append(name);
    } else if (type == TTagType::ProductUrl) {
        if (FFound)
            append(FProduct.Url);
    } else if (type == TTagType::ProductImage) {
        if (!FFound || FProduct.Image.isEmpty())
            return;
        // The element markup and info.Attr are added as they are; only the image address is
        // escaped, and only inside the description.
        out += QLatin1StringView("<img src=\"");
        append(FProduct.Image);
        out += QLatin1StringView("\" ");
        out += info.Attr;
        out += QLatin1StringView("/>");
    } else if (type == TTagType::Date) {
        // Dates are never HTML-escaped, even in the description.
        out += FormatDate(order.FDate, info.Format);
    } else if (type == TTagType::PubDate) {
        // The lines of an order ask again.
        if (!FHasPubDate || FPubDateTime != order.FDate) {
            FPubDate = InternetDate(order.FDate);
            FPubDateTime = order.FDate;
            FHasPubDate = true;
        }
        out += FPubDate;
    } else if (type == TTagType::Address) {
        append(order.FPref);
    } else if (type == TTagType::Price || type == TTagType::Quantity || type == TTagType::Total) {
        // Price, quantity and total exist only on this kind of line; any other kind of line adds
        // nothing for these tags.
        const auto *rakuten = dynamic_cast<const OrderItem::TRakutenProductItem *>(line);
        if (rakuten == nullptr)
            return;
        if (type == TTagType::Price)
            out += CommaNumber(rakuten->GetPrice());
        else if (type == TTagType::Quantity)
            out += CommaNumber(rakuten->GetQuantity());
        else
            out += CommaNumber(rakuten->GetTotal());
    }
}

// Reads FDocument without a check, so each caller tests it first.
QByteArray TRssMaker::Head() const
{
    QByteArray out;
    out.reserve(512);
    out += QLatin1StringView("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n    <channel>\n");
    // Channel title and link are written even when empty; the channel texts are XML-escaped but
    // are not templates.
    AppendElement(out, QLatin1StringView("        <title>"), FRssConfig.ChannelTitle, QLatin1StringView("</title>"));
    AppendElement(out, QLatin1StringView("        <link>"), FRssConfig.ChannelLink, QLatin1StringView("</link>"));
    if (!FRssConfig.ChannelDescription.isEmpty())
        AppendElement(out, QLatin1StringView("        <description>"), FRssConfig.ChannelDescription,
                      QLatin1StringView("</description>"));
    if (!FRssConfig.ChannelCopyright.isEmpty())
        AppendElement(out, QLatin1StringView("        <copyright>"), FRssConfig.ChannelCopyright,
                      QLatin1StringView("</copyright>"));
    AppendElement(out, QLatin1StringView("        <language>"), u"ja", QLatin1StringView("</language>"));
    AppendElement(out, QLatin1StringView("        <lastBuildDate>"), InternetDate(FDocument->LastBuildDate),
                  QLatin1StringView("</lastBuildDate>"));
    return out;
}

// Closes the channel and rss elements that Head opened.
QByteArray TRssMaker::Tail()
{
    return QByteArrayLiteral("    </channel>\n</rss>\n");
}

QByteArray TRssMaker::ToXml() const
{
    if (!FDocument)
        throw EInvalidOperation(QStringLiteral("RSSの文書が作成されていません。"));
    // After WriteItems the start has already gone out, so it is not repeated; the result then
    // holds only the items added since, plus the closing tags.
    const QByteArray head = FDocument->HeadWritten ? QByteArray() : Head();
    const QByteArray tail = Tail();
    QByteArray bytes;
    // Reserving the exact total means the pieces are appended without any regrowth.
    bytes.reserve(head.size() + PendingSize() + tail.size());
    bytes += head;
    for (const QByteArray &piece : FDocument->Items)
        bytes += piece;
    bytes += tail;
    return bytes;
}

qsizetype TRssMaker::PendingSize() const
{
    qsizetype size = 0;
    if (FDocument) {
        for (const QByteArray &piece : FDocument->Items)
            size += piece.size();
    }
    return size;
}

bool TRssMaker::WriteItems(QIODevice &device)
{
    // A partial write counts as a failure, because the byte count must equal the piece's size.
    return WriteItemsTo([&device](const QByteArray &bytes) { return device.write(bytes) == bytes.size(); });
}

bool TRssMaker::WriteItems(SafeFile::TWriter &file)
{
    return WriteItemsTo([&file](const QByteArray &bytes) { return file.Write(bytes); });
}

bool TRssMaker::WriteItemsTo(const TSink &write)
{
    if (!FDocument)
        throw EInvalidOperation(QStringLiteral("RSSの文書が作成されていません。"));
    // HeadWritten is set only after the start was accepted, so a refused head is offered again
    // next time.
    if (!FDocument->HeadWritten) {
        if (!write(Head()))
            return false;
        FDocument->HeadWritten = true;
    }
    std::vector<QByteArray> &pieces = FDocument->Items;
    // With no items, only the start is written and the result is true.
    if (pieces.empty())
        return true;
    for (const QByteArray &piece : pieces) {
        if (!write(piece))
            return false;
    }
    // The last piece is kept, emptied, for the next items.
    QByteArray last = std::move(pieces.back());
    pieces.clear();
    last.truncate(0);
    pieces.push_back(std::move(last));
    return true;
}

bool TRssMaker::WriteXml(QIODevice &device) const
{
    return WriteXmlTo([&device](const QByteArray &bytes) { return device.write(bytes) == bytes.size(); });
}

bool TRssMaker::WriteXml(SafeFile::TWriter &file) const
{
    return WriteXmlTo([&file](const QByteArray &bytes) { return file.Write(bytes); });
}

// Leaves the document as it is, so calling it again writes the same bytes. It stops at the first
// refused write and never writes the tail after a failure.
bool TRssMaker::WriteXmlTo(const TSink &write) const
{
    if (!FDocument)
        throw EInvalidOperation(QStringLiteral("RSSの文書が作成されていません。"));
    if (!FDocument->HeadWritten && !write(Head()))
        return false;
    for (const QByteArray &piece : FDocument->Items) {
        if (!write(piece))
            return false;
    }
    return write(Tail());
}

// Writes what WriteXml gives, so after a WriteItems call the file lacks the start and the items
// already sent elsewhere.
void TRssMaker::SaveToFile()
{
    const QString &fileName = FRssConfig.FileName;
    if (fileName.isEmpty())
        return;
    const QString folder = QFileInfo(fileName).absolutePath();
    SafeFile::MakeFolder(folder);
    SafeFile::TWriter file(fileName);
    // The chain stops at the first failing step, so Commit runs only after the open and every
    // write succeeded. Each failure raises with the writer's message.
    if (!file.Open() || !WriteXml(file) || !file.Commit())
        throw EFCreateError(file.ErrorString());
}

QString TRssMaker::InternetDate(Sys::TDateTime time)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    time.DecodeDate(year, month, day);
    time.DecodeTime(hour, minute, second, msec);
    // Offsets change only at quarter hours; the local-time lookup is slow, so it is kept.
    thread_local qint64 cachedSlot = std::numeric_limits<qint64>::min();
    thread_local int cachedOffset = 0;
    // The quarter-hour slot that holds `time`; any two times in the same slot share one offset
    // lookup.
    const qint64 slot = static_cast<qint64>(std::floor(time.Value * 96.0));
    if (slot != cachedSlot) {
        // Offset in whole minutes; the seconds of a historical offset are dropped.
        cachedOffset = time.ToQDateTime().offsetFromUtc() / 60;
        cachedSlot = slot;
    }
    const int offsetMinutes = cachedOffset;
    const int absOffset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    const int dayOfWeek = QDate(year, month, day).dayOfWeek(); // 1 Monday .. 7 Sunday
    // Writes exactly two digits, the last two of the value; hours, minutes, seconds and offset
    // parts all fit.
    const auto two = [](QString &out, int value) {
        out += QChar(u'0' + value / 10 % 10);
        out += QChar(u'0' + value % 10);
    };
    QString result;
    result.reserve(32);
    result += QLatin1String(DAY_NAMES[(dayOfWeek + 6) % 7]);
    result += QLatin1String(", ");
    // The day is not zero-padded ("5"), but the year is padded to four digits (987 gives "0987").
    result += QString::number(day);
    result += u' ';
    result += QLatin1String(MONTH_NAMES[(month + 11) % 12]);
    result += u' ';
    result += QString::number(year).rightJustified(4, u'0');
    result += u' ';
    two(result, hour);
    result += u':';
    two(result, minute);
    result += u':';
    two(result, second);
    result += u' ';
    // Example: an offset of +540 minutes gives "+0900"; -330 gives "-0530" (330 / 60 = 5, 330 % 60
    // = 30).
    result += offsetMinutes < 0 ? u'-' : u'+';
    two(result, absOffset / 60);
    two(result, absOffset % 60);
    return result;
}

QString TRssMaker::XmlText(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Most texts hold nothing to strip.
    while (i < n) {
        const char16_t c = text[i].unicode();
        // Units from U+0020 to U+D7FF never need a check. The scan stops at the first control,
        // surrogate or unit above the surrogate block, even one that would be kept.
        if (c >= 0x20 && c < 0xD800)
            ++i;
        else
            break;
    }
    if (i == n)
        return text;
    QString result;
    result.reserve(n);
    result += QStringView(text).left(i);
    while (i < n) {
        const char16_t c = text[i].unicode();
        // A well-formed pair is always kept, as a code point from U+10000 up is valid XML.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            result += QStringView(text).mid(i, 2);
            i += 2;
            continue;
        }
        // Lone surrogates, the C0 controls other than tab, LF and CR, and U+FFFE and U+FFFF are
        // dropped. Example: "a", U+0001, "b" becomes "ab", while a tab is kept.
        if (IsXmlChar(c) && !QChar::isSurrogate(c))
            result += QChar(c);
        ++i;
    }
    return result;
}
