#include "shared/widgets/ActionButton.h"

#include <QAction>
#include <QKeySequence>
#include <QToolButton>

namespace ActionButton {

void SetAction(QToolButton *Button, QAction *Action)
{
    Button->setDefaultAction(Action);
    // The button takes the action's caption again on every change of the action, which resets
    // its shortcut when the caption's text changed.
    const auto takeKey = [Button, Action] { Button->setShortcut(QKeySequence::mnemonic(Action->text())); };
    takeKey();
    QObject::connect(Action, &QAction::changed, Button, takeKey);
}

} // namespace ActionButton
