#pragma once
// Looks at a window as a person would: shown at its default size in the test font, does every text
// fit its control, does every list show its columns and some rows, does the window fit a small screen.
// Set RONDEL_SHOTS to a folder to get a picture of each window checked.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMap>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace LayoutCheck {

// The screen the windows must fit, title bar included, above the desktop's panel (task bar and tray).
constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 800;
constexpr int TitleBarHeight = 30;
constexpr int PanelHeight = 30;

// Rows a list shows at least (or all of them when it has fewer).
constexpr int MinimumRows = 6;

// A fixed font, so that the needs measured do not depend on the machine's default font.
inline void UseTestFont()
{
    QFont font(QStringLiteral("IPAGothic"));
    font.setPointSize(10);
    QApplication::setFont(font);
}

inline QString Name(const QWidget *W)
{
    QString name = W->objectName();
    for (const QWidget *p = W->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            name = QStringLiteral("(in %1)").arg(p->objectName());
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(W->metaObject()->className()), name);
}

inline QString Plain(QString Text)
{
    static const QRegularExpression mnemonic(QStringLiteral("&(?!&)"));
    return Text.remove(mnemonic).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

inline bool Shown(const QWidget *W, const QWidget &Window)
{
    return W->isVisibleTo(&Window) && W->isVisible();
}

inline void CheckVisibleChildren(QWidget &Window, QStringList &Problems)
{
    auto tooNarrow = [&Problems](const QWidget *w, const QString &what, int has, int needs) {
        if (has < needs)
            Problems << QStringLiteral("%1 \"%2\" is %3 px wide, needs %4").arg(Name(w), what).arg(has).arg(needs);
    };
    static const QRegularExpression literalMnemonic(QStringLiteral("&[^&\\s]"));
    for (QWidget *w : Window.findChildren<QWidget *>()) {
        if (!Shown(w, Window))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = label->text();
            if (text.isEmpty() || label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
                continue;
            if (!label->buddy() && text.contains(literalMnemonic))
                Problems << QStringLiteral("%1 shows a literal \"&\" in \"%2\"").arg(Name(w), text);
            if (!label->wordWrap())
                tooNarrow(w, text, label->width(), label->sizeHint().width());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (!button->text().isEmpty() && !qobject_cast<QToolBar *>(w->parentWidget()))
                tooNarrow(w, Plain(button->text()), button->width(), button->sizeHint().width());
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            if (!group->title().isEmpty())
                tooNarrow(w, group->title(), group->width(),
                          group->fontMetrics().horizontalAdvance(Plain(group->title())) + 24);
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (qobject_cast<QAbstractSpinBox *>(w->parentWidget()) || qobject_cast<QComboBox *>(w->parentWidget()))
                continue;
            const QFontMetrics fm = edit->fontMetrics();
            int needs = edit->maxLength() <= 12 ? fm.horizontalAdvance(QString(edit->maxLength(), u'0')) + 12
                                                 : std::min(edit->sizeHint().width(), 160);
            needs = std::max(needs, std::min(fm.horizontalAdvance(edit->displayText()) + 12, 300));
            tooNarrow(w, edit->displayText(), edit->width(), needs);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            int needs = std::min(combo->sizeHint().width(), 300);
            if (combo->isEditable())
                needs = std::max({needs, 150, std::min(combo->fontMetrics().horizontalAdvance(combo->currentText()) + 36, 300)});
            tooNarrow(w, combo->currentText(), combo->width(), needs);
        } else if (auto *date = qobject_cast<QDateTimeEdit *>(w)) {
            tooNarrow(w, date->text(), date->width(), date->sizeHint().width());
        } else if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) {
            // A text box uses the width of its window, less the labels or buttons beside it.
            const int room = w->window()->width();
            tooNarrow(w, QStringLiteral("text box"), w->width(), std::min(room * 55 / 100, 420));
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            auto *view = qobject_cast<QAbstractItemView *>(header->parentWidget());
            const int viewportWidth = view ? view->viewport()->width() : header->width();
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                // The cells' texts, up to 200 px (longer names and addresses may be cut).
                if (view && header->model()->rowCount() > 0)
                    tooNarrow(w, text + QStringLiteral(" (cells)"), header->sectionSize(i),
                              std::min(view->sizeHintForColumn(i), 200));
                if (!text.isEmpty())
                    tooNarrow(w, text, header->sectionSize(i),
                              header->fontMetrics().horizontalAdvance(Plain(text)) + 4);
                const int right = header->sectionViewportPosition(i) + header->sectionSize(i);
                if (right > viewportWidth + 1)
                    Problems << QStringLiteral("%1 column \"%2\" ends at %3 px, beyond the list's %4 px")
                                    .arg(Name(w), text).arg(right).arg(viewportWidth);
            }
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            if (!view->model())
                continue;
            const int rows = view->model()->rowCount(view->rootIndex());
            int rowHeight = rows > 0 ? view->visualRect(view->model()->index(0, 0, view->rootIndex())).height() : 0;
            if (rowHeight <= 0)
                rowHeight = view->fontMetrics().height() + 6;
            const int wanted = std::min(std::max(rows, 4), MinimumRows);
            const int shows = view->viewport()->height() / rowHeight;
            if (shows < wanted)
                Problems << QStringLiteral("%1 shows %2 rows, needs %3").arg(Name(w)).arg(shows).arg(wanted);
        } else if (auto *tabBar = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabBar->count(); ++i) {
                const QRect tab = tabBar->tabRect(i);
                const QString text = Plain(tabBar->tabText(i));
                if (tab.left() < 0 || tab.right() >= tabBar->width())
                    Problems << QStringLiteral("%1 tab \"%2\" lies outside the %3 px bar")
                                    .arg(Name(w), text)
                                    .arg(tabBar->width());
                else
                    tooNarrow(w, text, tab.width(), tabBar->fontMetrics().horizontalAdvance(text) + 8);
            }
        } else if (auto *bar = qobject_cast<QStatusBar *>(w)) {
            if (!bar->currentMessage().isEmpty())
                tooNarrow(w, bar->currentMessage(), bar->width(),
                          bar->fontMetrics().horizontalAdvance(bar->currentMessage()) + 16);
        } else if (auto *tools = qobject_cast<QToolBar *>(w)) {
            for (QAction *a : tools->actions()) {
                QWidget *button = tools->widgetForAction(a);
                if (a->isVisible() && !a->isSeparator() && (!button || !button->isVisible()))
                    Problems << QStringLiteral("%1 hides \"%2\"").arg(Name(w), Plain(a->text()));
            }
        }
    }
}

