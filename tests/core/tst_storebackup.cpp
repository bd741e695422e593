// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "admin/StoreMaintenance.h"
#include "attempts/AttemptLog.h"
#include "store/PreferenceStore.h"
#include "store/SqliteConnection.h"
#include "store/StoreBackup.h"
#include "store/StoreFile.h"

#include "AdminSessionFixture.h"
#include "FileModes.h"
#include "StoreFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Returns the SHA-256 of the whole file, or an empty array when it cannot be opened. Comparing
// digests before and after a check shows whether the chosen file was changed.
QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A store file of its own with a few results, a subject and its questions.
void makeStore(const QString& path, const QString& subject, int results)
{
    QString error;
    auto store = PreferenceStore::open(path, &error);
    QVERIFY2(store, qPrintable(error));
    QStringList keys;
    for (int i = 0; i < results; ++i) {
        // Keys read "i-pupil-7th-subject" and each result is "(i mod 4) / 3". With 25 results, key
        // 3 gets "3 / 3" and key 4 wraps to "0 / 3".
        keys.append(u"%1-pupil-7th-%2"_s.arg(i).arg(subject));
        store->setText(keys.last(), u"%1 / 3"_s.arg(i % 4));
    }
    // The list holds every result key, so a check's summary counts exactly results entries.
    store->setList(PrefKey::studentList, keys);
    store->setText(PrefKey::subject, subject);
    store->setText(PrefKey::ques, u"[[\"q1\",\"a\",\"b\",\"c\",\"d\",\"a\"],[\"q2\",\"a\",\"b\",\"c\",\"d\",\"b\"],"
                                  u"[\"q3\",\"a\",\"b\",\"c\",\"d\",\"c\"]]"_s);
    // Only this last write's result is checked. Its admin value is the one
    // restore_keepsThePasswordInUse shows is not taken from a back-up.
    QVERIFY(StoreFixture::flag(store->setText(PrefKey::admin, u"$argon2id$x"_s)));
}

// The ids the outbox of a store's file holds, in their order.
QStringList outboxIds(const QString& filePath)
{
    // Opened read-only so listing never changes the file; a file that cannot be opened gives an
    // empty list.
    SqliteConnection db;
    QStringList ids;
    if (!db.open(filePath, SqliteConnection::Mode::ReadOnly))
        return ids;
    // Ordering by position gives the ids in the order the outbox queued them.
    SqliteStatement rows(db, "SELECT id FROM outbox ORDER BY position");
    while (rows.step())
        ids.append(rows.columnText(0));
    return ids;
}

} // namespace

// Tests of backing up the shared store and restoring it: the checks on a chosen file and their
// bounds, the replacement itself, and the safety copy of the replaced data.
class TestStoreBackup : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AdminSessionFixture> m_session; // back-up and restore are the administrator's
    // A fresh store for each test, made in init and dropped in cleanup.
    std::unique_ptr<StoreFixture> m_fixture;
    // A fresh temporary folder for each test, holding back-ups, candidate files and safety copies.
    std::unique_ptr<QTemporaryDir> m_files;

    PreferenceStore* store() const { return m_fixture->store(); }
    QString path(const QString& name) const { return m_files->filePath(name); }

    // Writes one result, the list and the subject. verifyCurrentDataKept checks these three
    // values, showing that a refused or failed restore left them in place.
    void storeCurrentData()
    {
        store()->setText(u"1-ann-5th-Maths"_s, u"2 / 2"_s);
        store()->setList(PrefKey::studentList, {u"1-ann-5th-Maths"_s});
        QVERIFY(StoreFixture::flag(store()->setText(PrefKey::subject, u"Maths"_s)));
    }

    void verifyCurrentDataKept(PreferenceStore* s)
    {
        QCOMPARE(s->text(u"1-ann-5th-Maths"_s), std::optional<QString>(u"2 / 2"_s));
        QCOMPARE(s->text(PrefKey::subject), std::optional<QString>(u"Maths"_s));
        QCOMPARE(s->list(PrefKey::studentList), std::optional<QStringList>(QStringList{u"1-ann-5th-Maths"_s}));
    }

