// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultStatistics.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QTextDocument;

// The printed results: a heading with the date, the search (if any) and the number of entries,
// then a table of the entries (roll number, name, class, subject, score) whose header row is
// repeated at the top of every page. Black on white, whatever theme the window shows: it is for
// paper.
namespace ResultReport {

std::unique_ptr<QTextDocument> build(const QList<AttemptValue>& attempts, const QString& search, const QDateTime& when);

// Lays the document out on the device's pages and paints them (a QPrinter, or a QPdfWriter).
void print(QTextDocument& document, QPagedPaintDevice* device);

} // namespace ResultReport
