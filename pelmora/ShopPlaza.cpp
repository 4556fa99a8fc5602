/*
 * Reads an RSS/RDF feed from bytes into a channel and its items. Loading finds the declared
 * encoding and decodes bytes the XML reader can't handle itself. It refuses deep nesting in a
 * streaming pass, then builds a DOM and picks out the channel and item children. TRdfPage renders
 * a header, one body per item and a footer from PageProducer templates and saves them encoded.
 * Every text field is escaped, and only http(s) links pass. The rest stores page settings and the
 * daily upload mark through the shared query and decides when the timer upload is due.
 */
#include "pelmora/ShopPlaza.h"

#include "pelmora/ModelShop.h"
#include "shared/CodePage.h"
#include "shared/Codec.h"
#include "shared/Exceptions.h"
#include "shared/SafeFile.h"
#include "shared/TextConversion.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>

namespace Model {

// ---------------------------------------------------------------------------------------------
// Feeds

namespace {

// The encoding named by the XML declaration at the start of the bytes; "" without one.
QString DeclaredEncoding(const QByteArray &Bytes)
{
    // Only the first 256 bytes are read, as Latin-1, which maps each byte to one character, so an
    // ASCII declaration reads the same in any single-byte encoding. For encoding="Shift_JIS" the
    // capture is "Shift_JIS". Bytes of a BOM before "<" stop the match and give "".
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*?encoding\\s*=\\s*[\"']([A-Za-z0-9._\\-]+)[\"']"));
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(Bytes.left(256)));
    return match.hasMatch() ? match.captured(1) : QString();
}

// Encodings the XML reader decodes itself.
bool ReaderDecodes(const QString &Encoding)
{
    // An empty name counts as decodable, since without a declaration XML defaults to UTF-8.
    const QString upper = Encoding.toUpper();
    return upper.isEmpty() || upper == u"UTF-8" || upper == u"UTF8" || upper.startsWith(u"UTF-16") ||
           upper.startsWith(u"UTF-32") || upper == u"ISO-8859-1" || upper == u"LATIN1" || upper == u"US-ASCII";
}

// The element's whole text content, the text of nested elements included.
QString ChildText(const QDomNode &Node)
{
    return Node.toElement().text();
}

// Refuses a feed whose elements nest deeper than MaxFeedDepth before the document is built; a feed
// that is not well-formed is left to the document's own error.
void CheckNesting(QXmlStreamReader &Reader)
{
    // Prefixes need no declared namespace here, since the pass only counts element starts and
    // ends.
    Reader.setNamespaceProcessing(false);
    int depth = 0;
    // A reader error makes atEnd true without throwing, which leaves malformed input for
    // setContent to report with its position.
    while (!Reader.atEnd()) {
        const QXmlStreamReader::TokenType token = Reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The root counts as depth 1, so rdf:RDF, channel and title make depth 3.
            if (++depth > MaxFeedDepth)
                throw EConvertError(
                    QStringLiteral("フィードの要素の入れ子が深すぎます。(上限 %1 段)").arg(MaxFeedDepth));
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
}

// Reads the channel's known children; unknown names are skipped, and a repeated name keeps its
// last value.
TRdf::TChannel LoadChannel(const QDomNode &Element)
{
    TRdf::TChannel channel;
    for (QDomNode child = Element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        // Names are lowercased with their prefix kept, so dc:date matches only under the literal
        // prefix "dc", whatever namespace it is bound to.
        const QString name = child.nodeName().toLower();
        if (name == u"title")
            channel.Title = ChildText(child);
        else if (name == u"link")
            channel.Link = ChildText(child);
        else if (name == u"description")
            channel.Description = ChildText(child);
        else if (name == u"dc:language")
            channel.Language = ChildText(child);
        else if (name == u"dc:creator")
            channel.Creator = ChildText(child);
        else if (name == u"dc:rights")
            channel.Rights = ChildText(child);
        else if (name == u"dc:date")
            channel.Date = ParseInternetDate(ChildText(child));
    }
    return channel;
}

// Same rules as LoadChannel, for the fields an item has.
TRdf::TItem LoadItem(const QDomNode &Element)
{
    TRdf::TItem item;
    for (QDomNode child = Element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        const QString name = child.nodeName().toLower();
        if (name == u"title")
            item.Title = ChildText(child);
        else if (name == u"link")
            item.Link = ChildText(child);
        else if (name == u"description")
            item.Description = ChildText(child);
        else if (name == u"dc:creator")
            item.Creator = ChildText(child);
        else if (name == u"dc:date")
            item.Date = ParseInternetDate(ChildText(child));
    }
    return item;
}

} // namespace

