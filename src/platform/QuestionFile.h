// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/JsonRows.h"

#include <QString>

#include <QCoroTask>

// What reading a question file gave: all its rows, or the reason it cannot be used.
struct CsvReadResult {
    QuestionRows rows;
    QString error;           // for a person to read; empty when the file was read
    qint64 errorOffset = -1; // where the bytes stop being UTF-8, when that is the reason

    bool ok() const { return error.isEmpty(); }
};

// Reads the file at path in 64 KiB pieces through CsvReader, on the calling thread.
CsvReadResult readQuestionFile(const QString& path);

// The same on a worker thread: the calling thread's event loop keeps running, and the rows
// arrive once the whole file has been read.
QCoro::Task<CsvReadResult> getPlatFormDependentCSVData(QString path);
