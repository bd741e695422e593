// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/QuizScore.h"

namespace {

qint8 indexOfChoice(const Questions& question, const QString& choice)
{
    // An empty choice matches no option, not even an absent one, whose text is also empty.
    if (choice.isEmpty())
        return -1;
    // When two options have the same text, the first one wins.
    for (int option = 0; option < 4; ++option)
        if (question.optionText(option) == choice)
            return qint8(option);
    return -1;
}

} // namespace

QuizScore QuizScore::of(const QList<Questions>& questions, const QStringList& choices)
{
    QuizScore score;
    score.answerIndexes.reserve(questions.size());
    for (qsizetype q = 0; q < questions.size(); ++q) {
        const QString& choice = choices.value(q);
        score.answerIndexes.append(indexOfChoice(questions.at(q), choice));
        // A question past the end of choices gets -1 and is never counted as correct.
        if (q < choices.size() && choice == questions.at(q).ans.value_or(QString()))
            ++score.correct;
    }
    return score;
}
