// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AttemptReviewDialog.h"

#include "questions/utils.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AttemptReviewDialog::AttemptReviewDialog(QWidget* screen, const AttemptReview& review)
    : ScreenDialog(screen, u"Review"_s)
{
    setObjectName(u"reviewDialog"_s);
    const AttemptRecord& attempt = review.attempt;
    // The heading has the result on the first line, then the student details, then, when a time is
    // known, "Submitted" or "Started" with that time.
    QString heading = attempt.resultText() + u'\n' +
                      studentDetailsText(attempt.rollNumber, attempt.name, attempt.className, attempt.subject);
    const QString when = AttemptLog::localTimeText(attempt.shownAt());
    if (!when.isEmpty())
        heading += (attempt.isSubmitted() ? u"Submitted "_s : u"Started "_s) + when;
    // trimmed() drops the trailing newline that is left when both the details and the time are
    // empty.
    auto* summary = new QLabel(heading.trimmed(), this);
    summary->setObjectName(u"reviewSummary"_s);
    // Plain text, so names taken from the attempt are never read as markup.
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    summary->setFont(Theme::font(TextStyle::BodyLarge));
    content()->addWidget(summary);

    if (!review.note.isEmpty()) {
        auto* note = new QLabel(review.note, this);
        note->setObjectName(u"reviewNote"_s);
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        content()->addWidget(note);
    }

    m_answers = new QListWidget(this);
    m_answers->setObjectName(u"reviewAnswers"_s);
    m_answers->setAccessibleName(u"Answers"_s);
    m_answers->setWordWrap(true);
    m_answers->setTextElideMode(Qt::ElideNone);
    m_answers->setSelectionMode(QAbstractItemView::SingleSelection);
    m_answers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_answers->setMinimumSize(560, 360);
    // Entries are numbered from 1: the item at index i is question i + 1.
    for (qsizetype i = 0; i < review.items.size(); ++i) {
        const ReviewItem& item = review.items.at(i);
        auto* entry = new QListWidgetItem(reviewText(item, int(i + 1)), m_answers);
        // The word says right or wrong; the colour only repeats it.
        entry->setForeground(Theme::color(item.right ? ColorRole::Primary : ColorRole::Error));
        // Selectable but not editable, so the arrow keys move through the entries as read-only
        // rows.
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // With no items the list is hidden; the summary and the note still show.
    m_answers->setVisible(!review.items.isEmpty());
    // Row 0 is made current so that the keyboard and a screen reader start on the first answer.
    if (m_answers->count() > 0)
        m_answers->setCurrentRow(0);
    content()->addWidget(m_answers, 1);

    QPushButton* close = addButton(u"Close"_s, u"closeButton"_s);
    connect(close, &QPushButton::clicked, this, [this] { closeByButton(); });
}
