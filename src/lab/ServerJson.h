// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/AttemptRecord.h"

#include <QByteArray>

namespace ServerJson {

// The record as the server's hand-in functions take it (server/setup.sql): a JSON object named by
// the columns; a time or score the record does not have yet is null, and so is an unanswered
// question.
QByteArray of(const AttemptRecord& record);

} // namespace ServerJson
