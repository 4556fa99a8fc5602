/*
 * Provides two dialogs. The first is a tool window listing six display columns with check boxes.
 * The second is the HTML output settings dialog, with tabs for the save path and encoding, the
 * order-number masks of two marketplace types and the template text in five parts. SetProject
 * fills every control from a TProject and keeps the pointer; BtnOkClick validates the counts and
 * the file name and then writes the values into that project, so nothing reaches the project
 * before OK. The browse dialog and the column picker go through static hooks that hold for every
 * instance, and the picker's choice regenerates the template name and text through
 * CreateHtmlTemplate.
 */
#include "quillane/project/widgets/FormConfigHtmlTemplate.h"

#include "quillane/orders/MallTypes.h"
#include "quillane/orders/OrderMaskConfig.h"
#include "quillane/orders/PageEncoding.h"
#include "quillane/project/HtmlTemplate.h"
#include "quillane/project/widgets/FormConfigSettings.h"
#include "shared/SysUtils.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/WindowSize.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

using ConfigDialogs::Guarded;

using Mall::Types::TOrderType;

namespace {

QStringList EncodingNames()
{
    // The names arrive as one CRLF-separated text with empty lines dropped; a name's position is
    // the encoding index used by the combo box, the save dialog and the project.
    return Project::TPageEncoding::GetEncodingNames().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Qt's own save dialog with an encoding choice below the file types.
bool DefaultSaveDialog(QWidget *owner, QString &path, int &encoding)
{
    Dialogs::TEncodingFileDialog setup;
    setup.DefaultSuffix = QStringLiteral("HTML");
    setup.NameFilters = {QStringLiteral("HTMLファイル(*.html)"), QStringLiteral("すべてのファイル(*.*)")};
    setup.EncodingLabel = QStringLiteral("文字コード");
    setup.Encodings = EncodingNames();
    // The save dialog lists the same encodings as the combo box, so the index it returns can be
    // applied to the combo box directly.
    return Dialogs::ExecEncodingFileDialog(owner, setup, path, encoding);
}

TFormConfigHtmlTemplate::TSaveDialog &SaveDialog()
{
    // One hook for the whole program, set by SetSaveDialog; while it is empty, DefaultSaveDialog
    // is used.
    static TFormConfigHtmlTemplate::TSaveDialog dialog;
    return dialog;
}

QLineEdit *DigitsEdit(QWidget *parent, const char *name, int maxLength, const QString &hint = {})
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    // maxLength caps the digits, so three characters give at most 999; BtnOkClick still
    // range-checks the counts.
    edit->setValidator(Dialogs::DigitsValidator(edit));
    edit->setToolTip(hint);
    return edit;
}

QPlainTextEdit *Memo(QWidget *parent, const char *name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    // No wrapping, so template lines are shown as written.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

// The length edit and the type combo are handed back through the reference parameters; the combo
// index is the mask type, 0 to show and 1 to hide.
QWidget *MaskPage(QWidget *parent, QLineEdit *&length, const char *lengthName, QComboBox *&type, const char *typeName)
{
    auto *page = new QWidget(parent);
    auto *row = new QHBoxLayout(page);
    row->addWidget(new QLabel(QStringLiteral("注文番号の下"), page));
    length = DigitsEdit(page, lengthName, 1);
    row->addWidget(length);
    row->addWidget(new QLabel(QStringLiteral("文字を"), page));
    type = new QComboBox(page);
    type->setObjectName(QLatin1String(typeName));
    type->addItems({QStringLiteral("表示する"), QStringLiteral("隠す")});
    row->addWidget(type);
    row->addStretch();
    return page;
}

bool InRange(const QString &text, int low, int high)
{
    int value = 0;
    // Text that does not parse fails: with 1 to 999, "0", "1000" and "" are false and "999" is
    // true.
    return Sys::TryStrToInt(text, value) && value >= low && value <= high;
}

} // namespace

// ---- column picker ----

TFormConfigHtmlTemplateItem::TFormConfigHtmlTemplateItem(QWidget *owner) : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("FormConfigHtmlTemplateItem"));
    setWindowTitle(QStringLiteral("HTMLテンプレート設定"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("表示する項目"), this);
    auto *groupLayout = new QVBoxLayout(group);
    CheckListBox1 = new QListWidget(group);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    // Six columns in this order, all checked at first; IsChecked reads by row, so this order fixes
    // which column each row stands for.
    for (const char *text : {"注文日時", "注文番号", "住所", "合計金額", "商品名", "モール名"}) {
        auto *item = new QListWidgetItem(QString::fromUtf8(text), CheckListBox1);
        // Without ItemIsUserCheckable the user could not toggle the boxes.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    groupLayout->addWidget(CheckListBox1);
    layout->addWidget(group);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool TFormConfigHtmlTemplateItem::IsChecked(int row) const
{
    // row must be 0 to 5, one of the six items added in the constructor.
    return CheckListBox1->item(row)->checkState() == Qt::Checked;
}

// ---- page settings ----

TFormConfigHtmlTemplate::TFormConfigHtmlTemplate(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormConfigHtmlTemplate"));
    setWindowTitle(QStringLiteral("HTMLファイル作成設定"));
    auto *layout = new QVBoxLayout(this);
    PageControlMain = new QTabWidget(this);
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));

    // CreateSavePage comes first so the save tab is index 0, which ShowSaveConfigPage relies on.
    auto *save = CreateSavePage();
    PageControlMain->addTab(save, QStringLiteral("ファイル保存設定"));

    auto *rakuten =
        MaskPage(PageControlMain, EditRakutenOrderItemNumberMaskLength, "EditRakutenOrderItemNumberMaskLength",
                 EditRakutenOrderItemNumberMaskType, "EditRakutenOrderItemNumberMaskType");
    rakuten->setObjectName(QStringLiteral("TabSheetRakuten"));
    PageControlMain->addTab(rakuten, QStringLiteral("楽天市場"));
    auto *groupBuy =
        MaskPage(PageControlMain, EditGroupBuyOrderItemNumberMaskLength, "EditGroupBuyOrderItemNumberMaskLength",
                 EditGroupBuyOrderItemNumberMaskType, "EditGroupBuyOrderItemNumberMaskType");
    groupBuy->setObjectName(QStringLiteral("TabSheet1"));
    // The page writes nothing from here: its mask is shown as it takes effect, read-only.
    EditGroupBuyOrderItemNumberMaskLength->setReadOnly(true);
    EditGroupBuyOrderItemNumberMaskType->setEnabled(false);
    PageControlMain->addTab(groupBuy, QStringLiteral("楽天共同購入"));

    // CreateTemplatePage creates PageControlHtmlTemplate, so the calls below that use it must
    // follow it.
    auto *templatePage = CreateTemplatePage();
    PageControlMain->addTab(templatePage, QStringLiteral("HTMLテンプレート"));
    PageControlMain->setCurrentIndex(0);
    PageControlHtmlTemplate->setCurrentIndex(0);
    WindowSize::ShowEveryTab(PageControlMain);
    WindowSize::ShowEveryTab(PageControlHtmlTemplate);
    layout->addWidget(PageControlMain);

    QPushButton *ok = nullptr;
    // Builds the OK and Cancel row and hands back the OK button through ok, which is connected
    // below.
    layout->addLayout(ConfigDialogs::OkCancelRow(this, 7, ok));
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(bar);
    ConfigDialogs::ShowHintsIn(this, bar);
    // OK runs BtnOkClick, which decides whether the dialog accepts.
    connect(ok, &QPushButton::clicked, this, [this] { Guarded(this, [this] { BtnOkClick(); }); });
}

