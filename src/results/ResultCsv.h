// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/AttemptLog.h"
#include "results/StoreSnapshot.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <QStringList>

// The results as a spreadsheet file: UTF-8 with a byte-order mark and CR LF line ends (so Excel
// and LibreOffice read the accents right), the header
// Roll number,Name,Class,Subject,Score,Out of,Percent,Status, then one row per attempt.
// Cells are quoted as RFC 4180 says (those holding a comma, a quote, CR or LF; quotes doubled).
// A cell that starts with tab or CR, or with =, +, -, @ (or their full-width forms) after any
// blanks, line breaks, zero-width spaces and byte-order marks, gets a leading ' first, so that no
// spreadsheet runs it as a formula.
namespace ResultCsv {

// "tallyfern-results-YYYY-MM-DD.csv"
QString defaultFileName(QDate date);

// The whole file for the given keys (duplicates kept), each value read from the snapshot as
// attemptValues() reads it. Pure and thread-safe.

// The file of attempt records, one row per attempt: the columns above (the name as the student
// typed it), then Started, Submitted (local time, "yyyy-MM-dd HH:mm:ss"), Duration ("H:MM:SS")
// and Attempt id. Pure and thread-safe.
QByteArray encodeAttempts(const QList<AttemptRecord>& attempts);
// The cells of an attempt's row, unquoted, in the order of the header.
QStringList attemptCells(const AttemptRecord& attempt);

QByteArray encode(const StoreValues& values, const QStringList& keys);

// Writes the bytes to a temporary file beside `path` and renames it over `path` only once every
// byte is on disk: a failure leaves no half file and `path` as it was. On failure returns false
// and sets *error to a sentence that names the reason.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error);

// The export of the results page: takes a snapshot of the store of this run, then encodes the rows
// of `keys` and writes them to `path` on a worker thread. Yields why it failed; empty once written.
QCoro::Task<QString> exportFile(QStringList keys, QString path);

} // namespace ResultCsv
