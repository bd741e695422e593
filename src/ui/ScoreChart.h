// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultStatistics.h"

#include <QWidget>

class QBarSet;
class QBarSeries;
class QChart;
class QChartView;
class QValueAxis;

// The score distribution: one bar for each 10 % band. For screen readers the chart's view carries
// the accessible name "Score distribution" and, as its description, the counts of every band.
class ScoreChart final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreChart)

public:
    explicit ScoreChart(QWidget* parent = nullptr);

    void setBands(const ScoreBands& bands);
    const ScoreBands& bands() const { return m_bands; }

    // "0–10 %: 2 tests; 10–20 %: 0 tests; …", what screen readers are given.
    static QString describe(const ScoreBands& bands);
    // "0–10", …, "90–100"
    static QString bandLabel(int band);

    QChartView* view() const { return m_view; }

private:
    void applyTheme();

    ScoreBands m_bands{};
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QBarSet* m_set = nullptr;
    QValueAxis* m_countAxis = nullptr;
};
