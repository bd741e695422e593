// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/TeacherLogin.h"
#include "lab/LabSetting.h"
#include "lab/PgConnection.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace TeacherLogin {

namespace {

// Fills *answer only on a refusal and otherwise leaves it as the caller set it. An empty teacher
// or password is refused before any connection is tried; an empty password gives an empty reason.
std::unique_ptr<PgConnection> logIn(const LabSetting& setting, const QString& password, Answer* answer)
{
    if (setting.teacher.isEmpty()) {
        *answer = {Result::WrongPassword, u"no teacher is set for this computer"_s, {}};
        return nullptr;
    }
    if (password.isEmpty()) {
        *answer = {Result::WrongPassword, {}, {}};
        return nullptr;
    }
    QString error;
    QByteArray sqlState;
    auto connection = PgConnection::openAs(setting.connection, setting.teacher, password, &error, &sqlState);
    // An SQLSTATE means the server answered and refused, so the result is WrongPassword. No
    // SQLSTATE means no answer came, so the result is Unreachable with the error text.
    if (!connection)
        *answer = {sqlState.isEmpty() ? Result::Unreachable : Result::WrongPassword, error, {}};
    return connection;
}

Answer checkNow(const LabSetting& setting, const QString& password)
{
    // Starts as Accepted; logIn overwrites it only when the login fails.
    Answer answer{Result::Accepted, {}, {}};
    answer.connection = logIn(setting, password, &answer);
    return answer;
}

Answer changeNow(const LabSetting& setting, const QString& current, const QString& replacement)
{
    Answer answer{Result::Accepted, {}, {}};
    const std::unique_ptr<PgConnection> connection = logIn(setting, current, &answer);
    if (!connection)
        return answer;
    // The SCRAM verifier is made on this machine from the new password. An empty verifier, or one
    // that cannot be quoted, ends as NotChanged before any statement is sent.
    const QByteArray verifier = connection->encryptPassword(replacement, setting.teacher);
    const QByteArray literal = verifier.isEmpty() ? QByteArray() : connection->quoteLiteral(verifier);
    if (literal.isEmpty())
        return {Result::NotChanged, u"the new password could not be prepared"_s, {}};
    // CURRENT_USER is the role just logged in as, so only the teacher's own password can change.
    const QByteArray alter = "ALTER ROLE CURRENT_USER PASSWORD " + literal;
    const PgResult changed = connection->exec(alter.constData());
    if (!changed.ok())
        return {Result::NotChanged, changed.error(), {}};
    // The connection is released when this unique_ptr goes out of scope, so answer.connection
    // stays empty for a password change.
    return answer;
}

} // namespace

QCoro::Task<Answer> check(LabSetting setting, QString password)
{
    // QtConcurrent::run puts the blocking login on the thread pool, and co_await resumes this
    // coroutine when it finishes without holding the caller's thread. Setting and password are
    // moved into the call.
    co_return co_await QtConcurrent::run(checkNow, std::move(setting), std::move(password));
}

QCoro::Task<Answer> changePassword(LabSetting setting, QString current, QString replacement)
{
    co_return co_await QtConcurrent::run(changeNow, std::move(setting), std::move(current), std::move(replacement));
}

} // namespace TeacherLogin
