/*
 * Provides the dialog for editing one POP3 account. The constructor builds the widgets and layout
 * and connects the buttons. SetPop3Config fills the fields, and GetPop3Config reads them back into
 * a TPop3Config, carrying over the certificate flag that is not shown. OK runs ValidateInput, then
 * ValidateName, and accepts only if both pass. The test button checks the input only and opens a
 * modal connection test on the unsaved values. Status tips go to the dialog's own status bar, and
 * F1 opens help.
 */
#include "quillane/receive/widgets/FormConfigPop3Config.h"

#include "quillane/receive/widgets/FormConfigPop3ConfigConnectTest.h"
#include "shared/widgets/Ports.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QVBoxLayout>

// Texts shown by Fail as warnings; MsgPortTo995 is the question asked when POP3S is ticked.
const QString TFormConfigPop3Config::MsgNoHost = QStringLiteral("POP3サーバーが入力されていません。");
const QString TFormConfigPop3Config::MsgNoPort = QStringLiteral("ポート番号が入力されていません。");
const QString TFormConfigPop3Config::MsgBadPort = QStringLiteral("ポート番号に間違いがあります。");
const QString TFormConfigPop3Config::MsgNoUsername = QStringLiteral("ユーザーIDが入力されていません。");
const QString TFormConfigPop3Config::MsgNoPassword = QStringLiteral("パスワードが入力されていません。");
const QString TFormConfigPop3Config::MsgNoName = QStringLiteral("設定名が入力されていません。");
const QString TFormConfigPop3Config::MsgNameUsed =
    QStringLiteral("同名の設定名がすでに登録されています。\n設定名を変更してください。");
const QString TFormConfigPop3Config::MsgPortTo995 = QStringLiteral("ポート番号をSSL/TLS標準の 995 に変更しますか？");

namespace {

// Every edit is made with input methods off and a length cap; the object name is set for lookup by
// name.
QLineEdit *MakeEdit(QWidget *Parent, const char *Name, int MaxLength)
{
    auto *edit = new QLineEdit(Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    edit->setMaxLength(MaxLength);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    return edit;
}

// The buddy receives focus when the caption's "&" mnemonic is used.
QLabel *MakeLabel(QWidget *Parent, const QString &Caption, QWidget *Buddy)
{
    auto *label = new QLabel(Caption, Parent);
    label->setBuddy(Buddy);
    return label;
}

} // namespace

TFormConfigPop3Config::TFormConfigPop3Config(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("FormConfigPop3Config"));
    setWindowTitle(QStringLiteral("メール受信設定"));

