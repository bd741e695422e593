// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/LabAdminAuthority.h"

#include "lab/LabSession.h"
#include "lab/TeacherLogin.h"

#include <QPointer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The teacher's password checked on the school's server; *answer says when it did not answer, and
// holds the teacher's connection once accepted.
QCoro::Task<bool> checkOnServer(LabSetting setting, std::shared_ptr<TeacherLogin::Answer> answer, QString password)
{
    *answer = co_await TeacherLogin::check(std::move(setting), std::move(password));
    co_return answer->result == TeacherLogin::Result::Accepted;
}

} // namespace

QCoro::Task<std::optional<AdminAuthority::Prompt>> LabAdminAuthority::openPrompt()
{
    co_return Prompt{}; // nothing is read here: the server checks
}

QCoro::Task<AdminAuthority::Login> LabAdminAuthority::logIn(Prompt, QString typed, AdminLogin::Wait wait)
{
    QPointer<LabSession> session(m_session);
    // Until the server says otherwise, a refusal.
    auto answer =
        std::make_shared<TeacherLogin::Answer>(TeacherLogin::Answer{TeacherLogin::Result::WrongPassword, {}, {}});
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    AdminLogin::Verify onServer = std::bind_front(checkOnServer, m_session->setting(), answer);
    AdminLogin::Outcome outcome = co_await AdminLogin::checkWith(std::move(onServer), std::move(typed), wait);
    Login login{std::move(outcome.session), outcome.nextWait, {}};
    if (!login.session && answer->result == TeacherLogin::Result::Unreachable)
        login.unanswered = u"The school's server does not answer"_s;
    if (login.session && session)
        session->setTeacher(std::move(answer->connection));
    co_return login;
}

void LabAdminAuthority::loggedOut()
{
    m_session->setTeacher(nullptr);
}

QCoro::Task<PasswordChangeResult> LabAdminAuthority::changePassword(QString current, QString replacement)
{
    // The teacher's role on the server gets the new password.
    const TeacherLogin::Answer answer =
        co_await TeacherLogin::changePassword(m_session->setting(), std::move(current), std::move(replacement));
    switch (answer.result) {
    case TeacherLogin::Result::Accepted:
        co_return PasswordChangeResult::Changed;
    case TeacherLogin::Result::WrongPassword:
        co_return PasswordChangeResult::WrongCurrent;
    case TeacherLogin::Result::Unreachable:
    case TeacherLogin::Result::NotChanged:
        break;
    }
    co_return PasswordChangeResult::NotStored;
}
