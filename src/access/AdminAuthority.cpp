// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/AdminAuthority.h"

#include "access/shared_pref_work.h"

#include <atomic>

namespace {

// The password's protected form in this machine's store.
class StoredPasswordAuthority final : public AdminAuthority {
public:
    // A missing stored password becomes nullopt, which means the admin area cannot open; otherwise
    // the stored form travels in the Prompt.
    QCoro::Task<std::optional<Prompt>> openPrompt() override
    {
        const std::optional<QString> stored = co_await getAdminPassword();
        if (!stored)
            co_return std::nullopt;
        co_return Prompt{*stored};
    }

    QCoro::Task<Login> logIn(Prompt prompt, QString typed, AdminLogin::Wait wait) override
    {
        AdminLogin::Outcome outcome = co_await AdminLogin::check(std::move(prompt.stored), std::move(typed), wait);
        // The store's check always gets an answer, so the unanswered text stays empty.
        co_return Login{std::move(outcome.session), outcome.nextWait, {}};
    }

    QCoro::Task<PasswordChangeResult> changePassword(QString current, QString replacement) override
    {
        co_return co_await changeAdminPassword(std::move(current), std::move(replacement));
    }
};

// Atomic so that install and current read and write the pointer without a data race; the pointer
// is not owned.
std::atomic<AdminAuthority*> g_installed{nullptr};

} // namespace

AdminAuthority& AdminAuthority::current()
{
    // Built on first use; it is used whenever nothing is installed, including after
    // install(nullptr).
    static StoredPasswordAuthority stored;
    AdminAuthority* installed = g_installed.load();
    return installed ? *installed : stored;
}

void AdminAuthority::install(AdminAuthority* authority)
{
    g_installed.store(authority);
}
