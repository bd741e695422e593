// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a lab machine, driven as a student would, with the test cluster
// (tests/lab/test-server.sh) as the school's server: no first-run dialog, the quiz's attempt
// handed in, the home screen's notice while results wait, and the lab's one question set.
#include "LabTestServer.h"
#include "ScriptedChooser.h"
#include "StoreFixture.h"
#include "Wait.h"
#include "access/PasswordHash.h"
#include "app/LabServices.h"
#include "attempts/AttemptLog.h"
#include "lab/LabQuestionSet.h"
#include "lab/PgConnection.h"
#include "lab/TeacherLogin.h"
#include "rows_reference.h"
#include "screens/AdminPage.h"
#include "screens/AdminQuestions.h"
#include "screens/HomePage.h"
#include "screens/ImportDialog.h"
#include "screens/MyApp.h"
#include "screens/QuizPage.h"
#include "text/JsonRows.h"
#include "ui/FormField.h"
#include "ui/NavigationRail.h"
#include "ui/ScreenDialog.h"
#include "ui/ScreenStack.h"
#include "ui/Snackbar.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// "<score> <answers> <submitted>" of the server's record under the student key, or "missing".
QString serverRecord(const QString& studentKey)
{
    QString error;
    const auto teacher = PgConnection::open(u"service=teacher"_s, &error);
    if (!teacher)
        return error;
    const PgResult row = teacher->exec("SELECT score, answers, submitted_at IS NOT NULL, host FROM tallyfern.attempts "
                                       "WHERE student_key = $1",
                                       {studentKey.toUtf8()});
    if (!row.ok() || row.rowCount() == 0)
        return row.ok() ? u"missing"_s : row.error();
    return u"%1 %2 %3"_s.arg(row.text(0, 0), row.text(0, 1), row.text(0, 2));
}

// The server's question set, times and account of the record under the key, as the record here
// holds them.
QString serverSetAndTimes(const QString& studentKey)
{
    QString error;
    const auto teacher = PgConnection::open(u"service=teacher"_s, &error);
    if (!teacher)
        return error;
    const PgResult row = teacher->exec("SELECT question_set, account, "
                                       "to_char(started_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), "
                                       "to_char(submitted_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') "
                                       "FROM tallyfern.attempts WHERE student_key = $1",
                                       {studentKey.toUtf8()});
    if (!row.ok() || row.rowCount() == 0)
        return row.ok() ? u"missing"_s : row.error();
    return u"%1 %2 %3 %4"_s.arg(row.text(0, 0), row.text(0, 2), row.text(0, 3), row.text(0, 1));
}

// Types the student's details and presses Submit; the quiz then opens.
void startQuiz(MyApp& app, const QString& name, const QString& roll)
{
    HomePage* page = app.homePage();
    QTest::keyClicks(page->findChild<QLineEdit*>(u"nameField"_s), name);
    QTest::keyClicks(page->findChild<QLineEdit*>(u"rollNumberField"_s), roll);
    auto* classBox = page->findChild<QComboBox*>(u"classBox"_s);
    classBox->setCurrentIndex(0);
    QTest::mouseClick(page->findChild<QPushButton*>(u"submitButton"_s), Qt::LeftButton);
}

// A teacher's login role of the test's own, so that changing its password touches no other test.
QString makeTeacher(const QString& password)
{
    QString error;
    const auto admin = PgConnection::open(u"service=admin"_s, &error);
    if (!admin)
        return {};
    const QString role = u"teacher_%1"_s.arg(QRandomGenerator::global()->generate());
    const QByteArray sql = "CREATE ROLE " + role.toUtf8() + " LOGIN IN ROLE tallyfern_teacher PASSWORD " +
                           admin->quoteLiteral(password.toUtf8());
    return admin->exec(sql.constData()).ok() ? role : QString();
}

