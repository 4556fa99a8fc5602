/*
 * Builds the settings dialog of the saved-mail import as four rows, one per order type, each with
 * a label, a folder edit and a browse tool button. Every row comes from the static Rows table, so
 * index i means the same order type in the edits, the captions, the error messages and the result.
 * Browsing fills an edit only when a folder is picked. OK runs Validate on the four texts and
 * shows its message instead of closing. GetFolders then maps each order type to its folder.
 */
#include "quillane/project/widgets/FormEmlLoadConfig.h"
#include "quillane/project/widgets/FormConfigSettings.h"

#include "shared/Exceptions.h"
#include "shared/widgets/Ports.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using Mall::Types::TOrderType;

const std::array<TFormEmlLoadConfig::TRow, 4> &TFormEmlLoadConfig::Rows()
{
    // Built once on the first call; this order fixes which index each edit and each
    // SelectFolder(n) shortcut refers to.
    static const std::array<TRow, 4> rows{{
        {TOrderType::mtRakuten, "EditRakuten", "ActionSelectFolderRakuten",
         QStringLiteral("楽天市場の注文メールの保存フォルダー"),
         QStringLiteral("楽天受注メールのメールの保存フォルダーを参照します。"),
         QStringLiteral("楽天受注メールのメールの保存フォルダーを選択してください。"),
         QStringLiteral("楽天受注メールのメールの保存フォルダーが見つかりません。")},
        {TOrderType::mtGroupBuy, "EditRakutenGroup", "ActionSelectFolderRakutenGroup",
         QStringLiteral("楽天共同購入の注文メールの保存フォルダー"),
         QStringLiteral("楽天共同購入のメールの保存フォルダーを参照します。"),
         QStringLiteral("楽天共同購入のメールの保存フォルダーを選択してください。"),
         QStringLiteral("楽天共同購入のメールの保存フォルダーが見つかりません。")},
        {TOrderType::mtYahoo, "EditYahoo", "ActionSelectFolderYahoo",
         QStringLiteral("Yahoo! Shoppingの注文メールの保存フォルダー"),
         QStringLiteral("Yahoo! Shoppingのメールの保存フォルダーを参照します。"),
         QStringLiteral("Yahoo! Shoppingのメールの保存フォルダーを選択してください。"),
         QStringLiteral("Yahoo! Shoppingのメールの保存フォルダーが見つかりません。")},
        {TOrderType::mtRakutenCancel, "EditRakutenCancel", "ActionSelectFolderRakutenCancel",
         QStringLiteral("楽天市場のキャンセルメールの保存フォルダー"),
         QStringLiteral("楽天キャンセルメールのメールの保存フォルダーを参照します。"),
         QStringLiteral("楽天市場のキャンセルメールの保存フォルダーを選択してください。"),
         QStringLiteral("楽天キャンセルメールのメールの保存フォルダーが見つかりません。")},
    }};
    return rows;
}

TFormEmlLoadConfig::TFormEmlLoadConfig(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormEmlLoadConfig"));
    setWindowTitle(QStringLiteral("EMLファイル取り込み設定"));
    setModal(true);

    auto *grid = new QGridLayout;
    // Each row takes two grid lines: the label spans both columns on line i*2, and the edit and
    // button share line i*2+1; Yahoo (i = 2) has its label on grid row 4 and its edit on row 5.
    for (int i = 0; i < 4; ++i) {
        const TRow &row = Rows()[std::size_t(i)];
        auto *label = new QLabel(row.Label, this);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(row.EditName));
        label->setBuddy(edit);
        auto *action = new QAction(QStringLiteral("参照"), this);
        action->setObjectName(QString::fromLatin1(row.ActionName));
        action->setToolTip(row.Hint);
        action->setStatusTip(row.Hint);
        auto *button = new QToolButton(this);
        // "ActionSelectFolderYahoo" becomes "BtnSelectFolderYahoo".
        button->setObjectName(
            QString::fromLatin1(row.ActionName).replace(QStringLiteral("Action"), QStringLiteral("Btn")));
        button->setDefaultAction(action);
        // i is captured by value so each action opens the chooser for its own row.
        connect(action, &QAction::triggered, this, [this, i] { SelectFolder(i); });
        grid->addWidget(label, i * 2, 0, 1, 2);
        grid->addWidget(edit, i * 2 + 1, 0);
        grid->addWidget(button, i * 2 + 1, 1);
        FEdits[std::size_t(i)] = edit;
    }
    // The named pointers alias the array entries; BtnOkClick reads these names.
    EditRakuten = FEdits[0];
    EditRakutenGroup = FEdits[1];
    EditYahoo = FEdits[2];
    EditRakutenCancel = FEdits[3];

    QPushButton *ok = nullptr;
    // OkCancelRow hands back the OK button through its last argument; only OK is wired here.
    QHBoxLayout *buttons = ConfigDialogs::OkCancelRow(this, HELP_CONTEXT, ok);
    connect(ok, &QPushButton::clicked, this, &TFormEmlLoadConfig::BtnOkClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(480);
}

void TFormEmlLoadConfig::SelectFolder(int row)
{
    const QString folder = Ports::FileDialogs().ExistingDirectory(this, Rows()[std::size_t(row)].Caption, QString());
    // An empty result, as from a cancelled chooser, leaves the edit unchanged.
    if (!folder.isEmpty())
        FEdits[std::size_t(row)]->setText(folder);
}

void TFormEmlLoadConfig::Validate(const QString &rakuten, const QString &group, const QString &yahoo,
                                  const QString &cancel)
{
    const std::array<QString, 4> paths{rakuten, group, yahoo, cancel};
    // Paths are checked in row order, so the first bad path's NotFound message wins even when
    // other edits are empty. The all-empty rule runs only after every path has passed.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!paths[i].isEmpty() && !QFileInfo(paths[i]).isDir())
            throw EArgumentException(Rows()[i].NotFound);
    }
    if (std::all_of(paths.begin(), paths.end(), [](const QString &path) { return path.isEmpty(); }))
        throw EArgumentException(QStringLiteral("フォルダーが選択されていません。少なくとも1つは選択してください。"));
}

void TFormEmlLoadConfig::BtnOkClick()
{
    try {
        Validate(EditRakuten->text(), EditRakutenGroup->text(), EditYahoo->text(), EditRakutenCancel->text());
    } catch (const Exception &e) {
        Ports::Messages().Warning(this, e.Message());
        return;
    }
    accept();
}

TEmlLoad::TFolders TFormEmlLoadConfig::GetFolders() const
{
    TEmlLoad::TFolders folders;
    for (std::size_t i = 0; i < FEdits.size(); ++i) {
        const QString path = FEdits[i]->text();
        // Rechecks existence rather than trusting Validate, so a folder removed after OK yields no
        // entry, and empty edits never do.
        if (!path.isEmpty() && QFileInfo(path).isDir())
            folders[Rows()[i].Type] = path;
    }
    return folders;
}