// The access key of a text ("設定名(&N)" has N), or 0.
inline QChar AccessKey(const QString &Text)
{
    for (qsizetype i = 0; i + 1 < Text.size(); ++i) {
        if (Text[i] != u'&')
            continue;
        if (Text[i + 1] != u'&')
            return Text[i + 1].toUpper();
        ++i;
    }
    return QChar();
}

// Access keys that two texts shown together share.
inline void CheckAccessKeys(QWidget &Window, QStringList &Problems)
{
    QMap<QChar, QStringList> owners;
    auto add = [&owners](const QString &text) {
        const QChar key = AccessKey(text);
        if (!key.isNull())
            owners[key] << Plain(text);
    };
    for (QWidget *w : Window.findChildren<QWidget *>()) {
        if (!Shown(w, Window))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->buddy())
                add(label->text());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            add(button->text());
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            add(group->title());
        } else if (auto *tabBar = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabBar->count(); ++i)
                add(tabBar->tabText(i));
        }
    }
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it->size() > 1)
            Problems << QStringLiteral("access key (%1) is shared by %2").arg(it.key(), it->join(QStringLiteral(", ")));
}

// Makes the pages holding W current on the tab widgets around it; gives their previous pages.
inline QList<std::pair<QTabWidget *, int>> Reveal(QWidget *W)
{
    QList<std::pair<QTabWidget *, int>> previous;
    for (QWidget *p = W; p; p = p->parentWidget()) {
        QWidget *stack = p->parentWidget();
        auto *outer = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (outer && outer->indexOf(p) >= 0 && outer->currentIndex() != outer->indexOf(p)) {
            previous.append({outer, outer->currentIndex()});
            outer->setCurrentIndex(outer->indexOf(p));
        }
    }
    return previous;
}

