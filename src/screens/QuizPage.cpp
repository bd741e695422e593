// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/QuizPage.h"

#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "questions/QuizScore.h"
#include "questions/utils.h"
#include "record/ScoreText.h"
#include "ui/AppBar.h"
#include "ui/NumberGrid.h"
#include "ui/OptionRow.h"
#include "ui/ScreenDialog.h"
#include "ui/ScreenStack.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString nowUtc()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

QuizPage::QuizPage(QString studentKey, QWidget* parent) : QuizPage(AttemptLog::beginForKey(studentKey), parent) {}

QuizPage::QuizPage(AttemptRecord attempt, QWidget* parent) : QWidget(parent), m_attempt(std::move(attempt))
{
    setObjectName(u"quizPage"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(u"Tallyfern 3.0"_s, this));

    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);

    m_noTestLabel = new QLabel(u"No Test Available"_s, m_body);
    m_noTestLabel->setObjectName(u"noTestLabel"_s);
    m_noTestLabel->setFont(Theme::font(TextStyle::HeadlineLarge));
    m_noTestLabel->setAlignment(Qt::AlignCenter);
    m_noTestLabel->setWordWrap(true);
    m_body->addWidget(m_noTestLabel);

    auto* quiz = new QWidget(m_body);
    auto* columns = new QHBoxLayout(quiz);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    m_body->addWidget(quiz);

    // Left: the question, its options and the buttons; it scrolls when taller than the window.
    m_questionArea = new QScrollArea(quiz);
    m_questionArea->setObjectName(u"questionArea"_s);
    m_questionArea->setWidgetResizable(true);
    m_questionArea->setFrameShape(QFrame::NoFrame);
    m_questionArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a tab stop of its own: it scrolls to whichever option or button has the focus.
    m_questionArea->setFocusPolicy(Qt::NoFocus);
    m_questionArea->setAccessibleName(u"Question"_s);
    auto* contents = new QWidget(m_questionArea);
    contents->setObjectName(u"scrollContents"_s);
    auto* left = new QVBoxLayout(contents);
    left->setContentsMargins(48, 32, 32, 32);
    left->setSpacing(8);

    m_heading = Theme::label(QString(), TextStyle::HeadlineMedium, contents);
    m_heading->setObjectName(u"questionHeading"_s);
    m_heading->setWordWrap(true);
    m_heading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    left->addWidget(m_heading);
    left->addSpacing(16);

    m_optionGroup = new QButtonGroup(this);
    // Not exclusive: two options of equal text must both show selected, and the checks are set
    // from the current choice on every redraw rather than by the group.
    m_optionGroup->setExclusive(false);
    // The four options as one group for screen readers, named by the question's heading.
    m_optionArea = new QWidget(contents);
    m_optionArea->setProperty("accessibleGroup", true);
    m_optionArea->setObjectName(u"optionGroup"_s);
    auto* optionColumn = new QVBoxLayout(m_optionArea);
    optionColumn->setContentsMargins(0, 0, 0, 0);
    optionColumn->setSpacing(8);
    left->addWidget(m_optionArea);
    static constexpr std::array optionNames = {u"optionA", u"optionB", u"optionC", u"optionD"};
    for (int i = 0; i < 4; ++i) {
        auto* row = new OptionRow(m_optionArea);
        row->setObjectName(QString::fromUtf16(optionNames[size_t(i)]) + u"Row"_s);
        row->radio()->setObjectName(QString::fromUtf16(optionNames[size_t(i)]));
        m_optionGroup->addButton(row->radio(), i);
        row->radio()->installEventFilter(this);
        m_options[size_t(i)] = row;
        optionColumn->addWidget(row);
    }
    connect(m_optionGroup, &QButtonGroup::idClicked, this, &QuizPage::choose);

    left->addSpacing(24);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_previousButton = new QPushButton(u"Previous"_s, contents);
    m_previousButton->setObjectName(u"previousButton"_s);
    m_previousButton->setAutoDefault(true); // Enter presses it when it has the focus
    connect(m_previousButton, &QPushButton::clicked, this, [this] {
        if (m_currentIndex > 0)
            showQuestion(m_currentIndex - 1);
    });
    buttons->addWidget(m_previousButton);
    m_mainButton = new QPushButton(contents);
    m_mainButton->setObjectName(u"mainButton"_s);
    m_mainButton->setAutoDefault(true);
    m_mainButton->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText));
    Theme::setButtonVariant(m_mainButton, ButtonVariant::Filled);
    connect(m_mainButton, &QPushButton::clicked, this, [this] {
        if (m_currentIndex >= m_questions.size() - 1)
            submit();
        else
            saveAndNext();
    });
    buttons->addWidget(m_mainButton);
    buttons->addStretch(1);
    left->addLayout(buttons);
    left->addStretch(1);
    m_questionArea->setWidget(contents);
    // The contents report a new height for their width (another question, wrapped differently) to
    // the viewport, which keeps it to itself; hand it on so the scroll area resizes them.
    m_questionArea->viewport()->installEventFilter(this);
    columns->addWidget(m_questionArea, 1);

    // Right: one number per question, a fifth of the window's width.
    m_numberGrid = new NumberGrid(quiz);
    m_numberGrid->setObjectName(u"numberGrid"_s);
    m_numberGrid->setAccessibleName(u"Questions"_s);
    m_numberGrid->setContentsMargins(0, 24, 0, 24);
    connect(m_numberGrid, &NumberGrid::numberActivated, this, [this](int row) { showQuestion(row); });
    columns->addWidget(m_numberGrid);

    // The main button from anywhere on the screen.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, m_mainButton, [this] {
            if (m_body->currentIndex() == 1)
                m_mainButton->click();
        });
    }

    // Focus given to the screen (the stack gives it when it shows the screen) lands on option A.
    setFocusProxy(m_options[0]->radio());
    setTabOrder(m_options[3]->radio(), m_previousButton);
    setTabOrder(m_previousButton, m_mainButton);
    setTabOrder(m_mainButton, m_numberGrid);
    redraw();
}

