#pragma once
// The modal progress window that makes the order page and its feed on a worker thread. It starts
// the make on its first idle moment after it opens and closes itself when the worker ends; the
// caller reads IsSucceeded afterwards. Cancel (also Esc and closing) stops the make at its next check.

#include "quillane/project/HtmlMakeWork.h"
#include "shared/widgets/WorkerDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TFormHtmlMake : public TWorkerDialog
{
    Q_OBJECT
public:
    explicit TFormHtmlMake(QWidget *owner = nullptr);
    ~TFormHtmlMake() override;

    // The page file and its code page (932, 65001 or 20932).
    void SetHtmlFile(const QString &fileName, quint16 codePage);
    // The template, orders and product master must outlive the window; the exclusion list and the
    // feed settings are copied.
    void Setup(const THtmlTemplate *htmlTemplate, const TOrderList *orders, const TProductList *products,
               Sys::TDateTime makeTime, const TProductList &excludeProducts, const TProject::TRssConfig &rssConfig);

    // Not cancelled, and page and feed both written.
    bool IsSucceeded() const;
    bool IsCancelled() const;

    // The engine, for the page script's source and the feed clock.
    THtmlMakeWork &Work() { return FWork; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void StartWorker() override;

private:
    void Cancel();
    void BtnCancelClick();
    void JvThread1Finish();

    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *BtnCancel = nullptr;
    THtmlMakeWork FWork;
    bool FCancelled = false;
};
