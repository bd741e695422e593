// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/HomePage.h"

#include "access/AdminAuthority.h"
#include "access/PasswordChange.h"
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "attempts/HandInProgress.h"
#include "questions/SharedQuestionSet.h"
#include "questions/utils.h"
#include "screens/AdminPage.h"
#include "screens/QuizPage.h"
#include "services/Services.h"
#include "ui/Announce.h"
#include "ui/AppBar.h"
#include "ui/Card.h"
#include "ui/DropDown.h"
#include "ui/FormField.h"
#include "ui/Icons.h"
#include "ui/PasswordDialog.h"
#include "ui/PicturePair.h"
#include "ui/ScreenStack.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCoro/QCoroFuture>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One of the welcome pictures; on a high-density screen its twice-as-dense version, drawn at the
// same size.
QPixmap welcomePicture(const QString& name)
{
    if (qApp->devicePixelRatio() <= 1.0)
        return QPixmap(u":/assets/images/"_s + name + u".jpeg"_s);
    QPixmap dense(u":/assets/images/"_s + name + u"@2x.jpeg"_s);
    dense.setDevicePixelRatio(2.0);
    return dense;
}

constexpr int bandHeight = 600;
constexpr int bandMarginVertical = 50;
constexpr double sideMarginShare = 0.08;
constexpr double cardShare = 0.30;

} // namespace

