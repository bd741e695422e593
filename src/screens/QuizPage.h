// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/AttemptLog.h"
#include "questions/Questions.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class QButtonGroup;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class NumberGrid;
class OptionRow;
class ScreenDialog;

// The quiz of one attempt: the stored questions one at a time, four options each, free movement
// among them, and on Submit the score (QuizScore), its storing under the student key and the
// result dialog.
//
// The state is the question list, the current index, the current choice (a working value) and
// the answer list (the recorded choices). Only "Save & Next" and "Submit" record the current
// choice; every other move replaces it by the recorded choice of the question shown next. The
// screen is redrawn from the state after every action.
//
// There is no way back from the screen but the result dialog's "Close". Without stored questions
// it keeps showing "No Test Available" and stores nothing.
class QuizPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuizPage)

public:
    // The attempt as the home screen started it.
    explicit QuizPage(AttemptRecord attempt, QWidget* parent = nullptr);
    // An attempt for the key alone, its record made here (AttemptLog::beginForKey).
    explicit QuizPage(QString studentKey, QWidget* parent = nullptr);

    QString studentKey() const { return m_attempt.studentKey; }
    const AttemptRecord& attempt() const { return m_attempt; }

    // The screen's loading routine, started once when the screen is first shown: the stored
    // questions are read on the store's side and shown once they are there, unless the screen has
    // gone meanwhile.
    void getQuestion();

    const QList<Questions>& questions() const { return m_questions; }
    int currentIndex() const { return m_currentIndex; }
    QString currentChoice() const { return m_currentChoice; }
    const QStringList& answers() const { return m_answers; }

    // The result dialog once Submit has opened it, else nullptr.
    ScreenDialog* resultDialog() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int option);
    void showQuestion(int index);
    void saveAndNext();
    void submit();
    void redraw();
    void openResultDialog(const QString& scoreText);
    void placeFocusOnOptions();

    AttemptRecord m_attempt;
    QList<Questions> m_questions;
    int m_currentIndex = 0;
    QString m_currentChoice;
    QStringList m_answers{QString()};
    bool m_loadingStarted = false;

    QStackedWidget* m_body = nullptr;
    QLabel* m_noTestLabel = nullptr;
    QScrollArea* m_questionArea = nullptr;
    QLabel* m_heading = nullptr;
    QWidget* m_optionArea = nullptr;
    std::array<OptionRow*, 4> m_options{};
    QButtonGroup* m_optionGroup = nullptr;
    QPushButton* m_previousButton = nullptr;
    QPushButton* m_mainButton = nullptr;
    NumberGrid* m_numberGrid = nullptr;
    // Owned by this screen as its child; a QPointer since it deletes itself when it closes.
    QPointer<ScreenDialog> m_resultDialog;
};
