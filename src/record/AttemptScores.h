// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The attempt records as the Dashboard counts them: of each record only the fields its figures
// need (no id, times or host), and the answers of one question set packed into one array rather
// than a list per record. Read by AttemptTable::readScores.

// One record's student, subject and score.
struct AttemptScore {
    QString rollNumber;
    QString name;
    QString className;
    QString subject;
    int questionCount = 0;
    std::optional<int> score; // none until submitted
};

// The options chosen in attempts at one question set: per attempt one byte for each question
// (0-3, -1 none), attempt after attempt.
class PackedAnswers {
public:
    PackedAnswers() = default;
    explicit PackedAnswers(qsizetype questions) : m_questions(questions) {}

    qsizetype questions() const { return m_questions; }
    qsizetype attempts() const { return m_attempts; }
    // Question q of attempt a.
    qint8 at(qsizetype a, qsizetype q) const { return qint8(m_bytes.at(a * m_questions + q)); }
    // One attempt's options: those past the set's questions are dropped, missing ones are none.
    void append(const QList<qint8>& chosen)
    {
        for (qsizetype q = 0; q < m_questions; ++q)
            m_bytes.append(char(q < chosen.size() ? chosen.at(q) : -1));
        ++m_attempts;
    }
    void reserve(qsizetype attempts) { m_bytes.reserve(attempts * m_questions); }

private:
    qsizetype m_questions = 0;
    qsizetype m_attempts = 0; // counted apart: a set of no questions still has its attempts
    QByteArray m_bytes;
};

struct AttemptScores {
    QList<AttemptScore> attempts; // every record, started or submitted
    // The answers of the submitted records taken on the question set asked for.
    PackedAnswers answers;
};
