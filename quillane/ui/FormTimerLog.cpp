/*
 * Keeps a window of timestamped timer log lines. AddLog holds the lines in FLines and rewrites the
 * whole text box from them on each call, so the box shows at most 101 lines. Closing the window
 * only hides it, so the log survives until the window is shown again.
 */
#include "quillane/ui/FormTimerLog.h"

#include "shared/Clock.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFormTimerLog::TFormTimerLog(QWidget *Owner) : QWidget(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("FormTimerLog"));
    setWindowTitle(QStringLiteral("タイマーログ"));
    resize(426, 286);
    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MemoLog);
}

void TFormTimerLog::AddLog(const QString &Text)
{
    // Trimming to MAX_LINES happens before the append, so up to MAX_LINES + 1 lines remain. With
    // 100 lines nothing is removed, and the new line makes 101.
    while (FLines.size() > MAX_LINES)
        FLines.removeFirst();
    FLines << Ports::Clock().Now().Format(QStringLiteral("yyyy/mm/dd hh:nn:ss ")) + Text;
    MemoLog->setPlainText(FLines.join(u'\n'));
    MemoLog->moveCursor(QTextCursor::End);
}

QStringList TFormTimerLog::Lines() const
{
    // This reads back from the text box rather than from FLines, and skips empty lines.
    return MemoLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

void TFormTimerLog::closeEvent(QCloseEvent *Event)
{
    // Ignoring the event keeps the window and its lines alive; the window is only hidden.
    Event->ignore();
    hide();
}
