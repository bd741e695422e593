#pragma once

#include <QString>
#include <QWidget>

// The quiz screen for one attempt. For now it shows the student key it was opened with and a way
// back to the first screen; the quiz itself replaces this.
class QuizPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuizPage)

public:
    explicit QuizPage(QString studentKey, QWidget* parent = nullptr);

    QString studentKey() const { return m_studentKey; }

private:
    QString m_studentKey;
};
