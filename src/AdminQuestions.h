#pragma once

#include <QWidget>

class QLabel;

// The question management page of the admin frame. For now only its title; the question list and
// the import come here.
class AdminQuestions final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminQuestions)

public:
    explicit AdminQuestions(QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title = nullptr;
};
