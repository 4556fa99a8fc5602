#pragma once
// The receive run without its window: goes through the accounts in order and, for each enabled
// one, connects, lists the UIDLs, fetches the mails not yet remembered, tests each against every
// receive target's rule, saves it into each matching target's folder, remembers every fetched
// UIDL, deletes the saved mails from the server when the account asks for it, and disconnects.
// Each account gets up to three attempts in a row without progress, progress being a new mail
// saved (synced) and remembered. A mail the server refuses ("-ERR" to RETR) is passed over on the
// same connection; one larger than the client's limit after a reconnection. A mail whose RETR
// breaks the connection is tried again on a new connection after the mails that never failed, up
// to three times. How often each mail broke a connection (or was
// too large) is remembered across runs, so a run tries the mails never tried first and those that
// failed before last, once. Reconnections that follow a connection which gave no mail are bounded
// per account and run: at the bound the account fails while mails never tried remain, and
// otherwise completes with the rest left for the next run. Reconnections that follow a connection
// which gave a mail are bounded by the first listing's new mails plus the same cap, and the account
// then fails. When a bound ends the fetching while saved mails still wait for their deletion, the
// account first makes attempts that fetch nothing and only delete them; they end as any attempt
// does, so three failed in a row end the account (in a window the continue question can grant
// three more). Lost connections are reported once, summed up, at the end of the account.
// The mails fetched are saved as a batch whose files and folders are synced in one pass before
// anything counts as saved: before the deletions are sent and committed, before another attempt,
// and every TMailBatch::MaxMails mails. Saved mails whose deletion the server did not confirm are
// remembered with the UIDLs and deleted by the next attempt or run that finds them (with
// DeleteMail). However an account's cycle ends, the memory keeps the UIDLs of the mails it saved.
// A backup copy that cannot be written is reported once per run; the mail counts as saved.
//
// Thread-agnostic: Execute runs on the caller's thread (the window's worker); everything it shows
// or asks goes through the callbacks, called on that thread in the order produced. It stops on the
// stop token it is given.

#include "quillane/receive/MailReceive.h"
#include "quillane/receive/Pop3Config.h"
#include "quillane/receive/Uidl.h"
#include "shared/DateTime.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <utility>
#include <vector>

namespace Pop3 {
class TPop3Client;
}
namespace MailReceiver {
class TMailBatch;
}
class TMailReceiver;

class TReceiveRun
{
public:
    enum : int { rsCompleted = 0, rsCancelled = 1, rsRunning = 2 };

    // Texts of the run.
    static const QString MsgUidlFailed;     // "UIDLの取得に失敗しました。"
    static const QString MsgContinue;       // "エラーが発生しました。\n処理を継続しますか。"
    static const QString MsgCancelQuestion; // "処理を中断しますか？"
    static const QString MsgCancelled;      // "キャンセルされました。"
    static const QString MsgConnecting;     // "メールサーバーに接続中" (the phase label at the start)

    // A log line; Detail lines belong to the detailed log only.
    std::function<void(const QString &Text, bool Detail)> OnLog;
    // The phase label.
    std::function<void(const QString &Text)> OnStatusText;
    // The account bar's position (1 for the first account; its maximum is AccountCount).
    std::function<void(int Position)> OnAccountProgress;
    // The mail bar's maximum and position for the current account.
    std::function<void(int Count)> OnMailCount;
    std::function<void(int Index)> OnMailIndex;
    // How an error is reported (the window shows a warning box unless in auto mode).
    std::function<void(const QString &Message)> OnError;
    // "エラーが発生しました。\n処理を継続しますか。" after the third failed attempt in a row
    // (never in auto mode); true for Yes. Unset means No.
    std::function<bool(const QString &Question)> OnContinueQuestion;
    // The local time of the logs and of the saved mails' names.
    std::function<Sys::TDateTime()> Now = [] { return Sys::TDateTime::Now(); };
    // Called with every new session's client before it connects (e.g. a CA file, time-outs).
    std::function<void(Pop3::TPop3Client &)> OnClientCreated;
    // Called at every stop check before the stop is read (the window holds the run there while it
    // asks whether to cancel).
    std::function<void()> OnStopCheck;

    // The accounts and targets are copied; the UIDL memory is read and written during Execute.
    TReceiveRun(const std::vector<TPop3Config> &Pop3Configs, const std::vector<TReceiveTarget> &Targets,
                MailReceiver::TUidl &Uidl, bool AutoMode);
    ~TReceiveRun();
    TReceiveRun(const TReceiveRun &) = delete;
    TReceiveRun &operator=(const TReceiveRun &) = delete;

