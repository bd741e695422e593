// SPDX-License-Identifier: GPL-3.0-or-later
// The prompt's check: a session only for the right password, guesses slowed after five wrong ones
// in a row (the count kept in the store), a stored form of older costs hashed again.
#include "access/AdminLogin.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"

#include "StoreFixture.h"

#include <QCoro/QCoroTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <sodium.h>

using namespace Qt::StringLiterals;
using std::chrono::seconds;

namespace {

// A wait that records what it was asked for and returns at once, or, with `suspends`, at the
// next turn of the event loop (as a real wait does: other work runs meanwhile).
struct RecordedWaits {
    QList<qint64> seconds;
    bool suspends = false;
    AdminLogin::Wait wait()
    {
        return [this](std::chrono::seconds s) -> QCoro::Task<> {
            this->seconds.append(s.count());
            if (this->suspends)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        };
    }
};

// The form an earlier version stored: libsodium's interactive costs (64 MiB, 2 passes).
QString olderForm(const QString& password)
{
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (sodium_init() < 0 ||
        crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

} // namespace

class TestAdminLogin : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_fixture;
    QString m_stored; // "right password" in the current form

    std::optional<qint64> storedCount() const { return m_fixture->store()->integer(PrefKey::wrongPasswords); }

    bool tryPassword(const QString& typed, RecordedWaits& waits, seconds* nextWait = nullptr)
    {
        AdminLogin::Outcome outcome = QCoro::waitFor(AdminLogin::check(m_stored, typed, waits.wait()));
        if (nextWait)
            *nextWait = outcome.nextWait;
        return outcome.session != nullptr;
    }

private slots:
    void initTestCase()
    {
        PasswordHash::useLowestCostsForTests();
        QStandardPaths::setTestModeEnabled(true);
        m_stored = PasswordHash::hash(u"right password"_s);
        QVERIFY(!m_stored.isEmpty());
    }
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        QVERIFY(StoreFixture::flag(m_fixture->store()->setText(PrefKey::admin, m_stored)));
    }
    void cleanup() { m_fixture.reset(); }

    void waitAfter_isNothingForFiveThenDoublesUpToAMinute_data()
    {
        QTest::addColumn<qint64>("wrongInARow");
        QTest::addColumn<qint64>("wait");
        QTest::newRow("none") << qint64(0) << qint64(0);
        QTest::newRow("four") << qint64(4) << qint64(0);
        QTest::newRow("five") << qint64(5) << qint64(1);
        QTest::newRow("six") << qint64(6) << qint64(2);
        QTest::newRow("seven") << qint64(7) << qint64(4);
        QTest::newRow("ten") << qint64(10) << qint64(32);
        QTest::newRow("eleven: 64 s is past the minute") << qint64(11) << qint64(60);
        QTest::newRow("a thousand") << qint64(1000) << qint64(60);
        QTest::newRow("beyond 64 bits of doubling") << std::numeric_limits<qint64>::max() << qint64(60);
        QTest::newRow("a damaged negative count") << qint64(-3) << qint64(0);
    }
    void waitAfter_isNothingForFiveThenDoublesUpToAMinute()
    {
        QFETCH(qint64, wrongInARow);
        QFETCH(qint64, wait);
        QCOMPARE(AdminLogin::waitAfter(wrongInARow).count(), wait);
    }

    void rightPassword_opensASessionAndResetsTheCount()
    {
        QVERIFY(StoreFixture::flag(m_fixture->store()->setInteger(PrefKey::wrongPasswords, 7)));
        RecordedWaits waits;
        QVERIFY(!AdminSession::isOpen());
        AdminLogin::Outcome outcome = QCoro::waitFor(AdminLogin::check(m_stored, u"right password"_s, waits.wait()));
        QVERIFY(outcome.session);
        QVERIFY(AdminSession::isOpen());
        QCOMPARE(waits.seconds, QList<qint64>{4}); // the right password waits too: the count said so
        QCOMPARE(m_fixture->reopen()->integer(PrefKey::wrongPasswords), std::optional<qint64>(0));
        outcome.session.reset();
        QVERIFY(!AdminSession::isOpen());
    }

    void wrongPasswords_areCountedAndSlowedFromTheSixth()
    {
        RecordedWaits waits;
        seconds next{0};
        for (int i = 1; i <= 8; ++i) {
            QVERIFY(!tryPassword(u"guess %1"_s.arg(i), waits, &next));
            QCOMPARE(storedCount(), std::optional<qint64>(i));
            QCOMPARE(next, AdminLogin::waitAfter(i));
        }
        // The first five cost nothing; the sixth waited 1 s, the seventh 2 s, the eighth 4 s.
        QCOMPARE(waits.seconds, (QList<qint64>{1, 2, 4}));
        QVERIFY(!AdminSession::isOpen());
    }

