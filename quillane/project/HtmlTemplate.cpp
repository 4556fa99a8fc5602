/*
 * Holds the page template's values, writes them to and reads them from an ini section, and builds
 * the built-in template from six column choices. The built-in head is assembled from fixed line
 * tables, with the caption's column span computed from the number of chosen columns. The per-order
 * row is split across parts: the product-name cell opens in the order head, is filled by one
 * product part per line, and closes in the order tail. Multi-line texts travel through the ini as
 * comma texts and come back with CR LF after every line.
 */
#include "quillane/project/HtmlTemplate.h"

#include "shared/CommaText.h"
#include "shared/IniFile.h"
#include "shared/StringUtility.h"
#include "shared/SysUtils.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

const QString KEY_ITEM_VISIBLE_SIZE = QStringLiteral("ITEM_VISIBLE_SIZE");
const QString KEY_NAME = QStringLiteral("NAME");
const QString KEY_HEADER = QStringLiteral("HEADER");
// BODY is only ever read: LoadFromIni prefers it when present, and SaveToIni never writes it.
const QString KEY_BODY = QStringLiteral("BODY");
const QString KEY_ORDER_HEADER = QStringLiteral("ORDER_HEADER");
const QString KEY_ORDER_PRODUCT = QStringLiteral("ORDER_PRODUCT");
const QString KEY_ORDER_FOOTER = QStringLiteral("ORDER_FOOTER");
const QString KEY_FOOTER = QStringLiteral("FOOTER");
const QString KEY_SHOW_PRODUCT_NAME = QStringLiteral("SHOW_PRODUCT_NAME");
const QString KEY_ITEM_MASK = QStringLiteral("ITEM_MASK");
const QString KEY_ANIMATION_UP_TIME = QStringLiteral("ANIMATION_UP_TIME");
const QString KEY_ANIMATION_SHOW_TIME = QStringLiteral("ANIMATION_SHOW_TIME");

// These defaults serve Reset, the built-in template and LoadFromIni when a key is missing; the two
// times reach the page script's setInterval and animate calls as milliseconds.
constexpr int DEFAULT_ITEM_VISIBLE_SIZE = 100;
constexpr int DEFAULT_ANIMATION_UP_TIME = 3000;
constexpr int DEFAULT_ANIMATION_SHOW_TIME = 1200;

// Every line, the last included, is followed by CR LF, and an empty list gives an empty string;
// for example {"a","b"} gives "a\r\nb\r\n".
QString JoinLines(const QStringList &lines)
{
    QString result;
    for (const QString &line : lines) {
        result += line;
        result += CRLF;
    }
    return result;
}

// The page head up to the opening quote of the caption's colspan value.
const char16_t *const PAGE_HEAD[] = {
    u"<!DOCTYPE html>",
    u"<html lang=\"ja\">",
    u"<head>",
    u"  <meta charset=\"<#P TYPE=\"CHARSET\">\">",
    u"  <title>現在の注文状況</title>",
    u"  <style>",
    u"  table {",
    u"    border:solid 1px #ccc;",
    u"  }",
    u"  thead tr {",
    u"    background-color: #ffffcc;",
    u"  }",
    u"  tbody tr {",
    u"    background-color: #ffffff;",
    u"  }",
    u"  td, th{",
    u"    padding: 4px;",
    u"    border:solid 1px #ccc;",
    u"    vertical-align:top;",
    u"  }",
    u"  th {",
    u"    text-align: center;",
    u"    white-space: nowrap;",
    u"  }",
    u"  td.c {",
    u"    text-align: center;",
    u"  }",
    u"  td.r {",
    u"    text-align: right;",
    u"  }",
    u"  td.n {",
    u"    white-space: nowrap;",
    u"  }",
    u"  a img {",
    u"   border-style:none;",
    u"   margin: 0px 4px 4px 4px;",
    u"  }",
    u"  </style>",
    u"  <script type=\"text/javascript\" src=\"jquery.min.js\"></script>",
    u"  <script>",
    u"  timer = setInterval(function(){",
    u"      $(\"tbody tr:last\").show();",
    u"      $(\"tbody tr:last\").prependTo(\"tbody\");",
    u"      $(\"tbody tr:gt(<#P TYPE=\"ITEM_SIZE\">)\").hide();",
    u"      var div = $(\"tbody tr:first\").children(\"td\").children(\"div\");",
    u"      div.hide();",
    u"      div.animate({height: \"toggle\"}, {duration: <#P TYPE=\"ANIMATION_SHOW_TIME\">});",
    u"      },<#P TYPE=\"ANIMATION_UP_TIME\">);",
    u"  $(function(){",
    u"      $(\"tbody tr:gt(<#P TYPE=\"ITEM_SIZE\">)\").hide();",
    u"  });",
    u"    </script>",
    u"</head>",
    u"<body>",
    u"<table cellspacing=\"0\" cellpadding=\"3\" bgcolor=\"#ffffff\" width=\"100%\">",
    u"<thead>",
    u"<tr>",
    u"  <td align=\"center\" colspan=\"",
};

