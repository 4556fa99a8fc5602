#include "shared/widgets/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace WindowPlacement {

QRect Centred(QSize Frame, const QRect &Owner, const QRect &Available)
{
    QRect frame(QPoint(0, 0), Frame.boundedTo(Available.size()));
    frame.moveCenter(Owner.isValid() ? Owner.center() : Available.center());
    return Inside(frame, Available);
}

QRect Inside(QRect Frame, const QRect &Available)
{
    Frame.setSize(Frame.size().boundedTo(Available.size()));
    if (Frame.right() > Available.right())
        Frame.moveRight(Available.right());
    if (Frame.bottom() > Available.bottom())
        Frame.moveBottom(Available.bottom());
    if (Frame.left() < Available.left())
        Frame.moveLeft(Available.left());
    if (Frame.top() < Available.top())
        Frame.moveTop(Available.top());
    return Frame;
}

namespace {

constexpr Qt::WindowStates NotNormal = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;

// Only windows the window manager frames: main windows, dialogs and tool windows. A frameless or
// unmanaged window (a tray icon's own window, embedded in the tray) stays where it was put, and so
// do popups, tool tips and splash screens.
bool Placeable(const QWidget &Window)
{
    if (!Window.isWindow() || Window.windowState().testAnyFlags(NotNormal))
        return false;
    if (Window.windowFlags().testAnyFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint))
        return false;
    switch (Window.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool: return true;
    default: return false;
    }
}

// The window manager's frame of a window: as known for it, for its owner or another window shown,
// else the assumed one.
QMargins FrameOf(const QWidget &Window, const QWidget *Owner)
{
    auto known = [](const QWidget *w) {
        return w && w->windowHandle() && w->isVisible() ? w->windowHandle()->frameMargins() : QMargins();
    };
    if (!known(&Window).isNull())
        return known(&Window);
    if (!known(Owner).isNull())
        return known(Owner);
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w != &Window && !known(w).isNull())
            return known(w);
    // Without a window manager (offscreen, or before the first window is framed) nothing is known.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return {};
    return AssumedFrame;
}

// The client area a window was placed at (or moved or resized to by the program since), kept until
// the window manager has shown it. Some window managers report a window they frame elsewhere (IceWM
// a title bar lower, or where and as large as it was first shown when the program changed that
// before it was framed); the window is then asked for the same rectangle again.
const char *const PlacedProperty = "WindowPlacementPlaced";

QRect PendingPlace(const QWidget &Window)
{
    return Window.property(PlacedProperty).toRect();
}

// The frame of an owner: where it was placed while the window manager has not shown it yet, else
// where it is.
QRect FrameOfOwner(const QWidget &Owner)
{
    const QRect placed = PendingPlace(Owner);
    if (!placed.isValid() || (Owner.windowHandle() && Owner.windowHandle()->isExposed()))
        return Owner.frameGeometry();
    return placed.marginsAdded(FrameOf(Owner, nullptr));
}

void Shown(QWidget &Window)
{
    const QRect placed = PendingPlace(Window);
    if (!placed.isValid())
        return;
    Window.setProperty(PlacedProperty, QVariant());
    if (!Placeable(Window))
        return;
    QRect wanted = placed;
    // The window manager's frame is known now; an assumed one may have been narrower.
    const QMargins frame = Window.windowHandle()->frameMargins();
    if (QScreen *screen = Window.screen(); screen && !frame.isNull()) {
        wanted = Inside(wanted.marginsAdded(frame), screen->availableGeometry()).marginsRemoved(frame);
        wanted.setSize(wanted.size().expandedTo(Window.minimumSize()));
    }
    if (Window.geometry() != wanted)
        Window.setGeometry(wanted);
}

// The last few client rectangles a framed window had in the normal state, oldest first.
const char *const NormalProperty = "WindowPlacementNormal";
constexpr qsizetype NormalKept = 8;

