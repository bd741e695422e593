// SPDX-License-Identifier: GPL-3.0-or-later
// The reusable widgets: the screen stack, dialogs over screens, the transient message, form fields,
// the app bar and the spinner, driven with real key and mouse events.
#include "Wait.h"
#include "access/PasswordHash.h"
#include "ui/AppBar.h"
#include "ui/FormField.h"
#include "ui/PicturePair.h"
#include "ui/ProgressSpinner.h"
#include "ui/ScreenDialog.h"
#include "ui/ScreenStack.h"
#include "ui/Snackbar.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A screen with a line edit and a button, counting presses of the button.
class TestScreen final : public QWidget {
public:
    explicit TestScreen(const QString& name)
    {
        setObjectName(name);
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName(name + u"Edit"_s);
        button = new QPushButton(u"Press"_s, this);
        QObject::connect(button, &QPushButton::clicked, this, [this] { ++presses; });
        layout->addWidget(edit);
        layout->addWidget(button);
        layout->addStretch(1);
    }
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    int presses = 0;
};

struct Window {
    Window()
    {
        window.resize(800, 600);
        stack = new ScreenStack;
        window.setCentralWidget(stack);
        home = new TestScreen(u"home"_s);
        stack->push(home);
        window.show();
        // Wait for activation too: a dialog shown before it would lose the activation to it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QMainWindow window;
    ScreenStack* stack = nullptr;
    TestScreen* home = nullptr;
};

// A modal dialog over `screen` with one field and an OK button that closes it.
ScreenDialog* openDialog(QWidget* screen, ScreenDialog::Kind kind = ScreenDialog::Kind::Modal)
{
    auto* dialog = new ScreenDialog(screen, u"A Dialog"_s, kind);
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(u"dialogEdit"_s);
    dialog->content()->addWidget(edit);
    QPushButton* ok = dialog->addButton(u"OK"_s, u"okButton"_s);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->closeByButton(QDialog::Accepted); });
    dialog->show();
    return dialog;
}

QPoint centreIn(QWidget* widget, QWidget* window)
{
    return widget->mapTo(window, widget->rect().center());
}

} // namespace

class TestWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PasswordHash::useLowestCostsForTests();
        Theme::apply(false);
    }

    void stack_pushPopAndOwnership();
    void stack_popToFirstClosesDialogsAbove();
    void stack_ofFindsTheStackFromInsideAndFromDialogs();

    void dialog_onlyItsButtonsCloseIt();
    void dialog_nothingBeneathTakesClicksOrKeys();
    void dialog_focusStaysInside();
    void dialog_scrollBarBeneathTakesNoValue();
    void lineEdit_passwordReadsMaskedOverTheBus();
    void dialog_scrimClickClosesTheNonModalKind();
    void dialog_titleAndNoCloseButton();

    void snackbar_showsAtTheBottomAndGoesAway();
    void snackbar_newMessageReplacesTheOld();
    void snackbar_showsOutsideTextAsText();
    void snackbar_wrapsOnlyWhatDoesNotFit_data();
    void snackbar_wrapsOnlyWhatDoesNotFit();

    void formField_checkRunsOnlyOnDemand();
    void formField_labelHintPasswordAndEnter();

    void appBar_titleCentredAndButtonsNamed();
    void spinner_isNamedLoading();

    void picturePair_shrinksTogetherWithCaptionOnThePictures_data();
    void picturePair_shrinksTogetherWithCaptionOnThePictures();
};

void TestWidgets::stack_pushPopAndOwnership()
{
    Window w;
    QPointer<TestScreen> second = new TestScreen(u"second"_s);
    QPointer<QLineEdit> inside = second->edit;
    w.stack->push(second);
    QCOMPARE(w.stack->count(), 2);
    QCOMPARE(w.stack->top(), second.data());
    QCOMPARE(w.stack->currentWidget(), second.data());
    QVERIFY(second->isVisible());
    QVERIFY(!w.home->isVisible());
    // Focus moved into the new screen, not left on the one beneath.
    WAIT_VERIFY(second->isAncestorOf(QApplication::focusWidget()));

    w.stack->pop();
    QCOMPARE(w.stack->count(), 1);
    QCOMPARE(w.stack->top(), w.home);
    QVERIFY(w.home->isVisible());
    WAIT_VERIFY(second.isNull());
    QVERIFY(inside.isNull());

    // The first screen is never popped.
    w.stack->pop();
    w.stack->popToFirst();
    QCOMPARE(w.stack->count(), 1);
    QCOMPARE(w.stack->first(), w.home);
}