// Appended right after the column-span number: its first entry closes the colspan value and the td
// tag, and each entry is followed by CR LF. The caption holds a COUNT tag and a DATE tag with its
// own format.
const char16_t *const CAPTION_TAIL[] = {
    u"\">",
    u"    <strong>現在の注文状況(最新<#P TYPE=\"COUNT\">件)</strong><#P TYPE=\"DATE\" FORMAT=\"m月d日h時n分\">更新",
    u"  </td>",
    u"</tr>",
};

// Gives one of two fixed marks for a chosen or unchosen column; it is used only in the built-in
// name.
QString Mark(bool flag)
{
    return flag ? QStringLiteral("あり") : QStringLiteral("なし");
}

} // namespace

THtmlTemplate::THtmlTemplate()
{
    // Delegating to Reset keeps a default-constructed template identical to a reset one.
    Reset();
}

THtmlTemplate::THtmlTemplate(const QString &name, const QString &header, const QString &orderHeader,
                             const QString &orderProduct, const QString &orderFooter, const QString &footer,
                             bool showProductName, int itemVisibleSize, int charset, int animationUpTime,
                             int animationShowTime)
    : ItemVisibleSize(itemVisibleSize), Charset(charset), Name(Sys::Trim(name)), Header(header),
      OrderHeader(orderHeader), OrderProduct(orderProduct), OrderFooter(orderFooter), Footer(footer),
      ShowProductName(showProductName), AnimationUpTime(animationUpTime), AnimationShowTime(animationShowTime)
{}

bool THtmlTemplate::operator==(const THtmlTemplate &other) const
{
    return ItemVisibleSize == other.ItemVisibleSize && Charset == other.Charset &&
           ShowProductName == other.ShowProductName && AnimationUpTime == other.AnimationUpTime &&
           AnimationShowTime == other.AnimationShowTime && Name == other.Name && IsSameLines(Header, other.Header) &&
           IsSameLines(OrderHeader, other.OrderHeader) && IsSameLines(OrderProduct, other.OrderProduct) &&
           IsSameLines(OrderFooter, other.OrderFooter) && IsSameLines(Footer, other.Footer) &&
           MaskConfigList == other.MaskConfigList;
}

void THtmlTemplate::Reset()
{
    // Only the name, the five texts and ShowProductName come from the all-columns built-in; the
    // numbers and charset are set directly from the constants.
    const THtmlTemplate builtIn = CreateHtmlTemplate(true, true, true, true, true, true);
    ItemVisibleSize = DEFAULT_ITEM_VISIBLE_SIZE;
    Charset = 0;
    Name = builtIn.Name;
    Header = builtIn.Header;
    OrderHeader = builtIn.OrderHeader;
    OrderProduct = builtIn.OrderProduct;
    OrderFooter = builtIn.OrderFooter;
    Footer = builtIn.Footer;
    ShowProductName = builtIn.ShowProductName;
    MaskConfigList.Reset();
    AnimationUpTime = DEFAULT_ANIMATION_UP_TIME;
    AnimationShowTime = DEFAULT_ANIMATION_SHOW_TIME;
}

