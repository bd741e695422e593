// SPDX-License-Identifier: GPL-3.0-or-later
// Walks every screen and dialog of the program as a keyboard and screen-reader user meets them,
// and fails on a control that a screen reader could not name, that announces the wrong role, whose
// default accessibility action does not do what its click does, or that the keyboard cannot reach.
// The walk itself moves from screen to screen through the controls' accessibility actions.
#include "ScriptedChooser.h"
#include "StoreFixture.h"
#include "UiSupport.h"
#include "Wait.h"
#include "access/PasswordHash.h"
#include "attempts/AttemptLog.h"
#include "rows_reference.h"
#include "screens/MyApp.h"
#include "screens/QuizPage.h"
#include "store/PreferenceStore.h"
#include "text/JsonRows.h"
#include "ui/NavigationRail.h"
#include "ui/NumberGrid.h"
#include "ui/ResultListView.h"
#include "ui/ScreenDialog.h"
#include "ui/ScreenStack.h"
#if TALLYFERN_LAB_BUILT
#include "app/LabServices.h"
#endif

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The visible widgets of `window` (a top-level) that the keyboard can focus.
QList<QWidget*> focusableControls(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisible() || !w->isEnabled())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) == 0 || w->focusProxy())
            continue;
        controls.append(w);
    }
    return controls;
}

QString describe(QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u" \""_s + w->objectName() + u'"';
}

// Every focusable control has a name and a role a screen reader can announce.
QStringList unnamedControls(QWidget* window)
{
    QStringList problems;
    for (QWidget* w : focusableControls(window)) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (!iface) {
            problems << describe(w) + u": no accessible interface"_s;
            continue;
        }
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            problems << describe(w) + u": no accessible name"_s;
        if (iface->role() == QAccessible::NoRole || iface->role() == QAccessible::Client)
            problems << describe(w) + u": no meaningful role"_s;
    }
    return problems;
}

// What the user sees of `w`: its rectangle in its window, cut by the window and by the viewport of
// every scroll area around it.
QRect shownPart(QWidget* w)
{
    QWidget* window = w->window();
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    shown &= window->rect();
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
            shown &= QRect(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
    }
    return shown;
}

// A focused control is in sight: whole, or, when it is larger than the room it scrolls in, as
// much of it as that room holds.
QString outOfSight(QWidget* w)
{
    const QRect shown = shownPart(w);
    QSize room = w->window()->size();
    for (QWidget* p = w->parentWidget(); p && p != w->window(); p = p->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
            room = room.boundedTo(area->viewport()->size());
    const QSize wanted = w->size().boundedTo(room);
    if (shown.width() >= wanted.width() && shown.height() >= wanted.height())
        return {};
    QString text;
    QDebug(&text) << shown.size() << "of" << w->size() << "shown";
    return describe(w) + u": out of sight with the focus on it, "_s + text;
}

// Tab from the focused control round the whole window; every control must be reached, and each is
// in sight when the focus is on it. Radio buttons of one group share one stop (the arrow keys move
// among them), so one of a group counts.
QStringList unreachableControls(QWidget* window)
{
    QSet<QWidget*> reached;
    QStringList hidden;
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < 400; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && !reached.contains(focus)) {
            reached.insert(focus);
            if (const QString problem = outOfSight(focus); !problem.isEmpty())
                hidden << problem;
        }
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
        if (i > 0 && QApplication::focusWidget() == start)
            break;
    }
    QStringList problems = hidden;
    bool radioReached = false;
    QList<QRadioButton*> radios;
    for (QWidget* w : focusableControls(window)) {
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            radios << radio;
            radioReached = radioReached || reached.contains(w);
            continue;
        }
        if (!reached.contains(w))
            problems << describe(w) + u": not reachable with Tab"_s;
    }
    if (!radios.isEmpty() && !radioReached)
        problems << u"no option of the question is reachable with Tab"_s;
    return problems;
}

// The first (default) accessibility action of `w`, the one a screen reader or switch access sends.
QString defaultActionOf(QAccessibleInterface* iface)
{
    QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
    return actions ? actions->actionNames().value(0) : QString();
}

// Sends `w` its default accessibility action; false when it has none.
bool activate(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    const QString action = defaultActionOf(iface);
    if (action.isEmpty())
        return false;
    iface->actionInterface()->doAction(action);
    return true;
}

// Roles that tell a screen reader user what each kind of control does: the quiz's options are
// radio buttons of one group named by the question, the side bar's destinations page tabs, and
// nothing is announced as a check box (the program has none).
QStringList wrongRoles(QWidget* window)
{
    QStringList problems;
    for (QWidget* w : focusableControls(window)) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (!iface)
            continue;
        const QAccessible::Role role = iface->role();
        if (role == QAccessible::CheckBox)
            problems << describe(w) + u": announced as a check box"_s;
        if (qobject_cast<QRadioButton*>(w)) {
            if (role != QAccessible::RadioButton)
                problems << describe(w) + u": an option that is not a radio button"_s;
            QAccessibleInterface* group = iface->parent();
            while (group && group->role() != QAccessible::Grouping)
                group = group->parent();
            if (!group || !group->text(QAccessible::Name).startsWith(u"Q "_s))
                problems << describe(w) + u": not in a group named by the question"_s;
        }
        if (qobject_cast<RailDestination*>(w)) {
            if (role != QAccessible::PageTab)
                problems << describe(w) + u": a destination that is not a page tab"_s;
            if (!iface->parent() || iface->parent()->role() != QAccessible::PageTabList)
                problems << describe(w) + u": a page tab outside a tab list"_s;
            if (iface->state().selected != static_cast<RailDestination*>(w)->isChecked())
                problems << describe(w) + u": selected state differs from the current destination"_s;
        }
    }
    return problems;
}

// Every interface in the accessibility tree below `iface`, as a screen reader walks it.
void collectInterfaces(QAccessibleInterface* iface, QList<QAccessibleInterface*>& found, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 40 || found.contains(iface))
        return;
    found << iface;
    for (int i = 0; i < iface->childCount(); ++i)
        collectInterfaces(iface->child(i), found, depth + 1);
}

