// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The file in which earlier versions kept a lab machine's records until the server had them,
// beside the store (preferences.sqlite → preferences-handin.sqlite), written apart from the
// store. Its records now wait in the store's own outbox (store/Outbox.h): they move there once.
namespace EarlierQueue {

QString pathBeside(const QString& storeFilePath);

// Moves every record that waits in the file beside the store into the store's outbox, as the file
// holds it, in one transaction of the store; then removes the file. Should the removal not happen
// (a crash just then), the next start moves them again, and the server ignores what it has.
// True when no such file is left (or there was none); else false and the reason in *error.
bool moveIntoOutbox(const QString& storeFilePath, QString* error);

// How many records wait in the file: 0 without one, -1 when it cannot be read.
int waiting(const QString& storeFilePath);

} // namespace EarlierQueue
