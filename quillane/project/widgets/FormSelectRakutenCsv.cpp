/*
 * Builds the two file rows used by both this dialog and the item-CSV loader, and the dialog that
 * asks for both files. AddFileRows creates the boxes and browse actions and hands them back
 * through its reference parameters. Each browse button just triggers its action, whose handler
 * runs a file picker seeded with the box's text. The dialog's OK checks both files and, on the
 * first problem, warns instead of closing.
 */
#include "quillane/project/widgets/FormSelectRakutenCsv.h"

#include "quillane/project/widgets/FormConfigSettings.h"
#include "quillane/project/widgets/View.h"
#include "shared/widgets/Ports.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace RakutenCsvDialogs {

void AddFileRows(QDialog *dialog, QGridLayout *grid, int row, QLineEdit *&itemCsv, QLineEdit *&selectCsv,
                 QAction *&refferItemCsv, QAction *&refferSelectCsv)
{
    auto fileRow = [&](int at, const char *label, const char *boxName, const char *boxHint, const char *actionName,
                       const char *actionHint, QLineEdit *&box, QAction *&action) {
        auto *caption = new QLabel(QString::fromUtf8(label), dialog);
        box = new QLineEdit(dialog);
        box->setObjectName(QLatin1String(boxName));
        // Only the item row has a hint; the option row passes nullptr and gets no tooltip.
        if (boxHint)
            box->setToolTip(QString::fromUtf8(boxHint));
        caption->setBuddy(box);
        action = new QAction(QStringLiteral("参照"), dialog);
        action->setObjectName(QLatin1String(actionName));
        action->setToolTip(QString::fromUtf8(actionHint));
        auto *button = new QPushButton(action->text(), dialog);
        // Example: "ActionRefferItemCsv".mid(6) is "RefferItemCsv", giving "ButtonRefferItemCsv".
        button->setObjectName(QStringLiteral("Button") + action->objectName().mid(6));
        button->setToolTip(action->toolTip());
        // Off so that Enter in the dialog does not press a browse button.
        button->setAutoDefault(false);
        // The button only triggers the action, so the browse logic lives in one handler per
        // action.
        QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
        grid->addWidget(caption, at, 0, 1, 2);
        grid->addWidget(box, at + 1, 0);
        grid->addWidget(button, at + 1, 1);
    };
    fileRow(row, "通常商品登録用CSVファイルの場所", "EditItemCsv",
            "通常商品登録用CSVファイル(dl-itemXXX-1.csv)の場所を指定します。", "ActionRefferItemCsv",
            "通常商品登録用CSVファイルを選択します。", itemCsv, refferItemCsv);
    // Each call takes two grid rows, so the item file uses row and row+1 and the option file row+2
    // and row+3.
    fileRow(row + 2, "項目選択肢登録用CSVファイルの場所", "EditSelectCsv", nullptr, "ActionRefferSelectItemCsv",
            "項目選択肢登録用CSVファイルを選択します。", selectCsv, refferSelectCsv);

    // The handlers copy the box pointers that fileRow just stored; with dialog as the connect
    // context they are dropped when the dialog is destroyed.
    QLineEdit *item = itemCsv;
    QLineEdit *select = selectCsv;
    QObject::connect(refferItemCsv, &QAction::triggered, dialog, [dialog, item] {
        View::TRakutenItemCsvOpenDialog picker;
        // A cancelled picker leaves the box unchanged.
        if (picker.Execute(dialog, item->text()))
            item->setText(picker.FileName);
    });
    QObject::connect(refferSelectCsv, &QAction::triggered, dialog, [dialog, select] {
        View::TRakutenSelectCsvOpenDialog picker;
        if (picker.Execute(dialog, select->text()))
            select->setText(picker.FileName);
    });
}

} // namespace RakutenCsvDialogs

namespace {
bool FileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}
} // namespace

TFormSelectRakutenCsv::TFormSelectRakutenCsv(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormSelectRakutenCsv"));
    setWindowTitle(QStringLiteral("楽天商品一括登録CSVファイル選択"));
    resize(473, 160);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    RakutenCsvDialogs::AddFileRows(this, grid, 0, EditItemCsv, EditSelectCsv, ActionRefferItemCsv,
                                   ActionRefferSelectItemCsv);
    layout->addLayout(grid);
    layout->addStretch();
    QPushButton *ok = nullptr;
    layout->addLayout(ConfigDialogs::OkCancelRow(this, 46, ok));
    connect(ok, &QPushButton::clicked, this, [this] { ConfigDialogs::Guarded(this, [this] { BtnOkClick(); }); });
}

QString TFormSelectRakutenCsv::GetItemCsvFileName() const
{
    return EditItemCsv->text();
}
QString TFormSelectRakutenCsv::GetSelectCsvFileName() const
{
    return EditSelectCsv->text();
}

void TFormSelectRakutenCsv::BtnOkClick()
{
    // The result is cleared first; the checks run in order and only the first failure is warned
    // about, leaving the dialog open. Unlike the loader, the option file is required here.
    setResult(0);
    const QString item = GetItemCsvFileName();
    const QString select = GetSelectCsvFileName();
    QString failure;
    if (item.isEmpty())
        failure = QStringLiteral("通常商品登録用CSVファイルが選択されていません。");
    else if (!FileExists(item))
        failure = QStringLiteral("通常商品登録用CSVファイルが見つかりませんでした。");
    else if (select.isEmpty())
        failure = QStringLiteral("項目選択肢登録用CSVファイルが選択されていません。");
    else if (!FileExists(select))
        failure = QStringLiteral("項目選択肢登録用CSVファイルが見つかりませんでした。");
    if (!failure.isEmpty()) {
        Ports::Messages().Warning(this, failure);
        return;
    }
    accept();
}
