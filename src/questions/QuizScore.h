// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questions/Questions.h"

#include <QList>
#include <QStringList>

// What a submitted test scored, from the choices the quiz recorded: per question the text of the
// chosen option, or the empty text where none is recorded. The quiz shows `correct` out of the
// question count and records both with the answer indexes (AttemptLog::submit).
struct QuizScore {
    // The questions whose recorded choice equals their answer text exactly: case counts and nothing
    // is trimmed, so an empty choice (none recorded, or an empty option chosen) matches only an
    // empty or absent answer. A question past the end of the choices counts as wrong. The
    // question's marks play no part.
    int correct = 0;
    // Per question the index (0-3) of the first option whose text is the recorded choice, or -1
    // when none is recorded (the empty text) or no option has that text. Two options of equal text
    // record the first of them, whichever was clicked.
    QList<qint8> answerIndexes;

    static QuizScore of(const QList<Questions>& questions, const QStringList& choices);
};
