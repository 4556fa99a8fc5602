#include "quillane/project/RssMaker.h"

#include "shared/Exceptions.h"
#include "shared/SysUtils.h"

#include <QBuffer>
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
    QString type;
    if (!TagType(tag, tagName, params, type))
        return QString();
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
               PageProducer::ParamValue(params, QStringLiteral("attr")) + QStringLiteral("/>");
    }
    if (type == u"DATE")
        return order.FDate.Format(DateFormat(params));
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

void TRssMaker::WriteTo(QIODevice &device) const
{
    if (!FDocument)
        throw EInvalidOperation(QStringLiteral("RSSの文書が作成されていません。"));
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
    for (const TItem &item : FDocument->Items) {
        xml.writeStartElement(QStringLiteral("item"));
        TextElement(xml, QStringLiteral("title"), item.Title);
        if (!item.Link.isEmpty())
            TextElement(xml, QStringLiteral("link"), item.Link);
        if (!item.Description.isEmpty())
            TextElement(xml, QStringLiteral("description"), item.Description);
        if (!item.PubDate.isEmpty())
            TextElement(xml, QStringLiteral("pubDate"), item.PubDate);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError())
        throw EFCreateError(QStringLiteral("RSSファイルを書き込めません。%1").arg(device.errorString()));
}

QByteArray TRssMaker::ToXml() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteTo(buffer);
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
    WriteTo(file);
    if (!file.commit())
        throw EFCreateError(QStringLiteral("ファイル %1 に書き込めません。%2").arg(fileName, file.errorString()));
}

QString TRssMaker::InternetDate(Sys::TDateTime time)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    time.DecodeDate(year, month, day);
    time.DecodeTime(hour, minute, second, msec);
    const QDateTime local = time.ToQDateTime();
    const int offsetMinutes = local.offsetFromUtc() / 60;
    const int absOffset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    const int dayOfWeek = QDate(year, month, day).dayOfWeek(); // 1 Monday .. 7 Sunday
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(DAY_NAMES[dayOfWeek - 1]))
        .arg(day)
        .arg(QLatin1String(MONTH_NAMES[month - 1]))
        .arg(year, 4, 10, QChar(u'0'))
        .arg(hour, 2, 10, QChar(u'0'))
        .arg(minute, 2, 10, QChar(u'0'))
        .arg(second, 2, 10, QChar(u'0'))
        .arg(offsetMinutes < 0 ? QChar(u'-') : QChar(u'+'))
        .arg(absOffset / 60, 2, 10, QChar(u'0'))
        .arg(absOffset % 60, 2, 10, QChar(u'0'));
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