private slots:
    void initTestCase()
    {
        // Lowest hashing costs, so the password work the session fixture does stays quick.
        PasswordHash::useLowestCostsForTests();
        QStandardPaths::setTestModeEnabled(true);
        // The session is made once for the whole case, while the store and the folder are remade
        // by init for each test.
        m_session = std::make_unique<AdminSessionFixture>();
    }
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        m_files = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        m_fixture.reset();
        m_files.reset();
    }

    void backUp_whileRunning_holdsEveryWriteMadeBefore()
    {
        storeCurrentData();
        // Not waited for: the back-up still has to see it.
        store()->setText(u"2-bob-6th-Maths"_s, u"Not Submited"_s);
        const QString target = path(u"tallyfern-backup.sqlite"_s);
        // An empty string from backUpStore means success; otherwise it holds the reason.
        QCOMPARE(QCoro::waitFor(backUpStore(target)), QString());
        // The store goes on as before.
        QVERIFY(StoreFixture::flag(store()->setText(u"after"_s, u"x"_s)));

        // Only the back-up is in the folder, hidden files included, so no journal or temporary
        // file is left beside it.
        QCOMPARE(QDir(m_files->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"tallyfern-backup.sqlite"_s});
        SqliteConnection db;
        QVERIFY(db.open(target, SqliteConnection::Mode::ReadOnly));
        QString value;
        // integrity_check returns the single row "ok" for a sound database.
        QVERIFY(db.scalarText("PRAGMA integrity_check", &value));
        QCOMPARE(value, u"ok"_s);
        QVERIFY(db.scalarText("PRAGMA journal_mode", &value));
        QCOMPARE(value, u"delete"_s); // one self-contained file
        db.close();

        QString error;
        // Opening the back-up as a store shows it loads. The write made after the back-up must be
        // absent from it.
        auto copy = PreferenceStore::open(target, &error);
        QVERIFY2(copy, qPrintable(error));
        verifyCurrentDataKept(copy.get());
        QCOMPARE(copy->text(u"2-bob-6th-Maths"_s), std::optional<QString>(u"Not Submited"_s));
        QVERIFY(!copy->contains(u"after"_s));
    }

    void backUp_toAnUnwritablePlace_saysWhyAndChangesNothing_data()
    {
        QTest::addColumn<QString>("target");
        // Three targets that cannot be written: a missing parent folder, a name already taken by a
        // folder, and a path under a plain file.
        QTest::newRow("missing folder") << u"no/such/folder/b.sqlite"_s;
        QTest::newRow("a folder") << u"taken"_s;
        QTest::newRow("under a file") << u"plain/b.sqlite"_s;
    }
    void backUp_toAnUnwritablePlace_saysWhyAndChangesNothing()
    {
        QFETCH(QString, target);
        QVERIFY(QDir(m_files->path()).mkdir(u"taken"_s));
        QFile plain(path(u"plain"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // Listing every entry, hidden ones included, before and after shows that the failed
        // back-up left no partial or temporary file.
        const QStringList before =
            QDir(m_files->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QString error = QCoro::waitFor(backUpStore(path(target)));
        QVERIFY(!error.isEmpty());
        QCOMPARE(QDir(m_files->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    void restore_refusesWhatTheStoreWouldRefuseAtStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reasonPart");
        // Each row builds a different bad candidate, and reasonPart is a fragment the refusal must
        // contain.
        QTest::newRow("random bytes") << u"garbage"_s << u"not a readable"_s;
        QTest::newRow("empty file") << u"empty"_s << u"is empty"_s;
        QTest::newRow("truncated") << u"truncated"_s << u"cannot be restored"_s;
        QTest::newRow("damaged page") << u"damaged"_s << u"cannot be restored"_s;
        QTest::newRow("newer layout") << u"newer"_s << u"newer version"_s;
        QTest::newRow("another program's database") << u"foreign"_s << u"another program"_s;
        // Nothing is made for "missing", so the path does not exist when it is checked.
        QTest::newRow("missing") << u"missing"_s << u"is not a file"_s;
    }
    void restore_refusesWhatTheStoreWouldRefuseAtStart()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reasonPart);
        storeCurrentData();
        const QString file = path(u"candidate.sqlite"_s);
        // "garbage" writes 20000 bytes of a fixed computed pattern. "empty" takes the same path
        // with a size of 0, so the file exists but holds nothing.
        if (kind == u"garbage" || kind == u"empty") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray bytes(kind == u"empty" ? 0 : 20000, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 7919 + 13) % 251);
            f.write(bytes);
        } else if (kind == u"truncated" || kind == u"damaged") {
            // 400 results make a file of several pages, so halving it or overwriting its second
            // page damages a database that still has data.
            makeStore(file, u"Science"_s, 400);
            // Everything in the file itself, none of it in the log beside it.
            QVERIFY(StoreFixture::execOnFile(file, u"PRAGMA journal_mode = DELETE"_s));
            QFile f(file);
            // Guards that the file is large enough for the cuts below to fall inside its data.
            QVERIFY(f.size() > 16384);
            if (kind == u"truncated") {
                // Cuts the file to a little over half: a 40000-byte file would become 20100 bytes
                // and end part-way through a page.
                QVERIFY(f.resize(f.size() / 2 + 100));
            } else {
                // Overwrite the head of the second page, the table's root: its b-tree header.
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.seek(4096));
                f.write(QByteArray(2000, '\x5a'));
            }
        } else if (kind == u"newer") {
            // The file here is made by execOnFile with nothing but a layout number of 9, which the
            // refusal names as a newer version.
            QVERIFY(StoreFixture::execOnFile(file, u"PRAGMA user_version = 9"_s));
        } else if (kind == u"foreign") {
            // A database holding only a table the store does not use.
            QVERIFY(StoreFixture::execOnFile(file, u"CREATE TABLE accounts (id INTEGER)"_s));
        }
        // The digest is taken after all setup, so any change the check makes will show.
        const QByteArray before = fileDigest(file);

        const RestoreCheck check = QCoro::waitFor(checkRestoreFile(file));
        // A refusal leaves candidate empty and puts the reason in error.
        QVERIFY(!check.candidate);
        QVERIFY2(check.error.contains(reasonPart), qPrintable(check.error));
        QCOMPARE(fileDigest(file), before); // the chosen file is never changed
        // The live store still holds what storeCurrentData wrote.
        verifyCurrentDataKept(store());
    }

    // A back-up is data: anything in its schema beyond the one table a store holds is refused
    // before a row is read, and named in the reason.
    void restore_refusesABackUpThatHoldsMoreThanData_data()
    {
        QTest::addColumn<bool>("fromStore"); // the SQL runs on a good back-up, else on an empty file
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("reasonPart");

        // Triggers on the table would run inside the live store after a restore. Each one is
        // refused by its name, whatever it does.
        QTest::newRow("trigger putting an old password back")
            << true
            << u"CREATE TRIGGER keep_admin AFTER UPDATE ON preferences WHEN new.key = 'admin' BEGIN "
               "UPDATE preferences SET value = '$argon2id$attacker' WHERE key = 'admin'; END"_s
            << u"the trigger \u201Ckeep_admin\u201D"_s;
        QTest::newRow("trigger copying every write")
            << true
            << u"CREATE TRIGGER copy_writes AFTER INSERT ON preferences BEGIN "
               "INSERT INTO preferences VALUES ('copy-' || new.key, 'text', new.value); END"_s
            << u"the trigger \u201Ccopy_writes\u201D"_s;
        // With fromStore false the SQL alone makes the file. A view named preferences stands where
        // the table should be, with user_version 1 so the layout number itself passes.
        QTest::newRow("view in place of the table")
            << false
            << u"CREATE TABLE stored_rows (key TEXT, type TEXT, value); "
               "CREATE VIEW preferences AS SELECT * FROM stored_rows; PRAGMA user_version = 1"_s
            << u"the view \u201Cpreferences\u201D"_s;
        // A recursive view with no end. Refusing it from the schema means none of its rows is
        // read, so the check cannot run on forever.
        QTest::newRow("never-ending view in place of the table")
            << false
            << u"CREATE VIEW preferences AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
               "SELECT 'k' || x AS key, 'text' AS type, 'v' AS value FROM n; PRAGMA user_version = 1"_s
            << u"the view \u201Cpreferences\u201D"_s;
        QTest::newRow("view beside the table")
            << true << u"CREATE VIEW everything AS SELECT * FROM preferences"_s << u"the view \u201Ceverything\u201D"_s;
        QTest::newRow("virtual table") << true << u"CREATE VIRTUAL TABLE a_notes USING fts5(body)"_s
                                       << u"the virtual table \u201Ca_notes\u201D"_s;
        // An index over an expression on the table also counts as more than data.
        QTest::newRow("expression index") << true << u"CREATE INDEX by_length ON preferences (length(value))"_s
                                          << u"the index \u201Cby_length\u201D"_s;
        QTest::newRow("extra table") << true << u"CREATE TABLE copies (key TEXT, value)"_s
                                     << u"the table \u201Ccopies\u201D"_s;
        // The same columns as the layout-one table built later in this file, but without the CHECK
        // on type. A table of the right name with a different definition is refused.
        QTest::newRow("table made otherwise")
            << false
            << u"CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL) "
               "WITHOUT ROWID; PRAGMA user_version = 1"_s
            << u"not made as Tallyfern makes it"_s;
        // Recreating the index under its own name on a different column shows that indexes are
        // compared by their definition, not only by their name.
        QTest::newRow("the list's index made otherwise")
            << true << u"DROP INDEX attempts_in_list_order; CREATE INDEX attempts_in_list_order ON attempts (id)"_s
            << u"the index \u201Cattempts_in_list_order\u201D, which is not made as Tallyfern makes it"_s;
        // Layout number 1 but no preferences table; the unknown table is the one named.
        QTest::newRow("layout without its table")
            << false << u"CREATE TABLE other (x); PRAGMA user_version = 1"_s << u"the table \u201Cother\u201D"_s;
    }
    void restore_refusesABackUpThatHoldsMoreThanData()
    {
        QFETCH(bool, fromStore);
        QFETCH(QString, sql);
        QFETCH(QString, reasonPart);
        // Without FTS5 built in, the virtual table cannot be made, so that row is skipped rather
        // than failed.
        if (sql.contains(u"fts5"_s) && !sqlite3_compileoption_used("ENABLE_FTS5"))
            QSKIP("this SQLite has no FTS5 to make the virtual table with (the MinGW toolchain's)");
        storeCurrentData();
        const QString file = path(u"hostile.sqlite"_s);
        if (fromStore)
            makeStore(file, u"Science"_s, 5);
        QVERIFY(StoreFixture::execOnFile(file, sql));
        const QByteArray before = fileDigest(file);

        const RestoreCheck check = QCoro::waitFor(checkRestoreFile(file));
        QVERIFY(!check.candidate);
        // Every refusal of this kind starts with the file's native path and "cannot be restored:
        // ", then says what was found.
        QVERIFY2(check.error.startsWith(QDir::toNativeSeparators(file) + u" cannot be restored: "_s),
                 qPrintable(check.error));
        QVERIFY2(check.error.contains(reasonPart), qPrintable(check.error));
        QCOMPARE(fileDigest(file), before);
        verifyCurrentDataKept(store());
    }

    // The bounds of the check, each named in its refusal: the size before anything is copied, the
    // time while the file is read.
    void restore_refusesABackUpBeyondItsBounds_data()
    {
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("maxMilliseconds");
        QTest::addColumn<bool>("huge"); // a sparse file just over the size limit
        QTest::addColumn<QString>("reasonPart");
        const RestoreLimits defaults;
        // With the default limits, a sparse file one byte over maxBytes is refused by its size.
        // The expected text shows the default limit as 512.0 MB.
        QTest::newRow("a huge file") << defaults.maxBytes << int(defaults.maxTime.count()) << true
                                     << u"at most 512.0 MB (the size limit)"_s;
        // A 4096-byte limit is far less than a tenth of a megabyte, so the reason shows it as 0.0
        // MB.
        QTest::newRow("a file larger than a smaller limit")
            << qint64(4096) << int(defaults.maxTime.count()) << false << u"at most 0.0 MB (the size limit)"_s;
        // A time limit of zero stops the read at once, and the reason names 0 seconds.
        QTest::newRow("no time left to read it")
            << defaults.maxBytes << 0 << false << u"stopped after 0 seconds, the time a back-up may take"_s;
    }
    void restore_refusesABackUpBeyondItsBounds()
    {
        QFETCH(qint64, maxBytes);
        QFETCH(int, maxMilliseconds);
        QFETCH(bool, huge);
        QFETCH(QString, reasonPart);
        storeCurrentData();
        const QString file = path(u"big.sqlite"_s);
        makeStore(file, u"Science"_s, 200);
        if (huge) {
            QFile f(file);
            // One byte over the limit, so the size test refuses the file before anything is
            // copied.
            QVERIFY(f.resize(maxBytes + 1)); // sparse: costs no disk
        }
        // The limits are passed in here; checkRestoreFile(file) on its own uses the default
        // RestoreLimits.
        const RestoreLimits limits{maxBytes, std::chrono::milliseconds(maxMilliseconds)};
        const RestoreCheck check = QCoro::waitFor(checkRestoreFile(file, limits));
        QVERIFY(!check.candidate);
        QVERIFY2(check.error.contains(reasonPart), qPrintable(check.error));
        verifyCurrentDataKept(store());
    }

    // What is restored is a store this program made, holding the back-up's rows and nothing else.
    void restore_writesTheRowsIntoAStoreOfItsOwnLayout()
    {
        storeCurrentData();
        const QString file = path(u"good.sqlite"_s);
        makeStore(file, u"Science"_s, 7);
        // A value of a type the store does not read stays exactly as the back-up holds it.
        QVERIFY(StoreFixture::execOnFile(file, u"INSERT INTO preferences VALUES ('odd', 'int', x'00ff')"_s));
        // The candidate is moved into restoreStore, which takes it over.
        RestoreCheck check = QCoro::waitFor(checkRestoreFile(file));
        QVERIFY2(check.candidate, qPrintable(check.error));
        const RestoreOutcome outcome = QCoro::waitFor(restoreStore(std::move(check.candidate)));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        // Flushing ensures the file read below holds the restored rows.
        store()->flush();

        SqliteConnection db;
        QVERIFY(db.open(m_fixture->filePath(), SqliteConnection::Mode::ReadOnly));
        // An empty difference means the file has exactly the current layout, whatever the
        // back-up's was.
        QCOMPARE(StoreFile::schemaDifference(db, StoreFile::schemaVersion), QString());
        QString value;
        QVERIFY(db.scalarText("SELECT hex(value) || typeof(value) FROM preferences WHERE key = 'odd'", &value));
        // hex and typeof together show that the bytes 00 ff came through unchanged and still typed
        // as a blob, although the row's type says int.
        QCOMPARE(value, u"00FFblob"_s);
        QVERIFY(db.scalarText("SELECT count(*) FROM preferences WHERE key LIKE '%-pupil-7th-Science'", &value));
        // All 7 results that makeStore wrote are present.
        QCOMPARE(value, u"7"_s);
    }

    // A back-up never brings back a password that others may have learnt since.
    void restore_keepsThePasswordInUse()
    {
        storeCurrentData();
        // The live store's password and a count of 3 wrong guesses. The back-up holds a different
        // password and no count.
        QVERIFY(StoreFixture::flag(store()->setText(PrefKey::admin, u"$argon2id$current"_s)));
        QVERIFY(StoreFixture::flag(store()->setInteger(PrefKey::wrongPasswords, 3)));
        const QString file = path(u"good.sqlite"_s);
        makeStore(file, u"Science"_s, 3); // its password: "$argon2id$x"; no wrong guesses counted
        RestoreCheck check = QCoro::waitFor(checkRestoreFile(file));
        QVERIFY2(check.candidate, qPrintable(check.error));
        const RestoreOutcome outcome = QCoro::waitFor(restoreStore(std::move(check.candidate)));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));

        // The password and the count are the ones from before the restore, while the subject comes
        // from the back-up. The same holds after reopening, so this is also what the file holds.
        QCOMPARE(store()->text(PrefKey::admin), std::optional<QString>(u"$argon2id$current"_s));
        QCOMPARE(store()->integer(PrefKey::wrongPasswords), std::optional<qint64>(3));
        QCOMPARE(store()->text(PrefKey::subject), std::optional<QString>(u"Science"_s));
        PreferenceStore* reopened = m_fixture->reopen();
        QCOMPARE(reopened->text(PrefKey::admin), std::optional<QString>(u"$argon2id$current"_s));
        QCOMPARE(reopened->integer(PrefKey::wrongPasswords), std::optional<qint64>(3));
        QCOMPARE(reopened->text(PrefKey::subject), std::optional<QString>(u"Science"_s));
    }

    // Writes made while a restore runs land after it: in the restored file and in memory alike.
    void restore_keepsTheWritesMadeWhileItRuns()
    {
        storeCurrentData();
        const QString file = path(u"good.sqlite"_s);
        makeStore(file, u"Science"_s, 4);
        QString error;
        auto candidate = PreferenceStore::open(file, &error);
        QVERIFY2(candidate, qPrintable(error));
        // The candidate's values are read and the candidate is closed, so replaceWith can be
        // called directly while writes are issued alongside it.
        const QHash<QString, PreferenceStore::Value> values = candidate->values();
        candidate.reset();

        // The task is held, not awaited, so the three writes below are issued while the
        // replacement is still pending.
        QCoro::Task<QString> restoring = store()->replaceWith(file, values, path(u"safety.sqlite"_s));
        store()->setText(u"9-zoe-8th-Science"_s, u"Not Submited"_s);
        store()->setText(PrefKey::subject, u"History"_s);
        store()->remove(u"0-pupil-7th-Science"_s);
        // The wait comes only now. The checks below show those writes applied on top of the
        // restored data.
        QCOMPARE(QCoro::waitFor(std::move(restoring)), QString());

        const auto verify = [](PreferenceStore* s) {
            QCOMPARE(s->text(u"9-zoe-8th-Science"_s), std::optional<QString>(u"Not Submited"_s));
            QCOMPARE(s->text(PrefKey::subject), std::optional<QString>(u"History"_s));
            QVERIFY(!s->contains(u"0-pupil-7th-Science"_s));
            // Back-up rows that were not touched stay: key 1 has "1 / 3" since 1 mod 4 is 1. The
            // row written by storeCurrentData is gone.
            QCOMPARE(s->text(u"1-pupil-7th-Science"_s), std::optional<QString>(u"1 / 3"_s));
            QVERIFY(!s->contains(u"1-ann-5th-Maths"_s));
        };
        verify(store());
        // A fresh store opened from the file shows the same state.
        verify(m_fixture->reopen());
    }

    void restore_ofAGoodFile_replacesTheDataAndKeepsTheOldBeside()
    {
        storeCurrentData();
        const QString file = path(u"good.sqlite"_s);
        // A subject with non-ASCII text checks that text survives the whole round trip.
        makeStore(file, u"Géographie"_s, 25);
        const QByteArray before = fileDigest(file);

        RestoreCheck check = QCoro::waitFor(checkRestoreFile(file));
        QVERIFY2(check.candidate, qPrintable(check.error));
        // The summary comes before anything changes: 25 results from the list, the subject, and 3
        // questions from the three rows makeStore writes.
        QCOMPARE(check.summary.results, 25);
        QCOMPARE(check.summary.subject, u"Géographie"_s);
        QCOMPARE(check.summary.questions, 3);
        QCOMPARE(fileDigest(file), before);

        // What was made from the old entries (the results page's export rows) is stale from here.
        const quint64 revisionBefore = store()->revision();
        const RestoreOutcome outcome = QCoro::waitFor(restoreStore(std::move(check.candidate)));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QVERIFY(store()->revision() != revisionBefore);
        // The safety copy lies beside the store's file, named after it with ".before-restore-" and
        // a time.
        QVERIFY(outcome.safetyCopy.startsWith(m_fixture->filePath() + u".before-restore-"_s));

        // Shown at once, through the access routines the screens use.
        QCOMPARE(QCoro::waitFor(getSubject()), u"Géographie"_s);
        QCOMPARE(QCoro::waitFor(getStudentlList()).size(), 25);
        QVERIFY(!store()->contains(u"1-ann-5th-Maths"_s));
        // Written for good: a new run reads the restored data.
        PreferenceStore* reopened = m_fixture->reopen();
        QCOMPARE(reopened->text(PrefKey::subject), std::optional<QString>(u"Géographie"_s));
        // Key 3 holds "3 / 3", as 3 mod 4 is 3.
        QCOMPARE(reopened->text(u"3-pupil-7th-Géographie"_s), std::optional<QString>(u"3 / 3"_s));
        QVERIFY(!reopened->contains(u"1-ann-5th-Maths"_s));
        // The replaced data waits beside the store.
        QString error;
        auto old = PreferenceStore::open(outcome.safetyCopy, &error);
        QVERIFY2(old, qPrintable(error));
        verifyCurrentDataKept(old.get());
    }

    // The records go with the back-up and come back with the restore; the records of the store
    // replaced wait in its safety copy.
    void backUpAndRestore_carryTheAttemptRecords()
    {
        // kept is started and submitted with answers {1, 0} before the back-up. later is only
        // started after it, so it belongs to the replaced store alone.
        const AttemptRecord kept = AttemptLog::begin(u"1"_s, u"ann"_s, u"Ann"_s, u"5th"_s, u"Maths"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(kept)));
        QVERIFY(QCoro::waitFor(AttemptLog::submit(kept, {1, 0}, 1)).record);
        const QString target = path(u"backup.sqlite"_s);
        QCOMPARE(QCoro::waitFor(backUpStore(target)), QString());
        const AttemptRecord later = AttemptLog::begin(u"2"_s, u"bo"_s, u"Bo"_s, u"5th"_s, u"Maths"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(later)));

        RestoreCheck check = QCoro::waitFor(checkRestoreFile(target));
        QVERIFY2(check.candidate, qPrintable(check.error));
        const RestoreOutcome outcome = QCoro::waitFor(restoreStore(std::move(check.candidate)));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        // Only kept comes back, with its answers as submitted.
        auto records = QCoro::waitFor(AttemptLog::records(true));
        QVERIFY(records);
        QCOMPARE(records->size(), 1);
        QCOMPARE(records->at(0).id, kept.id);
        QCOMPARE(records->at(0).answers, (QList<qint8>{1, 0}));
        m_fixture->reopen();
        QCOMPARE(QCoro::waitFor(AttemptLog::records())->size(), 1);

        QString error;
        auto old = PreferenceStore::open(outcome.safetyCopy, &error);
        QVERIFY2(old, qPrintable(error));
        // The safety copy is made the shared store just for this read. The live store is put back
        // before any check below can fail and leave the wrong store shared.
        PreferenceStore::setShared(old.get());
        records = QCoro::waitFor(AttemptLog::records());
        PreferenceStore::setShared(m_fixture->store());
        QVERIFY(records);
        QCOMPARE(records->size(), 2);
        // The safety copy holds both records, with later second.
        QCOMPARE(records->at(1).id, later.id);
    }

    // A lab machine's marks go with the back-up and come back with the restore, as its records do.
    void backUpAndRestore_carryTheOutbox()
    {
        // With handing in on, each started attempt is also queued in the outbox, as the id checks
        // below show.
        store()->setHandingIn(true);
        const AttemptRecord kept = AttemptLog::begin(u"1"_s, u"ann"_s, u"Ann"_s, u"5th"_s, u"Maths"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(kept)));
        const QString target = path(u"backup.sqlite"_s);
        QCOMPARE(QCoro::waitFor(backUpStore(target)), QString());
        QCOMPARE(outboxIds(target), QStringList{kept.id});
        QVERIFY(QCoro::waitFor(AttemptLog::start(AttemptLog::begin(u"2"_s, u"bo"_s, u"Bo"_s, u"5th"_s, u"Maths"_s))));
        // A second attempt started after the back-up makes two entries in the live outbox.
        QCOMPARE(outboxIds(m_fixture->filePath()).size(), 2);

        RestoreCheck check = QCoro::waitFor(checkRestoreFile(target));
        QVERIFY2(check.candidate, qPrintable(check.error));
        const RestoreOutcome outcome = QCoro::waitFor(restoreStore(std::move(check.candidate)));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        // The restore brings back the back-up's outbox of one entry.
        QCOMPARE(outboxIds(m_fixture->filePath()), QStringList{kept.id});
        store()->setHandingIn(false);
    }

    // A back-up made before the records existed restores as the upgrade of its layout: its
    // attempt list's entries become records; the chosen file itself stays as it was.
    void restore_ofALayoutOneBackUp_carriesItsAttemptsOver()
    {
        const QString file = path(u"old.sqlite"_s);
        // A layout-one file made by hand: a typed preferences table, user_version 1, no attempts
        // table, and two results in the list.
        QVERIFY(StoreFixture::execOnFile(
            file, u"CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN "
                  "('text','int','list')), value NOT NULL) WITHOUT ROWID; PRAGMA user_version = 1; "
                  "INSERT INTO preferences VALUES ('studentList', 'list', '[\"1-ann-5th-x\",\"2-bo-5th-x\"]'); "
                  "INSERT INTO preferences VALUES ('1-ann-5th-x', 'text', '2 / 3'); "
                  "INSERT INTO preferences VALUES ('2-bo-5th-x', 'text', '3 / 3')"_s));
        const QByteArray before = fileDigest(file);
        RestoreCheck check = QCoro::waitFor(checkRestoreFile(file));
        QVERIFY2(check.candidate, qPrintable(check.error));
        QCOMPARE(fileDigest(file), before);
        const RestoreOutcome outcome = QCoro::waitFor(restoreStore(std::move(check.candidate)));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        m_fixture->reopen();
        const auto records = QCoro::waitFor(AttemptLog::records());
        QVERIFY(records);
        QCOMPARE(records->size(), 2);
        // Each list entry becomes a carried-over record, in list order, with its result taken from
        // the entry's stored text.
        QCOMPARE(records->at(0).resultText(), u"2 / 3"_s);
        QCOMPARE(records->at(1).studentKey, u"2-bo-5th-x"_s);
        QVERIFY(records->at(1).carriedOver);
        // The result row itself also stays in preferences.
        QCOMPARE(store()->text(u"1-ann-5th-x"_s), std::optional<QString>(u"2 / 3"_s));
    }

    // A back-up of the layout before the index of the list's order restores as its upgrade: its
    // records come back, and the store has the index.
    void restore_ofALayoutTwoBackUp_isUpgradedWithItsRecords()
    {
        const QString file = path(u"layout-2.sqlite"_s);
        QString error;
        // StoreFile::create with 2 makes an empty file in layout two, which the rows below fill.
        QVERIFY2(StoreFile::create(file, 2, &error), qPrintable(error));
        QVERIFY(StoreFixture::execOnFile(
            file, u"INSERT INTO preferences VALUES ('studentList', 'list', '[\"1-ann-5th-x\"]'); "
                  "INSERT INTO preferences VALUES ('1-ann-5th-x', 'text', '2 / 3'); "
                  "INSERT INTO attempts VALUES ('r1', '1', 'ann', 'Ann', '5th', 'x', '1-ann-5th-x', 'f', "
                  "'2026-03-02T09:00:00.000Z', '2026-03-02T09:30:00.000Z', 3, 2, '[0,1,2]', 'h', 'u', 0, NULL)"_s));
        const QByteArray before = fileDigest(file);
        RestoreCheck check = QCoro::waitFor(checkRestoreFile(file));
        QVERIFY2(check.candidate, qPrintable(check.error));
        QCOMPARE(fileDigest(file), before);
        const RestoreOutcome outcome = QCoro::waitFor(restoreStore(std::move(check.candidate)));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        m_fixture->reopen();
        const auto records = QCoro::waitFor(AttemptLog::records(true));
        QVERIFY(records);
        QCOMPARE(records->size(), 1);
        QCOMPARE(records->at(0).id, u"r1"_s);
        QCOMPARE(records->at(0).answers, (QList<qint8>{0, 1, 2}));
        SqliteConnection db;
        QVERIFY(db.open(m_fixture->filePath(), SqliteConnection::Mode::ReadOnly));
        // An empty difference shows that the restore brought the file up to the current layout,
        // index included.
        QCOMPARE(StoreFile::schemaDifference(db, StoreFile::schemaVersion), QString());
    }

    // A failure after the check: the safety copy cannot be made, or another program holds the
    // store's file locked while it is being replaced. Nothing is lost either way.
    void restore_failingPartWay_losesNothing_data()
    {
        // lockStore picks the failure. false puts the safety copy's path under a plain file; true
        // keeps that path writable but holds a write lock on the store's file.
        QTest::addColumn<bool>("lockStore");
        QTest::newRow("safety copy cannot be written") << false;
        QTest::newRow("store locked by another program") << true;
    }
    void restore_failingPartWay_losesNothing()
    {
        QFETCH(bool, lockStore);
        storeCurrentData();
        const QString file = path(u"good.sqlite"_s);
        makeStore(file, u"Science"_s, 10);
        QString error;
        auto candidate = PreferenceStore::open(file, &error);
        QVERIFY2(candidate, qPrintable(error));
        QFile plain(path(u"plain"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();

        SqliteConnection other;
        if (lockStore) {
            QVERIFY(other.open(m_fixture->filePath()));
            // BEGIN IMMEDIATE takes SQLite's reserved lock at once, so no other connection can
            // write the file until the ROLLBACK below.
            QVERIFY(other.exec("BEGIN IMMEDIATE"));
        }
        // "plain" is a file, so a folder of that name cannot exist for the safety copy.
        const QString safetyCopy = lockStore ? path(u"safety.sqlite"_s) : path(u"plain/safety.sqlite"_s);
        const quint64 revisionBefore = store()->revision();
        error = QCoro::waitFor(store()->replaceWith(file, candidate->values(), safetyCopy));
        QVERIFY(!error.isEmpty());
        // An unchanged revision shows that the failed replacement marked nothing as replaced.
        QCOMPARE(store()->revision(), revisionBefore);
        if (lockStore) {
            QVERIFY2(error.contains(u"locked"_s), qPrintable(error));
            // The lock is released before the store writes again below.
            QVERIFY(other.exec("ROLLBACK"));
        }
        other.close();

        verifyCurrentDataKept(store());
        // None of the candidate's rows reached the live store.
        QVERIFY(!store()->contains(u"3-pupil-7th-Science"_s));
        // The store goes on writing.
        QVERIFY(StoreFixture::flag(store()->setText(u"later"_s, u"1 / 1"_s)));
        PreferenceStore* reopened = m_fixture->reopen();
        verifyCurrentDataKept(reopened);
        QVERIFY(!reopened->contains(u"3-pupil-7th-Science"_s));
        QCOMPARE(reopened->text(u"later"_s), std::optional<QString>(u"1 / 1"_s));
    }

    // A back-up and the copy a restore keeps are the owner's alone, whatever the umask.
    void backUpAndSafetyCopy_areReadableToTheirOwnerAlone()
    {
#ifndef Q_OS_UNIX
        QSKIP("file modes are Unix's");
#endif
        // With a umask of 0, new files would be readable by everyone unless the code sets their
        // mode itself, so 0600 here shows that it does.
        const UmaskScope mask(0);
        storeCurrentData();
        const QString target = path(u"tallyfern-backup.sqlite"_s);
        QCOMPARE(QCoro::waitFor(backUpStore(target)), QString());
        QCOMPARE(modeOf(target), 0600);

        RestoreCheck check = QCoro::waitFor(checkRestoreFile(target));
        QVERIFY2(check.candidate, qPrintable(check.error));
        const RestoreOutcome outcome = QCoro::waitFor(restoreStore(std::move(check.candidate)));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(modeOf(outcome.safetyCopy), 0600);
    }

    // A name planted as a link to another file is refused; the file it points at stays as it was.
    void backUp_toASymbolicLink_isRefused()
    {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shortcut (.lnk) on Windows, a plain file, not a symbolic link");
#endif
        storeCurrentData();
        const QString victim = path(u"bashrc"_s);
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("export PATH\n");
        file.close();
        const QString link = path(u"tallyfern-backup.sqlite"_s);
        // A link with the back-up's name is made beforehand, pointing at an unrelated file.
        QVERIFY(QFile::link(victim, link));
        const QString error = QCoro::waitFor(backUpStore(link));
        QVERIFY2(error.contains(u"is a symbolic link"_s), qPrintable(error));
        // The link stays a link, and the file it points at keeps its content.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("export PATH\n"));
    }

    void safetyCopyPath_neverTakesAnExistingName()
    {
        const QString store = path(u"preferences.sqlite"_s);
        const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
        // The name is the store's path, then ".before-restore-", the time as year, month and day,
        // a dash, then hour, minute and second, and finally ".sqlite".
        const QString first = StoreBackup::safetyCopyPath(store, when);
        QCOMPARE(first, store + u".before-restore-20260102-030405.sqlite"_s);
        QFile taken(first);
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        // With that name taken, "-2" is placed before the extension.
        QCOMPARE(StoreBackup::safetyCopyPath(store, when), store + u".before-restore-20260102-030405-2.sqlite"_s);
    }
};

QTEST_GUILESS_MAIN(TestStoreBackup)
#include "tst_storebackup.moc"
