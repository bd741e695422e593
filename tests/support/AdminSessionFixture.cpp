// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminSessionFixture.h"

#include "StoreFixture.h"
#include "access/AdminLogin.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"

using namespace Qt::StringLiterals;

AdminSessionFixture::AdminSessionFixture()
{
    // Remembers the run's shared store, since the inner StoreFixture installs its own as shared
    // and does not put the previous one back when it goes.
    PreferenceStore* const before = PreferenceStore::shared();
    {
        StoreFixture store;
        const QString password = u"fixture password"_s;
        const QString stored = PasswordHash::hash(password);
        if (stored.isEmpty() || !StoreFixture::flag(store.store()->setText(PrefKey::admin, stored)))
            qFatal("AdminSessionFixture: cannot store the password");
        // The login is waited for synchronously while the throw-away store is still shared; the
        // session outlives that store.
        m_session = QCoro::waitFor(AdminLogin::check(stored, password)).session;
    }
    // Runs after the inner scope has destroyed the throw-away store, so the shared store no longer
    // points at the freed one.
    PreferenceStore::setShared(before);
    if (!m_session)
        qFatal("AdminSessionFixture: the stored password did not open a session");
}

AdminSessionFixture::~AdminSessionFixture() = default;
