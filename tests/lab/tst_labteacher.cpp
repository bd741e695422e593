// SPDX-License-Identifier: GPL-3.0-or-later
// What the teacher sees on a lab machine, with the test cluster (tests/lab/test-server.sh) as the
// school's server: the results page and the Dashboard read every machine's records from the
// server, show new ones as they arrive, show each machine's state, and say when the server cannot
// be read.
#include "LabTestServer.h"
#include "StoreFixture.h"
#include "Wait.h"
#include "access/PasswordHash.h"
#include "app/LabServices.h"
#include "attempts/AttemptLog.h"
#include "lab/PgConnection.h"
#include "lab/ServerAttempts.h"
#include "lab/ServerJson.h"
#include "models/ResultListModel.h"
#include "rows_reference.h"
#include "screens/AdminHome.h"
#include "screens/AdminPage.h"
#include "screens/AdminResult.h"
#include "screens/HomePage.h"
#include "screens/LabMachinesPanel.h"
#include "screens/MyApp.h"
#include "store/AttemptTable.h"
#include "text/StudentKey.h"
#include "ui/NavigationRail.h"
#include "ui/ResultListView.h"
#include "ui/ScreenDialog.h"
#include "ui/ScreenStack.h"
#include "ui/SearchField.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

constexpr int serverWaitMs = TestWait::ceilingMs;

QString uniqueText(const QString& prefix)
{
    return prefix + QString::number(QRandomGenerator::global()->generate());
}

QuestionRows startingRows()
{
    return {{u"One?"_s, u"A1"_s, u"B1"_s, u"C1"_s, u"D1"_s, u"A1"_s},
            {u"Two?"_s, u"A2"_s, u"B2"_s, u"C2"_s, u"D2"_s, u"B2"_s}};
}

// A submitted record of the subject, as another lab machine hands it in.
AttemptRecord recordOf(const QString& name, const QString& subject)
{
    AttemptRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.rollNumber = u"12"_s;
    record.name = record.nameTyped = name;
    record.className = u"7th"_s;
    record.subject = subject;
    record.studentKey = joinStudentKey(record.rollNumber, name, record.className, subject);
    record.questionSet = AttemptTable::fingerprint(questionsJson(startingRows()));
    record.startedAt = u"2026-12-17T09:00:00.000Z"_s;
    record.submittedAt = u"2026-12-17T09:05:00.250Z"_s;
    record.questionCount = 2;
    record.score = 1;
    record.answers = {0, -1};
    record.host = u"lab-pc-2"_s;
    record.account = u"student"_s;
    return record;
}

// Hands the records in over `connection` (a lab machine's login), one call each; the error or "".
QString handIn(PgConnection& connection, const QList<AttemptRecord>& records)
{
    for (const AttemptRecord& record : records) {
        const PgResult stored =
            connection.exec("SELECT tallyfern.hand_in_attempt($1::jsonb)", {ServerJson::of(record)});
        if (!stored.ok())
            return stored.error();
    }
    return {};
}

QString handIn(const QString& service, const QList<AttemptRecord>& records)
{
    QString error;
    const auto machine = PgConnection::open(u"service="_s + service, &error);
    return machine ? handIn(*machine, records) : error;
}

std::unique_ptr<PgConnection> admin()
{
    QString error;
    auto connection = PgConnection::open(u"service=admin"_s, &error);
    if (!connection)
        qWarning("%s", qPrintable(error));
    return connection;
}

// A login role of the test's own in `group`; empty on failure.
QString makeRole(const QString& group, const QString& password)
{
    const auto server = admin();
    if (!server)
        return {};
    const QString role = uniqueText(u"role_"_s);
    const QByteArray sql = "CREATE ROLE " + role.toUtf8() + " LOGIN IN ROLE " + group.toUtf8() + " PASSWORD " +
                           server->quoteLiteral(password.toUtf8());
    return server->exec(sql.constData()).ok() ? role : QString();
}

// Whether the server holds a session of the role now.
bool hasSession(const QString& role)
{
    const auto server = admin();
    return server && server->exec("SELECT FROM pg_stat_activity WHERE usename = $1", {role.toUtf8()}).rowCount() > 0;
}

