/*
 * Declares the dialog's widgets as public members, its message texts, and the slots the
 * constructor connects. A caller sets the name checker and the account before exec, then reads
 * GetPop3Config after an accept. The validators are public so they can be run without clicking.
 */
#pragma once
// The account dialog: edits one POP3 account, checks the input and opens the connection test.

#include "quillane/receive/Pop3Config.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStatusBar;

class TFormConfigPop3Config : public QDialog
{
    Q_OBJECT
public:
    static const QString MsgNoHost;     // "POP3サーバーが入力されていません。"
    static const QString MsgNoPort;     // "ポート番号が入力されていません。"
    static const QString MsgBadPort;    // "ポート番号に間違いがあります。"
    static const QString MsgNoUsername; // "ユーザーIDが入力されていません。"
    static const QString MsgNoPassword; // "パスワードが入力されていません。"
    static const QString MsgNoName;     // "設定名が入力されていません。"
    static const QString MsgNameUsed; // "同名の設定名がすでに登録されています。\n設定名を変更してください。"
    static const QString MsgPortTo995; // "ポート番号をSSL/TLS標準の 995 に変更しますか？"
    // Passed to Ports::ShowHelp when F1 is pressed.
    static constexpr int HelpContext = 6;

    explicit TFormConfigPop3Config(QWidget *Owner = nullptr);

    void SetUniqueNameChecker(const TIsUniquePop3ConfigNameAble *Checker, int Index);
    void SetPop3Config(const TPop3Config &Config);
    TPop3Config GetPop3Config() const;
    bool ValidateInput();
    bool ValidateName();

    QLineEdit *EditName;
    QLineEdit *EditHost;
    QLineEdit *EditPort;
    QLineEdit *EditUsername;
    QLineEdit *EditPassword;
    QCheckBox *CheckBoxPOP3S;
    QCheckBox *CheckBoxShowPassword;
    QCheckBox *CheckBoxDeleteMail;
    QCheckBox *CheckBoxEnabled;
    QPushButton *BtnTestConnect;
    QPushButton *BtnOk;
    QPushButton *BitBtn3;
    QStatusBar *StatusBar1;

public slots:
    void BtnOkClick();
    void BtnTestConnectClick();
    void CheckBoxPOP3SClick();
    void CheckBoxShowPasswordClick();

protected:
    bool event(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    bool Fail(const QString &Message, QWidget *Focus);

    // Not owned; null skips the uniqueness check.
    const TIsUniquePop3ConfigNameAble *FUniqueNameChecker = nullptr;
    // Passed back to the checker with each name; -1 until SetUniqueNameChecker.
    int FIndex = -1;
    // Not edited here; kept from the loaded account.
    bool FVerifyCertificate = true;
};
