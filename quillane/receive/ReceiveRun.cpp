#include "quillane/receive/ReceiveRun.h"

#include "quillane/mail/Mail.h"
#include "quillane/receive/MailReceiver.h"
#include "quillane/receive/SaveMail.h"
#include "shared/ServerText.h"

#include <QBuffer>

#include <QSet>

#include <map>
#include <memory>
#include <set>

const QString TReceiveRun::MsgUidlFailed = QStringLiteral("UIDLの取得に失敗しました。");
const QString TReceiveRun::MsgRetrieveFailed = QStringLiteral("メールの受信に失敗しました。");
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

// The connection is gone after a mail was passed over: the next attempt goes on with the rest
// and does not count as a failed one.
struct TReconnect
{};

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
    // Connections broken during the RETR of a UIDL, and the mails passed over in this run.
    std::map<QString, int> RetrieveFailures;
    QSet<QString> PassedOver;
    // Mails the server refused in this run, and how many of them the log counts so far.
    int RefusedCount = 0;
    int RefusedLogged = 0;
    // Attempts failed in a row without a mail fetched or passed over.
    int Failures = 0;
    int Reconnects = 0;
    // A mail was saved or the pending deletions changed: the memory must learn it.
    bool Changed = false;

    explicit TAccount(const TPop3Config &Config) : Config(Config), Key(Config.GetKey()) {}
};

TReceiveRun::TReceiveRun(const std::vector<TPop3Config> &Pop3Configs, const std::vector<TReceiveTarget> &Targets,
                         MailReceiver::TUidl &Uidl, bool AutoMode)
    : FPop3Configs(Pop3Configs), FTargets(Targets), FUidl(Uidl), FAutoMode(AutoMode), FReceivedCounts(Targets.size(), 0)
{}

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
    for (size_t i = 0; i < FPop3Configs.size(); ++i) {
        if (OnAccountProgress)
            OnAccountProgress(int(i) + 1);
        const TPop3Config &config = FPop3Configs[i];
        if (!config.Enabled)
            continue;
        if (Stopped())
            return;
        if (!ReceiveAccount(config))
            return; // the accounts after a failed one are not visited
    }
    FState = rsCompleted;
}

bool TReceiveRun::ReceiveAccount(const TPop3Config &Config)
{
    TAccount account(Config);
    account.Pending = FUidl.GetPendingDeletions(account.Key);
    // Whatever ends the cycle, the mails it saved are not fetched or saved again by the next run.
    struct TKeep
    {
        TReceiveRun &Run;
        TAccount &Account;
        ~TKeep()
        {
            try {
                Run.LogRefusals(Account);
            } catch (...) {
            }
            Run.KeepState(Account);
        }
    } keep{*this, account};
    while (account.Failures < 3) {
        std::unique_ptr<TMailReceiver> session;
        try {
            if (Stopped())
                return false;
            session = OpenSession(Config);
            if (Stopped())
                return false;
            TPairs pairs;
            if (!ListMails(*session, pairs))
                return false;
            const TPairs fresh = SelectFresh(account, pairs);
            if (!FetchMails(account, *session, fresh))
                return false;
            LogRefusals(account);
            StoreUidls(account);
            DeleteSaved(account, *session, pairs);
            return true;
        } catch (const TReconnect &) {
            session.reset();
            if (++account.Reconnects > MaxReconnects) {
                const QString message =
                    QStringLiteral("再接続の回数が上限(%1 回)に達したため、受信を終了します。").arg(MaxReconnects);
                ReportError(message);
                Log(QStringLiteral("ERROR:") + message);
                return false;
            }
        } catch (const Exception &error) {
            session.reset(); // disconnects, ignoring errors
            if (Stopped())
                return false;
            OnAttemptFailed(account, ServerText::Printable(error.Message()));
        }
    }
    return false;
}

