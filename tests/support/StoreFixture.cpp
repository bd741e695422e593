// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"

#include "store/SqliteConnection.h"

#include <QTest>

using namespace Qt::StringLiterals;

StoreFixture::StoreFixture()
{
    QString error;
    m_store = PreferenceStore::open(filePath(), &error);
    if (!m_store)
        qFatal("StoreFixture: cannot open %s: %s", qPrintable(filePath()), qPrintable(error));
    PreferenceStore::setShared(m_store.get());
}

StoreFixture::~StoreFixture()
{
    m_store.reset();
}

QString StoreFixture::filePath() const
{
    return m_dir.filePath(u"preferences.sqlite"_s);
}

PreferenceStore* StoreFixture::reopen()
{
    m_store.reset();
    QString error;
    m_store = PreferenceStore::open(filePath(), &error);
    if (!m_store)
        qFatal("StoreFixture: cannot reopen: %s", qPrintable(error));
    PreferenceStore::setShared(m_store.get());
    return m_store.get();
}

PreferenceStore* StoreFixture::makeCommitsFail()
{
    m_store.reset();
    const bool ok = execOnFile(filePath(), u"CREATE TRIGGER fail_insert BEFORE INSERT ON preferences "
                                           "BEGIN SELECT RAISE(FAIL, 'simulated full disk'); END"_s) &&
                    execOnFile(filePath(), u"CREATE TRIGGER fail_update BEFORE UPDATE ON preferences "
                                           "BEGIN SELECT RAISE(FAIL, 'simulated full disk'); END"_s) &&
                    execOnFile(filePath(), u"CREATE TRIGGER fail_delete BEFORE DELETE ON preferences "
                                           "BEGIN SELECT RAISE(FAIL, 'simulated full disk'); END"_s) &&
                    execOnFile(filePath(), u"CREATE TRIGGER fail_attempt_insert BEFORE INSERT ON attempts "
                                           "BEGIN SELECT RAISE(FAIL, 'simulated full disk'); END"_s) &&
                    execOnFile(filePath(), u"CREATE TRIGGER fail_attempt_update BEFORE UPDATE ON attempts "
                                           "BEGIN SELECT RAISE(FAIL, 'simulated full disk'); END"_s);
    if (!ok)
        qFatal("StoreFixture: cannot install the failing triggers");
    return reopen();
}

bool StoreFixture::execOnFile(const QString& filePath, const QString& sql)
{
    SqliteConnection db;
    if (!db.open(filePath) || !db.exec(sql.toUtf8().constData())) {
        qWarning("execOnFile: %s", qPrintable(db.error()));
        return false;
    }
    return true;
}
