#pragma once
// The RSS 2.0 feed beside the order page: one item per product line shown on the page. The
// channel texts are used as they are; the four item texts are tag templates ("<#P TYPE=... >").
// Order values are HTML-escaped only inside the item description, which readers show as HTML.

#include "quillane/project/BaseFileMaker.h"
#include "quillane/project/Project.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace SafeFile {
class TWriter;
}

class TRssMaker : public TBaseFileMaker
{
public:
    TRssMaker(const TProject::TRssConfig &rssConfig, const TOrderList *orders, const TProductList *products);
    ~TRssMaker() override;
    TRssMaker(const TRssMaker &) = delete;
    TRssMaker &operator=(const TRssMaker &) = delete;

    // Starts an empty feed whose lastBuildDate is `time`.
    void CreateDocument(Sys::TDateTime time);
    // Appends the item of one product line. Raises EInvalidOperation before CreateDocument.
    void AddItem(int orderIndex, int productIndex);
    // Writes the feed to the settings' FileName (nothing for an empty name), making its folder
    // first; the file is replaced only when the whole feed was written and synced. Raises
    // EFCreateError (with SafeFile's message when the file cannot be saved).
    void SaveToFile();
    // The feed as UTF-8 XML with its declaration, indented by four blanks per level; after
    // WriteItems, only what is still to be written.
    QByteArray ToXml() const;
    // Writes what ToXml gives to the device piece by piece; false when the device refuses a piece.
    bool WriteXml(QIODevice &device) const;
    bool WriteXml(SafeFile::TWriter &file) const;
    // Writes the start of the feed, unless written already, and the items added so far to the
    // device and drops them, so that a long feed need not be kept whole; WriteXml writes the rest.
    bool WriteItems(QIODevice &device);
    bool WriteItems(SafeFile::TWriter &file);
    // Bytes of the items added and not yet written.
    qsizetype PendingSize() const;

    // The tag handler of the item templates.
    QString OnItemTag(PageProducer::TTag tag, const QString &tagName, const QStringList &params);
    // The same, appended to `out`.
    void AppendItemTag(QString &out, PageProducer::TTag tag, const QString &tagName, const QStringList &params);

    const TProject::TRssConfig &GetRssConfig() const { return FRssConfig; }

    // "Fri, 5 Apr 2013 06:07:08 +0900": the local time with its offset from UTC at that time.
    static QString InternetDate(Sys::TDateTime time);
    // The text without the characters XML 1.0 cannot hold.
    static QString XmlText(const QString &text);

private:
    // The items are kept as their XML, in pieces of about 64 KiB, so that a long feed is never
    // copied as a whole while it grows.
    struct TDocument
    {
        Sys::TDateTime LastBuildDate;
        std::vector<QByteArray> Items;
        bool HeadWritten = false;
    };
    enum TField { rfTitle, rfLink, rfDescription, rfPubDate, rfCount };

    // The field's template filled for the current line and trimmed, as a view into FExpanded.
    QStringView Expand(TField field);
    QByteArray Head() const;
    static QByteArray Tail();
    using TSink = std::function<bool(const QByteArray &)>;
    bool WriteXmlTo(const TSink &write) const;
    bool WriteItemsTo(const TSink &write);

    QString FExpanded;
    PageProducer::TTagAppender FItemTag;

    int FOrderIndex = 0;
    int FProductIndex = 0;
    TProject::TRssConfig FRssConfig;
    std::optional<TDocument> FDocument;
    std::array<PageProducer::TParsedTemplate, rfCount> FTemplates;
    bool FEscape = false; // inside the description
    bool FLookedUp = false;
    bool FFound = false;
    TProduct FProduct;
    // The current line, read by the first tag of an item that counts: null when the order has no
    // such line.
    bool FLineRead = false;
    const OrderItem::TOrderItem *FLineOrder = nullptr;
    const OrderItem::IProductItem *FLine = nullptr;
    QString FLineName;
    bool FHasPubDate = false;
    Sys::TDateTime FPubDateTime;
    QString FPubDate;
};
