// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"
#include "access/shared_pref_work.h"
#include "questions/QuestionSetStore.h"
#include "rows_reference.h"
#include "text/JsonRows.h"

#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks QuestionSetStore against a preference store that StoreFixture sets up. store writes the
// question set under the ques key, only then calls the given function for the subject, and reports
// each write in a Written value. discard removes both keys. The tests reopen the fixture to see
// what was committed, as opposed to what the open store holds in memory.
const QString ques = u"ques"_s;
const QString subject = u"subject"_s;

// The second row has seven cells, including one with a quote and a comma. The round trip below
// must return it unchanged, extra cell included.
const QuestionRows rows = {
    {u"What is 2 + 2?"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"4"_s},
    {u"Quote \" and comma,"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"a"_s, u"extra"_s},
};

} // namespace

class TestQuestionSetStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points standard paths used during these tests at test folders rather than the
    // user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void store_writesQuesThenTheSubjectAsItIsThen()
    {
        StoreFixture fixture;
        PreferenceStore* store = fixture.store();
        // The subject is taken only once "ques" is written: the import dialog's field may change
        // while the set is being encoded and written.
        std::optional<QString> quesWhenAsked;
        const QuestionSetStore::Written written =
            QCoro::waitFor(QuestionSetStore::store(PackedRows::fromRows(rows), [&] {
                quesWhenAsked = store->text(ques);
                // The blanks and tab around this subject are trimmed before it is stored, as the
                // reopened store shows.
                return u"  Physics \t"_s;
            }));
        QVERIFY(written.questions);
        QVERIFY(written.subject);
        QVERIFY(written.ok());
        // When the callback ran, ques already held the encoded JSON of the rows.
        QCOMPARE(quesWhenAsked, QString::fromUtf8(questionsJson(rows)));

        // Committed, in the form getQuestionsFromSharedPref reads.
        fixture.reopen();
        QCOMPARE(QCoro::waitFor(getQuestionsFromSharedPref()), std::optional<QuestionRows>(rows));
        QCOMPARE(QCoro::waitFor(getSubject()), u"Physics"_s);
    }

    void store_emptySetIsTheEmptyArray()
    {
        StoreFixture fixture;
        // A subject of only blanks trims to nothing, and an empty set is stored as the JSON empty
        // array.
        QVERIFY(QCoro::waitFor(QuestionSetStore::store({}, [] { return u"   "_s; })).ok());
        QCOMPARE(fixture.store()->text(ques), u"[]"_s);
        QCOMPARE(fixture.store()->text(subject), QString());
    }

    void store_failedCommitsMakeBothWritesAndUndoNeither()
    {
        StoreFixture fixture;
        QVERIFY(StoreFixture::flag(fixture.store()->setText(subject, u"History"_s)));
        // From here on commits fail, while writes still reach the in-memory copy.
        PreferenceStore* store = fixture.makeCommitsFail();
        int asked = 0;
        const QuestionSetStore::Written written =
            QCoro::waitFor(QuestionSetStore::store(PackedRows::fromRows(rows), [&] {
                ++asked;
                return u"Physics"_s;
            }));
        QVERIFY(!written.questions);
        QVERIFY(!written.subject);
        // The subject is still asked for exactly once, even though writing ques failed, and
        // neither in-memory write is undone.
        QCOMPARE(asked, 1);
        QCOMPARE(store->text(subject), u"Physics"_s); // the in-memory copy took it
        // Reopening reads only what was committed, so the old subject remains.
        QCOMPARE(fixture.reopen()->text(subject), u"History"_s);
    }

    void store_withoutAStoreWritesNothing()
    {
        // With no shared store, both flags must be false and the subject function must not be
        // called.
        PreferenceStore::setShared(nullptr);
        bool asked = false;
        const QuestionSetStore::Written written =
            QCoro::waitFor(QuestionSetStore::store(PackedRows::fromRows(rows), [&] {
                asked = true;
                return QString();
            }));
        QVERIFY(!written.questions && !written.subject);
        QVERIFY(!asked);
    }

    void discard_removesBothKeys()
    {
        StoreFixture fixture;
        QVERIFY(QCoro::waitFor(QuestionSetStore::store(PackedRows::fromRows(rows), [] { return u"Physics"_s; })).ok());
        QCoro::waitFor(QuestionSetStore::discard());
        QVERIFY(!fixture.store()->contains(ques)); // at once, without waiting for the commits
        QVERIFY(!fixture.store()->contains(subject));
        PreferenceStore* reopened = fixture.reopen();
        QVERIFY(!reopened->contains(ques));
        QVERIFY(!reopened->contains(subject));
    }
};

QTEST_GUILESS_MAIN(TestQuestionSetStore)
#include "tst_questionsetstore.moc"
