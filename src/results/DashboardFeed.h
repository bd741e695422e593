// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/DashboardData.h"
#include "results/ReadingTurns.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

// The Dashboard's figures, read for it: computed off the window's thread (loadDashboardData) and
// told, with why the records' source (a lab's server) could not be read (AttemptLog::sourceError).
// Once it has told figures it reads again whenever the source says new records arrived
// (AttemptSource::recordsChanged). A reading that fails at the source after figures were told tells
// none: those stay, rather than turn to zeros, and the note says why.
//
// Owned by what it reads for (a QObject child): once that goes, nothing more is told.
class DashboardFeed final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardFeed)

public:
    explicit DashboardFeed(QObject* owner);

    // Reads the figures and tells them (the signals below). One asked for while one runs follows it,
    // once however often it was asked for. Done at once when it only noted that it follows, else
    // once this reading has told what it read.
    QCoro::Task<> read();

    // Figures were told (figuresRead).
    bool hasFigures() const { return m_hasFigures; }

signals:
    // After each reading: why the source could not be read; "" when it could, or with no source.
    void sourceErrorRead(const QString& error);
    // The figures computed; one that follows this reading may already run.
    void figuresRead(const DashboardData& data);

private:
    ReadingTurns m_turns;
    bool m_hasFigures = false;
};
