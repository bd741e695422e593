// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

enum class PasswordChangeResult {
    Changed,      // the new password's protected form is stored
    WrongCurrent, // the current password did not match; nothing stored
    NoPassword,   // no password is stored at all (or there is no store)
    NotStored,    // hashing or the write failed; the old password still holds
    TooShort,     // the new password is shorter than PasswordHash::minimumLength; nothing checked
    Locked,       // no admin session is open (the prompt was not passed); nothing checked
};

// The check of a new password's field: the message, or an empty text when it is long enough.
QString newPasswordProblem(const QString& password);

// Checks `current` against the stored password and, when it matches, stores the protected form of
// `replacement` under "admin" (a fresh salt, the same Argon2id form the first-run dialog stores).
// Hashing and checking run on worker threads. Refused without an open AdminSession.
QCoro::Task<PasswordChangeResult> changeAdminPassword(QString current, QString replacement);
