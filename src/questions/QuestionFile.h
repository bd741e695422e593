// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/JsonRows.h"
#include "text/PackedRows.h"

#include <QByteArrayView>
#include <QString>

#include <QCoroTask>

// What reading a question file gave: all its rows, or the reason it cannot be used.
struct CsvReadResult {
    PackedRows rows;           // every cell as its UTF-8 bytes
    QString error;             // for a person to read; empty when the file was read
    qint64 errorOffset = -1;   // where the bytes stop being UTF-8, when that is the reason
    bool lineFeedRows = false; // no row ended with CR LF, so the rows were read as ending with LF

    bool ok() const { return error.isEmpty(); }
};

// A larger file is refused before it is read.
inline constexpr qint64 maxQuestionFileBytes = qint64(256) * 1024 * 1024;

// Reads the question file at path in 64 KiB pieces through CsvReader, on the calling thread.
//
// The rows are read by the dialect (rows end with CR LF). When no row ended with CR LF but reading
// the same bytes with LF wherever the dialect would need CR LF ends at least one row with LF, the
// file was written with LF line ends (as spreadsheets on Linux and macOS and most text editors
// save CSV), and that second reading is the result. A file with any CR LF row end is read by the
// dialect alone, its lone line feeds staying text.
CsvReadResult readQuestionFile(const QString& path);

// The same rule over bytes in memory; `name` stands for the file in messages.
CsvReadResult readQuestionBytes(QByteArrayView bytes, const QString& name);

// readQuestionFile on a worker thread: the calling thread's event loop keeps running, and the rows
// arrive once the whole file has been read.
QCoro::Task<CsvReadResult> getPlatFormDependentCSVData(QString path);
