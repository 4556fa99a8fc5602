#include "shared/widgets/ActionButton.h"

#include <QAction>
#include <QKeySequence>
#include <QToolButton>

namespace ActionButton {

namespace {

// Whether the button shows the action's text with its access-key marks taken out, as a tool button
// does for an action without an icon text of its own. One with its own icon text shows that, and
// the button answers the key marked in it by itself.
bool ShowsTheActionsText(const QToolButton *Button, const QAction *Action)
{
    QString stripped = Action->text();
    stripped.remove(QStringLiteral("..."));
    stripped.remove(QLatin1Char('&'));
    QString shown = Button->text();
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return shown == stripped.trimmed();
}

} // namespace

void SetAction(QToolButton *Button, QAction *Action)
{
    Button->setDefaultAction(Action);
    // The button takes the action's caption again on every change of the action, which resets
    // its shortcut when the caption's text changed.
    const auto takeKey = [Button, Action] {
        if (ShowsTheActionsText(Button, Action))
            Button->setShortcut(QKeySequence::mnemonic(Action->text()));
    };
    takeKey();
    QObject::connect(Action, &QAction::changed, Button, takeKey);
}

} // namespace ActionButton