void TestWidgets::stack_popToFirstClosesDialogsAbove()
{
    Window w;
    QPointer<TestScreen> a = new TestScreen(u"a"_s);
    QPointer<TestScreen> b = new TestScreen(u"b"_s);
    w.stack->push(a);
    QPointer<ScreenDialog> dialogOnA = openDialog(a);
    w.stack->push(b);
    QPointer<ScreenDialog> dialogOnB = openDialog(b);
    WAIT_VERIFY(dialogOnB->isVisible());
    QCOMPARE(w.stack->count(), 3);

    w.stack->popToFirst();
    QCOMPARE(w.stack->count(), 1);
    QCOMPARE(w.stack->top(), w.home);
    // Hidden at once, deleted with their screens.
    QVERIFY(!dialogOnB || !dialogOnB->isVisible());
    QVERIFY(!dialogOnA || !dialogOnA->isVisible());
    WAIT_VERIFY(a.isNull() && b.isNull() && dialogOnA.isNull() && dialogOnB.isNull());
    // The first screen takes input again.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, centreIn(w.home->button, &w.window));
    QCOMPARE(w.home->presses, 1);
}

void TestWidgets::stack_ofFindsTheStackFromInsideAndFromDialogs()
{
    Window w;
    QCOMPARE(ScreenStack::of(w.home->edit), w.stack);
    QCOMPARE(ScreenStack::of(w.stack), w.stack);
    ScreenDialog* dialog = openDialog(w.home);
    QCOMPARE(ScreenStack::of(dialog->findChild<QLineEdit*>(u"dialogEdit"_s)), w.stack);
    QLineEdit outside;
    QCOMPARE(ScreenStack::of(&outside), nullptr);
    dialog->closeByButton();
}

void TestWidgets::dialog_onlyItsButtonsCloseIt()
{
    Window w;
    QPointer<ScreenDialog> dialog = openDialog(w.home);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QSignalSpy finished(dialog.data(), &QDialog::finished);

    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    QTest::keyClick(dialog->findChild<QLineEdit*>(u"dialogEdit"_s), Qt::Key_Escape);
    dialog->reject();
    QVERIFY(!dialog->close()); // what Alt+F4 and the window manager's close button do
    QTest::keyClick(dialog->windowHandle(), Qt::Key_F4, Qt::AltModifier);
    QVERIFY(dialog->isVisible());
    QCOMPARE(finished.count(), 0);

    QTest::mouseClick(dialog->findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    WAIT_VERIFY(dialog.isNull()); // deletes itself once closed
}

void TestWidgets::dialog_nothingBeneathTakesClicksOrKeys()
{
    Window w;
    QPointer<ScreenDialog> dialog = openDialog(w.home);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(dialog->scrim()->isVisible());
    QCOMPARE(dialog->scrim()->geometry(), w.home->rect());

    // Through the window system, as a user's click arrives: the modal dialog blocks the window.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, centreIn(w.home->button, &w.window));
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    w.home->edit->setFocus();
    for (char c : {'t', 'y', 'p', 'e'})
        QTest::keyClick(w.window.windowHandle(), c);
    QCOMPARE(w.home->presses, 0);
    QVERIFY(w.home->edit->text().isEmpty());
    QVERIFY(dialog->isVisible());

    dialog->closeByButton();
    QVERIFY(!dialog || !dialog->isVisible());
    WAIT_VERIFY(dialog.isNull());
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, centreIn(w.home->button, &w.window));
    QCOMPARE(w.home->presses, 1);
}

