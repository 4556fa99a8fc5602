#pragma once
// Helpers of the marketplace item-CSV windows: the item page and thumbnail addresses, the two file
// pickers, and the (name, price) pairs that the item files give the demonstration orders.

#include "shared/Set.h"

#include <QList>
#include <QString>

#include <memory>

class QWidget;

namespace View {

class TViewFormRakutenItemCsvLoader
{
public:
    // The marketplace's addresses.
    static const QString ItemHost;        // in front of "/<shop>/<item>/"
    static const QString ThumbnailHost;   // in front of the thumbnail path
    static const QString ImageHostPrefix; // images whose address starts with this get a thumbnail
    static const QString TopUrl;          // shown in front of the shop box

    // ItemHost + "/<ShopUrl>/<ItemUrl>/".
    static QString CreateItemUrl(const QString &ShopUrl, const QString &ItemUrl);
    // The thumbnail of an image on the image host; any other Url unchanged, "" for "".
    static QString CreateImageUrl(const QString &Url, int Width, int Height);
};

// A file picker: Execute runs the open dialog (through the file-dialog port) starting at
// DefaultFileName; on confirmation the chosen path is in FileName.
struct TRakutenItemCsvOpenDialog
{
    QString FileName;
    static const QString Filter;
    bool Execute(QWidget *AOwner, const QString &DefaultFileName);
};

struct TRakutenSelectCsvOpenDialog
{
    QString FileName;
    static const QString Filter;
    bool Execute(QWidget *AOwner, const QString &DefaultFileName);
};

// "desc|pattern|desc|pattern" as the Qt file dialog's filter ("desc (pattern);;...").
QString ToQtFilter(const QString &filter);

class TViewFormConfigTestData
{
public:
    struct TProduct
    {
        QString Name;
        int Price = 0;

        static TProduct New(const QString &AName, int APrice);
        static std::shared_ptr<const Std::Collections::IComparer<TProduct>> CreateComparer();
        bool operator==(const TProduct &) const = default;
    };

    // Names first (ordinal, case-sensitive), then prices: 0 only when both are equal.
    class TProductComparer final : public Std::Collections::IComparer<TProduct>
    {
    public:
        int Compare(const TProduct &Left, const TProduct &Right) const override;
    };

    // One product per item, or per option row of an item with options, named with its code and
    // priced with the item's sales price (0 when not an integer); password-protected items left
    // out; no two with the same name and price; in file order. Errors of the reader pass through.
    static QList<TProduct> GetProducts(const QString &ItemCsvFileName, const QString &SelectCsvFileName);
};

} // namespace View
