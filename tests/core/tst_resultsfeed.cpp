// SPDX-License-Identifier: GPL-3.0-or-later
// What the results page is told of the records: the first entries, then every one with its search
// texts and the notes; one reading at a time, what a failed source reading keeps, and the stop.

#include "AdminSessionFixture.h"
#include "HeldSource.h"
#include "StoreFixture.h"
#include "Wait.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "results/ResultsFeed.h"

#include <QPointer>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QList<AttemptRecord> recordsOf(const QString& name, qsizetype count)
{
    QList<AttemptRecord> records;
    for (qsizetype i = 0; i < count; ++i) {
        AttemptRecord record;
        record.id = u"%1-%2"_s.arg(name).arg(i, 6, 10, QChar(u'0'));
        record.rollNumber = QString::number(i);
        record.name = name;
        record.className = u"5th"_s;
        record.subject = u"Art"_s;
        record.studentKey = u"%1-%2-5th-Art"_s.arg(i).arg(name);
        records.append(record);
    }
    return records;
}

QStringList keysOf(const QList<AttemptRecord>& records)
{
    QStringList keys;
    for (const AttemptRecord& record : records)
        keys.append(record.studentKey);
    return keys;
}

// What a feed told, in order.
struct Told {
    QList<QStringList> first; // each firstEntriesRead's keys
    QList<QStringList> lists; // each entriesRead's keys
    QList<bool> again;        // each entriesRead's `again`
    QList<bool> read;         // each entriesRead's `read`
    QList<ResultsFeed::Entries> entries;
    QStringList sourceErrors; // each sourceErrorRead
    QStringList order;        // "first", "error", "list"

    void listenTo(ResultsFeed* feed, QObject* context)
    {
        QObject::connect(feed, &ResultsFeed::firstEntriesRead, context, [this](const QList<AttemptRecord>& records) {
            first.append(keysOf(records));
            order.append(u"first"_s);
        });
        QObject::connect(feed, &ResultsFeed::sourceErrorRead, context, [this](const QString& error) {
            sourceErrors.append(error);
            order.append(u"error"_s);
        });
        QObject::connect(feed, &ResultsFeed::entriesRead, context,
                         [this](const ResultsFeed::Entries& told, bool isAgain) {
                             lists.append(keysOf(told.attempts));
                             again.append(isAgain);
                             read.append(told.read);
                             entries.append(told);
                             order.append(u"list"_s);
                         });
    }
};

} // namespace

class TestResultsFeed : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AdminSessionFixture> m_session;
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<HeldSource> m_source;
    std::vector<std::unique_ptr<HeldSource>> m_retired;
    std::unique_ptr<QObject> m_owner; // the page a feed reads for
    Told m_told;

    // A feed owned by m_owner, its signals recorded in m_told.
    ResultsFeed* makeFeed()
    {
        m_owner = std::make_unique<QObject>();
        auto* feed = new ResultsFeed(m_owner.get());
        m_told.listenTo(feed, this);
        return feed;
    }

    HeldSource* installSource()
    {
        m_source = std::make_unique<HeldSource>();
        AttemptLog::setSource(m_source.get());
        return m_source.get();
    }

    void storeListed(const QStringList& keys)
    {
        QVERIFY(StoreFixture::flag(m_store->store()->setList(PrefKey::studentList, keys)));
        m_store->recordListedAttempts();
    }

    // A feed that has told the list `records` from the held source (fewer than a first piece).
    ResultsFeed* loadedFromSource(const QList<AttemptRecord>& records)
    {
        HeldSource* source = installSource();
        ResultsFeed* feed = makeFeed();
        QCoro::Task<> reading = feed->read();
        if (source->waiting() != 1)
            return nullptr;
        source->answer(records);
        if (!TestWait::until([&] { return reading.isReady(); }) || !feed->isLoaded())
            return nullptr;
        m_told = {}; // what it tells from now on
        return feed;
    }