TRdf TRdf::LoadFromBytes(const QByteArray &Bytes)
{
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    bool ok = false;
    const QString encoding = DeclaredEncoding(Bytes);
    // A BOM, or a declared encoding the reader handles, lets Qt decode the raw bytes itself.
    if (StringUtility::TUtility::CheckFileBom(Bytes) != 0 || ReaderDecodes(encoding)) {
        // The nesting pass uses its own reader before setContent, so an over-deep feed throws
        // before any DOM is built.
        QXmlStreamReader reader(Bytes);
        CheckNesting(reader);
        ok = document.setContent(Bytes, false, &error, &line, &column);
    } else {
        // Other names are mapped to a code page through the shared table; an unknown or
        // unsupported one is refused with the name in the message.
        const quint16 codePage = StringUtility::TCodePage::GetInstance().GetCodePage(encoding);
        if (codePage == Codec::UnknownCodePage || !Codec::IsSupported(codePage))
            throw EConvertError(QStringLiteral("XMLの文字コード %1 は読み込めません。").arg(encoding));
        QString text = StringUtility::TUtility::ToUnicode(Bytes, codePage);
        // The text is decoded now: the declaration must not name the old encoding any more.
        static const QRegularExpression declaration(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
        text.remove(declaration);
        QXmlStreamReader reader(text);
        CheckNesting(reader);
        ok = document.setContent(text, false, &error, &line, &column);
    }
    // The line and column come from setContent and point into the bytes or into the decoded text,
    // whichever was parsed.
    if (!ok)
        throw EConvertError(QStringLiteral("XMLを解析できません。(%1行%2桁) %3").arg(line).arg(column).arg(error));
    return LoadXMLDocument(document);
}

TRdf TRdf::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("ファイル %1 を開けません。%2").arg(FileName, file.errorString()));
    return LoadFromBytes(file.readAll());
}

TRdf TRdf::LoadXMLDocument(const QDomDocument &Document)
{
    TRdf rdf;
    const QDomElement root = Document.documentElement();
    // Only direct children of the root named exactly channel and item are read, the layout where
    // items sit beside the channel; a repeated channel keeps the last one.
    for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        if (child.nodeName() == u"channel")
            rdf.Channel = LoadChannel(child);
        else if (child.nodeName() == u"item")
            rdf.Item.append(LoadItem(child));
    }
    return rdf;
}

