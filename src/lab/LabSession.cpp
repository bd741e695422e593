// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/LabSession.h"
#include "attempts/AttemptLog.h"
#include "lab/EarlierQueue.h"
#include "lab/HandInSender.h"
#include "lab/LabAdminAuthority.h"
#include "lab/LabMachineStates.h"
#include "lab/LabQuestionSet.h"
#include "lab/ServerAttempts.h"
#include "lab/TeacherConnection.h"
#include "store/Outbox.h"
#include "store/PreferenceStore.h"
#include "store/SqliteConnection.h"

#include <QSysInfo>

// Runs a lab machine's session. start() checks the setting and moves earlier waiting records into
// the store's outbox. It then turns on outbox marking, counts what waits, and wires the sender and
// question set before starting them. setTeacher() swaps a server-backed record source in and out
// of AttemptLog. setWaiting() relays the sender's count to listeners only when it changes.
// Destruction detaches that source first and then stops the store's marking.
LabSession::LabSession(const LabSetting& setting)
    : m_setting(setting),
      m_machineStates(new LabMachineStates(this)),
      m_admin(std::make_unique<LabAdminAuthority>(this))
{}

LabSession::~LabSession()
{
    // Detaches AttemptLog from ServerAttempts before that object is destroyed with the session,
    // then stops the store marking new records for the outbox.
    setTeacher(nullptr);
    m_store->setHandingIn(false);
}

std::unique_ptr<LabSession> LabSession::start(const LabSetting& setting, PreferenceStore* store, QString* error)
{
    if (!setting.isSet())
        return nullptr;
    // Runs before the count below, so records moved in from an earlier queue are counted as
    // waiting.
    if (!EarlierQueue::moveIntoOutbox(store->filePath(), error))
        return nullptr;
    std::unique_ptr<LabSession> session(new LabSession(setting));
    session->m_store = store;
    store->setHandingIn(true);
    {
        SqliteConnection db;
        // A store that cannot be opened counts as nothing waiting, and std::max turns a negative
        // result from Outbox::count into 0.
        session->m_waiting = db.open(store->filePath()) ? std::max(0, Outbox::count(db)) : 0;
    }
    session->m_sender = new HandInSender(store->filePath(), setting.connection, hostName(), session.get());
    // Emitted on the sender's thread, delivered on this one.
    connect(session->m_sender, &HandInSender::waitingChanged, session.get(), &LabSession::setWaiting);
    // Committed with its record: the sender goes at once.
    connect(store, &PreferenceStore::handInWaiting, session->m_sender, &HandInSender::wake);
    session->m_questionSet = new LabQuestionSet(setting.connection, session.get());
    // A teacher's import reaches the next test at once, not at the next check.
    connect(session->m_sender, &HandInSender::questionSetChanged, session->m_questionSet, &LabQuestionSet::refresh);
    // Started only after both connections above are made, so no early waitingChanged or
    // questionSetChanged goes unheard.
    session->m_sender->start();
    session->m_questionSet->refresh();
    return session;
}

AdminAuthority* LabSession::adminAuthority() const
{
    return m_admin.get();
}

void LabSession::setTeacher(std::shared_ptr<PgConnection> teacher)
{
    // Clears AttemptLog's source only when it is this session's own, leaving any other source in
    // place.
    if (AttemptLog::source() == m_serverAttempts.get())
        AttemptLog::setSource(nullptr);
    m_serverAttempts.reset();
    if (!teacher) {
        m_questionSet->setTeacher(nullptr);
        return;
    }
    auto shared = std::make_shared<TeacherConnection>(std::move(teacher));
    m_questionSet->setTeacher(shared);
    m_serverAttempts = std::make_unique<ServerAttempts>(std::move(shared));
    m_machineStates->setServer(m_serverAttempts.get());
    AttemptLog::setSource(m_serverAttempts.get());
}

void LabSession::setWaiting(int count)
{
    // A repeated report of the same number emits nothing, so listeners hear only real changes.
    if (count == m_waiting)
        return;
    m_waiting = count;
    Q_EMIT waitingChanged(count);
}

QString LabSession::hostName()
{
    return QSysInfo::machineHostName();
}
