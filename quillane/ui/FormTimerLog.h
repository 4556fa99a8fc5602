#pragma once
// TFormTimerLog: the lines of timer runs, at most 101, each with its time; closing only hides it.

#include <QWidget>

class QPlainTextEdit;

class TFormTimerLog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MAX_LINES = 100;

    explicit TFormTimerLog(QWidget *Owner);
    // Drops the oldest lines down to 100, then appends "yyyy/mm/dd hh:nn:ss " + Text.
    void AddLog(const QString &Text);
    QStringList Lines() const;

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    QPlainTextEdit *MemoLog;
    QStringList FLines;
};