void TestWidgets::dialog_focusStaysInside()
{
    Window w;
    ScreenDialog* dialog = openDialog(w.home);
    WAIT_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog));
    auto* edit = dialog->findChild<QLineEdit*>(u"dialogEdit"_s);
    edit->setFocus();
    QCOMPARE(QApplication::focusWidget(), edit);
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, i % 2 ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->window(), static_cast<QWidget*>(dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->window(), static_cast<QWidget*>(dialog));
    }
    dialog->closeByButton();
}

// A scroll bar's value over the accessibility bus moves it only where a click could: not behind a
// dialog.
void TestWidgets::dialog_scrollBarBeneathTakesNoValue()
{
    Window w;
    auto* area = new QScrollArea(w.home);
    auto* tall = new QWidget;
    tall->setMinimumHeight(3000);
    area->setWidget(tall);
    w.home->layout()->addWidget(area);
    QScrollBar* bar = area->verticalScrollBar();
    WAIT_VERIFY(bar->isVisible() && bar->maximum() > 0);
    QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(bar)->valueInterface();
    QVERIFY(value);

    ScreenDialog* dialog = openDialog(w.home);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    value->setCurrentValue(bar->maximum());
    QCOMPARE(bar->value(), 0);
    dialog->closeByButton();

    value->setCurrentValue(bar->maximum());
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(value->currentValue().toInt(), bar->maximum());
}

// What a screen reader reads of a password field is its masked text, never what was typed; the
// caret and the selection are the field's.
void TestWidgets::lineEdit_passwordReadsMaskedOverTheBus()
{
    Window w;
    QLineEdit* edit = w.home->edit;
    edit->setEchoMode(QLineEdit::Password);
    QTest::keyClicks(edit, u"secret"_s);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().passwordEdit);
    QAccessibleTextInterface* text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 6);
    QVERIFY(!text->text(0, 6).contains(u"secret"_s));
    QVERIFY(!iface->text(QAccessible::Value).contains(u"secret"_s));
    int start = -1;
    int end = -1;
    QVERIFY(!text->textAtOffset(2, QAccessible::WordBoundary, &start, &end).contains(u"secret"_s));

    edit->setSelection(1, 3);
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 4);
    QCOMPARE(text->cursorPosition(), edit->cursorPosition());
}

void TestWidgets::dialog_scrimClickClosesTheNonModalKind()
{
    Window w;
    QPointer<ScreenDialog> dialog = openDialog(w.home, ScreenDialog::Kind::ClosesOnScrimClick);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(!dialog->isModal());
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    QSignalSpy scrim(dialog.data(), &ScreenDialog::scrimClicked);

    // Escape still does nothing; a click on the window beneath lands on the scrim and closes it,
    // without reaching the button under it.
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, centreIn(w.home->button, &w.window));
    QCOMPARE(scrim.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    QCOMPARE(w.home->presses, 0);
    WAIT_VERIFY(dialog.isNull());
}

void TestWidgets::dialog_titleAndNoCloseButton()
{
    Window w;
    ScreenDialog* dialog = openDialog(w.home);
    QCOMPARE(dialog->windowTitle(), u"A Dialog"_s);
    QCOMPARE(dialog->findChild<QLabel*>(u"dialogTitle"_s)->text(), u"A Dialog"_s);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowSystemMenuHint));
    QCOMPARE(dialog->parentWidget(), w.home);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    // Centred over the window.
    WAIT_VERIFY(dialog->isVisible());
    QVERIFY(qAbs(dialog->geometry().center().x() - w.window.geometry().center().x()) <= 2);
    QVERIFY(qAbs(dialog->geometry().center().y() - w.window.geometry().center().y()) <= 2);
    dialog->closeByButton();
}

void TestWidgets::snackbar_showsAtTheBottomAndGoesAway()
{
    Window w;
    QPointer<Snackbar> bar = Snackbar::show(w.home->edit, u"Feature Not Implemented Yet"_s, TextStyle::HeadlineSmall);
    QVERIFY(bar);
    QCOMPARE(bar->text(), u"Feature Not Implemented Yet"_s);
    QCOMPARE(bar->parentWidget(), &w.window);
    QCOMPARE(Snackbar::current(w.home), bar.data());
    QVERIFY(bar->isVisible());
    const QRect g = bar->geometry();
    QVERIFY(g.bottom() < w.window.height() && g.bottom() > w.window.height() - 60);
    QVERIFY(qAbs(g.center().x() - w.window.width() / 2) <= 1);
    // It goes away by itself after its four seconds.
    WAIT_VERIFY(bar.isNull());
}

