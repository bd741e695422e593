// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "store/SqliteConnection.h"

#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString list = u"studentList"_s;

// The rows of the file as they are: key, type, value (as text) and the value's bytes.
QList<QStringList> fileRows(const QString& filePath)
{
    SqliteConnection db;
    QList<QStringList> rows;
    if (!db.open(filePath, SqliteConnection::Mode::ReadOnly))
        return rows;
    SqliteStatement select(db, "SELECT key, type, hex(value) FROM preferences ORDER BY key");
    while (select.step())
        rows.append({select.columnText(0), select.columnText(1), select.columnText(2)});
    return rows;
}

QStringList rowOf(const QList<QStringList>& rows, const QString& key)
{
    for (const QStringList& row : rows)
        if (row.constFirst() == key)
            return row;
    return {};
}

} // namespace

class TestAttemptLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void record_storesTheScoreThenAppendsTheKeyDuplicatesKept()
    {
        StoreFixture fixture;
        const QString key = u"12a-anne-7th-science"_s;
        const AttemptLog::Recorded first = QCoro::waitFor(AttemptLog::record(key, u"3 / 5"_s));
        QVERIFY(first.score && first.list);
        QVERIFY(QCoro::waitFor(AttemptLog::record(u"1-bo-5th-maths"_s, u"0 / 2"_s)).list);
        QVERIFY(QCoro::waitFor(AttemptLog::record(key, u"5 / 5"_s)).list);

        fixture.reopen();
        QCOMPARE(QCoro::waitFor(getStudentlList()), (QStringList{key, u"1-bo-5th-maths"_s, key}));
        QCOMPARE(QCoro::waitFor(getStudentMarks(key)), std::optional<QString>(u"5 / 5"_s));
        QCOMPARE(QCoro::waitFor(getStudentMarks(u"9-x-5th-y"_s)), std::optional<QString>(QString()));
        QVERIFY(QCoro::waitFor(AttemptLog::unreadable()).keys.isEmpty());
    }

    void record_failedScoreLeavesTheListAsItIs()
    {
        StoreFixture fixture;
        QVERIFY(QCoro::waitFor(AttemptLog::record(u"1-a-5th-x"_s, u"1 / 1"_s)).list);
        PreferenceStore* store = fixture.makeCommitsFail();
        const AttemptLog::Recorded recorded = QCoro::waitFor(AttemptLog::record(u"2-b-5th-x"_s, u"0 / 1"_s));
        QVERIFY(!recorded.score);
        QVERIFY(!recorded.list);
        QCOMPARE(store->list(list), QStringList{u"1-a-5th-x"_s});
    }

    // A cut list (the end of the file lost, say) reads as no attempts; the next recorded attempt
    // must not write over it.
    void record_keepsAnUnreadableListUnderAKeyOfItsOwn_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::newRow("cut off") << u"[\"1-a-5th-x\",\"2-b-5"_s;
        QTest::newRow("not an array of texts") << u"[1,2]"_s;
        QTest::newRow("not JSON") << u"\u00E9t\u00E9"_s;
    }

    void record_keepsAnUnreadableListUnderAKeyOfItsOwn()
    {
        QFETCH(QString, damaged);
        StoreFixture fixture;
        fixture.store()->flush();
        QVERIFY(StoreFixture::execOnFile(fixture.filePath(), u"INSERT INTO preferences VALUES ('studentList', "
                                                             "'list', '%1')"_s.arg(damaged)));
        fixture.reopen();
        const QStringList before = rowOf(fileRows(fixture.filePath()), list);
        QCOMPARE(QCoro::waitFor(getStudentlList()), QStringList{});
        AttemptLog::Unreadable unreadable = QCoro::waitFor(AttemptLog::unreadable());
        QCOMPARE(unreadable.keys, QStringList{list});
        QCOMPARE(AttemptLog::unreadableMessage(unreadable),
                 u"Earlier attempts could not be read and are not listed. They are kept unchanged in %1 under the "
                 "key \"studentList\"."_s.arg(QDir::toNativeSeparators(fixture.filePath())));

        const QString key = u"3-c-5th-x"_s;
        const AttemptLog::Recorded recorded = QCoro::waitFor(AttemptLog::record(key, u"1 / 1"_s));
        QVERIFY(recorded.score && recorded.list);

        fixture.reopen();
        QCOMPARE(QCoro::waitFor(getStudentlList()), QStringList{key});
        unreadable = QCoro::waitFor(AttemptLog::unreadable());
        QCOMPARE(unreadable.keys.size(), 1);
        const QString kept = unreadable.keys.constFirst();
        QVERIFY2(kept.startsWith(u"studentList.unreadable."_s) && !kept.contains(u'-'), qPrintable(kept));
        // The kept row is the old one, byte for byte, kind included.
        QStringList keptRow = rowOf(fileRows(fixture.filePath()), kept);
        QVERIFY(!keptRow.isEmpty());
        keptRow[0] = list;
        QCOMPARE(keptRow, before);
        QVERIFY(AttemptLog::unreadableMessage(unreadable).contains(u"under the key \""_s + kept + u"\"."_s));

        // Later attempts extend the new list as usual; the kept one stays.
        QVERIFY(QCoro::waitFor(AttemptLog::record(key, u"0 / 1"_s)).list);
        QCOMPARE(QCoro::waitFor(getStudentlList()), (QStringList{key, key}));
        QVERIFY(!rowOf(fileRows(fixture.filePath()), kept).isEmpty());
    }

    void record_failedMoveLosesNothing()
    {
        StoreFixture fixture;
        fixture.store()->flush();
        QVERIFY(StoreFixture::execOnFile(fixture.filePath(),
                                         u"INSERT INTO preferences VALUES ('studentList', 'list', '[\"cut')"_s));
        fixture.reopen();
        const QStringList before = rowOf(fileRows(fixture.filePath()), list);
        // The score may be stored, but the move and the new list fail together.
        QVERIFY(StoreFixture::execOnFile(fixture.filePath(), u"CREATE TRIGGER fail_move BEFORE UPDATE ON preferences "
                                                             "BEGIN SELECT RAISE(FAIL, 'simulated'); END"_s));
        fixture.reopen();
        const AttemptLog::Recorded recorded = QCoro::waitFor(AttemptLog::record(u"3-c-5th-x"_s, u"1 / 1"_s));
        QVERIFY(recorded.score);
        QVERIFY(!recorded.list);
        fixture.store()->flush();
        const QList<QStringList> rows = fileRows(fixture.filePath());
        QCOMPARE(rowOf(rows, list), before);
        for (const QStringList& row : rows)
            QVERIFY2(!row.constFirst().startsWith(u"studentList."_s), qPrintable(row.constFirst()));

        // The next attempt of the run tries the move again, with both keys; still nothing lost.
        QVERIFY(fixture.store()->unreadableKeys().contains(list));
        QVERIFY(!QCoro::waitFor(AttemptLog::record(u"4-d-5th-x"_s, u"0 / 1"_s)).list);
        QCOMPARE(fixture.store()->list(list), (QStringList{u"3-c-5th-x"_s, u"4-d-5th-x"_s}));
        fixture.store()->flush();
        QCOMPARE(rowOf(fileRows(fixture.filePath()), list), before);
    }
};

QTEST_GUILESS_MAIN(TestAttemptLog)
#include "tst_attemptlog.moc"
