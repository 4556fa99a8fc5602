#pragma once
// The mail-receive settings dialog: accounts, the filter rule of each order type and clearing the
// received-mail memory, all on a copy of the settings.

#include "quillane/receive/MailReceive.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTabWidget;
class TFramePop3ConfigList;
class TFrameConfigFilterRule;

class TFormConfigEmailReceive : public QDialog
{
    Q_OBJECT
public:
    // AntiFreeze is not needed here (connection tests run without it); kept for the callers' form.
    TFormConfigEmailReceive(QWidget *owner, void *antiFreeze, const TMailReceive &mailReceive);
    TFormConfigEmailReceive(QWidget *owner, const TMailReceive &mailReceive)
        : TFormConfigEmailReceive(owner, nullptr, mailReceive)
    {}

    TMailReceive GetMailReceive() const { return FMailReceive; }
    void ComboBoxOrderTypeChange();
    void BitBtn1Click();
    void BtnCancelClick();
    void BtnPop3UidlClearClick();

    // Esc and the Cancel button ask before discarding; the close box does not.
    void reject() override;

    QTabWidget *PageControl1;
    TFramePop3ConfigList *FramePop3ConfigList1;
    QComboBox *ComboBoxOrderType;
    TFrameConfigFilterRule *FrameConfigFilterRule1;
    QPushButton *BtnPop3UidlClear;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TMailReceive FMailReceive;
    bool FClosingByBox = false;
};
