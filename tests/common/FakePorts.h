#pragma once
// Recording fakes of the window ports: installed for the lifetime of the object, they record every
// message and answer questions from a queue (Yes when the queue is empty, unless told otherwise).

#include "shared/Clock.h"
#include "shared/widgets/Ports.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace TestPorts {

struct TMessage
{
    QString Kind; // "warning", "notice", "error", "confirm"
    QString Text;
    // The button Enter presses: Ok for the boxes with one button.
    Ports::TMsgResult DefaultButton = Ports::TMsgResult::Ok;
};

class TFakeMessages final : public Ports::IMessagePort
{
public:
    TFakeMessages() { Ports::SetMessages(this); }
    ~TFakeMessages() override { Ports::SetMessages(nullptr); }

    void Warning(QWidget *, const QString &Text) override { Record("warning", Text); }
    void Notice(QWidget *, const QString &Text) override { Record("notice", Text); }
    void Error(QWidget *, const QString &Text) override { Record("error", Text); }
    Ports::TMsgResult Question(QWidget *, const QString &Text, bool WithCancel, Ports::TMsgResult DefaultButton) override
    {
        Record("confirm", Text, EnterButton(WithCancel, DefaultButton));
        if (Answers.empty())
            return DefaultAnswer;
        const Ports::TMsgResult answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const TMessage &m : Messages)
            texts << m.Text;
        return texts;
    }
    QString Last() const { return Messages.empty() ? QString() : Messages.back().Text; }

    std::vector<TMessage> Messages;
    std::deque<Ports::TMsgResult> Answers;
    Ports::TMsgResult DefaultAnswer = Ports::TMsgResult::Yes;
    // Called after each message is recorded (e.g. to act while a box would be open).
    std::function<void(const TMessage &)> OnMessage;

private:
    void Record(const char *Kind, const QString &Text, Ports::TMsgResult DefaultButton = Ports::TMsgResult::Ok)
    {
        Messages.push_back({QString::fromLatin1(Kind), Text, DefaultButton});
        if (OnMessage)
            OnMessage(Messages.back());
    }
};

class TFakeFileDialogs final : public Ports::IFileDialogPort
{
public:
    TFakeFileDialogs() { Ports::SetFileDialogs(this); }
    ~TFakeFileDialogs() override { Ports::SetFileDialogs(nullptr); }

    QString OpenFileName(QWidget *, const QString &Caption, const QString &Dir, const QString &Filter) override
    {
        Dirs << Dir;
        Filters << Filter;
        return Next("open", Caption);
    }
    QString SaveFileName(QWidget *, const QString &Caption, const QString &Dir, const QString &Filter) override
    {
        Dirs << Dir;
        Filters << Filter;
        return Next("save", Caption);
    }
    QString ExistingDirectory(QWidget *, const QString &Caption, const QString &Dir) override
    {
        Dirs << Dir;
        Filters << QString();
        return Next("directory", Caption);
    }

    std::deque<QString> Answers; // "" means cancelled
    QStringList Asked;           // "kind:caption"
    QStringList Dirs;            // the starting folder or file of each question
    QStringList Filters;         // the filter of each question ("" for a folder)

private:
    QString Next(const char *Kind, const QString &Caption)
    {
        Asked << QString::fromLatin1(Kind) + QLatin1Char(':') + Caption;
        if (Answers.empty())
            return QString();
        QString answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

class TFakeDesktop final : public Ports::IDesktopPort
{
public:
    TFakeDesktop() { Ports::SetDesktop(this); }
    ~TFakeDesktop() override { Ports::SetDesktop(nullptr); }
    void Open(const QString &FileOrUrl) override { Opened << FileOrUrl; }
    QStringList Opened;
};

class TFakeClock final : public Ports::IClock
{
public:
    explicit TFakeClock(Sys::TDateTime Start = {}) : Time(Start) { Ports::SetClock(this); }
    ~TFakeClock() override { Ports::SetClock(nullptr); }
    Sys::TDateTime Now() const override { return Time; }
    Sys::TDateTime Time;
};

} // namespace TestPorts