HomePage::HomePage(QWidget* parent) : QWidget(parent), m_exit([](int status) { QCoreApplication::exit(status); })
{
    setObjectName(u"homePage"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_appBar = new AppBar(u"Tallyfern 3.0"_s, this);
    m_themeButton = m_appBar->addTrailingButton(IconKind::DarkMode, u"Toggle theme"_s, u"themeButton"_s);
    m_settingsButton = m_appBar->addTrailingButton(IconKind::Settings, u"Settings"_s, u"settingsButton"_s);
    connect(m_themeButton, &QToolButton::clicked, this, &HomePage::themeToggleRequested);
    connect(m_settingsButton, &QToolButton::clicked, this, [this] {
        if (ScreenStack* stack = ScreenStack::of(this))
            stack->push(new AdminPage);
    });
    connect(Theme::instance(), &Theme::displayedThemeChanged, this, &HomePage::updateThemeIcon);
    updateThemeIcon(Theme::isDarkShown());
    layout->addWidget(m_appBar);

    // Where results are handed in (a lab machine): a line under the bar while they wait to reach
    // the school's server.
    m_waitingNotice = new QLabel(this);
    m_waitingNotice->setObjectName(u"waitingNotice"_s);
    m_waitingNotice->setAlignment(Qt::AlignCenter);
    m_waitingNotice->setContentsMargins(8, 4, 8, 4);
    m_waitingNotice->hide();
    layout->addWidget(m_waitingNotice);
    if (HandInProgress* handIn = Services::current().handIn) {
        connect(handIn, &HandInProgress::waitingChanged, this, &HomePage::showWaiting);
        showWaiting(handIn->waiting());
    }

    // The body: a band of fixed height, centred, scrolling when the window is lower than it.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"homeScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a tab stop of its own: it scrolls to whichever field or button has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(u"Home"_s);
    auto* body = new QWidget;
    body->setObjectName(u"scrollContents"_s);
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setSpacing(0);
    auto* band = new QWidget(body);
    band->setObjectName(u"homeBand"_s);
    band->setFixedHeight(bandHeight);
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    bandLayout->setSpacing(32);
    bandLayout->addWidget(makeWelcomePanel(), 1);
    m_studentCard = makeStudentCard();
    bandLayout->addWidget(m_studentCard);
    m_bodyLayout->addStretch(1);
    m_bodyLayout->addWidget(band);
    m_bodyLayout->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    m_scroll = scroll;
    // The scroll bar takes its width from the right margin, so the band keeps its place.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &HomePage::updateProportions);

    updateProportions();
}

void HomePage::showWaiting(int count)
{
    const QString text = count == 1 ? u"1 result waits to be sent to the school's server"_s
                                    : u"%1 results wait to be sent to the school's server"_s.arg(count);
    const bool appears = count > 0 && m_waitingNotice->isHidden();
    m_waitingNotice->setText(text);
    // What a screen reader reads of the line when it walks the screen; setting it tells the
    // reader of each new count (NameChanged).
    m_waitingNotice->setAccessibleName(count > 0 ? text : QString());
    m_waitingNotice->setVisible(count > 0);
    // The line is not in the focus chain: it is said once when it appears, not at every count.
    if (appears && m_waitingNotice->isVisible())
        announce(m_waitingNotice, text);
}

void HomePage::focusInEvent(QFocusEvent* event)
{
    // The stack puts the focus straight into "Full Name" (the first control); focus given to the
    // screen itself goes there too, not to the theme button, where a stray Space would change and
    // store the theme. Not a focus proxy: that would put the form in the tab chain ahead of the
    // app bar's buttons.
    QWidget::focusInEvent(event);
    m_nameField->lineEdit()->setFocus(Qt::OtherFocusReason);
}

QWidget* HomePage::makeWelcomePanel()
{
    auto* panel = new QWidget;
    panel->setObjectName(u"welcomePanel"_s);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* welcome = Theme::label(u"Welcome To \nTallyfern 3.0"_s, TextStyle::DisplayLarge, panel);
    welcome->setObjectName(u"welcomeTitle"_s);
    auto* tagLine = Theme::label(u"Quorivane"_s, TextStyle::HeadlineSmall, panel);
    tagLine->setObjectName(u"tagLine"_s);
    tagLine->setProperty("role", u"accent"_s);
    auto* pictures = new PicturePair(welcomePicture(u"qelt2"_s), welcomePicture(u"qelt1"_s), u"Ombrevale"_s, panel);
    pictures->setObjectName(u"welcomePictures"_s);
    pictures->setCornerRadius(20);
    pictures->setCaptionPlacement(10, 25);
    auto* credit = Theme::label(u"Powered By Varnetic®"_s, TextStyle::HeadlineLarge, panel);
    credit->setObjectName(u"creditLine"_s);

    column->addWidget(welcome, 0, Qt::AlignLeft);
    column->addWidget(tagLine, 0, Qt::AlignLeft);
    column->addSpacing(8);
    column->addWidget(pictures, 1);
    column->addSpacing(8);
    column->addWidget(credit, 0, Qt::AlignLeft);
    return panel;
}

QWidget* HomePage::makeStudentCard()
{
    auto* card = new Card;
    card->setObjectName(u"studentCard"_s);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Card::contentMargins(24));
    column->setSpacing(12);

    auto* heading = Theme::label(u"Student Info"_s, TextStyle::HeadlineSmall, card);
    heading->setObjectName(u"studentInfoHeading"_s);
    column->addWidget(heading);
    column->addSpacing(8);

    m_nameField = new FormField(u"Full Name"_s, u"Enter Your Name"_s, u"nameField"_s, card);
    m_nameField->setCheck([](const QString& text) { return text.isEmpty() ? u"Name is required"_s : QString(); });
    ScreenStack::setFirstControl(this, m_nameField->lineEdit()); // not the theme button
    m_rollNumberField = new FormField(u"Rollnumber"_s, u"Enter Your Rollnumber"_s, u"rollNumberField"_s, card);
    m_rollNumberField->setCheck(
        [](const QString& text) { return text.isEmpty() ? u"Rollnumber required"_s : QString(); });

    // The class drop-down has no label and no hint; screen readers still need a name.
    m_classBox = new DropDown(card);
    m_classBox->setObjectName(u"classBox"_s);
    m_classBox->setAccessibleName(u"Class"_s);
    // On Linux Qt names a drop-down by its current entry once one is chosen, and a screen reader
    // then finds the field's name only in a label: an unseen one (never in the layout) says "Class".
    auto* classLabel = new QLabel(u"Class"_s, card);
    classLabel->setObjectName(u"classBoxLabel"_s);
    classLabel->setBuddy(m_classBox);
    classLabel->hide();
    m_classBox->addItems(classList());
    m_classBox->setCurrentIndex(-1);
    m_classMessage = new QLabel(card);
    m_classMessage->setObjectName(u"classBoxMessage"_s);
    m_classMessage->setProperty("role", u"fieldMessage"_s);
    m_classMessage->setFont(Theme::font(TextStyle::BodySmall));
    m_classMessage->hide();

    // Enter walks through the form; it never submits.
    connect(m_nameField, &FormField::returnPressed, this,
            [this] { m_rollNumberField->lineEdit()->setFocus(Qt::TabFocusReason); });
    connect(m_rollNumberField, &FormField::returnPressed, this, [this] { m_classBox->setFocus(Qt::TabFocusReason); });

    auto* submitButton = new QPushButton(u"Submit"_s, card);
    submitButton->setObjectName(u"submitButton"_s);
    Theme::setButtonVariant(submitButton, ButtonVariant::Filled);
    auto* reset = new QPushButton(u"Reset"_s, card);
    reset->setObjectName(u"resetButton"_s);
    Theme::setButtonVariant(reset, ButtonVariant::Outlined);
    for (QPushButton* b : {submitButton, reset}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
    }
    connect(submitButton, &QPushButton::clicked, this, [this] { submit(); });
    connect(reset, &QPushButton::clicked, this, &HomePage::reset);

    column->addWidget(m_nameField);
    column->addWidget(m_rollNumberField);
    auto* classColumn = new QVBoxLayout;
    classColumn->setSpacing(4);
    classColumn->addWidget(m_classBox);
    classColumn->addWidget(m_classMessage);
    column->addLayout(classColumn);
    column->addStretch(1);
    column->addWidget(submitButton);
    column->addWidget(reset);
    return card;
}