QWidget *TFormConfigHtmlTemplate::CreateSavePage()
{
    auto *save = new QWidget(PageControlMain);
    save->setObjectName(QStringLiteral("TabSheetHtmlSaveConfig"));
    auto *saveLayout = new QVBoxLayout(save);
    auto *folderLabel = new QLabel(QStringLiteral("HTMLファイルを保存するファイル名(&S)"), save);
    saveLayout->addWidget(folderLabel);
    EditFolderHtml = new QLineEdit(save);
    folderLabel->setBuddy(EditFolderHtml);
    EditFolderHtml->setObjectName(QStringLiteral("EditFolderHtml"));
    // The folder icon sits at the edit's trailing edge and opens the save dialog.
    auto *browse = EditFolderHtml->addAction(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon),
                                             QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("EditFolderHtmlRightButton"));
    browse->setToolTip(QStringLiteral("HTMLファイルを保存するファイル名の参照"));
    connect(browse, &QAction::triggered, this, [this] { Guarded(this, [this] { EditFolderHtmlRightButtonClick(); }); });
    saveLayout->addWidget(EditFolderHtml);
    auto *encodingLabel = new QLabel(QStringLiteral("HTMLファイルの文字コード(&C)"), save);
    saveLayout->addWidget(encodingLabel);
    ComboBoxHtmlEncoding = new QComboBox(save);
    // The buddy lets the label's &C mnemonic move focus to the combo box.
    encodingLabel->setBuddy(ComboBoxHtmlEncoding);
    ComboBoxHtmlEncoding->setObjectName(QStringLiteral("ComboBoxHtmlEncoding"));
    // This is the same list the save dialog offers, so both share the encoding index.
    ComboBoxHtmlEncoding->addItems(EncodingNames());
    saveLayout->addWidget(ComboBoxHtmlEncoding);
    saveLayout->addStretch();
    return save;
}

