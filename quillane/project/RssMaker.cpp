#include "quillane/project/RssMaker.h"

#include "shared/Exceptions.h"
#include "shared/SysUtils.h"


#include <cmath>
#include <limits>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

using PageProducer::TTag;

namespace {

const char *const DAY_NAMES[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const MONTH_NAMES[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// A write-only device that appends to a byte array: the XML writer writes many small pieces,
// which a QBuffer handles slowly.
class TAppendDevice final : public QIODevice
{
public:
    explicit TAppendDevice(QByteArray &out) : FOut(out) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        FOut.append(data, size);
        return size;
    }

private:
    QByteArray &FOut;
};

void TextElement(QXmlStreamWriter &xml, const QString &name, const QString &text)
{
    xml.writeTextElement(name, TRssMaker::XmlText(text));
}

} // namespace

TRssMaker::TRssMaker(const TProject::TRssConfig &rssConfig, const TOrderList *orders, const TProductList *products)
    : TBaseFileMaker(orders, products), FRssConfig(rssConfig)
{
    FTemplates[rfTitle] = PageProducer::TParsedTemplate(FRssConfig.ItemTitle);
    FTemplates[rfLink] = PageProducer::TParsedTemplate(FRssConfig.ItemLink);
    FTemplates[rfDescription] = PageProducer::TParsedTemplate(FRssConfig.ItemDescription);
    FTemplates[rfPubDate] = PageProducer::TParsedTemplate(FRssConfig.ItemPubDate);
}

TRssMaker::~TRssMaker() = default;

void TRssMaker::CreateDocument(Sys::TDateTime time)
{
    FDocument = TDocument{time, {}};
}

QString TRssMaker::Expand(TField field)
{
    FEscape = field == rfDescription;
    const QString text = FTemplates[field].Content([this](TTag tag, const QString &name, const QStringList &params) {
        return OnItemTag(tag, name, params);
    });
    FEscape = false;
    return Sys::Trim(text);
}

void TRssMaker::AddItem(int orderIndex, int productIndex)
{
    if (!FDocument)
        throw EInvalidOperation(QStringLiteral("RSSの文書が作成されていません。"));
    FOrderIndex = orderIndex;
    FProductIndex = productIndex;
    FLookedUp = false;
    TItem item;
    item.Title = Expand(rfTitle);
    item.Link = Expand(rfLink);
    item.Description = Expand(rfDescription);
    item.PubDate = Expand(rfPubDate);
    FDocument->Items.push_back(std::move(item));
}

QString TRssMaker::OnItemTag(TTag tag, const QString &tagName, const QStringList &params)
{
    const TTagInfo &info = ReadTag(tag, tagName, params);
    if (!info.Counts)
        return QString();
    const QString &type = info.Type;
    const OrderItem::TOrderItem &order = Order(FOrderIndex);
    const OrderItem::IProductItemList *lines = ProductsOf(order);
    if (lines == nullptr || FProductIndex >= lines->GetCount())
        return QString();
    const OrderItem::IProductItem *line = lines->GetItem(FProductIndex);
    const QString name = line->GetName();
    if (!FLookedUp) {
        FProduct = FindProduct(name, FFound);
        FLookedUp = true;
    }
    const auto escaped = [this](const QString &text) { return FEscape ? EscapeHtml(text) : text; };

    if (type == u"PRODUCT_NAME")
        return escaped(name);
    if (type == u"PRODUCT_URL")
        return FFound ? escaped(FProduct.Url) : QString();
    if (type == u"PRODUCT_IMAGE") {
        if (!FFound || FProduct.Image.isEmpty())
            return QString();
        return QStringLiteral("<img src=\"") + escaped(FProduct.Image) + QStringLiteral("\" ") +
               info.Attr + QStringLiteral("/>");
    }
    if (type == u"DATE")
        return FormatDate(order.FDate, info.Format);
    if (type == u"PUB_DATE")
        return InternetDate(order.FDate);
    if (type == u"ADDRESS")
        return escaped(order.FPref);
    if (type == u"PRUDUCT_PRICE" || type == u"PRUDUCT_AMOUNT" || type == u"PRUDUCT_TOTAL") {
        const auto *rakuten = dynamic_cast<const OrderItem::TRakutenProductItem *>(line);
        if (rakuten == nullptr)
            return QString();
        if (type == u"PRUDUCT_PRICE")
            return CommaNumber(rakuten->GetPrice());
        if (type == u"PRUDUCT_AMOUNT")
            return CommaNumber(rakuten->GetQuantity());
        return CommaNumber(rakuten->GetTotal());
    }
    return QString();
}

QByteArray TRssMaker::ToXml() const
{
    if (!FDocument)
        throw EInvalidOperation(QStringLiteral("RSSの文書が作成されていません。"));
    QByteArray bytes;
    bytes.reserve(1024 + qsizetype(FDocument->Items.size()) * 640);
    TAppendDevice device(bytes);
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("rss"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("channel"));
    TextElement(xml, QStringLiteral("title"), FRssConfig.ChannelTitle);
    TextElement(xml, QStringLiteral("link"), FRssConfig.ChannelLink);
    if (!FRssConfig.ChannelDescription.isEmpty())
        TextElement(xml, QStringLiteral("description"), FRssConfig.ChannelDescription);
    if (!FRssConfig.ChannelCopyright.isEmpty())
        TextElement(xml, QStringLiteral("copyright"), FRssConfig.ChannelCopyright);
    TextElement(xml, QStringLiteral("language"), QStringLiteral("ja"));
    TextElement(xml, QStringLiteral("lastBuildDate"), InternetDate(FDocument->LastBuildDate));
    const QString item = QStringLiteral("item");
    const QString title = QStringLiteral("title");
    const QString link = QStringLiteral("link");
    const QString description = QStringLiteral("description");
    const QString pubDate = QStringLiteral("pubDate");
    for (const TItem &entry : FDocument->Items) {
        xml.writeStartElement(item);
        TextElement(xml, title, entry.Title);
        if (!entry.Link.isEmpty())
            TextElement(xml, link, entry.Link);
        if (!entry.Description.isEmpty())
            TextElement(xml, description, entry.Description);
        if (!entry.PubDate.isEmpty())
            TextElement(xml, pubDate, entry.PubDate);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError())
        throw EFCreateError(QStringLiteral("RSSファイルを書き込めません。"));
    return bytes;
}

void TRssMaker::SaveToFile()
{
    const QString &fileName = FRssConfig.FileName;
    if (fileName.isEmpty())
        return;
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw EFCreateError(QStringLiteral("フォルダ %1 を作成できません。").arg(folder));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("ファイル %1 を作成できません。%2").arg(fileName, file.errorString()));
    const QByteArray bytes = ToXml();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EFCreateError(QStringLiteral("ファイル %1 に書き込めません。%2").arg(fileName, file.errorString()));
}

