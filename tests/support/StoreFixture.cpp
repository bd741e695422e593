// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"

#include "store/AttemptTable.h"
#include "store/SqliteConnection.h"
#include "text/JsonRows.h"

#include <QTest>

using namespace Qt::StringLiterals;

StoreFixture::StoreFixture()
{
    QString error;
    // Any failure to open preferences.sqlite in the temporary folder aborts the process, so
    // store() is never null after construction.
    m_store = PreferenceStore::open(filePath(), &error);
    if (!m_store)
        qFatal("StoreFixture: cannot open %s: %s", qPrintable(filePath()), qPrintable(error));
    // The destructor does not restore the previously shared store; a caller that needs it back
    // saves and restores it itself.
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
    // The old store is closed before the same file is opened again, so the new connection starts
    // from what the old one wrote.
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
    // The store is closed so the triggers go in through a separate connection; the reopen at the
    // end gives the store a connection that sees them.
    m_store.reset();
    // The conditions short-circuit, so the first statement that fails stops the rest, and any
    // failure is fatal. Deletes from attempts are still allowed.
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

void StoreFixture::recordListedAttempts()
{
    // Pending writes are flushed so the separate connection below reads the current list and
    // texts.
    m_store->flush();
    recordListedAttempts(filePath());
}

void StoreFixture::recordListedAttempts(const QString& filePath)
{
    SqliteConnection db;
    if (!db.open(filePath))
        qFatal("StoreFixture: cannot open %s", qPrintable(filePath));
    QString listText;
    // A missing studentList entry gives an empty key list, so no records are made. If the decoding
    // yields nullopt, ok below is false and the process aborts.
    const std::optional<QStringList> keys =
        db.scalarText("SELECT value FROM preferences WHERE key = 'studentList' AND type = 'list'", &listText)
            ? JsonRows::decodeList(listText.toUtf8())
            : QStringList{};
    SqliteStatement text(db, "SELECT value FROM preferences WHERE key = ? AND type = 'text'");
    // The one prepared statement is reset and rebound for each key. The result is nullopt when no
    // text row exists under that key.
    const auto valueOf = [&text](const QString& key) -> std::optional<QString> {
        text.reset();
        const QByteArray keyUtf8 = key.toUtf8();
        text.bindText(1, keyUtf8);
        return text.step() ? std::optional<QString>(text.columnText(0)) : std::nullopt;
    };
    // In one immediate transaction, the records carried over before are deleted before carryOver
    // makes them again, so a second call replaces them rather than adding to them.
    const bool ok = keys && db.exec("BEGIN IMMEDIATE; DELETE FROM attempts WHERE carried_over = 1") &&
                    AttemptTable::carryOver(db, *keys, valueOf) && db.exec("COMMIT");
    if (!ok)
        qFatal("StoreFixture: cannot record the listed attempts: %s", qPrintable(db.error()));
}

bool StoreFixture::execOnFile(const QString& filePath, const QString& sql)
{
    SqliteConnection db;
    // db.error() reports whichever step failed, the open or the statement.
    if (!db.open(filePath) || !db.exec(sql.toUtf8().constData())) {
        qWarning("execOnFile: %s", qPrintable(db.error()));
        return false;
    }
    return true;
}
