// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/AttemptLog.h"
#include "results/StoreSnapshot.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The results as a spreadsheet file: UTF-8 with a byte-order mark and CR LF line ends (so Excel
// and LibreOffice read the accents right), the header
// Roll number,Name,Class,Subject,Score,Out of,Percent,Status, then one row per attempt.
// Cells are quoted as RFC 4180 says (those holding a comma, a quote, CR or LF; quotes doubled).
// A cell that starts with =, +, -, @, tab or CR gets a leading ' first, so that no spreadsheet
// runs it as a formula.
namespace ResultCsv {

// "tallyfern-results-YYYY-MM-DD.csv"
QString defaultFileName(QDate date);

// The cell as it is written: guarded against formulas, then quoted where needed.
QString cell(const QString& text);

// The whole file. Pure and thread-safe.
QByteArray encode(const QList<AttemptValue>& attempts);

// The file of attempt records, one row per attempt: the columns above (the name as the student
// typed it), then Started, Submitted (local time, "yyyy-MM-dd HH:mm:ss"), Duration ("H:MM:SS")
// and Attempt id. Pure and thread-safe.
QByteArray encodeAttempts(const QList<AttemptRecord>& attempts);
// The cells of an attempt's row, unquoted, in the order of the header.
QStringList attemptCells(const AttemptRecord& attempt);

// The same file for the given keys (duplicates kept), each value read from the snapshot as
// attemptValues() reads it, without a list of copies in between. Pure and thread-safe.
QByteArray encode(const StoreValues& values, const QStringList& keys);

// The rows of a list of entries, encoded once, each found again by its position in the list: an
// export of the list, or of any search of it, then copies rows already made. Made from a
// snapshot, they hold what the store held then.
class EncodedRows {
public:
    EncodedRows() = default;
    // The rows of `keys`, each exactly as encode(values, keys) writes it. Pure and thread-safe.
    static EncodedRows encode(const StoreValues& values, const QStringList& keys);

    qsizetype size() const { return m_ends.size(); }
    // Row `position`, CR LF included.
    QByteArrayView row(qsizetype position) const;
    // Every row, in order.
    QByteArrayView all() const { return QByteArrayView(m_bytes); }

private:
    QByteArray m_bytes;
    QList<qsizetype> m_ends; // where each row ends in m_bytes
};

// The whole file: the header, then every row (or those at `positions`). Pure and thread-safe.
QByteArray file(const EncodedRows& rows, const std::optional<QList<qsizetype>>& positions = std::nullopt);

// Writes the bytes to a temporary file beside `path` and renames it over `path` only once every
// byte is on disk: a failure leaves no half file and `path` as it was. On failure returns false
// and sets *error to a sentence that names the reason.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error);
// The same for file(rows, positions), without the whole file made first in memory.
bool writeFile(const QString& path, const EncodedRows& rows, const std::optional<QList<qsizetype>>& positions,
               QString* error);

} // namespace ResultCsv
