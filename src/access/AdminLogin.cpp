// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/AdminLogin.h"

#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"

#include <QCoro/QCoroTimer>
#include <QScopeGuard>

#include <algorithm>
#include <functional>

namespace {

// Checks running now in the whole program. Several prompts (a screen reader's action can open a
// second admin screen) must not guess side by side: each check starts once the one before ended,
// and so reads the count that one left.
int s_running = 0;

} // namespace

std::chrono::seconds AdminLogin::waitAfter(qint64 wrongInARow)
{
    if (wrongInARow < freeTries)
        return std::chrono::seconds(0);
    const qint64 doublings = wrongInARow - freeTries;
    if (doublings >= 6) // 2^6 = 64 is past the longest wait already
        return longestWait;
    return std::min(std::chrono::seconds(qint64(1) << doublings), longestWait);
}

QCoro::Task<std::chrono::seconds> AdminLogin::nextWait()
{
    co_return waitAfter(co_await getWrongPasswordCount());
}

namespace {

QCoro::Task<bool> verifyStored(QString stored, QString typed)
{
    co_return co_await PasswordHash::verifyAsync(std::move(stored), std::move(typed));
}

} // namespace

QCoro::Task<AdminLogin::Outcome> AdminLogin::check(QString stored, QString typed, Wait wait)
{
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    Verify verify = std::bind_front(verifyStored, stored);
    Outcome outcome = co_await checkWith(std::move(verify), typed, std::move(wait));
    if (outcome.session && PasswordHash::needsRehash(stored))
        co_await rehash(std::move(stored), std::move(typed));
    co_return outcome;
}

QCoro::Task<AdminLogin::Outcome> AdminLogin::checkWith(Verify verify, QString typed, Wait wait)
{
    while (s_running > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    ++s_running;
    const auto ended = qScopeGuard([] { --s_running; });
    const qint64 wrongBefore = co_await getWrongPasswordCount();
    if (const std::chrono::seconds delay = waitAfter(wrongBefore); delay.count() > 0) {
        if (wait)
            co_await wait(delay);
        else
            co_await QCoro::sleepFor(delay);
    }
    // Counted as wrong until it is known to be right.
    const qint64 wrongNow = std::max<qint64>(wrongBefore, 0) + 1;
    co_await saveWrongPasswordCount(wrongNow);
    const bool matches = co_await verify(std::move(typed));
    Outcome outcome;
    if (!matches) {
        outcome.nextWait = waitAfter(wrongNow);
        co_return outcome;
    }
    co_await saveWrongPasswordCount(0);
    outcome.session.reset(new AdminSession);
    co_return outcome;
}

QCoro::Task<> AdminLogin::rehash(QString stored, QString typed)
{
    const QString fresh = co_await PasswordHash::hashAsync(std::move(typed));
    if (fresh.isEmpty())
        co_return; // out of memory: the older form still opens the admin area
    // A password changed meanwhile is not put back to this one.
    const std::optional<QString> now = co_await getAdminPassword();
    if (now == stored)
        co_await saveAdminPassword(fresh);
}