void THtmlTemplate::SaveToIni(Sys::TMemIniFile &ini, const QString &section) const
{
    // Erasing first drops any key not written below, such as BODY; a leftover BODY would otherwise
    // keep overriding ORDER_HEADER on the next load.
    ini.EraseSection(section);
    ini.WriteInteger(section, KEY_ITEM_VISIBLE_SIZE, ItemVisibleSize);
    ini.WriteString(section, KEY_NAME, Name);
    ini.WriteString(section, KEY_HEADER, LinesToCommaText(Header));
    ini.WriteString(section, KEY_ORDER_HEADER, LinesToCommaText(OrderHeader));
    ini.WriteString(section, KEY_ORDER_PRODUCT, LinesToCommaText(OrderProduct));
    ini.WriteString(section, KEY_ORDER_FOOTER, LinesToCommaText(OrderFooter));
    ini.WriteString(section, KEY_FOOTER, LinesToCommaText(Footer));
    ini.WriteBool(section, KEY_SHOW_PRODUCT_NAME, ShowProductName);
    MaskConfigList.SaveToIni(ini, section, KEY_ITEM_MASK);
    ini.WriteInteger(section, KEY_ANIMATION_UP_TIME, AnimationUpTime);
    ini.WriteInteger(section, KEY_ANIMATION_SHOW_TIME, AnimationShowTime);
}

void THtmlTemplate::LoadFromIni(const Sys::TMemIniFile &ini, const QString &section)
{
    ItemVisibleSize = ini.ReadInteger(section, KEY_ITEM_VISIBLE_SIZE, DEFAULT_ITEM_VISIBLE_SIZE);
    // Missing text keys give empty parts, not the built-in ones; only the numbers and
    // ShowProductName have defaults.
    Name = ini.ReadString(section, KEY_NAME, QString());
    Header = CommaTextToLines(ini.ReadString(section, KEY_HEADER, QString()));
    // A present BODY key wins over ORDER_HEADER, even when both exist.
    const QString &orderHeaderKey = ini.ValueExists(section, KEY_BODY) ? KEY_BODY : KEY_ORDER_HEADER;
    OrderHeader = CommaTextToLines(ini.ReadString(section, orderHeaderKey, QString()));
    OrderProduct = CommaTextToLines(ini.ReadString(section, KEY_ORDER_PRODUCT, QString()));
    OrderFooter = CommaTextToLines(ini.ReadString(section, KEY_ORDER_FOOTER, QString()));
    Footer = CommaTextToLines(ini.ReadString(section, KEY_FOOTER, QString()));
    ShowProductName = ini.ReadBool(section, KEY_SHOW_PRODUCT_NAME, true);
    MaskConfigList.LoadFromIni(ini, section, KEY_ITEM_MASK);
    AnimationUpTime = ini.ReadInteger(section, KEY_ANIMATION_UP_TIME, DEFAULT_ANIMATION_UP_TIME);
    AnimationShowTime = ini.ReadInteger(section, KEY_ANIMATION_SHOW_TIME, DEFAULT_ANIMATION_SHOW_TIME);

    // The charset comes from a section outside the template's own, and only 0, 1 or 2 are kept;
    // for example, 3 or -1 becomes 0.
    const int charset = ini.ReadInteger(QStringLiteral("HTML"), QStringLiteral("ENCODING"), 0);
    Charset = (charset >= 0 && charset <= 2) ? charset : 0;
}

