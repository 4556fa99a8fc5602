/*
 * A filter on the application catches a plain F1 press in any widget and clicks its window's help
 * button. It looks first for a Help-role button in a button box, then for a button named BtnHelp
 * or BitBtnHelp.
 */
#include "shared/widgets/HelpKey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>

namespace HelpKey {

namespace {

bool Usable(const QAbstractButton *Button, const QWidget *Window)
{
    // The button must belong to this very window rather than to a nested one, and it must be
    // enabled and visible.
    return Button->window() == Window && Button->isEnabled() && Button->isVisibleTo(Window);
}

class THelpKeyFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress || !Watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        QAbstractButton *button = HelpButtonOf(static_cast<QWidget *>(Watched)->window());
        if (!button)
            return false;
        // A held F1 is still consumed, but it clicks only once.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

QAbstractButton *HelpButtonOf(QWidget *Window)
{
    if (!Window)
        return nullptr;
    // Help-role buttons of a button box are preferred over buttons found by name.
    const auto boxes = Window->findChildren<QDialogButtonBox *>();
    for (QDialogButtonBox *box : boxes) {
        const auto buttons = box->buttons();
        for (QAbstractButton *button : buttons)
            if (box->buttonRole(button) == QDialogButtonBox::HelpRole && Usable(button, Window))
                return button;
    }
    const auto buttons = Window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        const QString name = button->objectName();
        if ((name == QLatin1String("BtnHelp") || name == QLatin1String("BitBtnHelp")) && Usable(button, Window))
            return button;
    }
    return nullptr;
}

void Install(QApplication &App)
{
    // The application owns the filter, and the filter sees every object's events.
    App.installEventFilter(new THelpKeyFilter(&App));
}

} // namespace HelpKey
