// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a lab machine, driven as a student would, with the test cluster
// (tests/lab/test-server.sh) as the school's server: no first-run dialog, the quiz's attempt
// handed in, and the home screen's notice while results wait.
#include "HomePage.h"
#include "MyApp.h"
#include "QuizPage.h"
#include "StoreFixture.h"
#include "lab/LabSession.h"
#include "lab/PgConnection.h"
#include "text/JsonRows.h"
#include "ui/ScreenStack.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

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

QuizPage* quizOf(MyApp& app)
{
    return qobject_cast<QuizPage*>(app.screens()->top());
}

} // namespace

class TestLabMachine : public QObject {
    Q_OBJECT

private:
    std::optional<StoreFixture> m_store;
    std::unique_ptr<LabSession> m_lab;

    void startLab(const QString& conninfo)
    {
        QString error;
        m_lab = LabSession::start({conninfo, u"teacher"_s}, m_store->filePath(), &error);
        QVERIFY2(m_lab, qPrintable(error));
        LabSession::setCurrent(m_lab.get());
    }

    // Answers question 1 with option A (right), leaves question 2 open, submits.
    void answerAndSubmit(QuizPage* quiz)
    {
        QTRY_VERIFY(quiz->questions().size() == 2);
        const QList<QRadioButton*> options = quiz->findChildren<QRadioButton*>();
        QVERIFY(!options.isEmpty());
        QTest::mouseClick(options.constFirst(), Qt::LeftButton);
        auto* main = quiz->findChild<QPushButton*>(u"mainButton"_s);
        QTest::mouseClick(main, Qt::LeftButton); // Save & Next
        QTest::mouseClick(main, Qt::LeftButton); // Submit
        QTRY_VERIFY(quiz->resultDialog());
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_store.emplace();
        const QuestionRows rows{{u"One?"_s, u"A1"_s, u"B1"_s, u"C1"_s, u"D1"_s, u"A1"_s},
                                {u"Two?"_s, u"A2"_s, u"B2"_s, u"C2"_s, u"D2"_s, u"B2"_s}};
        QVERIFY(StoreFixture::flag(
            m_store->store()->setText(u"ques"_s, QString::fromUtf8(JsonRows::encodeRowsUtf8(rows)))));
        QVERIFY(StoreFixture::flag(m_store->store()->setText(u"subject"_s, u"Maths"_s)));
    }

    void cleanup()
    {
        LabSession::setCurrent(nullptr);
        m_lab.reset();
        m_store.reset();
        PreferenceStore::setShared(nullptr);
    }

    void quizAttempt_isHandedInWithoutAFirstRunDialog()
    {
        startLab(u"service=lab1"_s);
        MyApp app;
        app.show();
        const QString roll = QString::number(QRandomGenerator::global()->bounded(1000000));
        startQuiz(app, u"Dana"_s, roll);
        QTRY_VERIFY(quizOf(app));
        const QString key = quizOf(app)->studentKey();
        answerAndSubmit(quizOf(app));

        QTRY_COMPARE_WITH_TIMEOUT(serverRecord(key), u"1 [0, null] t"_s, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(m_lab->waiting(), 0, 60000);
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
        QTRY_VERIFY(quizOf(app));
        answerAndSubmit(quizOf(app));
        QCOMPARE(m_lab->waiting(), 1); // its started and submitted versions are one record
        app.screens()->pop();
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->text(), u"1 result waits to be sent to the school's server"_s);
    }
};

QTEST_MAIN(TestLabMachine)
#include "tst_labmachine.moc"
