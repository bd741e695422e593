// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Files only their owner reads, whatever the umask: the data folder 0700, every file the program
// writes 0600. Modes are only ever narrowed (a file of mode 0444 stays read-only). On Windows the
// per-user folder the store lives in is private already, and these do nothing.
namespace PrivateFiles {

// Makes the folder and its missing parents; a folder made here is 0700 (one that exists is left as
// it is: see restrictStoreFolder).
bool makeFolder(const QString& path);

// Creates an empty file of mode 0600 unless `path` exists, for SQLite to open: the -wal, -shm and
// -journal it makes beside a file take that file's mode.
bool createFile(const QString& path);

// Takes every right of group and others from the file or folder, if it exists.
void restrict(const QString& path);

// The store's folder and its own files (the store, its -wal, -shm, -journal and lock, the
// before-restore copies), narrowed as above: what an earlier version left readable to others.
// Called once at start for the program's own data folder.
void restrictStoreFolder(const QString& storeFile);

// A new empty file of mode 0600 under a hidden name beside `target`, for a file that is written
// there and then renamed over `target`; "" when it cannot be made. Made with O_EXCL, so it is never
// an existing file nor a link planted at that name.
QString createBeside(const QString& target);

// Renames `from` over `to`. The rename replaces a link at `to` itself, never the file it points at.
bool renameOver(const QString& from, const QString& to, QString* error);

// "" when `path` may be written; otherwise the reason: a symbolic link, which a write would follow
// to a file someone else chose.
QString linkRefusal(const QString& path);

} // namespace PrivateFiles
