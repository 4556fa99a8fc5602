/*
 * Tests item templates: the default template and its four fields, how SetValue writes one
 * name=value line per field, and how GetHtml or TItemTemplateHtmlMaker::Make fill a template from
 * such lines. It also covers how the parser collects fields from <#P> tags, how attributes are
 * looked up, and how ToString and FromString round-trip. The repository tests then save, list and
 * delete rows in the test database, checking the field lists as well as the stored text.
 */
#include "PelmoraTestDb.h"

#include "pelmora/ModelItemTemplate.h"
#include "shared/Exceptions.h"

using namespace Model;
using TTag = TItemTemplate::TItemTemplateTag;
using TAttr = TItemTemplate::TTagAttribute;

namespace {

TEST(ItemTemplate, DefaultTemplateHasFourFieldsInOrder)
{
    const TItemTemplate item = TItemTemplate::Default();
    EXPECT_EQ(item.FId, -1);
    EXPECT_EQ(item.FName, QStringLiteral("設定名"));
    EXPECT_EQ(item.FTemplate, DEFAULT_ITEM_TEMPLATE());
    const QList<TTag> expected{
        TTag::Create(QStringLiteral("リンク先URL"), QString()),
        TTag::Create(QStringLiteral("リンク先TARGET"), QStringLiteral("_blank"),
                     {TAttr::Create(QStringLiteral("EDITSTYLE"), QStringLiteral("PickList")),
                      TAttr::Create(QStringLiteral("PICKLIST"), QStringLiteral("_blank,_top"))}),
        TTag::Create(QStringLiteral("タイトル"), QString()),
        TTag::Create(QStringLiteral("バナー画像URL"), QString(),
                     {TAttr::Create(QStringLiteral("EDITSTYLE"), QStringLiteral("UploadFile"))}),
    };
    EXPECT_EQ(item.FTags, expected);

    // SetValue keeps the lines already present and appends one line per field, in field order,
    // each holding the field's default value after "="; the kept first line shows the list is not
    // cleared first.
    QStringList lines{QStringLiteral("kept=1")};
    item.SetValue(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("kept=1"), QStringLiteral("リンク先URL="),
                                  QStringLiteral("リンク先TARGET=_blank"), QStringLiteral("タイトル="),
                                  QStringLiteral("バナー画像URL=")}));
}

TEST(ItemTemplate, FillingInPutsValuesIntoEveryTagOfAName)
{
    const TItemTemplate item = TItemTemplate::Default();
    QStringList lines;
    // The list starts empty here, so index 0 is the link URL line and index 2 the title line, in
    // the order the default fields were listed above.
    item.SetValue(lines);
    lines[0] = QStringLiteral("リンク先URL=http://example.jp/a.html");
    lines[2] = QStringLiteral("タイトル=Sale");
    // The title value appears twice, in title and alt, since each <#P> of that name is filled; the
    // target keeps its default _blank from its line and the banner line stays empty, giving
    // src="".
    EXPECT_EQ(item.GetHtml(lines),
              QStringLiteral("<a href=\"http://example.jp/a.html\" target=\"_blank\" title=\"Sale\"><img src=\"\" "
                             "alt=\"Sale\"></a>\r\n"));

    struct Case
    {
        const char *templ;
        QStringList lines;
        const char *expected;
    };
    const Case cases[] = {
        // line names and tag names ignore case; other tags vanish; a missing line gives nothing
        {"<#p NAME=Abc>|<#P name=ABC>|<#X name=abc>|<#P name=none>", {QStringLiteral("aBc=v")}, "v|v||\r\n"},
        {"<#P name=a>\n<#P name=b>", {QStringLiteral("a=1"), QStringLiteral("b=2=3")}, "1\r\n2=3\r\n"},
        // a name holding "=" cannot be found again
        {"<#P name=\"a=b\">", {QStringLiteral("a=b=c")}, "\r\n"},
        {"", {}, ""},
    };
    // Each template line becomes one output line ended by CR LF, so two input lines give two CR LF
    // endings, while an empty template gives an empty result.
    for (const Case &c : cases)
        EXPECT_EQ(TItemTemplate::TItemTemplateHtmlMaker::Make(QString::fromUtf8(c.templ), c.lines), QString::fromUtf8(c.expected))
            << c.templ;
}