// What assistive technology could still change in `window` while a dialog covers it: every
// interface of the window's tree that offers an action, or takes an edit of its text, a move of its
// caret or a new value when sent one. Two kinds are Qt's and offer their actions whatever covers
// them: a drop-down's (DropDown refuses to open its list there) and a list item's, which only
// selects (the number grid, which turns that into an activation, and the Dashboard's tables
// refuse it there).
QStringList workableBehind(QWidget* window)
{
    QList<QAccessibleInterface*> interfaces;
    collectInterfaces(QAccessible::queryAccessibleInterface(window), interfaces);
    QStringList workable;
    for (QAccessibleInterface* iface : std::as_const(interfaces)) {
        QObject* object = iface->object();
        const QString what =
            (object ? QString::fromLatin1(object->metaObject()->className()) + u" \""_s + object->objectName() + u'"'
                    : u"an item"_s) +
            u" ("_s + iface->text(QAccessible::Name) + u')';
        QAccessibleActionInterface* actions = iface->actionInterface();
        const bool offersWhateverCovers = !object || iface->role() == QAccessible::ComboBox;
        if (actions && !actions->actionNames().isEmpty() && !offersWhateverCovers)
            workable << what + u": offers "_s + actions->actionNames().join(u", "_s);
        if (QAccessibleEditableTextInterface* editable = iface->editableTextInterface()) {
            const QString before = iface->text(QAccessible::Value);
            editable->insertText(0, u"Zed"_s);
            if (iface->text(QAccessible::Value) != before)
                workable << what + u": takes an edit"_s;
        }
        if (QAccessibleTextInterface* text = iface->textInterface(); text && text->characterCount() > 0) {
            const int before = text->cursorPosition();
            text->setCursorPosition(before == 0 ? 1 : 0);
            if (text->cursorPosition() != before)
                workable << what + u": moves its caret"_s;
        }
        if (QAccessibleValueInterface* value = iface->valueInterface()) {
            const QVariant before = value->currentValue();
            value->setCurrentValue(before == value->maximumValue() ? value->minimumValue() : value->maximumValue());
            if (value->currentValue() != before)
                workable << what + u": takes a value"_s;
        }
    }
    return workable;
}

// Where a control sits that a click cannot reach: behind one of the dialogs, or on a screen under
// the top of the stack.
enum class Cover {
    FirstRunPassword,
    PasswordPrompt,
    ChangePassword,
    RestoreConfirmation,
    BackUpFileDialog,
    PrintDialog,
    ImportDialog,
    ImportFileDialog,
    ResultDialog,
    ReviewDialog,
    HomeUnderAdmin,
    HomeUnderQuiz,
};

// Sends `control` the press action the bus would send (straight to doAction, whatever it offers)
// and yields whether it did what its click does: a button is clicked, a drop-down opens its list
// (closed again here).
bool pressActs(QWidget* control)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    if (!iface || !iface->actionInterface())
        return false;
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        UiTest::settle();
        const bool opened = combo->view()->isVisible();
        combo->hidePopup();
        return opened;
    }
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button)
        return false;
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    UiTest::settle();
    return clicked.count() == 1;
}

// Whether the control offers assistive technology any action at all.
bool offersAnAction(QWidget* control)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    return iface && iface->actionInterface() && !iface->actionInterface()->actionNames().isEmpty();
}

// What a row tries on its control over the bus, as a screen reader or a script would: a press,
// an edit of a field's text, a new value, the focus, the caret or the text selection of a field,
// or the default action of a list's first item. (A drop-down's list over the bus only selects, and
// that never chooses the drop-down's entry: its press is the one way in.)
enum class Change {
    Press,
    InsertText,
    DeleteText,
    ReplaceText,
    SetValue,
    SetFocus,
    MoveCaret,
    SelectText,
    ChooseItem,
};

// The first item of a list.
QAccessibleInterface* firstItemOf(QWidget* list)
{
    QAccessibleInterface* listInterface = QAccessible::queryAccessibleInterface(list);
    for (int i = 0; listInterface && i < listInterface->childCount(); ++i) {
        QAccessibleInterface* item = listInterface->child(i);
        if (item && (item->role() == QAccessible::ListItem || item->role() == QAccessible::Cell))
            return item;
    }
    return nullptr;
}

// Tries `change` on `control` through its accessible interfaces (sent whether offered or not, as
// the bus may) and yields whether the control changed. A field is given a text first, and for
// the caret and selection a caret at its end and no selection, so that each change shows.
bool changeActs(Change change, QWidget* control)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    if (!iface)
        return false;
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (edit) {
        if (edit->text().isEmpty())
            edit->setText(u"Ann"_s);
        edit->deselect();
        edit->end(false);
    }
    const QString textBefore = edit ? edit->text() : QString();
    const int caretBefore = edit ? edit->cursorPosition() : -1;
    QAccessibleEditableTextInterface* editable = iface->editableTextInterface();
    QAccessibleTextInterface* text = iface->textInterface();
    switch (change) {
    case Change::Press:
        return pressActs(control);
    case Change::InsertText:
    case Change::DeleteText:
    case Change::ReplaceText:
    case Change::SetValue:
        if (!edit || !editable)
            return false;
        if (change == Change::InsertText)
            editable->insertText(0, u"Zed "_s);
        else if (change == Change::DeleteText)
            editable->deleteText(0, 1);
        else if (change == Change::ReplaceText)
            editable->replaceText(0, 1, u"Zed"_s);
        else
            iface->setText(QAccessible::Value, u"Zed"_s);
        UiTest::settle();
        return edit->text() != textBefore;
    case Change::SetFocus:
        if (!iface->actionInterface() || control->window()->focusWidget() == control)
            return false;
        iface->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        UiTest::settle();
        return control->window()->focusWidget() == control;
    case Change::MoveCaret:
        if (!edit || !text)
            return false;
        text->setCursorPosition(0);
        return edit->cursorPosition() != caretBefore;
    case Change::SelectText:
        if (!edit || !text)
            return false;
        text->setSelection(0, 0, 1);
        return edit->hasSelectedText();
    case Change::ChooseItem: {
        QAccessibleInterface* item = firstItemOf(control);
        if (!item || !item->actionInterface())
            return false;
        if (auto* grid = qobject_cast<NumberGrid*>(control)) {
            QSignalSpy activated(grid, &NumberGrid::numberActivated);
            item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            UiTest::settle();
            return activated.count() > 0;
        }
        // A table: the item's Toggle selects its row (or lets it go).
        auto* view = qobject_cast<QAbstractItemView*>(control);
        if (!view)
            return false;
        const QModelIndexList selectedBefore = view->selectionModel()->selectedIndexes();
        item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        UiTest::settle();
        return view->selectionModel()->selectedIndexes() != selectedBefore;
    }
    }
    return false;
}

// Whether the interface of `control` is one that offers its actions only where a click could
// reach it: Qt's drop-down offers its action whatever the widget says, and a list's actions are
// its items'.
bool offersActionsOnlyWhenReachable(QWidget* control)
{
    return !qobject_cast<QComboBox*>(control) && !qobject_cast<QAbstractItemView*>(control);
}

QList<QDialog*> openDialogs()
{
    QList<QDialog*> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialogs << dialog;
    }
    return dialogs;
}

