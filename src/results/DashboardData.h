// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/StoreSnapshot.h"

#include <QCoro/QCoroTask>
#include <QString>

// Everything the dashboard shows.
struct DashboardData {
    ResultFigures figures;
    QString subject;         // the current subject, "" when none
    qsizetype questions = 0; // rows of the stored question list
};

// Pure and thread-safe: everything the dashboard shows, from a snapshot of the store's entries.
DashboardData computeDashboardData(const StoreValues& values);

// Takes a snapshot of the store of this run (its in-memory copy, implicitly shared: the window
// pays for no copy and no read), then reads and computes everything from it on a worker thread.
QCoro::Task<DashboardData> loadDashboardData();
