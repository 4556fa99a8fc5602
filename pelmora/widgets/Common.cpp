/*
 * Builds and tunes the Qt widgets the Pelmora windows share. It makes read-only single-row lists
 * and has helpers that read, set and fill their selection and rows. It makes actions and tool
 * buttons with captions beside 32-pixel images, edit boxes with a length limit and an optional
 * digits filter, and an F1 key filter that opens a help page. The helpers keep no state of their
 * own: each works on the widget it is given, and whatever it creates is parented to the widget or
 * object passed in.
 */
#include "pelmora/widgets/Common.h"
#include "pelmora/widgets/Application.h"
#include "shared/widgets/ActionButton.h"
#include "shared/widgets/Dialogs.h"
#include "shared/widgets/Ports.h"
#include "shared/widgets/ViewSizing.h"
#include <QLineEdit>

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

namespace PelmoraUi {

namespace {

constexpr QSize ButtonImageSize(32, 32);

// Event filter on one window: plain F1 opens help page FHelpContext and is consumed, while every
// other event goes on as usual.
class THelpKey : public QObject
{
public:
    // Parented to Window, so it is deleted together with the window it filters.
    THelpKey(QWidget *Window, int HelpContext) : QObject(Window), FHelpContext(HelpContext) {}

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // Only key presses are examined; all other events keep the base class handling.
        if (Event->type() != QEvent::KeyPress)
            return QObject::eventFilter(Watched, Event);
        const auto *key = static_cast<QKeyEvent *>(Event);
        // Any key other than F1 without modifiers, Shift+F1 included, is passed on to the window
        // and its controls.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // Holding F1 repeats the key; only the first press opens help, but the repeats are still
        // consumed.
        if (!key->isAutoRepeat())
            Ports::ShowHelp(QStringLiteral("pelmora"), FHelpContext);
        return true;
    }

private:
    int FHelpContext;
};

} // namespace

void SetHelpKey(QWidget *Window, int HelpContext)
{
    Window->installEventFilter(new THelpKey(Window, HelpContext));
}

QTableWidget *MakeListView(QWidget *Parent, const char *Name, const QStringList &Captions, const QList<int> &Widths)
{
    auto *list = new QTableWidget(0, int(Captions.size()), Parent);
    list->setObjectName(QString::fromLatin1(Name));
    list->setHorizontalHeaderLabels(Captions);
    // The first column takes the room left; the others are as wide as their captions and texts.
    // The designed widths together are the list's least width.
    ViewSizing::FitColumns(list->horizontalHeader(), 0);
    // Example: widths 200 and 100 on a list with a 1-pixel frame give a least width of 300 + 2 +
    // 20 = 322.
    int width = 0;
    for (int w : Widths)
        width += w;
    // An empty Widths list, or one summing to zero or less, leaves the minimum width as Qt sets
    // it.
    if (width > 0)
        list->setMinimumWidth(width + 2 * list->frameWidth() + 20);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    return list;
}

int SelectedRow(const QTableWidget *List)
{
    const auto rows = List->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SelectRow(QTableWidget *List, int Row)
{
    // An out-of-range Row, such as the -1 that SelectedRow returns for no selection, clears the
    // selection instead.
    if (Row < 0 || Row >= List->rowCount())
        List->clearSelection();
    else
        List->selectRow(Row);
}

void SelectRowOfId(QTableWidget *List, const QList<int> &Ids, int Id)
{
    // A negative Id or one missing from Ids yields -1; an index past the list's rows is treated
    // the same below.
    const int row = Id < 0 ? -1 : int(Ids.indexOf(Id));
    if (row < 0 || row >= List->rowCount()) {
        List->clearSelection();
        // The current index is cleared as well, so no row stays current once the selection is
        // gone.
        List->setCurrentIndex(QModelIndex());
        return;
    }
    // The current cell is set first and then the row is selected, so the current row and the
    // selected row agree.
    List->setCurrentCell(row, 0);
    List->selectRow(row);
}

void SetRow(QTableWidget *List, int Row, const QStringList &Texts)
{
    // The table owns the new items and replaces any item already in those cells; columns beyond
    // Texts keep their items.
    for (int c = 0; c < Texts.size(); ++c)
        List->setItem(Row, c, new QTableWidgetItem(Texts[c]));
}

QAction *MakeAction(QObject *Parent, const char *Name, const QString &Caption, const QString &Hint,
                    const QString &Image)
{
    auto *action = new QAction(Caption, Parent);
    action->setObjectName(QString::fromLatin1(Name));
    action->setToolTip(Hint);
    action->setStatusTip(Hint);
    if (!Image.isEmpty())
        SetImage(action, Image);
    return action;
}

void SetImage(QAction *Action, const QString &ThemeName)
{
    Action->setIcon(PelmoraApp::ActionIcon(ThemeName));
}

void SetToolBarLook(QToolBar *Bar)
{
    Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Bar->setIconSize(ButtonImageSize);
}

void SetButtonAction(QToolButton *Button, QAction *Action)
{
    Button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Button->setIconSize(ButtonImageSize);
    Button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ActionButton::SetAction(Button, Action);
}

QToolButton *MakeActionButton(QWidget *Parent, QAction *Action)
{
    auto *button = new QToolButton(Parent);
    SetButtonAction(button, Action);
    return button;
}

void SetAccessKey(QAction *Action, char Key)
{
    const QString caption = Action->text();
    Action->setIconText(caption);
    // Example: caption 保存 and Key 'S' keep 保存 as the icon text and make the text 保存(&S); each call
    // appends another suffix to the current text.
    Action->setText(caption + QStringLiteral("(&") + QLatin1Char(Key) + u')');
}

QLineEdit *MakeEdit(QWidget *parent, const char *name, int maxLength, bool digitsOnly)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    if (digitsOnly)
        edit->setValidator(Dialogs::DigitsValidator(edit));
    return edit;
}

} // namespace PelmoraUi