QDialog* openDialog(const char* objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w);
            dialog && dialog->isVisible() && dialog->objectName() == QLatin1StringView(objectName))
            return dialog;
    }
    return nullptr;
}

template <class T = QWidget> T* child(QWidget* root, const char* objectName)
{
    return root->findChild<T*>(QString::fromLatin1(objectName));
}

// The accessibility events the widgets send, in order, as the platform's bridge would pass them on
// to a screen reader: the focus, and a text field's caret and selection.
struct SentEvent {
    QAccessible::Event type;
    QPointer<QObject> object;
};
QList<SentEvent> g_sentEvents;

// And what makes a reader speak of an object that has no focus: its announcement (an alert before
// Qt 6.8) and a change of its name.
QList<SentEvent> g_spokenEvents;

constexpr QAccessible::Event announcementEvent =
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessible::Announcement;
#else
    QAccessible::Alert;
#endif

void recordEvent(QAccessibleEvent* event)
{
    const QAccessible::Event type = event->type();
    if (type == QAccessible::Focus || type == QAccessible::TextCaretMoved || type == QAccessible::TextSelectionChanged)
        g_sentEvents.append({type, event->object()});
    if (type == announcementEvent || type == QAccessible::NameChanged)
        g_spokenEvents.append({type, event->object()});
}

qsizetype spokenCount(QAccessible::Event type, QObject* object)
{
    return std::count_if(g_spokenEvents.cbegin(), g_spokenEvents.cend(),
                         [&](const SentEvent& sent) { return sent.type == type && sent.object == object; });
}

// A test started on this machine: its record, marked to be handed in on a lab machine.
bool startTest()
{
    return QCoro::waitFor(AttemptLog::start(AttemptLog::begin(u"8"_s, u"hal"_s, u"Hal"_s, u"5th"_s, u"Science"_s)));
}

