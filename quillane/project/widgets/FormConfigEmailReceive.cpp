/*
 * Edits a private copy of the mail-receive settings. The account frame works on its own copy of
 * the account list, which OK copies back. The filter-rule frame edits the rule of the chosen order
 * type in place inside the copy's map, so rules need no copying. After acceptance the caller takes
 * the result from GetMailReceive. Esc and Cancel ask for confirmation when either frame reports
 * changes, while closing through the close box skips the question by way of FClosingByBox.
 * Clearing the received-mail memory happens immediately at the click.
 */
#include "quillane/project/widgets/FormConfigEmailReceive.h"

#include "quillane/orders/MallTypes.h"
#include "quillane/project/widgets/FormConfigSettings.h"
#include "quillane/receive/widgets/FrameFilterRule.h"
#include "quillane/receive/widgets/FramePop3ConfigList.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

using Mall::Types::TOrderType;

TFormConfigEmailReceive::TFormConfigEmailReceive(QWidget *owner, void *, const TMailReceive &mailReceive)
    : QDialog(owner), FMailReceive(mailReceive)
{
    setObjectName(QStringLiteral("FormConfigEmailReceive"));
    setWindowTitle(QStringLiteral("メール受信全般設定"));
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto *accounts = new QWidget(PageControl1);
    accounts->setObjectName(QStringLiteral("TabSheetPop3ConfigList"));
    auto *accountsLayout = new QVBoxLayout(accounts);
    FramePop3ConfigList1 = new TFramePop3ConfigList(accounts);
    FramePop3ConfigList1->setObjectName(QStringLiteral("FramePop3ConfigList1"));
    accountsLayout->addWidget(FramePop3ConfigList1, 1);
    BtnPop3UidlClear = new QPushButton(QStringLiteral("受信記録の初期化"), accounts);
    BtnPop3UidlClear->setObjectName(QStringLiteral("BtnPop3UidlClear"));
    BtnPop3UidlClear->setAutoDefault(false);
    BtnPop3UidlClear->setToolTip(QStringLiteral("受信記録を初期化し、受信済みメールも受信できるようにします。"));
    accountsLayout->addWidget(BtnPop3UidlClear, 0, Qt::AlignLeft);
    PageControl1->addTab(accounts, QStringLiteral("(&1)メールサーバー設定"));

    auto *rules = new QWidget(PageControl1);
    rules->setObjectName(QStringLiteral("TabSheet2"));
    auto *rulesLayout = new QVBoxLayout(rules);
    ComboBoxOrderType = new QComboBox(rules);
    ComboBoxOrderType->setObjectName(QStringLiteral("ComboBoxOrderType"));
    // The item order matters: the index goes through StoredCodeToOrderType, so inserting an item
    // would shift every later type.
    ComboBoxOrderType->addItems({QStringLiteral("楽天市場"), QStringLiteral("楽天共同購入"),
                                 QStringLiteral("Yahoo!ショッピング"), QStringLiteral("楽天市場キャンセルメール")});
    rulesLayout->addWidget(ComboBoxOrderType);
    FrameConfigFilterRule1 = new TFrameConfigFilterRule(rules);
    FrameConfigFilterRule1->setObjectName(QStringLiteral("FrameConfigFilterRule1"));
    rulesLayout->addWidget(FrameConfigFilterRule1, 1);
    PageControl1->addTab(rules, QStringLiteral("(&2)モール別振り分け設定"));
    PageControl1->setCurrentIndex(0);
    layout->addWidget(PageControl1, 1);

    // Cancel rejects the dialog, which asks before changes are dropped.
    const Dialogs::TOkCancelRow buttons = Dialogs::OkCancelRow(this, ConfigDialogs::AddHelpButton(this, 33));
    QPushButton *ok = buttons.Ok;
    ok->setObjectName(QStringLiteral("BitBtn1"));
    layout->addLayout(buttons.Row);
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(bar);

    // Wraps a member handler as a slot that runs through Ports::GuardedSlot.
    auto guarded = [this](void (TFormConfigEmailReceive::*handler)()) {
        return Ports::GuardedSlot(this, [this, handler] { (this->*handler)(); });
    };
    connect(ok, &QPushButton::clicked, this, guarded(&TFormConfigEmailReceive::BitBtn1Click));
    connect(BtnPop3UidlClear, &QPushButton::clicked, this, guarded(&TFormConfigEmailReceive::BtnPop3UidlClearClick));

    // The frame edits its own copy of the account list, and only BitBtn1Click copies it back.
    FramePop3ConfigList1->Pop3Configs = FMailReceive.Pop3Configs;
    FramePop3ConfigList1->UpdateListView();
    ComboBoxOrderType->setCurrentIndex(0);
    // Called directly for the first rule; the signal is connected only afterwards, so building the
    // combo box does not run it.
    ComboBoxOrderTypeChange();
    connect(ComboBoxOrderType, &QComboBox::currentIndexChanged, this,
            guarded(&TFormConfigEmailReceive::ComboBoxOrderTypeChange));
    ConfigDialogs::ShowHintsIn(this, bar);
}