    void theCount_survivesARestart_andTheRightPasswordEndsIt()
    {
        RecordedWaits waits;
        for (int i = 0; i < 6; ++i)
            QVERIFY(!tryPassword(u"guess"_s, waits));
        m_fixture->reopen(); // a new run of the program
        QCOMPARE(QCoro::waitFor(AdminLogin::nextWait()), seconds(2));
        QVERIFY(tryPassword(u"right password"_s, waits));
        QCOMPARE(waits.seconds, (QList<qint64>{1, 2}));
        m_fixture->reopen();
        QCOMPARE(QCoro::waitFor(AdminLogin::nextWait()), seconds(0));
        QVERIFY(!tryPassword(u"guess"_s, waits));
        QCOMPARE(waits.seconds.size(), 2); // counting starts afresh
    }

    // Two prompts checking at once (one opened beside the other over the accessibility bus): the
    // second check waits for the first, then waits as the count that one left says.
    void twoChecksAtOnce_runOneAfterTheOther()
    {
        QVERIFY(StoreFixture::flag(m_fixture->store()->setInteger(PrefKey::wrongPasswords, 5)));
        RecordedWaits waits;
        waits.suspends = true; // the first is still waiting when the second starts
        QCoro::Task<AdminLogin::Outcome> first = AdminLogin::check(m_stored, u"guess one"_s, waits.wait());
        QCoro::Task<AdminLogin::Outcome> second = AdminLogin::check(m_stored, u"guess two"_s, waits.wait());
        QVERIFY(!QCoro::waitFor(std::move(first)).session);
        QVERIFY(!QCoro::waitFor(std::move(second)).session);
        QCOMPARE(waits.seconds, (QList<qint64>{1, 2}));
        QCOMPARE(storedCount(), std::optional<qint64>(7));
    }

    void olderForm_isHashedAgainOnceAccepted()
    {
        const QString older = olderForm(u"short"_s); // a password from before the length rule
        QVERIFY(older.contains(u"m=65536,t=2"_s));
        QVERIFY(PasswordHash::needsRehash(older));
        QVERIFY(StoreFixture::flag(m_fixture->store()->setText(PrefKey::admin, older)));
        RecordedWaits waits;
        QVERIFY(!QCoro::waitFor(AdminLogin::check(older, u"wrong"_s, waits.wait())).session);
        QCOMPARE(m_fixture->store()->text(PrefKey::admin), std::optional<QString>(older)); // not on a wrong one

        QVERIFY(QCoro::waitFor(AdminLogin::check(older, u"short"_s, waits.wait())).session);
        const QString now = m_fixture->reopen()->text(PrefKey::admin).value_or(QString());
        QVERIFY(now != older);
        const PasswordHash::Costs costs = PasswordHash::newHashCosts();
        QVERIFY2(now.contains(u"m=%1,t=%2,p=1$"_s.arg(costs.memoryBytes / 1024).arg(costs.ops)), qPrintable(now));
        QVERIFY(!PasswordHash::needsRehash(now));
        QVERIFY(PasswordHash::verify(now, u"short"_s));
        QVERIFY(!PasswordHash::verify(now, u"wrong"_s));
    }

    void olderForm_changedMeanwhile_isNotPutBack()
    {
        const QString older = olderForm(u"short"_s);
        const QString changed = PasswordHash::hash(u"changed meanwhile"_s);
        // The prompt read `older`; the store holds another password by the time it is accepted.
        QVERIFY(StoreFixture::flag(m_fixture->store()->setText(PrefKey::admin, changed)));
        RecordedWaits waits;
        QVERIFY(QCoro::waitFor(AdminLogin::check(older, u"short"_s, waits.wait())).session);
        QCOMPARE(m_fixture->reopen()->text(PrefKey::admin), std::optional<QString>(changed));
    }

    void currentForm_isLeftAsItIs()
    {
        RecordedWaits waits;
        QVERIFY(tryPassword(u"right password"_s, waits));
        QCOMPARE(m_fixture->reopen()->text(PrefKey::admin), std::optional<QString>(m_stored));
    }
};

QTEST_GUILESS_MAIN(TestAdminLogin)
#include "tst_adminlogin.moc"
