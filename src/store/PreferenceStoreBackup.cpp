// SPDX-License-Identifier: GPL-3.0-or-later
// The store's back-up and restore, kept apart from its reads and writes.
#include "store/PreferenceStore.h"

#include "store/StoreBackup.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QThread>

#include <memory>

namespace {

// How long the replacement waits for another program's lock on the file before it gives up.
constexpr int replaceBusyTimeoutMs = 2000;

// Runs `job` on the writer thread, after every write queued there before it: one thread's posted
// events are delivered in the order they were posted, whichever of its objects receives them.
template <typename Job> QFuture<QString> onThread(QThread* thread, Job job)
{
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    auto* context = new QObject;
    context->moveToThread(thread);
    QMetaObject::invokeMethod(context, [promise, context, job = std::move(job)] {
        promise->addResult(job());
        promise->finish();
        delete context;
    });
    return future;
}

} // namespace

QFuture<QString> PreferenceStore::backUpTo(const QString& target)
{
    return onThread(m_thread, [source = m_filePath, target] {
        QString error;
        StoreBackup::copyDatabase(source, target, &error);
        return error;
    });
}

QCoro::Task<QString> PreferenceStore::replaceWith(QString checkedFile, QHash<QString, Value> values, QString safetyCopy,
                                                  QSet<QString> unreadable, QStringList keptKeys)
{
    // What the kept keys hold now; the job reads their rows after every write made before this call.
    QHash<QString, Value> kept;
    for (const QString& key : std::as_const(keptKeys)) {
        if (const auto it = m_values.constFind(key); it != m_values.cend())
            kept.insert(key, *it);
    }
    const QSet<QString> keptUnreadable = m_unreadable;
    m_changesDuringRestore.emplace();

    // The job is made in a statement of its own: GCC 12 destroys the captures of a lambda that is a
    // temporary of a co_await expression twice.
    QFuture<QString> job = onThread(m_thread, [file = m_filePath, checkedFile, safetyCopy, keptKeys] {
        QString why;
        if (!StoreBackup::copyDatabase(file, safetyCopy, &why))
            return why;
        if (!StoreBackup::carryRows(file, checkedFile, keptKeys, &why))
            return why;
        if (!StoreBackup::copyInto(checkedFile, file, replaceBusyTimeoutMs, &why))
            return why;
        return QString();
    });
    const QString error = co_await job;
    // Made while the job ran: committed after it, so the file holds them on either outcome.
    const QList<Change> changes = std::move(*m_changesDuringRestore);
    m_changesDuringRestore.reset();
    if (error.isEmpty()) {
        for (const QString& key : std::as_const(keptKeys)) {
            values.remove(key);
            unreadable.remove(key);
            if (const auto it = kept.constFind(key); it != kept.cend())
                values.insert(key, *it);
            if (keptUnreadable.contains(key))
                unreadable.insert(key);
        }
        for (const Change& change : changes) {
            unreadable.remove(change.key);
            if (change.value)
                values.insert(change.key, *change.value);
            else
                values.remove(change.key);
        }
        m_values = std::move(values);
        m_unreadable = std::move(unreadable);
        ++m_revision;
        emit replaced();
    }
    co_return error;
}
