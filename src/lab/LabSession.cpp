// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/LabSession.h"
#include "attempts/AttemptLog.h"
#include "lab/HandInSender.h"
#include "lab/LabAdminAuthority.h"
#include "lab/LabQuestionSet.h"
#include "lab/ServerAttempts.h"
#include "lab/TeacherConnection.h"

#include <QSysInfo>

namespace {

LabSession* g_current = nullptr;

} // namespace

LabSession::LabSession(const LabSetting& setting)
    : m_setting(setting),
      m_admin(std::make_unique<LabAdminAuthority>(this))
{}

LabSession::~LabSession()
{
    setTeacher(nullptr);
    if (g_current == this)
        setCurrent(nullptr);
}

std::unique_ptr<LabSession> LabSession::start(const LabSetting& setting, const QString& storeFilePath, QString* error)
{
    if (!setting.isSet())
        return nullptr;
    std::unique_ptr<LabSession> session(new LabSession(setting));
    const QString queuePath = HandInQueue::pathBeside(storeFilePath);
    if (!session->m_queue.open(queuePath)) {
        *error = session->m_queue.error();
        return nullptr;
    }
    session->m_waiting = std::max(0, session->m_queue.count());
    session->m_sender = new HandInSender(queuePath, setting.connection, hostName(), session.get());
    // Emitted on the sender's thread, delivered on this one.
    connect(session->m_sender, &HandInSender::waitingChanged, session.get(), &LabSession::setWaiting);
    session->m_questionSet = new LabQuestionSet(setting.connection, session.get());
    // A teacher's import reaches the next test at once, not at the next check.
    connect(session->m_sender, &HandInSender::questionSetChanged, session->m_questionSet, &LabQuestionSet::refresh);
    session->m_sender->start();
    session->m_questionSet->refresh();
    return session;
}

LabSession* LabSession::current()
{
    return g_current;
}

void LabSession::setCurrent(LabSession* session)
{
    g_current = session;
    AdminAuthority::install(session ? session->m_admin.get() : nullptr);
}

void LabSession::setTeacher(std::shared_ptr<PgConnection> teacher)
{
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
    AttemptLog::setSource(m_serverAttempts.get());
}

bool LabSession::handIn(const HandInRecord& record)
{
    if (!m_queue.add(record))
        return false;
    setWaiting(std::max(0, m_queue.count()));
    m_sender->wake();
    return true;
}

void LabSession::setWaiting(int count)
{
    if (count == m_waiting)
        return;
    m_waiting = count;
    Q_EMIT waitingChanged(count);
}

QString LabSession::hostName()
{
    return QSysInfo::machineHostName();
}

QString LabSession::accountName()
{
    QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? qEnvironmentVariable("USERNAME") : name; // Windows names it so
}
