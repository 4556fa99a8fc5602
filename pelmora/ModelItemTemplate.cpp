/*
 * Item templates are HTML with <#p …> field tags. The parser walks a template through the page
 * producer and collects one tag per distinct field name: its VALUE becomes the default, and its
 * other parameters become attributes with upper-cased keys. SetValue turns those tags into
 * "name=value" lines, and the HTML maker fills each field tag from such lines by its NAME
 * parameter. SetTemplate keeps FTemplate and FTags in step. ToString and FromString carry
 * everything through nested comma text, while the repository stores only the id, name and template
 * text.
 */
#include "pelmora/ModelItemTemplate.h"

#include "pelmora/ModelShop.h"
#include "shared/CommaText.h"
#include "shared/Exceptions.h"
#include "shared/PageProducer.h"
#include "shared/SysUtils.h"

namespace Model {

QString DEFAULT_ITEM_TEMPLATE()
{
    return QStringLiteral("<a href=\"<#p name=リンク先URL>\" target=\"<#p name=リンク先TARGET value=_blank "
                          "EditStyle=PickList PickList=\"_blank,_top\">\" title=\"<#p name=タイトル>\"><img "
                          "src=\"<#p name=バナー画像URL EditStyle=UploadFile>\" alt=\"<#p name=タイトル>\"></a>");
}

namespace {

bool IsFieldTag(PageProducer::TTag tag, const QString &tagName)
{
    // Only custom tags named "p", in any case, are fields; the parser and the maker return empty
    // text for every other tag.
    return tag == PageProducer::TTag::tgCustom && Sys::AnsiUpperCase(tagName) == u"P";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TTagAttribute

TItemTemplate::TTagAttribute TItemTemplate::TTagAttribute::Create(const QString &AKey, const QString &AValue)
{
    return TTagAttribute{AKey, AValue};
}

QString TItemTemplate::TTagAttribute::ToString() const
{
    return Sys::GetCommaText({Key, Value});
}

void TItemTemplate::TTagAttribute::FromString(const QString &S)
{
    const QStringList items = Sys::SetCommaText(S);
    // Items the text lacks leave the fields as they were, so only what the text holds is
    // overwritten.
    if (items.size() > 0)
        Key = items[0];
    if (items.size() > 1)
        Value = items[1];
}

// ---------------------------------------------------------------------------------------------
// TItemTemplateTag

TItemTemplate::TItemTemplateTag TItemTemplate::TItemTemplateTag::Create(const QString &AName, const QString &AValue)
{
    return TItemTemplateTag{AName, AValue, {}};
}

TItemTemplate::TItemTemplateTag TItemTemplate::TItemTemplateTag::Create(const QString &AName, const QString &AValue,
                                                                        const QList<TTagAttribute> &AAttrs)
{
    return TItemTemplateTag{AName, AValue, AAttrs};
}

bool TItemTemplate::TItemTemplateTag::HasAttr(const QString &AttributeName) const
{
    // The parser stores keys upper-cased, so the name is upper-cased and then compared exactly. An
    // attribute built with a lower-case key is never found.
    const QString key = Sys::AnsiUpperCase(AttributeName);
    for (const TTagAttribute &attr : Attrs) {
        if (attr.Key == key)
            return true;
    }
    return false;
}

TItemTemplate::TTagAttribute TItemTemplate::TItemTemplateTag::GetAttr(const QString &AttributeName) const
{
    const QString key = Sys::AnsiUpperCase(AttributeName);
    for (const TTagAttribute &attr : Attrs) {
        if (attr.Key == key)
            return attr;
    }
    // GetAttr raises when the key is absent, so callers unsure of the key check HasAttr first.
    throw EArgumentException(QStringLiteral("属性名「%1」は見つかりませんでした。").arg(AttributeName));
}

QString TItemTemplate::TItemTemplateTag::ToString() const
{
    QStringList attrs;
    for (const TTagAttribute &attr : Attrs)
        attrs.append(attr.ToString());
    // The attributes become a comma text nested inside the third item; TItemTemplate::ToString
    // nests this once more.
    return Sys::GetCommaText({Name, Value, Sys::GetCommaText(attrs)});
}

void TItemTemplate::TItemTemplateTag::FromString(const QString &S)
{
    const QStringList items = Sys::SetCommaText(S);
    if (items.size() > 0)
        Name = items[0];
    if (items.size() > 1)
        Value = items[1];
    // Attrs is cleared only when a third item exists, so a two-item text keeps the old attributes.
    if (items.size() > 2) {
        Attrs.clear();
        for (const QString &text : Sys::SetCommaText(items[2])) {
            TTagAttribute attr;
            attr.FromString(text);
            Attrs.append(attr);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Parser and HTML maker

TItemTemplate::TItemTemplateParser TItemTemplate::TItemTemplateParser::Create(const QString &Html)
{
    TItemTemplateParser parser;
    PageProducer::TPageProducer::Produce(
        Html, [&parser](PageProducer::TTag tag, const QString &tagName, const QStringList &params) {
            // The producer's output is thrown away; the handler is run only to collect tags into
            // parser.
            if (!IsFieldTag(tag, tagName))
                return QString();
            QString name, value;
            QList<TTagAttribute> attrs;
            for (const QString &param : params) {
                // Each parameter is split into its name, which is upper-cased to decide whether it
                // is NAME, VALUE or an attribute.
                const QString paramName = Sys::NameOf(param);
                const QString key = Sys::AnsiUpperCase(paramName);
                // A repeated parameter yields its first occurrence's value.
                const QString paramValue = PageProducer::ParamValue(params, paramName);
                if (key == u"NAME")
                    name = paramValue;
                else if (key == u"VALUE")
                    value = paramValue;
                else
                    attrs.append(TTagAttribute::Create(key, paramValue));
            }
            // A field tag with no NAME parameter is dropped.
            if (name.isEmpty())
                return QString();
            // Names are compared ignoring case, and the first occurrence keeps its value and
            // attributes. "<#p name=A value=1>" followed by "<#p name=a value=2>" gives one tag A
            // with value 1.
            for (const QString &seen : parser.FTagNames) {
                if (Sys::SameText(seen, name))
                    return QString();
            }
            parser.FTagList.append(TItemTemplateTag::Create(name, value, attrs));
            parser.FTagNames.append(name);
            return QString();
        });
    // Parse returns FTags, which is a copy of the list collected during production.
    parser.FTags = parser.FTagList;
    return parser;
}

QList<TItemTemplate::TItemTemplateTag> TItemTemplate::TItemTemplateParser::Parse(const QString &Html)
{
    return Create(Html).FTags;
}

TItemTemplate::TItemTemplateHtmlMaker TItemTemplate::TItemTemplateHtmlMaker::Create(const QString &Template,
                                                                                    const QStringList &Strings)
{
    TItemTemplateHtmlMaker maker;
    maker.FStrings = &Strings;
    maker.FHtml = PageProducer::TPageProducer::Produce(
        Template, [&Strings](PageProducer::TTag tag, const QString &tagName, const QStringList &params) {
            if (!IsFieldTag(tag, tagName))
                return QString();
            // Every field tag is replaced, repeated fields included, by the value that
            // Sys::GetValue finds in Strings under the tag's NAME parameter.
            return Sys::GetValue(Strings, PageProducer::ParamValue(params, QStringLiteral("NAME")));
        });
    return maker;
}

QString TItemTemplate::TItemTemplateHtmlMaker::Make(const QString &Template, const QStringList &Strings)
{
    return Create(Template, Strings).FHtml;
}

// ---------------------------------------------------------------------------------------------
// TItemTemplate

void TItemTemplate::SetTemplate(const QString &ATemplate)
{
    FTemplate = ATemplate;
    // The tags are re-parsed on every template change, so earlier tag values are not carried over.
    FTags = TItemTemplateParser::Parse(ATemplate);
}

TItemTemplate TItemTemplate::Create(const QString &AName, const QString &ATemplate)
{
    // Id -1 marks an unsaved template; SaveItemTemplate inserts it and hands back the new id.
    return Create(-1, AName, ATemplate);
}

TItemTemplate TItemTemplate::Create(int AId, const QString &AName, const QString &ATemplate)
{
    TItemTemplate result;
    result.FId = AId;
    result.FName = AName;
    result.SetTemplate(ATemplate);
    return result;
}

TItemTemplate TItemTemplate::Default()
{
    return Create(QStringLiteral("設定名"), DEFAULT_ITEM_TEMPLATE());
}

void TItemTemplate::SetValue(QStringList &Strings) const
{
    // Lines are appended after the caller's existing ones, never cleared. The default template
    // gives four lines, because its title field appears twice; only the target field has a value.
    for (const TItemTemplateTag &tag : FTags)
        Strings.append(tag.Name + u'=' + tag.Value);
}

QString TItemTemplate::GetHtml(const QStringList &Strings) const
{
    return TItemTemplateHtmlMaker::Make(FTemplate, Strings);
}

QString TItemTemplate::ToString() const
{
    QStringList tags;
    for (const TItemTemplateTag &tag : FTags)
        tags.append(tag.ToString());
    // Tags are nested comma text inside the fourth item, and each of them nests its own
    // attributes.
    return Sys::GetCommaText({QString::number(FId), FName, FTemplate, Sys::GetCommaText(tags)});
}

void TItemTemplate::FromString(const QString &S)
{
    // FromString does not re-parse: FTags comes from the fourth item, not from FTemplate. Text
    // with fewer than four items keeps the old FTags.
    const QStringList items = Sys::SetCommaText(S);
    if (items.size() > 0)
        FId = Sys::StrToInt(items[0]);
    if (items.size() > 1)
        FName = items[1];
    if (items.size() > 2)
        FTemplate = items[2];
    if (items.size() > 3) {
        FTags.clear();
        for (const QString &text : Sys::SetCommaText(items[3])) {
            TItemTemplateTag tag;
            tag.FromString(text);
            FTags.append(tag);
        }
    }
}

bool TItemTemplate::operator==(const TItemTemplate &other) const
{
    // FTags is left out of the comparison; only id, name and template text count.
    return FId == other.FId && FName == other.FName && FTemplate == other.FTemplate;
}

// ---------------------------------------------------------------------------------------------
// Repository

QList<TItemTemplate> GetItemTemplates(Db::TQuery &Query)
{
    Db::TQueryCloser closer(Query);
    // Ordered by ID, so templates come in creation order when the IDs come from the sequence.
    Query.SetSQL(QStringLiteral("select ID,NAME,TEMPLATE from ITEM_TEMPLATES order by ID"));
    Query.Open();
    QList<TItemTemplate> templates;
    while (!Query.Eof()) {
        templates.append(TItemTemplate::Create(Query.AsInteger(QStringLiteral("ID")),
                                               Query.AsString(QStringLiteral("NAME")),
                                               Query.AsString(QStringLiteral("TEMPLATE"))));
        Query.Next();
    }
    return templates;
}

int SaveItemTemplate(Db::TConnection &Connection, const TItemTemplate &Template)
{
    // Each save makes its own query on the connection; the bound parameters mirror SaveBanner.
    Db::TQuery query(Connection);
    if (Template.FId == -1) {
        query.SetSQL(QStringLiteral("insert into ITEM_TEMPLATES(ID, NAME, TEMPLATE) values (next value for "
                                    "SEQ_ITEM_TEMPLATES, :NAME, :TEMPLATE) returning ID"));
    } else {
        query.SetSQL(QStringLiteral("update ITEM_TEMPLATES set NAME=:NAME, TEMPLATE=:TEMPLATE where ID=:ID"));
        query.SetParam(QStringLiteral("ID"), Template.FId);
    }
    query.SetParam(QStringLiteral("NAME"), Template.FName);
    query.SetParam(QStringLiteral("TEMPLATE"), Template.FTemplate);
    return ExecSaveStatement(query, Template.FId);
}

void DeleteItemTemplate(Db::TConnection &Connection, int Id)
{
    // Only the template row is deleted; the statement touches no other table.
    Connection.ExecSQL(QStringLiteral("delete from ITEM_TEMPLATES where ID=:ID"), {{QStringLiteral("ID"), Id}});
}

} // namespace Model