QWidget *TFormConfigHtmlTemplate::CreateGeneralPage()
{
    // The parent is PageControlHtmlTemplate, so this must run after CreateTemplatePage has created
    // it.
    auto *general = new QWidget(PageControlHtmlTemplate);
    general->setObjectName(QStringLiteral("TabSheetGeneral"));
    auto *form = new QFormLayout(general);
    // Both counts are three-digit edits; BtnOkClick accepts only 1 to 999.
    EditItemVisibleSize =
        DigitsEdit(general, "EditItemVisibleSize", 3, QStringLiteral("HTMLファイルに表示する注文の件数を設定します。"));
    EditItemMaxSize =
        DigitsEdit(general, "EditItemMaxSize", 3, QStringLiteral("HTMLファイルに登録する注文の件数を設定します。"));
    auto countRow = [&](QLineEdit *edit) {
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(new QLabel(QStringLiteral("(10～999)"), general));
        row->addStretch();
        return row;
    };
    auto buddyLabel = [general](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, general);
        // Buddies make the &N and &D mnemonics focus their edits.
        label->setBuddy(buddy);
        return label;
    };
    form->addRow(buddyLabel(QStringLiteral("表示件数(&N)"), EditItemVisibleSize), countRow(EditItemVisibleSize));
    form->addRow(buddyLabel(QStringLiteral("データ件数(&D)"), EditItemMaxSize), countRow(EditItemMaxSize));
    EditHtmlTemplateName = new QLineEdit(general);
    EditHtmlTemplateName->setObjectName(QStringLiteral("EditHtmlTemplateName"));
    // Read-only: the name changes only through the column picker, together with the template text.
    EditHtmlTemplateName->setReadOnly(true);
    EditHtmlTemplateName->setToolTip(QStringLiteral("テンプレートの名称を設定します。"));
    auto *pick = EditHtmlTemplateName->addAction(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                                 QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("EditHtmlTemplateNameRightButton"));
    pick->setToolTip(QStringLiteral("HTMLテンプレートを選択します。表示項目を簡単に設定できます。"));
    connect(pick, &QAction::triggered, this,
            [this] { Guarded(this, [this] { EditHtmlTemplateNameRightButtonClick(); }); });
    form->addRow(QStringLiteral("表示項目(&V)"), EditHtmlTemplateName);
    auto *animation = new QGroupBox(QStringLiteral("アニメーション設定"), general);
    auto *animationForm = new QFormLayout(animation);
    // Milliseconds, up to six digits; BtnOkClick falls back to 3000 and 1200 when the text is
    // unreadable.
    EditHtmlAnimationUp = DigitsEdit(animation, "EditHtmlAnimationUp", 6);
    EditHtmlAnimationShow = DigitsEdit(animation, "EditHtmlAnimationShow", 6);
    auto animationRow = [&](QLineEdit *edit, const QString &after) {
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(new QLabel(after, animation));
        return row;
    };
    animationForm->addRow(QStringLiteral("表示間隔"),
                          animationRow(EditHtmlAnimationUp, QStringLiteral("ミリ秒ごとに新しい商品を表示する")));
    animationForm->addRow(QStringLiteral("表示時間"),
                          animationRow(EditHtmlAnimationShow, QStringLiteral("ミリ秒かけて商品を表示する")));
    form->addRow(animation);
    return general;
}

