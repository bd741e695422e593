// SPDX-License-Identifier: GPL-3.0-or-later
#include "admin/StoreMaintenance.h"

#include "access/AdminSession.h"
#include "access/shared_pref_work.h"
#include "store/PreferenceStore.h"
#include "store/SqliteConnection.h"
#include "store/StoreBackup.h"
#include "text/JsonRows.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

// The chosen file's copy in a folder of its own, and the entries the store loaded from it.
class RestoreCandidate final {
public:
    QTemporaryDir folder;
    QString file;
    QHash<QString, PreferenceStore::Value> values;
    QSet<QString> unreadable; // the keys whose value the store could not read
};

namespace {

StoreSummary summaryOf(const PreferenceStore& store)
{
    StoreSummary summary;
    summary.results = store.list(PrefKey::studentList).value_or(QStringList{}).size();
    summary.subject = store.text(PrefKey::subject).value_or(QString());
    if (const std::optional<QByteArray> ques = store.textUtf8(PrefKey::ques)) {
        if (const std::optional<QuestionRows> rows = JsonRows::decodeRows(QByteArrayView(*ques)))
            summary.questions = rows->size();
    }
    return summary;
}

// True when the file holds the store's table: open() would make one in an empty file. Read on our
// own copy, which may be opened for writing whatever its journal mode.
bool holdsPreferencesTable(const QString& path)
{
    SqliteConnection db;
    QString count;
    return QFileInfo(path).size() > 0 && db.open(path) &&
           db.scalarText("SELECT count(*) FROM sqlite_schema WHERE name = 'preferences'", &count) && count == u"1";
}

RestoreCheck check(const QString& path)
{
    RestoreCheck result;
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        result.error = u"%1 is not a file"_s.arg(shown);
        return result;
    }
    auto candidate = std::make_shared<RestoreCandidate>();
    const QString copy = candidate->folder.filePath(u"candidate.sqlite"_s);
    if (!candidate->folder.isValid() || !QFile::copy(path, copy)) {
        result.error = u"%1 cannot be read"_s.arg(shown);
        return result;
    }
    // A store's file that was not closed cleanly keeps its newest commits in the log beside it.
    if (QFileInfo::exists(path + u"-wal"_s) && !QFile::copy(path + u"-wal"_s, copy + u"-wal"_s)) {
        result.error = u"%1 cannot be read"_s.arg(shown + u"-wal"_s);
        return result;
    }
    const bool hadTable = holdsPreferencesTable(copy);
    QString why;
    {
        // Opened, read and closed here on the worker thread; only its entries go on.
        const std::unique_ptr<PreferenceStore> store = PreferenceStore::open(copy, &why);
        if (!store) {
            result.error = u"%1 cannot be restored: %2"_s.arg(shown, why);
            return result;
        }
        if (!hadTable) {
            result.error = u"%1 cannot be restored: it holds no Tallyfern store"_s.arg(shown);
            return result;
        }
        result.summary = summaryOf(*store);
        candidate->values = store->values();
        candidate->unreadable = store->unreadableKeys();
    }
    candidate->file = copy;
    result.candidate = std::move(candidate);
    return result;
}

} // namespace

QString defaultBackupFileName(QDate date)
{
    return u"tallyfern-backup-"_s + date.toString(u"yyyy-MM-dd"_s) + u".sqlite"_s;
}

namespace {

const QString lockedMessage = u"the admin area is locked: give the password first"_s;

} // namespace

QCoro::Task<QString> backUpStore(QString target)
{
    if (!AdminSession::isOpen())
        co_return lockedMessage;
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return u"the store is not open"_s;
    co_return co_await store->backUpTo(target);
}

QCoro::Task<RestoreCheck> checkRestoreFile(QString path)
{
    if (!AdminSession::isOpen())
        co_return RestoreCheck{nullptr, StoreSummary{}, lockedMessage};
    QFuture<RestoreCheck> work = QtConcurrent::run(check, path);
    co_return co_await work;
}

QCoro::Task<RestoreOutcome> restoreStore(std::shared_ptr<RestoreCandidate> candidate)
{
    if (!AdminSession::isOpen())
        co_return RestoreOutcome{lockedMessage, QString()};
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store || !candidate)
        co_return RestoreOutcome{u"the store is not open"_s, QString()};
    const QString safetyCopy = StoreBackup::safetyCopyPath(store->filePath(), QDateTime::currentDateTime());
    const QString error =
        co_await store->replaceWith(candidate->file, candidate->values, safetyCopy, candidate->unreadable);
    co_return RestoreOutcome{error, error.isEmpty() ? safetyCopy : QString()};
}