void TReceiveRun::KeepState(TAccount &Account)
{
    if (!Account.Changed)
        return;
    FUidl.SetUidl(Account.Key, Account.Uidls);
    FUidl.SetPendingDeletions(Account.Key, Account.Pending);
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
    if (const MailReceiver::TUidlList *known = FUidl.GetUidl(Account.Key))
        Account.Uidls.append(known->Strings());
    TPairs fresh;
    for (const auto &pair : TMailReceiver::SelectNew(Pairs, Account.Uidls)) {
        if (!Account.PassedOver.contains(pair.second))
            fresh.push_back(pair);
    }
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
        Account.Failures = 0;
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
        Account.PassedOver.insert(Uidl);
        Account.Failures = 0;
        Log(QStringLiteral("メール(番号 %1)は %2 バイトを超えるため受信しませんでした。次のメールに進みます。")
                .arg(Number)
                .arg(Session.Client().MaxMessageSize));
        throw TReconnect();
    } catch (const Exception &error) {
        ReleaseProtocolLines(true);
        // The connection is gone: a mail that broke it on every try is passed over by the next one.
        if (++Account.RetrieveFailures[Uidl] >= MaxRetrieveTries) {
            PassOver(Account, Number, Uidl, error.Message());
            throw TReconnect();
        }
        throw Exception(MsgRetrieveFailed + QStringLiteral("(メール番号: %1, %2)").arg(Number).arg(error.Message()));
    }
    // A refusal on a live connection is that mail's alone; past the first few, its lines are not shown.
    ReleaseProtocolLines(given || Account.RefusedCount < MaxRefusalLines);
    if (!given)
        return Refused(Account, Number, Uidl, Session.Client().LastReply());
    if (Stopped())
        return TFetch::Stopped;

    // Durable on disk before the mail counts, is remembered or deleted.
    if (SaveToTargets(raw) && Account.Config.DeleteMail)
        Account.Pending.append(Uidl);
    // Remembered whether any rule passed or not: saved everywhere it matched.
    Account.Uidls.append(Uidl);
    Account.Changed = true;
    return TFetch::Fetched;
}

TReceiveRun::TFetch TReceiveRun::Refused(TAccount &Account, int Number, const QString &Uidl, const QString &Answer)
{
    Account.PassedOver.insert(Uidl);
    Account.Failures = 0;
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

TReceiveRun::TFetch TReceiveRun::PassOver(TAccount &Account, int Number, const QString &Uidl, const QString &Answer)
{
    Account.PassedOver.insert(Uidl);
    Account.Failures = 0;
    Log(QStringLiteral("メール(番号 %1)は %2 回受信に失敗したため、飛ばして次のメールに進みます。(%3)")
            .arg(Number)
            .arg(MaxRetrieveTries)
            .arg(ServerText::Summary(Answer)));
    return TFetch::Skipped;
}

bool TReceiveRun::SaveToTargets(const QByteArray &Raw)
{
    QBuffer stream;
    stream.setData(Raw);
    stream.open(QIODevice::ReadOnly);
    TMailOptions options;
    options.TextPartPreference = 0;
    const TMail mail(stream, options, 50220, QString());
    bool saved = false;
    for (size_t j = 0; j < FTargets.size(); ++j) {
        const TReceiveTarget &target = FTargets[j];
        if (!target.FilterRule || !target.FilterRule->IsMatch(mail))
            continue;
        MailReceiver::TSaveMail::Save(target.SaveDir, Now(), Raw);
        ++FReceivedCounts[j];
        if (!target.BackupDir.isEmpty())
            MailReceiver::TSaveMail::Backup(target.BackupDir, Raw);
        saved = true;
    }
    return saved;
}

void TReceiveRun::StoreUidls(TAccount &Account)
{
    FUidl.SetUidl(Account.Key, Account.Uidls);
    if (Account.Config.DeleteMail)
        FUidl.SetPendingDeletions(Account.Key, Account.Pending);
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
