// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/ImportDialog.h"

#include "ui/FormField.h"
#include "ui/ProgressSpinner.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ImportDialog::ImportDialog(QWidget* screen, std::shared_ptr<QString> subjectText)
    : ScreenDialog(screen, u"Import Questions"_s, Kind::ClosesOnScrimClick),
      m_subjectText(std::move(subjectText))
{
    setObjectName(u"importDialog"_s);
    setMinimumWidth(420);

    // No visible label: the hint "Subject" names the field for screen readers.
    m_subject = new FormField(QString(), u"Subject"_s, u"subjectField"_s, this);
    m_subject->setText(*m_subjectText);
    m_subject->setCheck([](const QString& text) { return text.isEmpty() ? emptySubjectMessage : QString(); });
    connect(m_subject->lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { *m_subjectText = text; });
    content()->addWidget(m_subject);
    content()->addSpacing(8);

    m_upload = new QPushButton(u"Upload Your CSV File"_s, this);
    m_upload->setObjectName(u"uploadButton"_s);
    m_upload->setAutoDefault(false);
    Theme::setButtonVariant(m_upload, ButtonVariant::Filled);
    m_upload->setMinimumHeight(40);
    connect(m_upload, &QPushButton::clicked, this, &ImportDialog::uploadPressed);
    content()->addWidget(m_upload);

    m_spinner = new ProgressSpinner(this, 36);
    m_spinner->setObjectName(u"uploadSpinner"_s);
    m_spinner->hide();
    content()->addWidget(m_spinner, 0, Qt::AlignHCenter);

    // Sentences an administrator acts on: the body text style, not a field's caption, wrapped.
    m_problem = new QLabel(this);
    m_problem->setObjectName(u"importProblem"_s);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    m_problem->setFont(Theme::font(TextStyle::BodyMedium));
    m_problem->hide();
    content()->addWidget(m_problem);

    m_subject->lineEdit()->setFocus();
}

bool ImportDialog::checkSubject()
{
    return m_subject->validate();
}

void ImportDialog::importStarted()
{
    ++m_runs;
    redraw();
}

void ImportDialog::importEnded()
{
    m_runs = qMax(0, m_runs - 1);
    redraw();
}

void ImportDialog::setProblem(const QString& text)
{
    m_problem->setText(text);
    m_problem->setVisible(!text.isEmpty());
    // Read out as part of the dialog when it appears.
    m_upload->setAccessibleDescription(text);
    fitContents();
}

void ImportDialog::redraw()
{
    m_spinner->setVisible(m_runs > 0);
    fitContents();
}

void ImportDialog::fitContents()
{
    // Grows for the spinner or a problem and shrinks back when they go. A hidden widget marks only
    // the dialog's own layout out of date; activating it first refreshes the nested content
    // layout too, whose remembered size would otherwise keep the room of what went.
    layout()->activate();
    adjustSize();
}
