// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/AttemptRecord.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The results as a spreadsheet file: UTF-8 with a byte-order mark and CR LF line ends (so Excel
// and LibreOffice read the accents right), the header
// Roll number,Name,Class,Subject,Score,Out of,Percent,Status,Started,Submitted,Duration,Attempt id,
// then one row per attempt.
// Cells are quoted as RFC 4180 says (those holding a comma, a quote, CR or LF; quotes doubled).
// A cell that starts with tab or CR, or with =, +, -, @ (or their full-width forms) after any
// blanks, line breaks, zero-width spaces and byte-order marks, gets a leading ' first, so that no
// spreadsheet runs it as a formula.
namespace ResultCsv {

// "tallyfern-results-YYYY-MM-DD.csv"
QString defaultFileName(QDate date);

// The file of attempt records, one row per attempt: the name as the student typed it; Score, Out
// of, Percent and "Submitted" for a submitted attempt, three empty cells and "Not Submited" for
// one that is not; Started, Submitted (local time, "yyyy-MM-dd HH:mm:ss"), Duration ("H:MM:SS")
// and Attempt id. Pure and thread-safe.
QByteArray encodeAttempts(const QList<AttemptRecord>& attempts);
// The cells of an attempt's row, unquoted, in the order of the header.
QStringList attemptCells(const AttemptRecord& attempt);

// Writes the bytes to a temporary file beside `path` and renames it over `path` only once every
// byte is on disk: a failure leaves no half file and `path` as it was. On failure returns false
// and sets *error to a sentence that names the reason.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace ResultCsv
