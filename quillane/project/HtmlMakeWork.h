#pragma once
// Makes the order page and its feed: the page in its code page, the feed after it, then the page
// script beside the page. Runs on any one thread; progress and errors go to the callbacks, which
// are called on that thread. Both files are replaced only when the whole make succeeded; a
// cancelled or failed make leaves the earlier page and feed as they were.

#include "quillane/orders/OrderList.h"
#include "quillane/orders/Product.h"
#include "quillane/project/HtmlMaker.h"
#include "quillane/project/HtmlTemplate.h"
#include "quillane/project/Project.h"
#include "quillane/project/RssMaker.h"
#include "shared/DateTime.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

class QIODevice;

class THtmlMakeWork
{
public:
    // The page script of the system's libjs-jquery package.
    static const QString DEFAULT_SCRIPT_SOURCE;
    static const QString SCRIPT_FILE_NAME; // "jquery.min.js"

    THtmlMakeWork();
    ~THtmlMakeWork();
    THtmlMakeWork(const THtmlMakeWork &) = delete;
    THtmlMakeWork &operator=(const THtmlMakeWork &) = delete;

    // The page file and its code page (932, 65001 or 20932).
    void SetHtmlFile(const QString &fileName, quint16 codePage);
    // New makers for the template, orders and product master (which must outlive the make), and
    // copies of the exclusion list and the feed settings.
    void Setup(const THtmlTemplate *htmlTemplate, const TOrderList *orders, const TProductList *products,
               Sys::TDateTime makeTime, const TProductList &excludeProducts, const TProject::TRssConfig &rssConfig);

    // Progress: the maximum (orders + 2) once, then one step per order and one before the tail.
    std::function<void(int)> OnProgressMax;
    std::function<void()> OnProgressStep;
    // The message of the error that ended the make.
    std::function<void(const QString &)> OnError;
    // The time written as the feed's lastBuildDate; the current time unless replaced.
    std::function<Sys::TDateTime()> Clock;
    // Where the page script is copied from.
    QString ScriptSource;

    // A stop was requested through the token of the make.
    bool IsCancelled() const { return FStop.stop_requested(); }
    // Not cancelled and both files written.
    bool IsSucceeded() const { return !IsCancelled() && FCompleted; }
    QString ErrorMessage() const { return FErrorMessage; }

    // The whole work: the files, then, after a complete make, the page script (its errors ignored).
    // A stop requested through Stop ends the make at its next check, between orders and lines.
    bool Run(std::stop_token Stop = {});
    // Writes page and feed; false when stopped or failed (then OnError has the message).
    bool MakeFiles(std::stop_token Stop = {});
    // Copies the page script beside the page unless a file of that name is there already.
    bool CopyScriptFile() const;

    // The text as the bytes of the code page, without byte-order mark. Characters the code page
    // cannot hold are written as character references (&#xNNNN;), U+0000 is dropped.
    static QByteArray EncodeText(const QString &text, quint16 codePage);

private:
    class TPageEncoder;
    class TOutput;

    void Make();
    // Each order not wholly excluded, on the page and in the feed; false when stopped.
    bool AppendOrders(TOutput &Out, int OrderCount);
    // The feed written whole, its file opened now when it was not before the page.
    void WriteFeed(TOutput &Out);

    QString FHtmlFileName;
    quint16 FCodePage = 932;
    const TOrderList *FOrders = nullptr;
    const TProductList *FProducts = nullptr;
    std::unique_ptr<THtmlMaker> FHtmlMaker;
    std::unique_ptr<TRssMaker> FRssMaker;
    TProductList FExcludeProductList;
    std::stop_token FStop;
    bool FCompleted = false;
    QString FErrorMessage;
};