void TestWidgets::snackbar_newMessageReplacesTheOld()
{
    Window w;
    QPointer<Snackbar> first = Snackbar::show(w.home, u"one"_s);
    QPointer<Snackbar> second = Snackbar::show(w.home, u"two"_s);
    QVERIFY(!first || !first->isVisible());
    QCOMPARE(Snackbar::current(w.home), second.data());
    WAIT_VERIFY(first.isNull());
    QVERIFY(second);
}

// A file name is shown as it is written, never read as markup (which would draw "BIG" bold and red).
void TestWidgets::snackbar_showsOutsideTextAsText()
{
    const QString text = u"<b>BIG<\\b>.csv"_s;
    QVERIFY(Qt::mightBeRichText(text)); // what a label of automatic format would render
    Window w;
    QPointer<Snackbar> bar = Snackbar::show(w.home, text);
    auto* label = bar->findChild<QLabel*>(u"snackbarText"_s);
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(bar->text(), text);
}

void TestWidgets::snackbar_wrapsOnlyWhatDoesNotFit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("oneLine");

    QTest::newRow("headline message") << u"Feature Not Implemented Yet"_s << int(TextStyle::HeadlineSmall) << true;
    QTest::newRow("short message") << u"Saved"_s << int(TextStyle::BodyMedium) << true;
    QTest::newRow("export path") << u"Exported 12 entries to /home/teacher/Documents/tallyfern-results.csv"_s
                                 << int(TextStyle::BodyMedium) << true;
    QTest::newRow("longer than the widest bar")
        << QString(u"Export failed: no room left "_s).repeated(6) << int(TextStyle::BodyMedium) << false;
}

// The bar is as wide as its text on one line (between its narrowest and its widest), so only a
// text wider than the widest bar wraps.
void TestWidgets::snackbar_wrapsOnlyWhatDoesNotFit()
{
    QFETCH(QString, text);
    QFETCH(int, style);
    QFETCH(bool, oneLine);
    Window w;
    QPointer<Snackbar> bar = Snackbar::show(w.home, text, TextStyle(style));
    QVERIFY(bar);
    auto* label = bar->findChild<QLabel*>(u"snackbarText"_s);
    QVERIFY(label);
    const QFontMetrics metrics(label->font());
    const QString where = u"bar %1x%2, label %3x%4, text %5"_s.arg(bar->width())
                              .arg(bar->height())
                              .arg(label->width())
                              .arg(label->height())
                              .arg(metrics.horizontalAdvance(text));
    QVERIFY2(bar->width() >= 344 && bar->width() <= 640, qPrintable(where));
    // Everything is shown, on as many lines as it takes.
    QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(where));
    // Two lines take a line's height and one line spacing (which is larger in fonts with a leading).
    const bool single = label->heightForWidth(label->width()) < metrics.height() + metrics.lineSpacing();
    QVERIFY2(single == oneLine, qPrintable(where));
    if (oneLine)
        QVERIFY2(label->contentsRect().width() >= metrics.horizontalAdvance(text), qPrintable(where));
    else
        QCOMPARE(bar->width(), 640);
}

