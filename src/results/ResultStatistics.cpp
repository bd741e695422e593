// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultStatistics.h"

#include "questions/utils.h"

#include <QSet>

#include <algorithm>

namespace {

constexpr int classCount = 8; // entries of classList()

struct Group {
    int tests = 0;
    double sum = 0;
    double highest = 0;
    double lowest = 100;

    void add(double percent)
    {
        ++tests;
        sum += percent;
        highest = std::max(highest, percent);
        lowest = std::min(lowest, percent);
    }
};

struct SubjectGroups {
    std::array<Group, classCount> listed{}; // the classes of the class list, in its order
    QHash<QStringView, Group> others;       // any other class text (keys not made by the home screen)
    ScoreBands bands{};
};

// The groups' figures: subjects in code-point order (as QString compares them), then classes in
// the order of the class list, then any other class text.
void addGroups(ResultFigures& figures, const QHash<QStringView, SubjectGroups>& groups)
{
    QList<std::pair<QString, const SubjectGroups*>> subjects;
    subjects.reserve(groups.size());
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        subjects.append({it.key().toString(), &*it});
    std::sort(subjects.begin(), subjects.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const QStringList& classes = classList();
    for (const auto& [subject, byClass] : std::as_const(subjects)) {
        figures.subjects.append(subject);
        figures.bandsBySubject.insert(subject, byClass->bands);
        const auto append = [&](const QString& className, const Group& g) {
            figures.groups.append({subject, className, g.tests, g.sum / g.tests, g.highest, g.lowest});
        };
        for (int i = 0; i < classCount; ++i)
            if (byClass->listed[i].tests > 0)
                append(classes.at(i), byClass->listed[i]);
        QStringList others;
        for (auto it = byClass->others.cbegin(); it != byClass->others.cend(); ++it)
            others.append(it.key().toString());
        std::sort(others.begin(), others.end());
        for (const QString& className : std::as_const(others))
            append(className, byClass->others.value(className));
    }
}

} // namespace

ResultFigures computeAttemptFigures(const QList<AttemptScore>& attempts)
{
    ResultFigures figures;
    QSet<QString> students;
    QHash<QStringView, SubjectGroups> groups;
    for (const AttemptScore& attempt : attempts) {
        if (!attempt.score || attempt.questionCount <= 0 || *attempt.score > attempt.questionCount) {
            ++figures.notSubmitted;
            continue;
        }
        ++figures.submitted;
        // Each part apart; a "-" inside one of them cannot make two students one.
        students.insert(attempt.rollNumber + QChar(0) + attempt.name + QChar(0) + attempt.className);
        const Score score{*attempt.score, attempt.questionCount};
        SubjectGroups& subjectGroups = groups[attempt.subject];
        const double percent = score.percent();
        const int classIndex = classListIndex(attempt.className);
        if (classIndex >= 0)
            subjectGroups.listed[classIndex].add(percent);
        else
            subjectGroups.others[attempt.className].add(percent);
        ++subjectGroups.bands[score.band()];
        ++figures.allBands[score.band()];
    }
    figures.students = students.size();
    addGroups(figures, groups);
    return figures;
}

ScoreBands ResultFigures::bands(const QString& subject) const
{
    return bandsBySubject.value(subject, ScoreBands{});
}
