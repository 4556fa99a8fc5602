/*
 * Dialog that edits one banner: its name, display period, priority, the HTML it shows, and the
 * shop pages that show it. The constructor builds a settings column, a pages column and a footer,
 * then fills the page check list and the template combo, then loads a default new banner through
 * SetBanner. Choosing an item template refills the name/value grid, whose rows may get drop-down
 * or upload editors. The update button renders the template with those values into the HTML box.
 * Each preview entry writes one page with the edited HTML to a temporary file and opens it. OK
 * validates the input, then stores the banner and its page links together and keeps the stored
 * banner in FBanner.
 */
#include "pelmora/widgets/FormBannerEdit.h"

#include "pelmora/widgets/FormBannerEditUpdateFile.h"
#include "shared/Clock.h"
#include "shared/CommaText.h"
#include "shared/SysUtils.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "shared/widgets/ViewSizing.h"

namespace PelmoraUi {

namespace {

// Conversions between Sys::TDateTime and Qt dates and times.
QDate ToQDate(Sys::TDateTime t)
{
    return QDate(t.Year(), t.Month(), t.Day());
}
QTime ToQTime(Sys::TDateTime t)
{
    int h, n, s, ms;
    t.DecodeTime(h, n, s, ms);
    return QTime(h, n, s, ms);
}
Sys::TDateTime Combine(const QDate &date, const QTime &time)
{
    // The instant is the value of the encoded date plus the value of the encoded time.
    return Sys::TDateTime(Sys::TDateTime::EncodeDate(date.year(), date.month(), date.day()).Value +
                          Sys::TDateTime::EncodeTime(time.hour(), time.minute(), time.second(), time.msec()).Value);
}

// Wraps content in a captioned group box; adding content to the group's layout reparents it to the
// group.
QGroupBox *Group(QWidget *parent, const QString &caption, QWidget *content)
{
    auto *group = new QGroupBox(caption, parent);
    (new QVBoxLayout(group))->addWidget(content);
    return group;
}

} // namespace

TFormBannerEdit::TFormBannerEdit(UnitDM::TDataModule1 &DM,
                                 const QList<Model::TShopName_ShopPageId_ShopPageName> &ShopPageList,
                                 const QList<Model::TItemTemplate> &ItemTemplates, QWidget *Parent)
    : QDialog(Parent), FDM(DM), FItemTemplates(ItemTemplates)
{
    setObjectName(QStringLiteral("FormBannerEdit"));
    setWindowTitle(QStringLiteral("バナー編集"));
    // Two columns: the banner's settings on the left, its HTML and pages on the right.
    auto *layout = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns, 1);

    // button1 is created in the settings column, but it is connected in CreateFooter and enabled
    // in FillLists, so it is passed along.
    auto *button1 = CreateSettingsColumn(left);
    CreatePagesColumn(right);
    CreateFooter(layout, button1);

    // FillLists must follow the columns because it fills the combo, grid and check list that they
    // create.
    FillLists(ShopPageList, button1);
    // The dialog is at least 960 x 560 even when the layout would fit in less.
    resize(sizeHint().expandedTo(QSize(960, 560)));

    const Sys::TDateTime today = Ports::Clock().Now().DatePart();
    // The default banner begins at today's date part and ends at that value plus 1.
    SetBanner(Model::TBanner::New(QString(), 1, today, Sys::TDateTime(today.Value + 1), QString(), -1));

    // Built from the same ShopPageList and in the same order as the check list.
    CreatePreviewMenu(ShopPageList);
}

