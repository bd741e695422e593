// SPDX-License-Identifier: GPL-3.0-or-later
#include "admin/StoreMaintenance.h"

#include "access/AdminSession.h"
#include "access/shared_pref_work.h"
#include "store/PreferenceStore.h"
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

qint64 sizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

RestoreCheck check(const QString& path, const RestoreLimits& limits)
{
    RestoreCheck result;
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        result.error = u"%1 is not a file"_s.arg(shown);
        return result;
    }
    // A store's file that was not closed cleanly keeps its newest commits in the log beside it.
    const QString log = path + u"-wal"_s;
    const qint64 size = sizeOf(path) + sizeOf(log);
    if (size > limits.maxBytes) {
        result.error =
            u"%1 cannot be restored: it is %2 MB, and a back-up may hold at most %3 MB (the size limit)"_s.arg(
                shown, megabytes(size), megabytes(limits.maxBytes));
        return result;
    }
    auto candidate = std::make_shared<RestoreCandidate>();
    const QString copy = candidate->folder.filePath(u"candidate.sqlite"_s);
    if (!candidate->folder.isValid() || !QFile::copy(path, copy)) {
        result.error = u"%1 cannot be read"_s.arg(shown);
        return result;
    }
    if (QFileInfo::exists(log) && !QFile::copy(log, copy + u"-wal"_s)) {
        result.error = u"%1 cannot be read"_s.arg(QDir::toNativeSeparators(log));
        return result;
    }
    // The back-up's rows go into a store made here; nothing else of the file is kept.
    const QString rebuilt = candidate->folder.filePath(u"restored.sqlite"_s);
    QString why;
    if (!StoreBackup::copyRowsIntoNewStore(copy, rebuilt, limits.maxTime, &why)) {
        result.error = u"%1 cannot be restored: %2"_s.arg(shown, why);
        return result;
    }
    {
        // Opened, read and closed here on the worker thread; only its entries go on.
        const std::unique_ptr<PreferenceStore> store = PreferenceStore::open(rebuilt, &why);
        if (!store) {
            result.error = u"%1 cannot be restored: %2"_s.arg(shown, why);
            return result;
        }
        result.summary = summaryOf(*store);
        candidate->values = store->values();
        candidate->unreadable = store->unreadableKeys();
    }
    candidate->file = rebuilt;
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

QCoro::Task<RestoreCheck> checkRestoreFile(QString path, RestoreLimits limits)
{
    if (!AdminSession::isOpen())
        co_return RestoreCheck{nullptr, StoreSummary{}, lockedMessage};
    QFuture<RestoreCheck> work = QtConcurrent::run(check, path, limits);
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
    // The password in use stays: a back-up never brings back one that others may have learnt. So
    // does the count of wrong guesses at it, which a back-up could otherwise reset.
    const QStringList kept{PrefKey::admin, PrefKey::wrongPasswords};
    const QString error =
        co_await store->replaceWith(candidate->file, candidate->values, safetyCopy, candidate->unreadable, kept);
    co_return RestoreOutcome{error, error.isEmpty() ? safetyCopy : QString()};
}
