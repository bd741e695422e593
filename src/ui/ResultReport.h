// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/AttemptLog.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;

// The printed results, on landscape pages: a heading with the date, the search (if any) and the number of entries,
// then a table of the attempts (roll number, name as typed, class, subject, score, started,
// submitted, duration, attempt id) whose header row is
// repeated at the top of every page, and the page number at the foot of each page. Black on
// white, whatever theme the window shows: it is for paper.
namespace ResultReport {

// The cells of an attempt's row, as printed.
QStringList rowCells(const AttemptRecord& attempt);

// Told how many rows are painted so far, of how many; returning false stops the report there. Asked
// every few rows (a few milliseconds of painting), so a stop takes effect promptly.
using Progress = std::function<bool(qsizetype done, qsizetype total)>;

struct Printed {
    int pages = 0;          // the pages painted
    bool cancelled = false; // `progress` stopped it
};

// Paints the report straight onto the device's pages (a QPrinter, or a QPdfWriter), one row after
// the other: the time it takes grows with the number of entries and nothing else. It paints with
// QPainter alone, so it may run on a worker thread; nothing else may paint on the device meanwhile.
// When `progress` stops it, a QPrinter's print run is aborted where its engine can abort one; Qt's
// PDF engine cannot, so the pages so far end the document (a caller printing to a file removes it).
Printed print(const QList<AttemptRecord>& attempts, const QString& search, const QDateTime& when,
              QPagedPaintDevice* device, const Progress& progress = {});

} // namespace ResultReport
