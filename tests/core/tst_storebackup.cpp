// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/shared_pref_work.h"
#include "admin/StoreMaintenance.h"
#include "attempts/AttemptLog.h"
#include "store/PreferenceStore.h"
#include "store/SqliteConnection.h"
#include "store/StoreBackup.h"

#include "AdminSessionFixture.h"
#include "StoreFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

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
        keys.append(u"%1-pupil-7th-%2"_s.arg(i).arg(subject));
        store->setText(keys.last(), u"%1 / 3"_s.arg(i % 4));
    }
    store->setList(PrefKey::studentList, keys);
    store->setText(PrefKey::subject, subject);
    store->setText(PrefKey::ques, u"[[\"q1\",\"a\",\"b\",\"c\",\"d\",\"a\"],[\"q2\",\"a\",\"b\",\"c\",\"d\",\"b\"],"
                                  u"[\"q3\",\"a\",\"b\",\"c\",\"d\",\"c\"]]"_s);
    QVERIFY(StoreFixture::flag(store->setText(PrefKey::admin, u"$argon2id$x"_s)));
}

} // namespace

class TestStoreBackup : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AdminSessionFixture> m_session; // back-up and restore are the administrator's
    std::unique_ptr<StoreFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_files;

    PreferenceStore* store() const { return m_fixture->store(); }
    QString path(const QString& name) const { return m_files->filePath(name); }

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
        QStandardPaths::setTestModeEnabled(true);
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
        QCOMPARE(QCoro::waitFor(backUpStore(target)), QString());
        // The store goes on as before.
        QVERIFY(StoreFixture::flag(store()->setText(u"after"_s, u"x"_s)));

        QCOMPARE(QDir(m_files->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"tallyfern-backup.sqlite"_s});
        SqliteConnection db;
        QVERIFY(db.open(target, SqliteConnection::Mode::ReadOnly));
        QString value;
        QVERIFY(db.scalarText("PRAGMA integrity_check", &value));
        QCOMPARE(value, u"ok"_s);
        QVERIFY(db.scalarText("PRAGMA journal_mode", &value));
        QCOMPARE(value, u"delete"_s); // one self-contained file
        db.close();

        QString error;
        auto copy = PreferenceStore::open(target, &error);
        QVERIFY2(copy, qPrintable(error));
        verifyCurrentDataKept(copy.get());
        QCOMPARE(copy->text(u"2-bob-6th-Maths"_s), std::optional<QString>(u"Not Submited"_s));
        QVERIFY(!copy->contains(u"after"_s));
    }

    void backUp_toAnUnwritablePlace_saysWhyAndChangesNothing_data()
    {
        QTest::addColumn<QString>("target");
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
        QTest::newRow("random bytes") << u"garbage"_s << u"not a readable"_s;
        QTest::newRow("empty file") << u"empty"_s << u"is empty"_s;
        QTest::newRow("truncated") << u"truncated"_s << u"cannot be restored"_s;
        QTest::newRow("damaged page") << u"damaged"_s << u"cannot be restored"_s;
        QTest::newRow("newer layout") << u"newer"_s << u"newer version"_s;
        QTest::newRow("another program's database") << u"foreign"_s << u"another program"_s;
        QTest::newRow("missing") << u"missing"_s << u"is not a file"_s;
    }
    void restore_refusesWhatTheStoreWouldRefuseAtStart()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reasonPart);
        storeCurrentData();
        const QString file = path(u"candidate.sqlite"_s);
        if (kind == u"garbage" || kind == u"empty") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray bytes(kind == u"empty" ? 0 : 20000, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 7919 + 13) % 251);
            f.write(bytes);
        } else if (kind == u"truncated" || kind == u"damaged") {
            makeStore(file, u"Science"_s, 400);
            // Everything in the file itself, none of it in the log beside it.
            QVERIFY(StoreFixture::execOnFile(file, u"PRAGMA journal_mode = DELETE"_s));
            QFile f(file);
            QVERIFY(f.size() > 16384);
            if (kind == u"truncated") {
                QVERIFY(f.resize(f.size() / 2 + 100));
            } else {
                // Overwrite the head of the second page, the table's root: its b-tree header.
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.seek(4096));
                f.write(QByteArray(2000, '\x5a'));
            }
        } else if (kind == u"newer") {
            QVERIFY(StoreFixture::execOnFile(file, u"PRAGMA user_version = 9"_s));
        } else if (kind == u"foreign") {
            QVERIFY(StoreFixture::execOnFile(file, u"CREATE TABLE accounts (id INTEGER)"_s));
        }
        const QByteArray before = fileDigest(file);

        const RestoreCheck check = QCoro::waitFor(checkRestoreFile(file));
        QVERIFY(!check.candidate);
        QVERIFY2(check.error.contains(reasonPart), qPrintable(check.error));
        QCOMPARE(fileDigest(file), before); // the chosen file is never changed
        verifyCurrentDataKept(store());
    }

    void restore_ofAGoodFile_replacesTheDataAndKeepsTheOldBeside()
    {
        storeCurrentData();
        const QString file = path(u"good.sqlite"_s);
        makeStore(file, u"Géographie"_s, 25);
        const QByteArray before = fileDigest(file);

        RestoreCheck check = QCoro::waitFor(checkRestoreFile(file));
        QVERIFY2(check.candidate, qPrintable(check.error));
        QCOMPARE(check.summary.results, 25);
        QCOMPARE(check.summary.subject, u"Géographie"_s);
        QCOMPARE(check.summary.questions, 3);
        QCOMPARE(fileDigest(file), before);

        // What was made from the old entries (the results page's export rows) is stale from here.
        const quint64 revisionBefore = store()->revision();
        const RestoreOutcome outcome = QCoro::waitFor(restoreStore(std::move(check.candidate)));
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QVERIFY(store()->revision() != revisionBefore);
        QVERIFY(outcome.safetyCopy.startsWith(m_fixture->filePath() + u".before-restore-"_s));

        // Shown at once, through the access routines the screens use.
        QCOMPARE(QCoro::waitFor(getSubject()), u"Géographie"_s);
        QCOMPARE(QCoro::waitFor(getStudentlList()).size(), 25);
        QVERIFY(!store()->contains(u"1-ann-5th-Maths"_s));
        // Written for good: a new run reads the restored data.
        PreferenceStore* reopened = m_fixture->reopen();
        QCOMPARE(reopened->text(PrefKey::subject), std::optional<QString>(u"Géographie"_s));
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
        PreferenceStore::setShared(old.get());
        records = QCoro::waitFor(AttemptLog::records());
        PreferenceStore::setShared(m_fixture->store());
        QVERIFY(records);
        QCOMPARE(records->size(), 2);
        QCOMPARE(records->at(1).id, later.id);
    }

    // A back-up made before the records existed restores as the upgrade of its layout: its
    // attempt list's entries become records; the chosen file itself stays as it was.
    void restore_ofALayoutOneBackUp_carriesItsAttemptsOver()
    {
        const QString file = path(u"old.sqlite"_s);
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
        QCOMPARE(records->at(0).resultText(), u"2 / 3"_s);
        QCOMPARE(records->at(1).studentKey, u"2-bo-5th-x"_s);
        QVERIFY(records->at(1).carriedOver);
        QCOMPARE(store()->text(u"1-ann-5th-x"_s), std::optional<QString>(u"2 / 3"_s));
    }

    // A failure after the check: the safety copy cannot be made, or another program holds the
    // store's file locked while it is being replaced. Nothing is lost either way.
    void restore_failingPartWay_losesNothing_data()
    {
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
            QVERIFY(other.exec("BEGIN IMMEDIATE"));
        }
        const QString safetyCopy = lockStore ? path(u"safety.sqlite"_s) : path(u"plain/safety.sqlite"_s);
        const quint64 revisionBefore = store()->revision();
        error = QCoro::waitFor(store()->replaceWith(file, candidate->values(), safetyCopy));
        QVERIFY(!error.isEmpty());
        QCOMPARE(store()->revision(), revisionBefore);
        if (lockStore) {
            QVERIFY2(error.contains(u"locked"_s), qPrintable(error));
            QVERIFY(other.exec("ROLLBACK"));
        }
        other.close();

        verifyCurrentDataKept(store());
        QVERIFY(!store()->contains(u"3-pupil-7th-Science"_s));
        // The store goes on writing.
        QVERIFY(StoreFixture::flag(store()->setText(u"later"_s, u"1 / 1"_s)));
        PreferenceStore* reopened = m_fixture->reopen();
        verifyCurrentDataKept(reopened);
        QVERIFY(!reopened->contains(u"3-pupil-7th-Science"_s));
        QCOMPARE(reopened->text(u"later"_s), std::optional<QString>(u"1 / 1"_s));
    }

    void safetyCopyPath_neverTakesAnExistingName()
    {
        const QString store = path(u"preferences.sqlite"_s);
        const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
        const QString first = StoreBackup::safetyCopyPath(store, when);
        QCOMPARE(first, store + u".before-restore-20260102-030405.sqlite"_s);
        QFile taken(first);
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        QCOMPARE(StoreBackup::safetyCopyPath(store, when), store + u".before-restore-20260102-030405-2.sqlite"_s);
    }
};

QTEST_GUILESS_MAIN(TestStoreBackup)
#include "tst_storebackup.moc"
