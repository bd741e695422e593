// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ResultReport.h"

#include "text/Isolated.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr int columnCount = 9;
// Each column's share of the table's width: roll number, name, class, subject, score, started,
// submitted, duration, attempt id.
constexpr std::array<qreal, columnCount> columnShares = {0.10, 0.13, 0.06, 0.11, 0.10, 0.11, 0.11, 0.08, 0.20};
// The least distance from the paper's edge to the text, in millimetres, whatever the margins of the
// device's page layout (a PDF writer has none).
constexpr qreal leastMarginMm = 20;

QFont reportFont(qreal pointSize, bool bold = false)
{
    QFont font(u"Sans Serif"_s);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// A cell's text broken into the lines its column allows. Most cells fit on one line and cost one
// measurement; a longer one wraps at word boundaries (anywhere inside a word wider than the column),
// as many lines as a page can hold, the last of them elided with "…" when even that is too few.
QStringList breakCell(const QString& text, const QFont& font, const QFontMetricsF& metrics, QPaintDevice* device,
                      qreal width, int maxLines)
{
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList cell;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (cell.size() + 1 == maxLines && line.textStart() + line.textLength() < text.size()) {
            cell.append(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        cell.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return cell;
}

class ReportPainter {
public:
    explicit ReportPainter(QPagedPaintDevice* device) : m_device(device), m_painter(device)
    {
        const qreal dpiX = device->logicalDpiX();
        const qreal dpiY = device->logicalDpiY();
        const auto pixelsX = [&](qreal mm) { return mm * dpiX / 25.4; };
        const auto pixelsY = [&](qreal mm) { return mm * dpiY / 25.4; };
        // The painter's origin is the top left corner of the page layout's paint rectangle.
        const QPageLayout page = device->pageLayout();
        const QRect paintRect = page.paintRectPixels(qRound(dpiX));
        const QMarginsF margins = page.margins(QPageLayout::Millimeter);
        const qreal left = pixelsX(std::max<qreal>(0, leastMarginMm - margins.left()));
        const qreal right = pixelsX(std::max<qreal>(0, leastMarginMm - margins.right()));
        const qreal top = pixelsY(std::max<qreal>(0, leastMarginMm - margins.top()));
        const qreal bottom = pixelsY(std::max<qreal>(0, leastMarginMm - margins.bottom()));
        m_body = QRectF(left, top, paintRect.width() - left - right, paintRect.height() - top - bottom);

        m_point = dpiY / 72;
        m_padding = 4 * m_point;
        m_footer = m_bodyMetrics.height() + 5 * m_point;
        m_lineHeight = m_bodyMetrics.height();
        qreal x = m_body.left();
        for (int column = 0; column < columnCount; ++column) {
            m_columnLeft[column] = x;
            x += m_body.width() * columnShares[column];
        }
        m_columnLeft[columnCount] = m_body.right();
        m_painter.setPen(Qt::black);
    }

    void heading(const QString& search, const QDateTime& when, qsizetype entries)
    {
        m_painter.setFont(m_titleFont);
        m_y = m_body.top();
        textLine(u"Tallyfern results"_s, m_titleMetrics);
        m_painter.setFont(m_bodyFont);
        QStringList lines = {u"Printed %1"_s.arg(when.toString(u"yyyy-MM-dd HH:mm"_s))};
        if (!search.isEmpty())
            lines.append(u"Search: %1"_s.arg(isolated(search)));
        lines.append(entries == 1 ? u"1 entry"_s : u"%1 entries"_s.arg(entries));
        for (const QString& line : lines) {
            m_y += 6 * m_point;
            for (const QString& part : breakCell(line, m_bodyFont, m_bodyMetrics, m_device, m_body.width(), 10))
                textLine(part, m_bodyMetrics);
        }
        m_y += 12 * m_point;
        tableHeader();
    }

    void row(const QStringList& cells)
    {
        std::array<QStringList, columnCount> broken;
        int lines = 1;
        for (int column = 0; column < columnCount; ++column) {
            // The student's texts in their own direction, the score in the program's.
            const QString text = column < columnCount - 1 ? isolated(cells.at(column)) : cells.at(column);
            broken[column] = breakCell(text, m_bodyFont, m_bodyMetrics, m_device, cellWidth(column), maxLinesInRow());
            lines = std::max(lines, int(broken[column].size()));
        }
        const qreal height = lines * m_lineHeight + 2 * m_padding;
        if (m_y + height > tableBottom()) {
            nextPage();
            tableHeader();
        }
        paintCells(broken, height, m_bodyMetrics);
    }

    void finish()
    {
        closePage();
        m_painter.end();
    }

    // Stops the print run: a printer drops what it was given where its engine can.
    void abort()
    {
        closePage();
        if (auto* printer = dynamic_cast<QPrinter*>(m_device))
            printer->abort();
        m_painter.end();
    }

    int pages() const { return m_page; }

private:
    qreal cellWidth(int column) const { return m_columnLeft[column + 1] - m_columnLeft[column] - 2 * m_padding; }
    qreal tableBottom() const { return m_body.bottom() - m_footer; }
    // The most lines a row can have and still fit on a page below the header row.
    int maxLinesInRow() const
    {
        const qreal room = tableBottom() - m_body.top() - m_headerHeight - 2 * m_padding;
        return std::max(1, int(room / m_lineHeight));
    }

    void textLine(const QString& text, const QFontMetricsF& metrics)
    {
        m_painter.drawText(QPointF(m_body.left(), m_y + metrics.ascent()), text);
        m_y += metrics.height();
    }

    void tableHeader()
    {
        static const QStringList header = {u"Roll number"_s, u"Name"_s,      u"Class"_s,    u"Subject"_s,   u"Score"_s,
                                           u"Started"_s,     u"Submitted"_s, u"Duration"_s, u"Attempt id"_s};
        std::array<QStringList, columnCount> broken;
        int lines = 1;
        for (int column = 0; column < columnCount; ++column) {
            broken[column] =
                breakCell(header.at(column), m_headerFont, m_headerMetrics, m_device, cellWidth(column), 3);
            lines = std::max(lines, int(broken[column].size()));
        }
        m_headerHeight = lines * m_headerMetrics.height() + 2 * m_padding;
        m_tableTop = m_y;
        m_painter.fillRect(QRectF(m_body.left(), m_y, m_body.width(), m_headerHeight), QColor(0xe8, 0xe8, 0xe8));
        m_painter.setFont(m_headerFont);
        paintCells(broken, m_headerHeight, m_headerMetrics);
        m_painter.setFont(m_bodyFont);
    }

    void paintCells(const std::array<QStringList, columnCount>& broken, qreal height, const QFontMetricsF& metrics)
    {
        for (int column = 0; column < columnCount; ++column) {
            qreal baseline = m_y + m_padding + metrics.ascent();
            for (const QString& line : broken[column]) {
                m_painter.drawText(QPointF(m_columnLeft[column] + m_padding, baseline), line);
                baseline += metrics.height();
            }
        }
        m_y += height;
        m_painter.setPen(QPen(Qt::gray, 0.5 * m_point));
        m_painter.drawLine(QPointF(m_body.left(), m_y), QPointF(m_body.right(), m_y));
        m_painter.setPen(Qt::black);
    }

    // The table's outline and its column lines, once per page, and the page's number at its foot.
    void closePage()
    {
        m_painter.setPen(QPen(Qt::gray, 0.5 * m_point));
        m_painter.drawLine(QPointF(m_body.left(), m_tableTop), QPointF(m_body.right(), m_tableTop));
        for (const qreal x : m_columnLeft)
            m_painter.drawLine(QPointF(x, m_tableTop), QPointF(x, m_y));
        m_painter.setPen(Qt::black);
        m_painter.setFont(m_bodyFont);
        const QString number = QString::number(m_page);
        m_painter.drawText(QPointF(m_body.right() - m_bodyMetrics.horizontalAdvance(number),
                                   m_body.bottom() - m_bodyMetrics.descent()),
                           number);
    }

    void nextPage()
    {
        closePage();
        m_device->newPage();
        ++m_page;
        m_y = m_body.top();
    }

    QPagedPaintDevice* m_device;
    QPainter m_painter;
    const QFont m_titleFont = reportFont(18, true);
    const QFont m_headerFont = reportFont(9, true);
    const QFont m_bodyFont = reportFont(9);
    const QFontMetricsF m_titleMetrics{m_titleFont, m_device};
    const QFontMetricsF m_headerMetrics{m_headerFont, m_device};
    const QFontMetricsF m_bodyMetrics{m_bodyFont, m_device};
    QRectF m_body;
    std::array<qreal, columnCount + 1> m_columnLeft{};
    qreal m_point = 1;
    qreal m_padding = 0;
    qreal m_footer = 0;
    qreal m_lineHeight = 0;
    qreal m_headerHeight = 0;
    qreal m_tableTop = 0;
    qreal m_y = 0;
    int m_page = 1;
};

} // namespace

QStringList ResultReport::rowCells(const AttemptRecord& attempt)
{
    return {attempt.rollNumber,
            attempt.nameTyped,
            attempt.className,
            attempt.subject,
            attempt.resultText(),
            AttemptLog::localTimeText(attempt.startedAt),
            AttemptLog::localTimeText(attempt.submittedAt),
            AttemptLog::durationText(attempt),
            attempt.id};
}

ResultReport::Printed ResultReport::print(const QList<AttemptRecord>& attempts, const QString& search,
                                          const QDateTime& when, QPagedPaintDevice* device, const Progress& progress)
{
    // Nine columns need the paper's long side across.
    device->setPageOrientation(QPageLayout::Landscape);
    ReportPainter report(device);
    report.heading(search, when, attempts.size());
    for (qsizetype i = 0; i < attempts.size(); ++i) {
        // Asked every few rows, not per row: 32 rows paint in a few milliseconds.
        if (progress && i % 32 == 0 && !progress(i, attempts.size())) {
            report.abort();
            return {report.pages(), true};
        }
        report.row(rowCells(attempts.at(i)));
    }
    report.finish();
    if (progress)
        progress(attempts.size(), attempts.size());
    return {report.pages(), false};
}
