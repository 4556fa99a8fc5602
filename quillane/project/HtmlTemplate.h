#pragma once
// The template of the public "latest orders" page: five text parts (page head, order head, one
// product line, order tail, page tail) in the page tag language, the settings of the page script,
// the page encoding and the order-number masks; its section in the project file; and the built-in
// template made from a choice of columns.

#include "quillane/orders/OrderMaskConfig.h"

#include <QString>

namespace Sys {
class TMemIniFile;
}

class THtmlTemplate
{
public:
    // A template equal to the result of Reset.
    THtmlTemplate();
    // The name is stored trimmed; the mask list takes its default.
    THtmlTemplate(const QString &name, const QString &header, const QString &orderHeader, const QString &orderProduct,
                  const QString &orderFooter, const QString &footer, bool showProductName, int itemVisibleSize,
                  int charset, int animationUpTime, int animationShowTime);

    // The text parts compare by IsSameLines, everything else exactly.
    bool operator==(const THtmlTemplate &other) const;

    // The built-in template with all six columns, 100 visible rows, Shift_JIS, 3000/1200 ms.
    void Reset();

    // Erases the section, then writes every key. The charset is not part of the section.
    void SaveToIni(Sys::TMemIniFile &ini, const QString &section) const;
    // Reads the section (an older BODY key gives the order head) and the charset from the
    // project's page encoding (section HTML, key ENCODING).
    void LoadFromIni(const Sys::TMemIniFile &ini, const QString &section);

    int ItemVisibleSize = 100;
    int Charset = 0;
    QString Name;
    QString Header;
    QString OrderHeader;
    QString OrderProduct;
    QString OrderFooter;
    QString Footer;
    bool ShowProductName = true;
    OrderItem::TOrderItemMaskConfigList MaskConfigList;
    int AnimationUpTime = 3000;
    int AnimationShowTime = 1200;
};

// The columns of the built-in template.
struct THtmlTemplateColumns
{
    bool OrderDate = false;
    bool OrderNumber = false;
    bool Address = false;
    bool Total = false;
    bool ProductName = false;
    bool MallName = false;
};

THtmlTemplate CreateHtmlTemplate(const THtmlTemplateColumns &columns);
THtmlTemplate CreateHtmlTemplate(bool orderDate, bool orderNumber, bool address, bool total, bool productName,
                                 bool mallName);

// The lines of a text as one comma text ("" for no line, "\"\"" for one empty line).
QString LinesToCommaText(const QString &text);
// A comma text back as lines, each followed by CR LF; "" for an empty value.
QString CommaTextToLines(const QString &text);
// Equal line by line, whatever the line ends and whether the last line has one.
bool IsSameLines(const QString &a, const QString &b);
