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
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

namespace LayoutCheck {

// The screen the windows must fit, title bar included.
constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 800;
constexpr int TitleBarHeight = 30;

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

// Every problem of the window shown at its default size, each tab page in turn.
inline QStringList Problems(QWidget &Window)
{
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
    if (Window.width() > ScreenWidth || Window.height() + TitleBarHeight > ScreenHeight)
        problems << QStringLiteral("window %1 is %2 x %3, larger than %4 x %5 with its title bar")
                        .arg(Window.objectName())
                        .arg(Window.width())
                        .arg(Window.height())
                        .arg(ScreenWidth)
                        .arg(ScreenHeight);
    QList<QTabWidget *> tabs = Window.findChildren<QTabWidget *>();
    const QString shots = qEnvironmentVariable("RONDEL_SHOTS");
    auto look = [&](const QString &suffix) {
        QApplication::processEvents();
        CheckVisibleChildren(Window, problems);
        if (!shots.isEmpty())
            Window.grab().save(QDir(shots).filePath(Window.objectName() + suffix + QStringLiteral(".png")));
    };
    look(QString());
    for (QTabWidget *tab : tabs) {
        const int current = tab->currentIndex();
        for (int i = 0; i < tab->count(); ++i) {
            if (i == current || !Shown(tab, Window))
                continue;
            tab->setCurrentIndex(i);
            look(QStringLiteral("-%1-%2").arg(tab->objectName()).arg(i));
        }
        tab->setCurrentIndex(current);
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

} // namespace LayoutCheck
