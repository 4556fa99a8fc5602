#include "quillane/receive/ReceiveRun.h"

#include "quillane/mail/Mail.h"
#include "quillane/receive/MailReceiver.h"
#include "quillane/receive/SaveMail.h"

#include <QBuffer>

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

} // namespace

TReceiveRun::TReceiveRun(const std::vector<TPop3Config> &Pop3Configs, const std::vector<TReceiveTarget> &Targets,
                         MailReceiver::TUidl &Uidl, bool AutoMode)
    : FPop3Configs(Pop3Configs), FTargets(Targets), FUidl(Uidl), FAutoMode(AutoMode),
      FReceivedCounts(Targets.size(), 0)
{
}

QString TReceiveRun::ErrorMessage() const
{
    std::lock_guard lock(FMutex);
    return FErrorMessage;
}

void TReceiveRun::RequestStop()
{
    std::lock_guard lock(FMutex);
    FStop = true;
    FHeld = false;
    FHoldChanged.notify_all();
}

void TReceiveRun::Cancel()
{
    FCancelled = true;
    RequestStop();
}

void TReceiveRun::Hold()
{
    std::lock_guard lock(FMutex);
    FHeld = true;
}

void TReceiveRun::Release()
{
    std::lock_guard lock(FMutex);
    FHeld = false;
    FHoldChanged.notify_all();
}

void TReceiveRun::Gate()
{
    std::unique_lock lock(FMutex);
    FHoldChanged.wait(lock, [this] { return !FHeld; });
}

bool TReceiveRun::Stopped()
{
    Gate();
    return FStop;
}

void TReceiveRun::Log(const QString &Text, bool Detail)
{
    Gate();
    if (OnLog)
        OnLog(Text, Detail);
}

void TReceiveRun::StatusText(const QString &Text)
{
    Gate();
    if (OnStatusText)
        OnStatusText(Text);
}

void TReceiveRun::ReportError(const QString &Message)
{
    {
        std::lock_guard lock(FMutex);
        FErrorMessage = Message;
    }
    Gate();
    if (OnError)
        OnError(Message);
}

bool TReceiveRun::AskContinue()
{
    Gate();
    return OnContinueQuestion && OnContinueQuestion(MsgContinue);
}