void TestWidgets::formField_checkRunsOnlyOnDemand()
{
    FormField field(u"Full Name"_s, u"Enter Your Name"_s, u"nameField"_s);
    field.setCheck([](const QString& t) { return t.isEmpty() ? u"Name is required"_s : QString(); });
    field.show();
    QVERIFY(field.message().isEmpty());

    // Typing never runs the check.
    QTest::keyClicks(field.lineEdit(), u"a"_s);
    QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
    QVERIFY(field.message().isEmpty());
    QVERIFY(!field.messageLabel()->isVisible());

    QVERIFY(!field.validate());
    QCOMPARE(field.message(), u"Name is required"_s);
    QVERIFY(field.messageLabel()->isVisible());

    // The message stays, whatever is typed, until the next check.
    QTest::keyClicks(field.lineEdit(), u"Anne"_s);
    QCOMPARE(field.message(), u"Name is required"_s);
    field.clear();
    QTest::keyClicks(field.lineEdit(), u"x"_s);
    QCOMPARE(field.message(), u"Name is required"_s);
    QVERIFY(field.validate());
    QVERIFY(field.message().isEmpty());
    QVERIFY(!field.messageLabel()->isVisible());

    // Without a check it passes.
    FormField plain(u"Other"_s, u"hint"_s, u"otherField"_s);
    QVERIFY(plain.validate());
}

void TestWidgets::formField_labelHintPasswordAndEnter()
{
    FormField field(u"Password"_s, u"Enter Your Password"_s, u"passwordField"_s);
    QCOMPARE(field.lineEdit()->objectName(), u"passwordField"_s);
    QCOMPARE(field.label()->text(), u"Password"_s);
    QCOMPARE(field.label()->buddy(), field.lineEdit());
    QCOMPARE(field.lineEdit()->placeholderText(), u"Enter Your Password"_s);
    QVERIFY(field.lineEdit()->accessibleName().isEmpty()); // the buddy label names it
    QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Normal);
    field.setPasswordMode(true);
    QCOMPARE(field.lineEdit()->echoMode(), QLineEdit::Password);

    QSignalSpy enter(&field, &FormField::returnPressed);
    QTest::keyClicks(field.lineEdit(), u"secret"_s);
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    QTest::keyClick(field.lineEdit(), Qt::Key_Enter);
    QCOMPARE(enter.count(), 2);
    QCOMPARE(field.text(), u"secret"_s);
    QVERIFY(field.lineEdit()->displayText() != u"secret"_s);

    // No label text: the label is hidden and the hint names the field.
    FormField unlabelled(QString(), u"Subject"_s, u"subjectField"_s);
    unlabelled.show();
    QVERIFY(!unlabelled.label()->isVisible());
    QCOMPARE(unlabelled.lineEdit()->accessibleName(), u"Subject"_s);
}

void TestWidgets::appBar_titleCentredAndButtonsNamed()
{
    AppBar bar(u"Admin Panel"_s);
    bar.resize(900, AppBar::barHeight);
    QToolButton* menu = bar.addLeadingButton(IconKind::Menu, u"Menu"_s, u"menuButton"_s);
    QToolButton* theme = bar.addTrailingButton(IconKind::DarkMode, u"Toggle theme"_s, u"themeButton"_s);
    bar.addTrailingButton(IconKind::Logout, u"Logout"_s, u"logoutButton"_s);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    QCOMPARE(bar.title(), u"Admin Panel"_s);
    // One button on the left, two on the right: the title is centred on the bar all the same.
    QCOMPARE(bar.titleLabel()->geometry().center().x(), bar.rect().center().x());
    QCOMPARE(menu->toolTip(), u"Menu"_s);
    QCOMPARE(menu->accessibleName(), u"Menu"_s);
    QCOMPARE(theme->accessibleName(), u"Toggle theme"_s);
    QVERIFY(menu->geometry().right() < bar.titleLabel()->geometry().left() + 1);
    QVERIFY(theme->geometry().left() > bar.width() / 2);
    QVERIFY(!menu->icon().isNull());
    QCOMPARE(bar.findChildren<QToolButton*>().size(), 3); // no back arrow of its own
}

void TestWidgets::spinner_isNamedLoading()
{
    ProgressSpinner spinner;
    QCOMPARE(spinner.accessibleName(), u"Loading"_s);
    spinner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&spinner));
    const QImage image = spinner.grab().toImage();
    bool painted = false;
    for (int y = 0; y < image.height() && !painted; ++y)
        for (int x = 0; x < image.width() && !painted; ++x)
            painted = qAbs(image.pixelColor(x, y).hslHue() - Theme::color(ColorRole::Primary, false).hslHue()) < 8 &&
                      image.pixelColor(x, y).hslSaturation() > 60;
    QVERIFY(painted);
}

