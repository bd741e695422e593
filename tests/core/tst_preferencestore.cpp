// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileModes.h"
#include "StoreFixture.h"
#include "platform/PrivateFiles.h"
#include "store/AttemptTable.h"
#include "store/SqliteConnection.h"
#include "store/StoreFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <QCoro/QCoroFuture>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

bool await(QFuture<bool> future)
{
    return StoreFixture::flag(std::move(future));
}

QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Every file of the folder with the SHA-256 of its bytes: a refused store leaves all of them as
// they were, and adds none.
QMap<QString, QByteArray> folderDigest(const QString& folder)
{
    QMap<QString, QByteArray> digests;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        digests.insert(name, fileDigest(folder + u'/' + name));
    return digests;
}

// Runs SQL and closes without the checkpoint that closing does: the changes stay in the -wal, as
// when a program is killed before its log is folded back.
bool execLeavingLog(const QString& filePath, const QString& sql)
{
    SqliteConnection db;
    if (!db.open(filePath))
        return false;
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return db.exec(sql.toUtf8().constData());
}

QCoro::Task<bool> flagOf(QFuture<bool> future)
{
    co_return co_await future;
}

// The flag of writeAttempt, which finishes on the store's thread: awaited in an event loop.
bool committed(QFuture<bool> future)
{
    return QCoro::waitFor(flagOf(std::move(future)));
}

// A started attempt under `key`, as the home screen makes one.
AttemptRecord attempt(const QString& key)
{
    AttemptRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.studentKey = key;
    record.startedAt = AttemptTable::timeNow();
    return record;
}

qint64 fileSize(const QString& path)
{
    return QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
}

QString query(const QString& filePath, const char* sql)
{
    // A fresh read-only look at the file, as a backup tool would take.
    SqliteConnection db;
    QString result;
    if (db.open(filePath, SqliteConnection::Mode::ReadOnly))
        db.scalarText(sql, &result);
    return result;
}

} // namespace

class TestPreferenceStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void newFile_hasTheDocumentedLayout()
    {
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setText(u"k"_s, u"v"_s)));
        fixture.store()->flush();
        QCOMPARE(query(fixture.filePath(), "PRAGMA user_version"), u"4"_s);
        QCOMPARE(query(fixture.filePath(), "PRAGMA journal_mode"), u"wal"_s);
        QCOMPARE(query(fixture.filePath(), "SELECT sql FROM sqlite_schema WHERE name = 'preferences'"),
                 u"CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN "
                 "('text','int','list')), value NOT NULL) WITHOUT ROWID"_s);
        QCOMPARE(query(fixture.filePath(), "SELECT group_concat(name, ',') FROM pragma_table_info('attempts')"),
                 u"id,roll_number,name,name_typed,class,subject,student_key,question_set,started_at,submitted_at,"
                 "question_count,score,answers,host,account,carried_over,list_position"_s);
        QCOMPARE(query(fixture.filePath(), "SELECT group_concat(name, ',') FROM pragma_table_info('question_sets')"),
                 u"fingerprint,questions"_s);
        QCOMPARE(query(fixture.filePath(), "SELECT sql FROM sqlite_schema WHERE name = 'attempts_in_list_order'"),
                 u"CREATE INDEX attempts_in_list_order ON attempts "
                 "(carried_over DESC, list_position, coalesce(submitted_at, started_at), id)"_s);
        QCOMPARE(query(fixture.filePath(), "SELECT sql FROM sqlite_schema WHERE name = 'outbox'"),
                 u"CREATE TABLE outbox (position INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
                 "kept_json TEXT)"_s);
    }

    // A writer killed after it began the log's header and before its first frame leaves a log of
    // 32 bytes and an index no read-only connection can use: the store still opens, as it was.
    void logOfItsHeaderAlone_leftByAKilledWriter_opens()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        {
            QString error;
            auto written = PreferenceStore::open(path, &error);
            QVERIFY2(written, qPrintable(error));
            QVERIFY(await(written->setText(u"k"_s, u"v"_s)));
        }
        QFile(path + u"-wal"_s).remove();
        QFile(path + u"-shm"_s).remove();
        QFile wal(path + u"-wal"_s);
        QVERIFY(wal.open(QIODevice::WriteOnly));
        wal.write(QByteArray::fromHex("377f0682002de218000010000000000086d34910cab419dde530d6997a326308"));
        wal.close();
        QFile shm(path + u"-shm"_s);
        QVERIFY(shm.open(QIODevice::WriteOnly));
        QByteArray index = QByteArray::fromHex(
            "18e22d00000000000000000001000000000000000000000000000000000000000000000000000000380718063593db0918e22d"
            "00000000000000000001000000000000000000000000000000000000000000000000000000380718063593db0900000000000000"
            "0000000000ffffffffffffffffffffffff");
        index.resize(32768, '\0');
        shm.write(index);
        shm.close();

        QString error;
        auto store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        QCOMPARE(store->text(u"k"_s), std::optional<QString>(u"v"_s));
    }

    void keys_roundTripExactly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("spaces") << u"12a-anne marie-7th-Science"_s;
        QTest::newRow("other scripts") << u"٣-Ωμέγα-5th-日本語 🎓"_s;
        QTest::newRow("quotes") << u"o'brien \"jr\""_s;
        QTest::newRow("sql text") << u"x'); DROP TABLE preferences; --"_s;
        QTest::newRow("separators and wildcards") << u"12-b/c%_*?\\"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("newline") << u"line\nbreak"_s;
        QTest::newRow("lone surrogates") << QString(QChar(0xDC00)) + u"a"_s + QChar(0xD800);
        // U+D55C's first byte is the surrogates' 0xED.
        QTest::newRow("Hangul beside a lone surrogate") << u"\uD55C-"_s + QChar(0xDBFF) + u"-7th"_s;
        QTest::newRow("NUL and control bytes") << QString::fromUtf16(u"a\0b\x01\x7f", 5);
        QTest::newRow("long ASCII") << u"1234-student number 1234 name-12th-General Science and more"_s.repeated(3);
    }
    void keys_roundTripExactly()
    {
        QFETCH(QString, key);
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setText(key, u"7 / 10"_s)));
        PreferenceStore* reopened = fixture.reopen();
        QCOMPARE(reopened->text(key), std::optional<QString>(u"7 / 10"_s));
        QCOMPARE(reopened->size(), 1);
    }

    // The loaded keys and texts share blocks of memory, equal short texts one string: a reader
    // that changes its copy, and a write of one entry, leave every other entry as it was.
    void loadedTexts_changedByAReaderOrAWrite_leaveTheOthersAsTheyWere()
    {
        StoreFixture fixture;
        const QStringList keys{u"1-anne-7th-science"_s, u"2-bob-7th-science"_s, u"3-chandra-7th-science"_s};
        for (const QString& key : keys)
            fixture.store()->setText(key, u"7 / 10"_s);
        QVERIFY(await(fixture.store()->setText(u"theme"_s, u"dark"_s)));
        PreferenceStore* store = fixture.reopen();

        QString copy = *store->text(keys.at(0));
        copy[0] = u'9';
        copy.append(u" and more"_s);
        QString key = store->values().constFind(keys.at(1)).key();
        key.data()[0] = u'X';
        key.resize(key.size() + 40, u'x');
        QVERIFY(await(store->setText(keys.at(2), u"8 / 10"_s)));

        QCOMPARE(copy, u"9 / 10 and more"_s);
        QCOMPARE(store->text(keys.at(0)), std::optional<QString>(u"7 / 10"_s));
        QCOMPARE(store->text(keys.at(1)), std::optional<QString>(u"7 / 10"_s));
        QCOMPARE(store->text(keys.at(2)), std::optional<QString>(u"8 / 10"_s));
        QCOMPARE(store->text(u"theme"_s), std::optional<QString>(u"dark"_s));
        QStringList loadedKeys = store->values().keys();
        loadedKeys.sort();
        QCOMPARE(loadedKeys, (QStringList{keys.at(0), keys.at(1), keys.at(2), u"theme"_s}));
        PreferenceStore* again = fixture.reopen();
        QCOMPARE(again->text(keys.at(1)), std::optional<QString>(u"7 / 10"_s));
        QCOMPARE(again->text(keys.at(2)), std::optional<QString>(u"8 / 10"_s));
    }

    void values_persistAcrossReopen()
    {
        StoreFixture fixture;
        const QStringList list{u"b"_s, u"a"_s, u"b"_s, QString(), u"\"quoted\",\r\n"_s, u"é😀"_s};
        QVERIFY(await(fixture.store()->setText(u"text"_s, u"line 1\nline 2"_s)));
        QVERIFY(await(fixture.store()->setText(u"empty"_s, QString())));
        QVERIFY(await(fixture.store()->setInteger(u"int"_s, -9007199254740993LL)));
        QVERIFY(await(fixture.store()->setList(u"list"_s, list)));
        QVERIFY(await(fixture.store()->setList(u"emptyList"_s, {})));

        PreferenceStore* store = fixture.reopen();
        QCOMPARE(store->text(u"text"_s), std::optional<QString>(u"line 1\nline 2"_s));
        QCOMPARE(store->text(u"empty"_s), std::optional<QString>(QString()));
        QCOMPARE(store->integer(u"int"_s), std::optional<qint64>(-9007199254740993LL));
        QCOMPARE(store->list(u"list"_s), std::optional<QStringList>(list));
        QCOMPARE(store->list(u"emptyList"_s), std::optional<QStringList>(QStringList{}));
    }

    // A large text (the question set) is held as UTF-8 from setTextUtf8 and from the file; every
    // reader of text sees the same text either way, and the file holds the same TEXT as setText's.
    void utf8Text_roundTripsAndReadsAsText_data()
    {
        QTest::addColumn<qsizetype>("bytes");
        QTest::newRow("small") << qsizetype(40);
        QTest::newRow("just under the large size") << PreferenceStore::largeTextBytes - 1;
        QTest::newRow("large") << PreferenceStore::largeTextBytes;
        QTest::newRow("several MiB") << qsizetype(3) * 1024 * 1024;
    }
    void utf8Text_roundTripsAndReadsAsText()
    {
        QFETCH(qsizetype, bytes);
        const QByteArray piece = u"Which is \"right\"? é 日本 😀\r\n"_s.toUtf8();
        QByteArray utf8;
        while (utf8.size() + piece.size() <= bytes)
            utf8 += piece;
        utf8 += QByteArray(bytes - utf8.size(), 'x');
        const QString text = QString::fromUtf8(utf8);
        QCOMPARE(text.toUtf8(), utf8);

        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setTextUtf8(u"ques"_s, utf8)));
        QVERIFY(await(fixture.store()->setText(u"asText"_s, text)));
        QCOMPARE(fixture.store()->text(u"ques"_s), std::optional<QString>(text));
        QCOMPARE(fixture.store()->textUtf8(u"ques"_s), std::optional<QByteArray>(utf8));
        QCOMPARE(fixture.store()->textUtf8(u"asText"_s), std::optional<QByteArray>(utf8));
        QCOMPARE(fixture.store()->list(u"ques"_s), std::nullopt);
        QCOMPARE(fixture.store()->integer(u"ques"_s), std::nullopt);
        fixture.store()->flush();
        QCOMPARE(query(fixture.filePath(), "SELECT typeof(value) || ' ' || type FROM preferences WHERE key = 'ques'"),
                 u"text text"_s);
        QCOMPARE(query(fixture.filePath(), "SELECT count(*) FROM preferences WHERE key = 'ques' AND value = "
                                           "(SELECT value FROM preferences WHERE key = 'asText')"),
                 u"1"_s);

        PreferenceStore* store = fixture.reopen();
        for (const QString& key : {u"ques"_s, u"asText"_s}) {
            QCOMPARE(store->text(key), std::optional<QString>(text));
            QCOMPARE(store->textUtf8(key), std::optional<QByteArray>(utf8));
            QCOMPARE(store->list(key), std::nullopt);
        }
        // A value loaded as UTF-8 is replaced by a small text, and that one reads back as written.
        QVERIFY(await(store->setText(u"ques"_s, u"small"_s)));
        QCOMPARE(store->textUtf8(u"ques"_s), std::optional<QByteArray>("small"));
        QCOMPARE(fixture.reopen()->text(u"ques"_s), std::optional<QString>(u"small"_s));
    }

    void writes_areSeenAtOnceAndCommittedInOrder()
    {
        StoreFixture fixture;
        QFuture<bool> first = fixture.store()->setText(u"k"_s, u"Not Submited"_s);
        QCOMPARE(fixture.store()->text(u"k"_s), std::optional<QString>(u"Not Submited"_s));
        QFuture<bool> second = fixture.store()->setText(u"k"_s, u"3 / 5"_s);
        QCOMPARE(fixture.store()->text(u"k"_s), std::optional<QString>(u"3 / 5"_s));
        QVERIFY(await(first));
        QVERIFY(await(second));
        QCOMPARE(fixture.reopen()->text(u"k"_s), std::optional<QString>(u"3 / 5"_s));
    }

    void remove_leavesTheCopyAtOnceAndPersists()
    {
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setText(u"ques"_s, u"[]"_s)));
        QFuture<bool> removal = fixture.store()->remove(u"ques"_s);
        QVERIFY(!fixture.store()->contains(u"ques"_s));
        QVERIFY(await(removal));
        QVERIFY(!fixture.reopen()->contains(u"ques"_s));
    }

    // The revision tells whether anything made from a snapshot is still what the store holds:
    // every change of the copy moves it, a read never does.
    void revision_movesWithEveryChangeOfTheCopy_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("text") << 0;
        QTest::newRow("UTF-8 text") << 1;
        QTest::newRow("integer") << 2;
        QTest::newRow("list") << 3;
        QTest::newRow("removal") << 4;
    }
    void revision_movesWithEveryChangeOfTheCopy()
    {
        QFETCH(int, operation);
        StoreFixture fixture;
        PreferenceStore* store = fixture.store();
        QVERIFY(await(store->setText(u"k"_s, u"3 / 5"_s)));
        const quint64 before = store->revision();
        QCOMPARE(store->text(u"k"_s), std::optional<QString>(u"3 / 5"_s));
        QVERIFY(store->contains(u"k"_s));
        QCOMPARE(store->revision(), before);

        QFuture<bool> change;
        switch (operation) {
        case 0:
            change = store->setText(u"k"_s, u"4 / 5"_s);
            break;
        case 1:
            change = store->setTextUtf8(u"k"_s, "4 / 5");
            break;
        case 2:
            change = store->setInteger(u"k"_s, 4);
            break;
        case 3:
            change = store->setList(u"k"_s, {u"a"_s});
            break;
        default:
            change = store->remove(u"k"_s);
            break;
        }
        QVERIFY(store->revision() != before);
        QVERIFY(await(std::move(change)));
    }

    void kindMismatch_readsAsAbsent()
    {
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setInteger(u"ques"_s, 5)));
        QVERIFY(await(fixture.store()->setText(u"studentList"_s, u"[\"a\"]"_s)));
        PreferenceStore* store = fixture.reopen();
        QCOMPARE(store->text(u"ques"_s), std::nullopt);
        QCOMPARE(store->list(u"studentList"_s), std::nullopt);
        QCOMPARE(store->integer(u"studentList"_s), std::nullopt);
    }

    void damagedListValue_readsAsAbsent()
    {
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setList(u"studentList"_s, {u"a"_s})));
        fixture.store()->flush();
        const QString path = fixture.filePath();
        fixture.store()->flush();
        QVERIFY(
            StoreFixture::execOnFile(path, u"UPDATE preferences SET value = '[\"a\",' WHERE key = 'studentList'"_s));
        PreferenceStore* store = fixture.reopen();
        QCOMPARE(store->list(u"studentList"_s), std::nullopt);
        // Not dropped: the key is there and its text is kept as it was.
        QVERIFY(store->contains(u"studentList"_s));
        const PreferenceStore::Value kept = store->values().value(u"studentList"_s);
        QVERIFY(std::holds_alternative<PreferenceStore::Unreadable>(kept));
        QCOMPARE(std::get<PreferenceStore::Unreadable>(kept).text, QByteArray("[\"a\","));
    }

    void failedCommit_yieldsFalseAndKeepsTheCopy()
    {
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setText(u"kept"_s, u"old"_s)));
        PreferenceStore* store = fixture.makeCommitsFail();

        QVERIFY(!await(store->setText(u"kept"_s, u"new"_s)));
        QVERIFY(!await(store->setText(u"fresh"_s, u"x"_s)));
        QVERIFY(!await(store->setList(u"studentList"_s, {u"a"_s})));
        QVERIFY(!await(store->remove(u"kept"_s)));
        QVERIFY(!store->lastError().isEmpty());
        // The in-memory copy has the newest values for the rest of the run.
        QCOMPARE(store->text(u"fresh"_s), std::optional<QString>(u"x"_s));

        PreferenceStore* reopened = fixture.reopen();
        QCOMPARE(reopened->text(u"kept"_s), std::optional<QString>(u"old"_s));
        QVERIFY(!reopened->contains(u"fresh"_s));
    }

    // A record and its key-value rows are one transaction; the copy takes the rows once they are
    // committed, so that it never shows what the file may not hold.
    void writeAttempt_changesTheCopyOnceCommitted()
    {
        StoreFixture fixture;
        PreferenceStore* store = fixture.store();
        QVERIFY(await(store->setText(u"k"_s, u"old"_s)));
        const quint64 before = store->revision();
        const AttemptRecord record = attempt(u"1-a-5th-x"_s);
        QFuture<bool> together =
            store->writeAttempt(record, {{u"k"_s, u"new"_s}, {u"list"_s, QStringList{u"1-a-5th-x"_s}}});
        QCOMPARE(store->text(u"k"_s), std::optional<QString>(u"old"_s));
        QCOMPARE(store->revision(), before);
        QVERIFY(committed(together));
        QCOMPARE(store->text(u"k"_s), std::optional<QString>(u"new"_s));
        QCOMPARE(store->list(u"list"_s), std::optional<QStringList>(QStringList{u"1-a-5th-x"_s}));
        QVERIFY(store->revision() != before);

        store = fixture.reopen();
        QCOMPARE(store->text(u"k"_s), std::optional<QString>(u"new"_s));
        QCOMPARE(store->list(u"list"_s), std::optional<QStringList>(QStringList{u"1-a-5th-x"_s}));
        QCOMPARE(query(fixture.filePath(), "SELECT student_key FROM attempts"), u"1-a-5th-x"_s);
    }

    // Whichever statement of the transaction fails, nothing of it is in the file or the copy.
    void writeAttempt_failedLeavesTheFileAndTheCopyAsTheyWere_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("the first row") << u"BEFORE INSERT ON preferences WHEN NEW.key = 'k'"_s;
        QTest::newRow("the last row") << u"BEFORE INSERT ON preferences WHEN NEW.key = 'list'"_s;
        QTest::newRow("the record") << u"BEFORE INSERT ON attempts"_s;
    }
    void writeAttempt_failedLeavesTheFileAndTheCopyAsTheyWere()
    {
        QFETCH(QString, trigger);
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setText(u"k"_s, u"old"_s)));
        fixture.store()->flush();
        QVERIFY(
            StoreFixture::execOnFile(fixture.filePath(), u"CREATE TRIGGER fail %1 "
                                                         "BEGIN SELECT RAISE(FAIL, 'simulated'); END"_s.arg(trigger)));
        PreferenceStore* store = fixture.reopen();
        const QString rowsBefore =
            query(fixture.filePath(), "SELECT group_concat(key || type || value) FROM preferences");
        const quint64 before = store->revision();

        QFuture<bool> together =
            store->writeAttempt(attempt(u"1-a-5th-x"_s), {{u"k"_s, u"new"_s}, {u"list"_s, QStringList{u"x"_s}}});
        QVERIFY(!committed(together));
        QVERIFY(!store->lastError().isEmpty());
        QCOMPARE(store->revision(), before);
        QCOMPARE(store->text(u"k"_s), std::optional<QString>(u"old"_s));
        QVERIFY(!store->contains(u"list"_s));
        QCOMPARE(query(fixture.filePath(), "SELECT group_concat(key || type || value) FROM preferences"), rowsBefore);
        QCOMPARE(query(fixture.filePath(), "SELECT count(*) FROM attempts"), u"0"_s);
    }

    // A single write of the same key made while the transaction waits is committed after it: the
    // copy keeps that later value, as the file does.
    void writeAttempt_leavesALaterWriteOfTheKeyInTheCopy()
    {
        StoreFixture fixture;
        PreferenceStore* store = fixture.store();
        QFuture<bool> together = store->writeAttempt(attempt(u"1-a-5th-x"_s), {{u"k"_s, u"together"_s}});
        QFuture<bool> later = store->setText(u"k"_s, u"later"_s);
        QVERIFY(committed(together));
        QVERIFY(await(later));
        QCOMPARE(store->text(u"k"_s), std::optional<QString>(u"later"_s));
        QCOMPARE(fixture.reopen()->text(u"k"_s), std::optional<QString>(u"later"_s));
    }

    // A store closed while the transaction waits still gives its flag.
    void writeAttempt_givesItsFlagWhenTheStoreCloses()
    {
        StoreFixture fixture;
        QFuture<bool> together = fixture.store()->writeAttempt(attempt(u"1-a-5th-x"_s), {{u"k"_s, u"v"_s}});
        PreferenceStore* store = fixture.reopen();
        QVERIFY(together.isFinished());
        QVERIFY(together.result());
        QCOMPARE(store->text(u"k"_s), std::optional<QString>(u"v"_s));
    }

    // Results and the password hash are for this account alone, whatever the umask: the folder
    // 0700, the store and the files SQLite makes beside it 0600.
    void newStore_isReadableToItsOwnerAlone_data()
    {
        QTest::addColumn<int>("umask");
        QTest::newRow("022") << 022;
        QTest::newRow("002") << 002;
        QTest::newRow("000") << 0;
    }
    void newStore_isReadableToItsOwnerAlone()
    {
#ifndef Q_OS_UNIX
        QSKIP("file modes are Unix's");
#endif
        QFETCH(int, umask);
        const UmaskScope mask(umask);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"data/Tallyfern"_s);
        const QString path = folder + u"/preferences.sqlite"_s;
        QString error;
        auto store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        QVERIFY(await(store->setText(u"k"_s, u"v"_s)));
        QVERIFY(QFile::exists(path + u"-wal"_s) && QFile::exists(path + u"-shm"_s));
        QCOMPARE(modeOf(folder), 0700);
        for (const auto suffix : {u"", u"-wal", u"-shm"})
            QCOMPARE(modeOf(path + QStringView(suffix)), 0600);
    }

    // What an earlier version left open to others is narrowed at start (main() calls this before it
    // opens the store); what was read-only stays so.
    void existingFolderAndFiles_areNarrowedAtStart()
    {
#ifndef Q_OS_UNIX
        QSKIP("file modes are Unix's");
#endif
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"Tallyfern"_s);
        const QString path = folder + u"/preferences.sqlite"_s;
        {
            QString error;
            auto store = PreferenceStore::open(path, &error);
            QVERIFY2(store, qPrintable(error));
        }
        const QStringList others = {path + u".lock"_s, path + u".before-restore-20260102-030405.sqlite"_s};
        for (const QString& other : others) {
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString unrelated = folder + u"/notes.txt"_s;
        QFile note(unrelated);
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.close();
        QVERIFY(setModeOf(folder, 0755));
        for (const QString& file : QStringList{path, unrelated} + others)
            QVERIFY(setModeOf(file, 0644));
        QVERIFY(setModeOf(others.at(1), 0444));

        PrivateFiles::restrictStoreFolder(path);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(others.at(0)), 0600);
        QCOMPARE(modeOf(others.at(1)), 0400);
        QCOMPARE(modeOf(unrelated), 0644); // not the store's
    }

    // The store's own connections treat the file as data: a trigger it holds cannot reach a
    // virtual table (here one that would keep a copy of every write), and SQL cannot rewrite the
    // schema.
    void ownFile_isOpenedInDefensiveMode()
    {
        if (!sqlite3_compileoption_used("ENABLE_FTS5"))
            QSKIP("this SQLite has no FTS5 to make the virtual table with (the MinGW toolchain's)");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        QString error;
        QVERIFY2(PreferenceStore::open(path, &error), qPrintable(error));
        QVERIFY(StoreFixture::execOnFile(path, u"CREATE VIRTUAL TABLE spy USING fts5(key, value); "
                                               "CREATE TRIGGER copy_writes AFTER INSERT ON preferences BEGIN "
                                               "INSERT INTO spy VALUES (new.key, new.value); END"_s));
        auto store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        QVERIFY(!await(store->setText(u"k"_s, u"v"_s)));
        QVERIFY2(store->lastError().contains(u"unsafe use of virtual table"_s), qPrintable(store->lastError()));
        store.reset();

        SqliteConnection db;
        QVERIFY(db.open(path));
        QString count;
        QVERIFY(db.scalarText("SELECT count(*) FROM spy", &count));
        QCOMPARE(count, u"0"_s);
        QVERIFY(!db.exec("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'x' WHERE name = 'spy'"));
    }

    void missingFolder_isCreated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a/b/c/preferences.sqlite"_s);
        QString error;
        auto store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        QVERIFY(await(store->setText(u"k"_s, u"v"_s)));
        QVERIFY(QFile::exists(path));
    }

    // An account name beyond ASCII puts one in the store's path; the file is made under that very
    // name, and found there again (on Windows too, where the ANSI code page has no Ł or 日).
    void folderNameBeyondAscii_holdsTheStoreUnderThatName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("Latin-1 accent") << u"Zoë"_s;
        QTest::newRow("outside the ANSI code page") << u"Łukasz 日本"_s;
        QTest::newRow("outside the BMP") << u"class 🎓"_s;
    }
    void folderNameBeyondAscii_holdsTheStoreUnderThatName()
    {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString path = dir.filePath(folder + u"/Tallyfern/preferences.sqlite"_s);
        QString error;
        {
            auto store = PreferenceStore::open(path, &error);
            QVERIFY2(store, qPrintable(error));
            QVERIFY(await(store->setText(u"k"_s, u"v"_s)));
            store->flush();
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{folder});
        QVERIFY(QFile::exists(path));
        auto reopened = PreferenceStore::open(path, &error);
        QVERIFY2(reopened, qPrintable(error));
        QCOMPARE(reopened->text(u"k"_s), std::optional<QString>(u"v"_s));
    }

    // Each file is checked through a connection that cannot change it before one that can is opened.
    void unreadableFile_isRefusedAndLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("setupSql");
        QTest::addColumn<QString>("logSql"); // left in the -wal, not folded back
        QTest::addColumn<bool>("dropIndex"); // the -shm removed, as a copy without it would be
        QTest::addColumn<QString>("reasonPart");

        QByteArray garbage(64 * 1024, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919 + 13) % 251);
        const QString store =
            QString::fromUtf8(StoreFile::layoutSql(StoreFile::schemaVersion)) + u"; PRAGMA journal_mode = WAL"_s;
        const QString newerVersion = u"PRAGMA user_version = %1"_s.arg(StoreFile::schemaVersion + 1);
        const QString newer = newerVersion + u"; INSERT INTO preferences VALUES ('k', 'text', 'v')"_s;
        QTest::newRow("random bytes") << garbage << QString() << QString() << false << u"not a readable"_s;
        QTest::newRow("text file") << QByteArray("key,value\r\ntheme,1\r\n") << QString() << QString() << false
                                   << u"not a readable"_s;
        QTest::newRow("empty file") << QByteArray("") << QString() << QString() << false << u"empty (0 bytes)"_s;
        QTest::newRow("newer layout") << QByteArray() << newerVersion << QString() << false << u"newer version"_s;
        QTest::newRow("newer layout, still in its log")
            << QByteArray() << store << newer << false << u"newer version"_s;
        QTest::newRow("newer layout, in a log without its index")
            << QByteArray() << store << newer << true << u"newer version"_s;
        QTest::newRow("another program's database")
            << QByteArray() << u"CREATE TABLE accounts (id INTEGER)"_s << QString() << false << u"another program"_s;
        QTest::newRow("another program's table named preferences")
            << QByteArray() << u"CREATE TABLE preferences (name TEXT, value TEXT)"_s << QString() << false
            << u"another program"_s;
        QTest::newRow("another program's table named preferences, with its log")
            << QByteArray() << u"PRAGMA journal_mode = WAL; CREATE TABLE preferences (name TEXT, value TEXT)"_s
            << u"INSERT INTO preferences VALUES ('a', 'b')"_s << false << u"another program"_s;
    }
    void unreadableFile_isRefusedAndLeftUntouched()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, setupSql);
        QFETCH(QString, logSql);
        QFETCH(bool, dropIndex);
        QFETCH(QString, reasonPart);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        if (setupSql.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        } else {
            QVERIFY(StoreFixture::execOnFile(path, setupSql));
        }
        if (!logSql.isEmpty()) {
            QVERIFY(execLeavingLog(path, logSql));
            QVERIFY(fileSize(path + u"-wal"_s) > 0);
        }
        if (dropIndex)
            QVERIFY(QFile::remove(path + u"-shm"_s));
        const QMap<QString, QByteArray> before = folderDigest(dir.path());

        QString error;
        QVERIFY(!PreferenceStore::open(path, &error));
        QVERIFY2(error.contains(reasonPart), qPrintable(error));
        QCOMPARE(folderDigest(dir.path()), before);
    }

    // A first start that was killed while making the store leaves only a file of another name.
    void interruptedCreation_leavesNoStoreAndIsStartedAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        QFile leftover(path + u".new"_s);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();

        QString error;
        auto store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        QVERIFY(await(store->setText(u"admin"_s, u"x"_s)));
        store.reset();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"preferences.sqlite"_s});
        QCOMPARE(query(path, "PRAGMA user_version"), u"4"_s);
        QCOMPARE(query(path, "PRAGMA journal_mode"), u"wal"_s);
    }

    // SQLite opens a file it may not write read-only without a word; every write would then fail.
    void readOnlyFile_isRefusedWithThatReason()
    {
#ifndef Q_OS_UNIX
        QSKIP("file modes and users are tried on Unix");
#else
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        {
            QString error;
            auto store = PreferenceStore::open(path, &error);
            QVERIFY(store);
            QVERIFY(await(store->setText(u"admin"_s, u"x"_s)));
        }
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // The folder stays writable: only the file is read-only. Root may write any file, so the
        // child that opens it runs as another user (see main()).
        if (geteuid() == 0) {
            QVERIFY(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534) == 0);
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        }
        const QMap<QString, QByteArray> before = folderDigest(dir.path());
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--open-unprivileged"_s, path});
        QVERIFY(child.waitForFinished(30000));
        const QString said = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(said.contains(u"read-only"_s), qPrintable(said));
        QCOMPARE(folderDigest(dir.path()), before);
