// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"
#include "platform/SqliteConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Blocks until a write's future is done and gives back its result;
// failedCommit_yieldsFalseAndKeepsTheCopy expects false there.
bool await(QFuture<bool> future)
{
    return StoreFixture::flag(std::move(future));
}

// A file that cannot be opened gives an empty digest.
QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QString query(const QString& filePath, const char* sql)
{
    // A fresh read-only look at the file, as a backup tool would take.
    SqliteConnection db;
    QString result;
    // The result is empty both when opening fails and when the query gives nothing, so a compare
    // against it fails showing "".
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
        // The flush makes the write reach the file before another connection reads it.
        fixture.store()->flush();
        QCOMPARE(query(fixture.filePath(), "PRAGMA user_version"), u"1"_s);
        QCOMPARE(query(fixture.filePath(), "PRAGMA journal_mode"), u"wal"_s);
        QCOMPARE(query(fixture.filePath(), "SELECT sql FROM sqlite_schema WHERE name = 'preferences'"),
                 u"CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN "
                 "('text','int','list')), value NOT NULL) WITHOUT ROWID"_s);
    }

    void keys_roundTripExactly_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("spaces") << u"12a-anne marie-7th-Science"_s;
        QTest::newRow("other scripts") << u"٣-Ωμέγα-5th-日本語 🎓"_s;
        QTest::newRow("quotes") << u"o'brien \"jr\""_s;
        // SQL inside a key must come back as plain text; size() below shows that no other row
        // appeared and the table is still there.
        QTest::newRow("sql text") << u"x'); DROP TABLE preferences; --"_s;
        QTest::newRow("separators and wildcards") << u"12-b/c%_*?\\"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("newline") << u"line\nbreak"_s;
    }
    void keys_roundTripExactly()
    {
        QFETCH(QString, key);
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setText(key, u"7 / 10"_s)));
        // reopen reads the file afresh, so the compares check what was stored rather than the
        // in-memory copy.
        PreferenceStore* reopened = fixture.reopen();
        QCOMPARE(reopened->text(key), std::optional<QString>(u"7 / 10"_s));
        QCOMPARE(reopened->size(), 1);
    }

    void values_persistAcrossReopen()
    {
        StoreFixture fixture;
        // Duplicates in order, a null string, quotes with a comma, CR and LF, and non-ASCII text
        // must all come back unchanged.
        const QStringList list{u"b"_s, u"a"_s, u"b"_s, QString(), u"\"quoted\",\r\n"_s, u"é😀"_s};
        QVERIFY(await(fixture.store()->setText(u"text"_s, u"line 1\nline 2"_s)));
        QVERIFY(await(fixture.store()->setText(u"empty"_s, QString())));
        // 2^53 is 9007199254740992, so this value is one past -2^53; a double cannot hold it and
        // would round it to -9007199254740992.
        QVERIFY(await(fixture.store()->setInteger(u"int"_s, -9007199254740993LL)));
        QVERIFY(await(fixture.store()->setList(u"list"_s, list)));
        // An empty list must read back as an empty list, not as an absent key.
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
        // These two rows sit on each side of the size at which the store keeps a text as UTF-8.
        QTest::newRow("just under the large size") << PreferenceStore::largeTextBytes - 1;
        QTest::newRow("large") << PreferenceStore::largeTextBytes;
        QTest::newRow("several MiB") << qsizetype(3) * 1024 * 1024;
    }
    void utf8Text_roundTripsAndReadsAsText()
    {
        QFETCH(qsizetype, bytes);
        const QByteArray piece = u"Which is \"right\"? é 日本 😀\r\n"_s.toUtf8();
        QByteArray utf8;
        // Whole pieces are added while they fit, then 'x' pads the text to exactly `bytes`, so no
        // multibyte character is ever cut. For 40 bytes: the piece is 34 bytes, so one piece goes
        // in, then 6 of 'x'.
        while (utf8.size() + piece.size() <= bytes)
            utf8 += piece;
        utf8 += QByteArray(bytes - utf8.size(), 'x');
        const QString text = QString::fromUtf8(utf8);
        // Since toUtf8 gives back the same bytes, both keys hold one and the same text.
        QCOMPARE(text.toUtf8(), utf8);

        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setTextUtf8(u"ques"_s, utf8)));
        QVERIFY(await(fixture.store()->setText(u"asText"_s, text)));
        QCOMPARE(fixture.store()->text(u"ques"_s), std::optional<QString>(text));
        QCOMPARE(fixture.store()->textUtf8(u"ques"_s), std::optional<QByteArray>(utf8));
        QCOMPARE(fixture.store()->textUtf8(u"asText"_s), std::optional<QByteArray>(utf8));
        // A text key read as a list or as an integer comes back absent.
        QCOMPARE(fixture.store()->list(u"ques"_s), std::nullopt);
        QCOMPARE(fixture.store()->integer(u"ques"_s), std::nullopt);
        fixture.store()->flush();
        // typeof shows that SQLite holds the value as TEXT, not BLOB, and the type column says
        // 'text'.
        QCOMPARE(query(fixture.filePath(), "SELECT typeof(value) || ' ' || type FROM preferences WHERE key = 'ques'"),
                 u"text text"_s);
        // The count is 1 only when the two stored values compare equal inside SQLite.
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
        // A write is visible at once, before its future has finished.
        QCOMPARE(fixture.store()->text(u"k"_s), std::optional<QString>(u"Not Submited"_s));
        QFuture<bool> second = fixture.store()->setText(u"k"_s, u"3 / 5"_s);
        QCOMPARE(fixture.store()->text(u"k"_s), std::optional<QString>(u"3 / 5"_s));
        QVERIFY(await(first));
        QVERIFY(await(second));
        // Both futures finished in the order they were made, so the file holds the later value.
        QCOMPARE(fixture.reopen()->text(u"k"_s), std::optional<QString>(u"3 / 5"_s));
    }

    void remove_leavesTheCopyAtOnceAndPersists()
    {
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setText(u"ques"_s, u"[]"_s)));
        QFuture<bool> removal = fixture.store()->remove(u"ques"_s);
        // The key is gone from the copy before the removal is committed.
        QVERIFY(!fixture.store()->contains(u"ques"_s));
        QVERIFY(await(removal));
        QVERIFY(!fixture.reopen()->contains(u"ques"_s));
    }

    void kindMismatch_readsAsAbsent()
    {
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setInteger(u"ques"_s, 5)));
        // A text that looks like a JSON list is still a text and never reads as a list.
        QVERIFY(await(fixture.store()->setText(u"studentList"_s, u"[\"a\"]"_s)));
        PreferenceStore* store = fixture.reopen();
        // Reading a key as the wrong kind gives nullopt instead of a converted value.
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
        QCOMPARE(fixture.reopen()->list(u"studentList"_s), std::nullopt);
    }

    void failedCommit_yieldsFalseAndKeepsTheCopy()
    {
        StoreFixture fixture;
        QVERIFY(await(fixture.store()->setText(u"kept"_s, u"old"_s)));
        // Every call after this uses the store returned here, whose commits fail.
        PreferenceStore* store = fixture.makeCommitsFail();

        QVERIFY(!await(store->setText(u"kept"_s, u"new"_s)));
        QVERIFY(!await(store->setText(u"fresh"_s, u"x"_s)));
        QVERIFY(!await(store->setList(u"studentList"_s, {u"a"_s})));
        QVERIFY(!await(store->remove(u"kept"_s)));
        // Each of the four writes reports false, and the store keeps an error message.
        QVERIFY(!store->lastError().isEmpty());
        // The in-memory copy has the newest values for the rest of the run.
        QCOMPARE(store->text(u"fresh"_s), std::optional<QString>(u"x"_s));

        PreferenceStore* reopened = fixture.reopen();
        // The reopened store shows that none of the failed writes reached the file.
        QCOMPARE(reopened->text(u"kept"_s), std::optional<QString>(u"old"_s));
        QVERIFY(!reopened->contains(u"fresh"_s));
    }

    void missingFolder_isCreated()
    {
        QTemporaryDir dir;
        // Three folder levels are missing under the temporary folder.
        const QString path = dir.filePath(u"a/b/c/preferences.sqlite"_s);
        QString error;
        auto store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        QVERIFY(await(store->setText(u"k"_s, u"v"_s)));
        QVERIFY(QFile::exists(path));
    }

    void unreadableFile_isRefusedAndLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("setupSql");
        QTest::addColumn<QString>("reasonPart");

        QByteArray garbage(64 * 1024, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("random bytes") << garbage << QString() << u"not a readable"_s;
        QTest::newRow("text file") << QByteArray("key,value\r\ntheme,1\r\n") << QString() << u"not a readable"_s;
        // user_version 2 is above the layout version 1 checked in newFile_hasTheDocumentedLayout.
        QTest::newRow("newer layout") << QByteArray() << u"PRAGMA user_version = 2"_s << u"newer version"_s;
        QTest::newRow("another program's database")
            << QByteArray() << u"CREATE TABLE accounts (id INTEGER)"_s << u"another program"_s;
    }
    void unreadableFile_isRefusedAndLeftUntouched()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, setupSql);
        QFETCH(QString, reasonPart);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        // Either raw bytes or a database built with SQL, depending on the row.
        if (setupSql.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        } else {
            QVERIFY(StoreFixture::execOnFile(path, setupSql));
        }
        // The digest taken before open is compared after it, showing the refused file was left
        // byte for byte as it was.
        const QByteArray before = fileDigest(path);

        QString error;
        QVERIFY(!PreferenceStore::open(path, &error));
        QVERIFY2(error.contains(reasonPart), qPrintable(error));
        QCOMPARE(fileDigest(path), before);
        // No journal, WAL or other file may be left beside the refused one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"preferences.sqlite"_s});
    }

    void truncatedStore_isRefusedAndLeftUntouched()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        {
            QString error;
            auto store = PreferenceStore::open(path, &error);
            QVERIFY(store);
            // These futures are not awaited: the last write is, and it finishes after them because
            // writes commit in order.
            for (int i = 0; i < 500; ++i)
                store->setText(u"student-%1-7th-science"_s.arg(i), QString(200, u'x'));
            QVERIFY(await(store->setText(u"last"_s, u"v"_s)));
        }
        QFile file(path);
        // A file over 8 KiB cut to half its size plus 100 bytes keeps its start but loses its
        // later pages.
        QVERIFY(file.size() > 8192);
        QVERIFY(file.resize(file.size() / 2 + 100));
        const QByteArray before = fileDigest(path);

        QString error;
        QVERIFY(!PreferenceStore::open(path, &error));
        QVERIFY(!error.isEmpty());
        // Opening fails and reports a reason, and the cut file is still left unchanged.
        QCOMPARE(fileDigest(path), before);
    }
};

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_preferencestore.moc"