// What the server keeps of the role's password: its form's name alone.
QString passwordFormOf(const QString& role)
{
    QString error;
    const auto admin = PgConnection::open(u"service=admin"_s, &error);
    return admin
               ? admin
                     ->exec("SELECT split_part(rolpassword, '$', 1) FROM pg_authid WHERE rolname = $1", {role.toUtf8()})
                     .text(0, 0)
               : error;
}

QuizPage* quizOf(MyApp& app)
{
    return qobject_cast<QuizPage*>(app.screens()->top());
}

// The rows every test's machine and the server start from.
QuestionRows startingRows()
{
    return {{u"One?"_s, u"A1"_s, u"B1"_s, u"C1"_s, u"D1"_s, u"A1"_s},
            {u"Two?"_s, u"A2"_s, u"B2"_s, u"C2"_s, u"D2"_s, u"B2"_s}};
}

// Makes `questions` and `subject` the lab's current set, as an import by the teacher does; the
// error, or empty.
QString importOnServer(const QByteArray& questions, const QString& subject)
{
    QString error;
    const auto teacher = PgConnection::open(u"service=teacher"_s, &error);
    if (!teacher)
        return error;
    return teacher->exec("SELECT tallyfern.import_question_set($1, $2)", {questions, subject.toUtf8()}).error();
}

// The newest set on the server: "<subject>\n<questions>".
QString serverCurrentSet()
{
    QString error;
    const auto admin = PgConnection::open(u"service=admin"_s, &error);
    if (!admin)
        return error;
    const PgResult set = admin->exec("SELECT subject, questions FROM tallyfern.question_sets ORDER BY id DESC LIMIT 1");
    return set.ok() && set.rowCount() == 1 ? set.text(0, 0) + u'\n' + set.text(0, 1) : set.error();
}

// The statement a login role's connection ran last (what it waits in when idle), or empty.
QString lastQueryOf(const QString& role)
{
    QString error;
    const auto admin = PgConnection::open(u"service=admin"_s, &error);
    if (!admin)
        return error;
    const PgResult last = admin->exec("SELECT query FROM pg_stat_activity WHERE usename = $1 AND state = 'idle' "
                                      "ORDER BY backend_start DESC LIMIT 1",
                                      {role.toUtf8()});
    return last.ok() && last.rowCount() == 1 ? last.text(0, 0) : QString();
}

QStringList questionTexts(QuizPage* quiz)
{
    QStringList texts;
    for (const Questions& question : quiz->questions())
        texts.append(question.ques.value_or(QString()));
    return texts;
}

QString uniqueSubject()
{
    return u"Lab %1"_s.arg(QRandomGenerator::global()->generate());
}

} // namespace

class TestLabMachine : public QObject {
    Q_OBJECT

private:
    std::optional<StoreFixture> m_store;
    std::unique_ptr<LabSession> m_lab;

    void startLab(const QString& conninfo, const QString& teacher = u"teacher"_s)
    {
        QString error;
        m_lab = LabSession::start({conninfo, teacher}, m_store->store(), &error);
        QVERIFY2(m_lab, qPrintable(error));
        Services::install(servicesOf(m_lab.get()));
    }

    // Answers question 1 with option A (right), leaves question 2 open, submits.
    void answerAndSubmit(QuizPage* quiz)
    {
        WAIT_VERIFY(quiz->questions().size() == 2);
        const QList<QRadioButton*> options = quiz->findChildren<QRadioButton*>();
        QVERIFY(!options.isEmpty());
        QTest::mouseClick(options.constFirst(), Qt::LeftButton);
        auto* main = quiz->findChild<QPushButton*>(u"mainButton"_s);
        QTest::mouseClick(main, Qt::LeftButton); // Save & Next
        QTest::mouseClick(main, Qt::LeftButton); // Submit
        WAIT_VERIFY(quiz->resultDialog());
    }

    // A machine whose store holds the starting set, as the server does: its fetch changes nothing.
    void startMachine()
    {
        m_store.emplace();
        const QByteArray json = questionsJson(startingRows());
        QVERIFY(StoreFixture::flag(m_store->store()->setText(u"ques"_s, QString::fromUtf8(json))));
        QVERIFY(StoreFixture::flag(m_store->store()->setText(u"subject"_s, u"Maths"_s)));
    }

