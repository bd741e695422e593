// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreBackup.h"

#include "store/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Copies every page of `from` into `to` in one step, so the source is read inside one read
// transaction (a consistent snapshot) and the destination written inside one write transaction.
bool backUp(SqliteConnection& from, SqliteConnection& to, QString* why)
{
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup) {
        *why = QString::fromUtf8(sqlite3_errmsg(to.handle()));
        return false;
    }
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        const int code = stepped != SQLITE_DONE ? stepped : finished;
        *why = QString::fromUtf8(sqlite3_errstr(code));
        return false;
    }
    return true;
}

bool renameOver(const QString& from, const QString& to, QString* why)
{
    std::error_code code;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            code);
    if (code) {
        *why = QString::fromLocal8Bit(code.message());
        return false;
    }
    return true;
}

} // namespace

bool StoreBackup::copyDatabase(const QString& source, const QString& target, QString* error)
{
    if (!QFileInfo(source).isFile())
        return fail(error, u"%1 does not exist"_s.arg(shown(source)));
    if (QFileInfo(target).isDir())
        return fail(error, u"%1 is a folder"_s.arg(shown(target)));
    const QFileInfo targetInfo(target);
    const QString part = targetInfo.absolutePath() + u"/."_s + targetInfo.fileName() + u'.' +
                         QUuid::createUuid().toString(QUuid::Id128).left(8) + u".part"_s;
    const auto removePart = [&] {
        QFile::remove(part);
        QFile::remove(part + u"-journal"_s);
    };

    SqliteConnection from;
    if (!from.open(source, SqliteConnection::Mode::ReadOnly))
        return fail(error, u"%1 cannot be read (%2)"_s.arg(shown(source), from.error()));
    sqlite3_busy_timeout(from.handle(), 5000);
    SqliteConnection to;
    if (!to.open(part)) {
        removePart();
        return fail(error, u"%1 cannot be written (%2)"_s.arg(shown(target), to.error()));
    }
    QString why;
    if (!backUp(from, to, &why)) {
        to.close();
        removePart();
        return fail(error, u"the copy to %1 failed (%2)"_s.arg(shown(target), why));
    }
    // The copied header keeps the source's journal mode; a backup is one self-contained file.
    if (!to.exec("PRAGMA journal_mode = DELETE")) {
        why = to.error();
        to.close();
        removePart();
        return fail(error, u"the copy to %1 failed (%2)"_s.arg(shown(target), why));
    }
    to.close();
    if (!renameOver(part, target, &why)) {
        removePart();
        return fail(error, u"%1 cannot be written (%2)"_s.arg(shown(target), why));
    }
    return true;
}

bool StoreBackup::copyInto(const QString& source, const QString& target, int busyTimeoutMs, QString* error)
{
    SqliteConnection from;
    if (!from.open(source, SqliteConnection::Mode::ReadOnly))
        return fail(error, u"%1 cannot be read (%2)"_s.arg(shown(source), from.error()));
    SqliteConnection to;
    if (!to.open(target))
        return fail(error, u"%1 cannot be opened (%2)"_s.arg(shown(target), to.error()));
    sqlite3_busy_timeout(to.handle(), busyTimeoutMs);
    QString why;
    if (!backUp(from, to, &why))
        return fail(error, u"%1 could not be replaced (%2)"_s.arg(shown(target), why));
    return true;
}

QString StoreBackup::safetyCopyPath(const QString& storeFile, const QDateTime& when)
{
    const QString base = storeFile + u".before-restore-"_s + when.toString(u"yyyyMMdd-HHmmss"_s);
    QString path = base + u".sqlite"_s;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + u'-' + QString::number(n) + u".sqlite"_s;
    return path;
}