// The banner's settings: name, period, priority and item template; the template's update button.
QPushButton *TFormBannerEdit::CreateSettingsColumn(QVBoxLayout *left)
{
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMaxLength(255);
    left->addWidget(Group(this, QStringLiteral("設定名"), EditName));

    auto *period = new QWidget(this);
    auto *periodLayout = new QHBoxLayout(period);
    DateTimePickerBeginDate = new QDateEdit(period);
    DateTimePickerBeginDate->setObjectName(QStringLiteral("DateTimePickerBeginDate"));
    DateTimePickerBeginTime = new QTimeEdit(period);
    DateTimePickerBeginTime->setObjectName(QStringLiteral("DateTimePickerBeginTime"));
    DateTimePickerEndDate = new QDateEdit(period);
    DateTimePickerEndDate->setObjectName(QStringLiteral("DateTimePickerEndDate"));
    DateTimePickerEndTime = new QTimeEdit(period);
    DateTimePickerEndTime->setObjectName(QStringLiteral("DateTimePickerEndTime"));
    for (QDateEdit *d : {DateTimePickerBeginDate, DateTimePickerEndDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    }
    for (QTimeEdit *t : {DateTimePickerBeginTime, DateTimePickerEndTime})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    periodLayout->addWidget(DateTimePickerBeginDate);
    periodLayout->addWidget(DateTimePickerBeginTime);
    periodLayout->addWidget(new QLabel(QStringLiteral("～"), period));
    periodLayout->addWidget(DateTimePickerEndDate);
    periodLayout->addWidget(DateTimePickerEndTime);
    left->addWidget(Group(this, QStringLiteral("掲載日時"), period));

    EditScore = new QLineEdit(this);
    EditScore->setObjectName(QStringLiteral("EditScore"));
    // Only digits can be typed. BtnOkClick still falls back to 1 when the text cannot be read, as
    // for an empty box.
    EditScore->setValidator(Dialogs::DigitsValidator(EditScore));
    EditScore->setToolTip(QStringLiteral("掲載終了日時が一致する場合は、値が大きいほど優先して掲載します。"));
    left->addWidget(Group(this, QStringLiteral("掲載優先度"), EditScore));

    auto *templ = new QWidget(this);
    auto *templLayout = new QVBoxLayout(templ);
    ComboBoxItemTemplate = new QComboBox(templ);
    ComboBoxItemTemplate->setObjectName(QStringLiteral("ComboBoxItemTemplate"));
    ValueListEditorItemTemplate = new QTableWidget(0, 2, templ);
    ValueListEditorItemTemplate->setObjectName(QStringLiteral("ValueListEditorItemTemplate"));
    ValueListEditorItemTemplate->setHorizontalHeaderLabels({QStringLiteral("項目名"), QStringLiteral("値")});
    ValueListEditorItemTemplate->verticalHeader()->hide();
    // Column 1 (the values) takes the width left over.
    ViewSizing::FitColumns(ValueListEditorItemTemplate->horizontalHeader(), 1);
    ViewSizing::ShowRows(ValueListEditorItemTemplate, 5);
    auto *button1 = new QPushButton(QStringLiteral("↓掲載HTMLを更新する(&U)"), templ);
    button1->setObjectName(QStringLiteral("Button1"));
    // Not auto-default, so Enter does not update the HTML when this button has focus.
    button1->setAutoDefault(false);
    templLayout->addWidget(ComboBoxItemTemplate);
    templLayout->addWidget(ValueListEditorItemTemplate, 1);
    templLayout->addWidget(button1);
    left->addWidget(Group(this, QStringLiteral("HTMLテンプレート"), templ), 1);
    return button1;
}

void TFormBannerEdit::CreatePagesColumn(QVBoxLayout *right)
{
    MemoHtml = new QPlainTextEdit(this);
    MemoHtml->setObjectName(QStringLiteral("MemoHtml"));
    right->addWidget(Group(this, QStringLiteral("掲載HTML"), MemoHtml), 2);

    CheckListBoxShops = new QListWidget(this);
    CheckListBoxShops->setObjectName(QStringLiteral("CheckListBoxShops"));
    right->addWidget(Group(this, QStringLiteral("掲載店舗ページ"), CheckListBoxShops), 1);
}

void TFormBannerEdit::CreateFooter(QVBoxLayout *layout, QPushButton *button1)
{
    auto *footer = new QHBoxLayout;
    auto *preview = new QPushButton(QStringLiteral("プレビュー(&P)"), this);
    preview->setObjectName(QStringLiteral("BitBtnPreview"));
    preview->setToolTip(QStringLiteral("作成されるバナーページを確認します。"));
    preview->setAutoDefault(false);
    PopupMenuPreview = new QMenu(this);
    PopupMenuPreview->setObjectName(QStringLiteral("PopupMenuPreview"));
    preview->setMenu(PopupMenuPreview);
    footer->addWidget(preview);
    auto *buttons = Dialogs::HelpOkCancelBox(this, QStringLiteral("pelmora"), 0);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BitBtnCancel"));
    buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("BitBtnHelp"));
    footer->addWidget(buttons);
    layout->addLayout(footer);
    // Only OK is wired here: BtnOkClick calls accept() itself after a successful save, so a failed
    // check or save keeps the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormBannerEdit::BtnOkClick);
    connect(button1, &QPushButton::clicked, this, &TFormBannerEdit::Button1Click);
    // The value cell of an upload field opens the image upload.
    connect(ValueListEditorItemTemplate, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column != 1)
            return;
        try {
            ValueListEditorItemTemplateEditButtonClick(row);
        } catch (const std::exception &e) {
            Ports::ShowException(this, e);
        }
    });
}

