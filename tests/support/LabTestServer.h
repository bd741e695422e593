// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The lab tests' server (tests/lab/test-server.sh): the test's environment names its pg_service.conf
// and password file (PGSERVICEFILE, PGPASSFILE), and these stand in for the system's own, which every
// lab connection reads (PgConnection clears the PG* variables before it connects).

#include "lab/PgConnection.h"

#include <QFileInfo>
#include <QTest>

namespace LabTestServer {

// In each lab test's initTestCase, before its first connection.
inline void use()
{
    const QString serviceFile = qEnvironmentVariable("PGSERVICEFILE");
    const QString passFile = qEnvironmentVariable("PGPASSFILE");
    QVERIFY2(QFileInfo(serviceFile).fileName() == u"pg_service.conf" && QFileInfo::exists(serviceFile),
             "PGSERVICEFILE names no pg_service.conf of the test server (tests/lab/test-server.sh)");
    QVERIFY2(QFileInfo::exists(passFile), "PGPASSFILE names no password file of the test server");
    PgConnection::useSystemFilesForTests(QFileInfo(serviceFile).absolutePath(), passFile);
}

} // namespace LabTestServer
