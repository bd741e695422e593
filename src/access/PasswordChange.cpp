// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/PasswordChange.h"

#include "access/AdminSession.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"

using namespace Qt::StringLiterals;

QString newPasswordProblem(const QString& password)
{
    if (PasswordHash::isLongEnough(password))
        return {};
    // The number in the message comes from PasswordHash::minimumLength, so the text follows that
    // limit.
    return u"Use at least %1 characters"_s.arg(PasswordHash::minimumLength);
}

QCoro::Task<PasswordChangeResult> changeAdminPassword(QString current, QString replacement)
{
    // The cheap checks come first: with no session, or with a short password, the function returns
    // before the store is read or any hashing runs.
    if (!AdminSession::isOpen())
        co_return PasswordChangeResult::Locked;
    if (!PasswordHash::isLongEnough(replacement))
        co_return PasswordChangeResult::TooShort;
    const std::optional<QString> stored = co_await getAdminPassword();
    // No stored password at all is reported apart from a wrong current password.
    if (!stored)
        co_return PasswordChangeResult::NoPassword;
    const bool matches = co_await PasswordHash::verifyAsync(*stored, std::move(current));
    if (!matches)
        co_return PasswordChangeResult::WrongCurrent;
    const QString protectedForm = co_await PasswordHash::hashAsync(std::move(replacement));
    // An empty protected form means hashing failed; it is reported as NotStored and the old
    // password stays.
    if (protectedForm.isEmpty())
        co_return PasswordChangeResult::NotStored;
    // Changed is reported only when the write itself succeeds.
    co_return co_await saveAdminPassword(protectedForm) ? PasswordChangeResult::Changed
                                                        : PasswordChangeResult::NotStored;
}
