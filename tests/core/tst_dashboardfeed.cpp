// SPDX-License-Identifier: GPL-3.0-or-later
// What the Dashboard is told: its figures from the store or the records' source, one reading at a
// time, what a failed source reading keeps, and nothing once its owner went.

#include "AdminSessionFixture.h"
#include "HeldSource.h"
#include "StoreFixture.h"
#include "Wait.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "results/DashboardFeed.h"

#include <QPointer>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// `submitted` records with a score of 1 of 2, and `started` ones without.
QList<AttemptRecord> recordsOf(const QString& subject, qsizetype submitted, qsizetype started = 0)
{
    QList<AttemptRecord> records;
    for (qsizetype i = 0; i < submitted + started; ++i) {
        AttemptRecord record;
        record.id = u"%1-%2"_s.arg(subject).arg(i);
        record.rollNumber = QString::number(i);
        record.name = u"pupil"_s;
        record.className = u"5th"_s;
        record.subject = subject;
        record.studentKey = u"%1-pupil-5th-%2"_s.arg(i).arg(subject);
        record.questionCount = 2;
        if (i < submitted)
            record.score = 1;
        records.append(record);
    }
    return records;
}

} // namespace

class TestDashboardFeed : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AdminSessionFixture> m_session; // the figures are the administrator's
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<HeldSource> m_source;
    std::vector<std::unique_ptr<HeldSource>> m_retired;
    std::unique_ptr<QObject> m_owner; // the page a feed reads for
    QList<DashboardData> m_figures;   // each figuresRead
    QStringList m_sourceErrors;       // each sourceErrorRead

    DashboardFeed* makeFeed()
    {
        m_owner = std::make_unique<QObject>();
        auto* feed = new DashboardFeed(m_owner.get());
        connect(feed, &DashboardFeed::figuresRead, this, [this](const DashboardData& data) { m_figures.append(data); });
        connect(feed, &DashboardFeed::sourceErrorRead, this,
                [this](const QString& error) { m_sourceErrors.append(error); });
        return feed;
    }

    HeldSource* installSource()
    {
        m_source = std::make_unique<HeldSource>();
        AttemptLog::setSource(m_source.get());
        return m_source.get();
    }

    // A feed that has told the figures of `records` from the held source; what it told is cleared.
    DashboardFeed* loadedFromSource(const QList<AttemptRecord>& records)
    {
        HeldSource* source = installSource();
        DashboardFeed* feed = makeFeed();
        QCoro::Task<> reading = feed->read();
        if (!TestWait::until([&] { return source->waiting() == 1; }))
            return nullptr;
        source->answer(records);
        if (!TestWait::until([&] { return reading.isReady(); }) || !feed->hasFigures())
            return nullptr;
        m_figures.clear();
        m_sourceErrors.clear();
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
        m_figures.clear();
        m_sourceErrors.clear();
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
    }

    // From the store of this run: the figures of its records, told once.
    void store_figuresAreTold()
    {
        const QStringList keys{u"1-ann-5th-Art"_s, u"2-bo-5th-Art"_s, u"3-cy-6th-Maths"_s};
        for (const QString& key : keys)
            QVERIFY(StoreFixture::flag(m_store->store()->setText(key, u"1 / 2"_s)));
        QVERIFY(StoreFixture::flag(m_store->store()->setList(PrefKey::studentList, keys)));
        m_store->recordListedAttempts();
        DashboardFeed* feed = makeFeed();
        QVERIFY(!feed->hasFigures());
        QCoro::waitFor(feed->read());
        QVERIFY(feed->hasFigures());
        QCOMPARE(m_figures.size(), 1);
        QCOMPARE(m_figures.constFirst().figures.submitted, 3);
        QCOMPARE(m_figures.constFirst().figures.subjects, (QStringList{u"Art"_s, u"Maths"_s}));
        QCOMPARE(m_sourceErrors, QStringList{QString()});
    }

    // Readings asked for while one runs cost one more, after it; each tells its figures.
    void readsAskedDuringAReading_areFollowedOnce()
    {
        HeldSource* source = installSource();
        DashboardFeed* feed = makeFeed();
        QCoro::Task<> first = feed->read();
        QCoro::Task<> second = feed->read();
        QCoro::Task<> third = feed->read();
        QVERIFY(second.isReady() && third.isReady()); // noted to follow, nothing read for them
        WAIT_COMPARE(source->waiting(), 1);
        source->answer(recordsOf(u"Art"_s, 2));
        WAIT_VERIFY(first.isReady());
        QCOMPARE(m_figures.size(), 1);
        QCOMPARE(m_figures.constLast().figures.submitted, 2);
        WAIT_COMPARE(source->waiting(), 1); // the one that follows
        source->answer(recordsOf(u"Art"_s, 5, 1));
        WAIT_COMPARE(m_figures.size(), 2);
        QCOMPARE(m_figures.constLast().figures.submitted, 5);
        QCOMPARE(m_figures.constLast().figures.notSubmitted, 1);
        QCOMPARE(m_sourceErrors, (QStringList{QString(), QString()}));
        // Its end starts no third reading: a follow-up starts at once, or not at all.
        QCOMPARE(source->asked.size(), 2);
        QCOMPARE(source->waiting(), 0);
    }

    // A reading the source fails after figures were told: the reason is told, no figures (those
    // told stay); the next reading that works tells its figures and clears the reason.
    void failedSourceReading_keepsTheFiguresAndSaysWhy()
    {
        DashboardFeed* feed = loadedFromSource(recordsOf(u"Art"_s, 2));
        QVERIFY(feed);
        HeldSource* source = m_source.get();
        emit source->recordsChanged();
        WAIT_COMPARE(source->waiting(), 1);
        source->answer(std::nullopt, u"the server went away"_s);
        WAIT_COMPARE(m_sourceErrors, QStringList{u"the server went away"_s});
        QVERIFY(m_figures.isEmpty());

        emit source->recordsChanged();
        WAIT_COMPARE(source->waiting(), 1);
        source->answer(recordsOf(u"Art"_s, 4));
        WAIT_COMPARE(m_figures.size(), 1);
        QCOMPARE(m_figures.constFirst().figures.submitted, 4);
        QCOMPARE(m_sourceErrors, (QStringList{u"the server went away"_s, QString()}));
    }

    // The first reading failing still tells figures (none counted), with the reason.
    void failedFirstReading_tellsEmptyFiguresAndWhy()
    {
        HeldSource* source = installSource();
        DashboardFeed* feed = makeFeed();
        QCoro::Task<> reading = feed->read();
        WAIT_COMPARE(source->waiting(), 1);
        source->answer(std::nullopt, u"no route to host"_s);
        WAIT_VERIFY(reading.isReady());
        QVERIFY(feed->hasFigures());
        QCOMPARE(m_sourceErrors, QStringList{u"no route to host"_s});
        QCOMPARE(m_figures.size(), 1);
        QCOMPARE(m_figures.constFirst().figures.submitted, 0);
    }

    // The owner goes while its figures are read: the reading ends and tells nothing.
    void ownerGone_tellsNothing()
    {
        HeldSource* source = installSource();
        DashboardFeed* feed = makeFeed();
        QPointer<DashboardFeed> watch(feed);
        QCoro::Task<> reading = feed->read();
        WAIT_COMPARE(source->waiting(), 1);
        m_owner.reset();
        QVERIFY(watch.isNull());
        source->answer(recordsOf(u"Art"_s, 2));
        WAIT_VERIFY(reading.isReady());
        QVERIFY(m_figures.isEmpty());
        QVERIFY(m_sourceErrors.isEmpty());
        // Nor does it follow the source any longer.
        emit source->recordsChanged();
        QCOMPARE(source->asked.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDashboardFeed)
#include "tst_dashboardfeed.moc"