THtmlTemplate CreateHtmlTemplate(const THtmlTemplateColumns &columns)
{
    // The number of chosen columns sets the caption's colspan to count + 1; for example, choosing
    // date, number and total gives count 3 and colspan 4.
    const bool flags[] = {columns.OrderDate, columns.OrderNumber, columns.Address,
                          columns.Total,     columns.ProductName, columns.MallName};
    int count = 0;
    for (const bool flag : flags)
        count += flag ? 1 : 0;

    // The marks fill the name in the order date, number, address, product name, total, mall, which
    // is the page's column order and not the order of the flags array.
    const QString name = QStringLiteral("注文日時%1 注文番号%2 住所%3 商品名%4 合計金額%5 モール名%6")
                             .arg(Mark(columns.OrderDate), Mark(columns.OrderNumber), Mark(columns.Address),
                                  Mark(columns.ProductName), Mark(columns.Total), Mark(columns.MallName));

    QStringList head;
    for (const char16_t *line : PAGE_HEAD)
        head.append(QString::fromUtf16(line));
    // The lines are joined without a trailing CR LF, so the span number follows the opening quote
    // of the colspan value directly.
    QString header = head.join(CRLF);
    header += QString::number(count + 1);
    for (const char16_t *line : CAPTION_TAIL) {
        header += QString::fromUtf16(line);
        header += CRLF;
    }
    // The column heads and the opening of the table body are written only when at least one column
    // is chosen.
    if (count > 0) {
        QStringList row{QStringLiteral("<tr>")};
        if (columns.OrderDate)
            row.append(QStringLiteral("  <th>注文日時</th>"));
        if (columns.OrderNumber)
            row.append(QStringLiteral("  <th>注文番号</th>"));
        if (columns.Address)
            row.append(QStringLiteral("  <th>住所</th>"));
        if (columns.ProductName)
            row.append(QStringLiteral("  <th>商品名</th>"));
        if (columns.Total)
            row.append(QStringLiteral("  <th>合計金額</th>"));
        if (columns.MallName)
            row.append(QStringLiteral("  <th>モール名</th>"));
        row.append(QStringLiteral("</tr></thead><tbody>"));
        header += JoinLines(row);
    }

    // Each order row opens with the date, number and address cells. With a product-name column,
    // the order head leaves that cell's td and div open for the product lines.
    QStringList orderHeader{QStringLiteral("<tr>")};
    if (columns.OrderDate)
        orderHeader.append(
            QStringLiteral("  <td class=\"n c\"><div><#P TYPE=\"DATE\" FORMAT=\"mm月dd日 hh時nn分\"></div></td>"));
    if (columns.OrderNumber)
        orderHeader.append(QStringLiteral("  <td class=\"n c\"><div><#P TYPE=\"NUMBER\"></div></td>"));
    if (columns.Address)
        orderHeader.append(QStringLiteral("  <td class=\"n c\"><div><#P TYPE=\"ADDRESS\"></div></td>"));
    if (columns.ProductName)
        orderHeader.append(QStringLiteral("  <td><div>"));

    // There is one product part per product line, placed inside the open product cell; with no
    // product-name column it is empty, so product lines add nothing.
    const QString orderProduct =
        columns.ProductName
            ? QStringLiteral(
                  "<#P TYPE=\"PRODUCT_IMAGE\" attr=\"align='left' \"><#P TYPE=\"PRODUCT_NAME\"><br clear=\"all\" />")
            : QString();

    QStringList orderFooter;
    // Closes the product cell opened in the order head before the total and mall cells, keeping
    // the column order of the header row.
    if (columns.ProductName)
        orderFooter.append(QStringLiteral("</div></td>"));
    if (columns.Total)
        orderFooter.append(QStringLiteral("  <td class=\"n c\"><div><#P TYPE=\"AMOUNT\">円</div></td>"));
    if (columns.MallName)
        orderFooter.append(QStringLiteral("  <td class=\"n c\"><div><#P TYPE=\"MALL\"></div></td>"));
    orderFooter.append(QStringLiteral("</tr>"));

    // The built-in template shows product names and uses charset 0 with the default size and
    // times, whatever columns are chosen.
    THtmlTemplate result(name, header, JoinLines(orderHeader), orderProduct, JoinLines(orderFooter),
                         QStringLiteral("</tbody></table></body></html>"), true, DEFAULT_ITEM_VISIBLE_SIZE, 0,
                         DEFAULT_ANIMATION_UP_TIME, DEFAULT_ANIMATION_SHOW_TIME);
    return result;
}

// In the argument order, total comes before productName, as in the struct, whereas on the page the
// product-name column comes first.
THtmlTemplate CreateHtmlTemplate(bool orderDate, bool orderNumber, bool address, bool total, bool productName,
                                 bool mallName)
{
    THtmlTemplateColumns columns;
    columns.OrderDate = orderDate;
    columns.OrderNumber = orderNumber;
    columns.Address = address;
    columns.Total = total;
    columns.ProductName = productName;
    columns.MallName = mallName;
    return CreateHtmlTemplate(columns);
}

QString LinesToCommaText(const QString &text)
{
    // Takes the lines as SplitLine gives them; CommaTextToLines turns the result back into lines
    // ending in CR LF.
    return Sys::GetCommaText(StringUtility::TUtility::SplitLine(text));
}

QString CommaTextToLines(const QString &text)
{
    // An empty value gives no lines at all, rather than one empty line.
    if (text.isEmpty())
        return QString();
    return JoinLines(Sys::SetCommaText(text));
}

bool IsSameLines(const QString &a, const QString &b)
{
    // Both sides are rebuilt with CR LF after every line and then compared as whole strings.
    return JoinLines(StringUtility::TUtility::SplitLine(a)) == JoinLines(StringUtility::TUtility::SplitLine(b));
}
