#include "shared/widgets/ActionButton.h"

#include <QAction>
#include <QKeySequence>
#include <QToolButton>
#include <QVariant>

namespace ActionButton {

namespace {

// The access key an action was given for the caption of its button.
constexpr const char *kGivenKey = "rondelAccessKey";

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
    // The action's key follows the caption the button shows; the keys the action has of its own
    // stay. The key given last is kept with the action, so a new caption replaces it.
    const auto takeKey = [Button, Action] {
        const QKeySequence given = Action->property(kGivenKey).value<QKeySequence>();
        const QKeySequence key =
            ShowsTheActionsText(Button, Action) ? QKeySequence::mnemonic(Action->text()) : QKeySequence();
        if (key == given && (key.isEmpty() || Action->shortcuts().contains(key)))
            return;
        QList<QKeySequence> keys = Action->shortcuts();
        if (!given.isEmpty())
            keys.removeAll(given);
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
        // Set before the keys, whose change calls this again.
        Action->setProperty(kGivenKey, QVariant::fromValue(key));
        Action->setShortcuts(keys);
    };
    takeKey();
    QObject::connect(Action, &QAction::changed, Button, takeKey);
}

} // namespace ActionButton
