// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/AttemptScores.h"
#include "text/QuestionRows.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// How each question of a set fared over the submitted attempts at it, as the quiz statistics of
// the large learning platforms report it.
struct ItemFigures {
    QString question;
    double facility = 0;                  // the share of attempts that got it right, 0 to 1
    std::optional<double> discrimination; // upper minus lower group's share right; none under 2 attempts
    std::array<int, 4> optionCounts{};    // how often each option, A to D, was chosen
    int unanswered = 0;

    bool tooHard() const { return facility < 0.20; }
    bool tooEasy() const { return facility > 0.95; }
    bool negative() const { return discrimination && *discrimination < 0; }
    bool unusedOption() const;
    bool flagged() const { return tooHard() || tooEasy() || negative() || unusedOption(); }
    // "almost nobody right", "almost everybody right", "negative discrimination", "an option
    // nobody chose", joined by "; "; empty when none.
    QString marks() const;
};

struct ItemAnalysis {
    qsizetype attempts = 0;
    QList<ItemFigures> items;
};

// The share of attempts in each of the upper and lower groups.
inline constexpr double discriminationGroupShare = 0.27;

// Pure and thread-safe. `rows` is the question set (cells: question, A-D, answer); `answers` holds
// per attempt the option chosen for each of its questions (0-3, -1 none), packed for as many
// questions as `rows` has (or no attempts). An answer is right as the quiz counts it: the chosen option's text is
// the answer (no choice matches only an empty answer). The groups: the attempts ordered by their
// number of right answers, highest first (ties in the order given), the first and the last
// round(27 % of them), at least one each, for two attempts or more.
ItemAnalysis analyseItems(const QuestionRows& rows, const PackedAnswers& answers);

// The table as a sentence for screen readers: how many attempts, and each marked question with
// its marks.
QString itemAnalysisText(const ItemAnalysis& analysis);