void TFormBannerEdit::FillLists(const QList<Model::TShopName_ShopPageId_ShopPageName> &ShopPageList,
                                QPushButton *button1)
{
    for (const auto &entry : ShopPageList) {
        // FShopPageIdList grows in step with the check list, so row i of CheckListBoxShops stands
        // for page FShopPageIdList[i]; SetBanner and BtnOkClick rely on this.
        auto *item =
            new QListWidgetItem(QStringLiteral("%1 - %2").arg(entry.ShopName, entry.ShopPageName), CheckListBoxShops);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        FShopPageIdList.append(entry.ShopPageId);
    }
    for (const Model::TItemTemplate &t : FItemTemplates)
        ComboBoxItemTemplate->addItem(t.FName);
    // With no templates, the combo and the update button are disabled and the index is -1, so
    // ComboBoxItemTemplateChange leaves the grid empty.
    ComboBoxItemTemplate->setEnabled(!FItemTemplates.isEmpty());
    button1->setEnabled(!FItemTemplates.isEmpty());
    ComboBoxItemTemplate->setCurrentIndex(FItemTemplates.isEmpty() ? -1 : 0);
    // Called directly because the signal below is connected only afterwards, so setting the index
    // above raised no change.
    ComboBoxItemTemplateChange();
    connect(ComboBoxItemTemplate, &QComboBox::currentIndexChanged, this, &TFormBannerEdit::ComboBoxItemTemplateChange);
}

void TFormBannerEdit::CreatePreviewMenu(const QList<Model::TShopName_ShopPageId_ShopPageName> &ShopPageList)
{
    for (int i = 0; i < ShopPageList.size(); ++i) {
        // A single & would mark an access key in the menu; doubling it shows it as text.
        QAction *item = PopupMenuPreview->addAction(QStringLiteral("%1 - %2")
                                                        .arg(ShopPageList[i].ShopName, ShopPageList[i].ShopPageName)
                                                        .replace(u'&', QStringLiteral("&&")));
        item->setObjectName(QStringLiteral("PopupMenuPreviewItem%1").arg(i));
        const int pageId = ShopPageList[i].ShopPageId;
        // Each menu entry captures its own page id by value.
        connect(item, &QAction::triggered, this, [this, pageId] {
            try {
                PreviewPage(pageId);
            } catch (const std::exception &e) {
                Ports::ShowException(this, e);
            }
        });
    }
}

void TFormBannerEdit::SetBanner(const Model::TBanner &Banner)
{
    FBanner = Banner;
    EditName->setText(Banner.Name);
    EditScore->setText(QString::number(Banner.Score));
    DateTimePickerBeginDate->setDate(ToQDate(Banner.BeginTime));
    DateTimePickerBeginTime->setTime(ToQTime(Banner.BeginTime));
    DateTimePickerEndDate->setDate(ToQDate(Banner.EndTime));
    DateTimePickerEndTime->setTime(ToQTime(Banner.EndTime));
    MemoHtml->setPlainText(Banner.FHtml);
    // For a banner whose Id is -1, the check marks already in the list stay as they are.
    if (Banner.Id != -1) {
        for (int i = 0; i < CheckListBoxShops->count(); ++i)
            CheckListBoxShops->item(i)->setCheckState(Banner.ShopPageIds.contains(FShopPageIdList[i]) ? Qt::Checked
                                                                                                      : Qt::Unchecked);
    }
}

Sys::TDateTime TFormBannerEdit::GetBeginTime() const
{
    return Combine(DateTimePickerBeginDate->date(), DateTimePickerBeginTime->time());
}
Sys::TDateTime TFormBannerEdit::GetEndTime() const
{
    return Combine(DateTimePickerEndDate->date(), DateTimePickerEndTime->time());
}

QList<bool> TFormBannerEdit::PageMarks() const
{
    QList<bool> marks;
    for (int i = 0; i < CheckListBoxShops->count(); ++i)
        marks.append(CheckListBoxShops->item(i)->checkState() == Qt::Checked);
    return marks;
}

