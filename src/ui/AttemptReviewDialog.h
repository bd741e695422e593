// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/AttemptReview.h"
#include "ui/ScreenDialog.h"

class QListWidget;

// One attempt's answers: who took it, its result and when, then per question the question as it
// was asked, the option chosen, the correct one and whether it was right, each an entry of the
// list "Answers" that a screen reader reads whole. "Close" closes it.
class AttemptReviewDialog final : public ScreenDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttemptReviewDialog)

public:
    AttemptReviewDialog(QWidget* screen, const AttemptReview& review);

    QListWidget* answers() const { return m_answers; }

private:
    QListWidget* m_answers = nullptr;
};
