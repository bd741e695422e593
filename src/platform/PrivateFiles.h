// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Files only their owner reads, whatever the umask: the data folder 0700, every file the program
// writes 0600. Modes are only ever narrowed (a file of mode 0444 stays read-only). On Windows the
// per-user folder the store lives in is private already, and these do nothing.
namespace PrivateFiles {

// Makes the folder and its missing parents; the folder itself (new or not) is narrowed to 0700.
bool makeFolder(const QString& path);

// Creates an empty file of mode 0600 unless `path` exists, for SQLite to open: the -wal, -shm and
// -journal it makes beside a file take that file's mode.
bool createFile(const QString& path);

// Takes every right of group and others from the file or folder, if it exists.
void restrict(const QString& path);

// The store's folder and its own files (the store, its -wal, -shm, -journal and lock, the
// before-restore copies), narrowed as above: what an earlier version left readable to others.
void restrictStoreFolder(const QString& storeFile);

// "" when `path` may be written; otherwise the reason: a symbolic link, which a write would follow
// to a file someone else chose.
QString linkRefusal(const QString& path);

} // namespace PrivateFiles