QWidget *TFormConfigHtmlTemplate::CreateTemplatePage()
{
    auto *templatePage = new QWidget(PageControlMain);
    templatePage->setObjectName(QStringLiteral("TabSheetHtmlTemplate"));
    auto *templateLayout = new QVBoxLayout(templatePage);
    PageControlHtmlTemplate = new QTabWidget(templatePage);
    PageControlHtmlTemplate->setObjectName(QStringLiteral("PageControlHtmlTemplate"));
    auto *general = CreateGeneralPage();
    PageControlHtmlTemplate->addTab(general, QStringLiteral("全般設定(&G)"));

    MemoHtmlTemplateHeader = Memo(PageControlHtmlTemplate, "MemoHtmlTemplateHeader");
    PageControlHtmlTemplate->addTab(MemoHtmlTemplateHeader, QStringLiteral("テンプレート上部(&T)"));
    MemoHtmlTemplateOrderHeader = Memo(PageControlHtmlTemplate, "MemoHtmlTemplateOrderHeader");
    PageControlHtmlTemplate->addTab(MemoHtmlTemplateOrderHeader, QStringLiteral("注文ごとの繰り返し上部(&B)"));
    // The product part shares its tab with the flag that decides whether a product name is shown
    // beside an image.
    auto *productPage = new QWidget(PageControlHtmlTemplate);
    auto *productLayout = new QVBoxLayout(productPage);
    MemoHtmlTemplateOrderProduct = Memo(productPage, "MemoHtmlTemplateOrderProduct");
    CheckBoxShowProductName = new QCheckBox(QStringLiteral("商品画像があるときも商品名を表示する"), productPage);
    CheckBoxShowProductName->setObjectName(QStringLiteral("CheckBoxShowProductName"));
    CheckBoxShowProductName->setToolTip(
        QStringLiteral("チェックを外すと、商品画像が設定されているときは、商品名を表示しません。"));
    productLayout->addWidget(MemoHtmlTemplateOrderProduct);
    productLayout->addWidget(CheckBoxShowProductName);
    PageControlHtmlTemplate->addTab(productPage, QStringLiteral("商品ごとの繰り返し(&P)"));
    MemoHtmlTemplateOrderFooter = Memo(PageControlHtmlTemplate, "MemoHtmlTemplateOrderFooter");
    PageControlHtmlTemplate->addTab(MemoHtmlTemplateOrderFooter, QStringLiteral("注文ごとの繰り返し下部(&E)"));
    MemoHtmlTemplateFooter = Memo(PageControlHtmlTemplate, "MemoHtmlTemplateFooter");
    PageControlHtmlTemplate->addTab(MemoHtmlTemplateFooter, QStringLiteral("テンプレート下部(&F)"));
    templateLayout->addWidget(PageControlHtmlTemplate);
    return templatePage;
}

