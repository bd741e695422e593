// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/StoreSnapshot.h"

#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "questions/utils.h"
#include "record/ScoreText.h"

#include <QSet>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Reads ASCII digits from `pos`; nullopt when there are none or the number does not fit an int.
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

bool isStudentKey(QStringView key)
{
    return key != PrefKey::theme && key != PrefKey::admin && key != PrefKey::subject && key != PrefKey::ques &&
           key != PrefKey::studentList && !key.startsWith(QStringView(AttemptLog::keptListPrefix));
}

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

ResultFigures computeResultFigures(const StoreValues& values)
{
    ResultFigures figures;
    const auto listIt = values.constFind(PrefKey::studentList);
    const QStringList* list = listIt == values.cend() ? nullptr : std::get_if<QStringList>(&*listIt);
    const QStringList noKeys;
    const QStringList& keys = list ? *list : noKeys;

    // Everything below is views into the keys of the snapshot, which outlives this function's work;
    // only the few keys with fewer than three "-" need a text of their own for the student.
    QSet<QStringView> students;
    students.reserve(keys.size());
    std::vector<QString> madeStudents;
    QHash<QStringView, SubjectGroups> groups;
    QString converted;

    for (const QString& key : keys) {
        const StudentKeyViews parts = studentKeyViews(key);
        // Roll number, name and class joined by "-", as studentKeyParts gives them: the key's own
        // text up to the end of the class.
        if (parts.pieces >= 3) {
            students.insert(QStringView(key).first(parts.className.data() + parts.className.size() - key.data()));
        } else {
            madeStudents.push_back(key + (parts.pieces == 1 ? u"--"_s : u"-"_s));
            students.insert(madeStudents.back());
        }
        const auto found = values.constFind(key);
        const QString* text = found == values.cend() ? nullptr : PreferenceStore::textOf(*found, converted);
        const auto parsed = text ? ScoreText::parse(*text) : std::nullopt;
        const std::optional<Score> score =
            parsed ? std::optional<Score>({parsed->first, parsed->second}) : std::nullopt;
        if (!score)
            continue;
        ++figures.submitted;
        SubjectGroups& subjectGroups = groups[parts.subject];
        const double percent = score->percent();
        if (parts.classIndex >= 0)
            subjectGroups.listed[parts.classIndex].add(percent);
        else
            subjectGroups.others[parts.className].add(percent);
        ++subjectGroups.bands[score->band()];
        ++figures.allBands[score->band()];
    }
    figures.students = students.size();

    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto* text = std::get_if<QString>(&*it);
        if (text && *text == u"Not Submited" && isStudentKey(it.key()))
            ++figures.notSubmitted;
    }

    addGroups(figures, groups);
    return figures;
}
