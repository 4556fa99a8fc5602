/*
 * Checks THtmlTemplate. A default or reset template must equal the built-in one, and equality
 * compares the texts line by line. Multi-line texts must survive the trip to one comma-separated
 * ini value and back. Saving writes a fixed list of keys into the named section, while loading
 * reads the charset only from the ENCODING key of the HTML section. The built-in template is
 * checked for several column choices, with each chosen column's cell placed before or after the
 * product part.
 */
#include "quillane/project/HtmlTemplate.h"

#include "shared/IniFile.h"
#include "tests/quillane/project/PublishTestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

using Mall::Types::TOrderType;
using OrderItem::TOrderItemMaskConfig;

namespace {

// Section name that every save and load here uses; the charset lives in a separate HTML section,
// not in this one.
const QString SECTION = QStringLiteral("HTML_TEMPLATE");

// Built-in template with all six columns chosen, which a default-constructed template must equal.
THtmlTemplate AllColumns() { return CreateHtmlTemplate(true, true, true, true, true, true); }

// Builds an in-memory ini from its text lines, the way a project file's contents would be read, so
// saved values go through their text form.
Sys::TMemIniFile IniOf(const QStringList &lines)
{
    Sys::TMemIniFile ini;
    ini.SetStrings(lines);
    return ini;
}

TEST(HtmlTemplate, NewTemplateIsTheBuiltInOneWithAllColumns)
{
    const THtmlTemplate t;
    EXPECT_EQ(t, AllColumns());
    EXPECT_EQ(t.ItemVisibleSize, 100);
    EXPECT_EQ(t.Charset, 0);
    EXPECT_EQ(t.AnimationUpTime, 3000);
    EXPECT_EQ(t.AnimationShowTime, 1200);
    EXPECT_TRUE(t.ShowProductName);
    EXPECT_EQ(t.Name, QStringLiteral("注文日時あり 注文番号あり 住所あり 商品名あり 合計金額あり モール名あり"));
    EXPECT_EQ(t.MaskConfigList, OrderItem::TOrderItemMaskConfigList());
}

TEST(HtmlTemplate, ResetUndoesEveryChange)
{
    // Constructor arguments in order: name, header, order header, order product, order footer,
    // footer, show product name, item visible size, charset, animation up time, animation show
    // time.
    THtmlTemplate t(QStringLiteral("x"), QStringLiteral("h"), QStringLiteral("oh"), QStringLiteral("p"),
                    QStringLiteral("of"), QStringLiteral("f"), false, 5, 2, 10, 20);
    // A mask entry as well, so the test shows that Reset also empties the mask list.
    t.MaskConfigList.Set(TOrderType::mtRakuten, TOrderItemMaskConfig(5, TOrderItemMaskConfig::MASK_TYPE_HIDE));
    t.Reset();
    EXPECT_EQ(t, THtmlTemplate());
}

TEST(HtmlTemplate, MemberwiseConstructorTrimsOnlyTheName)
{
    // Leading and trailing blanks, tab, CR and LF are trimmed from the name only; the header's and
    // footer's blanks stay as given.
    const THtmlTemplate t(QStringLiteral(" \t名前 \r\n"), QStringLiteral(" h "), QStringLiteral("oh"),
                          QStringLiteral("p"), QStringLiteral("of"), QStringLiteral("f "), false, 7, 1, 11, 22);
    EXPECT_EQ(t.Name, QStringLiteral("名前"));
    EXPECT_EQ(t.Header, QStringLiteral(" h "));
    EXPECT_EQ(t.Footer, QStringLiteral("f "));
    EXPECT_FALSE(t.ShowProductName);
    EXPECT_EQ(t.ItemVisibleSize, 7);
    EXPECT_EQ(t.Charset, 1);
    EXPECT_EQ(t.AnimationUpTime, 11);
    EXPECT_EQ(t.AnimationShowTime, 22);
}

TEST(HtmlTemplate, EqualityLooksAtEveryMember)
{
    const THtmlTemplate base;
    // Each entry changes one member of a copy of the default, and its name is printed when
    // equality misses the change. A blank added to the name counts. So does a second line end
    // added to the footer, which makes an extra empty line, since only one final line end is
    // ignored.
    std::vector<std::pair<const char *, std::function<void(THtmlTemplate &)>>> changes = {
        {"ItemVisibleSize", [](THtmlTemplate &t) { t.ItemVisibleSize = 99; }},
        {"Charset", [](THtmlTemplate &t) { t.Charset = 2; }},
        {"Name", [](THtmlTemplate &t) { t.Name += u' '; }},
        {"Header", [](THtmlTemplate &t) { t.Header += QStringLiteral("x"); }},
        {"OrderHeader", [](THtmlTemplate &t) { t.OrderHeader += QStringLiteral("x\r\n"); }},
        {"OrderProduct", [](THtmlTemplate &t) { t.OrderProduct = QStringLiteral("y"); }},
        {"OrderFooter", [](THtmlTemplate &t) { t.OrderFooter.clear(); }},
        {"Footer", [](THtmlTemplate &t) { t.Footer += QStringLiteral("\r\n\r\n"); }},
        {"ShowProductName", [](THtmlTemplate &t) { t.ShowProductName = false; }},
        {"MaskConfigList",
         [](THtmlTemplate &t) { t.MaskConfigList.Set(TOrderType::mtRakuten, TOrderItemMaskConfig(4, 1)); }},
        {"AnimationUpTime", [](THtmlTemplate &t) { t.AnimationUpTime = 1; }},
        {"AnimationShowTime", [](THtmlTemplate &t) { t.AnimationShowTime = 1; }},
    };
    for (const auto &[name, change] : changes) {
        THtmlTemplate other = base;
        change(other);
        EXPECT_FALSE(other == base) << name;
    }

    // Line ends and a missing final line end do not count.
    THtmlTemplate lf = base;
    // The built-in header uses CR LF; with bare LF it must still compare equal.
    lf.Header.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The built-in footer has no final line end, so adding one must not count.
    lf.Footer += QStringLiteral("\r\n");
    EXPECT_TRUE(lf == base);
}

// One input text, the comma text LinesToCommaText must make of it, and the text CommaTextToLines
// must give back from that comma text.
struct LinesCase
{
    const char *name;
    QString text;
    QString commaText;
    // Each line here ends with CR LF, even where the input's last line had none.
    QString reloaded;
};

// Lets gtest name a case in failure messages instead of dumping its bytes.
void PrintTo(const LinesCase &c, std::ostream *os) { *os << c.name; }

class LineConversion : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(LineConversion, CommaTextAndBack)
{
    const LinesCase &c = GetParam();
    EXPECT_EQ(LinesToCommaText(c.text), c.commaText);
    EXPECT_EQ(CommaTextToLines(c.commaText), c.reloaded);
    // The round trip may change line ends, but never the lines themselves.
    EXPECT_TRUE(IsSameLines(c.text, c.reloaded));
}

// An empty text gives an empty value, while one empty line is written as a quoted empty item so
// the two stay apart. CR, LF and CR LF each end a line. A line holding a quote or comma, or
// starting with a tab, is quoted with its quotes doubled, and a plain line stays bare.
INSTANTIATE_TEST_SUITE_P(
    HtmlTemplate, LineConversion,
    ::testing::Values(
        LinesCase{"Empty", QString(), QString(), QString()},
        LinesCase{"OneEmptyLine", QStringLiteral("\r\n"), QStringLiteral("\"\""), QStringLiteral("\r\n")},
        LinesCase{"NoFinalLineEnd", QStringLiteral("a\r\nb"), QStringLiteral("a,b"), QStringLiteral("a\r\nb\r\n")},
        LinesCase{"MixedLineEnds", QStringLiteral("a\rb\nc\r\n"), QStringLiteral("a,b,c"),
                  QStringLiteral("a\r\nb\r\nc\r\n")},
        LinesCase{"EmptyLinesInside", QStringLiteral("a\r\n\r\n\r\nb\r\n"), QStringLiteral("a,,,b"),
                  QStringLiteral("a\r\n\r\n\r\nb\r\n")},
        LinesCase{"QuotesBlanksCommas", QStringLiteral("<a href=\"x\">\r\n1,2\r\n\ttab\r\nplain"),
                  QStringLiteral("\"<a href=\"\"x\"\">\",\"1,2\",\"\ttab\",plain"),
                  QStringLiteral("<a href=\"x\">\r\n1,2\r\n\ttab\r\nplain\r\n")},
        LinesCase{"Japanese", QStringLiteral("現在の注文状況\r\n"), QStringLiteral("現在の注文状況"),
                  QStringLiteral("現在の注文状況\r\n")}),
    [](const ::testing::TestParamInfo<LinesCase> &info) { return std::string(info.param.name); });

TEST(HtmlTemplate, IsSameLinesComparesLineByLine)
{
    EXPECT_TRUE(IsSameLines(QStringLiteral("a\nb"), QStringLiteral("a\r\nb\r\n")));
    EXPECT_TRUE(IsSameLines(QString(), QString()));
    // An empty text has no lines, unlike a text holding one empty line.
    EXPECT_FALSE(IsSameLines(QString(), QStringLiteral("\r\n")));
    // An extra empty line at the end counts as a difference.
    EXPECT_FALSE(IsSameLines(QStringLiteral("a\r\n\r\n"), QStringLiteral("a\r\n")));
    // Trailing blanks inside a line are part of the compare.
    EXPECT_FALSE(IsSameLines(QStringLiteral("a "), QStringLiteral("a")));
}

TEST(HtmlTemplate, SavedSectionHasTheKeysInOrder)
{
    // An empty header, one empty line as order header, a quoted marker as order product and a
    // footer without final line end, to show how each of them is written.
    THtmlTemplate t(QStringLiteral("名前"), QString(), QStringLiteral("\r\n"), QStringLiteral("<#P TYPE=\"X\">"),
                    QStringLiteral("a\r\nb"), QStringLiteral("f"), false, 50, 1, 100, 200);
    Sys::TMemIniFile ini;
    // Keys already in the section, including the older BODY key, must be gone after the save.
    ini.WriteString(SECTION, QStringLiteral("BODY"), QStringLiteral("old"));
    ini.WriteString(SECTION, QStringLiteral("OTHER"), QStringLiteral("x"));
    t.SaveToIni(ini, SECTION);

    QStringList names = ini.ReadSection(SECTION);
    // SaveToIni rewrites the whole section: only its own eleven keys remain, in this order, so
    // BODY and OTHER are dropped.
    EXPECT_EQ(names, (QStringList{"ITEM_VISIBLE_SIZE", "NAME", "HEADER", "ORDER_HEADER", "ORDER_PRODUCT",
                                  "ORDER_FOOTER", "FOOTER", "SHOW_PRODUCT_NAME", "ITEM_MASK", "ANIMATION_UP_TIME",
                                  "ANIMATION_SHOW_TIME"}));
    EXPECT_EQ(ini.ReadString(SECTION, "ITEM_VISIBLE_SIZE", "?"), "50");
    EXPECT_EQ(ini.ReadString(SECTION, "NAME", "?"), QStringLiteral("名前"));
    EXPECT_EQ(ini.ReadString(SECTION, "HEADER", "?"), "");
    // One empty line is written as a quoted empty item, while the empty header above gives an
    // empty value.
    EXPECT_EQ(ini.ReadString(SECTION, "ORDER_HEADER", "?"), "\"\"");
    EXPECT_EQ(ini.ReadString(SECTION, "ORDER_PRODUCT", "?"), "\"<#P TYPE=\"\"X\"\">\"");
    EXPECT_EQ(ini.ReadString(SECTION, "ORDER_FOOTER", "?"), "a,b");
    // ShowProductName false is written as 0.
    EXPECT_EQ(ini.ReadString(SECTION, "SHOW_PRODUCT_NAME", "?"), "0");
    EXPECT_EQ(ini.ReadString(SECTION, "ANIMATION_UP_TIME", "?"), "100");
    EXPECT_EQ(ini.ReadString(SECTION, "ANIMATION_SHOW_TIME", "?"), "200");
    // The charset belongs to the project's HTML section, not to this one.
    EXPECT_FALSE(ini.ValueExists(SECTION, "CHARSET"));
    // Saving does not create the HTML section either.
    EXPECT_FALSE(ini.SectionExists("HTML"));
}

TEST(HtmlTemplate, SaveAndLoadGiveAnEqualTemplate)
{
    // Some columns are off and every plain member is changed, so a member lost on load shows up as
    // inequality.
    THtmlTemplate t = CreateHtmlTemplate(false, true, false, true, true, false);
    t.Charset = 2;
    t.ItemVisibleSize = 7;
    t.ShowProductName = false;
    t.AnimationUpTime = 10;
    t.AnimationShowTime = 20;
    t.Footer = QStringLiteral("no final line end");
    t.MaskConfigList.Set(TOrderType::mtRakuten, TOrderItemMaskConfig(5, TOrderItemMaskConfig::MASK_TYPE_HIDE));

    Sys::TMemIniFile ini;
    t.SaveToIni(ini, SECTION);
    // SaveToIni does not write the charset, so it is put where LoadFromIni reads it: ENCODING in
    // the HTML section.
    ini.WriteInteger("HTML", "ENCODING", 2);
    // Through the file's text, as a project file would go.
    const Sys::TMemIniFile reread = IniOf(ini.GetStrings());

    THtmlTemplate loaded;
    loaded.LoadFromIni(reread, SECTION);
    EXPECT_EQ(loaded, t);
    // The loaded footer gains a final CR LF, which equality ignores.
    EXPECT_EQ(loaded.Footer, QStringLiteral("no final line end\r\n"));
    EXPECT_EQ(loaded.Header, t.Header);
}

TEST(HtmlTemplate, EmptySectionGivesDefaultsButNoBuiltInTexts)
{
    THtmlTemplate t;
    t.LoadFromIni(Sys::TMemIniFile(), SECTION);
    // Numbers and the product-name flag fall back to the same defaults as a new template, but
    // missing texts stay empty rather than taking the built-in ones.
    EXPECT_EQ(t.ItemVisibleSize, 100);
    EXPECT_EQ(t.Charset, 0);
    EXPECT_EQ(t.Name, QString());
    for (const QString *part : {&t.Header, &t.OrderHeader, &t.OrderProduct, &t.OrderFooter, &t.Footer})
        EXPECT_EQ(*part, QString());
    EXPECT_TRUE(t.ShowProductName);
    EXPECT_EQ(t.AnimationUpTime, 3000);
    EXPECT_EQ(t.AnimationShowTime, 1200);
}

TEST(HtmlTemplate, OlderBodyKeyWinsAndIsNotWrittenAgain)
{
    // The older BODY key wins over ORDER_HEADER though it comes later in the section, and its
    // quoted item keeps its inner blank.
    const Sys::TMemIniFile ini = IniOf({"[HTML_TEMPLATE]", "ORDER_HEADER=new", "BODY=old,\"<tr> x\"", "FOOTER="});
    THtmlTemplate t;
    t.LoadFromIni(ini, SECTION);
    EXPECT_EQ(t.OrderHeader, QStringLiteral("old\r\n<tr> x\r\n"));
    // An empty FOOTER value gives an empty footer, not one empty line.
    EXPECT_EQ(t.Footer, QString());

    Sys::TMemIniFile out = ini;
    // Saving drops BODY and writes the loaded body back under ORDER_HEADER as comma text.
    t.SaveToIni(out, SECTION);
    EXPECT_FALSE(out.ValueExists(SECTION, "BODY"));
    EXPECT_EQ(out.ReadString(SECTION, "ORDER_HEADER", "?"), "old,\"<tr> x\"");
}

TEST(HtmlTemplate, CharsetComesFromThePageEncoding)
{
    struct Case
    {
        const char *stored;
        int expected;
    };
    // Only 0, 1 and 2 are taken from ENCODING; a missing key or an out-of-range, negative or
    // non-numeric value gives 0.
    for (const Case &c : {Case{nullptr, 0}, Case{"0", 0}, Case{"1", 1}, Case{"2", 2}, Case{"7", 0}, Case{"-1", 0},
                          Case{"x", 0}}) {
        QStringList lines{"[HTML_TEMPLATE]", "NAME=a"};
        if (c.stored)
            lines << "[HTML]" << QStringLiteral("ENCODING=%1").arg(c.stored);
        THtmlTemplate t;
        // The charset starts at 1, so each case shows that the load overwrites it even when the
        // key is missing or bad.
        t.Charset = 1;
        t.LoadFromIni(IniOf(lines), SECTION);
        EXPECT_EQ(t.Charset, c.expected) << (c.stored ? c.stored : "missing");
    }
}

TEST(HtmlTemplate, StoredTemplateKeepsItsOwnTexts)
{
    // A template saved by an older version, with its own date format, reads back as it was stored.
    const Sys::TMemIniFile ini =
        IniOf({"[HTML_TEMPLATE]", "HEADER=\"<#P TYPE=\"\"DATE\"\" FORMAT=\"\"hh日nn時hh分\"\">\""});
    THtmlTemplate t;
    t.LoadFromIni(ini, SECTION);
    // The stored text is kept as it was, gaining only the final CR LF.
    EXPECT_EQ(t.Header, QStringLiteral("<#P TYPE=\"DATE\" FORMAT=\"hh日nn時hh分\">\r\n"));
}

// ---- the built-in template ----

struct ColumnsCase
{
    // Expected parts of the built-in template for one column choice. The colspan is one more than
    // the number of chosen columns (none gives 1, all six give 7), and empty headings mean no
    // heading row.
    const char *name;
    THtmlTemplateColumns columns;
    QString marks; // six marks in name order
    int colspan;
    QStringList headings;
    QString orderHeader;
    QString orderProduct;
    QString orderFooter;
};

// Cells the built-in writes for each column. Date, number and address go before the product part,
// and total and mall go after it.
const QString DATE_CELL =
    QStringLiteral("  <td class=\"n c\"><div><#P TYPE=\"DATE\" FORMAT=\"mm月dd日 hh時nn分\"></div></td>\r\n");
const QString NUMBER_CELL = QStringLiteral("  <td class=\"n c\"><div><#P TYPE=\"NUMBER\"></div></td>\r\n");
const QString ADDRESS_CELL = QStringLiteral("  <td class=\"n c\"><div><#P TYPE=\"ADDRESS\"></div></td>\r\n");
const QString AMOUNT_CELL = QStringLiteral("  <td class=\"n c\"><div><#P TYPE=\"AMOUNT\">円</div></td>\r\n");
const QString MALL_CELL = QStringLiteral("  <td class=\"n c\"><div><#P TYPE=\"MALL\"></div></td>\r\n");
// The order product text when the product name column is chosen; otherwise the order product is
// empty.
const QString PRODUCT =
    QStringLiteral("<#P TYPE=\"PRODUCT_IMAGE\" attr=\"align='left' \"><#P TYPE=\"PRODUCT_NAME\"><br clear=\"all\" />");

// Sets the six column flags in the order the template name lists them.
THtmlTemplateColumns Columns(bool d, bool n, bool a, bool t, bool p, bool m)
{
    THtmlTemplateColumns c;
    c.OrderDate = d;
    c.OrderNumber = n;
    c.Address = a;
    c.Total = t;
    c.ProductName = p;
    c.MallName = m;
    return c;
}

void PrintTo(const ColumnsCase &c, std::ostream *os) { *os << c.name; }

class BuiltInTemplate : public ::testing::TestWithParam<ColumnsCase>
{
};

TEST_P(BuiltInTemplate, PartsFollowTheColumns)
{
    const ColumnsCase &c = GetParam();
    const THtmlTemplateColumns &k = c.columns;
    const THtmlTemplate t = CreateHtmlTemplate(k);
    // Both CreateHtmlTemplate overloads must build the same template.
    EXPECT_EQ(t, CreateHtmlTemplate(k.OrderDate, k.OrderNumber, k.Address, k.Total, k.ProductName, k.MallName));

    // The name joins each column's word with its mark from the case, in the same order.
    const QStringList m = c.marks.split(u' ');
    EXPECT_EQ(t.Name, QStringLiteral("注文日時%1 注文番号%2 住所%3 商品名%4 合計金額%5 モール名%6")
                          .arg(m[0], m[1], m[2], m[3], m[4], m[5]));

    const QString caption = QStringLiteral("  <td align=\"center\" colspan=\"%1\">\r\n"
                                           "    <strong>現在の注文状況(最新<#P TYPE=\"COUNT\">件)</strong>"
                                           "<#P TYPE=\"DATE\" FORMAT=\"m月d日h時n分\">更新\r\n"
                                           "  </td>\r\n"
                                           "</tr>\r\n")
                                .arg(c.colspan);
    // The caption must follow some head text, so at is above zero, and the header from there to
    // its end is checked whole.
    const qsizetype at = t.Header.indexOf(QStringLiteral("  <td align=\"center\" colspan=\""));
    ASSERT_GT(at, 0);
    QString headingRow;
    // With no column chosen, the header ends after the caption, with no heading row and no tbody
    // opening.
    if (!c.headings.isEmpty()) {
        headingRow = QStringLiteral("<tr>\r\n");
        for (const QString &h : c.headings)
            headingRow += QStringLiteral("  <th>%1</th>\r\n").arg(h);
        headingRow += QStringLiteral("</tr></thead><tbody>\r\n");
    }
    EXPECT_EQ(t.Header.mid(at), caption + headingRow);

    EXPECT_EQ(t.OrderHeader, c.orderHeader);
    EXPECT_EQ(t.OrderProduct, c.orderProduct);
    EXPECT_EQ(t.OrderFooter, c.orderFooter);
    // Every column choice gives this same footer, without a final line end.
    EXPECT_EQ(t.Footer, QStringLiteral("</tbody></table></body></html>"));
    EXPECT_TRUE(t.ShowProductName);
    EXPECT_EQ(t.ItemVisibleSize, 100);
    EXPECT_EQ(t.Charset, 0);
    EXPECT_EQ(t.AnimationUpTime, 3000);
    EXPECT_EQ(t.AnimationShowTime, 1200);
}

// Cells of columns before the product go to the order header and cells after it to the order
// footer. With the product column off, the order product is empty and the order header is only the
// row opening.
INSTANTIATE_TEST_SUITE_P(
    HtmlTemplate, BuiltInTemplate,
    ::testing::Values(
        ColumnsCase{"None", Columns(false, false, false, false, false, false), "なし なし なし なし なし なし", 1,
                    {}, "<tr>\r\n", "", "</tr>\r\n"},
        ColumnsCase{"All", Columns(true, true, true, true, true, true), "あり あり あり あり あり あり", 7,
                    {"注文日時", "注文番号", "住所", "商品名", "合計金額", "モール名"},
                    "<tr>\r\n" + DATE_CELL + NUMBER_CELL + ADDRESS_CELL + "  <td><div>\r\n", PRODUCT,
                    "</div></td>\r\n" + AMOUNT_CELL + MALL_CELL + "</tr>\r\n"},
        ColumnsCase{"OnlyProductName", Columns(false, false, false, false, true, false),
                    "なし なし なし あり なし なし", 2, {"商品名"}, "<tr>\r\n  <td><div>\r\n", PRODUCT,
                    "</div></td>\r\n</tr>\r\n"},
        // The name lists the product before the total; the heading row does the same.
        ColumnsCase{"TotalWithoutProduct", Columns(false, false, false, true, false, false),
                    "なし なし なし なし あり なし", 2, {"合計金額"}, "<tr>\r\n", "", AMOUNT_CELL + "</tr>\r\n"},
        ColumnsCase{"DateAddressMall", Columns(true, false, true, false, false, true),
                    "あり なし あり なし なし あり", 4, {"注文日時", "住所", "モール名"},
                    "<tr>\r\n" + DATE_CELL + ADDRESS_CELL, "", MALL_CELL + "</tr>\r\n"}),
    [](const ::testing::TestParamInfo<ColumnsCase> &info) { return std::string(info.param.name); });

TEST(HtmlTemplate, BuiltInPageHeadStartsAndEndsAsWritten)
{
    const THtmlTemplate t = AllColumns();
    // Split on CR LF, so the list index is the head's line number counted from zero.
    const QStringList lines = t.Header.split(QStringLiteral("\r\n"));
    // 58 lines reach the caption line, the last one checked.
    ASSERT_GE(lines.size(), 58);
    EXPECT_EQ(lines[0], QStringLiteral("<!DOCTYPE html>"));
    // The head carries markers for the charset, item size and both animation times.
    EXPECT_EQ(lines[3], QStringLiteral("  <meta charset=\"<#P TYPE=\"CHARSET\">\">"));
    EXPECT_EQ(lines[38], QStringLiteral("  <script type=\"text/javascript\" src=\"jquery.min.js\"></script>"));
    EXPECT_EQ(lines[43], QStringLiteral("      $(\"tbody tr:gt(<#P TYPE=\"ITEM_SIZE\">)\").hide();"));
    EXPECT_EQ(lines[46], QStringLiteral("      div.animate({height: \"toggle\"}, {duration: <#P TYPE=\"ANIMATION_SHOW_TIME\">});"));
    EXPECT_EQ(lines[47], QStringLiteral("      },<#P TYPE=\"ANIMATION_UP_TIME\">);"));
    // All six columns give the caption a colspan of 7.
    EXPECT_EQ(lines[57], QStringLiteral("  <td align=\"center\" colspan=\"7\">"));
    // No line break between the head's lines other than CR LF.
    EXPECT_FALSE(t.Header.contains(QRegularExpression(QStringLiteral("[^\\r]\\n|\\r[^\\n]"))));
}

} // namespace