TEST(ItemTemplate, ParserTakesTheFirstOccurrenceOfANameIgnoringCase)
{
    struct Case
    {
        const char *templ;
        QList<TTag> fields;
    };
    // The first case keeps only the first of two names equal apart from case, without the value=1
    // of the second; a tag with no name attribute, with an empty name, or other than #P gives no
    // field; fields keep the order in which their names first appear, and a later B is dropped as
    // a repeat of b.
    const Case cases[] = {
        {"<#P NAME=x><#p name=X value=1>", {TTag::Create(QStringLiteral("x"), QString())}},
        {"<#P Name=v Value=dflt>", {TTag::Create(QStringLiteral("v"), QStringLiteral("dflt"))}},
        {"<#P value=1><#P name=><#Q name=q><#LINK name=l>", {}},
        {"<#P name=a VALUE=1 value=2 Foo=3 foo=4>",
         {TTag::Create(QStringLiteral("a"), QStringLiteral("1"),
                       {TAttr::Create(QStringLiteral("FOO"), QStringLiteral("3")),
                        TAttr::Create(QStringLiteral("FOO"), QStringLiteral("3"))})}},
        {"<#P name=b>\n<#P name=a>\n<#P name=B value=z>",
         {TTag::Create(QStringLiteral("b"), QString()), TTag::Create(QStringLiteral("a"), QString())}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TItemTemplate::TItemTemplateParser::Parse(QString::fromUtf8(c.templ)), c.fields) << c.templ;

    const auto parser = TItemTemplate::TItemTemplateParser::Create(QStringLiteral("<#P name=b><#P name=a>"));
    EXPECT_EQ(parser.FTagNames, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    // For this input the tag list built by Create equals FTagList, and FTagNames lists the names
    // in template order.
    EXPECT_EQ(parser.FTags, parser.FTagList);
}

TEST(ItemTemplate, AttributesAreFoundByUpperCaseKey)
{
    // Index 1 is the link target field, the default field that holds both the EDITSTYLE and the
    // PICKLIST attribute.
    const TTag target = TItemTemplate::Default().FTags[1];
    EXPECT_TRUE(target.HasAttr(QStringLiteral("editstyle")));
    EXPECT_TRUE(target.HasAttr(QStringLiteral("PickList")));
    EXPECT_FALSE(target.HasAttr(QStringLiteral("value")));
    const TAttr attr = target.GetAttr(QStringLiteral("PickList"));
    // The stored key is upper case even though it was asked for in mixed case.
    EXPECT_EQ(attr.Key, QStringLiteral("PICKLIST"));
    EXPECT_EQ(attr.Value, QStringLiteral("_blank,_top"));
    try {
        target.GetAttr(QStringLiteral("Size"));
        FAIL();
    } catch (const EArgumentException &e) {
        // A missing key throws EArgumentException whose message quotes the key as the caller
        // spelled it.
        EXPECT_EQ(e.Message(), QStringLiteral("属性名「Size」は見つかりませんでした。"));
    }
}

TEST(ItemTemplate, TextFormsRoundTripAndKeepMissingItems)
{
    // A name holding a comma and a blank checks that ToString quotes its items so that FromString
    // splits them back the same way.
    TItemTemplate item = TItemTemplate::Create(4, QStringLiteral("名前, 1"), DEFAULT_ITEM_TEMPLATE());
    TItemTemplate read;
    read.FromString(item.ToString());
    EXPECT_EQ(read, item);
    EXPECT_EQ(read.FTags, item.FTags);

    // The template text is taken as it is; the fields come from the fourth item only.
    TItemTemplate partial = TItemTemplate::Create(1, QStringLiteral("n"), QStringLiteral("<#P name=kept>"));
    // With only three items, FromString replaces id, name and template and keeps the fields it
    // already held.
    partial.FromString(QStringLiteral("7,other,\"<#P name=new>\""));
    EXPECT_EQ(partial.FId, 7);
    EXPECT_EQ(partial.FName, QStringLiteral("other"));
    EXPECT_EQ(partial.FTemplate, QStringLiteral("<#P name=new>"));
    ASSERT_EQ(partial.FTags.size(), 1);
    EXPECT_EQ(partial.FTags[0].Name, QStringLiteral("kept"));

    // Equality ignores the fields.
    TItemTemplate noFields = item;
    noFields.FTags.clear();
    // Clearing the fields leaves the templates equal, so operator== compares id, name and template
    // text only.
    EXPECT_EQ(noFields, item);
    noFields.FName += u'x';
    EXPECT_NE(noFields, item);

    TAttr attr = TAttr::Create(QStringLiteral("K"), QStringLiteral("v"));
    attr.FromString(QStringLiteral("ONLY"));
    // A one-item string replaces the key and leaves the value as it was.
    EXPECT_EQ(attr, TAttr::Create(QStringLiteral("ONLY"), QStringLiteral("v")));

    TTag tag = TTag::Create(QStringLiteral("n"), QStringLiteral("v"), {attr});
    TTag tagRead;
    tagRead.FromString(tag.ToString());
    EXPECT_EQ(tagRead, tag);
    tagRead.FromString(QStringLiteral("m"));
    // In the same way, a tag read from a name alone keeps its earlier value and attributes.
    EXPECT_EQ(tagRead, TTag::Create(QStringLiteral("m"), QStringLiteral("v"), {attr}));
    EXPECT_NE(tagRead, tag);
}

using ItemTemplateRepositoryTest = PelmoraDbTest;

TEST_F(ItemTemplateRepositoryTest, InitialDataHoldsTheDefaultTemplate)
{
    // The test database starts with exactly one template row.
    const QList<TItemTemplate> templates = GetItemTemplates(Query());
    ASSERT_EQ(templates.size(), 1);
    EXPECT_EQ(templates[0].FName, QStringLiteral("設定名"));
    EXPECT_EQ(templates[0].FTemplate, DEFAULT_ITEM_TEMPLATE());
    EXPECT_EQ(templates[0].FTags, TItemTemplate::Default().FTags);
    // Reading the list leaves the shared query closed afterwards.
    EXPECT_FALSE(Query().Active());
}

TEST_F(ItemTemplateRepositoryTest, SaveInsertsUpdatesAndDeletes)
{
    const int initial = GetItemTemplates(Query())[0].FId;
    // A template created without an id is inserted, and the returned id is that of the new row.
    const int id = SaveItemTemplate(
        Connection(), TItemTemplate::Create(QStringLiteral("画像だけ"), QStringLiteral("<img src=\"<#P name=画像>\">")));
    QList<TItemTemplate> templates = GetItemTemplates(Query());
    ASSERT_EQ(templates.size(), 2);
    TItemTemplate added = templates[1];
    EXPECT_EQ(added.FId, id) << "the insert gives the new template's id";
    EXPECT_GT(added.FId, initial);
    {
        // Committed: another connection sees it.
        Db::TConnection other;
        // A second connection opened with the same parameters sees the row, so the save was
        // committed rather than left in an open transaction.
        other.Open(Connection().Params());
        Db::TQuery query(other);
        query.SetSQL(QStringLiteral("select NAME from ITEM_TEMPLATES where ID=:ID"));
        query.SetParam(QStringLiteral("ID"), id);
        query.Open();
        EXPECT_EQ(query.AsString(QStringLiteral("NAME")), QStringLiteral("画像だけ"));
    }
    EXPECT_EQ(added.FName, QStringLiteral("画像だけ"));
    ASSERT_EQ(added.FTags.size(), 1);
    EXPECT_EQ(added.FTags[0].Name, QStringLiteral("画像"));

    EXPECT_EQ(SaveItemTemplate(Connection(),
                               TItemTemplate::Create(added.FId, QStringLiteral("改名"), QStringLiteral("<#P name=x>"))),
              added.FId)
        << "an update gives the template's own id";
    templates = GetItemTemplates(Query());
    ASSERT_EQ(templates.size(), 2);
    EXPECT_EQ(templates[1].FName, QStringLiteral("改名"));
    EXPECT_EQ(templates[1].FTags[0].Name, QStringLiteral("x"));

    // After the first row is deleted, only the added one remains.
    DeleteItemTemplate(Connection(), initial);
    templates = GetItemTemplates(Query());
    ASSERT_EQ(templates.size(), 1);
    EXPECT_EQ(templates[0].FId, added.FId);
}

} // namespace
