#pragma once
// One POP3 or POP3S session with one account: connect and log in, count, list the UIDLs, fetch
// one message raw, delete a set of messages, disconnect; and the pure steps that turn the UIDL
// listing into (message number, UIDL) pairs and keep the pairs not seen before.

#include "quillane/receive/Pop3Client.h"
#include "quillane/receive/Pop3Config.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <utility>
#include <vector>

class TMailReceiver
{
public:
    // (message number, UIDL)
    using TUidlPair = std::pair<int, QString>;
    using TUidlPairs = std::vector<TUidlPair>;

    // Copies the account and makes its client (TPop3Config::CreatePop3), not yet connected.
    explicit TMailReceiver(const TPop3Config &Config);
    // Disconnects, ignoring any error.
    ~TMailReceiver();
    TMailReceiver(const TMailReceiver &) = delete;
    TMailReceiver &operator=(const TMailReceiver &) = delete;

    // The client, for its status, log and progress events and its time-outs.
    Pop3::TPop3Client &Client() { return *FPop3; }
    const TPop3Config &Config() const { return FPop3Config; }

    // Connects and logs in; errors propagate.
    void Connect();
    // STAT: the number of messages.
    int CheckMessages();
    // The UIDL listing's lines ("number uidl"); false when the server refuses it.
    bool GetUidlList(QStringList &Lines);
    // RETR: appends the message (dot-stuffing undone, no closing dot line); false when refused.
    bool RetrieveRaw(int Number, QByteArray &Stream);
    // Without DeleteMail: sends nothing, true. Otherwise up to three passes of DELE over the
    // numbers still pending, ascending; true when all were accepted. Refused ones: RefusedDeletions.
    bool DeleteMarked(const std::set<int> &Numbers);
    // The numbers the last DeleteMarked could not delete, ascending.
    const QList<int> &RefusedDeletions() const { return FRefused; }
    // QUIT when connected (the server then removes the messages marked for deletion); returns the
    // server's reply, "" when not connected.
    QString Disconnect();

    // Lines split into words at characters at or below the blank, '"' quoting; empty lines and
    // lines of fewer than two words skipped; the first word converted to the message number
    // (EConvertError, its text made printable, when it is not an integer), the second is the UIDL.
    static TUidlPairs ParseUidlList(const QStringList &Lines);
    // The pairs, in order, whose UIDL is not among the known ones (compared exactly).
    static TUidlPairs SelectNew(const TUidlPairs &Pairs, const QStringList &Known);

private:
    TPop3Config FPop3Config;
    std::unique_ptr<Pop3::TPop3Client> FPop3;
    QList<int> FRefused;
};
