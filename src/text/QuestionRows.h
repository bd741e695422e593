// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>

// The stored question set: one row of cells per question, as read from the imported file.
using QuestionRows = QList<QStringList>;
