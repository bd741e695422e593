// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultStatistics.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

// Every entry of the attempt list (or the given keys), in order, duplicates kept, with the text
// stored under each; a value that cannot be read is the empty text. The one place the dashboard,
// the export and the printed report read attempts from.
QCoro::Task<QList<AttemptValue>> readAttemptValues(std::optional<QStringList> keys = std::nullopt);
