// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The protected form of the administrator password: the text crypto_pwhash_str makes
// ("$argon2id$v=19$m=…,t=…,p=…$salt$hash", a fresh random salt each time), with the interactive
// limits. Hashing takes about a quarter of a second and 64 MiB, so the async forms run it on a
// worker thread. Buffers that held the password are wiped.
namespace PasswordHash {

// The stored form of the password, or an empty text when hashing failed (out of memory).
QString hash(const QString& password);

// true when the typed password matches the stored form. A stored form that is not argon2id or
// asks for more than 256 MiB or 10 passes never matches: a damaged value must not make a check
// take seconds and gigabytes.
bool verify(const QString& stored, const QString& typed);

// Whether the stored form names argon2id with parameters within the limits above.
bool hasAcceptableParameters(const QString& stored);

QCoro::Task<QString> hashAsync(QString password);
QCoro::Task<bool> verifyAsync(QString stored, QString typed);

} // namespace PasswordHash
