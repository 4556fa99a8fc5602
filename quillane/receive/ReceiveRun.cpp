#include "quillane/receive/ReceiveRun.h"

#include "quillane/mail/Mail.h"
#include "quillane/receive/MailReceiver.h"
#include "quillane/receive/SaveMail.h"
#include "shared/ServerText.h"

#include <QBuffer>
#include <QSet>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

const QString TReceiveRun::MsgUidlFailed = QStringLiteral("UIDLの取得に失敗しました。");
const QString TReceiveRun::MsgContinue = QStringLiteral("エラーが発生しました。\n処理を継続しますか。");
const QString TReceiveRun::MsgCancelQuestion = QStringLiteral("処理を中断しますか？");
const QString TReceiveRun::MsgCancelled = QStringLiteral("キャンセルされました。");
const QString TReceiveRun::MsgConnecting = QStringLiteral("メールサーバーに接続中");

namespace {

QString WithoutLineEnd(QString text)
{
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

// The connection is gone during a RETR: the next attempt goes on with the rest and does not count
// as a failed one. Counted: the connection had given no mail, so the reconnection is bounded.
struct TReconnect
{
    bool Counted;
};

QString NumberList(const QList<int> &Numbers)
{
    QStringList texts;
    for (const int number : Numbers)
        texts << QString::number(number);
    return texts.join(QStringLiteral(", "));
}

} // namespace

// What one account's cycle keeps across its attempts.
struct TReceiveRun::TAccount
{
    const TPop3Config &Config;
    QString Key;
    // Remembered and fetched UIDLs: a mail one attempt fetched (and saved) is not fetched again.
    QStringList Uidls;
    // Saved mails whose deletion the server has not confirmed (with DeleteMail).
    QStringList Pending;
    // How often each mail broke a connection that had given no other mail (kept across runs), and
    // the mails that had done so before this run.
    std::map<QString, int> Breaks;
    QSet<QString> FailedBefore;
    // Connections broken during the RETR of a UIDL in this run; the mails tried and passed over.
    std::map<QString, int> RetrieveFailures;
    QSet<QString> Tried;
    QSet<QString> PassedOver;
    // The new mails of the last listing, passed over or not.
    TPairs Fresh;
    // Mails fetched and not committed yet: the targets each goes to, with its place in the batch.
    struct TReceived
    {
        QString Uidl;
        QByteArray Raw; // kept for a backup copy only
        std::vector<std::pair<size_t, int>> Saves;
        bool Complete = false; // every matching target got its save
    };
    std::vector<TReceived> Received;
    // Targets holding a mail whose other targets could not be saved: not saved there again.
    std::map<QString, std::set<size_t>> SavedTargets;
    // Mails the server refused in this run, and how many of them the log counts so far.
    int RefusedCount = 0;
    int RefusedLogged = 0;
    // Connections lost in this run, the last reason, their lines logged and the count summed up.
    int BreakCount = 0;
    int BreakLines = 0;
    int BreaksSummed = 0;
    QString LastBreak;
    // Attempts failed in a row without a new mail saved and remembered.
    int Failures = 0;
    // Reconnections after a connection that gave no mail; mails the current connection gave.
    int Reconnects = 0;
    bool ReconnectCounted = false;
    int MailsOnConnection = 0;
    // Reconnections after a connection that gave a mail, and their bound (set by the first listing).
    int MailReconnects = 0;
    int MailReconnectBound = -1;
    // No more mails are fetched: a bound of reconnections was reached.
    bool FetchDone = false;
    // The run gave up on mails never tried: the account fails once its deletions are done.
    bool GaveUp = false;
    // The memory must learn something (a mail saved, a deletion, a failure count).
    bool Changed = false;

