#pragma once
// A tool button that runs an action: QToolButton::setDefaultAction shows the action's caption
// without its access key, so Alt+key would do nothing. These buttons' actions answer the key shown.

class QAction;
class QToolButton;

namespace ActionButton {

// Makes the button run the action and gives the action the access key of the caption the button
// shows ("追加(&I)", shown as 追加(I): Alt+I), also after the caption changes. The key belongs to the
// action, in its window: it answers wherever the action's tool bar or button is shown, also from a
// tool bar's overflow, and not while all of them are hidden. The action's own keys stay. A key marked
// only in the action's text while the button shows the action's own icon text is not the button's.
void SetAction(QToolButton *Button, QAction *Action);

} // namespace ActionButton