    EditName = MakeEdit(this, "EditName", 255);
    EditHost = MakeEdit(this, "EditHost", 255);
    EditPort = MakeEdit(this, "EditPort", 5);
    EditPort->setAlignment(Qt::AlignRight);
    // Digits only, up to five, and empty is allowed, so ValidateInput reports a missing port
    // separately from a bad one.
    EditPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), EditPort));
    // Unticking POP3S also puts back this 110.
    EditPort->setText(QStringLiteral("110"));
    EditUsername = MakeEdit(this, "EditUsername", 255);
    EditPassword = MakeEdit(this, "EditPassword", 255);
    // The password stays out of input-method history and is never offered to a status bar.
    EditPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Without a context menu, the password field offers no right-click copy.
    EditPassword->setContextMenuPolicy(Qt::NoContextMenu);

    CheckBoxPOP3S = new QCheckBox(QStringLiteral("POP3S(&S)"), this);
    CheckBoxPOP3S->setObjectName(QStringLiteral("CheckBoxPOP3S"));
    CheckBoxPOP3S->setToolTip(QStringLiteral("SSL/TLSによる通信の暗号化を行います。"));
    CheckBoxPOP3S->setStatusTip(QStringLiteral("SSL/TLSによる通信の暗号化を行います。"));
    CheckBoxShowPassword = new QCheckBox(QStringLiteral("表示(&V)"), this);
    CheckBoxShowPassword->setObjectName(QStringLiteral("CheckBoxShowPassword"));
    CheckBoxDeleteMail = new QCheckBox(QStringLiteral("受信したメールをメールサーバーから削除する(&D)"), this);
    CheckBoxDeleteMail->setObjectName(QStringLiteral("CheckBoxDeleteMail"));
    CheckBoxEnabled = new QCheckBox(QStringLiteral("有効(&E)"), this);
    CheckBoxEnabled->setObjectName(QStringLiteral("CheckBoxEnabled"));

    BtnTestConnect = new QPushButton(QStringLiteral("接続テスト(&T)"), this);
    BtnTestConnect->setObjectName(QStringLiteral("BtnTestConnect"));
    // Only BtnOk is the default, so Enter in a field runs BtnOkClick rather than the test or
    // cancel.
    BtnTestConnect->setAutoDefault(false);
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BitBtn3 = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setAutoDefault(false);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    // The port edit is left out and stays narrow.
    for (QLineEdit *edit : {EditName, EditHost, EditUsername, EditPassword})
        edit->setMinimumWidth(240);
    auto *form = new QFormLayout;
    form->addRow(MakeLabel(this, QStringLiteral("設定名(&N)"), EditName), EditName);
    auto *hostRow = new QHBoxLayout;
    hostRow->addWidget(EditHost);
    hostRow->addWidget(CheckBoxPOP3S);
    form->addRow(MakeLabel(this, QStringLiteral("POP3サーバー(&O)"), EditHost), hostRow);
    form->addRow(MakeLabel(this, QStringLiteral("ポート番号(&R)"), EditPort), EditPort);
    auto *userRow = new QHBoxLayout;
    userRow->addWidget(EditUsername);
    userRow->addWidget(MakeLabel(this, QStringLiteral("パスワード(&P)"), EditPassword));
    userRow->addWidget(EditPassword);
    userRow->addWidget(CheckBoxShowPassword);
    form->addRow(MakeLabel(this, QStringLiteral("ユーザーID(&U)"), EditUsername), userRow);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnTestConnect);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BitBtn3);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(CheckBoxDeleteMail);
    main->addWidget(CheckBoxEnabled);
    main->addLayout(buttons);
    main->addWidget(StatusBar1);

    connect(BtnOk, &QPushButton::clicked, this, &TFormConfigPop3Config::BtnOkClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnTestConnect, &QPushButton::clicked, this, &TFormConfigPop3Config::BtnTestConnectClick);
    // Connected to clicked, so only the user's own clicks run the port logic.
    connect(CheckBoxPOP3S, &QCheckBox::clicked, this, &TFormConfigPop3Config::CheckBoxPOP3SClick);
    connect(CheckBoxShowPassword, &QCheckBox::clicked, this, &TFormConfigPop3Config::CheckBoxShowPasswordClick);

    // Applies the starting echo mode: the box is unticked, so the password is masked.
    CheckBoxShowPasswordClick();
}

// The checker is not owned and must outlive the dialog; Index goes to every uniqueness check.
void TFormConfigPop3Config::SetUniqueNameChecker(const TIsUniquePop3ConfigNameAble *Checker, int Index)
{
    FUniqueNameChecker = Checker;
    FIndex = Index;
}

void TFormConfigPop3Config::SetPop3Config(const TPop3Config &Config)
{
    EditName->setText(Config.Name);
    EditHost->setText(Config.Host);
    EditUsername->setText(Config.Username);
    EditPassword->setText(Config.Password);
    // A saved port of 0 shows as "0" and fails ValidateInput.
    EditPort->setText(QString::number(Config.Port));
    {
        // Loading asks nothing and keeps the port.
        const QSignalBlocker blocker(CheckBoxPOP3S);
        CheckBoxPOP3S->setChecked(Config.POP3S);
    }
    CheckBoxEnabled->setChecked(Config.Enabled);
    CheckBoxDeleteMail->setChecked(Config.DeleteMail);
    FVerifyCertificate = Config.VerifyCertificate;
}

