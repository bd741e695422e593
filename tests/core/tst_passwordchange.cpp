// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/PasswordChange.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"

#include "AdminSessionFixture.h"
#include "StoreFixture.h"

#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

// Drives changeAdminPassword against a fresh store per test while an admin session stays open.
// Each test checks both the returned result and what a reopened store holds under PrefKey::admin.
class TestPasswordChange : public QObject {
    Q_OBJECT

private:
    // Opened once for the whole run; withoutASession closes it and makes a new one so the tests
    // after it still have a session.
    std::unique_ptr<AdminSessionFixture> m_session;
    // Rebuilt by init before each test and dropped by cleanup, so every test starts from a stored
    // hash of "old secret".
    std::unique_ptr<StoreFixture> m_fixture;

    // Gives an empty string when the key is absent, so a comparison with the earlier value also
    // catches a removal.
    QString stored() const { return m_fixture->store()->text(PrefKey::admin).value_or(QString()); }

private slots:
    void initTestCase()
    {
        // Set before init hashes anything, so the stored hash and every change run at the lowest
        // costs.
        PasswordHash::useLowestCostsForTests();
        QStandardPaths::setTestModeEnabled(true);
        m_session = std::make_unique<AdminSessionFixture>();
    }
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        QVERIFY(StoreFixture::flag(m_fixture->store()->setText(PrefKey::admin, PasswordHash::hash(u"old secret"_s))));
    }
    void cleanup() { m_fixture.reset(); }

    void wrongCurrent_isRefusedAndNothingChanges_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("other text") << u"guess"_s;
        // Each wrong entry differs from "old secret" in one way (other text, case, a trailing
        // blank, or nothing typed), and none of them may match.
        QTest::newRow("other case") << u"Old Secret"_s;
        QTest::newRow("trailing blank") << u"old secret "_s;
        QTest::newRow("empty") << QString();
    }
    void wrongCurrent_isRefusedAndNothingChanges()
    {
        QFETCH(QString, typed);
        const QString before = stored();
        QCOMPARE(QCoro::waitFor(changeAdminPassword(typed, u"new secret"_s)), PasswordChangeResult::WrongCurrent);
        QCOMPARE(stored(), before);
        // Reopening reads the file, which shows nothing was committed, not only that the in-memory
        // copy is unchanged.
        QCOMPARE(m_fixture->reopen()->text(PrefKey::admin), std::optional<QString>(before));
    }

    void rightCurrent_storesTheNewPasswordInTheSameForm()
    {
        const QString before = stored();
        QCOMPARE(QCoro::waitFor(changeAdminPassword(u"old secret"_s, u"new secret"_s)), PasswordChangeResult::Changed);
        const QString after = m_fixture->reopen()->text(PrefKey::admin).value_or(QString());
        QVERIFY(after != before);
        // The new value keeps the argon2id form and passes the same parameter check that stored
        // forms are judged by.
        QVERIFY(after.startsWith(u"$argon2id$v=19$"_s));
        QVERIFY(PasswordHash::hasAcceptableParameters(after));
        QVERIFY(PasswordHash::verify(after, u"new secret"_s));
        QVERIFY(!PasswordHash::verify(after, u"old secret"_s));
    }

    void sameNewPasswordTwice_getsAFreshSalt()
    {
        // The new password may equal the current one; after the first call "old secret" is still
        // current for the second.
        QCOMPARE(QCoro::waitFor(changeAdminPassword(u"old secret"_s, u"old secret"_s)), PasswordChangeResult::Changed);
        const QString first = stored();
        QCOMPARE(QCoro::waitFor(changeAdminPassword(u"old secret"_s, u"old secret"_s)), PasswordChangeResult::Changed);
        // The same password stored twice gives two different forms, so each change hashes with a
        // fresh salt.
        QVERIFY(stored() != first);
    }

    void noStoredPassword_isRefused()
    {
        QVERIFY(StoreFixture::flag(m_fixture->store()->remove(PrefKey::admin)));
        // With no stored hash the result is NoPassword, and the key is not created by the attempt.
        QCOMPARE(QCoro::waitFor(changeAdminPassword(QString(), u"x secret"_s)), PasswordChangeResult::NoPassword);
        QVERIFY(!m_fixture->store()->contains(PrefKey::admin));
    }

    void shortNewPassword_isRefusedAndNothingChanges_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::newRow("empty") << QString();
        QTest::newRow("one letter") << u"x"_s;
        // Seven characters, one below the eight that newPasswordProblem asks for.
        QTest::newRow("seven") << u"1234567"_s;
    }
    void shortNewPassword_isRefusedAndNothingChanges()
    {
        QFETCH(QString, replacement);
        const QString before = stored();
        QCOMPARE(QCoro::waitFor(changeAdminPassword(u"old secret"_s, replacement)), PasswordChangeResult::TooShort);
        QCOMPARE(m_fixture->reopen()->text(PrefKey::admin), std::optional<QString>(before));
        QCOMPARE(newPasswordProblem(replacement), u"Use at least 8 characters"_s);
        // Exactly eight characters is on the boundary and passes.
        QVERIFY(newPasswordProblem(u"12345678"_s).isEmpty());
    }

    void withoutASession_isRefusedAndNothingChanges()
    {
        const QString before = stored();
        m_session->close();
        const PasswordChangeResult result = QCoro::waitFor(changeAdminPassword(u"old secret"_s, u"new secret"_s));
        // Recreated before the comparisons, because a failing QCOMPARE returns early and would
        // otherwise leave later tests without a session.
        m_session = std::make_unique<AdminSessionFixture>();
        QCOMPARE(result, PasswordChangeResult::Locked);
        QCOMPARE(m_fixture->reopen()->text(PrefKey::admin), std::optional<QString>(before));
    }

    void failedWrite_keepsTheOldPassword()
    {
        // From here on commits fail, so the new hash is made but cannot be stored.
        m_fixture->makeCommitsFail();
        QCOMPARE(QCoro::waitFor(changeAdminPassword(u"old secret"_s, u"new secret"_s)),
                 PasswordChangeResult::NotStored);
        PreferenceStore* reopened = m_fixture->reopen();
        QVERIFY(PasswordHash::verify(reopened->text(PrefKey::admin).value_or(QString()), u"old secret"_s));
    }
};

QTEST_GUILESS_MAIN(TestPasswordChange)
#include "tst_passwordchange.moc"