void TFormConfigHtmlTemplate::SetSaveDialog(TSaveDialog dialog)
{
    // Static, so it replaces the browse dialog for every instance from then on; an empty function
    // brings back DefaultSaveDialog.
    SaveDialog() = std::move(dialog);
}

void TFormConfigHtmlTemplate::SetItemDialogRunner(TItemDialogRunner runner)
{
    // Handed to Dialogs::TDialogRunner, which EditHtmlTemplateNameRightButtonClick uses to run the
    // column picker.
    Dialogs::TDialogRunner<TFormConfigHtmlTemplateItem>::Set(std::move(runner));
}

void TFormConfigHtmlTemplate::SetProject(TProject *project)
{
    // The project must be non-null here and stay alive until OK writes to it.
    FProject = project;
    const THtmlTemplate &t = project->HtmlTemplate;
    EditFolderHtml->setText(project->HtmlFileName);
    // project->Encoding is used directly as an index into the encoding list.
    ComboBoxHtmlEncoding->setCurrentIndex(project->Encoding);
    // The data count is the order list's capacity, which also caps each demonstration run.
    EditItemMaxSize->setText(QString::number(project->OrderList.ItemSize));
    EditItemVisibleSize->setText(QString::number(t.ItemVisibleSize));
    EditHtmlTemplateName->setText(t.Name);
    MemoHtmlTemplateHeader->setPlainText(t.Header);
    MemoHtmlTemplateOrderHeader->setPlainText(t.OrderHeader);
    MemoHtmlTemplateOrderProduct->setPlainText(t.OrderProduct);
    MemoHtmlTemplateOrderFooter->setPlainText(t.OrderFooter);
    MemoHtmlTemplateFooter->setPlainText(t.Footer);
    CheckBoxShowProductName->setChecked(t.ShowProductName);
    EditHtmlAnimationUp->setText(QString::number(t.AnimationUpTime));
    EditHtmlAnimationShow->setText(QString::number(t.AnimationShowTime));
    const OrderItem::TOrderItemMaskConfig rakuten = t.MaskConfigList.Get(TOrderType::mtRakuten);
    EditRakutenOrderItemNumberMaskLength->setText(QString::number(rakuten.GetMaskLength()));
    // GetMaskType is used directly as the combo index, 0 to show and 1 to hide.
    EditRakutenOrderItemNumberMaskType->setCurrentIndex(rakuten.GetMaskType());
    const OrderItem::TOrderItemMaskConfig groupBuy = t.MaskConfigList.Get(TOrderType::mtGroupBuy);
    EditGroupBuyOrderItemNumberMaskLength->setText(QString::number(groupBuy.GetMaskLength()));
    EditGroupBuyOrderItemNumberMaskType->setCurrentIndex(groupBuy.GetMaskType());
}

void TFormConfigHtmlTemplate::ShowSaveConfigPage()
{
    PageControlMain->setCurrentIndex(0);
}

