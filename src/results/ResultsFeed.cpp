// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultsFeed.h"

#include "access/AdminSession.h"
#include "attempts/AttemptLog.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <utility>

ResultsFeed::ResultsFeed(QObject* owner) : QObject(owner)
{
    m_listed.start();
    if (AttemptSource* source = AttemptLog::source())
        connect(source, &AttemptSource::recordsChanged, this, [this] {
            if (m_loaded)
                read(); // not waited for
        });
}

ResultsFeed::~ResultsFeed()
{
    if (m_stopped)
        *m_stopped = true;
}

QCoro::Task<> ResultsFeed::read()
{
    if (!AdminSession::isOpen())
        co_return;
    if (!m_turns.start())
        co_return;
    QPointer<ResultsFeed> self(this);
    const AttemptLog::RecordPieces pieces = co_await AttemptLog::recordPieces();
    if (!self) {
        pieces.stop();
        co_return;
    }
    self->m_stopped = pieces.stopped;
    // At the first reading the first entries are told at once: the page shows them while the rest
    // are read (and no search runs before the search is ready, so every one read is shown).
    if (!self->m_loaded) {
        std::optional<QList<AttemptRecord>> first = co_await pieces.first;
        if (self && first && !self->m_loaded)
            emit self->firstEntriesRead(*first);
    }
    std::optional<QList<AttemptRecord>> attempts = co_await pieces.all;
    // What the search looks in, made on a worker with the list it belongs to.
    ResultSearch search;
    if (attempts)
        search =
            co_await QtConcurrent::run([](const QList<AttemptRecord>& all) { return ResultSearch(all); }, *attempts);
    const QString sourceError = AttemptLog::sourceError();
    const QString unreadable = AttemptLog::unreadableMessage(co_await AttemptLog::unreadable());
    if (!self)
        co_return;
    const bool followed = self->m_turns.end();
    emit self->sourceErrorRead(sourceError);
    if (followed) {
        self->read(); // not waited for
        if (self->m_loaded)
            co_return; // what it reads replaces this
    }
    if (!attempts && !sourceError.isEmpty() && self->m_loaded)
        co_return; // the list told before stays, under the note
    const Entries entries{attempts ? std::move(*attempts) : QList<AttemptRecord>{}, std::move(search),
                          attempts.has_value(), unreadable};
    const bool again = std::exchange(self->m_loaded, true);
    if (!again)
        self->m_listed.finish();
    emit self->entriesRead(entries, again);
}

QCoro::Task<> ResultsFeed::whenListed()
{
    if (m_loaded || !m_turns.running())
        co_return;
    QFuture<void> listed = m_listed.future();
    co_await listed;
}