void TFormBannerEdit::SetPageMark(int Row, bool Marked)
{
    CheckListBoxShops->item(Row)->setCheckState(Marked ? Qt::Checked : Qt::Unchecked);
}

QStringList TFormBannerEdit::TemplateValues() const
{
    QStringList lines;
    for (int r = 0; r < ValueListEditorItemTemplate->rowCount(); ++r) {
        const QTableWidgetItem *name = ValueListEditorItemTemplate->item(r, 0);
        const QTableWidgetItem *value = ValueListEditorItemTemplate->item(r, 1);
        // A drop-down in the value cell overrides the item, so the combo's shown text is the
        // value.
        const auto *pick = qobject_cast<const QComboBox *>(ValueListEditorItemTemplate->cellWidget(r, 1));
        // Example: name 見出し with value セール gives 見出し=セール; a row with no items gives a bare =.
        lines.append((name ? name->text() : QString()) + QLatin1Char('=') +
                     (pick    ? pick->currentText()
                      : value ? value->text()
                              : QString()));
    }
    return lines;
}

void TFormBannerEdit::SetTemplateValue(int Row, const QString &Value)
{
    // Both the drop-down, if there is one, and the item get the value, so TemplateValues finds it
    // either way; setItem replaces the old item.
    if (auto *pick = qobject_cast<QComboBox *>(ValueListEditorItemTemplate->cellWidget(Row, 1)))
        pick->setCurrentText(Value);
    ValueListEditorItemTemplate->setItem(Row, 1, new QTableWidgetItem(Value));
}

void TFormBannerEdit::SetItemProps(const Model::TItemTemplate &Template)
{
    // Tags are matched to grid rows by position; extra tags or extra rows are skipped.
    for (int r = 0; r < Template.FTags.size() && r < ValueListEditorItemTemplate->rowCount(); ++r) {
        // Any earlier drop-down is removed first, so a row that is no longer a pick list goes back
        // to plain text.
        ValueListEditorItemTemplate->removeCellWidget(r, 1);
        QStringList pickList;
        QString style;
        for (const auto &attr : Template.FTags[r].Attrs) {
            // Attribute keys are matched exactly; the EDITSTYLE value is upper-cased before it is
            // compared.
            if (attr.Key == QStringLiteral("PICKLIST"))
                pickList = Sys::SetCommaText(attr.Value);
            else if (attr.Key == QStringLiteral("EDITSTYLE"))
                style = attr.Value.toUpper();
        }
        QTableWidgetItem *value = ValueListEditorItemTemplate->item(r, 1);
        if (style == QStringLiteral("PICKLIST")) {
            // Created without a parent; setCellWidget hands it to the table. It is editable, so
            // values outside the list can be typed.
            auto *pick = new QComboBox;
            pick->setEditable(true);
            pick->addItems(pickList);
            pick->setCurrentText(value ? value->text() : QString());
            ValueListEditorItemTemplate->setCellWidget(r, 1, pick);
        } else if (style == QStringLiteral("UPLOADFILE") && value) {
            value->setToolTip(QStringLiteral("ダブルクリックで画像をアップロードします。"));
        }
    }
}

void TFormBannerEdit::ComboBoxItemTemplateChange()
{
    ValueListEditorItemTemplate->setRowCount(0); // also drops the row editors
    const int index = ComboBoxItemTemplate->currentIndex();
    if (index < 0 || index >= FItemTemplates.size())
        return;
    QStringList lines;
    FItemTemplates[index].SetValue(lines);
    ValueListEditorItemTemplate->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        // Split at the first '=': 色=赤 gives name 色 and value 赤, a=b=c gives name a and value b=c,
        // and a line without '=' becomes a name with an empty value.
        const qsizetype eq = lines[r].indexOf(u'=');
        auto *name = new QTableWidgetItem(eq < 0 ? lines[r] : lines[r].left(eq));
        // Names are read-only; only the value column can be edited.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        ValueListEditorItemTemplate->setItem(r, 0, name);
        ValueListEditorItemTemplate->setItem(r, 1, new QTableWidgetItem(eq < 0 ? QString() : lines[r].mid(eq + 1)));
    }
    SetItemProps(FItemTemplates[index]);
}

