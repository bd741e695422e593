// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The protected form of the administrator password: the text crypto_pwhash_str makes
// ("$argon2id$v=19$m=…,t=…,p=…$salt$hash", a fresh random salt each time). Hashing and checking
// take about 0.4 s and 256 MiB (bench/bench_password), so the async forms run them on a worker
// thread. Buffers that held the password are wiped.
namespace PasswordHash {

// The costs a new hash is made with: as much memory and as many passes as keep one check under
// about half a second on a school computer (libsodium's MODERATE, 3 passes, takes longer).
inline constexpr unsigned long long opsLimit = 2;
inline constexpr size_t memLimitBytes = size_t(256) * 1024 * 1024;

// The costs hash() makes a new form with and needsRehash() compares against: opsLimit and
// memLimitBytes, unless a test build was switched to the lowest ones.
struct Costs {
    unsigned long long ops = opsLimit;
    size_t memoryBytes = memLimitBytes;
};
Costs newHashCosts();

#ifdef TALLYFERN_TEST_HOOKS
// Builds with tests only: from now on new forms are made at libsodium's lowest costs (one pass,
// 8 KiB), so tests that store and check passwords do not spend their time and memory in Argon2id.
// A check reads the costs from the stored form, so it takes the same path at any cost. Shipped
// builds have no such switch.
void useLowestCostsForTests(bool lowest = true);
#endif

// The fewest characters (code points) a new password may have. A shorter password stored before
// this rule still opens the admin area.
inline constexpr qsizetype minimumLength = 8;
bool isLongEnough(const QString& password);

// The stored form of the password, or an empty text when hashing failed (out of memory).
QString hash(const QString& password);

// true when the typed password matches the stored form. A stored form that is not argon2id or
// asks for more than 256 MiB or 10 passes never matches: a damaged value must not make a check
// take seconds and gigabytes.
bool verify(const QString& stored, const QString& typed);

// Whether the stored form names argon2id with parameters within the limits above.
bool hasAcceptableParameters(const QString& stored);

// Whether a stored form that verified was made with other costs than a new hash would have: it is
// hashed again once the password has been accepted.
bool needsRehash(const QString& stored);

QCoro::Task<QString> hashAsync(QString password);
QCoro::Task<bool> verifyAsync(QString stored, QString typed);

} // namespace PasswordHash
