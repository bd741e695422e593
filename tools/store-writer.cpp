// SPDX-License-Identifier: GPL-3.0-or-later
// store-writer [--server CONNINFO] STORE_FILE: writes through the program's own routines, in an
// endless loop, and reports each write's flag on standard output. The crash and full-disk tests kill it at random
// moments and check the file against what it reported.
//
// Each round starts an attempt as the home screen does (AttemptLog::start: "Not Submited" under a
// new student key and the record as started, one transaction) and submits it as the quiz does
// (AttemptLog::submit: the record as submitted, the score text under the key and the key appended
// to the attempt list, one transaction); every 50th round also stores a question set as the
// import does (QuestionSetStore::store: "ques", then "subject").
// One line per write, printed with one unbuffered write(2) after the write's flag is known:
//   OK attempt <id> started | FAIL attempt <id> started <reason>       the record, at the start
//   OK <key> | FAIL <key> <reason>            the score text
//   OK studentList <length> | FAIL studentList <reason>   (no line when the score failed)
//   OK attempt <id> submitted <score> | FAIL attempt <id> submitted <reason>
// (the submit's three lines carry the flag of its one commit, each as its own write would)
//   OK ques | FAIL ques <reason>, then OK subject | FAIL subject <reason>
//
// With --server it is a lab machine instead, its session started as the program starts it
// (LabSession: records an earlier version left waiting move into the outbox, and every record
// written is marked there in its own transaction): each round starts and submits an attempt
// through AttemptLog as above and prints OK <id> once the submit is committed (FAIL <id> <reason>
// otherwise); the sender hands the records to the server in the background. After
// STORE_WRITER_ROUNDS rounds (0: none, only what waits) it waits until every record is on the
// server, then exits 0. STORE_WRITER_PAUSE_MS spreads the rounds out. Whenever the server stops or
// starts answering it says so on standard error, and so it does whenever the number of records
// waiting in the outbox changes ("store-writer: <n> waiting"), as the sender counts them.
// STORE_WRITER_START_AFTER names a file: the rounds start once it exists (a test makes it when it
// has cut the server off), and the tool fails if it has not come within ten minutes.
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "lab/HandInSender.h"
#include "lab/LabQuestionSet.h"
#include "lab/LabSession.h"
#include "questions/QuestionSetStore.h"
#include "store/PreferenceStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define write _write
#else
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

void report(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (::write(1, bytes.constData(), static_cast<unsigned>(bytes.size())) != bytes.size())
        std::exit(3);
}

QString failure(const QString& what)
{
    QString reason = PreferenceStore::shared()->lastError().simplified();
    return u"FAIL "_s + what + u' ' + (reason.isEmpty() ? u"unknown"_s : reason);
}

QuestionRows questionSet(long round)
{
    QuestionRows rows;
    for (int i = 0; i < 20; ++i) {
        rows.append({u"Question %1 of set %2, \"quoted\", with a comma"_s.arg(i).arg(round), u"a"_s, u"b"_s, u"c"_s,
                     u"d"_s, u"a"_s});
    }
    return rows;
}

long roundsToRun()
{
    return qEnvironmentVariableIsSet("STORE_WRITER_ROUNDS") ? qEnvironmentVariableIntValue("STORE_WRITER_ROUNDS") : -1;
}

