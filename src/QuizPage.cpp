/*
 * Shows the student key that a quiz screen was opened with, under an app bar, along with a button
 * that goes back to the first screen of the stack. The key is a plain-text label that can be
 * selected with the mouse.
 */
#include "QuizPage.h"

#include "ui/AppBar.h"
#include "ui/ScreenStack.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QuizPage::QuizPage(QString studentKey, QWidget* parent) : QWidget(parent), m_studentKey(std::move(studentKey))
{
    setObjectName(u"quizPage"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppBar(u"Tallyfern 3.0"_s, this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(48, 32, 48, 32);
    body->setSpacing(16);
    auto* key = new QLabel(m_studentKey, this);
    key->setObjectName(u"studentKeyLabel"_s);
    // Plain text, so a key that holds markup characters is shown exactly as typed.
    key->setTextFormat(Qt::PlainText);
    key->setFont(Theme::font(TextStyle::HeadlineSmall));
    key->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(key);
    auto* home = new QPushButton(u"Back to Home"_s, this);
    home->setObjectName(u"homeButton"_s);
    connect(home, &QPushButton::clicked, this, [this] {
        // With no stack around the page, the button does nothing.
        if (ScreenStack* stack = ScreenStack::of(this))
            stack->popToFirst();
    });
    body->addWidget(home, 0, Qt::AlignLeft);
    body->addStretch(1);
    layout->addLayout(body, 1);
}