void HomePage::updateThemeIcon(bool dark)
{
    // The icon names the theme a press leads to: the sun while dark is shown, the moon while light.
    m_themeButton->setIcon(Icons::icon(dark ? IconKind::LightMode : IconKind::DarkMode));
}

void HomePage::updateProportions()
{
    const int side = int(width() * sideMarginShare);
    const QScrollBar* bar = m_scroll ? m_scroll->verticalScrollBar() : nullptr;
    const int barWidth = bar && bar->maximum() > 0 ? bar->sizeHint().width() : 0;
    m_bodyLayout->setContentsMargins(side, bandMarginVertical, std::max(0, side - barWidth), bandMarginVertical);
    m_studentCard->setFixedWidth(std::max(1, int(width() * cardShare)));
}

void HomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateProportions();
}

void HomePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A shared question set (a lab's): the next test should use the one shared now. A student back
    // from a test hears that results still wait.
    if (SharedQuestionSet* shared = Services::current().questionSet)
        shared->refresh();
    if (!m_waitingNotice->isHidden())
        announce(m_waitingNotice, m_waitingNotice->text());
    if (!m_shownOnce) {
        m_shownOnce = true;
        checkAdminCreated();
    }
}

bool HomePage::validateClass()
{
    const bool chosen = m_classBox->currentIndex() >= 0;
    m_classMessage->setText(chosen ? QString() : u"Class is required"_s);
    m_classMessage->setVisible(!chosen);
    m_classBox->setProperty("invalid", !chosen);
    m_classBox->style()->unpolish(m_classBox);
    m_classBox->style()->polish(m_classBox);
    m_classBox->setAccessibleDescription(m_classMessage->text());
    return chosen;
}