// The caption fits the title bar beside the window manager's icon and buttons.
inline void CheckCaption(QWidget &Window, QStringList &Problems)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const int needs = QFontMetrics(font).horizontalAdvance(Window.windowTitle()) + 4 * TitleBarHeight;
    if (!Window.windowTitle().isEmpty() && Window.width() < needs)
        Problems << QStringLiteral("window %1 is %2 px wide, its caption \"%3\" needs %4")
                        .arg(Window.objectName(), QString::number(Window.width()), Window.windowTitle())
                        .arg(needs);
}

// A shown window lies wholly inside its screen's available area, centred on its owner where there
// is room for that.
inline QStringList PlacementProblems(const QWidget &Window)
{
    QStringList problems;
    const QRect area = Window.screen()->availableGeometry();
    const QRect frame = Window.frameGeometry();
    if (!area.contains(frame))
        problems << QStringLiteral("window %1 at %2,%3 (%4 x %5) is not inside the area %6,%7 (%8 x %9)")
                        .arg(Window.objectName())
                        .arg(frame.x())
                        .arg(frame.y())
                        .arg(frame.width())
                        .arg(frame.height())
                        .arg(area.x())
                        .arg(area.y())
                        .arg(area.width())
                        .arg(area.height());
    const QWidget *owner = Window.parentWidget() ? Window.parentWidget()->window() : nullptr;
    if (owner && owner->isVisible()) {
        QRect centred(QPoint(0, 0), frame.size());
        centred.moveCenter(owner->frameGeometry().center());
        if (area.contains(centred) && centred != frame)
            problems << QStringLiteral("window %1 is not centred on its owner").arg(Window.objectName());
    }
    return problems;
}

// Keeps the programs' window placement out while it lives: windows are measured as on a 1280 x 800
// desktop, not fitted to the test's smaller screen.
class TNoPlacement
{
public:
    TNoPlacement()
        : FFilter(qApp->findChild<QObject *>(QStringLiteral("WindowPlacement"), Qt::FindDirectChildrenOnly))
    {
        if (FFilter)
            qApp->removeEventFilter(FFilter);
    }
    ~TNoPlacement()
    {
        if (FFilter)
            qApp->installEventFilter(FFilter);
    }
    TNoPlacement(const TNoPlacement &) = delete;
    TNoPlacement &operator=(const TNoPlacement &) = delete;

private:
    QObject *FFilter;
};

// Every problem of the window shown at its default size, each tab page in turn.
inline QStringList Problems(QWidget &Window)
{
    const TNoPlacement noPlacement;
    // A window that sets no size of its own opens at its size hint, at most two thirds of the screen
    // (as on a 1280 x 800 desktop, whatever screen the tests run on), never below its minimum.
    if (!Window.testAttribute(Qt::WA_Resized)) {
        if (Window.layout())
            Window.layout()->activate();
        const QSize hint = Window.sizeHint().boundedTo(QSize(ScreenWidth * 2 / 3, ScreenHeight * 2 / 3));
        Window.resize(hint.expandedTo(Window.minimumSizeHint()).expandedTo(Window.minimumSize()));
    }
    Window.show();
    QApplication::processEvents();
    QStringList problems;
    if (Window.width() > ScreenWidth || Window.height() + TitleBarHeight + PanelHeight > ScreenHeight)
        problems << QStringLiteral("window %1 is %2 x %3, larger than %4 x %5 with its title bar and the panel")
                        .arg(Window.objectName())
                        .arg(Window.width())
                        .arg(Window.height())
                        .arg(ScreenWidth)
                        .arg(ScreenHeight - PanelHeight);
    CheckCaption(Window, problems);
    QList<QTabWidget *> tabs = Window.findChildren<QTabWidget *>();
    const QString shots = qEnvironmentVariable("RONDEL_SHOTS");
    auto look = [&](const QString &suffix) {
        QApplication::processEvents();
        CheckVisibleChildren(Window, problems);
        CheckAccessKeys(Window, problems);
        if (!shots.isEmpty())
            Window.grab().save(QDir(shots).filePath(Window.objectName() + suffix + QStringLiteral(".png")));
    };
    look(QString());
    for (QTabWidget *tab : tabs) {
        // A tab widget on another tab widget's page: that page first.
        const QList<std::pair<QTabWidget *, int>> outer = Reveal(tab);
        const int current = tab->currentIndex();
        for (int i = 0; i < tab->count(); ++i) {
            if ((i == current && outer.isEmpty()) || !Shown(tab, Window))
                continue;
            tab->setCurrentIndex(i);
            look(QStringLiteral("-%1-%2").arg(tab->objectName()).arg(i));
        }
        tab->setCurrentIndex(current);
        for (auto it = outer.crbegin(); it != outer.crend(); ++it)
            it->first->setCurrentIndex(it->second);
    }
    problems.removeDuplicates();
    return problems;
}

} // namespace LayoutCheck

