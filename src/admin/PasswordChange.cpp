// SPDX-License-Identifier: GPL-3.0-or-later
#include "admin/PasswordChange.h"

#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"

// Changes the admin password in order: it reads the stored form, verifies the current password
// against it off the UI thread, then hashes the replacement and writes it. No stored form, a
// mismatch, or a failed hash or write each end early with their own result. Only a committed write
// yields Changed.
QCoro::Task<PasswordChangeResult> changeAdminPassword(QString current, QString replacement)
{
    const std::optional<QString> stored = co_await getAdminPassword();
    if (!stored)
        co_return PasswordChangeResult::NoPassword;
    const bool matches = co_await PasswordHash::verifyAsync(*stored, std::move(current));
    if (!matches)
        co_return PasswordChangeResult::WrongCurrent;
    const QString protectedForm = co_await PasswordHash::hashAsync(std::move(replacement));
    if (protectedForm.isEmpty())
        co_return PasswordChangeResult::NotStored;
    co_return co_await saveAdminPassword(protectedForm) ? PasswordChangeResult::Changed
                                                        : PasswordChangeResult::NotStored;
}