    // Opens the admin area through the prompt with the teacher's password.
    AdminPage* logInAsTeacher(MyApp& app, const QString& password)
    {
        QTest::mouseClick(app.homePage()->findChild<QToolButton*>(u"settingsButton"_s), Qt::LeftButton);
        auto* admin = qobject_cast<AdminPage*>(app.screens()->top());
        if (!admin || !TestWait::until([&] { return admin->passwordDialog() != nullptr; }))
            return nullptr;
        QPointer<ScreenDialog> dialog = admin->passwordDialog();
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"passwordField"_s), password);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"submitButton"_s), Qt::LeftButton);
        return TestWait::until([&] { return !dialog; }) ? admin : nullptr;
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
        QCOMPARE(importOnServer(questionsJson(startingRows()), u"Maths"_s), QString());
        startMachine();
    }

    void cleanup()
    {
        Services::install({});
        m_lab.reset();
        m_store.reset();
        PreferenceStore::setShared(nullptr);
    }

    void quizAttempt_isHandedInWithoutAFirstRunDialog()
    {
        // The hand-in carries the account the record here does, whatever the session's USER says.
        const QByteArray user = qgetenv("USER");
        qunsetenv("USER");
        const auto restoreUser = qScopeGuard([user] { qputenv("USER", user); });
        startLab(u"service=lab1"_s);
        MyApp app;
        app.show();
        const QString roll = QString::number(QRandomGenerator::global()->bounded(1000000));
        startQuiz(app, u"Dana"_s, roll);
        WAIT_VERIFY(quizOf(app));
        const QString key = quizOf(app)->studentKey();
        answerAndSubmit(quizOf(app));

        WAIT_COMPARE(serverRecord(key), u"1 [0, null] t"_s);
        WAIT_COMPARE(m_lab->waiting(), 0);
        // The server's record is the one here: taken on the same set, at the same times.
        const std::optional<QList<AttemptRecord>> local = QCoro::waitFor(AttemptLog::records());
        QVERIFY(local && local->size() == 1);
        QVERIFY(!local->constFirst().questionSet.isEmpty());
        QCOMPARE(serverSetAndTimes(key),
                 u"%1 %2 %3 %4"_s.arg(local->constFirst().questionSet, local->constFirst().startedAt,
                                      local->constFirst().submittedAt, local->constFirst().account));
        QVERIFY(!local->constFirst().account.isEmpty());
        QVERIFY(!app.homePage()->findChild<QLabel*>(u"waitingNotice"_s)->isVisible());
        // No admin password was asked for or stored: the teacher logs in with the server's.
        QVERIFY(!app.homePage()->passwordDialog());
        QVERIFY(!m_store->store()->text(u"admin"_s).has_value());
    }

    void unreachableServer_showsTheWaitingNotice()
    {
        QTemporaryDir nowhere;
        startLab(u"host=%1 port=1 dbname=tallyfern"_s.arg(nowhere.path()));
        MyApp app;
        app.show();
        auto* notice = app.homePage()->findChild<QLabel*>(u"waitingNotice"_s);
        QVERIFY(!notice->isVisible());
        startQuiz(app, u"Eli"_s, u"77"_s);
        WAIT_VERIFY(quizOf(app));
        answerAndSubmit(quizOf(app));
        // Its started and submitted versions are one record.
        WAIT_VERIFY(QCoro::waitFor(AttemptLog::records())->value(0).isSubmitted());
        WAIT_COMPARE(m_lab->waiting(), 1);
        app.screens()->pop();
        WAIT_VERIFY(notice->isVisible());
        QCOMPARE(notice->text(), u"1 result waits to be sent to the school's server"_s);
        // What a screen reader finds there (tst_accessibility hears it said).
        QAccessibleInterface* line = QAccessible::queryAccessibleInterface(notice);
        QVERIFY(line);
        QCOMPARE(line->role(), QAccessible::StaticText);
        QCOMPARE(line->text(QAccessible::Name), notice->text());
        QVERIFY(!line->state().invisible);
    }

    // A teacher's import announced while a fetch runs is fetched after it: the fetch under way
    // read the server before the import (its query waited for the table the import locked).
    void importAnnouncedDuringAFetch_isFetchedAfterIt()
    {
        LabQuestionSet set(u"service=lab1"_s); // no sender: the test alone announces the import
        set.setCheckInterval(std::chrono::hours(1));
        QString error;
        const auto importer = PgConnection::open(u"service=admin"_s, &error);
        const auto watcher = PgConnection::open(u"service=admin"_s, &error);
        QVERIFY2(importer && watcher, qPrintable(error));
        QVERIFY(importer->exec("BEGIN").ok());
        QVERIFY(importer->exec("LOCK TABLE tallyfern.question_sets IN ACCESS EXCLUSIVE MODE").ok());
        set.refresh();
        WAIT_VERIFY(watcher
                        ->exec("SELECT count(*) FROM pg_stat_activity WHERE usename = 'lab1' AND "
                               "wait_event_type = 'Lock'")
                        .text(0, 0) != u"0"_s);
        const QString subject = uniqueSubject();
        const QByteArray json = questionsJson({{u"New?"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"a"_s}});
        QVERIFY(importer->exec("SELECT tallyfern.import_question_set($1, $2)", {json, subject.toUtf8()}).ok());
        set.refresh(); // the import's notification, delivered while the fetch waits
        QVERIFY(importer->exec("COMMIT").ok());
        WAIT_COMPARE(m_store->store()->text(u"subject"_s), std::optional<QString>(subject));
        QCOMPARE(m_store->store()->textUtf8(u"ques"_s), std::optional<QByteArray>(json));
    }

    // The page closes while this machine stores an import the server has taken: the set stays
    // here, and the teacher is told it was imported, not that it was not saved.
    void importTakenByTheServer_staysWhenThePageCloses()
    {
        const QString teacher = makeTeacher(u"chalk-8"_s);
        QVERIFY(!teacher.isEmpty());
        startLab(u"service=lab1"_s, teacher);
        MyApp app;
        ScriptedChooser::installOn(&app)->answer = [](ScriptedChooser::Kind, const FileChooser::Request&) {
            return QFINDTESTDATA("../data/import-three.csv");
        };
        app.show();
        AdminPage* admin = logInAsTeacher(app, u"chalk-8"_s);
        QVERIFY(admin);
        QTest::mouseClick(admin->findChild<RailDestination*>(u"questionsDestination"_s), Qt::LeftButton);
        QPointer<AdminQuestions> page = admin->findChild<AdminQuestions*>();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<QPushButton*>(u"importButton"_s), Qt::LeftButton);
        QPointer<ImportDialog> dialog = admin->findChild<ImportDialog*>(u"importDialog"_s);
        QVERIFY(dialog);
        const QString subject = uniqueSubject();
        QTest::keyClicks(dialog->subjectField()->lineEdit(), subject);

        // The store's writer is held, so this machine's writes wait until the page has closed.
        auto held = std::make_shared<QSemaphore>();
        m_store->store()->onWriterConnection([held](SqliteConnection*) { held->acquire(); });
        const auto release = qScopeGuard([held] { held->release(); });
        QTest::mouseClick(dialog->uploadButton(), Qt::LeftButton);
        WAIT_VERIFY(serverCurrentSet().startsWith(subject + u'\n'));
        QTest::mouseClick(admin->findChild<RailDestination*>(u"resultsDestination"_s), Qt::LeftButton);
        QVERIFY(!page || !page->isVisible());
        held->release();

        WAIT_VERIFY(Snackbar::current(&app) && Snackbar::current(&app)->text().startsWith(u"Imported"_s));
        QCOMPARE(m_store->store()->text(u"subject"_s), std::optional<QString>(subject));
        QCOMPARE(serverCurrentSet(),
                 subject + u'\n' + QString::fromUtf8(m_store->store()->textUtf8(u"ques"_s).value()));
    }

    void teacherImport_reachesTheServerAndAnotherMachinesNextQuiz()
    {
        const QString teacher = makeTeacher(u"chalk-7"_s);
        QVERIFY(!teacher.isEmpty());
        const QString subject = uniqueSubject();
        QByteArray imported;
        {
            startLab(u"service=lab1"_s, teacher);
            MyApp app;
            ScriptedChooser::installOn(&app)->answer = [](ScriptedChooser::Kind, const FileChooser::Request&) {
                return QFINDTESTDATA("../data/import-three.csv");
            };
            app.show();
            AdminPage* admin = logInAsTeacher(app, u"chalk-7"_s);
            QVERIFY(admin);
            QTest::mouseClick(admin->findChild<RailDestination*>(u"questionsDestination"_s), Qt::LeftButton);
            auto* page = admin->findChild<AdminQuestions*>();
            QVERIFY(page);
            QTest::mouseClick(page->findChild<QPushButton*>(u"importButton"_s), Qt::LeftButton);
            QPointer<ImportDialog> dialog = admin->findChild<ImportDialog*>(u"importDialog"_s);
            QVERIFY(dialog);
            QTest::keyClicks(dialog->subjectField()->lineEdit(), subject);
            QTest::mouseClick(dialog->uploadButton(), Qt::LeftButton);
            WAIT_VERIFY(!dialog);

            // The server holds what this machine stored.
            imported = m_store->store()->textUtf8(u"ques"_s).value_or(QByteArray());
            QCOMPARE(JsonRows::decodeRows(imported).value_or(QuestionRows()).size(), 3);
            QCOMPARE(m_store->store()->text(u"subject"_s), subject);
            QCOMPARE(serverCurrentSet(), subject + u'\n' + QString::fromUtf8(imported));
        }
        Services::install({});
        m_lab.reset();

        // Another machine, still holding the starting set: its next quiz is the imported set.
        startMachine();
        startLab(u"service=lab2"_s);
        WAIT_COMPARE(m_store->store()->text(u"subject"_s), subject);
        QCOMPARE(m_store->store()->textUtf8(u"ques"_s), imported);
        MyApp app;
        app.show();
        startQuiz(app, u"Fay"_s, u"5"_s);
        WAIT_VERIFY(quizOf(app));
        WAIT_COMPARE(questionTexts(quizOf(app)),
                     (QStringList{u"What is 2 + 2?"_s, u"Which city, of these, is a capital?"_s, u"  Spaces kept "_s}));
        QVERIFY(quizOf(app)->studentKey().contains(subject));
    }

    void teacherImport_reachesAListeningMachineBeforeItsNextCheck()
    {
        startLab(u"service=lab4"_s);
        // No check of its own comes within the wait: only the server's notice can bring the set.
        m_lab->questionSet()->setCheckInterval(std::chrono::hours(24));
        WAIT_COMPARE(lastQueryOf(u"lab4"_s), u"LISTEN tallyfern_question_set"_s);
        const QuestionRows rows{{u"Four?"_s, u"A4"_s, u"B4"_s, u"C4"_s, u"D4"_s, u"D4"_s}};
        const QString subject = uniqueSubject();
        QCOMPARE(importOnServer(questionsJson(rows), subject), QString());
        WAIT_COMPARE(m_store->store()->text(u"subject"_s), subject);
        QCOMPARE(m_store->store()->textUtf8(u"ques"_s), questionsJson(rows));
    }

    void unreachableServer_startsOnTheLastFetchedSet()
    {
        const QuestionRows rows{{u"Three?"_s, u"A3"_s, u"B3"_s, u"C3"_s, u"D3"_s, u"C3"_s}};
        const QString subject = uniqueSubject();
        QCOMPARE(importOnServer(questionsJson(rows), subject), QString());
        startLab(u"service=lab3"_s);
        WAIT_COMPARE(m_store->store()->text(u"subject"_s), subject);
        Services::install({});
        m_lab.reset();

        // The next run cannot reach the server: its fetch fails and keeps the copy.
        m_store->reopen();
        QTemporaryDir nowhere;
        startLab(u"host=%1 port=1 dbname=tallyfern"_s.arg(nowhere.path()));
        QSignalSpy fetched(m_lab->questionSet(), &LabQuestionSet::refreshed);
        MyApp app;
        app.show();
        QVERIFY(TestWait::forSignals(fetched));
        QCOMPARE(fetched.constFirst().constFirst().toBool(), false);
        QCOMPARE(m_store->store()->text(u"subject"_s), subject);
        startQuiz(app, u"Gus"_s, u"6"_s);
        WAIT_VERIFY(quizOf(app));
        WAIT_COMPARE(questionTexts(quizOf(app)), QStringList{u"Three?"_s});
    }

    void adminPrompt_asksTheServer_data()
    {
        QTest::addColumn<bool>("serverAnswers");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: the prompt closes and the admin area opens
        QTest::newRow("the teacher's password") << true << u"chalk-42"_s << QString();
        QTest::newRow("a wrong password") << true << u"chalk-43"_s << u"Incorrect Password"_s;
        QTest::newRow("an empty password") << true << QString() << u"Incorrect Password"_s;
        QTest::newRow("no server") << false << u"chalk-42"_s << u"The school's server does not answer"_s;
    }

    void adminPrompt_asksTheServer()
    {
        QFETCH(bool, serverAnswers);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const QString teacher = makeTeacher(u"chalk-42"_s);
        QVERIFY(!teacher.isEmpty());
        QTemporaryDir nowhere;
        startLab(serverAnswers ? u"service=lab1"_s : u"host=%1 port=1 dbname=tallyfern"_s.arg(nowhere.path()), teacher);
        MyApp app;
        app.show();
        QTest::mouseClick(app.homePage()->findChild<QToolButton*>(u"settingsButton"_s), Qt::LeftButton);
        auto* admin = qobject_cast<AdminPage*>(app.screens()->top());
        QVERIFY(admin);
        WAIT_VERIFY(admin->passwordDialog());
        QPointer<ScreenDialog> dialog = admin->passwordDialog();
        QTest::keyClicks(dialog->findChild<QLineEdit*>(u"passwordField"_s), typed);
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"submitButton"_s), Qt::LeftButton);
        if (message.isEmpty()) {
            WAIT_VERIFY(!dialog);
        } else {
            WAIT_COMPARE(dialog->findChild<QLabel*>(u"passwordFieldMessage"_s)->text(), message);
            QVERIFY(dialog);
        }
        QVERIFY(!m_store->store()->text(u"admin"_s).has_value()); // nothing of the password kept here
    }

    void changePassword_changesTheRolesPasswordOnTheServer()
    {
        const QString teacher = makeTeacher(u"old-chalk"_s);
        QVERIFY(!teacher.isEmpty());
        const LabSetting setting{u"service=lab1"_s, teacher};
        using TeacherLogin::Result;
        QCOMPARE(QCoro::waitFor(TeacherLogin::changePassword(setting, u"not-it"_s, u"new-chalk"_s)).result,
                 Result::WrongPassword);
        QCOMPARE(QCoro::waitFor(TeacherLogin::check(setting, u"old-chalk"_s)).result, Result::Accepted);

        QCOMPARE(QCoro::waitFor(TeacherLogin::changePassword(setting, u"old-chalk"_s, u"new-chalk"_s)).result,
                 Result::Accepted);
        QCOMPARE(QCoro::waitFor(TeacherLogin::check(setting, u"old-chalk"_s)).result, Result::WrongPassword);
        QCOMPARE(QCoro::waitFor(TeacherLogin::check(setting, u"new-chalk"_s)).result, Result::Accepted);
        QCOMPARE(passwordFormOf(teacher), u"SCRAM-SHA-256"_s);
    }
};

QTEST_MAIN(TestLabMachine)
#include "tst_labmachine.moc"
