// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ItemAnalysis.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

bool ItemFigures::unusedOption() const
{
    return std::find(optionCounts.begin(), optionCounts.end(), 0) != optionCounts.end();
}

QString ItemFigures::marks() const
{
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

ItemAnalysis analyseItems(const QuestionRows& rows, const QList<QList<qint8>>& answers)
{
    ItemAnalysis analysis;
    analysis.attempts = answers.size();
    const qsizetype questions = rows.size();
    const qsizetype attempts = answers.size();
    // right[a * questions + q]: attempt a got question q right.
    std::vector<char> right(size_t(attempts * questions), 0);
    std::vector<int> totals(static_cast<size_t>(attempts), 0);
    analysis.items.resize(questions);
    for (qsizetype q = 0; q < questions; ++q) {
        const QStringList& row = rows.at(q);
        analysis.items[q].question = row.value(0);
        const QString answer = row.value(5);
        for (qsizetype a = 0; a < attempts; ++a) {
            const QList<qint8>& chosen = answers.at(a);
            const int option = q < chosen.size() ? chosen.at(q) : -1;
            if (option >= 0 && option <= 3)
                ++analysis.items[q].optionCounts[size_t(option)];
            else
                ++analysis.items[q].unanswered;
            const QString text = option >= 0 && option <= 3 ? row.value(1 + option) : QString();
            if (text == answer) {
                right[size_t(a * questions + q)] = 1;
                ++totals[size_t(a)];
            }
        }
    }
    std::vector<qsizetype> order(static_cast<size_t>(attempts));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype x, qsizetype y) { return totals[size_t(x)] > totals[size_t(y)]; });
    const qsizetype group =
        attempts < 2 ? 0 : std::max<qsizetype>(1, qsizetype(std::lround(discriminationGroupShare * attempts)));
    for (qsizetype q = 0; q < questions; ++q) {
        ItemFigures& item = analysis.items[q];
        int rightCount = 0;
        for (qsizetype a = 0; a < attempts; ++a)
            rightCount += right[size_t(a * questions + q)];
        item.facility = attempts > 0 ? double(rightCount) / double(attempts) : 0;
        if (group > 0) {
            int upper = 0, lower = 0;
            for (qsizetype i = 0; i < group; ++i) {
                upper += right[size_t(order[size_t(i)] * questions + q)];
                lower += right[size_t(order[size_t(attempts - 1 - i)] * questions + q)];
            }
            item.discrimination = double(upper - lower) / double(group);
        }
    }
    return analysis;
}

QString itemAnalysisText(const ItemAnalysis& analysis)
{
    QString text = analysis.attempts == 1 ? u"1 attempt at the current question set."_s
                                          : u"%1 attempts at the current question set."_s.arg(analysis.attempts);
    for (qsizetype q = 0; q < analysis.items.size(); ++q) {
        const ItemFigures& item = analysis.items.at(q);
        if (analysis.attempts > 0 && item.flagged())
            text += u" Question %1: %2."_s.arg(q + 1).arg(item.marks());
    }
    return text;
}
