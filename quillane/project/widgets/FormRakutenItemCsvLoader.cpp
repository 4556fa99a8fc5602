/*
 * Builds and runs the dialog that turns the marketplace's item CSV file, and optionally its option
 * CSV file, into two product lists: ordinary entries and entries of items whose GetYamiichi() is
 * true. The constructor lays out the shop box, the shared file rows and two image-size boxes, then
 * fills them from the saved config. OK runs BtnOkClick, which reads the boxes, checks them with
 * Validate and parses the files through LoadProducts. Only after the parse succeeds does it store
 * both lists and accept. GetRakutenItemCsvLoadConfig reads the boxes back in the config's form.
 */
#include "quillane/project/widgets/FormRakutenItemCsvLoader.h"

#include "quillane/orders/RakutenItemCsv.h"
#include "quillane/project/widgets/FormConfigSettings.h"
#include "quillane/project/widgets/FormSelectRakutenCsv.h"
#include "quillane/project/widgets/View.h"
#include "shared/Exceptions.h"
#include "shared/SysUtils.h"
#include "shared/widgets/CursorHourGlass.h"
#include "shared/widgets/Dialogs.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using Mall::Rakuten::TRakutenCsvParser;
using Mall::Rakuten::TRakutenItemCsv;
using Mall::Rakuten::TRakutenSelectCsv;
using View::TViewFormRakutenItemCsvLoader;

namespace {

// Fallback size for GetRakutenItemCsvLoadConfig when a size box holds no integer; BtnOkClick uses
// -1 instead, so such a box fails Validate.
constexpr int DEFAULT_IMAGE_SIZE = 64;

bool FileExists(const QString &path)
{
    // An empty path is rejected without asking the file system, and a directory fails isFile, so
    // only an existing regular file passes.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QLineEdit *SizeBox(QWidget *parent, const char *name)
{
    // The "64" shown here is replaced by the config value at the end of the constructor; input
    // methods are off so typed digits go straight into the box.
    auto *box = new QLineEdit(QStringLiteral("64"), parent);
    box->setObjectName(QLatin1String(name));
    box->setValidator(Dialogs::DigitsValidator(box));
    box->setAlignment(Qt::AlignRight);
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    return box;
}

TProduct CreateProduct(const QString &shopUrl, const QString &code, const QString &itemUrl, const QString &image,
                       int width, int height)
{
    // Example: code "abc-1" gives the name "(abc-1)" with suffix matching and the page ItemHost +
    // "/<shop>/<itemUrl>/"; the image URL stays empty when no image is given.
    return TProduct(QStringLiteral("(%1)").arg(code), TViewFormRakutenItemCsvLoader::CreateItemUrl(shopUrl, itemUrl),
                    TProduct::MATCH_SUFFIX,
                    image.isEmpty() ? QString() : TViewFormRakutenItemCsvLoader::CreateImageUrl(image, width, height));
}

void AddProducts(TProductList &target, const TRakutenCsvParser::IRakutenProduct &item, const QString &shopUrl,
                 int width, int height)
{
    // An item row gives one product; any other record type gives one per option row, each named by
    // the option's own code but sharing the parent item's URL and image, so an item with three
    // options gives three entries and one with no options gives none.
    if (item.GetRecordType() == TRakutenCsvParser::rtITEM) {
        target.push_back(CreateProduct(shopUrl, item.GetItemCode(), item.GetUrl(), item.GetImage(), width, height));
        return;
    }
    for (const TRakutenCsvParser::TRakutenSelectItem &option : item.GetRakutenSelectItemList())
        target.push_back(CreateProduct(shopUrl, option.GetItemCode(), item.GetUrl(), item.GetImage(), width, height));
}

} // namespace

TFormRakutenItemCsvLoader::TFormRakutenItemCsvLoader(QWidget *owner, const TProject::TRakutenItemCsvLoadConfig &config)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FormRakutenItemCsvLoader"));
    setWindowTitle(QStringLiteral("楽天商品一括登録CSVファイル取り込み"));
    resize(463, 233);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;

    grid->addWidget(new QLabel(QStringLiteral("ショップのURL"), this), 0, 0, 1, 2);
    auto *shopRow = new QHBoxLayout;
    auto *top = new QLabel(TViewFormRakutenItemCsvLoader::TopUrl, this);
    top->setObjectName(QStringLiteral("LabelShopUrl"));
    EditShopUrl = new QLineEdit(this);
    EditShopUrl->setObjectName(QStringLiteral("EditShopUrl"));
    top->setBuddy(EditShopUrl);
    shopRow->addWidget(top);
    shopRow->addWidget(EditShopUrl, 1);
    shopRow->addWidget(new QLabel(QStringLiteral("/"), this));
    grid->addLayout(shopRow, 1, 0, 1, 2);

    // Fills grid rows 2 to 5 and sets the item and option boxes and browse actions, which is why
    // the size label starts at row 6.
    RakutenCsvDialogs::AddFileRows(this, grid, 2, EditItemCsv, EditSelectCsv, ActionRefferItemCsv,
                                   ActionRefferSelectItemCsv);

