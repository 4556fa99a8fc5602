#pragma once
// The order page's text from the page template, the orders and the product master, part by part.
// Tags are "<#P TYPE=... >" (P in any letter case); page tags work in the head and tail parts,
// order tags in the order parts and the product part, product tags in the product part.
// Values that come from orders (names, numbers, prefectures) are HTML-escaped where they are
// inserted; the template's own text and the attr, prefix and suffix parameters are copied as
// they are.

#include "quillane/project/BaseFileMaker.h"
#include "quillane/project/HtmlTemplate.h"

#include <array>

class THtmlMaker : public TBaseFileMaker
{
public:
    THtmlMaker(const THtmlTemplate *htmlTemplate, const TOrderList *orders, const TProductList *products,
               Sys::TDateTime makeTime);
    ~THtmlMaker() override;
    THtmlMaker(const THtmlMaker &) = delete;
    THtmlMaker &operator=(const THtmlMaker &) = delete;

    QString MakeHeader();
    QString MakeOrderHeader(int orderIndex);
    QString MakeProduct(int orderIndex, int productIndex, int displayIndex);
    QString MakeOrderFooter(int orderIndex);
    QString MakeFooter();
    // The same, appended to `out`.
    void AppendHeader(QString &out);
    void AppendOrderHeader(QString &out, int orderIndex);
    void AppendProduct(QString &out, int orderIndex, int productIndex, int displayIndex);
    void AppendOrderFooter(QString &out, int orderIndex);
    void AppendFooter(QString &out);

    // Tag handlers of the parts: page head and tail, order head and tail, product line.
    QString OnPageTag(PageProducer::TTag tag, const QString &tagName, const QStringList &params);
    QString OnOrderTag(PageProducer::TTag tag, const QString &tagName, const QStringList &params);
    QString OnProductTag(PageProducer::TTag tag, const QString &tagName, const QStringList &params);
    // The order tags; false when the type is not one of them.
    bool ReplaceOrderTag(const QString &type, const QStringList &params, QString &output);

private:
    // Appends the order tag's value; false, with nothing appended, when the type is not one of them.
    bool AppendOrderTag(QString &out, TTagType type, const TTagInfo &info);
    void AppendPageTag(QString &out, PageProducer::TTag tag, const QString &tagName, const QStringList &params);
    void AppendOrderTag(QString &out, PageProducer::TTag tag, const QString &tagName, const QStringList &params);
    void AppendProductTag(QString &out, PageProducer::TTag tag, const QString &tagName, const QStringList &params);
    enum TPart { ptHeader, ptOrderHeader, ptOrderProduct, ptOrderFooter, ptFooter, ptCount };
    // The part parsed once and kept while its text stays the same.
    const PageProducer::TParsedTemplate &Parsed(TPart part, const QString &text);
    // The current product line's master entry, looked up once per product expansion.
    const TProduct &CurrentProduct(const QString &name, bool &found);

    int FOrderIndex = 0;
    int FProductIndex = 0;
    const THtmlTemplate *FTemplate;
    Sys::TDateTime FMakeTime;
    int FDisplayIndex = 0;

    struct TParsedPart
    {
        QString Text;
        PageProducer::TParsedTemplate Parsed;
        bool Valid = false;
    };
    std::array<TParsedPart, ptCount> FParts;
    PageProducer::TTagAppender FPageTag;
    PageProducer::TTagAppender FOrderTag;
    PageProducer::TTagAppender FProductTag;
    bool FLookedUp = false;
    bool FFound = false;
    TProduct FProduct;
    // The product lines of the current order, read by the first product tag that counts.
    bool FLinesRead = false;
    const OrderItem::IProductItemList *FLines = nullptr;
};