void TReceiveRun::Execute()
{
    FState = rsRunning;
    for (size_t i = 0; i < FPop3Configs.size(); ++i) {
        Gate();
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
    // Survives failed attempts: a mail one attempt fetched (and saved) is not fetched again.
    QStringList accountUidls;
    int failures = 0;
    while (failures < 3) {
        std::unique_ptr<TMailReceiver> session;
        try {
            if (Stopped())
                return false;
            session = std::make_unique<TMailReceiver>(Config);
            Pop3::TPop3Client &client = session->Client();
            client.OnStatus = [this](const QString &text) { Log(text, true); };
            client.OnReceived = [this](const QString &text) { Log(WithoutLineEnd(text), true); };
            client.OnSent = [this](const QString &text) { Log(text, true); };
            if (OnClientCreated)
                OnClientCreated(client);

            Log(QStringLiteral("メールサーバーに接続します。(%1@%2)").arg(Config.Username, Config.Host));
            session->Connect();
            Log(QStringLiteral("メールサーバーに接続しました。"));
            Log(QStringLiteral(">>> Connecting to \"%1\" [%2] <<<")
                    .arg(Config.Host, Now().Format(QStringLiteral("yyyy/mm/dd hh:nn:ss"))),
                true);
            if (Stopped())
                return false;

            const int count = session->CheckMessages();
            Log(QString::number(count) + QStringLiteral("通のメールがあります。"));
            if (Stopped())
                return false;

            StatusText(QStringLiteral("UIDLの取得中"));
            Log(QStringLiteral("UIDLを取得します。"));
            QStringList lines;
            if (!session->GetUidlList(lines))
                throw Exception(MsgUidlFailed);
            Log(QStringLiteral("UIDLを取得しました。"));
            if (Stopped())
                return false;
            const TMailReceiver::TUidlPairs pairs = TMailReceiver::ParseUidlList(lines);

            if (const MailReceiver::TUidlList *known = FUidl.GetUidl(Config.GetKey()))
                accountUidls.append(known->Strings());
            const TMailReceiver::TUidlPairs fresh = TMailReceiver::SelectNew(pairs, accountUidls);
            Gate();
            if (OnMailCount)
                OnMailCount(int(fresh.size()));
            Log(QStringLiteral("%1通の新着メールがあります。").arg(fresh.size()));
            StatusText(QStringLiteral("メールの受信中"));
            Log(QStringLiteral("メールを受信します。"));

            std::set<int> toDelete;
            for (size_t i = 0; i < fresh.size(); ++i) {
                const int number = fresh[i].first;
                const QString &uidl = fresh[i].second;
                Gate();
                if (OnMailIndex)
                    OnMailIndex(int(i));
                if (Stopped())
                    return false;

                QByteArray raw;
                if (!session->RetrieveRaw(number, raw))
                    throw Exception(MsgRetrieveFailed);
                if (Stopped())
                    return false;

                {
                    QBuffer stream(&raw);
                    stream.open(QIODevice::ReadOnly);
                    TMailOptions options;
                    options.TextPartPreference = 0;
                    const TMail mail(stream, options, 50220, QString());
                    for (size_t j = 0; j < FTargets.size(); ++j) {
                        const TReceiveTarget &target = FTargets[j];
                        if (!target.FilterRule || !target.FilterRule->IsMatch(mail))
                            continue;
                        // Durable on disk before the mail counts, is remembered or deleted.
                        MailReceiver::TSaveMail::Save(target.SaveDir, Now(), raw);
                        ++FReceivedCounts[j];
                        if (!target.BackupDir.isEmpty())
                            MailReceiver::TSaveMail::Backup(target.BackupDir, raw);
                        if (Config.DeleteMail)
                            toDelete.insert(number);
                    }
                }
                // Remembered whether any rule passed or not: saved everywhere it matched.
                accountUidls.append(uidl);
                if (Stopped())
                    return false;
            }

            FUidl.SetUidl(Config.GetKey(), accountUidls);
            Log(QStringLiteral("メールを受信しました。"));
            if (Config.DeleteMail) {
                Log(QStringLiteral("メールを削除します。"));
                session->DeleteMarked(toDelete);
                if (!session->RefusedDeletions().isEmpty()) {
                    QStringList numbers;
                    for (const int number : session->RefusedDeletions())
                        numbers << QString::number(number);
                    Log(QStringLiteral("サーバーが削除を拒否したメールがあります。(メール番号: %1)")
                            .arg(numbers.join(QStringLiteral(", "))));
                }
                Log(QStringLiteral("メールを削除しました。"));
            }
            try {
                const QString reply = session->Disconnect();
                // Deletions take effect only with a good answer to QUIT.
                if (Config.DeleteMail && !toDelete.empty() && !reply.startsWith(QLatin1String("+OK")))
                    Log(QStringLiteral("サーバーが削除を確定しませんでした。(QUIT: %1)").arg(reply));
            } catch (const Exception &error) {
                if (Config.DeleteMail && !toDelete.empty())
                    Log(QStringLiteral("サーバーが削除を確定しませんでした。(%1)").arg(error.Message()));
            }
            session.reset();
            return true;
        } catch (const Exception &error) {
            session.reset(); // disconnects, ignoring errors
            if (Stopped())
                return false;
            ReportError(error.Message());
            Log(QStringLiteral("ERROR:") + error.Message());
            ++failures;
            if (!FAutoMode && failures >= 3 && AskContinue())
                failures = 0; // three more attempts
        }
    }
    return false;
}
