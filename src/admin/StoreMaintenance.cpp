// SPDX-License-Identifier: GPL-3.0-or-later
#include "admin/StoreMaintenance.h"

#include "platform/JsonRows.h"
#include "platform/PreferenceStore.h"
#include "platform/SqliteConnection.h"
#include "platform/StoreBackup.h"
#include "shared_pref_work.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

// The chosen file's copy in a folder of its own, and the store opened on it.
class RestoreCandidate final {
public:
    QTemporaryDir folder;
    std::unique_ptr<PreferenceStore> store;
};

namespace {

StoreSummary summaryOf(const PreferenceStore& store)
{
    StoreSummary summary;
    summary.results = store.list(QString::fromUtf16(PrefKey::studentList)).value_or(QStringList{}).size();
    summary.subject = store.text(QString::fromUtf16(PrefKey::subject)).value_or(QString());
    if (const std::optional<QByteArray> ques = store.textUtf8(QString::fromUtf16(PrefKey::ques))) {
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

RestoreCheck check(const QString& path, QThread* home)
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
    const bool hadTable = holdsPreferencesTable(copy);
    QString why;
    candidate->store = PreferenceStore::open(copy, &why);
    if (!candidate->store) {
        result.error = u"%1 cannot be restored: %2"_s.arg(shown, why);
        return result;
    }
    if (!hadTable) {
        candidate->store.reset();
        result.error = u"%1 cannot be restored: it holds no Tallyfern store"_s.arg(shown);
        return result;
    }
    result.summary = summaryOf(*candidate->store);
    // Made on this worker thread; it is used and deleted on the user-interface thread.
    candidate->store->moveToThread(home);
    result.candidate = std::move(candidate);
    return result;
}

} // namespace

QString defaultBackupFileName(QDate date)
{
    return u"tallyfern-backup-"_s + date.toString(u"yyyy-MM-dd"_s) + u".sqlite"_s;
}

QCoro::Task<QString> backUpStore(QString target)
{
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return u"the store is not open"_s;
    co_return co_await store->backUpTo(target);
}

QCoro::Task<RestoreCheck> checkRestoreFile(QString path)
{
    co_return co_await QtConcurrent::run(check, path, QThread::currentThread());
}

QCoro::Task<RestoreOutcome> restoreStore(std::shared_ptr<RestoreCandidate> candidate)
{
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store || !candidate || !candidate->store)
        co_return RestoreOutcome{u"the store is not open"_s, QString()};
    const QString safetyCopy = StoreBackup::safetyCopyPath(store->filePath(), QDateTime::currentDateTime());
    const QString error = co_await store->replaceWith(*candidate->store, safetyCopy);
    co_return RestoreOutcome{error, error.isEmpty() ? safetyCopy : QString()};
}
