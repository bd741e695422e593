// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ItemAnalysis.h"
#include "results/ResultStatistics.h"

#include <QCoro/QCoroTask>
#include <QString>

// Everything the dashboard shows.
struct DashboardData {
    ResultFigures figures;
    QString subject;         // the current subject, "" when none
    qsizetype questions = 0; // rows of the stored question list
    // The current question set's questions over the submitted attempts taken on it.
    ItemAnalysis items;
};

// Reads the records on the store's writer thread and takes a snapshot of the store of this run (its
// in-memory copy, implicitly shared: the window pays for no copy and no read), then computes
// everything on a worker thread. Nothing (empty figures) unless an AdminSession is open.
QCoro::Task<DashboardData> loadDashboardData();