private Q_SLOTS:
    void initTestCase()
    {
        PasswordHash::useLowestCostsForTests();
        QStandardPaths::setTestModeEnabled(true);
        m_session = std::make_unique<AdminSessionFixture>();
    }

    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        m_told = {};
    }

    void cleanup()
    {
        m_owner.reset();
        AttemptLog::setSource(nullptr);
        if (m_source) {
            // What a test that failed part way left waiting ends as a failed reading; the source
            // stays until every test has run, for the readings that still end meanwhile.
            while (m_source->waiting() > 0)
                m_source->answer(std::nullopt);
            m_retired.push_back(std::move(m_source));
        }
        m_store.reset();
        if (!m_session->isOpen())
            m_session = std::make_unique<AdminSessionFixture>();
    }

    // From the store: the first piece at once, then every record in order with what the search
    // looks in; the notes after.
    void store_firstEntriesThenAll()
    {
        QStringList keys;
        for (int i = 0; i < int(AttemptLog::firstPieceSize) * 2 + 7; ++i)
            keys.append(u"%1-pupil %1-5th-Art"_s.arg(i));
        storeListed(keys);
        ResultsFeed* feed = makeFeed();
        QVERIFY(!feed->isLoaded());
        QCoro::waitFor(feed->read());
        QVERIFY(feed->isLoaded());
        QCOMPARE(m_told.order, (QStringList{u"first"_s, u"error"_s, u"list"_s}));
        QCOMPARE(m_told.first.constFirst(), keys.first(AttemptLog::firstPieceSize));
        QCOMPARE(m_told.lists.constFirst(), keys);
        QCOMPARE(m_told.again, QList<bool>{false});
        QCOMPARE(m_told.read, QList<bool>{true});
        QCOMPARE(m_told.sourceErrors, QStringList{QString()});
        const ResultsFeed::Entries& entries = m_told.entries.constFirst();
        QCOMPARE(entries.unreadable, QString());
        QCOMPARE(entries.search.size(), keys.size());
        QCOMPARE(entries.search.find(u"PUPIL 20"_s), (QList<qsizetype>{20, 200, 201, 202, 203, 204, 205, 206}));
    }

    // An attempt list that cannot be decoded is named in the note told with the list.
    void unreadableList_isNamedWithTheList()
    {
        storeListed({u"1-ann-5th-Art"_s});
        const QString kept = QString::fromUtf16(AttemptLog::keptListPrefix) + u"20260101T000000Z"_s;
        QVERIFY(StoreFixture::execOnFile(
            m_store->filePath(),
            u"INSERT INTO preferences (key, type, value) VALUES ('%1', 'list', '[\"cut')"_s.arg(kept)));
        m_store->reopen();
        ResultsFeed* feed = makeFeed();
        QCoro::waitFor(feed->read());
        QCOMPARE(m_told.lists, QList<QStringList>{{u"1-ann-5th-Art"_s}});
        QCOMPARE(m_told.entries.constFirst().unreadable,
                 AttemptLog::unreadableMessage({{kept}, m_store->store()->filePath()}));
        QVERIFY2(m_told.entries.constFirst().unreadable.contains(kept),
                 qPrintable(m_told.entries.constFirst().unreadable));
    }

    // Without an admin session nothing is read, nor told.
    void withoutASession_readsNothing()
    {
        HeldSource* source = installSource();
        m_session->close();
        ResultsFeed* feed = makeFeed();
        QCoro::waitFor(feed->read());
        QVERIFY(!feed->isLoaded());
        QVERIFY(source->asked.isEmpty());
        QVERIFY(m_told.order.isEmpty());
    }

    // Readings asked for while the first runs cost one more, after it; both tell their list.
    void readsAskedDuringTheFirst_areFollowedOnce()
    {
        HeldSource* source = installSource();
        ResultsFeed* feed = makeFeed();
        QCoro::Task<> first = feed->read();
        QCOMPARE(source->asked, QList<qsizetype>{AttemptLog::firstPieceSize});
        QCoro::Task<> second = feed->read();
        QCoro::Task<> third = feed->read();
        QVERIFY(second.isReady() && third.isReady()); // noted to follow, nothing read for them
        QCOMPARE(source->waiting(), 1);

        source->answer(recordsOf(u"ann"_s, 3)); // fewer than a first piece: no second reading of it
        WAIT_VERIFY(first.isReady());
        QCOMPARE(m_told.lists, QList<QStringList>{keysOf(recordsOf(u"ann"_s, 3))});
        QCOMPARE(source->asked.size(), 2); // the one that follows has started
        source->answer(recordsOf(u"bo"_s, 4));
        WAIT_COMPARE(m_told.lists.size(), 2);
        QCOMPARE(m_told.lists.constLast(), keysOf(recordsOf(u"bo"_s, 4)));
        QCOMPARE(m_told.again, (QList<bool>{false, true}));
        // Its end starts no third reading: a follow-up starts at once, or not at all.
        QCOMPARE(source->asked.size(), 2);
        QCOMPARE(source->waiting(), 0);
    }

    // New records announced while a reading runs: one reading more, whose list replaces that of
    // the reading it follows (which tells none).
    void newRecordsDuringAReading_areReadOnceMore()
    {
        ResultsFeed* feed = loadedFromSource(recordsOf(u"ann"_s, 2));
        QVERIFY(feed);
        HeldSource* source = m_source.get();
        emit source->recordsChanged();
        QCOMPARE(source->waiting(), 1);
        emit source->recordsChanged();
        emit source->recordsChanged();
        QCOMPARE(source->waiting(), 1);

        source->answer(recordsOf(u"cy"_s, 3));
        WAIT_COMPARE(source->waiting(), 1); // the one that follows
        QCOMPARE(m_told.lists.size(), 0);   // replaced by what it reads
        source->answer(recordsOf(u"dee"_s, 5));
        WAIT_COMPARE(m_told.lists.size(), 1);
        QCOMPARE(m_told.lists.constFirst(), keysOf(recordsOf(u"dee"_s, 5)));
        QCOMPARE(m_told.again, QList<bool>{true});
        QCOMPARE(m_told.sourceErrors, (QStringList{QString(), QString()}));
        QCOMPARE(source->waiting(), 0);
    }

    // A reading the source fails after a list was told: the reason is told, no list (the one told
    // stays); the next reading that works tells its list and clears the reason.
    void failedSourceReading_keepsTheListAndSaysWhy()
    {
        ResultsFeed* feed = loadedFromSource(recordsOf(u"ann"_s, 2));
        QVERIFY(feed);
        HeldSource* source = m_source.get();
        emit source->recordsChanged();
        source->answer(std::nullopt, u"the server went away"_s);
        WAIT_COMPARE(m_told.sourceErrors, QStringList{u"the server went away"_s});
        QVERIFY(m_told.lists.isEmpty());
        QVERIFY(feed->isLoaded());

        emit source->recordsChanged();
        source->answer(recordsOf(u"bo"_s, 3));
        WAIT_COMPARE(m_told.lists.size(), 1);
        QCOMPARE(m_told.lists.constFirst(), keysOf(recordsOf(u"bo"_s, 3)));
        QCOMPARE(m_told.sourceErrors, (QStringList{u"the server went away"_s, QString()}));
    }

    // The first reading failing tells an empty list that was not read, with the reason.
    void failedFirstReading_tellsAnEmptyListAndWhy()
    {
        HeldSource* source = installSource();
        ResultsFeed* feed = makeFeed();
        QCoro::Task<> reading = feed->read();
        source->answer(std::nullopt, u"no route to host"_s);
        WAIT_VERIFY(reading.isReady());
        QVERIFY(feed->isLoaded());
        QCOMPARE(m_told.order, (QStringList{u"error"_s, u"list"_s}));
        QCOMPARE(m_told.sourceErrors, QStringList{u"no route to host"_s});
        QCOMPARE(m_told.read, QList<bool>{false});
        QCOMPARE(m_told.lists, QList<QStringList>{QStringList()});
    }

    // whenListed: done at once with nothing read nor reading; during the first reading, once its
    // list is told.
    void whenListed_waitsForTheFirstList()
    {
        HeldSource* source = installSource();
        ResultsFeed* feed = makeFeed();
        QVERIFY(feed->whenListed().isReady());
        QCoro::Task<> reading = feed->read();
        QCoro::Task<> listed = feed->whenListed();
        QVERIFY(!listed.isReady());
        source->answer(recordsOf(u"ann"_s, 1));
        WAIT_VERIFY(listed.isReady());
        QCOMPARE(m_told.lists.size(), 1);
        QVERIFY(feed->whenListed().isReady());
    }

    // The owner goes while the first piece is read: the rest is never asked for, and nothing is told.
    void ownerGone_stopsTheReading()
    {
        HeldSource* source = installSource();
        ResultsFeed* feed = makeFeed();
        QPointer<ResultsFeed> watch(feed);
        QCoro::Task<> reading = feed->read();
        QCOMPARE(source->asked, QList<qsizetype>{AttemptLog::firstPieceSize});
        m_owner.reset();
        QVERIFY(watch.isNull());
        // A whole first piece: a reading not stopped would go on to ask for every record.
        source->answer(recordsOf(u"ann"_s, AttemptLog::firstPieceSize));
        WAIT_VERIFY(reading.isReady() || source->asked.size() > 1);
        QCOMPARE(source->asked.size(), 1);
        QVERIFY(m_told.order.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestResultsFeed)
#include "tst_resultsfeed.moc"