#include "tests/common/FakePorts.h"

#include <QFile>

namespace LayoutCheck {

// What is wrong with a help page: missing, or hardly more than its heading.
inline QStringList HelpPageProblems(const QString &Path)
{
    QFile file(Path);
    if (Path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {QStringLiteral("no help page at \"%1\"").arg(Path)};
    const QString html = QString::fromUtf8(file.readAll());
    static const QRegularExpression items(QStringLiteral("<(p|li|dd)[ >]"));
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QStringList problems;
    if (!html.contains(QStringLiteral("<title>")) || !html.contains(QStringLiteral("<h1>")))
        problems << QStringLiteral("%1 has no title or heading").arg(Path);
    if (html.count(items) < 4 || QString(html).remove(tags).simplified().size() < 250)
        problems << QStringLiteral("%1 says too little").arg(Path);
    // A page speaks of the window, not of the help's own numbering.
    static const QRegularExpression note(QStringLiteral("(この|ヘルプ)番号"));
    if (html.contains(note))
        problems << QStringLiteral("%1 reads as a note about the help's numbering").arg(Path);
    return problems;
}

// Presses every help button of the window and looks at the pages they open.
inline QStringList HelpProblems(QWidget &Window)
{
    TestPorts::TFakeDesktop desktop;
    QStringList problems;
    int buttons = 0;
    for (QAbstractButton *button : Window.findChildren<QAbstractButton *>()) {
        if (!Plain(button->text()).startsWith(QStringLiteral("ヘルプ")))
            continue;
        ++buttons;
        desktop.Opened.clear();
        button->click();
        if (desktop.Opened.size() != 1)
            problems << QStringLiteral("%1 opened %2 pages").arg(Name(button)).arg(desktop.Opened.size());
        for (const QString &page : desktop.Opened)
            problems << HelpPageProblems(page);
    }
    if (buttons == 0)
        problems << QStringLiteral("%1 has no help button").arg(Window.objectName());
    return problems;
}

// The help button reads "ヘルプ(&H)" and stands left of the window's other buttons in its row.
inline QStringList HelpButtonProblems(QWidget &Window)
{
    Window.show();
    QApplication::processEvents();
    QStringList problems;
    const QList<QAbstractButton *> buttons = Window.findChildren<QAbstractButton *>();
    for (QAbstractButton *help : buttons) {
        if (!Plain(help->text()).startsWith(QStringLiteral("ヘルプ")) || !Shown(help, Window))
            continue;
        if (help->text() != QStringLiteral("ヘルプ(&H)"))
            problems << QStringLiteral("the help button reads \"%1\"").arg(help->text());
        const QRect helpRect(help->mapTo(&Window, QPoint(0, 0)), help->size());
        for (QAbstractButton *other : buttons) {
            const QRect rect(other->mapTo(&Window, QPoint(0, 0)), other->size());
            if (other != help && Shown(other, Window) && rect.center().y() == helpRect.center().y()
                && rect.x() < helpRect.x())
                problems << QStringLiteral("\"%1\" stands left of the help button").arg(Plain(other->text()));
        }
    }
    return problems;
}

} // namespace LayoutCheck