void KeepNormal(QWidget &Window, const QEvent &Event)
{
    if (!Placeable(Window))
        return;
    // Until the window is on the screen the window system reports the window manager framing it (a
    // place from before the program's last move, or the normal state for a moment while it is
    // maximised), not a rectangle of the user's.
    if (Event.spontaneous() && !(Window.windowHandle() && Window.windowHandle()->isExposed()))
        return;
    auto kept = Window.property(NormalProperty).value<QList<QRect>>();
    if (!kept.isEmpty() && kept.back() == Window.geometry())
        return;
    kept.append(Window.geometry());
    if (kept.size() > NormalKept)
        kept.removeFirst();
    Window.setProperty(NormalProperty, QVariant::fromValue(kept));
}

class TFilter final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Expose && Watched->isWindowType()) {
            // The widget of the window exposed, found by its handle's id, not by a walk of every window.
            auto *handle = static_cast<QWindow *>(Watched);
            if (handle->isExposed())
                if (QWidget *window = QWidget::find(handle->winId()); window && window->isWindow())
                    Shown(*window);
            return false;
        }
        if (!Watched->isWidgetType() || !static_cast<QWidget *>(Watched)->isWindow())
            return false;
        auto &window = *static_cast<QWidget *>(Watched);
        switch (Event->type()) {
        case QEvent::Show:
            if (!Event->spontaneous())
                Place(window);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // Moved or resized by the program before it is shown: that rectangle is the one to keep.
            if (!Event->spontaneous() && PendingPlace(window).isValid())
                window.setProperty(PlacedProperty, window.geometry());
            KeepNormal(window, *Event);
            break;
        case QEvent::WindowStateChange:
            // Maximised, full screen or minimised: the window manager's to place from now on, even
            // when the window system reports the normal state for a moment before it is shown.
            if (window.windowState().testAnyFlags(NotNormal))
                window.setProperty(PlacedProperty, QVariant());
            KeepNormal(window, *Event);
            break;
        default: break;
        }
        return false;
    }
};

} // namespace

void Place(QWidget &Window)
{
    if (!Placeable(Window))
        return;
    const QWidget *owner = Window.parentWidget() ? Window.parentWidget()->window() : nullptr;
    if (owner && !owner->isVisible())
        owner = nullptr;
    QScreen *screen = owner ? owner->screen() : Window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The size the layout will give it, not a smaller one set before the window was polished.
    if (Window.layout())
        Window.layout()->activate();
    const QRect available = screen->availableGeometry();
    const QMargins frame = FrameOf(Window, owner);
    const QRect client = Window.geometry();
    const QRect current(client.topLeft() - QPoint(frame.left(), frame.top()), client.size().grownBy(frame));
    const QRect placed = Window.testAttribute(Qt::WA_Moved)
                             ? Inside(current, available)
                             : Centred(current.size(), owner ? FrameOfOwner(*owner) : QRect(), available);
    QRect wanted(placed.topLeft() + QPoint(frame.left(), frame.top()), placed.size().shrunkBy(frame));
    wanted.setSize(wanted.size().expandedTo(Window.minimumSize()));
    if (wanted != client)
        Window.setGeometry(wanted);
    // Checked again once the window manager has shown it (see Shown).
    if (!Window.windowHandle() || !Window.windowHandle()->isExposed())
        Window.setProperty(PlacedProperty, wanted);
}

QRect NormalGeometry(const QWidget &Window)
{
    if (!Window.windowState().testAnyFlags(NotNormal))
        return Window.geometry();
    auto kept = Window.property(NormalProperty).value<QList<QRect>>();
    // A window manager may report the maximised size before the state (IceWM does): the rectangles
    // of that size kept last were not normal ones.
    if (Window.windowState().testAnyFlags(Qt::WindowMaximized | Qt::WindowFullScreen))
        while (kept.size() > 1 && kept.back().size() == Window.size())
            kept.removeLast();
    if (!kept.isEmpty())
        return kept.back();
    const QRect normal = Window.normalGeometry();
    return normal.isValid() ? normal : Window.geometry();
}

void Install(QApplication &App)
{
    static const char *const name = "WindowPlacement";
    if (!App.findChild<TFilter *>(QLatin1String(name), Qt::FindDirectChildrenOnly)) {
        auto *filter = new TFilter(&App);
        filter->setObjectName(QLatin1String(name));
        App.installEventFilter(filter);
    }
}

} // namespace WindowPlacement