// Waits for the file STORE_WRITER_START_AFTER names, if it names one; false when it did not come.
bool waitForStartFile()
{
    const QString file = qEnvironmentVariable("STORE_WRITER_START_AFTER");
    if (file.isEmpty())
        return true;
    const QDeadlineTimer deadline(std::chrono::minutes(10));
    while (!QFileInfo::exists(file)) {
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "store-writer: %s did not come within ten minutes\n", qPrintable(file));
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

// One round of the lab machine: the start and the submit, as the quiz makes them.
QString handInRound(const QString& run, long round)
{
    const AttemptRecord attempt = AttemptLog::begin(u"r%1n%2"_s.arg(run).arg(round), u"student %1"_s.arg(round),
                                                    u"Student %1"_s.arg(round), u"7th"_s, u"science"_s);
    if (!QCoro::waitFor(AttemptLog::start(attempt)))
        return failure(attempt.id);
    const int score = int(round % 11);
    QList<qint8> answers(10, -1);
    for (int i = 0; i < score; ++i)
        answers[i] = qint8(i % 4);
    return QCoro::waitFor(AttemptLog::submit(attempt, answers, score)).record ? u"OK "_s + attempt.id
                                                                              : failure(attempt.id);
}

int handInRounds(const QString& conninfo, const QString& storePath)
{
    QString error;
    auto store = PreferenceStore::open(storePath, &error);
    if (!store) {
        std::fprintf(stderr, "store-writer: %s: %s\n", qPrintable(storePath), qPrintable(error));
        return 1;
    }
    PreferenceStore::setShared(store.get());
    LabSetting setting;
    setting.connection = conninfo;
    const std::unique_ptr<LabSession> lab = LabSession::start(setting, store.get(), &error);
    if (!lab) {
        std::fprintf(stderr, "store-writer: %s\n", qPrintable(error));
        return 1;
    }
    // On standard error, so that a test can tell when the link broke and came back.
    QObject::connect(
        lab->sender(), &HandInSender::reachableChanged, lab->sender(),
        [](bool reachable, const QString& reason) {
            std::fprintf(stderr, "store-writer: %s\n",
                         reachable ? "the server answers" : qPrintable(u"the server does not answer: "_s + reason));
        },
        Qt::DirectConnection);
    QObject::connect(
        lab->sender(), &HandInSender::waitingChanged, lab->sender(),
        [](int count) { std::fprintf(stderr, "store-writer: %d waiting\n", count); }, Qt::DirectConnection);
    if (!waitForStartFile())
        return 1;
    const QString run = QString::number(QCoreApplication::applicationPid());
    const long rounds = roundsToRun();
    const int pauseMs = qEnvironmentVariableIntValue("STORE_WRITER_PAUSE_MS");
    for (long round = 1; rounds < 0 || round <= rounds; ++round) {
        report(handInRound(run, round));
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
    }
    lab->sender()->waitUntilEmpty();
    // The session's fetch of the lab's question set ends before the tool does, its connection closed.
    while (lab->questionSet()->isFetching()) {
        QEventLoop fetched;
        QObject::connect(lab->questionSet(), &LabQuestionSet::refreshed, &fetched, &QEventLoop::quit);
        fetched.exec();
    }
    // The fetch's worker thread ends too: what libpq's TLS library keeps per thread is freed with it.
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--server") == 0)
        return handInRounds(QString::fromLocal8Bit(argv[2]), QCoreApplication::arguments().at(3));
    if (argc != 2) {
        std::fprintf(stderr, "usage: store-writer [--server CONNINFO] STORE_FILE\n");
        return 2;
    }
    QString error;
    auto store = PreferenceStore::open(QCoreApplication::arguments().at(1), &error); // argv is ANSI on Windows
    if (!store) {
        std::fprintf(stderr, "store-writer: %s: %s\n", argv[1], qPrintable(error));
        return 1;
    }
    PreferenceStore::setShared(store.get());

    const QString run = QString::number(QCoreApplication::applicationPid());
    const long rounds = roundsToRun();
    for (long round = 1; rounds < 0 || round <= rounds; ++round) {
        const AttemptRecord attempt = AttemptLog::begin(u"r%1n%2"_s.arg(run).arg(round), u"student %1"_s.arg(round),
                                                        u"Student %1"_s.arg(round), u"7th"_s, u"science"_s);
        const QString started = u"attempt "_s + attempt.id + u" started"_s;
        report(QCoro::waitFor(AttemptLog::start(attempt)) ? u"OK "_s + started : failure(started));
        const int score = int(round % 11);
        QList<qint8> answers(10, -1);
        for (int i = 0; i < score; ++i)
            answers[i] = qint8(i % 4);
        const AttemptLog::Recorded recorded = QCoro::waitFor(AttemptLog::submit(attempt, answers, score));
        const QString& key = attempt.studentKey;
        report(recorded.score ? u"OK "_s + key : failure(key));
        if (recorded.score) {
            const qsizetype length = QCoro::waitFor(getStudentlList()).size();
            report(recorded.list ? u"OK studentList %1"_s.arg(length) : failure(u"studentList"_s));
        }
        const QString submitted = u"attempt "_s + attempt.id + u" submitted"_s;
        report(recorded.record ? u"OK "_s + submitted + u' ' + QString::number(score) : failure(submitted));

        if (round % 50 == 0) {
            const QuestionSetStore::Written written = QCoro::waitFor(QuestionSetStore::store(
                PackedRows::fromRows(questionSet(round)), [round] { return u" Set %1 "_s.arg(round); }));
            report(written.questions ? u"OK ques"_s : failure(u"ques"_s));
            report(written.subject ? u"OK subject"_s : failure(u"subject"_s));
        }
    }
    return 0;
}