    grid->addWidget(new QLabel(QStringLiteral("画像サイズ"), this), 6, 0, 1, 2);
    auto *sizeRow = new QHBoxLayout;
    EditImageWidth = SizeBox(this, "EditImageWidth");
    EditImageHeight = SizeBox(this, "EditImageHeight");
    sizeRow->addWidget(new QLabel(QStringLiteral("幅"), this));
    sizeRow->addWidget(EditImageWidth);
    sizeRow->addWidget(new QLabel(QStringLiteral("高さ"), this));
    sizeRow->addWidget(EditImageHeight);
    sizeRow->addStretch();
    grid->addLayout(sizeRow, 7, 0, 1, 2);
    layout->addLayout(grid);
    layout->addStretch();

    // ok starts null and is set by OkCancelRow, so the connect below must follow that call; the
    // click runs BtnOkClick through ConfigDialogs::Guarded.
    QPushButton *ok = nullptr;
    layout->addLayout(ConfigDialogs::OkCancelRow(this, 24, ok));
    connect(ok, &QPushButton::clicked, this, [this] { ConfigDialogs::Guarded(this, [this] { BtnOkClick(); }); });

    EditShopUrl->setText(config.ShopUrl);
    EditImageWidth->setText(QString::number(config.ImageWidth));
    EditImageHeight->setText(QString::number(config.ImageHeight));
}

TProject::TRakutenItemCsvLoadConfig TFormRakutenItemCsvLoader::GetRakutenItemCsvLoadConfig() const
{
    TProject::TRakutenItemCsvLoadConfig config;
    config.ShopUrl = EditShopUrl->text();
    // Unlike BtnOkClick, a non-integer box falls back to 64 here, while "0" is kept as 0 because
    // it parses; the shop text is returned untrimmed.
    config.ImageWidth = Sys::StrToIntDef(EditImageWidth->text(), DEFAULT_IMAGE_SIZE);
    config.ImageHeight = Sys::StrToIntDef(EditImageHeight->text(), DEFAULT_IMAGE_SIZE);
    return config;
}

void TFormRakutenItemCsvLoader::Validate(const QString &shopUrl, const QString &itemCsvFileName,
                                         const QString &selectCsvFileName, int width, int height)
{
    // Checks run in this order and the first failure throws; a whitespace-only shop URL counts as
    // missing, and an empty option file name is allowed while a non-empty one must name an
    // existing file.
    if (Sys::Trim(shopUrl).isEmpty())
        throw EArgumentException(QStringLiteral("ショップのURLが未入力です。"));
    if (!FileExists(itemCsvFileName))
        throw EArgumentException(QStringLiteral("通常商品登録用CSVファイルが見つかりません。"));
    if (!selectCsvFileName.isEmpty() && !FileExists(selectCsvFileName))
        throw EArgumentException(QStringLiteral("項目選択肢登録用CSVファイルが見つかりません。"));
    if (width <= 0)
        throw EArgumentException(QStringLiteral("画像サイズの幅が不正な値です。"));
    if (height <= 0)
        throw EArgumentException(QStringLiteral("画像サイズの高さが不正な値です。"));
}

std::pair<TProductList, TProductList> TFormRakutenItemCsvLoader::LoadProducts(const QString &shopUrl,
                                                                              const QString &itemCsvFileName,
                                                                              const QString &selectCsvFileName,
                                                                              int width, int height)
{
    using Item = TRakutenItemCsv::TColInfo;
    using Select = TRakutenSelectCsv::TColInfo;
    const TRakutenCsvParser::IRakutenProductDynArray items = TRakutenCsvParser::Parse(
        itemCsvFileName, selectCsvFileName,
        {Item::riURL, Item::riNUMBER, Item::riNAME, Item::riIMAGE, Item::riSTOCK_QUANTITY, Item::riYAMIICHI},
        {Select::rsURL, Select::rsCHOICETYPE, Select::rsCROSSAXLE, Select::rsCROSSAXLENUMBER, Select::rsVERTICALAXIS,
         Select::rsVERTICALAXISNUMBER, Select::rsSTOCK_QUANTITY});
    std::pair<TProductList, TProductList> result;
    // Each parsed record goes to the second list when GetYamiichi() is true and to the first
    // otherwise, keeping the parser's order within each list.
    for (const auto &item : items)
        AddProducts(item->GetYamiichi() ? result.second : result.first, *item, shopUrl, width, height);
    return result;
}

void TFormRakutenItemCsvLoader::BtnOkClick()
{
    const QString shopUrl = Sys::Trim(EditShopUrl->text());
    const QString itemCsv = EditItemCsv->text();
    const QString selectCsv = EditSelectCsv->text();
    // -1 makes an empty or non-integer box fail Validate's size rule; for example "" gives -1 and
    // throws the width message.
    const int width = Sys::StrToIntDef(EditImageWidth->text(), -1);
    const int height = Sys::StrToIntDef(EditImageHeight->text(), -1);
    Validate(shopUrl, itemCsv, selectCsv, width, height);
    std::pair<TProductList, TProductList> loaded;
    {
        // The block limits the hourglass object to the parse, so it exists only while the files
        // are read.
        auto cursor = StringUtility::TUtility::CreateCursorHourGlass();
        loaded = LoadProducts(shopUrl, itemCsv, selectCsv, width, height);
    }
    // The lists are replaced only after loading succeeded; a throw above leaves the previous lists
    // in place and skips accept.
    FProductList = std::move(loaded.first);
    FExcludeProductList = std::move(loaded.second);
    accept();
}