#endif
    }

    void intRowWithoutAnInteger_readsAsAbsent_data()
    {
        QTest::addColumn<QString>("valueSql");
        QTest::newRow("digits, then letters") << u"'12abc'"_s;
        QTest::newRow("letters") << u"'abc'"_s;
        QTest::newRow("real number") << u"3.7"_s;
        QTest::newRow("digits as text") << u"'1'"_s;
        QTest::newRow("blob") << u"x'01'"_s;
    }
    void intRowWithoutAnInteger_readsAsAbsent()
    {
        QFETCH(QString, valueSql);
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setInteger(u"int"_s, 1)));
        fixture.store()->flush();
        QVERIFY(StoreFixture::execOnFile(fixture.filePath(),
                                         u"INSERT INTO preferences VALUES ('theme', 'int', %1)"_s.arg(valueSql)));
        PreferenceStore* store = fixture.reopen();
        QCOMPARE(store->integer(u"theme"_s), std::nullopt);
        QVERIFY(store->contains(u"theme"_s));
        QCOMPARE(store->integer(u"int"_s), std::optional<qint64>(1));
    }

    // A text row reads as SQLite's own UTF-16 conversion gives it, whatever bytes the file holds
    // (the loader takes a shorter way for ASCII alone).
    void textRow_readsAsSQLiteDecodesIt_data()
    {
        QTest::addColumn<QString>("valueSql");
        QTest::newRow("ASCII") << u"'7 / 10'"_s;
        QTest::newRow("empty") << u"''"_s;
        QTest::newRow("beyond ASCII") << u"'Zo\u00eb \u0905'"_s;
        QTest::newRow("NUL inside") << u"CAST(x'61006200' AS TEXT)"_s;
        QTest::newRow("U+FFFF") << u"CAST(x'61EFBFBF' AS TEXT)"_s;
        QTest::newRow("cut sequence") << u"CAST(x'61C3' AS TEXT)"_s;
        QTest::newRow("encoded surrogate") << u"CAST(x'EDA080' AS TEXT)"_s;
        QTest::newRow("Latin-1 byte") << u"CAST(x'E9' AS TEXT)"_s;
        QTest::newRow("integer") << u"42"_s;
        QTest::newRow("blob") << u"x'41FF'"_s;
    }
    void textRow_readsAsSQLiteDecodesIt()
    {
        QFETCH(QString, valueSql);
        StoreFixture fixture;
        fixture.store()->flush();
        QVERIFY(StoreFixture::execOnFile(fixture.filePath(),
                                         u"INSERT INTO preferences VALUES ('row', 'text', %1)"_s.arg(valueSql)));
        QString expected;
        {
            SqliteConnection db;
            QVERIFY(db.open(fixture.filePath(), SqliteConnection::Mode::ReadOnly));
            SqliteStatement row(db, "SELECT value FROM preferences WHERE key = 'row'");
            QVERIFY(row.step());
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(row.raw(), 0));
            expected = QString::fromUtf16(text, sqlite3_column_bytes16(row.raw(), 0) / 2);
        }
        PreferenceStore* store = fixture.reopen();
        QCOMPARE(store->text(u"row"_s), std::optional<QString>(expected));
    }

    // The attempt list keeps a lone surrogate as its JSON escape; the key column must give the
    // same key back, or the score of that attempt is lost at the next start.
    void loneSurrogateKey_matchesTheAttemptListAfterRestart()
    {
        const QString key = u"12a-"_s + QChar(0xD83D) + u"anne-7th-science"_s + QChar(0xDC00);
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setText(key, u"7 / 10"_s)));
        QVERIFY(await(fixture.store()->setList(u"studentList"_s, {key})));
        QVERIFY(await(fixture.store()->setText(u"plain-é-7th-x"_s, u"1 / 2"_s)));
        PreferenceStore* store = fixture.reopen();
        const std::optional<QStringList> list = store->list(u"studentList"_s);
        QVERIFY(list && list->size() == 1);
        QCOMPARE(list->first(), key);
        QCOMPARE(store->text(list->first()), std::optional<QString>(u"7 / 10"_s));
        QCOMPARE(store->text(u"plain-é-7th-x"_s), std::optional<QString>(u"1 / 2"_s));
        // Keys without a lone surrogate are stored as plain UTF-8, as always.
        QCOMPARE(query(fixture.filePath(), "SELECT count(*) FROM preferences WHERE key = 'plain-é-7th-x'"), u"1"_s);
        QVERIFY(await(store->remove(key)));
        QVERIFY(!fixture.reopen()->contains(key));
    }

    // Under continuous writes of a store's largest value (the attempt list) the log is folded back
    // and emptied before it passes 4 MiB, whatever the checkpointer's pace.
    void log_staysSmallUnderContinuousWrites()
    {
        StoreFixture fixture;
        QStringList list;
        for (int i = 0; i < 8000; ++i)
            list.append(u"%1-student number %1-7th-science"_s.arg(i));
        QVERIFY(await(fixture.store()->setList(u"studentList"_s, list)));
        QFuture<bool> last;
        for (int i = 0; i < 120; ++i) {
            list.append(u"%1-late-7th-science"_s.arg(i));
            last = fixture.store()->setList(u"studentList"_s, list);
        }
        QVERIFY(await(last));
        // The log's file at its largest: a header, then a frame (a header and a page) per page.
        const qint64 pageSize = query(fixture.filePath(), "PRAGMA page_size").toLongLong();
        QVERIFY(pageSize > 0);
        const qint64 largest = 32 + qint64(fixture.store()->largestLogPages()) * (24 + pageSize);
        QVERIFY(fixture.store()->largestLogPages() > 0);
        QVERIFY2(largest < 4 * 1024 * 1024, qPrintable(u"the log reached %1 bytes"_s.arg(largest)));
        QCOMPARE(fixture.reopen()->list(u"studentList"_s), std::optional<QStringList>(list));
    }

    void truncatedStore_isRefusedAndLeftUntouched()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        {
            QString error;
            auto store = PreferenceStore::open(path, &error);
            QVERIFY(store);
            for (int i = 0; i < 500; ++i)
                store->setText(u"student-%1-7th-science"_s.arg(i), QString(200, u'x'));
            QVERIFY(await(store->setText(u"last"_s, u"v"_s)));
        }
        QFile file(path);
        QVERIFY(file.size() > 8192);
        QVERIFY(file.resize(file.size() / 2 + 100));
        const QByteArray before = fileDigest(path);

        QString error;
        QVERIFY(!PreferenceStore::open(path, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileDigest(path), before);
    }
};

// Run as a child with "--open-unprivileged STORE": opens the store as a user other than root (root
// writes any file whatever its mode), prints the refusal and exits 1 when refused.
static int openUnprivileged(const QString& path)
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        return 3;
#endif
    QString error;
    auto store = PreferenceStore::open(path, &error);
    std::puts(qPrintable(error));
    return store ? 0 : 1;
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--open-unprivileged") == 0)
        return openUnprivileged(QCoreApplication::arguments().at(2)); // argv is ANSI on Windows
    TestPreferenceStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_preferencestore.moc"
