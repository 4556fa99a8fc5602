#pragma once
// Unit Model: item templates, HTML fragments whose fill-in fields are written as tags
// <#P NAME=field VALUE=default EditStyle=PickList PickList="a,b" ...>.

#include "pelmora/Db.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Model {

// The template the initial data and TItemTemplate::Default carry (one line, no line break).
QString DEFAULT_ITEM_TEMPLATE();

struct TItemTemplate
{
    struct TTagAttribute
    {
        QString Key; // upper case
        QString Value;

        static TTagAttribute Create(const QString &AKey, const QString &AValue);
        QString ToString() const;
        // Items missing from the text keep their value.
        void FromString(const QString &S);
        bool operator==(const TTagAttribute &other) const = default;
    };

    // One fill-in field.
    struct TItemTemplateTag
    {
        QString Name;
        QString Value; // the default
        QList<TTagAttribute> Attrs;

        static TItemTemplateTag Create(const QString &AName, const QString &AValue);
        static TItemTemplateTag Create(const QString &AName, const QString &AValue, const QList<TTagAttribute> &AAttrs);
        bool HasAttr(const QString &AttributeName) const;
        // No such attribute: EArgumentException "属性名「%s」は見つかりませんでした。".
        TTagAttribute GetAttr(const QString &AttributeName) const;
        QString ToString() const;
        void FromString(const QString &S);
        bool operator==(const TItemTemplateTag &other) const = default;
    };

    // The fields of a template, in order of first appearance; a name seen before (ignoring
    // case) adds nothing.
    struct TItemTemplateParser
    {
        QList<TItemTemplateTag> FTagList;
        QStringList FTagNames;
        QList<TItemTemplateTag> FTags;

        static TItemTemplateParser Create(const QString &Html);
        static QList<TItemTemplateTag> Parse(const QString &Html);
    };

    // Fills every P tag with the value of the name=value line named like its NAME (ignoring
    // case; "" when missing); other tags are removed. CR LF after every line.
    struct TItemTemplateHtmlMaker
    {
        QString FHtml;
        const QStringList *FStrings = nullptr;

        static TItemTemplateHtmlMaker Create(const QString &Template, const QStringList &Strings);
        static QString Make(const QString &Template, const QStringList &Strings);
    };

    int FId = -1;
    QString FName;
    QString FTemplate;
    QList<TItemTemplateTag> FTags; // parsed from FTemplate

    static TItemTemplate Create(const QString &AName, const QString &ATemplate);
    static TItemTemplate Create(int AId, const QString &AName, const QString &ATemplate);
    static TItemTemplate Default();

    // Appends "name=default" for each field.
    void SetValue(QStringList &Strings) const;
    QString GetHtml(const QStringList &Strings) const;

    QString ToString() const;
    // The template text is taken as it is (not parsed); the fields come from the fourth item.
    void FromString(const QString &S);
    // Id, name and template (the fields are not compared).
    bool operator==(const TItemTemplate &other) const;

private:
    void SetTemplate(const QString &ATemplate);
};

QList<TItemTemplate> GetItemTemplates(Db::TQuery &Query);
// Inserts a template with id -1 or updates the row; returns the template's id (the new one after
// an insert).
int SaveItemTemplate(Db::TConnection &Connection, const TItemTemplate &Template);
void DeleteItemTemplate(Db::TConnection &Connection, int Id);

} // namespace Model
