// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultStatistics.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

// The printed results: a heading with the date, the search (if any) and the number of entries,
// then a table of the entries (roll number, name, class, subject, score) whose header row is
// repeated at the top of every page, and the page number at the foot of each page. Black on
// white, whatever theme the window shows: it is for paper.
namespace ResultReport {

// The cells of an entry's row, as printed.
QStringList rowCells(const AttemptValue& attempt);

// Paints the report straight onto the device's pages (a QPrinter, or a QPdfWriter), one row after
// the other: the time it takes grows with the number of entries and nothing else. It paints with
// QPainter alone, so it may run on a worker thread; nothing else may paint on the device meanwhile.
void print(const QList<AttemptValue>& attempts, const QString& search, const QDateTime& when,
           QPagedPaintDevice* device);

} // namespace ResultReport
