// SPDX-License-Identifier: GPL-3.0-or-later
// The results' search over its one prepared buffer: each attempt's key and shown time apart.

#include "attempts/AttemptLog.h"
#include "models/ResultListModel.h"
#include "results/ResultSearch.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// carriedOver makes a record from its key alone and drops the start time, so in the rows below
// each attempt's searched text is its key and nothing else.
AttemptRecord carriedOver(const QString& key)
{
    AttemptRecord record = AttemptLog::beginForKey(key);
    record.startedAt.clear(); // no time is shown
    return record;
}

} // namespace

class TestResultSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row searches the four keys built in find_matchesWithinOneAttempt, and lists the
    // matching attempts' indices in ascending order. The key at index 2 holds a line feed of its
    // own.
    void find_matchesWithinOneAttempt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("expected");
        QTest::newRow("empty keeps every attempt") << QString() << QList<qsizetype>{0, 1, 2, 3};
        QTest::newRow("capitals") << u"ANN"_s << QList<qsizetype>{3};
        // The small letter of U+0130 is longer than the capital. This row still finds index 0, and
        // the next row checks that a later key's indices do not drift after it.
        QTest::newRow("a capital whose small letter is longer") << u"\u0130LK"_s << QList<qsizetype>{0};
        QTest::newRow("a whole key after that longer text") << u"2-bo-6th-art"_s << QList<qsizetype>{1};
        // The search keeps the attempts apart, so a match may not run from one key's end into the
        // next key. That gap matches nothing even where a line feed is searched for.
        QTest::newRow("one key's end and the next key") << u"maths\n\n2-bo"_s << QList<qsizetype>{};
        QTest::newRow("from the line feed between two") << u"\n4-ann"_s << QList<qsizetype>{};
        // The first place "\n3" could start is the gap between index 1 and index 2, which gives no
        // match. The search must then go on to find the line feed inside key 2, so the result is
        // {2}.
        QTest::newRow("across two, then within the second") << u"\n3"_s << QList<qsizetype>{2};
        QTest::newRow("a line feed inside a key") << u"eve\n3lyn"_s << QList<qsizetype>{2};
        QTest::newRow("matches nothing") << u"zzz"_s << QList<qsizetype>{};
    }
    void find_matchesWithinOneAttempt()
    {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, expected);
        const ResultSearch search({carriedOver(u"1-\u0130lk-5th-maths"_s), carriedOver(u"2-bo-6th-art"_s),
                                   carriedOver(u"3-eve\n3lyn-7th-x"_s), carriedOver(u"4-ann-5th-y"_s)});
        QCOMPARE(search.size(), 4);
        // An attempt matched more than once is listed once.
        QCOMPARE(search.find(text), expected);
    }

    // The time an entry shows is found too, but never run together with the key before it.
    void find_looksInTheShownTime()
    {
        AttemptRecord started = AttemptLog::begin(u"1"_s, u"ann"_s, u"Ann"_s, u"5th"_s, u"x"_s);
        started.startedAt = u"2026-03-02T09:15:27.431Z"_s;
        // timeTextOf gives the text the list shows for the record, so the search is checked
        // against that same text.
        const QString shown = ResultListModel::timeTextOf(started);
        const ResultSearch search({carriedOver(u"9-bo-6th-art"_s), started});
        QCOMPARE(search.find(shown.mid(8, 10)), QList<qsizetype>{1}); // the date
        // Capitals match here too. The key "1-ann-5th-x" cannot hold this word, so only the shown
        // time can.
        QCOMPARE(search.find(u"STARTED"_s), QList<qsizetype>{1});
        // The key's last letter, a line feed, then the start of the time: within one attempt the
        // key and its shown time meet at a line feed.
        QCOMPARE(search.find(u"x" + QString(u'\n') + shown.left(3)), QList<qsizetype>{1});
        // "art" ends entry 0's key, and entry 0 shows no time. A match here could only come from
        // entry 0's key running into entry 1's time, so none is allowed.
        QCOMPARE(search.find(u"art"_s + QString(u'\n') + shown.left(3)), QList<qsizetype>{});
    }
};

QTEST_GUILESS_MAIN(TestResultSearch)
#include "tst_resultsearch.moc"