    explicit TAccount(const TPop3Config &Config) : Config(Config), Key(Config.GetKey()) {}
};

TReceiveRun::TReceiveRun(const std::vector<TPop3Config> &Pop3Configs, const std::vector<TReceiveTarget> &Targets,
                         MailReceiver::TUidl &Uidl, bool AutoMode)
    : FPop3Configs(Pop3Configs), FTargets(Targets), FUidl(Uidl), FAutoMode(AutoMode),
      FReceivedCounts(Targets.size(), 0), FBatch(std::make_unique<MailReceiver::TMailBatch>())
{}

TReceiveRun::~TReceiveRun() = default;

QString TReceiveRun::ErrorMessage() const
{
    std::lock_guard lock(FMutex);
    return FErrorMessage;
}

bool TReceiveRun::Stopped()
{
    if (OnStopCheck)
        OnStopCheck();
    return FStop.stop_requested();
}

void TReceiveRun::Log(const QString &Text, bool Detail)
{
    if (OnLog)
        OnLog(Text, Detail);
}

void TReceiveRun::StatusText(const QString &Text)
{
    if (OnStatusText)
        OnStatusText(Text);
}

void TReceiveRun::ReportError(const QString &Message)
{
    {
        std::lock_guard lock(FMutex);
        FErrorMessage = Message;
    }
    if (OnError)
        OnError(Message);
}

bool TReceiveRun::AskContinue()
{
    return OnContinueQuestion && OnContinueQuestion(MsgContinue);
}

void TReceiveRun::Execute(std::stop_token Stop)
{
    FStop = std::move(Stop);
    FState = rsRunning;
    FBackupFailures = 0;
    bool completed = true;
    for (size_t i = 0; i < FPop3Configs.size() && completed; ++i) {
        if (OnAccountProgress)
            OnAccountProgress(int(i) + 1);
        const TPop3Config &config = FPop3Configs[i];
        if (!config.Enabled)
            continue;
        // The accounts after a failed one are not visited.
        completed = !Stopped() && ReceiveAccount(config);
    }
    if (FBackupFailures > 1)
        Log(QStringLiteral("バックアップを保存できなかったメールは合計 %1 通です。").arg(FBackupFailures));
    if (completed)
        FState = rsCompleted;
}

bool TReceiveRun::ReceiveAccount(const TPop3Config &Config)
{
    TAccount account(Config);
    // Only this cycle changes the account's memory: what it remembered is read once.
    if (const MailReceiver::TUidlList *known = FUidl.GetUidl(account.Key))
        account.Uidls = known->Strings();
    account.Pending = FUidl.GetPendingDeletions(account.Key);
    account.Breaks = FUidl.GetRetrieveFailures(account.Key);
    for (const auto &[uidl, count] : account.Breaks)
        account.FailedBefore.insert(uidl);
    // Whatever ends the cycle, the mails it received are saved, and those saved are not fetched or
    // saved again by the next run.
    struct TKeep
    {
        TReceiveRun &Run;
        TAccount &Account;
        ~TKeep()
        {
            try {
                Run.CommitReceived(Account);
            } catch (...) {
            }
            try {
                Run.LogRefusals(Account);
                Run.SumUpBreaks(Account, false);
            } catch (...) {
            }
            Run.KeepState(Account);
        }
    } keep{*this, account};
    for (;;) {
        QString failure;
        const TAttempt result = Attempt(account, failure);
        switch (result) {
        case TAttempt::Completed: return !account.GaveUp;
        case TAttempt::Stopped: return false;
        case TAttempt::Reconnect: break;
        case TAttempt::Failed:
            if (Stopped())
                return false;
            OnAttemptFailed(account, failure);
            if (account.Failures >= 3)
                return false;
            break;
        }
        if (const std::optional<bool> end = AfterConnection(account, result == TAttempt::Reconnect))
            return *end;
    }
}

TReceiveRun::TAttempt TReceiveRun::Attempt(TAccount &Account, QString &Failure)
{
    std::unique_ptr<TMailReceiver> session;
    TAttempt result = TAttempt::Failed;
    try {
        if (Stopped())
            return TAttempt::Stopped;
        Account.MailsOnConnection = 0;
        session = OpenSession(Account.Config);
        if (Stopped())
            return TAttempt::Stopped;
        TPairs pairs;
        if (!ListMails(*session, pairs))
            return TAttempt::Stopped;
        const TPairs fresh = SelectFresh(Account, pairs);
        if (!FetchMails(Account, *session, fresh))
            return TAttempt::Stopped;
        // Every mail is on disk before a deletion is even asked for.
        CommitReceived(Account);
        LogRefusals(Account);
        StoreUidls(Account);
        try {
            DeleteSaved(Account, *session, pairs);
        } catch (const Pop3::EPop3Stopped &) {
            throw;
        } catch (const Exception &error) {
            // Lost after the connection gave mails: the next connection deletes them.
            if (Account.MailsOnConnection == 0)
                throw;
            NoteBreak(Account, error.Message());
            throw TReconnect{false};
        }
        SumUpBreaks(Account, true);
        return TAttempt::Completed;
    } catch (const TReconnect &reconnect) {
        Account.ReconnectCounted = reconnect.Counted;
        result = TAttempt::Reconnect;
    } catch (const Exception &error) {
        Failure = ServerText::Printable(error.Message());
    }
    session.reset(); // disconnects, ignoring errors
    // What the attempt received stays received: the next one goes on with the rest.
    try {
        CommitReceived(Account);
    } catch (const Exception &error) {
        if (result == TAttempt::Reconnect) {
            result = TAttempt::Failed;
            Failure = ServerText::Printable(error.Message());
        }
    }
    return result;
}

std::optional<bool> TReceiveRun::AfterConnection(TAccount &Account, bool Reconnect)
{
    // A server that lists a new mail at every connection would keep the run going for ever.
    if (Account.MailsOnConnection > 0 && ++Account.MailReconnects > Account.MailReconnectBound)
        return GiveUp(Account, Account.MailReconnectBound);
    if (!Reconnect || !Account.ReconnectCounted || ++Account.Reconnects <= MaxReconnects)
        return std::nullopt;
    if (HasUntried(Account))
        return GiveUp(Account, MaxReconnects);
    // Only mails that failed before are left: they wait for the next run.
    Account.FetchDone = true;
    Log(QStringLiteral("再接続の回数が上限(%1 回)に達したため、残りのメールは次回の受信で試します。")
            .arg(MaxReconnects));
    if (!Account.Pending.isEmpty())
        return std::nullopt; // one more connection, for the deletions
    LogRefusals(Account);
    StoreUidls(Account);
    SumUpBreaks(Account, true);
    return true;
}

std::optional<bool> TReceiveRun::GiveUp(TAccount &Account, int Bound)
{
    // Mails never tried are left: the run did not get through the list.
    const QString message = QStringLiteral("再接続の回数が上限(%1 回)に達したため、受信を終了します。").arg(Bound);
    SumUpBreaks(Account, false);
    ReportError(message);
    Log(QStringLiteral("ERROR:") + message);
    Account.FetchDone = true;
    Account.GaveUp = true;
    if (!Account.Pending.isEmpty())
        return std::nullopt; // one more connection, for the deletions
    return false;
}

bool TReceiveRun::HasUntried(const TAccount &Account) const
{
    return std::any_of(Account.Fresh.cbegin(), Account.Fresh.cend(), [&Account](const auto &pair) {
        return !Account.FailedBefore.contains(pair.second) && !Account.Tried.contains(pair.second);
    });
}

void TReceiveRun::KeepState(TAccount &Account)
{
    if (!Account.Changed)
        return;
    FUidl.SetUidl(Account.Key, Account.Uidls);
    FUidl.SetPendingDeletions(Account.Key, Account.Pending);
    FUidl.SetRetrieveFailures(Account.Key, Account.Breaks);
    Account.Changed = false;
}

void TReceiveRun::OnAttemptFailed(TAccount &Account, const QString &Message)
{
    ReportError(Message);
    Log(QStringLiteral("ERROR:") + Message);
    ++Account.Failures;
    if (!FAutoMode && Account.Failures >= 3 && AskContinue())
        Account.Failures = 0; // three more attempts
}

std::unique_ptr<TMailReceiver> TReceiveRun::OpenSession(const TPop3Config &Config)
{
    auto session = std::make_unique<TMailReceiver>(Config);
    Pop3::TPop3Client &client = session->Client();
    client.OnStatus = [this](const QString &text) { Log(text, true); };
    client.OnReceived = [this](const QString &text) { ProtocolLine(WithoutLineEnd(text)); };
    client.OnSent = [this](const QString &text) { ProtocolLine(text); };
    client.StopToken = FStop;
    if (OnClientCreated)
        OnClientCreated(client);

    Log(QStringLiteral("メールサーバーに接続します。(%1@%2)").arg(Config.Username, Config.Host));
    session->Connect();
    Log(QStringLiteral("メールサーバーに接続しました。"));
    Log(QStringLiteral(">>> Connecting to \"%1\" [%2] <<<")
            .arg(Config.Host, Now().Format(QStringLiteral("yyyy/mm/dd hh:nn:ss"))),
        true);
    return session;
}

bool TReceiveRun::ListMails(TMailReceiver &Session, TPairs &Pairs)
{
    const int count = Session.CheckMessages();
    Log(QString::number(count) + QStringLiteral("通のメールがあります。"));
    if (Stopped())
        return false;

    StatusText(QStringLiteral("UIDLの取得中"));
    Log(QStringLiteral("UIDLを取得します。"));
    QStringList lines;
    if (!Session.GetUidlList(lines))
        throw Exception(MsgUidlFailed);
    Log(QStringLiteral("UIDLを取得しました。"));
    if (Stopped())
        return false;
    Pairs = TMailReceiver::ParseUidlList(lines);
    return true;
}

TReceiveRun::TPairs TReceiveRun::SelectFresh(TAccount &Account, const TPairs &Pairs)
{
    // The new mails of the listing, those passed over in this run included, unless the run has
    // given up on the rest.
    if (!Account.FetchDone)
        Account.Fresh = TMailReceiver::SelectNew(Pairs, Account.Uidls);
    if (Account.MailReconnectBound < 0)
        Account.MailReconnectBound = int(Account.Fresh.size()) + MaxReconnects;
    TPairs fresh;
    if (!Account.FetchDone) {
        for (const auto &pair : Account.Fresh) {
            if (!Account.PassedOver.contains(pair.second))
                fresh.push_back(pair);
        }
    }
    // The mails that never broke a connection first, in the server's order; then the others,
    // those that broke fewest first.
    const auto breaks = [&Account](const QString &uidl) {
        const auto found = Account.Breaks.find(uidl);
        return found == Account.Breaks.end() ? 0 : found->second;
    };
    std::stable_sort(fresh.begin(), fresh.end(),
                     [&breaks](const auto &a, const auto &b) { return breaks(a.second) < breaks(b.second); });
    // The counts of mails that left the server go.
    QSet<QString> listed;
    for (const auto &pair : Pairs)
        listed.insert(pair.second);
    const auto erased =
        std::erase_if(Account.Breaks, [&listed](const auto &entry) { return !listed.contains(entry.first); });
    Account.Changed = Account.Changed || erased > 0;

    if (OnMailCount)
        OnMailCount(int(fresh.size()));
    Log(QStringLiteral("%1通の新着メールがあります。").arg(fresh.size()));
    StatusText(QStringLiteral("メールの受信中"));
    Log(QStringLiteral("メールを受信します。"));
    return fresh;
}

bool TReceiveRun::FetchMails(TAccount &Account, TMailReceiver &Session, const TPairs &Fresh)
{
    // The mail bar moves at most about a thousand times, however long the list.
    const size_t steps = 1000;
    size_t shown = size_t(-1);
    for (size_t i = 0; i < Fresh.size(); ++i) {
        const size_t step = Fresh.size() <= steps ? i : i * steps / Fresh.size();
        if (OnMailIndex && step != shown)
            OnMailIndex(int(i));
        shown = step;
        if (Stopped())
            return false;
        if (FetchMail(Account, Session, Fresh[i].first, Fresh[i].second) == TFetch::Stopped)
            return false;
        // Each held mail keeps files open: a full batch goes to disk.
        if (FBatch->Count() >= MailReceiver::TMailBatch::MaxMails ||
            Account.Received.size() >= size_t(MailReceiver::TMailBatch::MaxMails))
            CommitReceived(Account);
        if (Stopped())
            return false;
    }
    return true;
}

TReceiveRun::TFetch TReceiveRun::FetchMail(TAccount &Account, TMailReceiver &Session, int Number, const QString &Uidl)
{
    QByteArray raw;
    bool given = false;
    FHoldProtocol = true;
    try {
        given = Session.RetrieveRaw(Number, raw);
    } catch (const Pop3::EPop3Stopped &) {
        ReleaseProtocolLines(true);
        throw;
    } catch (const Pop3::EPop3TooLarge &) {
        ReleaseProtocolLines(true);
        TooLarge(Account, Session, Number, Uidl);
    } catch (const Exception &error) {
        ReleaseProtocolLines(true);
        Broken(Account, Number, Uidl, error.Message());
    }
    // A refusal on a live connection is that mail's alone; past the first few, its lines are not shown.
    ReleaseProtocolLines(given || Account.RefusedCount < MaxRefusalLines);
    Account.Tried.insert(Uidl);
    if (!given)
        return Refused(Account, Number, Uidl, Session.Client().LastReply());
    if (Stopped())
        return TFetch::Stopped;
    ++Account.MailsOnConnection;
    Received(Account, Uidl, raw);
    return TFetch::Fetched;
}

void TReceiveRun::NoteBreak(TAccount &Account, const QString &Message)
{
    ++Account.BreakCount;
    Account.LastBreak = ServerText::Summary(Message);
}

void TReceiveRun::CountBreak(TAccount &Account, const QString &Uidl)
{
    int &count = Account.Breaks[Uidl];
    count = std::min(count, MailReceiver::TUidl::MaxRetrieveFailures - 1) + 1;
    Account.Changed = true;
}

bool TReceiveRun::BreakLine(TAccount &Account)
{
    return ++Account.BreakLines <= MaxRefusalLines;
}

void TReceiveRun::Broken(TAccount &Account, int Number, const QString &Uidl, const QString &Message)
{
    // On a connection that gave no other mail the fault seems this mail's: it goes behind the
    // others, and the next runs try it last.
    const bool alone = Account.MailsOnConnection == 0;
    Account.Tried.insert(Uidl);
    NoteBreak(Account, Message);
    if (alone)
        CountBreak(Account, Uidl);
    const int tries = ++Account.RetrieveFailures[Uidl];
    if (tries >= MaxRetrieveTries || (alone && Account.FailedBefore.contains(Uidl))) {
        Account.PassedOver.insert(Uidl);
        if (BreakLine(Account))
            Log((tries >= MaxRetrieveTries
                     ? QStringLiteral("メール(番号 %1)は %2 回受信に失敗したため、飛ばして次のメールに進みます。(%3)")
                           .arg(Number)
                           .arg(MaxRetrieveTries)
                     : QStringLiteral("メール(番号 %1)は前回の受信でも失敗したため、飛ばして次のメールに進みます。(%2)")
                           .arg(Number))
                    .arg(Account.LastBreak));
    } else if (BreakLine(Account)) {
        Log(QStringLiteral("メール(番号 %1)の受信中にメールサーバーとの接続が切れました。つなぎ直して続けます。(%2)")
                .arg(Number)
                .arg(Account.LastBreak));
    }
    throw TReconnect{alone};
}

void TReceiveRun::TooLarge(TAccount &Account, TMailReceiver &Session, int Number, const QString &Uidl)
{
    Account.Tried.insert(Uidl);
    Account.PassedOver.insert(Uidl);
    CountBreak(Account, Uidl);
    Log(QStringLiteral("メール(番号 %1)は %2 バイトを超えるため受信しませんでした。次のメールに進みます。")
            .arg(Number)
            .arg(Session.Client().MaxMessageSize));
    throw TReconnect{Account.MailsOnConnection == 0};
}

TReceiveRun::TFetch TReceiveRun::Refused(TAccount &Account, int Number, const QString &Uidl, const QString &Answer)
{
    Account.PassedOver.insert(Uidl);
    if (++Account.RefusedCount <= MaxRefusalLines) {
        ++Account.RefusedLogged;
        Log(QStringLiteral("メール(番号 %1)の受信をサーバーが拒否したため、飛ばして次のメールに進みます。(%2)")
                .arg(Number)
                .arg(ServerText::Summary(Answer)));
    }
    return TFetch::Skipped;
}

void TReceiveRun::LogRefusals(TAccount &Account)
{
    if (Account.RefusedCount <= Account.RefusedLogged)
        return;
    Log(QStringLiteral("サーバーが受信を拒否したメールを合計 %1 通飛ばしました。").arg(Account.RefusedCount));
    Account.RefusedLogged = Account.RefusedCount;
}

void TReceiveRun::SumUpBreaks(TAccount &Account, bool Report)
{
    if (Account.BreakCount <= Account.BreaksSummed)
        return;
    Account.BreaksSummed = Account.BreakCount;
    const QSet<QString> received(Account.Uidls.cbegin(), Account.Uidls.cend());
    const auto left = std::count_if(Account.Fresh.cbegin(), Account.Fresh.cend(), [&](const auto &pair) {
        return !received.contains(pair.second) &&
               (Account.Breaks.contains(pair.second) || Account.RetrieveFailures.contains(pair.second));
    });
    const QString message =
        left == 0
            ? QStringLiteral(
                  "メールの受信中にメールサーバーとの接続が合計 %1 回切れたため、つなぎ直して受信を続けました。(%2)")
                  .arg(Account.BreakCount)
                  .arg(Account.LastBreak)
            : QStringLiteral("メールの受信中にメールサーバーとの接続が合計 %1 回切れました。受信できなかったメール %2 "
                             "通は次回の受信で試します。(%3)")
                  .arg(Account.BreakCount)
                  .arg(left)
                  .arg(Account.LastBreak);
    Log(message);
    if (Report)
        ReportError(message);
}

void TReceiveRun::ProtocolLine(const QString &Text)
{
    if (FHoldProtocol)
        FHeldProtocol << Text;
    else
        Log(Text, true);
}

void TReceiveRun::ReleaseProtocolLines(bool Show)
{
    FHoldProtocol = false;
    const QStringList lines = std::exchange(FHeldProtocol, {});
    if (Show) {
        for (const QString &line : lines)
            Log(line, true);
    }
}

void TReceiveRun::Received(TAccount &Account, const QString &Uidl, const QByteArray &Raw)
{
    QBuffer stream;
    stream.setData(Raw);
    stream.open(QIODevice::ReadOnly);
    TMailOptions options;
    options.TextPartPreference = 0;
    const TMail mail(stream, options, 50220, QString());
    // Held until the batch is committed; a target that already holds it (an earlier attempt saved
    // it there while another target failed) does not get it again.
    Account.Received.push_back({Uidl, QByteArray(), {}, false});
    TAccount::TReceived &received = Account.Received.back();
    const auto saved = Account.SavedTargets.find(Uidl);
    for (size_t j = 0; j < FTargets.size(); ++j) {
        const TReceiveTarget &target = FTargets[j];
        if (!target.FilterRule || !target.FilterRule->IsMatch(mail))
            continue;
        if (saved != Account.SavedTargets.end() && saved->second.contains(j))
            continue;
        if (!target.BackupDir.isEmpty())
            received.Raw = Raw;
        received.Saves.emplace_back(j, FBatch->Add(target.SaveDir, Now(), Raw));
    }
    received.Complete = true;
}

void TReceiveRun::CommitReceived(TAccount &Account)
{
    if (Account.Received.empty() && FBatch->Count() == 0)
        return;
    const std::vector<MailReceiver::TMailBatch::TSaved> saved = FBatch->Commit();
    const std::vector<TAccount::TReceived> received = std::exchange(Account.Received, {});
    QString failure;
    for (const TAccount::TReceived &mail : received) {
        std::set<size_t> &targets = Account.SavedTargets[mail.Uidl];
        bool whole = mail.Complete;
        for (const auto &[target, index] : mail.Saves) {
            const MailReceiver::TMailBatch::TSaved &result = saved.at(size_t(index));
            if (result.Path.isEmpty()) {
                whole = false;
                if (failure.isEmpty())
                    failure = result.Error;
                continue;
            }
            targets.insert(target);
            ++FReceivedCounts[target];
            if (!FTargets[target].BackupDir.isEmpty())
                Backup(FTargets[target].BackupDir, mail.Raw);
        }
        if (!whole) {
            // Fetched again by the next attempt, for the targets it lacks.
            if (targets.empty())
                Account.SavedTargets.erase(mail.Uidl);
            continue;
        }
        // Saved everywhere it matched (or nowhere): remembered, and deleted once saved somewhere.
        if (!targets.empty() && Account.Config.DeleteMail)
            Account.Pending.append(mail.Uidl);
        Account.SavedTargets.erase(mail.Uidl);
        Account.Breaks.erase(mail.Uidl);
        Account.Uidls.append(mail.Uidl);
        Account.Changed = true;
        // Only a mail kept for good is progress: a fault that shows at the commit ends the account.
        Account.Failures = 0;
    }
    if (!failure.isEmpty())
        throw EFCreateError(failure);
}

void TReceiveRun::Backup(const QString &Folder, const QByteArray &Raw)
{
    try {
        MailReceiver::TSaveMail::Backup(Folder, Raw);
    } catch (const Exception &error) {
        // The mail itself is saved: it is remembered and deleted as any other; the missing copy is
        // told once.
        if (FBackupFailures++ == 0) {
            const QString message =
                QStringLiteral("メールのバックアップを保存できませんでした。(%1)").arg(error.Message());
            ReportError(message);
            Log(message);
        }
    }
}

void TReceiveRun::StoreUidls(TAccount &Account)
{
    FUidl.SetUidl(Account.Key, Account.Uidls);
    if (Account.Config.DeleteMail)
        FUidl.SetPendingDeletions(Account.Key, Account.Pending);
    FUidl.SetRetrieveFailures(Account.Key, Account.Breaks);
    Account.Changed = false;
    Log(QStringLiteral("メールを受信しました。"));
}

void TReceiveRun::DeleteSaved(TAccount &Account, TMailReceiver &Session, const TPairs &Pairs)
{
    std::set<int> toDelete;
    QStringList listed;
    if (Account.Config.DeleteMail) {
        // Saved mails of this run and those whose deletion an earlier one could not finish.
        const QSet<QString> pending(Account.Pending.cbegin(), Account.Pending.cend());
        for (const auto &[number, uidl] : Pairs) {
            if (pending.contains(uidl)) {
                toDelete.insert(number);
                listed << uidl;
            }
        }
        // The others have left the server already.
        Account.Pending = listed;
        FUidl.SetPendingDeletions(Account.Key, Account.Pending);

        Log(QStringLiteral("メールを削除します。"));
        Session.DeleteMarked(toDelete);
        if (!Session.RefusedDeletions().isEmpty())
            Log(QStringLiteral("サーバーが削除を拒否したメールがあります。(メール番号: %1)")
                    .arg(NumberList(Session.RefusedDeletions())));
        Log(QStringLiteral("メールを削除しました。"));
    }
    QString failure;
    try {
        const QString reply = Session.Disconnect();
        // Deletions take effect only with a good answer to QUIT.
        if (!reply.startsWith(QLatin1String("+OK")))
            failure = QStringLiteral("QUIT: ") + reply;
    } catch (const Exception &error) {
        failure = error.Message();
    }
    if (toDelete.empty())
        return;
    if (!failure.isEmpty()) {
        Log(QStringLiteral("サーバーが削除を確定しませんでした。(%1)").arg(failure));
        return;
    }
    QStringList still;
    for (const auto &[number, uidl] : Pairs) {
        if (toDelete.contains(number) && Session.RefusedDeletions().contains(number))
            still << uidl;
    }
    Account.Pending = still;
    FUidl.SetPendingDeletions(Account.Key, Account.Pending);
}
