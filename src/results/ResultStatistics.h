// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/AttemptScores.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

// One attempt as the results hold it: its student key and the text stored under it.
struct AttemptValue {
    QString key;
    QString value;
};

// A score text ("3 / 5") read back (record/ScoreText.h).
struct Score {
    int correct = 0;
    int outOf = 0;

    double percent() const { return 100.0 * correct / outOf; }
    // Which of the ten 10 % bands the score falls in; 100 % counts in the top one.
    int band() const { return qMin(9, int(qint64(correct) * 10 / outOf)); }
};

// Whether a key of the store is a student key: every key but the program's own ("theme", "admin",
// "subject", "ques", "studentList" and the kept unreadable attempt lists "studentList.unreadable.*").
bool isStudentKey(QStringView key);

// The figures of one subject and class.
struct GroupFigures {
    QString subject;
    QString className;
    int tests = 0;
    double averagePercent = 0;
    double highestPercent = 0;
    double lowestPercent = 0;
};

using ScoreBands = std::array<int, 10>;

// What the dashboard shows.
struct ResultFigures {
    qsizetype submitted = 0;    // entries of the attempt list whose text is a score
    qsizetype notSubmitted = 0; // student keys of the store that hold "Not Submited": started, not finished
    qsizetype students = 0;     // distinct roll number + name + class, over the attempt list
    // By subject (in code-point order), then class (in the order of the class list).
    QList<GroupFigures> groups;
    // The subjects with at least one score, in the order of groups.
    QStringList subjects;
    ScoreBands allBands{};
    QHash<QString, ScoreBands> bandsBySubject;

    // The bands of one subject; an empty text is the attempts whose key names no subject (every
    // subject's are allBands).
    ScoreBands bands(const QString& subject) const;
};

// The figures of the attempt records: each with a score counts as submitted (its student the roll
// number, name and class), each without as started and not finished. Pure and thread-safe.
ResultFigures computeAttemptFigures(const QList<AttemptScore>& attempts);