void QuizPage::getQuestion()
{
    // The screen as the context: its part is skipped when it has gone before the questions came.
    QCoro::connect(converToListOfQuestions(), this, [this](QList<Questions> questions) {
        m_questions = std::move(questions);
        m_answers = QStringList(m_questions.size(), QString());
        m_numberGrid->setCount(int(m_questions.size()));
        redraw();
        if (!m_questions.isEmpty() && isVisible())
            m_options[0]->radio()->setFocus(Qt::OtherFocusReason);
    });
}

ScreenDialog* QuizPage::resultDialog() const
{
    return m_resultDialog;
}

void QuizPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_loadingStarted) {
        m_loadingStarted = true;
        getQuestion(); // not waited for
    }
}

void QuizPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_numberGrid->setFixedWidth(window()->width() / 5);
}

bool QuizPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // The arrow keys move the focus among the four options (without choosing, as Tab does).
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        for (int i = 0; i < 4 && modifiers == Qt::NoModifier; ++i) {
            if (watched != m_options[size_t(i)]->radio())
                continue;
            int to = -1;
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left)
                to = i - 1;
            else if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right)
                to = i + 1;
            else
                break;
            if (to >= 0 && to < 4) {
                QRadioButton* target = m_options[size_t(to)]->radio();
                target->setFocus(Qt::TabFocusReason);
                m_questionArea->ensureWidgetVisible(m_options[size_t(to)]);
            }
            return true;
        }
    }
    if (watched == m_questionArea->viewport() && event->type() == QEvent::LayoutRequest)
        QCoreApplication::sendEvent(m_questionArea, event);
    return QWidget::eventFilter(watched, event);
}

void QuizPage::choose(int option)
{
    if (m_questions.isEmpty() || m_resultDialog || option < 0 || option > 3)
        return;
    m_currentChoice = m_questions.at(m_currentIndex).optionText(option);
    redraw();
}

void QuizPage::showQuestion(int index)
{
    if (m_resultDialog || index < 0 || index >= m_questions.size())
        return;
    const bool focusWasOnPrevious = m_previousButton->hasFocus();
    // An unrecorded choice is dropped: the question shows its recorded choice.
    m_currentIndex = index;
    m_currentChoice = m_answers.at(index);
    redraw();
    if (focusWasOnPrevious && !m_previousButton->isVisible())
        placeFocusOnOptions();
}