void TestWidgets::picturePair_shrinksTogetherWithCaptionOnThePictures_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("room to spare") << QSize(700, 400);
    QTest::newRow("just fits") << QSize(500, 340);
    QTest::newRow("a little narrow") << QSize(420, 400);
    QTest::newRow("half the width") << QSize(250, 400);
    QTest::newRow("narrow and low") << QSize(200, 120);
    QTest::newRow("low, not narrow") << QSize(700, 200);
}

// Two plain pictures (red left, blue right) are found in what the widget draws: they keep their
// shape and share one scale, and the caption lies on them, never over what is beside or below.
void TestWidgets::picturePair_shrinksTogetherWithCaptionOnThePictures()
{
    QFETCH(QSize, size);
    const QSize own(250, 340);
    QPixmap red(own), blue(own);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    QWidget window;
    window.setStyleSheet(u"background: rgb(0, 255, 0);"_s);
    auto* pair = new PicturePair(red, blue, u"Ombrevale"_s, &window);
    pair->setCaptionPlacement(10, 25);
    pair->setGeometry(QRect(QPoint(0, 0), size));
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    pair->caption()->hide(); // the pictures alone, to measure them
    const QImage shot = pair->grab().toImage();
    pair->caption()->show();

    auto boundsOf = [&shot](QRgb colour) {
        QRect bounds;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == colour)
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    };
    const QRect left = boundsOf(qRgb(255, 0, 0));
    const QRect right = boundsOf(qRgb(0, 0, 255));
    QVERIFY(!left.isEmpty() && !right.isEmpty());
    const QString where = u"left %1,%2 %3x%4, right %5,%6 %7x%8"_s.arg(left.x())
                              .arg(left.y())
                              .arg(left.width())
                              .arg(left.height())
                              .arg(right.x())
                              .arg(right.y())
                              .arg(right.width())
                              .arg(right.height());
    // Never larger than their own size, and within the widget.
    QVERIFY2(left.width() <= own.width() && left.height() <= own.height(), qPrintable(where));
    QVERIFY2(QRect(QPoint(0, 0), size).contains(left | right), qPrintable(where));
    // One scale for both, the shape kept, side by side, left-aligned and vertically centred.
    QVERIFY2(qAbs(left.width() - right.width()) <= 1 && qAbs(left.height() - right.height()) <= 1, qPrintable(where));
    QVERIFY2(qAbs(left.width() * own.height() - left.height() * own.width()) <= 2 * own.height(), qPrintable(where));
    QVERIFY2(qAbs(right.left() - left.right() - 1) <= 1 && left.left() <= 1, qPrintable(where));
    QVERIFY2(qAbs(left.top() - (size.height() - 1 - left.bottom())) <= 1, qPrintable(where));
    if (size.width() >= 2 * own.width() && size.height() >= own.height())
        QCOMPARE(left.size(), own);

    // The caption: on the pictures, in from their sides, its bottom no lower than the pictures'.
    const QRect pictures = left | right;
    const QRect caption = pair->caption()->geometry();
    const QString placed = u"caption %1,%2 %3x%4 in pictures %5,%6 %7x%8"_s.arg(caption.x())
                               .arg(caption.y())
                               .arg(caption.width())
                               .arg(caption.height())
                               .arg(pictures.x())
                               .arg(pictures.y())
                               .arg(pictures.width())
                               .arg(pictures.height());
    QVERIFY2(pictures.adjusted(-1, -1, 1, 1).contains(caption), qPrintable(placed));
    QVERIFY2(caption.left() >= pictures.left() + 10 - 1 && caption.right() <= pictures.right() - 10 + 1,
             qPrintable(placed));
    // Where the pictures reach the bottom, 25 above it; otherwise close to their own bottom edge.
    if (pictures.bottom() >= size.height() - 1)
        QCOMPARE(caption.bottom(), size.height() - 1 - 25);
    QVERIFY2(caption.bottom() >= pictures.bottom() - 25 - 1, qPrintable(placed));
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