    // Broken connections during the RETR of one mail in one run before the mail is passed over
    // (one for a mail that broke a connection that gave no other mail in an earlier run).
    static constexpr int MaxRetrieveTries = 3;
    // Reconnections of one account in one run after a connection that gave no mail.
    static constexpr int MaxReconnects = 20;
    // Refused mails, and connections lost, logged one by one; the rest are counted in one line.
    static constexpr int MaxRefusalLines = 5;

    // The worker body: every account in order; ReceiveState 0 when all enabled ones completed.
    // A stop requested through Stop ends the run at its next check, and a client waiting for its
    // server gives up within a wait slice.
    void Execute(std::stop_token Stop = {});
    // One account's cycle; true when it completed.
    bool ReceiveAccount(const TPop3Config &Config);

    // 0 completed, 2 running or ended early (a cancel is the window's to record).
    int ReceiveState() const { return FState.load(); }
    // Mails saved per receive target, in the targets' order.
    const std::vector<int> &ReceivedCounts() const { return FReceivedCounts; }
    // The last error reported.
    QString ErrorMessage() const;
    int AccountCount() const { return int(FPop3Configs.size()); }
    bool AutoMode() const { return FAutoMode; }

private:
    struct TAccount;
    using TPairs = std::vector<std::pair<int, QString>>;
    enum class TFetch { Fetched, Skipped, Stopped };
    enum class TAttempt { Completed, Stopped, Reconnect, Failed };

    // The steps of one attempt at an account.
    TAttempt Attempt(TAccount &Account, QString &Failure);
    // After a connection that did not complete the account (Reconnect: lost during a RETR): no
    // value to go on, else the account's end (true completed).
    std::optional<bool> AfterConnection(TAccount &Account, bool Reconnect);
    // A bound of reconnections reached with mails never tried left.
    std::optional<bool> GiveUp(TAccount &Account, int Bound);
    bool HasUntried(const TAccount &Account) const;
    std::unique_ptr<TMailReceiver> OpenSession(const TPop3Config &Config);
    bool ListMails(TMailReceiver &Session, TPairs &Pairs);
    TPairs SelectFresh(TAccount &Account, const TPairs &Pairs);
    bool FetchMails(TAccount &Account, TMailReceiver &Session, const TPairs &Fresh);
    TFetch FetchMail(TAccount &Account, TMailReceiver &Session, int Number, const QString &Uidl);
    [[noreturn]] void Broken(TAccount &Account, int Number, const QString &Uidl, const QString &Message);
    void NoteBreak(TAccount &Account, const QString &Message);
    // One more connection the mail broke (or one more time it was too large), saturating.
    void CountBreak(TAccount &Account, const QString &Uidl);
    bool BreakLine(TAccount &Account);
    [[noreturn]] void TooLarge(TAccount &Account, TMailReceiver &Session, int Number, const QString &Uidl);
    void Received(TAccount &Account, const QString &Uidl, const QByteArray &Raw);
    TFetch Refused(TAccount &Account, int Number, const QString &Uidl, const QString &Answer);
    void LogRefusals(TAccount &Account);
    void SumUpBreaks(TAccount &Account, bool Report);
    void KeepState(TAccount &Account);
    // Puts the mails fetched since the last commit on disk and remembers those saved whole;
    // raises the first save's error after the others were kept.
    void CommitReceived(TAccount &Account);
    void Backup(const QString &Folder, const QByteArray &Raw);
    void StoreUidls(TAccount &Account);
    void DeleteSaved(TAccount &Account, TMailReceiver &Session, const TPairs &Pairs);
    void OnAttemptFailed(TAccount &Account, const QString &Message);

    bool Stopped(); // OnStopCheck, then whether a stop was requested
    void Log(const QString &Text, bool Detail = false);
    // The client's protocol lines: held back during a RETR until its answer is known.
    void ProtocolLine(const QString &Text);
    void ReleaseProtocolLines(bool Show);
    void StatusText(const QString &Text);
    void ReportError(const QString &Message);
    bool AskContinue();

    std::vector<TPop3Config> FPop3Configs;
    std::vector<TReceiveTarget> FTargets;
    MailReceiver::TUidl &FUidl;
    bool FAutoMode;
    std::vector<int> FReceivedCounts;
    std::atomic<int> FState{rsCompleted};
    std::stop_token FStop;
    std::unique_ptr<MailReceiver::TMailBatch> FBatch;
    int FBackupFailures = 0;
    bool FHoldProtocol = false;
    QStringList FHeldProtocol;
    mutable std::mutex FMutex;
    QString FErrorMessage;
};
