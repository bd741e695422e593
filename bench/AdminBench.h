// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "access/AdminLogin.h"
#include "access/AdminSession.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "store/PreferenceStore.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bench {

// An administrator's session, as the login screen gives one: a store of its own at `storePath`
// with the password "teacher", checked. The store is closed again; the session does not need it.
inline std::unique_ptr<AdminSession> openAdminSession(const QString& storePath)
{
    using namespace Qt::StringLiterals;
    QString error;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(storePath, &error);
    if (!store) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(error));
        std::exit(1);
    }
    PreferenceStore::setShared(store.get());
    const QString stored = PasswordHash::hash(u"teacher"_s);
    store->setText(PrefKey::admin, stored);
    std::unique_ptr<AdminSession> session = QCoro::waitFor(AdminLogin::check(stored, u"teacher"_s)).session;
    store->flush();
    PreferenceStore::setShared(nullptr);
    return session;
}

} // namespace bench