void TFormConfigHtmlTemplate::BtnOkClick()
{
    // The checks run in order and stop at the first failure; only a missing file name also
    // switches to the save tab.
    if (!InRange(EditItemMaxSize->text(), 1, 999)) {
        Ports::Messages().Warning(
            this,
            QStringLiteral(
                "「HTMLテンプレート」→「HTMLファイルの設定」→「データ件数」は1以上999以下の数値を入力してください。"));
        return;
    }
    if (!InRange(EditItemVisibleSize->text(), 1, 999)) {
        Ports::Messages().Warning(
            this,
            QStringLiteral(
                "「HTMLテンプレート」→「HTMLファイルの設定」→「表示件数」は1以上999以下の数値を入力してください。"));
        return;
    }
    if (EditFolderHtml->text().isEmpty()) {
        Ports::Messages().Warning(this, QStringLiteral("「HTMLファイルを保存するファイル名」を入力してください。"));
        ShowSaveConfigPage();
        return;
    }
    // Without a project nothing is written, yet the dialog still accepts.
    if (FProject) {
        const int encoding = ComboBoxHtmlEncoding->currentIndex();
        FProject->HtmlFileName = EditFolderHtml->text();
        // The same encoding index goes to the project and to the template's Charset.
        FProject->SetEncoding(encoding);
        // The checks above guarantee both counts parse, so the fallback of 0 is never taken for
        // them.
        FProject->OrderList.ItemSize = Sys::StrToIntDef(EditItemMaxSize->text(), 0);
        THtmlTemplate &t = FProject->HtmlTemplate;
        t.ItemVisibleSize = Sys::StrToIntDef(EditItemVisibleSize->text(), 0);
        t.Charset = encoding;
        t.Name = EditHtmlTemplateName->text();
        t.Header = MemoHtmlTemplateHeader->toPlainText();
        t.OrderHeader = MemoHtmlTemplateOrderHeader->toPlainText();
        t.OrderProduct = MemoHtmlTemplateOrderProduct->toPlainText();
        t.OrderFooter = MemoHtmlTemplateOrderFooter->toPlainText();
        t.Footer = MemoHtmlTemplateFooter->toPlainText();
        t.ShowProductName = CheckBoxShowProductName->isChecked();
        // Empty or unreadable animation times become 3000 and 1200 ms; an empty edit here gives
        // 3000.
        t.AnimationUpTime = Sys::StrToIntDef(EditHtmlAnimationUp->text(), 3000);
        t.AnimationShowTime = Sys::StrToIntDef(EditHtmlAnimationShow->text(), 1200);
        // The fallback length of 3 applies when the edit is empty or unreadable.
        t.MaskConfigList.Set(
            TOrderType::mtRakuten,
            OrderItem::TOrderItemMaskConfig(Sys::StrToIntDef(EditRakutenOrderItemNumberMaskLength->text(), 3),
                                            EditRakutenOrderItemNumberMaskType->currentIndex()));
    }
    accept();
}

void TFormConfigHtmlTemplate::EditFolderHtmlRightButtonClick()
{
    QString path = EditFolderHtml->text();
    int encoding = -1;
    // encoding starts at -1, so a dialog that reports no encoding leaves the combo box as it is;
    // the path starts from the edit's text.
    const bool chosen = SaveDialog() ? SaveDialog()(this, path, encoding) : DefaultSaveDialog(this, path, encoding);
    if (!chosen)
        return;
    EditFolderHtml->setText(path);
    if (encoding >= 0 && encoding < ComboBoxHtmlEncoding->count())
        ComboBoxHtmlEncoding->setCurrentIndex(encoding);
}

void TFormConfigHtmlTemplate::EditHtmlTemplateNameRightButtonClick()
{
    TFormConfigHtmlTemplateItem dialog(this);
    // A declined picker changes nothing.
    if (!Dialogs::TDialogRunner<TFormConfigHtmlTemplateItem>::Run(dialog))
        return;
    // The six flags build a fresh template; only its name and the five text parts are copied into
    // the controls, so the counts, animation times and product-name flag keep their values.
    // Nothing reaches the project before OK.
    const THtmlTemplate t = CreateHtmlTemplate(dialog.IsOrderDate(), dialog.IsOrderNumber(), dialog.IsAddress(),
                                               dialog.IsTotal(), dialog.IsProductName(), dialog.IsMallName());
    EditHtmlTemplateName->setText(t.Name);
    MemoHtmlTemplateHeader->setPlainText(t.Header);
    MemoHtmlTemplateOrderHeader->setPlainText(t.OrderHeader);
    MemoHtmlTemplateOrderProduct->setPlainText(t.OrderProduct);
    MemoHtmlTemplateOrderFooter->setPlainText(t.OrderFooter);
    MemoHtmlTemplateFooter->setPlainText(t.Footer);
}