void HomePage::submit()
{
    // All three checks run, so all three messages appear at once.
    const bool nameOk = m_nameField->validate();
    const bool rollOk = m_rollNumberField->validate();
    const bool classOk = validateClass();
    if (!nameOk || !rollOk || !classOk)
        return;
    // A page gone by the time the subject is read starts nothing.
    QCoro::connect(getSubject(), this, [this](const QString& subject) { startQuiz(subject); });
}

void HomePage::startQuiz(const QString& subject)
{
    const QString rollNumber = toLowerCase(m_rollNumberField->text().trimmed());
    const QString name = toLowerCase(m_nameField->text().trimmed());
    const AttemptRecord attempt =
        AttemptLog::begin(rollNumber, name, m_nameField->text(), m_classBox->currentText(), subject);
    // "Not Submited" under the key, and the record (on a lab machine marked to be handed in, in the
    // same transaction); not waited for.
    AttemptLog::start(attempt);
    if (!ScreenStack::isOnTop(this))
        return;
    ScreenStack::of(this)->push(new QuizPage(attempt));
}

ScreenDialog* HomePage::passwordDialog() const
{
    return m_passwordDialog;
}

void HomePage::reset()
{
    m_nameField->clear();
    m_rollNumberField->clear();
    m_classBox->setCurrentIndex(-1);
}

QCoro::Task<> HomePage::checkAdminCreated()
{
    QPointer<HomePage> self(this);
    if (!AdminAuthority::current().isPasswordMadeHere())
        co_return; // kept elsewhere (a lab's teacher logs in with the server's password)
    const bool created = co_await isPasswordCreated();
    if (created || !self || !self->window()->isVisible() || self->m_passwordDialog)
        co_return;
    self->openPasswordDialog();
}

void HomePage::openPasswordDialog()
{
    auto* dialog = new PasswordDialog(this, {u"Create Admin Password"_s,
                                             {{u"Password"_s, u"Enter Your Password"_s, u"passwordField"_s},
                                              {u"Confirm Password"_s, u"Confirm Your Password"_s, u"confirmField"_s}},
                                             u"Cancel"_s,
                                             u"cancelButton"_s,
                                             u"Save"_s,
                                             u"saveButton"_s});
    dialog->setObjectName(u"createPasswordDialog"_s);
    FormField* password = dialog->field(0);
    password->setCheck(newPasswordProblem);
    dialog->field(1)->setCheck(
        [password](const QString& text) { return text == password->text() ? QString() : u"Provide Same Password"_s; });
    connect(dialog, &PasswordDialog::cancelled, this, [this] { m_exit(0); });
    connect(dialog, &PasswordDialog::submitted, this, [this] { savePassword(); });
    // Once the password is stored the form is what a keyboard user meets next.
    connect(dialog, &QDialog::accepted, this, [this] { m_nameField->lineEdit()->setFocus(Qt::OtherFocusReason); });
    m_passwordDialog = dialog;

    // Neither field has the focus when the dialog opens: the dialog itself holds it (Tab enters).
    dialog->setFocusPolicy(Qt::StrongFocus);
    dialog->setFocus(Qt::OtherFocusReason);
    dialog->show();
    dialog->setFocus(Qt::OtherFocusReason);
}

void HomePage::savePassword()
{
    // One save at a time: a second press while the hash and the write run is ignored, so the
    // password is stored once and the dialog closed once.
    if (m_savingPassword || !m_passwordDialog)
        return;
    m_savingPassword = true;
    QCoro::connect(submitPassword(m_passwordDialog->field(0)->text()), this, [this](bool stored) {
        m_savingPassword = false;
        if (stored && m_passwordDialog)
            m_passwordDialog->closeByButton(QDialog::Accepted);
    });
}

QCoro::Task<bool> HomePage::submitPassword(QString password)
{
    if (!m_passwordDialog)
        co_return false;
    // Both checks run, so both messages can show at once.
    const bool longEnough = m_passwordDialog->field(0)->validate();
    const bool same = m_passwordDialog->field(1)->validate();
    if (!longEnough || !same)
        co_return false;
    co_return co_await setAdminPassword(std::move(password));
}
