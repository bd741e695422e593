// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/BurstCoalescer.h"

#include "Wait.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A burst that ends when the test says so.
class HandTimer final : public BurstTimer {
public:
    void start(std::function<void()> ended) override { m_ended = std::move(ended); }
    bool isActive() const override { return bool(m_ended); }
    void end()
    {
        auto ended = std::exchange(m_ended, {});
        ended();
    }

private:
    std::function<void()> m_ended;
};

} // namespace

class TestBurstCoalescer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Arrivals, then ends of the burst (written '|'): one signal per burst that had arrivals.
    void arrivals_makeOneSignalPerBurst_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("expected");
        QTest::newRow("nothing") << QString() << 0;
        QTest::newRow("one arrival") << u"a|"_s << 1;
        QTest::newRow("forty at once") << QString(40, u'a') + u'|' << 1;
        QTest::newRow("one not yet ended") << u"aaa"_s << 0;
        QTest::newRow("two bursts") << u"aaa|aa|"_s << 2;
        QTest::newRow("an arrival after the end starts the next") << u"a|a"_s << 1;
    }
    void arrivals_makeOneSignalPerBurst()
    {
        QFETCH(QString, events);
        QFETCH(int, expected);
        auto timer = std::make_unique<HandTimer>();
        HandTimer* const hand = timer.get();
        BurstCoalescer bursts(std::move(timer));
        QSignalSpy ended(&bursts, &BurstCoalescer::burstEnded);
        for (const QChar event : events) {
            if (event == u'a')
                bursts.arrived();
            else if (hand->isActive())
                hand->end();
        }
        QCOMPARE(ended.count(), expected);
    }

    // The Qt timer the server's records use: a burst of arrivals ends once, by itself.
    void qtTimer_endsTheBurstOnce()
    {
        BurstCoalescer bursts(std::chrono::milliseconds(1));
        QSignalSpy ended(&bursts, &BurstCoalescer::burstEnded);
        for (int i = 0; i < 40; ++i)
            bursts.arrived();
        QVERIFY(TestWait::forSignals(ended));
        QCOMPARE(ended.count(), 1); // all forty came before the timer could end
        bursts.arrived();
        QVERIFY(TestWait::forSignals(ended, 2));
    }
};

QTEST_GUILESS_MAIN(TestBurstCoalescer)
#include "tst_burstcoalescer.moc"