void TFormConfigEmailReceive::ComboBoxOrderTypeChange()
{
    // Index 3 is the cancellation type (value 4): mapped by the stored code, not by value.
    const TOrderType type = Mall::Types::StoredCodeToOrderType(ComboBoxOrderType->currentIndex());
    // An order type without a rule gets an empty one added to the copy, so the frame always edits
    // a map entry in place through its address.
    auto it = FMailReceive.FilterRules.find(type);
    if (it == FMailReceive.FilterRules.end())
        it = FMailReceive.FilterRules.emplace(type, TFilterRule(QString(), {})).first;
    // Clear and SetFilterRule may raise the flag, so it is saved first and put back afterwards.
    const bool modified = FrameConfigFilterRule1->Modified;
    FrameConfigFilterRule1->Clear();
    FrameConfigFilterRule1->SetFilterRule(&it->second);
    // Switching the shown rule is no edit.
    FrameConfigFilterRule1->Modified = modified;
}

void TFormConfigEmailReceive::BitBtn1Click()
{
    // Only the accounts need copying, because the filter rules were edited in FMailReceive
    // directly.
    FMailReceive.Pop3Configs = FramePop3ConfigList1->Pop3Configs;
    accept();
}

void TFormConfigEmailReceive::BtnCancelClick()
{
    // With no changes in either frame, Cancel closes at once; otherwise only a Yes answer closes
    // the dialog.
    if (FramePop3ConfigList1->Modified || FrameConfigFilterRule1->Modified) {
        if (Ports::Messages().Confirm(this, QStringLiteral("変更内容を破棄します。\nよろしいですか？"), true) !=
            Ports::TMsgResult::Yes)
            return;
    }
    QDialog::reject();
}

void TFormConfigEmailReceive::BtnPop3UidlClearClick()
{
    // The reset takes effect at the click, not on OK, and stays in place if the dialog is then
    // cancelled; the notice is shown either way.
    if (FMailReceive.Uidl)
        FMailReceive.Uidl->Init();
    Ports::Messages().Notice(this, QStringLiteral("受信記録を初期化しました。"));
}

void TFormConfigEmailReceive::reject()
{
    // Only closeEvent sets this flag, so the close box bypasses the confirmation.
    if (FClosingByBox) {
        QDialog::reject();
        return;
    }
    // Esc reaches here.
    Ports::Guarded(this, [this] { BtnCancelClick(); });
}

void TFormConfigEmailReceive::closeEvent(QCloseEvent *event)
{
    // The flag is held only around the base handler, so a later Esc asks again.
    FClosingByBox = true;
    QDialog::closeEvent(event); // calls reject(), which closes without asking
    FClosingByBox = false;
    event->accept();
}
