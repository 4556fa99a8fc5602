/*
 * Tests THtmlMaker, which expands `<#P ...>` tags in five template parts (header, order header,
 * product line, order footer, footer) from an order list, a product master list and a fixed time.
 * MakerData builds one fixed set of five orders and three master products. Its Expand method
 * blanks every part, puts the text under test into one part, runs the matching Make call and
 * strips the trailing CR LF. Table-driven TagCase rows feed MakerTag, showing which tags each part
 * accepts and what they print. Plain tests cover charset, masking, line breaks, counts, exclusion,
 * the product index and HTML escaping.
 */
#include "quillane/project/HtmlMaker.h"

#include "shared/Exceptions.h"
#include "shared/StringUtility.h"
#include "tests/quillane/project/PublishTestSupport.h"

#include <gtest/gtest.h>

using namespace PublishTest;
using Mall::Types::TOrderType;
using OrderItem::TOrderItemMaskConfig;

namespace {

// Picks both the template field Expand fills and the Make method it calls. The tables show page
// tags working only in Header and Footer, order tags in the order parts and product lines, and
// product tags only in Product.
enum class Part { Header, OrderHeader, Product, OrderFooter, Footer };

// Orders newest first: 0 Rakuten, 1 Yahoo, 2 group buy, 3 Rakuten without lines, 4 Rakuten with
// a line that is in the exclusion list only.
struct MakerData
{
    TOrderList orders{100};
    TProductList products;
    // The defaults pinned below are CHARSET Shift_JIS, ITEM_SIZE 100, JQUERY jquery.min.js,
    // ANIMATION_UP_TIME 3000 and ANIMATION_SHOW_TIME 1200. Tests change fields here before calling
    // Expand, because Expand copies this template.
    THtmlTemplate htmlTemplate;

    MakerData()
    {
        std::vector<std::unique_ptr<OrderItem::TOrderItem>> list;
        // Lines are name, price, quantity: 商品A at 12800 × 2 gives PRUDUCT_TOTAL 25,600, and the
        // set line gives amount 3.
        list.push_back(RakutenOrder(At(2013, 4, 5, 6, 7, 8), "123456-20130405-0000012345", "東京都千代田区1-1",
                                    1234567, {{"商品A", 12800, 2}, {"お得セット 3個", 500, 3}, {"画像だけ", 1, 1}}));
        // Yahoo lines carry only a name, so price and total tags on them print nothing
        // (PriceOfPlainLine).
        list.push_back(YahooOrder(At(2013, 4, 4, 23, 59, 1), "shop-10001234", "北海道札幌市", 3000, {"ヤフー商品"}));
        // An address of "---" and an amount of 0 come back unchanged as ADDRESS "---" and AMOUNT
        // "0".
        list.push_back(GroupBuyOrder(At(2013, 4, 3, 0, 0, 0), "12-34-567890-X", "---", 0, {"共同購入品"}));
        // No lines: GetProductCount gives 0, product-line expansion prints nothing, and
        // IsExcludedOrder is true.
        list.push_back(RakutenOrder(At(2013, 4, 2), "999999-20130402-0000000001", "京都府京都市", 100, {}));
        list.push_back(RakutenOrder(At(2013, 4, 1), "999999-20130401-0000000002", "沖縄県那覇市", 100, {{"除外品"}}));
        AddAll(orders, std::move(list));
        // The master covers three cases: an exact match with both image and URL, a partial match
        // ("セット" inside "お得セット 3個") with URL only, and an exact match with an image but an empty
        // URL.
        products.push_back(Product("商品A", "item/a.html", TProduct::MATCH_EXACT, "img/a.jpg"));
        products.push_back(Product("セット", "item/set.html", TProduct::MATCH_PARTIAL));
        products.push_back(Product("画像だけ", "", TProduct::MATCH_EXACT, "img/only.png"));
    }