// Tries the ISO form first, then the mail style; text matching neither gives the zero date.
Sys::TDateTime ParseInternetDate(const QString &Text)
{
    static const QRegularExpression iso(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[Tt ](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?)?"));
    // An optional weekday, a day, a month name of which only the first three letters count, and a
    // 2- or 4-digit year, with an optional time. Text after the match, such as a zone, is ignored
    // in both forms.
    static const QRegularExpression rfc(
        QStringLiteral("^\\s*(?:[A-Za-z]{3,},?\\s*)?(\\d{1,2})[\\s\\-]+([A-Za-z]{3})[A-Za-z]*[\\s\\-]+(\\d{2,4})"
                       "(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?"));
    static const QStringList months = {QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"),
                                       QStringLiteral("APR"), QStringLiteral("MAY"), QStringLiteral("JUN"),
                                       QStringLiteral("JUL"), QStringLiteral("AUG"), QStringLiteral("SEP"),
                                       QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    QRegularExpressionMatch match = iso.match(Text);
    if (match.hasMatch()) {
        year = match.captured(1).toInt();
        month = match.captured(2).toInt();
        day = match.captured(3).toInt();
        hour = match.captured(4).toInt();
        minute = match.captured(5).toInt();
        second = match.captured(6).toInt();
        const QString fraction = match.captured(7);
        if (!fraction.isEmpty())
            msec = (fraction + QStringLiteral("00")).left(3).toInt();
    } else {
        match = rfc.match(Text);
        if (!match.hasMatch())
            return Sys::TDateTime();
        day = match.captured(1).toInt();
        // An unknown month name gives indexOf -1, so month 0, which the validity check refuses.
        month = static_cast<int>(months.indexOf(match.captured(2).toUpper())) + 1;
        year = match.captured(3).toInt();
        // Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950.
        if (match.captured(3).size() == 2)
            year += year < 50 ? 2000 : 1900;
        hour = match.captured(4).toInt();
        minute = match.captured(5).toInt();
        second = match.captured(6).toInt();
    }
    // Impossible values such as hour 25 or February 30 give the zero date instead of throwing, and
    // FormatDate then prints nothing.
    if (!Sys::TDateTime::IsValidDateTime(year, month, day, hour, minute, second, msec))
        return Sys::TDateTime();
    return Sys::TDateTime::EncodeDateTime(year, month, day, hour, minute, second, msec);
}

QString HtmlEscape(const QString &Text)
{
    // toHtmlEscaped covers &, <, > and the double quote; the single quote is added so a value
    // can't end a single-quoted attribute either.
    return Text.toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"));
}

QString SafeLink(const QString &Url)
{
    // Only http and https, in any letter case after trimming, come back, escaped. Any other scheme
    // or a relative link gives an empty string.
    const QString url = Url.trimmed();
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return HtmlEscape(url);
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Page maker

namespace {

QString TrimRightBlanksAndBreaks(QString Text)
{
    qsizetype end = Text.size();
    // Only spaces, tabs and line breaks are cut from the end, so the CRLF that SavePageToFile adds
    // is the only break after each part.
    while (end > 0 &&
           (Text[end - 1] == u' ' || Text[end - 1] == u'\t' || Text[end - 1] == u'\r' || Text[end - 1] == u'\n'))
        --end;
    Text.truncate(end);
    return Text;
}

// A feed without the date (the zero date) shows none.
QString FormatDate(Sys::TDateTime Date, const QStringList &TagParams)
{
    // The zero date is what ParseInternetDate returns for a missing or unreadable date.
    if (Date == Sys::TDateTime())
        return QString();
    // A FORMAT parameter on the tag overrides the default, as the default body template's ITEMDATE
    // does.
    QString format = PageProducer::ParamValue(TagParams, QStringLiteral("FORMAT"));
    if (format.isEmpty())
        format = QStringLiteral("yyyy/mm/dd hh:nn:ss");
    return Date.Format(format);
}

} // namespace

TRdfPage::TRdfPage(int Encoding) : FEncoding(Encoding) {}

QString TRdfPage::OnChannelTag(PageProducer::TTag Tag, const QString &TagString, const QStringList &TagParams) const
{
    // Tag names are compared in upper case, so case doesn't matter; other tag kinds and unknown
    // names render empty.
    if (Tag != PageProducer::TTag::tgCustom)
        return QString();
    const QString name = TagString.toUpper();
    // The name of the encoding the file is written in, so a meta charset matches the saved bytes.
    if (name == u"ENCODING")
        return GetEncodingName(FEncoding);
    if (name == u"CHANNELTITLE")
        return HtmlEscape(FChannel.Title);
    if (name == u"CHANNELLINK")
        return SafeLink(FChannel.Link);
    if (name == u"CHANNELDESCRIPTION")
        return HtmlEscape(FChannel.Description);
    if (name == u"CHANNELLANGUAGE")
        return HtmlEscape(FChannel.Language);
    if (name == u"CHANNELCREATOR")
        return HtmlEscape(FChannel.Creator);
    if (name == u"CHANNELRIGHTS")
        return HtmlEscape(FChannel.Rights);
    if (name == u"CHANNELDATE")
        return FormatDate(FChannel.Date, TagParams);
    return QString();
}

QString TRdfPage::OnItemTag(PageProducer::TTag Tag, const QString &TagString, const QStringList &TagParams) const
{
    if (Tag != PageProducer::TTag::tgCustom)
        return QString();
    const QString name = TagString.toUpper();
    if (name == u"ENCODING")
        return GetEncodingName(FEncoding);
    if (name == u"ITEMTITLE")
        return HtmlEscape(FItem.Title);
    if (name == u"ITEMLINK")
        return SafeLink(FItem.Link);
    if (name == u"ITEMDESCRIPTION")
        return HtmlEscape(FItem.Description);
    if (name == u"ITEMCREATOR")
        return HtmlEscape(FItem.Creator);
    if (name == u"ITEMDATE")
        return FormatDate(FItem.Date, TagParams);
    return QString();
}

QString TRdfPage::MakeHeader(const QString &Template, const TRdf::TChannel &Channel)
{
    // The channel is kept in a field because the producer's callback reads it through
    // OnChannelTag; the footer is rendered by this method too.
    FChannel = Channel;
    return TrimRightBlanksAndBreaks(PageProducer::TPageProducer::Produce(
        Template, [this](PageProducer::TTag tag, const QString &name, const QStringList &params) {
            return OnChannelTag(tag, name, params);
        }));
}

QString TRdfPage::MakeBody(const QString &Template, const TRdf::TItem &Item)
{
    FItem = Item;
    return TrimRightBlanksAndBreaks(PageProducer::TPageProducer::Produce(
        Template, [this](PageProducer::TTag tag, const QString &name, const QStringList &params) {
            return OnItemTag(tag, name, params);
        }));
}

void TRdfPage::SavePageToFile(const QString &FileName, const TRdf &Rdf, const QString &Header, const QString &Body,
                              const QString &Footer, int Encoding)
{
    const TTextEncoding encoding = GetEncoding(Encoding);

    TRdfPage maker(Encoding);
    const QString crlf = QStringLiteral("\r\n");
    // Each part ends with CRLF: a feed of two items gives the header, two bodies and the footer,
    // each followed by one CRLF.
    QString text = maker.MakeHeader(Header, Rdf.Channel) + crlf;
    for (const TRdf::TItem &item : Rdf.Item)
        text += maker.MakeBody(Body, item) + crlf;
    text += maker.MakeHeader(Footer, Rdf.Channel) + crlf;

    // GetPreamble's bytes go before the encoded text, and the file is written in one save.
    SafeFile::Save(FileName, encoding.GetPreamble() + encoding.GetBytes(text));
}

// ---------------------------------------------------------------------------------------------
// Settings

QString DEFAULT_SHOP_PLAZA_HEADER()
{
    // The header leaves a <ul> open that the footer closes; the body makes one list item per feed
    // item.
    return QStringLiteral(
        "<!DOCTYPE html>\r\n<html lang=\"ja\" xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n"
        "<meta charset=\"<#ENCODING>\" />\r\n<title><#CHANNELTITLE></title>\r\n</head>\r\n<body>\r\n<ul>");
}

QString DEFAULT_SHOP_PLAZA_BODY()
{
    return QStringLiteral("<li><a href=\"<#ITEMLINK>\" target=\"_blank\">[<#ITEMDATE FORMAT=\"yyyy年mm月dd日\">]"
                          "<#ITEMTITLE></a></li>");
}

QString DEFAULT_SHOP_PLAZA_FOOTER()
{
    return QStringLiteral("</ul>\r\n</body>\r\n</html>");
}

// Id and ShopId -1 mark an unsaved setting, which SaveShopPlaza inserts. LAST_UPLOAD() is the mark
// that GetShopPlazaLastUploadText shows as empty.
TShopPlaza TShopPlaza::Default()
{
    TShopPlaza plaza;
    plaza.FId = -1;
    plaza.ShopId = -1;
    plaza.Encoding = 0;
    plaza.TemplateHeader = DEFAULT_SHOP_PLAZA_HEADER();
    plaza.TemplateBody = DEFAULT_SHOP_PLAZA_BODY();
    plaza.TemplateFooter = DEFAULT_SHOP_PLAZA_FOOTER();
    plaza.Dir = QStringLiteral("/plaza");
    plaza.FileName = QStringLiteral("index.html");
    plaza.LastUpload = LAST_UPLOAD();
    return plaza;
}

bool IsValidShopPlaza(const TShopPlaza &ShopPlaza)
{
    // Checks the same two conditions GetShopPlazaErrorMessage words: an encoding index in [0,
    // ENCODING_COUNT) and a non-empty file name.
    return ShopPlaza.Encoding >= 0 && ShopPlaza.Encoding < ENCODING_COUNT && !ShopPlaza.FileName.isEmpty();
}

QString GetShopPlazaErrorMessage(const TShopPlaza &ShopPlaza)
{
    QStringList lines;
    if (ShopPlaza.Encoding < 0 || ShopPlaza.Encoding >= ENCODING_COUNT)
        lines.append(QStringLiteral("エンコーディングが不正な値です。"));
    if (ShopPlaza.FileName.isEmpty())
        lines.append(QStringLiteral("ファイル名が入力されていません。"));
    // Both lines are joined by CRLF; the result is empty for a valid setting.
    return lines.join(QStringLiteral("\r\n"));
}

QString GetShopPlazaLastUploadText(const TShopPlaza &ShopPlaza)
{
    // Only date parts are compared, so any time on the mark's day also shows as never uploaded.
    if (ShopPlaza.LastUpload.DatePart() == TShopPlaza::LAST_UPLOAD().DatePart())
        return QString();
    return ShopPlaza.LastUpload.Format(QStringLiteral("yyyy/mm/dd hh:nn"));
}

bool IsSafeRemoteFileName(const QString &Name)
{
    // A name with a slash, a backslash, NUL or a line break, or equal to "." or "..", could name
    // another folder or break the command, so it is refused; everything else passes.
    if (Name.isEmpty() || Name == u"." || Name == u"..")
        return false;
    for (const QChar c : Name) {
        if (c == u'/' || c == u'\\' || c == QChar(0) || c == u'\r' || c == u'\n')
            return false;
    }
    return true;
}

TShopPlazaDynArray GetShopPlazas(Db::TQuery &Query)
{
    TQueryCloser closer(Query);
    // The inner join drops a setting whose shop row is missing; the order by shop id, then setting
    // id, fixes the page numbers in a run.
    Query.SetSQL(QStringLiteral("select SHOP_PLAZAS.*, SHOPS.NAME as SHOP_NAME from SHOP_PLAZAS inner join SHOPS on "
                                "SHOP_PLAZAS.SHOP_ID=SHOPS.ID order by SHOPS.ID, SHOP_PLAZAS.ID"));
    Query.Open();
    TShopPlazaDynArray result;
    for (; !Query.Eof(); Query.Next()) {
        TShopPlaza plaza;
        plaza.FId = Query.AsInteger(QStringLiteral("ID"));
        plaza.FShopName = Query.AsString(QStringLiteral("SHOP_NAME"));
        plaza.ShopId = Query.AsInteger(QStringLiteral("SHOP_ID"));
        plaza.TemplateHeader = Query.AsString(QStringLiteral("TEMPLATE_HEADER"));
        plaza.TemplateBody = Query.AsString(QStringLiteral("TEMPLATE_BODY"));
        plaza.TemplateFooter = Query.AsString(QStringLiteral("TEMPLATE_FOOTER"));
        plaza.Encoding = Query.AsInteger(QStringLiteral("ENCODING"));
        plaza.Dir = Query.AsString(QStringLiteral("DIR"));
        plaza.FileName = Query.AsString(QStringLiteral("FILENAME"));
        plaza.LastUpload = Query.AsDateTime(QStringLiteral("LASTUPLOAD"));
        result.append(plaza);
    }
    return result;
}

int SaveShopPlaza(Db::TQuery &Query, TShopPlaza &ShopPlaza)
{
    TQueryCloser closer(Query);
    // FId -1 inserts with the sequence's next value and returns the new ID; any other id updates
    // that row.
    if (ShopPlaza.FId == -1) {
        Query.SetSQL(QStringLiteral(
            "insert into SHOP_PLAZAS(ID, SHOP_ID, TEMPLATE_HEADER, TEMPLATE_BODY, TEMPLATE_FOOTER, ENCODING, DIR, "
            "FILENAME, LASTUPLOAD) values (next value for SEQ_SHOP_PLAZAS, :SHOP_ID, :TEMPLATE_HEADER, "
            ":TEMPLATE_BODY, :TEMPLATE_FOOTER, :ENCODING, :DIR, :FILENAME, :LASTUPLOAD) returning ID"));
    } else {
        Query.SetSQL(QStringLiteral(
            "update SHOP_PLAZAS set SHOP_ID=:SHOP_ID, TEMPLATE_HEADER=:TEMPLATE_HEADER, TEMPLATE_BODY=:TEMPLATE_BODY, "
            "TEMPLATE_FOOTER=:TEMPLATE_FOOTER, ENCODING=:ENCODING, DIR=:DIR, FILENAME=:FILENAME, "
            "LASTUPLOAD=:LASTUPLOAD where ID=:ID"));
        Query.SetParam(QStringLiteral("ID"), ShopPlaza.FId);
    }
    Query.SetParam(QStringLiteral("SHOP_ID"), ShopPlaza.ShopId);
    Query.SetParam(QStringLiteral("TEMPLATE_HEADER"), ShopPlaza.TemplateHeader);
    Query.SetParam(QStringLiteral("TEMPLATE_BODY"), ShopPlaza.TemplateBody);
    Query.SetParam(QStringLiteral("TEMPLATE_FOOTER"), ShopPlaza.TemplateFooter);
    Query.SetParam(QStringLiteral("ENCODING"), ShopPlaza.Encoding);
    Query.SetParam(QStringLiteral("DIR"), ShopPlaza.Dir);
    Query.SetParam(QStringLiteral("FILENAME"), ShopPlaza.FileName);
    Query.SetParam(QStringLiteral("LASTUPLOAD"), ShopPlaza.LastUpload);
    // The id is written back, so a second save of the same setting updates instead of inserting.
    ShopPlaza.FId = ExecSaveStatement(Query, ShopPlaza.FId);
    return ShopPlaza.FId;
}

void DeleteShopPlaza(Db::TQuery &Query, int Id)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("delete from SHOP_PLAZAS where ID=:ID"));
    Query.SetParam(QStringLiteral("ID"), Id);
    Query.ExecSQL();
}

void WriteShopPlazaLastUpload(Db::TQuery &Query, int Id, Sys::TDateTime Time)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("update SHOP_PLAZAS set LASTUPLOAD=:LASTUPLOAD where ID=:ID"));
    Query.SetParam(QStringLiteral("LASTUPLOAD"), Time);
    Query.SetParam(QStringLiteral("ID"), Id);
    Query.ExecSQL();
}

