#pragma once
// A tool button that runs an action: QToolButton::setDefaultAction shows the action's caption
// without its access key, so Alt+key would do nothing. These buttons answer the key they show.

class QAction;
class QToolButton;

namespace ActionButton {

// Makes the button run the action and answer the access key of the action's caption ("追加(&I)":
// Alt+I), also after the caption changes.
void SetAction(QToolButton *Button, QAction *Action);

} // namespace ActionButton
