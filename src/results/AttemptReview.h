// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/AttemptLog.h"
#include "text/QuestionRows.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// An attempt's answers beside its questions, as they were asked: the question set is the one kept
// under the record's fingerprint, so a later import does not change what a review shows.
struct ReviewItem {
    QString question;
    QStringList options; // the four options, A to D
    int chosen = -1;     // the option the student chose, or -1 for none
    int correct = -1;    // the option whose text is the answer, or -1 when none is
    bool right = false;  // counted as right, as the quiz counts: the chosen text is the answer
};

struct AttemptReview {
    AttemptRecord attempt;
    QList<ReviewItem> items;
    // Why there are no items: the record carried over from an older version, or its question set
    // not kept. Empty when there are items.
    QString note;
};

// The items of an attempt from the question set's rows (cells: question, A-D, answer). Pure.
QList<ReviewItem> reviewItems(const AttemptRecord& attempt, const QuestionRows& rows);

// "Q 1. …", "Chosen: B. …" (or "Chosen: none"), "Correct: A. …", "Right" or "Wrong": what a
// review entry shows and a screen reader reads.
QString reviewText(const ReviewItem& item, int number);

// Reads the record and its question set (off the window's thread) and pairs them; nullopt when
// there is no such record.
QCoro::Task<std::optional<AttemptReview>> loadAttemptReview(QString id);
