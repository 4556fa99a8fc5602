#include "shared/widgets/WindowSize.h"

#include "shared/widgets/WindowPlacement.h"

#include <QLayout>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace WindowSize {

namespace {

// The size the window opens at when nothing else sets it.
QSize OpeningSize(QWidget &Window)
{
    if (Window.testAttribute(Qt::WA_Resized) || Window.isVisible())
        return Window.size();
    if (Window.layout())
        Window.layout()->activate();
    return Window.sizeHint().expandedTo(Window.minimumSizeHint());
}

} // namespace

void ShowEveryTab(QTabWidget *Tabs)
{
    Tabs->setUsesScrollButtons(false);
    Tabs->setElideMode(Qt::ElideNone);
}

void OpenWide(QWidget &Window, int Characters)
{
    const QSize size = OpeningSize(Window);
    const int wide = Window.fontMetrics().horizontalAdvance(QString(Characters, u'0'));
    Window.resize(std::max(size.width(), wide), size.height());
}

void WidenToShowTexts(const QList<QLineEdit *> &Edits)
{
    if (Edits.isEmpty())
        return;
    QWidget &window = *Edits.front()->window();
    const QSize size = OpeningSize(window);
    int missing = 0;
    for (const QLineEdit *edit : Edits) {
        const int has = edit->isVisible() ? edit->width() : std::max(edit->minimumWidth(), edit->sizeHint().width());
        // The text, its margins inside the frame, the frame and the cursor.
        const QMargins margins = edit->textMargins();
        const int needs = edit->fontMetrics().horizontalAdvance(edit->text()) + margins.left() + margins.right() + 12;
        missing = std::max(missing, needs - has);
    }
    if (missing <= 0)
        return;
    if (!window.isVisible()) {
        window.resize(size.width() + missing, size.height());
        return;
    }
    // A shown window grows on both sides, so it stays centred where it was (on its owner).
    QRect grown = window.geometry();
    const QPoint centre = grown.center();
    grown.setWidth(grown.width() + missing);
    grown.moveCenter(centre);
    window.setGeometry(grown);
    WindowPlacement::Place(window);
}

} // namespace WindowSize