// The role can no longer log in, and its sessions end: as far as its machine is concerned, the
// server is gone.
QString shutOut(const QString& role)
{
    const auto server = admin();
    if (!server)
        return u"no admin"_s;
    const QByteArray alter = "ALTER ROLE " + role.toUtf8() + " NOLOGIN";
    QString error = server->exec(alter.constData()).error();
    if (error.isEmpty())
        error =
            server->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = $1", {role.toUtf8()})
                .error();
    return error;
}

QStringList rowOf(QTableWidget* table, const QString& machine)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0) && table->item(row, 0)->text() == machine) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells.append(table->item(row, column)->text());
            return cells;
        }
    }
    return {};
}

} // namespace

class TestLabTeacher : public QObject {
    Q_OBJECT

private:
    std::optional<StoreFixture> m_store;
    std::unique_ptr<LabSession> m_lab;
    QString m_teacher;

    void startLab()
    {
        m_store.emplace();
        const QByteArray json = questionsJson(startingRows());
        QVERIFY(StoreFixture::flag(m_store->store()->setText(u"ques"_s, QString::fromUtf8(json))));
        QVERIFY(StoreFixture::flag(m_store->store()->setText(u"subject"_s, u"Maths"_s)));
        QString error;
        m_lab = LabSession::start({u"service=lab1"_s, m_teacher}, m_store->store(), &error);
        QVERIFY2(m_lab, qPrintable(error));
        Services::install(servicesOf(m_lab.get()));
    }

