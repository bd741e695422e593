// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/AttemptLog.h"

#include <QDate>
#include <QList>
#include <QString>

// The results as an Excel workbook (.xlsx, written with libxlsxwriter): one sheet, the header row
// of the CSV export frozen above one row per attempt. Scores, questions and percentages are
// numbers, roll numbers and every other text are strings (so 007 stays 007 and no text is ever
// read as a formula), Started and Submitted are dates with times (local time), Duration is a time.
namespace ResultXlsx {

// "tallyfern-results-YYYY-MM-DD.xlsx"
QString defaultFileName(QDate date);

// Writes the workbook to a temporary file beside `path` (readable to its owner alone) and renames
// it over `path` once it is complete: a failure leaves no half file and `path` as it was. A `path`
// that is a symbolic link is refused. On failure returns false and sets
// *error to a sentence that names the reason. Thread-safe.
bool writeFile(const QString& path, const QList<AttemptRecord>& attempts, QString* error);

} // namespace ResultXlsx
