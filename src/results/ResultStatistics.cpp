// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultStatistics.h"

#include "utils.h"

#include <QSet>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Reads ASCII digits from `pos`; nullopt when there are none or the number does not fit an int.
std::optional<int> readNumber(QStringView text, qsizetype& pos)
{
    const qsizetype start = pos;
    qint64 value = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        value = value * 10 + (text[pos].unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
        ++pos;
    }
    if (pos == start)
        return std::nullopt;
    return int(value);
}

} // namespace

std::optional<Score> parseScore(QStringView text)
{
    qsizetype pos = 0;
    const std::optional<int> correct = readNumber(text, pos);
    if (!correct || !text.mid(pos).startsWith(u" / "))
        return std::nullopt;
    pos += 3;
    const std::optional<int> outOf = readNumber(text, pos);
    if (!outOf || pos != text.size() || *outOf == 0 || *correct > *outOf)
        return std::nullopt;
    return Score{*correct, *outOf};
}

ScoreBands ResultFigures::bands(const QString& subject) const
{
    if (subject.isEmpty())
        return allBands;
    return bandsBySubject.value(subject, ScoreBands{});
}

ResultFigures computeResultFigures(const QList<AttemptValue>& attempts)
{
    struct Group {
        int tests = 0;
        double sum = 0;
        double highest = 0;
        double lowest = 100;
    };
    ResultFigures figures;
    QSet<QString> students;
    QHash<QString, QHash<QString, Group>> groups; // subject -> class -> figures

    for (const AttemptValue& attempt : attempts) {
        const StudentKeyParts parts = studentKeyParts(attempt.key);
        // Unambiguous: after the split neither the roll number nor the class holds a "-".
        students.insert(parts.rollNumber + u'-' + parts.name + u'-' + parts.className);
        const std::optional<Score> score = parseScore(attempt.value);
        if (!score) {
            ++figures.notSubmitted;
            continue;
        }
        ++figures.submitted;
        const double percent = score->percent();
        Group& group = groups[parts.subject][parts.className];
        ++group.tests;
        group.sum += percent;
        group.highest = std::max(group.highest, percent);
        group.lowest = std::min(group.lowest, percent);
        ++figures.allBands[score->band()];
        ++figures.bandsBySubject[parts.subject][score->band()];
    }
    figures.students = students.size();

    figures.subjects = groups.keys();
    std::sort(figures.subjects.begin(), figures.subjects.end());
    const QStringList& classes = classList();
    const auto classOrder = [&](const QString& name) {
        const qsizetype at = classes.indexOf(name);
        return at < 0 ? classes.size() : at;
    };
    for (const QString& subject : std::as_const(figures.subjects)) {
        const QHash<QString, Group>& byClass = groups.value(subject);
        QStringList classNames = byClass.keys();
        std::sort(classNames.begin(), classNames.end(), [&](const QString& a, const QString& b) {
            const qsizetype oa = classOrder(a), ob = classOrder(b);
            return oa != ob ? oa < ob : a < b;
        });
        for (const QString& className : std::as_const(classNames)) {
            const Group& g = byClass.value(className);
            figures.groups.append({subject, className, g.tests, g.sum / g.tests, g.highest, g.lowest});
        }
    }
    return figures;
}
