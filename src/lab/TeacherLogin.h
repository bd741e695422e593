// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

class PgConnection;
struct LabSetting;

// On a lab machine the admin area opens with the teacher's password on the school's server: the
// server checks it (SCRAM-SHA-256), and the machine keeps no form of it. Both run on a worker
// thread; nothing here touches a widget.
namespace TeacherLogin {

enum class Result {
    Accepted,
    WrongPassword, // the server refused the password (or the role may not log in)
    Unreachable,   // the server did not answer; the reason is in `reason`
    NotChanged,    // the password was right but the server did not take the new one
};

struct Answer {
    Result result = Result::Unreachable;
    QString reason;
    // check(): the teacher's open connection once accepted, for what the admin area sends later.
    std::shared_ptr<PgConnection> connection;
};

// Logs in as the setting's teacher with `password`.
QCoro::Task<Answer> check(LabSetting setting, QString password);

// Logs in with `current` and makes `replacement` the role's password on the server. The new
// password travels only in the SCRAM form made on this machine.
QCoro::Task<Answer> changePassword(LabSetting setting, QString current, QString replacement);

} // namespace TeacherLogin
