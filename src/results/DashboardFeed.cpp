// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/DashboardFeed.h"

#include "attempts/AttemptLog.h"

#include <QPointer>

DashboardFeed::DashboardFeed(QObject* owner) : QObject(owner)
{
    if (AttemptSource* source = AttemptLog::source())
        connect(source, &AttemptSource::recordsChanged, this, [this] {
            if (m_hasFigures)
                read(); // not waited for
        });
}

QCoro::Task<> DashboardFeed::read()
{
    if (!m_turns.start())
        co_return;
    QPointer<DashboardFeed> self(this);
    const DashboardData data = co_await loadDashboardData();
    const QString sourceError = AttemptLog::sourceError();
    if (!self)
        co_return;
    const bool followed = self->m_turns.end();
    emit self->sourceErrorRead(sourceError);
    if (followed)
        self->read(); // not waited for; its figures replace these once told
    if (!sourceError.isEmpty() && self->m_hasFigures)
        co_return; // the figures told before stay, under the note
    self->m_hasFigures = true;
    emit self->figuresRead(data);
}