TPop3Config TFormConfigPop3Config::GetPop3Config() const
{
    TPop3Config config;
    config.Name = EditName->text();
    config.Host = EditHost->text();
    config.Username = EditUsername->text();
    config.Password = EditPassword->text();
    // Text that is not a number, or an empty field, gives 0.
    config.Port = EditPort->text().toInt();
    config.POP3S = CheckBoxPOP3S->isChecked();
    config.Enabled = CheckBoxEnabled->isChecked();
    config.DeleteMail = CheckBoxDeleteMail->isChecked();
    config.VerifyCertificate = FVerifyCertificate;
    return config;
}

// Returns false so that each check can end with "return Fail(...)"; focus moves to the field at
// fault.
bool TFormConfigPop3Config::Fail(const QString &Message, QWidget *Focus)
{
    Ports::Messages().Warning(this, Message);
    Focus->setFocus();
    return false;
}

bool TFormConfigPop3Config::ValidateInput()
{
    // Checks host, port, user ID and password in that order; the first failure shows one warning
    // and stops.
    if (EditHost->text().isEmpty())
        return Fail(MsgNoHost, EditHost);
    if (EditPort->text().isEmpty())
        return Fail(MsgNoPort, EditPort);
    bool ok = false;
    const int port = EditPort->text().toInt(&ok);
    // Example: "0" fails, "00110" passes as 110.
    if (!ok || port < 1)
        return Fail(MsgBadPort, EditPort);
    if (EditUsername->text().isEmpty())
        return Fail(MsgNoUsername, EditUsername);
    if (EditPassword->text().isEmpty())
        return Fail(MsgNoPassword, EditPassword);
    return true;
}

bool TFormConfigPop3Config::ValidateName()
{
    if (EditName->text().isEmpty())
        return Fail(MsgNoName, EditName);
    // With no checker set, any non-empty name passes.
    if (FUniqueNameChecker && !FUniqueNameChecker->IsUniquePop3ConfigName(EditName->text(), FIndex))
        return Fail(MsgNameUsed, EditName);
    return true;
}

void TFormConfigPop3Config::BtnOkClick()
{
    // The name is checked only after the connection fields pass, so at most one warning appears.
    if (ValidateInput() && ValidateName())
        accept();
}

void TFormConfigPop3Config::BtnTestConnectClick()
{
    // The test needs no account name.
    if (!ValidateInput())
        return;
    // Modal and on the stack: exec blocks until the test window closes, and the window is
    // destroyed on return.
    TFormConfigPop3ConfigConnectTest test(this);
    // Tests what is typed, not the account as it was loaded.
    test.SetPop3Config(GetPop3Config());
    test.exec();
}

void TFormConfigPop3Config::CheckBoxPOP3SClick()
{
    if (!CheckBoxPOP3S->isChecked()) {
        // Unticking resets the port to 110 without asking, even a port the user typed.
        EditPort->setText(QStringLiteral("110"));
        return;
    }
    // Only a Yes answer changes the port; otherwise the typed port stays with POP3S on.
    if (Ports::Messages().Confirm(this, MsgPortTo995, false) == Ports::TMsgResult::Yes)
        EditPort->setText(QStringLiteral("995"));
}

void TFormConfigPop3Config::CheckBoxShowPasswordClick()
{
    EditPassword->setEchoMode(CheckBoxShowPassword->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

bool TFormConfigPop3Config::event(QEvent *Event)
{
    // Consumes status tips so they show in this dialog's status bar and not in the owner's.
    if (Event->type() == QEvent::StatusTip) {
        StatusBar1->showMessage(static_cast<QStatusTipEvent *>(Event)->tip());
        return true;
    }
    return QDialog::event(Event);
}

void TFormConfigPop3Config::keyPressEvent(QKeyEvent *Event)
{
    // HelpContext selects the help topic; F1 is not passed on.
    if (Event->key() == Qt::Key_F1) {
        Ports::ShowHelp(QStringLiteral("quillane"), HelpContext);
        return;
    }
    QDialog::keyPressEvent(Event);
}
