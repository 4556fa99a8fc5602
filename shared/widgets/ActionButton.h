#pragma once
// A tool button that runs an action: QToolButton::setDefaultAction shows the action's caption
// without its access key, so Alt+key would do nothing. These buttons answer the key they show.

class QAction;
class QToolButton;

namespace ActionButton {

// Makes the button run the action and answer the access key of the caption it shows ("追加(&I)",
// shown as 追加(I): Alt+I), also after the caption changes. A key marked only in the action's text
// while the button shows the action's own icon text is not the button's.
void SetAction(QToolButton *Button, QAction *Action);

} // namespace ActionButton
