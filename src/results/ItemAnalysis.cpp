// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ItemAnalysis.h"

#include <QStringList>

#include <array>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

bool ItemFigures::unusedOption() const
{
    // True when any option count is zero. analyseItems fills these counts, so with no attempts
    // this holds for every item.
    return std::find(optionCounts.begin(), optionCounts.end(), 0) != optionCounts.end();
}

QString ItemFigures::marks() const
{
    // Each flag that applies adds its phrase, joined by "; ". An item with no flags gives the
    // empty text.
    QStringList marks;
    if (tooHard())
        marks.append(u"almost nobody right"_s);
    if (tooEasy())
        marks.append(u"almost everybody right"_s);
    if (negative())
        marks.append(u"negative discrimination"_s);
    if (unusedOption())
        marks.append(u"an option nobody chose"_s);
    return marks.join(u"; "_s);
}

ItemAnalysis analyseItems(const QuestionRows& rows, const PackedAnswers& answers)
{
    // When there are attempts, the packed answers must hold one byte per row. With no attempts
    // their width does not matter.
    Q_ASSERT(answers.attempts() == 0 || answers.questions() == rows.size());
    ItemAnalysis analysis;
    const qsizetype questions = rows.size();
    const qsizetype attempts = answers.attempts();
    analysis.attempts = attempts;
    analysis.items.resize(questions);

    // Per question, which choices are right, by index: none first, then A to D. Texts are compared
    // once here rather than for every attempt.
    std::vector<std::array<bool, 5>> rightChoice(static_cast<size_t>(questions));
    for (qsizetype q = 0; q < questions; ++q) {
        const QStringList& row = rows.at(q);
        analysis.items[q].question = row.value(0);
        const QString answer = row.value(5);
        // Slot 0 (no choice) is right only when the answer is empty. Slots 1-4 are right when that
        // option's text equals the answer, so two options with the answer's text are both right.
        rightChoice[size_t(q)][0] = answer.isEmpty();
        for (int option = 0; option < 4; ++option)
            rightChoice[size_t(q)][size_t(option + 1)] = row.value(1 + option) == answer;
    }

    // right[a * questions + q]: attempt a got question q right.
    std::vector<char> right(size_t(attempts * questions), 0);
    std::vector<int> totals(static_cast<size_t>(attempts), 0);
    std::vector<std::array<int, 5>> choices(size_t(questions), std::array<int, 5>{});
    std::vector<int> rightCounts(size_t(questions), 0);
    for (qsizetype a = 0; a < attempts; ++a) {
        for (qsizetype q = 0; q < questions; ++q) {
            const qint8 option = answers.at(a, q);
            // Any byte outside 0-3 is counted as unanswered in slot 0.
            const size_t choice = option >= 0 && option <= 3 ? size_t(option + 1) : 0;
            ++choices[size_t(q)][choice];
            if (rightChoice[size_t(q)][choice]) {
                right[size_t(a * questions + q)] = 1;
                ++totals[size_t(a)];
                ++rightCounts[size_t(q)];
            }
        }
    }

    std::vector<qsizetype> order(static_cast<size_t>(attempts));
    std::iota(order.begin(), order.end(), 0);
    // Sorts attempts by total score, highest first. The stable sort keeps attempt order among
    // ties, so the upper and lower groups come out the same on every run.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype x, qsizetype y) { return totals[size_t(x)] > totals[size_t(y)]; });
    // The group size is the share of attempts rounded to nearest, but at least 1. With fewer than
    // two attempts there are no groups and discrimination is left unset. Were the share 0.27, 10
    // attempts would give lround(2.7) = 3 in each group.
    const qsizetype group =
        attempts < 2 ? 0 : std::max<qsizetype>(1, qsizetype(std::lround(discriminationGroupShare * attempts)));
    std::vector<int> upper(size_t(questions), 0), lower(size_t(questions), 0);
    for (qsizetype i = 0; i < group; ++i) {
        // Takes `group` attempts from each end of the order and adds their rows of `right`
        // question by question.
        const char* top = right.data() + order[size_t(i)] * questions;
        const char* bottom = right.data() + order[size_t(attempts - 1 - i)] * questions;
        for (qsizetype q = 0; q < questions; ++q) {
            upper[size_t(q)] += top[q];
            lower[size_t(q)] += bottom[q];
        }
    }

    for (qsizetype q = 0; q < questions; ++q) {
        ItemFigures& item = analysis.items[q];
        for (int option = 0; option < 4; ++option)
            item.optionCounts[size_t(option)] = choices[size_t(q)][size_t(option + 1)];
        item.unanswered = choices[size_t(q)][0];
        // Facility is the share of all attempts that got the question right, and 0 when there are
        // none.
        item.facility = attempts > 0 ? double(rightCounts[size_t(q)]) / double(attempts) : 0;
        // Discrimination is (upper right minus lower right) divided by the group size, so it lies
        // from -1 to 1. For example, 3 of 3 right above and 1 of 3 below give about 0.67.
        if (group > 0)
            item.discrimination = double(upper[size_t(q)] - lower[size_t(q)]) / double(group);
    }
    return analysis;
}

QString itemAnalysisText(const ItemAnalysis& analysis)
{
    // Uses the singular wording only for exactly one attempt.
    QString text = analysis.attempts == 1 ? u"1 attempt at the current question set."_s
                                          : u"%1 attempts at the current question set."_s.arg(analysis.attempts);
    for (qsizetype q = 0; q < analysis.items.size(); ++q) {
        const ItemFigures& item = analysis.items.at(q);
        // Questions are numbered from 1. With no attempts no question is listed, even one that is
        // flagged.
        if (analysis.attempts > 0 && item.flagged())
            text += u" Question %1: %2."_s.arg(q + 1).arg(item.marks());
    }
    return text;
}