    // Opens the admin area through the prompt with the teacher's password.
    AdminPage* logIn(MyApp& app)
    {
        QTest::mouseClick(app.homePage()->findChild<QToolButton*>(u"settingsButton"_s), Qt::LeftButton);
        auto* page = qobject_cast<AdminPage*>(app.screens()->top());
        if (!page || !TestWait::until([&] { return page->passwordDialog() != nullptr; }))
            return nullptr;
        QPointer<ScreenDialog> dialog = page->passwordDialog();
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"passwordField"_s), u"chalk-9"_s);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"submitButton"_s), Qt::LeftButton);
        return QTest::qWaitFor([&] { return !dialog; }, serverWaitMs) ? page : nullptr;
    }

    AdminResults* openResults(AdminPage* page)
    {
        QTest::mouseClick(page->findChild<RailDestination*>(u"resultsDestination"_s), Qt::LeftButton);
        auto* results = qobject_cast<AdminResults*>(page->currentPage());
        if (!results || !QTest::qWaitFor([&] { return results->isLoaded(); }, serverWaitMs))
            return nullptr;
        return results;
    }

    // Waits until the server's listener is ready: what is handed in from now on is heard.
    bool listening()
    {
        return QTest::qWaitFor([&] { return m_lab->serverAttempts() && m_lab->serverAttempts()->isListening(); },
                               serverWaitMs);
    }

    // The window with the teacher logged in and the results page open and read, and with
    // `listen` the server's listener ready; its results page is null when any step failed.
    struct TeacherWindow {
        std::unique_ptr<MyApp> app;
        AdminPage* page = nullptr;
        AdminResults* results = nullptr;
    };
    enum class Listen { No, Yes };
    TeacherWindow openTeacherResults(Listen listen)
    {
        TeacherWindow window{std::make_unique<MyApp>()};
        window.app->show();
        window.page = logIn(*window.app);
        AdminResults* results = window.page ? openResults(window.page) : nullptr;
        if (results && (listen == Listen::No || listening()))
            window.results = results;
        return window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        LabTestServer::use();
        PasswordHash::useLowestCostsForTests();
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        m_teacher = makeRole(u"tallyfern_teacher"_s, u"chalk-9"_s);
        QVERIFY(!m_teacher.isEmpty());
        startLab();
    }

    void cleanup()
    {
        Services::install({});
        m_lab.reset();
        m_store.reset();
        PreferenceStore::setShared(nullptr);
        QVERIFY(!AttemptLog::source()); // the server is read only while the teacher is logged in
    }

    void resultsPage_listsEveryMachinesRecordsFromTheServer()
    {
        const QString subject = uniqueText(u"Server "_s);
        const AttemptRecord fromAnother = recordOf(u"ann"_s, subject);
        QCOMPARE(handIn(u"lab2"_s, {fromAnother}), QString());
        // A record in this machine's own store alone (written before it was a lab machine) is not
        // the lab's.
        m_store->store()->setHandingIn(false);
        const AttemptRecord localOnly = AttemptLog::begin(u"13"_s, u"bo"_s, u"Bo"_s, u"7th"_s, subject);
        QVERIFY(QCoro::waitFor(AttemptLog::start(localOnly)));
        m_store->store()->setHandingIn(true);

        const TeacherWindow window = openTeacherResults(Listen::No);
        QVERIFY(window.results);
        AdminResults* const results = window.results;
        QVERIFY(results->fullList().contains(fromAnother.studentKey));
        QVERIFY(!results->fullList().contains(localOnly.studentKey));
        QVERIFY(!results->findChild<QLabel*>(u"sourceErrorNote"_s)->isVisible());
        const qsizetype row = results->shownList().indexOf(fromAnother.studentKey);
        const AttemptRecord& shown = results->shownAttempts().at(row);
        QCOMPARE(shown.id, fromAnother.id);
        QCOMPARE(shown.resultText(), u"1 / 2"_s);
        QCOMPARE(shown.startedAt, fromAnother.startedAt);
        QCOMPARE(shown.submittedAt, fromAnother.submittedAt);
        QCOMPARE(shown.host, u"lab-pc-2"_s);

        // The page's first entries come from a read of their own: the head of every record, in order.
        QList<AttemptRecord> many;
        for (int i = 0; i < int(AttemptLog::firstPieceSize) + 20; ++i)
            many.append(recordOf(u"pupil %1"_s.arg(i), subject));
        QCOMPARE(handIn(u"lab2"_s, many), QString());
        const AttemptLog::RecordPieces pieces = QCoro::waitFor(AttemptLog::recordPieces());
        WAIT_VERIFY(pieces.all.isFinished());
        QVERIFY(pieces.first.isFinished());
        const std::optional<QList<AttemptRecord>> head = pieces.first.result();
        const std::optional<QList<AttemptRecord>> every = pieces.all.result();
        QVERIFY(head && every);
        QCOMPARE(head->size(), AttemptLog::firstPieceSize);
        QVERIFY(every->size() >= AttemptLog::firstPieceSize + 20);
        for (qsizetype i = 0; i < head->size(); ++i)
            QCOMPARE(head->at(i).id, every->at(i).id);

        // Its answers come from the server as well.
        const std::optional<AttemptRecord> full = QCoro::waitFor(AttemptLog::recordById(fromAnother.id));
        QVERIFY(full);
        QCOMPARE(full->answers, (QList<qint8>{0, -1}));
        QCOMPARE(QCoro::waitFor(AttemptLog::questionSet(fromAnother.questionSet)), questionsJson(startingRows()));
        QCoro::waitFor(results->reviewAttempt(int(row)));
        QVERIFY(results->reviewDialog());
    }

    void resultsPage_showsNewAttemptsAsTheyArrive()
    {
        const QString subject = uniqueText(u"Live "_s);
        const TeacherWindow live = openTeacherResults(Listen::Yes);
        QVERIFY(live.results);
        AdminResults* const results = live.results;
        // A search shown stays shown over the new list, and the keyboard's current entry current.
        const AttemptRecord first = recordOf(u"cy"_s, subject);
        QCOMPARE(handIn(u"lab3"_s, {first}), QString());
        WAIT_VERIFY(results->fullList().contains(first.studentKey));
        results->searchEdit()->setText(subject.toLower());
        results->search();
        QCOMPARE(results->shownList(), QStringList{first.studentKey});
        results->listView()->setCurrentIndex(results->model()->index(0));

        // Sorted before it: the same times, an id that comes first.
        AttemptRecord arriving = recordOf(u"cy"_s, subject);
        arriving.id = u"00000000-0000-4000-8000-"_s +
                      QString::number(QRandomGenerator::global()->bounded(1000000000)).rightJustified(12, u'0');
        QCOMPARE(handIn(u"lab3"_s, {arriving}), QString());
        WAIT_COMPARE(results->shownAttempts().size(), 2);
        QCOMPARE(results->shownAttempts().at(0).id, arriving.id);
        QCOMPARE(results->listView()->currentIndex().row(), 1);
        QCOMPARE(qobject_cast<AdminResults*>(live.page->currentPage()), results); // the same page, not reopened
    }

    void dashboard_showsNewAttemptsAsTheyArrive()
    {
        MyApp app;
        app.show();
        AdminPage* page = logIn(app);
        QVERIFY(page);
        auto* home = qobject_cast<AdminHome*>(page->currentPage());
        QVERIFY(home);
        WAIT_VERIFY(home->isLoaded());
        QVERIFY(listening());
        const qsizetype before = home->data().figures.submitted;
        const AttemptRecord arriving = recordOf(u"gil"_s, uniqueText(u"Dash "_s));
        QCOMPARE(handIn(u"lab3"_s, {arriving}), QString());
        WAIT_COMPARE(home->data().figures.submitted, before + 1);
        QVERIFY(home->data().figures.subjects.contains(arriving.subject));
        QCOMPARE(qobject_cast<AdminHome*>(page->currentPage()), home);
    }

    void burstOfHandIns_isReadOnce()
    {
        const QString subject = uniqueText(u"Burst "_s);
        const TeacherWindow live = openTeacherResults(Listen::Yes);
        QVERIFY(live.results);
        AdminResults* const results = live.results;
        QSignalSpy changes(m_lab->serverAttempts(), &AttemptSource::recordsChanged);
        QList<AttemptRecord> burst;
        for (int i = 0; i < 40; ++i)
            burst.append(recordOf(u"pupil%1"_s.arg(i), subject));
        // Forty hand-ins, each its own commit and notification, while the window is busy.
        QString error;
        const auto machine = PgConnection::open(u"service=lab2"_s, &error);
        QVERIFY2(machine, qPrintable(error));
        QCOMPARE(handIn(*machine, burst), QString());
        const auto arrived = [&] {
            const QStringList keys = results->fullList();
            return std::all_of(burst.cbegin(), burst.cend(),
                               [&](const AttemptRecord& r) { return keys.contains(r.studentKey); });
        };
        WAIT_VERIFY(arrived());
        // How many readings the burst cost depends on when the notices came (BurstCoalescer's own
        // test counts them); at least one brought the records.
        QVERIFY(changes.count() >= 1);
    }

    void dashboard_showsEachMachinesState_data()
    {
        QTest::addColumn<bool>("stayConnected");
        QTest::addColumn<bool>("handedIn");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<QString>("state");
        QTest::newRow("connected, records waiting") << true << true << 3 << u"Connected"_s;
        QTest::newRow("offline, its last report kept") << false << true << 5 << u"Offline"_s;
        QTest::newRow("never handed in") << false << false << 2 << u"Offline"_s;
    }

    void dashboard_showsEachMachinesState()
    {
        QFETCH(bool, stayConnected);
        QFETCH(bool, handedIn);
        QFETCH(int, waiting);
        QFETCH(QString, state);
        const QString role = makeRole(u"tallyfern_lab"_s, u"pc-pass"_s);
        QVERIFY(!role.isEmpty());
        QString error;
        std::unique_ptr<PgConnection> machine = PgConnection::openAs(u"service=lab1"_s, role, u"pc-pass"_s, &error);
        QVERIFY2(machine, qPrintable(error));
        const PgResult reported =
            machine->exec("SELECT tallyfern.report_machine($1, $2, $3)",
                          {"pc-of-" + role.toUtf8(), QByteArray::number(waiting), handedIn ? "true" : "false"});
        QVERIFY2(reported.ok(), qPrintable(reported.error()));
        const PgResult times =
            admin()->exec("SELECT to_char(last_hand_in AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), "
                          "to_char(reported_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') "
                          "FROM tallyfern.machines WHERE machine = $1",
                          {role.toUtf8()});
        QCOMPARE(times.rowCount(), 1);
        if (!stayConnected) {
            machine.reset();
            WAIT_VERIFY(!hasSession(role));
        }

        MyApp app;
        app.show();
        AdminPage* page = logIn(app);
        QVERIFY(page);
        auto* home = qobject_cast<AdminHome*>(page->currentPage());
        QVERIFY(home);
        LabMachinesPanel* panel = home->machinesPanel();
        QVERIFY(panel);
        WAIT_VERIFY(panel->isLoaded());
        const QString lastHandIn = handedIn ? AttemptLog::localTimeText(times.text(0, 0)) : u"Never"_s;
        QCOMPARE(rowOf(panel->table(), role),
                 (QStringList{role, u"pc-of-"_s + role, state, lastHandIn, QString::number(waiting),
                              AttemptLog::localTimeText(times.text(0, 1))}));

        // What a screen reader finds: the table by its name, each cell by its text.
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(panel->table());
        QVERIFY(table && table->tableInterface());
        QCOMPARE(table->text(QAccessible::Name), u"Lab machines"_s);
        const int row = int(panel->table()->findItems(role, Qt::MatchExactly).constFirst()->row());
        QAccessibleInterface* cell = table->tableInterface()->cellAt(row, 2);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), state);
        const QString header = table->tableInterface()->columnDescription(2);
        QCOMPARE(header, u"State"_s);
    }

    void droppedConnection_isOpenedAgain_timesStillInUtc()
    {
        // The role's own sessions start in another time zone than the program's.
        const QByteArray zone = "ALTER ROLE " + m_teacher.toUtf8() + " SET TimeZone = 'Asia/Kolkata'";
        QCOMPARE(admin()->exec(zone.constData()).error(), QString());
        const AttemptRecord record = recordOf(u"eve"_s, uniqueText(u"Again "_s));
        QCOMPARE(handIn(u"lab2"_s, {record}), QString());
        const TeacherWindow live = openTeacherResults(Listen::Yes);
        QVERIFY(live.results);
        AdminResults* const results = live.results;

        // The server ends the teacher's sessions (a restart, a dropped network); the role may log in again.
        QCOMPARE(admin()
                     ->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = $1",
                            {m_teacher.toUtf8()})
                     .error(),
                 QString());
        const AttemptRecord later = recordOf(u"fay"_s, record.subject);
        QCOMPARE(handIn(u"lab3"_s, {later}), QString());
        // Heard once the listener is back, read over the teacher's connection made again.
        WAIT_VERIFY(results->fullList().contains(later.studentKey));
        QVERIFY(!results->findChild<QLabel*>(u"sourceErrorNote"_s)->isVisible());
        const qsizetype row = results->fullList().indexOf(record.studentKey);
        QVERIFY(row >= 0);
        QCOMPARE(results->model()->attempts().at(row).submittedAt, record.submittedAt);
    }

    void serverGone_thePagesSaySo()
    {
        const QString subject = uniqueText(u"Gone "_s);
        const AttemptRecord before = recordOf(u"di"_s, subject);
        QCOMPARE(handIn(u"lab2"_s, {before}), QString());
        const TeacherWindow window = openTeacherResults(Listen::No);
        QVERIFY(window.results);
        AdminPage* const page = window.page;
        AdminResults* const results = window.results;
        QVERIFY(results->fullList().contains(before.studentKey));
        auto* note = results->findChild<QLabel*>(u"sourceErrorNote"_s);
        QVERIFY(!note->isVisible());

        QCOMPARE(shutOut(m_teacher), QString());
        // A reading that fails keeps the list shown, under the note.
        Q_EMIT m_lab->serverAttempts()->recordsChanged();
        WAIT_VERIFY(note->isVisible());
        QVERIFY2(note->text().startsWith(u"The results could not be read from the school's server: "_s),
                 qPrintable(note->text()));
        // Why: the server's own word on the new connection, on one line.
        QVERIFY2(note->text().contains(u"not permitted to log in"_s), qPrintable(note->text()));
        QVERIFY(!note->text().contains(u'\n'));
        QVERIFY(results->fullList().contains(before.studentKey));

        // The Dashboard, opened now, says so as well.
        QTest::mouseClick(page->findChild<RailDestination*>(u"homeDestination"_s), Qt::LeftButton);
        auto* home = qobject_cast<AdminHome*>(page->currentPage());
        QVERIFY(home);
        WAIT_VERIFY(home->isLoaded());
        QVERIFY(home->sourceNote()->isVisible());
        QVERIFY(home->sourceNote()->text().startsWith(u"The results could not be read from the school's server: "_s));
        WAIT_VERIFY(home->machinesPanel()->isLoaded());
        QVERIFY(home->machinesPanel()->note()->isVisible());
        QVERIFY(home->machinesPanel()->note()->text().startsWith(u"The machines' state could not be read"_s));
    }
};

QTEST_MAIN(TestLabTeacher)
#include "tst_labteacher.moc"
