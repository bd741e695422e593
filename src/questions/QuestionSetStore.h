// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/PackedRows.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

// The store's side of an import: the current question set is "ques" (the rows, as JSON) and
// "subject", always replaced together. The import is their only writer.
namespace QuestionSetStore {

struct Written {
    bool questions = false; // the flag of the write of "ques"
    bool subject = false;   // the flag of the write of "subject"
    bool ok() const { return questions && subject; }
};

// Writes the rows (the question rows, no header) under "ques" and waits for its flag, then the
// subject, as `subjectNow` gives it at that moment with white space removed at both ends, under
// "subject", and waits again. Both writes are always made, "ques" first; a failed one is not undone.
// Without a store both flags are false and nothing is written.
QCoro::Task<Written> store(PackedRows rows, std::function<QString()> subjectNow);

// The same for a set already encoded as the stored JSON (a lab machine's copy of the server's set).
QCoro::Task<Written> storeJson(QByteArray json, QString subject);

// Starts the removal of "ques", then of "subject", and waits for neither: what an import that
// cannot be shown leaves behind.
QCoro::Task<> discard();

} // namespace QuestionSetStore