QString TRssMaker::InternetDate(Sys::TDateTime time)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    time.DecodeDate(year, month, day);
    time.DecodeTime(hour, minute, second, msec);
    // Offsets change only at quarter hours; the local-time lookup is slow, so it is kept.
    thread_local qint64 cachedSlot = std::numeric_limits<qint64>::min();
    thread_local int cachedOffset = 0;
    const qint64 slot = static_cast<qint64>(std::floor(time.Value * 96.0));
    if (slot != cachedSlot) {
        cachedOffset = time.ToQDateTime().offsetFromUtc() / 60;
        cachedSlot = slot;
    }
    const int offsetMinutes = cachedOffset;
    const int absOffset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    const int dayOfWeek = QDate(year, month, day).dayOfWeek(); // 1 Monday .. 7 Sunday
    const auto two = [](QString &out, int value) {
        out += QChar(u'0' + value / 10 % 10);
        out += QChar(u'0' + value % 10);
    };
    QString result;
    result.reserve(32);
    result += QLatin1String(DAY_NAMES[(dayOfWeek + 6) % 7]);
    result += QLatin1String(", ");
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
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            result += QStringView(text).mid(i, 2);
            i += 2;
            continue;
        }
        if (IsXmlChar(c) && !QChar::isSurrogate(c))
            result += QChar(c);
        ++i;
    }
    return result;
}
