/*
 * Wraps one POP3 client, made from a copy of the account settings, and passes connect, STAT, UIDL,
 * RETR, DELE and QUIT through to it. Deletion retries numbers the server refused and records the
 * ones still refused. Two static helpers need no connection: one turns the UIDL listing's lines
 * into (number, UIDL) pairs, and the other keeps only the pairs whose UIDL is not already known.
 * Connect must come first. Deletions only take effect at Disconnect's QUIT.
 */
#include "quillane/receive/MailReceiver.h"

#include "shared/ServerText.h"
#include "shared/SysUtils.h"

#include <QSet>

namespace {

// The string list's delimited-text reading with a blank as delimiter and '"' as quote character.
QStringList SplitWords(const QString &line)
{
    QStringList words;
    const qsizetype size = line.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        // A NUL ends the blank run here and also ends the loop below, so anything after a NUL is
        // ignored.
        while (i < size && line.at(i).unicode() <= u' ' && line.at(i).unicode() != 0)
            ++i;
    };
    skipBlanks();
    while (i < size && line.at(i).unicode() != 0) {
        QString word;
        if (line.at(i) == u'"') {
            ++i;
            while (i < size) {
                if (line.at(i) == u'"') {
                    // A doubled quote inside quotes gives one literal quote. For example, `"a""b"
                    // c` gives the words `a"b` and `c`. A quote that is never closed takes the
                    // rest of the line.
                    if (i + 1 < size && line.at(i + 1) == u'"') {
                        word += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += line.at(i++);
            }
        } else {
            const qsizetype start = i;
            // An unquoted word ends at any character at or below the blank. Text right after a
            // closing quote starts a new word: `"ab"cd` gives `ab` and `cd`.
            while (i < size && line.at(i).unicode() > u' ')
                ++i;
            word = line.mid(start, i - start);
        }
        words << word;
        skipBlanks();
    }
    return words;
}

} // namespace

// FPop3 is built from FPop3Config, so this depends on FPop3Config being declared before FPop3.
// That way the copy exists when CreatePop3 runs.
TMailReceiver::TMailReceiver(const TPop3Config &Config) : FPop3Config(Config), FPop3(FPop3Config.CreatePop3()) {}

TMailReceiver::~TMailReceiver()
{
    // An exception leaving a destructor would terminate the program, so errors from QUIT are
    // dropped here.
    try {
        Disconnect();
    } catch (...) {
    }
}

void TMailReceiver::Connect()
{
    FPop3->Connect();
}

int TMailReceiver::CheckMessages()
{
    return FPop3->CheckMessages();
}

bool TMailReceiver::GetUidlList(QStringList &Lines)
{
    return FPop3->UidlAll(Lines);
}

bool TMailReceiver::RetrieveRaw(int Number, QByteArray &Stream)
{
    return FPop3->Retrieve(Number, Stream);
}

bool TMailReceiver::DeleteMarked(const std::set<int> &Numbers)
{
    // The list is cleared first, so RefusedDeletions reflects only this call. It is empty when
    // DeleteMail is off.
    FRefused.clear();
    if (!FPop3Config.DeleteMail)
        return true;
    std::set<int> pending = Numbers;
    // Each pass walks a copy, because erasing from `pending` while iterating it would invalidate
    // the loop. For example, with {1,2,3} where 2 is refused twice and then accepted, the third
    // pass empties `pending`. Errors thrown by Delete propagate.
    for (int pass = 0; pass < 3 && !pending.empty(); ++pass) {
        const std::set<int> round = pending;
        for (const int number : round) {
            if (FPop3->Delete(number))
                pending.erase(number);
        }
    }
    for (const int number : pending)
        FRefused << number;
    return pending.empty();
}

QString TMailReceiver::Disconnect()
{
    if (!FPop3->Connected())
        return {};
    return FPop3->Disconnect();
}

TMailReceiver::TUidlPairs TMailReceiver::ParseUidlList(const QStringList &Lines)
{
    TUidlPairs pairs;
    pairs.reserve(size_t(Lines.size()));
    for (const QString &line : Lines) {
        if (line.isEmpty())
            continue;
        const QStringList words = SplitWords(line);
        if (words.size() < 2)
            continue;
        int number = 0;
        try {
            // For example, `3 "a b"` gives (3, "a b"), and in `1 abc extra` the extra word is
            // ignored. The conversion error is rethrown with its message passed through
            // ServerText::Printable.
            number = Sys::StrToInt(words.at(0));
        } catch (const EConvertError &error) {
            throw EConvertError(ServerText::Printable(error.Message()));
        }
        pairs.emplace_back(number, words.at(1));
    }
    return pairs;
}

TMailReceiver::TUidlPairs TMailReceiver::SelectNew(const TUidlPairs &Pairs, const QStringList &Known)
{
    // Unique-ids are case-sensitive: "AbC" and "abc" are two mails.
    const QSet<QString> known(Known.cbegin(), Known.cend());
    // Order and duplicates in Pairs are kept; only UIDLs found in the known set are dropped.
    TUidlPairs fresh;
    for (const TUidlPair &pair : Pairs) {
        if (!known.contains(pair.second))
            fresh.push_back(pair);
    }
    return fresh;
}
