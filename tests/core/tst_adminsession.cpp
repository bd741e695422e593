// SPDX-License-Identifier: GPL-3.0-or-later
// What only the administrator may read or write is refused until the password prompt was passed:
// each routine asks for an open AdminSession first.
#include "access/AdminSession.h"
#include "access/PasswordChange.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "admin/StoreMaintenance.h"
#include "results/DashboardData.h"

#include "AdminSessionFixture.h"
#include "StoreFixture.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each data row runs one admin routine twice, first with no session and then inside an
// AdminSessionFixture, and compares the text each run yields.
class TestAdminSession : public QObject {
    Q_OBJECT

private:
    // A fresh store for each test function, made in init() and dropped in cleanup().
    std::unique_ptr<StoreFixture> m_fixture;
    // Back-up copies are written here; QTemporaryDir removes the directory when the test object is
    // destroyed.
    QTemporaryDir m_dir;

    // What each routine yields, as text: the same call gives one text with a session, another without.
    QString run(const QString& routine)
    {
        if (routine == u"backUpStore") {
            // The current milliseconds go into the name, so each run writes to a new path and a
            // file found there can only come from this call.
            const QString target = m_dir.filePath(u"copy-%1.sqlite"_s).arg(QDateTime::currentMSecsSinceEpoch());
            const QString error = QCoro::waitFor(backUpStore(target));
            return QFileInfo::exists(target) ? u"written"_s : u"refused: "_s + error;
        }
        if (routine == u"checkRestoreFile") {
            const RestoreCheck check = QCoro::waitFor(checkRestoreFile(m_fixture->filePath()));
            return check.candidate ? u"candidate"_s : u"refused: "_s + check.error;
        }
        if (routine == u"restoreStore") {
            RestoreCheck check;
            {
                // checkRestoreFile itself needs a session, so the candidate is made in a scope of
                // its own. That session ends before restoreStore runs, which is then judged only
                // by the caller's session or the lack of one.
                AdminSessionFixture session; // a candidate needs a session of its own to be made
                check = QCoro::waitFor(checkRestoreFile(m_fixture->filePath()));
            }
            if (!check.candidate)
                return u"no candidate: "_s + check.error;
            const RestoreOutcome outcome = QCoro::waitFor(restoreStore(check.candidate));
            return outcome.error.isEmpty() ? u"restored"_s : u"refused: "_s + outcome.error;
        }
        if (routine == u"loadDashboardData")
            return QString::number(QCoro::waitFor(loadDashboardData()).figures.submitted);
        if (routine == u"changeAdminPassword") {
            const PasswordChangeResult result = QCoro::waitFor(changeAdminPassword(u"old secret"_s, u"new secret"_s));
            // Only Locked counts as a refusal. Any other result, whatever the password check
            // found, reads as "checked".
            return result == PasswordChangeResult::Locked ? u"refused"_s : u"checked"_s;
        }
        return u"(unknown routine)"_s;
    }

private slots:
    void initTestCase()
    {
        PasswordHash::useLowestCostsForTests();
        QStandardPaths::setTestModeEnabled(true);
    }
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        // Store state for every row: one student key with a score, an admin hash of "old secret",
        // and an attempt list holding that key, recorded as an attempt so the Dashboard counts 1.
        m_fixture->store()->setText(u"1-ann-5th-Science"_s, u"4 / 5"_s);
        m_fixture->store()->setText(PrefKey::admin, PasswordHash::hash(u"old secret"_s));
        QVERIFY(StoreFixture::flag(m_fixture->store()->setList(PrefKey::studentList, {u"1-ann-5th-Science"_s})));
        m_fixture->recordListedAttempts();
    }
    void cleanup() { m_fixture.reset(); }

    void adminRoutine_isRefusedWithoutASession_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("withSession");
        QTest::addColumn<QString>("without");
        // The exact refusal text shared by the three routines that return an error message.
        const QString locked = u"refused: the admin area is locked: give the password first"_s;
        QTest::newRow("back-up") << u"backUpStore"_s << u"written"_s << locked;
        QTest::newRow("restore's check") << u"checkRestoreFile"_s << u"candidate"_s << locked;
        QTest::newRow("restore") << u"restoreStore"_s << u"restored"_s << locked;
        QTest::newRow("Dashboard's figures") << u"loadDashboardData"_s << u"1"_s << u"0"_s;
        QTest::newRow("password change") << u"changeAdminPassword"_s << u"checked"_s << u"refused"_s;
    }
    void adminRoutine_isRefusedWithoutASession()
    {
        QFETCH(QString, routine);
        QFETCH(QString, withSession);
        QFETCH(QString, without);
        QVERIFY(!AdminSession::isOpen());
        QCOMPARE(run(routine), without);
        // The refused run, restore included, must not have replaced or changed the store's data.
        QVERIFY(m_fixture->store()->contains(u"1-ann-5th-Science"_s));
        {
            AdminSessionFixture session;
            QVERIFY(AdminSession::isOpen());
            QCOMPARE(run(routine), withSession);
        }
        // Leaving the scope closes the session, so the next data row again starts locked.
        QVERIFY(!AdminSession::isOpen());
    }
};

QTEST_GUILESS_MAIN(TestAdminSession)
#include "tst_adminsession.moc"