    // The text of one part holding `text`, without the CR LF the expansion adds.
    QString Expand(Part part, const QString &text, int order = 0, int product = 0, int display = 1)
    {
        // Copying keeps the fixture template unchanged between calls. Blanking all five parts
        // leaves text only in the part under test.
        THtmlTemplate t = htmlTemplate;
        t.Header = t.OrderHeader = t.OrderProduct = t.OrderFooter = t.Footer = QString();
        // The text is assigned to t after the maker is built. This works because the maker reads
        // the template at expansion time. The fixed time 2013-04-05 06:07:08 makes page-level DATE
        // tags print 2013/04/05.
        THtmlMaker maker(&t, &orders, &products, At(2013, 4, 5, 6, 7, 8));
        QString result;
        switch (part) {
        case Part::Header: t.Header = text; result = maker.MakeHeader(); break;
        case Part::OrderHeader: t.OrderHeader = text; result = maker.MakeOrderHeader(order); break;
        case Part::Product: t.OrderProduct = text; result = maker.MakeProduct(order, product, display); break;
        case Part::OrderFooter: t.OrderFooter = text; result = maker.MakeOrderFooter(order); break;
        case Part::Footer: t.Footer = text; result = maker.MakeFooter(); break;
        }
        // Every non-empty part comes back ending in CR LF. It is checked once here and chopped, so
        // the expected strings leave it out.
        EXPECT_TRUE(result.endsWith(QStringLiteral("\r\n"))) << text.toStdString();
        result.chop(2);
        return result;
    }
};

// order is the zero-based order index. product is the line within it. display is the number passed
// to MakeProduct, which PRODUCT_INDEX prints: display 7 gives "7".
struct TagCase
{
    const char *name;
    Part part;
    const char *text;
    const char *expected;
    int order = 0;
    int product = 0;
    int display = 1;
};

// Printing only the name makes gtest failure output identify the row instead of dumping raw
// pointers.
void PrintTo(const TagCase &c, std::ostream *os) { *os << c.name; }

class MakerTag : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(MakerTag, Expands)
{
    const TagCase &c = GetParam();
    MakerData data;
    EXPECT_EQ(data.Expand(c.part, QString::fromUtf8(c.text), c.order, c.product, c.display), QString::fromUtf8(c.expected));
}

// One-letter aliases keep each table row short enough to read as a single line.
constexpr Part H = Part::Header;
constexpr Part OH = Part::OrderHeader;
constexpr Part PR = Part::Product;
constexpr Part OF = Part::OrderFooter;
constexpr Part F = Part::Footer;

// The tag name must be P in either case; Q and PP are dropped. TYPE values match
// case-insensitively and may be unquoted, and the first TYPE wins. A tag with no or empty TYPE
// expands to nothing. A tag nested inside an attribute's quotes is still expanded.
const TagCase kGateCases[] = {
    {"UpperNameUpperType", H, "<#P TYPE=\"DATE\" FORMAT=\"yyyy/mm/dd\">", "2013/04/05"},
    {"TypeValueLowerCase", H, "<#P TYPE=\"date\" FORMAT=\"yyyy/mm/dd\">", "2013/04/05"},
    {"LowerNameLowerParam", H, "<#p type=DATE format=\"yyyy/mm/dd\">", "2013/04/05"},
    {"OtherTagName", H, "[<#Q TYPE=\"DATE\">]", "[]"},
    {"LongerTagName", H, "[<#PP TYPE=\"DATE\">]", "[]"},
    {"NoParameters", H, "[<#P>]", "[]"},
    {"EmptyType", H, "[<#P TYPE=\"\">]", "[]"},
    {"FirstTypeCounts", H, "<#P TYPE=\"JQUERY\" TYPE=\"DATE\">", "jquery.min.js"},
    {"DefaultDateFormat", H, "<#P TYPE=\"DATE\">", "2013年04月05日 06日07時06分"},
    {"EmptyFormatIsTheDefault", H, "<#P TYPE=\"DATE\" FORMAT=\"\">", "2013年04月05日 06日07時06分"},
    {"MinutesAfterHour", H, "<#P TYPE=\"DATE\" FORMAT=\"m月d日h時n分\">", "4月5日6時7分"},
    {"TextAroundAndTwoTags", H, "a<#P TYPE=ITEM_SIZE>b<#P TYPE=ANIMATION_UP_TIME>c", "a100b3000c"},
    {"TagInsideAttribute", H, "<meta charset=\"<#P TYPE=\"CHARSET\">\">", "<meta charset=\"Shift_JIS\">"},
};
// The lambda turns each row's name into the test-name suffix, for example
// Gate/MakerTag.Expands/Charset.
INSTANTIATE_TEST_SUITE_P(Gate, MakerTag, ::testing::ValuesIn(kGateCases),
                         [](const auto &info) { return std::string(info.param.name); });

// COUNT is 5 because it counts every order, including those without lines or with only excluded
// lines. Order and product tags in header or footer print nothing.
const TagCase kPageCases[] = {
    {"Count", H, "<#P TYPE=COUNT>", "5"},
    {"CountInFooter", F, "<#P TYPE=COUNT>", "5"},
    {"Charset", H, "<#P TYPE=CHARSET>", "Shift_JIS"},
    {"ItemSize", H, "<#P TYPE=ITEM_SIZE>", "100"},
    {"Jquery", H, "<#P TYPE=JQUERY>", "jquery.min.js"},
    {"AnimationUpTime", H, "<#P TYPE=ANIMATION_UP_TIME>", "3000"},
    {"AnimationShowTime", F, "<#P TYPE=ANIMATION_SHOW_TIME>", "1200"},
    {"UnknownType", H, "[<#P TYPE=NOTHING>]", "[]"},
    {"OrderTagInPage", H, "[<#P TYPE=NUMBER><#P TYPE=INDEX><#P TYPE=ADDRESS>]", "[]"},
    {"ProductTagInPage", F, "[<#P TYPE=PRODUCT_NAME prefix=x>]", "[]"},
};
INSTANTIATE_TEST_SUITE_P(Page, MakerTag, ::testing::ValuesIn(kPageCases),
                         [](const auto &info) { return std::string(info.param.name); });

// INDEX is one-based, so order 2 prints 3 and order 3 prints 4. With the default mask, NUMBER
// stars the middle and keeps the final digits shown. ADDRESS reduces to the prefecture. AMOUNT
// gets thousands separators.
const TagCase kOrderCases[] = {
    {"Index", OH, "<#P TYPE=INDEX>", "3", 2},
    {"Date", OH, "<#P TYPE=DATE FORMAT=\"mm月dd日 hh時nn分\">", "04月04日 23時59分", 1},
    {"DateDefault", OF, "<#P TYPE=DATE>", "2013年04月04日 23日59時23分", 1},
    {"NumberMasked", OH, "<#P TYPE=NUMBER>", "123456-20130405-*******345", 0},
    {"NumberYahoo", OH, "<#P TYPE=NUMBER>", "shop-******34", 1},
    {"Address", OH, "<#P TYPE=ADDRESS>", "東京都", 0},
    {"AddressNone", OF, "<#P TYPE=ADDRESS>", "---", 2},
    {"AmountSeparators", OF, "<#P TYPE=AMOUNT>円", "1,234,567円", 0},
    {"AmountZero", OF, "<#P TYPE=AMOUNT>", "0", 2},
    {"MallRakuten", OF, "<#P TYPE=MALL>", "楽天市場", 0},
    {"MallYahoo", OF, "<#P TYPE=MALL>", "Yahoo! ショッピング", 1},
    {"MallGroupBuy", OF, "<#P TYPE=MALL>", "楽天共同購入", 2},
    {"PageTagInOrder", OH, "[<#P TYPE=COUNT><#P TYPE=CHARSET>]", "[]", 0},
    {"ProductTagInOrder", OF, "[<#P TYPE=PRODUCT_NAME prefix=x><#P TYPE=PRODUCT_INDEX>]", "[]", 0},
    {"OrderWithoutLines", OH, "<#P TYPE=INDEX>", "4", 3},
};
INSTANTIATE_TEST_SUITE_P(Order, MakerTag, ::testing::ValuesIn(kOrderCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An image links to the master URL when both exist, is a bare img without a URL, and prints
// nothing, prefix and suffix included, without an image or a master. Only the PRUDUCT_ spellings
// of price, amount and total expand. prefix and suffix wrap product tags only. An out-of-range
// line, or any line of an order without lines, empties order tags as well.
const TagCase kProductCases[] = {
    {"ImageWithLinkAndAttr", PR, "<#P TYPE=\"PRODUCT_IMAGE\" attr=\"align='left' \">",
     "<a href=\"item/a.html\" target=\"_blank\"><img src=\"img/a.jpg\" align='left' /></a>"},
    {"ImageWithoutAttr", PR, "<#P TYPE=PRODUCT_IMAGE>",
     "<a href=\"item/a.html\" target=\"_blank\"><img src=\"img/a.jpg\" /></a>"},
    {"ImageWithoutUrl", PR, "<#P TYPE=PRODUCT_IMAGE prefix=[ suffix=]>", "[<img src=\"img/only.png\" />]", 0, 2},
    {"ImageMasterWithoutImage", PR, "[<#P TYPE=PRODUCT_IMAGE prefix=x suffix=y>]", "[]", 0, 1},
    {"ImageWithoutMaster", PR, "[<#P TYPE=PRODUCT_IMAGE prefix=[>]", "[]", 1, 0},
    {"NameLinked", PR, "<#P TYPE=PRODUCT_NAME>", "<a href=\"item/a.html\" target=\"_blank\">商品A</a>"},
    {"NamePartialMatchLinked", PR, "<#P TYPE=PRODUCT_NAME>",
     "<a href=\"item/set.html\" target=\"_blank\">お得セット 3個</a>", 0, 1},
    {"NameWithPrefixSuffix", PR, "<#P TYPE=PRODUCT_NAME prefix=\"<li>\" suffix=\"</li>\">",
     "<li><a href=\"item/a.html\" target=\"_blank\">商品A</a></li>"},
    {"NameWithoutMaster", PR, "<#P TYPE=PRODUCT_NAME prefix=[ suffix=]>", "[ヤフー商品]", 1},
    {"NameWithImageButNoUrl", PR, "<#P TYPE=PRODUCT_NAME>", "画像だけ", 0, 2},
    {"Index", PR, "<#P TYPE=PRODUCT_INDEX prefix=x>", "7", 0, 1, 7},
    {"Price", PR, "<#P TYPE=PRUDUCT_PRICE>", "12,800"},
    {"Amount", PR, "<#P TYPE=PRUDUCT_AMOUNT>", "3", 0, 1},
    {"Total", PR, "<#P TYPE=PRUDUCT_TOTAL>", "25,600"},
    {"PriceSpelledRight", PR, "[<#P TYPE=PRODUCT_PRICE><#P TYPE=PRODUCT_AMOUNT><#P TYPE=PRODUCT_TOTAL>]", "[]"},
    {"PriceOfPlainLine", PR, "[<#P TYPE=PRUDUCT_PRICE><#P TYPE=PRUDUCT_TOTAL>]", "[]", 1},
    {"OrderTagsInProduct", PR, "<#P TYPE=NUMBER>/<#P TYPE=INDEX>/<#P TYPE=ADDRESS>/<#P TYPE=MALL>",
     "shop-******34/2/北海道/Yahoo! ショッピング", 1},
    {"PrefixOnlyForProductTags", PR, "<#P TYPE=INDEX prefix=x suffix=y>", "1"},
    {"PageTagInProduct", PR, "[<#P TYPE=COUNT><#P TYPE=JQUERY>]", "[]"},
    {"ProductIndexOutOfRange", PR, "[<#P TYPE=PRODUCT_NAME><#P TYPE=INDEX><#P TYPE=NUMBER>]", "[]", 0, 3},
    {"OrderWithoutLines", PR, "[<#P TYPE=INDEX>]", "[]", 3, 0},
};
INSTANTIATE_TEST_SUITE_P(Product, MakerTag, ::testing::ValuesIn(kProductCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Template values 0, 1 and 2 map to a charset name. Any other value, including -1, prints an empty
// string.
TEST(HtmlMaker, CharsetFollowsTheTemplate)
{
    for (const auto &[charset, name] : std::vector<std::pair<int, QString>>{
             {0, "Shift_JIS"}, {1, "UTF-8"}, {2, "EUC-JP"}, {3, ""}, {-1, ""}}) {
        MakerData data;
        data.htmlTemplate.Charset = charset;
        EXPECT_EQ(data.Expand(H, "<#P TYPE=CHARSET>"), name) << charset;
    }
}

TEST(HtmlMaker, ShowProductNameOffHidesNamesOfProductsWithImages)
{
    MakerData data;
    data.htmlTemplate.ShowProductName = false;
    EXPECT_EQ(data.Expand(PR, "<#P TYPE=PRODUCT_NAME>"), "");
    EXPECT_EQ(data.Expand(PR, "<#P TYPE=PRODUCT_NAME prefix=[ suffix=]>"), "[]");
    EXPECT_EQ(data.Expand(PR, "<#P TYPE=PRODUCT_NAME prefix=[ suffix=]>", 0, 2), "[]");
    // Without an image the name stays.
    EXPECT_EQ(data.Expand(PR, "<#P TYPE=PRODUCT_NAME>", 0, 1),
              "<a href=\"item/set.html\" target=\"_blank\">お得セット 3個</a>");
    // A Yahoo line has no master match, so it has no image and keeps its plain, unlinked name.
    EXPECT_EQ(data.Expand(PR, "<#P TYPE=PRODUCT_NAME>", 1), "ヤフー商品");
}

TEST(HtmlMaker, NumberUsesTheTemplatesMask)
{
    MakerData data;
    // With this setting for Rakuten, the last four characters become stars instead of the default
    // middle run.
    data.htmlTemplate.MaskConfigList.Set(TOrderType::mtRakuten, TOrderItemMaskConfig(4, TOrderItemMaskConfig::MASK_TYPE_HIDE));
    EXPECT_EQ(data.Expand(OH, "<#P TYPE=NUMBER>"), "123456-20130405-000001****");
}

TEST(HtmlMaker, PartsEndWithLineBreaksAndEmptyPartsGiveNothing)
{
    MakerData data;
    // The second argument is the header. A bare LF inside a part becomes CR LF, and an empty part
    // gives an empty string with no line break. A part that is only CR LF yields exactly one CR
    // LF, not two.
    THtmlTemplate t(QString(), "a\nb", "x<#P TYPE=INDEX>", QString(), "\r\n", "end", true, 100, 0, 1, 2);
    THtmlMaker maker(&t, &data.orders, &data.products, At(2013, 1, 1));
    EXPECT_EQ(maker.MakeHeader(), "a\r\nb\r\n");
    EXPECT_EQ(maker.MakeOrderHeader(1), "x2\r\n");
    EXPECT_EQ(maker.MakeProduct(0, 0, 1), "");
    EXPECT_EQ(maker.MakeOrderFooter(0), "\r\n");
    EXPECT_EQ(maker.MakeFooter(), "end\r\n");
}

TEST(HtmlMaker, TemplateChangesBetweenExpansionsAreSeen)
{
    MakerData data;
    // The maker keeps a pointer to t, so editing t.Header between calls changes the next
    // MakeHeader result.
    THtmlTemplate t(QString(), "<#P TYPE=COUNT>", "", "", "", "", true, 100, 0, 1, 2);
    THtmlMaker maker(&t, &data.orders, &data.products, At(2013, 1, 1));
    EXPECT_EQ(maker.MakeHeader(), "5\r\n");
    t.Header = QStringLiteral("<#P TYPE=ITEM_SIZE>");
    EXPECT_EQ(maker.MakeHeader(), "100\r\n");
}

TEST(HtmlMaker, HandlersCalledDirectlySeeEachTagAfresh)
{
    MakerData data;
    THtmlMaker maker(&data.htmlTemplate, &data.orders, &data.products, At(2013, 1, 1));
    using PageProducer::TTag;
    QStringList params{QStringLiteral("TYPE=COUNT")};
    // Only tgCustom tags named P or p are handled; other names, other tag kinds and an empty
    // parameter list give "".
    EXPECT_EQ(maker.OnPageTag(TTag::tgCustom, QString::fromLatin1("Q"), params), "");
    EXPECT_EQ(maker.OnPageTag(TTag::tgCustom, QString::fromLatin1("P"), params), "5");
    EXPECT_EQ(maker.OnPageTag(TTag::tgLink, QString::fromLatin1("P"), params), "");
    params[0] = QStringLiteral("TYPE=jquery");
    EXPECT_EQ(maker.OnPageTag(TTag::tgCustom, QString::fromLatin1("p"), params), "jquery.min.js");
    EXPECT_EQ(maker.OnPageTag(TTag::tgCustom, QString::fromLatin1("P"), {}), "");

    QString output;
    // ReplaceOrderTag reports through its return value whether the name is an order tag. Here
    // AMOUNT resolves against the first order (1,234,567), and a product tag name returns false.
    EXPECT_TRUE(maker.ReplaceOrderTag("AMOUNT", {}, output));
    EXPECT_EQ(output, "1,234,567");
    EXPECT_FALSE(maker.ReplaceOrderTag("PRODUCT_NAME", {}, output));
}

TEST(HtmlMaker, OrderIndexOutsideTheListRaises)
{
    MakerData data;
    THtmlTemplate t(QString(), "", "<#P TYPE=INDEX>", "<#P TYPE=INDEX>", "plain", "", true, 100, 0, 1, 2);
    THtmlMaker maker(&t, &data.orders, &data.products, At(2013, 1, 1));
    // Order indexes outside 0..4, including negative ones, raise Exception instead of expanding to
    // nothing.
    EXPECT_THROW(maker.MakeOrderHeader(5), Exception);
    EXPECT_THROW(maker.MakeProduct(-1, 0, 1), Exception);
    EXPECT_THROW(maker.GetProductCount(9), Exception);
}

TEST(HtmlMaker, CountsAndExclusions)
{
    MakerData data;
    THtmlMaker maker(&data.htmlTemplate, &data.orders, &data.products, At(2013, 1, 1));
    EXPECT_EQ(maker.GetOrderCount(), 5);
    EXPECT_EQ(maker.GetProductCount(0), 3);
    EXPECT_EQ(maker.GetProductCount(3), 0);

    TProductList exclude;
    exclude.push_back(Product("除外", "", TProduct::MATCH_PREFIX));
    exclude.push_back(Product("商品A", "", TProduct::MATCH_EXACT));
    EXPECT_FALSE(maker.IsExcludedOrder(exclude, 0)); // one of three lines excluded
    EXPECT_TRUE(maker.IsExcludedProduct(exclude, 0, 0));
    EXPECT_FALSE(maker.IsExcludedProduct(exclude, 0, 1));
    EXPECT_TRUE(maker.IsExcludedOrder(exclude, 3)); // no lines
    EXPECT_TRUE(maker.IsExcludedOrder(exclude, 4)); // every line
    EXPECT_FALSE(maker.IsExcludedOrder(TProductList(), 0));

    // Built with a null order list, both counts report -1 instead of throwing.
    const THtmlMaker without(&data.htmlTemplate, nullptr, &data.products, At(2013, 1, 1));
    EXPECT_EQ(without.GetOrderCount(), -1);
    EXPECT_EQ(without.GetProductCount(0), -1);
}

TEST(HtmlMaker, IndexedLookupsGiveTheSameText)
{
    MakerData data;
    data.htmlTemplate.OrderProduct =
        QStringLiteral("<#P TYPE=PRODUCT_IMAGE attr=\"align='left' \"><#P TYPE=PRODUCT_NAME><br clear=\"all\" />");
    THtmlMaker plain(&data.htmlTemplate, &data.orders, &data.products, At(2013, 1, 1));
    THtmlMaker indexed(&data.htmlTemplate, &data.orders, &data.products, At(2013, 1, 1));
    // BuildProductIndex changes how master products are looked up but must not change any
    // expansion. Passing i + 1 as display varies PRODUCT_INDEX too.
    indexed.BuildProductIndex();
    for (int i = 0; i < plain.GetOrderCount(); ++i)
        for (int j = 0; j < plain.GetProductCount(i); ++j)
            EXPECT_EQ(indexed.MakeProduct(i, j, i + 1), plain.MakeProduct(i, j, i + 1)) << i << "," << j;
}

// ---- values from mails are text on the page, never markup ----

TEST(HtmlMaker, OrderValuesAreEscapedTemplateTextIsNot)
{
    TOrderList orders;
    std::vector<std::unique_ptr<OrderItem::TOrderItem>> list;
    // Number, address and line names come from the orders and hold markup characters, so they must
    // be escaped where they are printed.
    list.push_back(YahooOrder(At(2013, 4, 5), "<b>\"1\"</b>", "<script>alert('x')</script>&", 100,
                              {"<img src=x onerror=alert(1)>", "Tom & \"Jerry's\""}));
    AddAll(orders, std::move(list));
    TProductList products;
    products.push_back(Product("Tom & \"Jerry's\"", "item.html?a=1&b=\"2\"", TProduct::MATCH_EXACT,
                               "img\" onerror=\"alert(1).jpg"));
    THtmlTemplate t(QString(), "", "<td><#P TYPE=NUMBER>|<#P TYPE=ADDRESS></td>",
                    "<#P TYPE=PRODUCT_IMAGE attr=\"class='<x>' \" prefix=\"<li>\"><#P TYPE=PRODUCT_NAME suffix=\"<br>\">",
                    "", "", true, 100, 0, 1, 2);
    THtmlMaker maker(&t, &orders, &products, At(2013, 4, 5));

    // The template text, including the attr value and prefix and suffix, is copied verbatim. Only
    // values from orders and the master are escaped.
    EXPECT_EQ(maker.MakeOrderHeader(0), "<td>&lt;b&gt;&quot;1&quot;&lt;/b&gt;|---</td>\r\n")
        << "a number without trailing digits is not masked; the address has no prefecture";
    EXPECT_EQ(maker.MakeProduct(0, 0, 1), "&lt;img src=x onerror=alert(1)&gt;<br>\r\n");
    EXPECT_EQ(maker.MakeProduct(0, 1, 1),
              "<li><a href=\"item.html?a=1&amp;b=&quot;2&quot;\" target=\"_blank\">"
              "<img src=\"img&quot; onerror=&quot;alert(1).jpg\" class='<x>' /></a>"
              "<a href=\"item.html?a=1&amp;b=&quot;2&quot;\" target=\"_blank\">Tom &amp; &quot;Jerry&#39;s&quot;</a><br>\r\n");
}

TEST(HtmlMaker, EscapedNumberAndPrefecture)
{
    TOrderList orders;
    std::vector<std::unique_ptr<OrderItem::TOrderItem>> list;
    // The address keeps its text up to 県 as the prefecture, and that text is escaped too.
    list.push_back(GroupBuyOrder(At(2013, 4, 5), "<i>", "<b>県", 100, {"x"}));
    AddAll(orders, std::move(list));
    THtmlTemplate t(QString(), "", "<#P TYPE=NUMBER>|<#P TYPE=ADDRESS>", "", "", "", true, 100, 0, 1, 2);
    const TProductList products;
    THtmlMaker maker(&t, &orders, &products, At(2013, 4, 5));
    EXPECT_EQ(maker.MakeOrderHeader(0), "&lt;i&gt;|&lt;b&gt;県\r\n");
}

TEST(HtmlMaker, EscapeAndCommaHelpers)
{
    // EscapeHtml replaces & < > " and ' only. Other characters, including Japanese text, pass
    // through unchanged, and an empty string stays empty.
    EXPECT_EQ(TBaseFileMaker::EscapeHtml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
    EXPECT_EQ(TBaseFileMaker::EscapeHtml("普通の名前"), "普通の名前");
    EXPECT_EQ(TBaseFileMaker::EscapeHtml(""), "");
    // The values cross each comma boundary, both signs and the 32-bit limits, and CommaNumber must
    // agree with ToCommaText on every one of them.
    for (const qint64 v : {0LL, 1LL, 12LL, 999LL, 1000LL, 12800LL, 999999LL, 1000000LL, -1LL, -1000LL, -123456789LL,
                           2147483647LL, -2147483648LL}) {
        EXPECT_EQ(TBaseFileMaker::CommaNumber(v), StringUtility::TUtility::ToCommaText(QString::number(v))) << v;
    }
}

// Each character HTML escapes (and a plain one) after runs of every length up to two blocks of eight (the runs are
// searched eight units at a time), appended as EscapeHtml gives it.
TEST(HtmlMaker, AppendsEscapedRunsOfEachLength)
{
    // 19 units, two of them outside ASCII, so the prefixes reach past two blocks of eight.
    const QString plain = QStringLiteral("名前abcdefghijklmnopq");
    for (const QChar unit : QStringLiteral("&<>\"'x")) {
        QString text;
        QString expected;
        // text joins every prefix of plain, from empty to full, with the unit after each. A single
        // string therefore holds runs of every length.
        for (qsizetype length = 0; length <= plain.size(); ++length) {
            text += plain.left(length) + unit;
            expected += plain.left(length) + TBaseFileMaker::EscapeHtml(QString(unit));
        }
        // Starting with "before " checks that AppendEscapedHtml appends to out and leaves earlier
        // contents in place.
        QString out = QStringLiteral("before ");
        TBaseFileMaker::AppendEscapedHtml(out, text);
        EXPECT_EQ(out, QStringLiteral("before ") + expected) << QString(unit).toStdString();
        EXPECT_EQ(TBaseFileMaker::EscapeHtml(text), expected) << QString(unit).toStdString();
    }
}

} // namespace