// What a screen reader makes of the events since `from`: it announces the object of the last focus
// event, and says nothing about a field whose caret move it heard of before the field's focus (it
// takes such a field as known already; a selection first is only read out before the announcement,
// and allowed where `selectionFirst` says so). Empty when the focused widget is announced.
QString announcementProblem(qsizetype from, bool selectionFirst = false)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return u"nothing has the focus"_s;
    const QList<SentEvent> events = g_sentEvents.mid(from);
    qsizetype lastFocus = -1;
    for (qsizetype i = 0; i < events.size(); ++i)
        if (events[i].type == QAccessible::Focus)
            lastFocus = i;
    if (lastFocus < 0)
        return u"no focus event for "_s + describe(focus);
    if (events[lastFocus].object != focus) {
        QObject* told = events[lastFocus].object;
        return u"the last focus event names "_s +
               (told ? QString::fromLatin1(told->metaObject()->className()) + u" \""_s + told->objectName() + u'"'
                     : u"a deleted object"_s) +
               u", the focus is on "_s + describe(focus);
    }
    for (qsizetype i = 0; i < lastFocus; ++i) {
        if (events[i].object != focus || events[i].type == QAccessible::Focus)
            continue;
        if (events[i].type == QAccessible::TextCaretMoved)
            return describe(focus) + u": caret event before its focus event"_s;
        if (!selectionFirst)
            return describe(focus) + u": selection event before its focus event"_s;
    }
    return {};
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private:
    QSize m_windowSize;

    // Activates the window and puts the focus on `first`, as a user's first Tab or click would.
    void focusIn(QWidget* window, QWidget* first)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        first->setFocus(Qt::TabFocusReason);
        WAIT_COMPARE(QApplication::focusWidget(), first);
    }

    void checkWindow(QWidget* window, const char* what)
    {
        QVERIFY2(window, what);
        QVERIFY2(!window->windowTitle().isEmpty(), qPrintable(QString::fromLatin1(what) + u": no title"_s));
        QVERIFY2(!focusableControls(window).isEmpty(), what);
        // The window keeps the size of the screen it is on; a dialog fits inside it; the screen on
        // top asks for no more room than that (below its minimum it would be cut, not scrolled).
        const QString where = QString::fromLatin1(what) + u": "_s;
        if (auto* app = qobject_cast<MyApp*>(window)) {
            QCOMPARE(app->size(), m_windowSize);
            const QSize needed = app->screens()->top()->minimumSizeHint();
            QVERIFY2(needed.width() <= m_windowSize.width() && needed.height() <= app->screens()->height(),
                     qPrintable(where + u"the screen needs %1 × %2"_s.arg(needed.width()).arg(needed.height())));
        } else {
            QVERIFY2(
                window->width() <= m_windowSize.width() && window->height() <= m_windowSize.height(),
                qPrintable(where + u"%1 × %2, larger than the window"_s.arg(window->width()).arg(window->height())));
        }
        const QStringList unnamed = unnamedControls(window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(QString::fromLatin1(what) + u":\n  "_s + unnamed.join(u"\n  ")));
        const QStringList roles = wrongRoles(window);
        QVERIFY2(roles.isEmpty(), qPrintable(QString::fromLatin1(what) + u":\n  "_s + roles.join(u"\n  ")));
        const QStringList unreachable = unreachableControls(window);
        QVERIFY2(unreachable.isEmpty(), qPrintable(QString::fromLatin1(what) + u":\n  "_s + unreachable.join(u"\n  ")));
        if (auto* dialog = qobject_cast<ScreenDialog*>(window); dialog && dialog->parentWidget()) {
            const QStringList behind = workableBehind(dialog->parentWidget()->window());
            QVERIFY2(behind.isEmpty(), qPrintable(where + u"behind it\n  "_s + behind.join(u"\n  "_s)));
        }
    }

    // Every control of `window` but those in `leaving` (whose click leaves the screen; the walk
    // sends them their action on its way on): its default accessibility action does what its
    // click does. A button's action clicks it (clicked() is emitted once, so its handler runs), a
    // field's takes the focus, the drop-down's opens its list, a number of the quiz shows that
    // question.
    void checkDefaultActions(QWidget* window, const char* what, const QStringList& leaving)
    {
        const QString where = QString::fromLatin1(what) + u": "_s;
        QList<QPointer<QWidget>> controls;
        for (QWidget* w : focusableControls(window))
            controls << w;
        for (const QPointer<QWidget>& w : std::as_const(controls)) {
            if (!w || !w->isVisible() || leaving.contains(w->objectName()))
                continue;
            const QString name = where + describe(w);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            // A list's actions are its items' (the number grid's are checked below).
            if (!qobject_cast<QAbstractItemView*>(w.data()))
                QVERIFY2(!defaultActionOf(iface).isEmpty(), qPrintable(name + u": no accessibility action"_s));
            if (auto* button = qobject_cast<QAbstractButton*>(w.data())) {
                QSignalSpy clicked(button, &QAbstractButton::clicked);
                const bool wasChecked = button->isChecked();
                const QList<QDialog*> dialogsBefore = openDialogs();
                QVERIFY(activate(button));
                WAIT_VERIFY2(clicked.count() == 1, qPrintable(name + u": the action is not a click"_s));
                // A dialog that the click opened closes again: while it is open, the controls
                // behind it take no action.
                for (QDialog* dialog : openDialogs()) {
                    auto* opened = qobject_cast<ScreenDialog*>(dialog);
                    if (!opened || dialogsBefore.contains(dialog) || dialog == window)
                        continue;
                    const QPointer<ScreenDialog> closing(opened);
                    opened->closeByButton();
                    WAIT_VERIFY2(!closing || !closing->isVisible(), qPrintable(name));
                }
                if (w && w->objectName() == u"menuButton"_s) {
                    QVERIFY2(iface->state().expandable && iface->state().expanded, qPrintable(name));
                    QVERIFY(activate(button)); // and narrow again
                    WAIT_VERIFY2(!iface->state().expanded, qPrintable(name));
                } else if (w && qobject_cast<QRadioButton*>(button)) {
                    QVERIFY2(button->isChecked() || wasChecked, qPrintable(name + u": not chosen"_s));
                    QVERIFY2(iface->state().checked == button->isChecked(), qPrintable(name));
                } else if (w && w->objectName() == u"themeButton"_s) {
                    QVERIFY(activate(button)); // back to the theme shown before
                    WAIT_COMPARE(clicked.count(), 2);
                }
            } else if (auto* combo = qobject_cast<QComboBox*>(w.data())) {
                QVERIFY(activate(combo));
                WAIT_VERIFY2(combo->view()->isVisible(), qPrintable(name + u": the list does not open"_s));
                combo->hidePopup();
                WAIT_VERIFY(!combo->view()->isVisible());
            } else if (auto* grid = qobject_cast<NumberGrid*>(w.data())) {
                // Each number's action shows its question, as its click does.
                QAccessibleInterface* gridIface = QAccessible::queryAccessibleInterface(grid);
                QSignalSpy activated(grid, &NumberGrid::numberActivated);
                for (int row = grid->count() - 1; row >= 0; --row) {
                    QAccessibleInterface* cell = nullptr;
                    for (int i = 0; i < gridIface->childCount() && !cell; ++i) {
                        QAccessibleInterface* c = gridIface->child(i);
                        if (c && c->text(QAccessible::Name) == u"Question %1"_s.arg(row + 1))
                            cell = c;
                    }
                    QVERIFY2(cell, qPrintable(name + u": no item for question %1"_s.arg(row + 1)));
                    QCOMPARE(cell->role(), QAccessible::ListItem);
                    QAccessibleActionInterface* actions = cell->actionInterface();
                    QVERIFY2(actions && !actions->actionNames().isEmpty(), qPrintable(name));
                    actions->doAction(actions->actionNames().constFirst());
                    WAIT_COMPARE(activated.count(), grid->count() - row);
                    QCOMPARE(activated.last().constFirst().toInt(), row);
                    QCOMPARE(grid->highlighted(), row);
                    QVERIFY2(cell->text(QAccessible::Description).contains(u"on display"_s), qPrintable(name));
                }
            } else if (qobject_cast<QLineEdit*>(w.data())) {
                window->activateWindow();
                QVERIFY(activate(w));
                WAIT_VERIFY2(w->hasFocus(), qPrintable(name + u": the action does not focus the field"_s));
            }
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The walk's way on: the control's accessibility action, which must do what a click does.
    void leaveBy(QWidget* root, const char* objectName)
    {
        auto* w = root->findChild<QWidget*>(QString::fromLatin1(objectName));
        QVERIFY2(w, objectName);
        QVERIFY2(activate(w), objectName);
    }

private Q_SLOTS:
    void initTestCase()
    {
        PasswordHash::useLowestCostsForTests();
        QAccessible::installUpdateHandler(recordEvent);
        QStandardPaths::setTestModeEnabled(true);
    }

    // What a screen reader hears when the keyboard arrives in a field: the home screen as it
    // appears, Tab and Backtab between its empty fields and into one with text, the return to the
    // home screen, and the quiz's first option.
    void arrivalIsAnnounced()
    {
#ifdef Q_OS_WIN
        QSKIP("the accessibility bus (AT-SPI) is Linux's; Windows' UI Automation has no reader to hear it under Wine");
#endif
        StoreFixture fixture;
        QVERIFY(StoreFixture::flag(fixture.store()->setText(u"admin"_s, PasswordHash::hash(u"pw"_s))));
        fixture.store()->setText(u"subject"_s, u"Science"_s);
        fixture.store()->setText(
            u"ques"_s, QString::fromUtf8(questionsJson({{u"2 + 2?"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"4"_s}})));
        // The bridge turns active once it has reached the accessibility bus, which it looks for
        // asynchronously; without a bus (the offscreen platform) no event is sent at all.
        if (QGuiApplication::platformName() != u"offscreen"_s)
            (void)TestWait::until([] { return QAccessible::isActive(); });
        if (!QAccessible::isActive())
            QSKIP("no accessibility bus: tests/test_accessible_focus.sh runs this with one");
        qsizetype from = g_sentEvents.size();
        MyApp window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        WAIT_COMPARE(QApplication::focusWidget(), child(&window, "nameField"));
        QVERIFY2(announcementProblem(from).isEmpty(), qPrintable(u"home screen shown: "_s + announcementProblem(from)));

        const struct {
            Qt::Key key;
            const char* arrivesIn;
            const char* what;
        } moves[] = {
            {Qt::Key_Tab, "rollNumberField", "Tab into an empty field"},
            {Qt::Key_Backtab, "nameField", "Backtab into an empty field"},
        };
        for (const auto& move : moves) {
            from = g_sentEvents.size();
            QTest::keyClick(QApplication::focusWidget(), move.key);
            QCOMPARE(QApplication::focusWidget(), child(&window, move.arrivesIn));
            QVERIFY2(announcementProblem(from).isEmpty(),
                     qPrintable(QString::fromLatin1(move.what) + u": "_s + announcementProblem(from)));
        }
        QTest::keyClicks(child(&window, "nameField"), u"Ann"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(child(&window, "rollNumberField"), u"1"_s);
        from = g_sentEvents.size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab); // selects "Ann"
        QCOMPARE(QApplication::focusWidget(), child(&window, "nameField"));
        QCOMPARE(child<QLineEdit>(&window, "nameField")->selectedText(), u"Ann"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->role(), QAccessible::EditableText);
        QVERIFY2(announcementProblem(from, true).isEmpty(),
                 qPrintable(u"Backtab into a field with text: "_s + announcementProblem(from, true)));

        // The drop-down with a class chosen: Qt names it by the entry, and its label keeps "Class".
        child<QComboBox>(&window, "classBox")->setCurrentIndex(0);
        QAccessibleInterface* classBox = QAccessible::queryAccessibleInterface(child(&window, "classBox"));
        QStringList labels;
        for (const auto& [label, relation] : classBox->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name);
        QVERIFY2(classBox->text(QAccessible::Name) == u"Class"_s || labels.contains(u"Class"_s),
                 qPrintable(u"the drop-down is \""_s + classBox->text(QAccessible::Name) + u"\", labelled \""_s +
                            labels.join(u", "_s) + u'"'));

        // Into the quiz: its first option, a radio button.
        from = g_sentEvents.size();
        QVERIFY(activate(child(&window, "submitButton")));
        WAIT_VERIFY(child(&window, "questionHeading") && child(&window, "questionHeading")->isVisible());
        WAIT_VERIFY(qobject_cast<QRadioButton*>(QApplication::focusWidget()));
        QAccessibleInterface* option = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        QCOMPARE(option->role(), QAccessible::RadioButton);
        QCOMPARE(option->text(QAccessible::Name), u"3"_s);
        QVERIFY2(announcementProblem(from).isEmpty(), qPrintable(u"quiz shown: "_s + announcementProblem(from)));
        // Orca reads a radio button's label (labelled-by relation) as the name of its group; the
        // group is the question, named by its heading.
        for (const auto& [label, relation] : option->relations(QAccessible::Label))
            QVERIFY2(label->text(QAccessible::Name) != option->text(QAccessible::Name),
                     "the option's label repeats its name as the group's");
        QAccessibleInterface* group = option->parent();
        while (group && group->role() != QAccessible::Grouping)
            group = group->parent();
        QVERIFY2(group, "the options are in no group");
        QCOMPARE(group->text(QAccessible::Name), child<QLabel>(&window, "questionHeading")->text());

        // Back on the home screen, in "Full Name" again.
        from = g_sentEvents.size();
        window.screens()->popToFirst();
        WAIT_COMPARE(QApplication::focusWidget(), child(&window, "nameField"));
        QVERIFY2(announcementProblem(from).isEmpty(), qPrintable(u"home screen again: "_s + announcementProblem(from)));
    }

    // A lab machine's line under the bar while results wait for the school's server (here one that
    // never answers): not in the focus chain, so it is said when it appears, and a reader that
    // reads it is told each new count.
    void labWaitingNotice_isAnnounced()
    {
#ifdef Q_OS_WIN
        QSKIP("the accessibility bus (AT-SPI) is Linux's; Windows' UI Automation has no reader to hear it under Wine");
#endif
#if !TALLYFERN_LAB_BUILT
        QSKIP("a machine of its own: this build has no lab (TALLYFERN_LAB=OFF)");
#else
        StoreFixture fixture;
        fixture.store()->setText(u"subject"_s, u"Science"_s);
        if (QGuiApplication::platformName() != u"offscreen"_s)
            (void)TestWait::until([] { return QAccessible::isActive(); });
        if (!QAccessible::isActive())
            QSKIP("no accessibility bus: tests/test_accessible_focus.sh runs this with one");
        QTemporaryDir nowhere;
        QString error;
        const std::unique_ptr<LabSession> lab = LabSession::start(
            {u"host=%1 port=1 dbname=tallyfern"_s.arg(nowhere.path()), u"teacher"_s}, fixture.store(), &error);
        QVERIFY2(lab, qPrintable(error));
        Services::install(servicesOf(lab.get()));
        const auto noLab = qScopeGuard([] { Services::install({}); });
        MyApp window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* notice = child<QLabel>(&window, "waitingNotice");
        QVERIFY(notice && !notice->isVisible());
        QCOMPARE(spokenCount(announcementEvent, notice), 0);

        QVERIFY(startTest());
        WAIT_VERIFY(notice->isVisible());
        QCOMPARE(spokenCount(announcementEvent, notice), 1);
        QAccessibleInterface* line = QAccessible::queryAccessibleInterface(notice);
        QCOMPARE(line->text(QAccessible::Name), u"1 result waits to be sent to the school's server"_s);

        const qsizetype nameChanges = spokenCount(QAccessible::NameChanged, notice);
        QVERIFY(startTest());
        WAIT_COMPARE(line->text(QAccessible::Name), u"2 results wait to be sent to the school's server"_s);
        QVERIFY(spokenCount(QAccessible::NameChanged, notice) > nameChanges);
        QCOMPARE(spokenCount(announcementEvent, notice), 1); // not said again at every count

        // Back on the home screen from another, the line is said again.
        window.screens()->push(new QWidget);
        window.screens()->popToFirst();
        WAIT_COMPARE(spokenCount(announcementEvent, notice), 2);
#endif
    }

    // At the usual size, and on a 1366 × 768 laptop screen scaled to 150 % (a logical 910 × 512):
    // there every screen scrolls to the control that has the focus.
    void everyScreenAndDialog_isNamedAndReachable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280 x 800") << QSize(1280, 800);
        QTest::newRow("910 x 512") << QSize(910, 512);
    }

    void everyScreenAndDialog_isNamedAndReachable()
    {
        QFETCH(QSize, size);
        m_windowSize = size;
        StoreFixture fixture;
        fixture.store()->setText(u"subject"_s, u"Science"_s);
        fixture.store()->setText(u"ques"_s,
                                 QString::fromUtf8(questionsJson(
                                     {{u"2 + 2?"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"4"_s},
                                      {u"Red planet?"_s, u"Mars"_s, u"Venus"_s, u"Earth"_s, u"Moon"_s, u"Mars"_s}})));
        fixture.store()->setList(u"studentList"_s, {u"1-ann-5th-Science"_s});
        fixture.store()->setText(u"1-ann-5th-Science"_s, u"1 / 2"_s);

        MyApp window;
        // The file and print dialogs that Upload, Export, Print, Back Up and Restore open are
        // cancelled at once: the walk checks that their buttons act, not the system's dialogs.
        ScriptedChooser* chooser = ScriptedChooser::installOn(&window);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The first start: create the administrator password.
        QDialog* createPassword = nullptr;
        WAIT_VERIFY((createPassword = openDialog("createPasswordDialog")));
        focusIn(createPassword, child(createPassword, "passwordField"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(createPassword, "Create Admin Password");
        if (QTest::currentTestFailed())
            return;
        checkDefaultActions(createPassword, "Create Admin Password", {u"cancelButton"_s, u"saveButton"_s});
        if (QTest::currentTestFailed())
            return;
        QTest::keyClicks(child<QLineEdit>(createPassword, "passwordField"), u"password"_s);
        QTest::keyClicks(child<QLineEdit>(createPassword, "confirmField"), u"password"_s);
        leaveBy(createPassword, "saveButton");
        WAIT_VERIFY(!openDialog("createPasswordDialog"));

        // The home screen and its form; with the dialog gone the keyboard starts in "Full Name".
        WAIT_COMPARE(window.focusWidget(), child(&window, "nameField"));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        WAIT_COMPARE(QApplication::focusWidget(), child(&window, "nameField"));
        checkWindow(&window, "home screen");
        if (QTest::currentTestFailed())
            return;
        checkDefaultActions(&window, "home screen", {u"settingsButton"_s});
        if (QTest::currentTestFailed())
            return;
        QTest::keyClicks(child(&window, "nameField"), u"Ann"_s);
        QTest::keyClicks(child(&window, "rollNumberField"), u"1"_s);
        child<QComboBox>(&window, "classBox")->setCurrentIndex(0);
        leaveBy(&window, "submitButton");

        // The quiz, and its result dialog.
        WAIT_VERIFY(child(&window, "quizPage") && child(&window, "questionHeading") &&
                    child(&window, "questionHeading")->isVisible());
        focusIn(&window, child(&window, "mainButton"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(&window, "quiz screen");
        if (QTest::currentTestFailed())
            return;
        checkDefaultActions(&window, "quiz screen", {u"mainButton"_s});
        if (QTest::currentTestFailed())
            return;
        // The number actions left the first question on display; its options' actions chose one.
        leaveBy(&window, "mainButton");
        WAIT_VERIFY(child(&window, "previousButton")->isVisible());
        checkDefaultActions(&window, "quiz screen, last question", {u"mainButton"_s});
        if (QTest::currentTestFailed())
            return;
        // Previous's action went back to the first question; on to the last, and submit.
        WAIT_COMPARE(child<QuizPage>(&window, "quizPage")->currentIndex(), 0);
        leaveBy(&window, "mainButton");
        WAIT_COMPARE(child<QAbstractButton>(&window, "mainButton")->text(), u"Submit"_s);
        leaveBy(&window, "mainButton");
        QDialog* result = nullptr;
        WAIT_VERIFY((result = openDialog("resultDialog")));
        focusIn(result, child(result, "closeButton"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(result, "result dialog");
        if (QTest::currentTestFailed())
            return;
        leaveBy(result, "closeButton");
        WAIT_COMPARE(window.screens()->screenCount(), 1);

        // The admin area: its prompt, then each page of the frame.
        leaveBy(&window, "settingsButton");
        QDialog* prompt = nullptr;
        WAIT_VERIFY((prompt = openDialog("passwordDialog")));
        focusIn(prompt, child(prompt, "passwordField"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(prompt, "password prompt");
        if (QTest::currentTestFailed())
            return;
        checkDefaultActions(prompt, "password prompt", {u"cancelButton"_s, u"submitButton"_s});
        if (QTest::currentTestFailed())
            return;
        QTest::keyClicks(child<QLineEdit>(prompt, "passwordField"), u"password"_s);
        leaveBy(prompt, "submitButton");
        WAIT_VERIFY(!openDialog("passwordDialog")); // Argon2id under the sanitizers
        WAIT_VERIFY(child(&window, "adminHome"));
        // The figures come once the password is given; the walk covers them too.
        WAIT_VERIFY(child(&window, "dashboardFigures") && child(&window, "dashboardFigures")->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        focusIn(&window, child(&window, "menuButton"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(&window, "admin frame, Home");
        if (QTest::currentTestFailed())
            return;
        checkDefaultActions(&window, "admin frame, Home",
                            {u"logoutButton"_s, u"questionsDestination"_s, u"resultsDestination"_s});
        if (QTest::currentTestFailed())
            return;

        // A destination's action selects it, as its click does.
        leaveBy(&window, "questionsDestination");
        WAIT_VERIFY(child(&window, "adminQuestions") && child(&window, "adminQuestions")->isVisible());
        QVERIFY(QAccessible::queryAccessibleInterface(child(&window, "questionsDestination"))->state().selected);
        focusIn(&window, child(&window, "menuButton"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(&window, "admin frame, Questions");
        if (QTest::currentTestFailed())
            return;
        checkDefaultActions(&window, "admin frame, Questions",
                            {u"logoutButton"_s, u"homeDestination"_s, u"resultsDestination"_s, u"importButton"_s});
        if (QTest::currentTestFailed())
            return;

        leaveBy(&window, "importButton");
        QDialog* import = nullptr;
        WAIT_VERIFY((import = openDialog("importDialog")));
        focusIn(import, child(import, "uploadButton"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(import, "import dialog");
        if (QTest::currentTestFailed())
            return;
        checkDefaultActions(import, "import dialog", {});
        if (QTest::currentTestFailed())
            return;
        import->done(QDialog::Rejected); // the scrim click is tested with the page
        WAIT_VERIFY(!openDialog("importDialog"));

        leaveBy(&window, "resultsDestination");
        WAIT_VERIFY(child(&window, "adminResults") && child(&window, "adminResults")->isVisible());
        focusIn(&window, child(&window, "menuButton"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(&window, "admin frame, Results");
        if (QTest::currentTestFailed())
            return;
        checkDefaultActions(&window, "admin frame, Results",
                            {u"logoutButton"_s, u"homeDestination"_s, u"questionsDestination"_s});
        if (QTest::currentTestFailed())
            return;
        leaveBy(&window, "logoutButton");
        WAIT_COMPARE(window.screens()->screenCount(), 1);
        // The actions of Back Up, Restore, Upload, Export and Print asked the chooser, not a real dialog.
        QVERIFY2(chooser->asked.size() >= 3, qPrintable(QString::number(chooser->asked.size())));
    }

    // While a dialog is open, no control behind it takes an accessibility action, an edit, a new
    // value, the focus or a choice of an item, and no control of a screen under the top does: a
    // click could reach none of them. Once the dialog has closed or the screen is on top again,
    // the same change acts.
    void unreachableControls_takeNoAction_data()
    {
        QTest::addColumn<Cover>("cover");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<Change>("change");
        QTest::newRow("password prompt, the home screen's theme")
            << Cover::PasswordPrompt << u"themeButton"_s << Change::Press;
        QTest::newRow("Change Password, Logout") << Cover::ChangePassword << u"logoutButton"_s << Change::Press;
        QTest::newRow("Change Password, a page tab")
            << Cover::ChangePassword << u"resultsDestination"_s << Change::Press;
        QTest::newRow("Change Password, Back Up") << Cover::ChangePassword << u"backUpButton"_s << Change::Press;
        QTest::newRow("Change Password, the subject drop-down")
            << Cover::ChangePassword << u"subjectBox"_s << Change::Press;
        QTest::newRow("restore confirmation, a page tab")
            << Cover::RestoreConfirmation << u"questionsDestination"_s << Change::Press;
        QTest::newRow("Back Up's file dialog, Logout") << Cover::BackUpFileDialog << u"logoutButton"_s << Change::Press;
        QTest::newRow("Back Up's file dialog, Back Up")
            << Cover::BackUpFileDialog << u"backUpButton"_s << Change::Press;
        QTest::newRow("print dialog, a page tab") << Cover::PrintDialog << u"homeDestination"_s << Change::Press;
        QTest::newRow("import dialog, a page tab") << Cover::ImportDialog << u"resultsDestination"_s << Change::Press;
        QTest::newRow("import dialog, Import") << Cover::ImportDialog << u"importButton"_s << Change::Press;
        QTest::newRow("the import's file dialog, Upload")
            << Cover::ImportFileDialog << u"uploadButton"_s << Change::Press;
        QTest::newRow("result dialog, Submit") << Cover::ResultDialog << u"mainButton"_s << Change::Press;
        QTest::newRow("home under the admin area, Settings")
            << Cover::HomeUnderAdmin << u"settingsButton"_s << Change::Press;
        QTest::newRow("home under the admin area, Submit")
            << Cover::HomeUnderAdmin << u"submitButton"_s << Change::Press;
        QTest::newRow("home under the quiz, Submit") << Cover::HomeUnderQuiz << u"submitButton"_s << Change::Press;
        QTest::newRow("home under the quiz, Settings") << Cover::HomeUnderQuiz << u"settingsButton"_s << Change::Press;
        QTest::newRow("home under the quiz, the class drop-down")
            << Cover::HomeUnderQuiz << u"classBox"_s << Change::Press;
        QTest::newRow("first-run password, typing the name")
            << Cover::FirstRunPassword << u"nameField"_s << Change::InsertText;
        QTest::newRow("first-run password, the roll number's caret")
            << Cover::FirstRunPassword << u"rollNumberField"_s << Change::MoveCaret;
        QTest::newRow("password prompt, typing the name")
            << Cover::PasswordPrompt << u"nameField"_s << Change::InsertText;
        QTest::newRow("password prompt, deleting from the name")
            << Cover::PasswordPrompt << u"nameField"_s << Change::DeleteText;
        QTest::newRow("password prompt, the name's value")
            << Cover::PasswordPrompt << u"nameField"_s << Change::SetValue;
        QTest::newRow("password prompt, selecting the name")
            << Cover::PasswordPrompt << u"nameField"_s << Change::SelectText;
        QTest::newRow("password prompt, focusing the roll number")
            << Cover::PasswordPrompt << u"rollNumberField"_s << Change::SetFocus;
        QTest::newRow("the import's file dialog, the subject")
            << Cover::ImportFileDialog << u"subjectField"_s << Change::ReplaceText;
        QTest::newRow("result dialog, a question's number")
            << Cover::ResultDialog << u"numberGrid"_s << Change::ChooseItem;
        QTest::newRow("Change Password, a row of the Dashboard's table")
            << Cover::ChangePassword << u"groupTable"_s << Change::ChooseItem;
        QTest::newRow("restore confirmation, a row of the item analysis")
            << Cover::RestoreConfirmation << u"itemTable"_s << Change::ChooseItem;
        QTest::newRow("review, typing a search") << Cover::ReviewDialog << u"searchField"_s << Change::InsertText;
        QTest::newRow("review, focusing the search") << Cover::ReviewDialog << u"searchField"_s << Change::SetFocus;
        QTest::newRow("print dialog, the search's value") << Cover::PrintDialog << u"searchField"_s << Change::SetValue;
        QTest::newRow("home under the admin area, typing the roll number")
            << Cover::HomeUnderAdmin << u"rollNumberField"_s << Change::InsertText;
        QTest::newRow("home under the quiz, replacing the name")
            << Cover::HomeUnderQuiz << u"nameField"_s << Change::ReplaceText;
    }

    void unreachableControls_takeNoAction()
    {
        QFETCH(Cover, cover);
        QFETCH(QString, pressed);
        QFETCH(Change, change);
        StoreFixture fixture;
        if (cover != Cover::FirstRunPassword)
            QVERIFY(UiTest::storeAdminPassword(fixture.store(), u"password"_s));
        fixture.store()->setText(u"subject"_s, u"Science"_s);
        fixture.store()->setText(
            u"ques"_s, QString::fromUtf8(questionsJson({{u"2 + 2?"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"4"_s}})));
        if (cover == Cover::ReviewDialog || change == Change::ChooseItem) {
            // An attempt with its answers, which the results page opens for review and the
            // Dashboard's tables count.
            const AttemptRecord attempt = AttemptLog::begin(u"1"_s, u"ann"_s, u"Ann"_s, u"5th"_s, u"Science"_s);
            QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
            QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, {1}, 1)).record);
        } else {
            fixture.store()->setList(u"studentList"_s, {u"1-ann-5th-Science"_s});
            fixture.store()->setText(u"1-ann-5th-Science"_s, u"1 / 1"_s);
        }
        QTemporaryDir files;
        const QString backUp = files.filePath(u"back-up.db"_s);
        if (cover == Cover::RestoreConfirmation) {
            QString error;
            auto other = PreferenceStore::open(backUp, &error);
            QVERIFY2(other, qPrintable(error));
            QVERIFY(StoreFixture::flag(other->setText(u"subject"_s, u"History"_s)));
        }

        MyApp window;
        ScriptedChooser* chooser = ScriptedChooser::installOn(&window);
        chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) {
            return cover == Cover::RestoreConfirmation ? backUp : QString();
        };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPointer<QWidget> home = window.screens()->first();
        const auto control = [&] { return window.findChild<QWidget*>(pressed); };
        // Every change behind the cover is refused; the control offers no action there either
        // (but Qt's drop-down, which offers its action whatever the widget says, and a list).
        int refusedPresses = 0;
        const auto pressRefused = [&] {
            QWidget* pressedControl = control();
            QVERIFY2(pressedControl, qPrintable(pressed));
            // The window's focus widget, which setFocus() sets at once even in a window not active yet.
            const bool hadFocus = pressedControl->window()->focusWidget() == pressedControl;
            QVERIFY2(!changeActs(change, pressedControl), "the change acted");
            QVERIFY2(hadFocus || pressedControl->window()->focusWidget() != pressedControl,
                     "the refused change moved the focus behind the cover");
            if (offersActionsOnlyWhenReachable(pressedControl))
                QVERIFY2(!offersAnAction(pressedControl), "the control offers an action");
            // Nor does anything else behind a dialog take a change (a screen beneath another is
            // walked with the window, which holds the top one too).
            if (cover != Cover::HomeUnderAdmin && cover != Cover::HomeUnderQuiz) {
                QList<QWidget*> covered{&window};
                if (pressedControl->window() != &window)
                    covered << pressedControl->window();
                for (QWidget* coveredWindow : std::as_const(covered)) {
                    const QStringList behind = workableBehind(coveredWindow);
                    QVERIFY2(behind.isEmpty(), qPrintable(u"behind the dialog\n  "_s + behind.join(u"\n  "_s)));
                }
            }
            ++refusedPresses;
        };

        const auto openAdmin = [&](bool login) {
            QVERIFY(activate(child(&window, "settingsButton")));
            QDialog* prompt = nullptr;
            WAIT_VERIFY((prompt = openDialog("passwordDialog")));
            if (!login)
                return;
            QTest::keyClicks(child<QLineEdit>(prompt, "passwordField"), u"password"_s);
            QVERIFY(activate(child(prompt, "submitButton")));
            WAIT_VERIFY(!openDialog("passwordDialog")); // Argon2id under the sanitizers
            WAIT_VERIFY(child(&window, "dashboardFigures") && child(&window, "dashboardFigures")->isVisible());
        };
        const auto openQuiz = [&] {
            QTest::keyClicks(child(&window, "nameField"), u"Ann"_s);
            QTest::keyClicks(child(&window, "rollNumberField"), u"1"_s);
            child<QComboBox>(&window, "classBox")->setCurrentIndex(0);
            QVERIFY(activate(child(&window, "submitButton")));
            WAIT_VERIFY(child(&window, "quizPage") && child(&window, "mainButton")->isVisible());
        };
        const auto toPage = [&](const char* destination, const char* page) {
            QVERIFY(activate(child(&window, destination)));
            WAIT_VERIFY(child(&window, page) && child(&window, page)->isVisible());
        };
        // A dialog of the program: open it, press behind it, close it by its own button.
        const auto behindDialog = [&](const char* opener, const char* dialogName, const char* closer) {
            QVERIFY(activate(child(&window, opener)));
            QDialog* dialog = nullptr;
            WAIT_VERIFY((dialog = openDialog(dialogName)));
            pressRefused();
            if (QTest::currentTestFailed())
                return;
            if (closer)
                QVERIFY(activate(child(dialog, closer)));
            else
                static_cast<ScreenDialog*>(dialog)->closeByButton();
            WAIT_VERIFY(!openDialog(dialogName));
        };

        switch (cover) {
        case Cover::FirstRunPassword: {
            QDialog* create = nullptr;
            WAIT_VERIFY((create = openDialog("createPasswordDialog")));
            pressRefused();
            if (QTest::currentTestFailed())
                return;
            QTest::keyClicks(child<QLineEdit>(create, "passwordField"), u"password"_s);
            QTest::keyClicks(child<QLineEdit>(create, "confirmField"), u"password"_s);
            QVERIFY(activate(child(create, "saveButton")));
            WAIT_VERIFY(!openDialog("createPasswordDialog")); // Argon2id under the sanitizers
            break;
        }
        case Cover::PasswordPrompt:
            openAdmin(false);
            if (QTest::currentTestFailed())
                return;
            pressRefused();
            QVERIFY(activate(child(openDialog("passwordDialog"), "cancelButton")));
            WAIT_COMPARE(window.screens()->screenCount(), 1);
            break;
        case Cover::ChangePassword:
            openAdmin(true);
            behindDialog("changePasswordButton", "changePasswordDialog", "cancelButton");
            break;
        case Cover::RestoreConfirmation:
            openAdmin(true);
            behindDialog("restoreButton", "restoreConfirmDialog", "cancelButton");
            break;
        case Cover::BackUpFileDialog:
            openAdmin(true);
            chooser->whileOpen = pressRefused;
            QVERIFY(activate(child(&window, "backUpButton")));
            WAIT_COMPARE(chooser->asked.size(), 1);
            break;
        case Cover::PrintDialog:
            openAdmin(true);
            toPage("resultsDestination", "adminResults");
            chooser->whileOpen = pressRefused;
            QVERIFY(activate(child(&window, "printButton")));
            WAIT_COMPARE(chooser->asked.size(), 1);
            break;
        case Cover::ImportDialog:
            openAdmin(true);
            toPage("questionsDestination", "adminQuestions");
            behindDialog("importButton", "importDialog", nullptr);
            break;
        case Cover::ImportFileDialog: {
            openAdmin(true);
            toPage("questionsDestination", "adminQuestions");
            QVERIFY(activate(child(&window, "importButton")));
            QDialog* import = nullptr;
            WAIT_VERIFY((import = openDialog("importDialog")));
            child<QLineEdit>(import, "subjectField")->setText(u"Physics"_s);
            chooser->whileOpen = pressRefused;
            QVERIFY(activate(child(import, "uploadButton")));
            WAIT_COMPARE(chooser->asked.size(), 1);
            chooser->whileOpen = nullptr;
            break;
        }
        case Cover::ResultDialog:
            openQuiz(); // one question: its main button is Submit
            behindDialog("mainButton", "resultDialog", nullptr);
            break;
        case Cover::ReviewDialog: {
            openAdmin(true);
            toPage("resultsDestination", "adminResults");
            auto* list = window.findChild<ResultListView*>();
            QVERIFY(list);
            const auto first = [list] { return list->visualRect(list->model()->index(0, 0)); };
            WAIT_VERIFY(first().height() > 0); // the entries load in the background
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first().center());
            QDialog* review = nullptr;
            WAIT_VERIFY((review = openDialog("reviewDialog")));
            pressRefused();
            if (QTest::currentTestFailed())
                return;
            QVERIFY(activate(child(review, "closeButton")));
            WAIT_VERIFY(!openDialog("reviewDialog"));
            break;
        }
        case Cover::HomeUnderAdmin:
            openAdmin(true);
            if (QTest::currentTestFailed())
                return;
            pressRefused();
            QVERIFY(activate(child(&window, "logoutButton")));
            WAIT_COMPARE(window.screens()->screenCount(), 1);
            break;
        case Cover::HomeUnderQuiz:
            openQuiz();
            if (QTest::currentTestFailed())
                return;
            pressRefused();
            window.screens()->popToFirst();
            break;
        }
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(refusedPresses, 1);
        // The home screen stayed where it was: nothing opened a second screen over it, nor a quiz.
        QVERIFY(home);
        // Uncovered, the same change acts.
        QWidget* uncovered = control();
        QVERIFY(uncovered);
        if (offersActionsOnlyWhenReachable(uncovered))
            QVERIFY2(offersAnAction(uncovered), "uncovered, the control still offers no action");
        QVERIFY2(changeActs(change, uncovered), "uncovered, the change does not act");
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