bool TFormBannerEdit::IsUploadField(int Row) const
{
    const int index = ComboBoxItemTemplate->currentIndex();
    // Row is checked against the current template's tags, so grid rows past them are never upload
    // fields.
    if (index < 0 || index >= FItemTemplates.size() || Row < 0 || Row >= FItemTemplates[index].FTags.size())
        return false;
    const auto &tag = FItemTemplates[index].FTags[Row];
    return tag.HasAttr(QStringLiteral("EDITSTYLE")) &&
           tag.GetAttr(QStringLiteral("EDITSTYLE")).Value.toUpper() == QStringLiteral("UPLOADFILE");
}

void TFormBannerEdit::ValueListEditorItemTemplateEditButtonClick(int Row)
{
    if (!IsUploadField(Row))
        return;
    // Modal; the returned value is written into the row only when the upload dialog is accepted.
    TFormBannerEditUpdateFile dialog(FDM.FDQuery1, this);
    if (dialog.exec() == QDialog::Accepted)
        SetTemplateValue(Row, dialog.Value());
}

void TFormBannerEdit::Button1Click()
{
    const int index = ComboBoxItemTemplate->currentIndex();
    if (index < 0 || index >= FItemTemplates.size())
        return;
    // Replaces the whole HTML box with the rendered template, so hand edits in it are lost.
    MemoHtml->setPlainText(FItemTemplates[index].GetHtml(TemplateValues()));
}

void TFormBannerEdit::PreviewPage(int ShopPageId)
{
    // The page is read from the database again for each preview.
    const Model::TShopPage page = Model::GetShopPage(FDM.FDQuery1, ShopPageId);
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/PelmoraPreview-XXXXXX.html"));
    // Auto-remove is off so the file outlives this object and the opened viewer can still read it.
    // When no file can be made, the preview does nothing.
    file.setAutoRemove(false);
    if (!file.open())
        return;
    const QString path = file.fileName();
    // Closed before SavePageToFile writes to it by path.
    file.close();
    // Only the HTML is taken from the controls. The other fields come from FBanner, which itself
    // stays unchanged.
    Model::TBanner banner = FBanner;
    banner.FHtml = MemoHtml->toPlainText();
    page.SavePageToFile(path, {banner});
    Ports::Desktop().Open(path);
}

bool TFormBannerEdit::Validate()
{
    if (EditName->text().isEmpty()) {
        Ports::Messages().Warning(this, QStringLiteral("設定名が入力されていません。"));
        EditName->setFocus();
        return false;
    }
    // The begin time must be strictly earlier than the end time; equal times are rejected.
    if (!(GetBeginTime().Value < GetEndTime().Value)) {
        Ports::Messages().Warning(this, QStringLiteral("掲載日時が不正です。"));
        return false;
    }
    if (MemoHtml->toPlainText().isEmpty()) {
        Ports::Messages().Warning(this, QStringLiteral("掲載HTMLが入力されていません。"));
        MemoHtml->setFocus();
        return false;
    }
    return true;
}

void TFormBannerEdit::BtnOkClick()
{
    if (!Validate())
        return;
    try {
        Model::TBanner banner = FBanner;
        banner.Name = EditName->text();
        banner.Score = Sys::StrToIntDef(EditScore->text(), 1);
        banner.BeginTime = GetBeginTime();
        banner.EndTime = GetEndTime();
        // Line breaks are trimmed only when storing; Validate checked the untrimmed text.
        banner.FHtml = Model::TrimLineBreaks(MemoHtml->toPlainText());
        QList<int> ids;
        const QList<bool> marks = PageMarks();
        // Checked rows are turned into page ids by index through FShopPageIdList.
        for (int i = 0; i < marks.size(); ++i)
            if (marks[i])
                ids.append(FShopPageIdList[i]);
        int id = -1;
        // The links are saved with the id that SaveBanner returns. An exception leaves FBanner
        // unchanged and the dialog open with a warning.
        Model::InTransaction(FDM.FDConnection1, [&] {
            id = Model::SaveBanner(FDM.FDQuery1, banner);
            Model::SaveShopPagesBanners(FDM.FDConnection1, id, ids);
        });
        banner.Id = id;
        banner.ShopPageIds = ids;
        // FBanner takes the saved id and pages only after the save succeeds, so Banner() gives the
        // stored state after accept.
        FBanner = banner;
        accept();
    } catch (const std::exception &e) {
        Ports::Messages().Warning(this, Ports::ExceptionText(e));
    }
}

} // namespace PelmoraUi