Sys::TDateTime ReadRakutenShopPlazaLastUpload(Db::TQuery &Query)
{
    TQueryCloser closer(Query);
    // Only the first SYSTEM row is read; no row gives the zero date.
    Query.SetSQL(QStringLiteral("select RAKUTEN_SHOPPLAZA_LASTUPLOAD from \"SYSTEM\" rows 1"));
    Query.Open();
    return Query.Eof() ? Sys::TDateTime() : Query.AsDateTime(QStringLiteral("RAKUTEN_SHOPPLAZA_LASTUPLOAD"));
}

void WriteRakutenShopPlazaLastUpload(Db::TQuery &Query, Sys::TDateTime Time)
{
    TQueryCloser closer(Query);
    Query.SetSQL(QStringLiteral("update \"SYSTEM\" set RAKUTEN_SHOPPLAZA_LASTUPLOAD=:RAKUTEN_SHOPPLAZA_LASTUPLOAD"));
    Query.SetParam(QStringLiteral("RAKUTEN_SHOPPLAZA_LASTUPLOAD"), Time);
    Query.ExecSQL();
}

bool IsShopPlazaUploadDue(Db::TQuery &Query, int Hour, Sys::TDateTime Now)
{
    // Hours outside 0 to 23 never fire, and before Hour today nothing is due.
    if (Hour < 0 || Hour > 23 || Now.Hour() < Hour)
        return false;
    const Sys::TDateTime last = ReadRakutenShopPlazaLastUpload(Query);
    // Value counts days with the time as a fraction, so Hour 9 gives today's date plus 0.375,
    // which is today at 09:00.
    const Sys::TDateTime mark(Now.DatePart().Value + Sys::TDateTime::EncodeTime(Hour, 0, 0, 0).Value);
    // The gap is rounded to whole milliseconds before comparing. A last upload yesterday gives
    // about 86,400,000, so the run is due. A mark written at or after 09:00 today gives 0 or less,
    // so the run is not due until tomorrow.
    return std::llround((mark.Value - last.Value) * 86400000.0) >= 1;
}

QString GetShopPlazaHourErrorMessage(int Hour)
{
    // The same 0 to 23 range that IsShopPlazaUploadDue accepts.
    if (Hour >= 0 && Hour <= 23)
        return QString();
    return QStringLiteral("店長の部屋ページ設定の実行時間は0\uFF5E23の数値を入力してください。");
}

} // namespace Model
