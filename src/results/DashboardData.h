// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultStatistics.h"

#include <QCoro/QCoroTask>
#include <QString>

// Everything the dashboard shows.
struct DashboardData {
    ResultFigures figures;
    QString subject;         // the current subject, "" when none
    qsizetype questions = 0; // rows of the stored question list
};

// Reads the attempts, the subject and the question list from the store of this run (answered
// from its in-memory copy), then computes the figures and counts the questions on a worker thread.
QCoro::Task<DashboardData> loadDashboardData();
