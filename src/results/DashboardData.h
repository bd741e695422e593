// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ItemAnalysis.h"
#include "results/ResultStatistics.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// Everything the dashboard shows.
struct DashboardData {
    ResultFigures figures;
    QString subject;         // the current subject, "" when none
    qsizetype questions = 0; // rows of the stored question list
    // The current question set's questions over the submitted attempts taken on it.
    ItemAnalysis items;
};

// The stored question set, as the item analysis takes it.
struct CurrentQuestionSet {
    QString subject;                  // the current subject, "" when none
    std::optional<QuestionRows> rows; // none when no set is stored or it cannot be read
    QString fingerprint;              // of the stored set's bytes, as records name it; "" with no rows
};

// Pure and thread-safe: everything the dashboard shows, from the current set and the records (the
// answers of those taken on that set packed for its questions).
DashboardData computeDashboardData(const CurrentQuestionSet& set, const AttemptScores& scores);

// Takes a snapshot of the store of this run (its in-memory copy, implicitly shared: the window pays
// for no copy and no read) and finds the current set in it on a worker thread, reads the records in
// their compact form on the store's writer thread, then computes everything on a worker thread.
// Nothing (empty figures) unless an AdminSession is open.
QCoro::Task<DashboardData> loadDashboardData();
