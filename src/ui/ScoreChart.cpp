// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ScoreChart.h"

#include "ui/ReachableWidgetAccessible.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A chart view that screen readers announce as a chart (a plain QChartView is a "client" area).
class ScoreChartView final : public QChartView {
    Q_OBJECT

public:
    using QChartView::QChartView;
};

// Accessibility factory that gives a ScoreChartView widget an interface with the Chart role; for
// every other class name or object it returns nullptr, leaving the interface to other factories or
// Qt's default.
QAccessibleInterface* chartAccessible(const QString& className, QObject* object)
{
    if (className == u"ScoreChartView" && object && object->isWidgetType())
        return new ReachableWidgetAccessible(static_cast<QWidget*>(object), QAccessible::Chart);
    return nullptr;
}

} // namespace

// Builds the chart with ten zeroed bars, styles it, then passes the all-zero m_bands through
// setBands() so the count axis and the accessible description exist before any real data arrives.
ScoreChart::ScoreChart(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setBackgroundRoundness(0);
    m_chart->setMargins(QMargins(4, 4, 4, 4));

    m_set = new QBarSet(u"Tests"_s);
    // One slot per band, so setBands() can replace() indexes 0 to 9 without appending.
    for (int i = 0; i < 10; ++i)
        m_set->append(0);
    auto* series = new QBarSeries;
    series->append(m_set);
    series->setBarWidth(0.8);
    m_chart->addSeries(series);

    auto* bandAxis = new QBarCategoryAxis;
    for (int i = 0; i < 10; ++i)
        bandAxis->append(bandLabel(i));
    bandAxis->setTitleText(u"Score (%)"_s);
    m_chart->addAxis(bandAxis, Qt::AlignBottom);
    series->attachAxis(bandAxis);
    m_countAxis = new QValueAxis;
    m_countAxis->setLabelFormat(u"%d"_s);
    m_countAxis->setTitleText(u"Tests"_s);
    m_chart->addAxis(m_countAxis, Qt::AlignLeft);
    series->attachAxis(m_countAxis);

    // The static initialiser installs the factory once per process, however many charts are made,
    // and before the view below is created, so the view's accessible interface can come from it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(chartAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    m_view = new ScoreChartView(m_chart, this);
    m_view->setObjectName(u"scoreChart"_s);
    m_view->setAccessibleName(u"Score distribution"_s);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(260);
    m_view->setFocusPolicy(Qt::StrongFocus); // so a screen reader's Tab stops at it and reads it
    // The view takes the focus, never its viewport: Qt's interface of that plain widget would offer
    // its focus action to assistive technology even behind an open dialog.
    m_view->viewport()->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_view);

    // After both axes are added, because applyTheme() styles whatever axes the chart holds at that
    // moment.
    applyTheme();
    connect(Theme::instance(), &Theme::displayedThemeChanged, this, [this] { applyTheme(); });
    setBands(m_bands);
}

QString ScoreChart::bandLabel(int band)
{
    // Band 3 gives "30–40"; band 9 gives "90–100".
    return u"%1–%2"_s.arg(band * 10).arg(band * 10 + 10);
}

QString ScoreChart::describe(const ScoreBands& bands)
{
    QStringList parts;
    for (int i = 0; i < 10; ++i)
        parts.append(u"%1 %: %2 %3"_s.arg(bandLabel(i)).arg(bands[i]).arg(bands[i] == 1 ? u"test"_s : u"tests"_s));
    return parts.join(u"; "_s);
}

void ScoreChart::setBands(const ScoreBands& bands)
{
    m_bands = bands;
    for (int i = 0; i < 10; ++i)
        m_set->replace(i, bands[i]);
    const int highest = *std::max_element(bands.begin(), bands.end());
    // Whole numbers on the count axis: at most 6 ticks, at a round step.
    int step = 1;
    // The step doubles or grows by 2.5 until five steps cover the highest count. For highest 23,
    // step goes 1, 2, 5 and stops because 23 ≤ 25.
    for (int k = 0; highest > step * 5; ++k)
        step = k % 3 == 1 ? step * 5 / 2 : step * 2; // 1, 2, 5, 10, 20, 50, …
    // Rounds the highest count up to a whole step: for 23 with step 5, top is 25 and the tick
    // count is 6. With all zeros, top is at least one step (1), so the range is never empty.
    const int top = std::max(step, (highest + step - 1) / step * step);
    m_countAxis->setRange(0, top);
    m_countAxis->setTickCount(top / step + 1);
    m_view->setAccessibleDescription(describe(bands));
}

// Also runs on every displayed-theme change through the connection in the constructor.
void ScoreChart::applyTheme()
{
    const QColor surface = Theme::color(ColorRole::SurfaceContainerLow);
    const QColor text = Theme::color(ColorRole::OnSurface);
    const QColor grid = Theme::color(ColorRole::OutlineVariant);
    m_chart->setBackgroundBrush(surface);
    m_chart->setPlotAreaBackgroundVisible(false);
    m_set->setColor(Theme::color(ColorRole::Primary));
    m_set->setBorderColor(Theme::color(ColorRole::Primary));
    for (QAbstractAxis* axis : m_chart->axes()) {
        axis->setLabelsColor(text);
        axis->setTitleBrush(text);
        axis->setLinePenColor(grid);
        axis->setGridLineColor(grid);
        axis->setLabelsFont(Theme::font(TextStyle::BodySmall));
        axis->setTitleFont(Theme::font(TextStyle::BodyMedium));
    }
}

#include "ScoreChart.moc"