void QuizPage::saveAndNext()
{
    if (m_resultDialog || m_currentIndex >= m_questions.size() - 1)
        return;
    // Ctrl+Enter from an option: the next question starts at its options' first stop, not at the
    // position the old one had.
    const bool focusWasOnOption = m_optionArea->isAncestorOf(QApplication::focusWidget());
    m_answers[m_currentIndex] = m_currentChoice;
    ++m_currentIndex;
    m_currentChoice = m_answers.at(m_currentIndex);
    redraw();
    if (focusWasOnOption)
        placeFocusOnOptions();
}

void QuizPage::submit()
{
    if (m_resultDialog || m_questions.isEmpty())
        return;
    m_answers[m_currentIndex] = m_currentChoice;
    QuizScore score = QuizScore::of(m_questions, m_answers);
    const QString text = ScoreText::of(score.correct, m_questions.size());
    // The record, the score text, then the attempt list (on a lab machine the record's mark to be
    // handed in too); it touches no widget, so it runs to its end even when the screen has closed.
    // Not waited for.
    m_attempt.submittedAt = nowUtc();
    AttemptLog::submit(m_attempt, std::move(score.answerIndexes), score.correct);
    redraw();
    openResultDialog(text);
}

void QuizPage::redraw()
{
    if (m_questions.isEmpty()) {
        m_body->setCurrentWidget(m_noTestLabel);
        return;
    }
    m_body->setCurrentIndex(1);
    const Questions& question = m_questions.at(m_currentIndex);
    const QString heading = u"Q "_s + QString::number(m_currentIndex + 1) + u". "_s + question.ques.value_or(QString());
    const bool otherQuestion = m_heading->text() != heading;
    m_heading->setText(heading);
    m_optionArea->setAccessibleName(heading);
    for (int i = 0; i < 4; ++i) {
        const QString text = question.optionText(i);
        OptionRow* row = m_options[size_t(i)];
        row->setText(text);
        row->radio()->setChecked(text == m_currentChoice);
    }
    m_previousButton->setVisible(m_currentIndex != 0);
    const bool last = m_currentIndex == m_questions.size() - 1;
    // "&&" shows one ampersand; the accessible name carries the label as read.
    m_mainButton->setText(last ? u"Submit"_s : u"Save && Next"_s);
    m_mainButton->setAccessibleName(last ? u"Submit"_s : u"Save & Next"_s);
    QList<bool> answered;
    for (const QString& answer : std::as_const(m_answers))
        answered.append(!answer.isEmpty());
    m_numberGrid->setAnswered(answered);
    m_numberGrid->setHighlighted(m_currentIndex);
    if (otherQuestion)
        m_questionArea->verticalScrollBar()->setValue(0);
}

void QuizPage::openResultDialog(const QString& scoreText)
{
    auto* dialog = new ScreenDialog(this, u"Your Result Is Here"_s);
    dialog->setObjectName(u"resultDialog"_s);
    auto* score = Theme::label(scoreText, TextStyle::DisplayLarge, dialog);
    score->setObjectName(u"scoreLabel"_s);
    score->setAlignment(Qt::AlignCenter);
    dialog->content()->addWidget(score);
    auto* caption = new QLabel(u"Obtain / Out of"_s, dialog);
    caption->setObjectName(u"captionLabel"_s);
    caption->setFont(Theme::font(TextStyle::BodySmall));
    caption->setAlignment(Qt::AlignCenter);
    dialog->content()->addWidget(caption);
    QPushButton* close = dialog->addButton(u"Close"_s, u"closeButton"_s);
    // The only control of the dialog, so Enter may press it as well as Space.
    close->setAutoDefault(true);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] {
        if (ScreenStack* stack = ScreenStack::of(this))
            stack->popToFirst();
        else if (m_resultDialog)
            m_resultDialog->closeByButton();
    });
    m_resultDialog = dialog;
    dialog->open();
    close->setFocus(Qt::OtherFocusReason);
}

void QuizPage::placeFocusOnOptions()
{
    for (OptionRow* row : m_options) {
        if (row->radio()->isChecked()) {
            row->radio()->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    m_options[0]->radio()->setFocus(Qt::TabFocusReason);
}
