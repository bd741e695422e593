// SPDX-License-Identifier: GPL-3.0-or-later
// The results page at scale: 100,000 attempt records of 50 answers each beside 1,000.
//
// Each store is seeded in one transaction with plain INSERTs of the rows the program writes (the
// record of each submitted test, its question set once, the text under its key and the attempt
// list), then the results page is opened offscreen on it. Reported, each beside its peer:
//   - from making the page until its first entries are drawn (median of 5);
//   - the read of the records alone, on the store's writer thread;
//   - a search over every attempt: the first, then later ones (median of 5);
//   - the memory the page holds for the records (malloc's count, one arena, and the resident
//     size), beside the records' bytes in the file (the table's pages, from dbstat);
//   - the longest the window's thread went unserved while the page opened, and while it closed
//     (a 1 ms timer's largest gap; worst and median of 5).

#include "AdminBench.h"
#include "BenchUtil.h"
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "models/ResultListModel.h"
#include "screens/AdminResult.h"
#include "store/AttemptTable.h"
#include "store/PreferenceStore.h"
#include "store/SqliteConnection.h"
#include "store/StoreFile.h"
#include "text/JsonRows.h"
#include "text/PackedRows.h"
#include "text/StudentKey.h"
#include "ui/ResultListView.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr int answersPerRecord = 50;

QString benchFolder()
{
    return QDir(u"/dev/shm"_s).exists() ? u"/dev/shm"_s : QDir::tempPath();
}

[[noreturn]] void fail(const char* what, const QString& why)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(why));
    std::exit(1);
}

// Bytes malloc has handed out and not had back (every thread in one arena: see main).
qint64 heapBytes()
{
#ifdef __GLIBC__
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

qint64 residentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

struct Seeded {
    qint64 tableBytes = 0;   // the pages of the table "attempts"
    qint64 payloadBytes = 0; // the bytes of its rows on those pages
    qint64 fileBytes = 0;
};

// A store of `count` submitted tests, as the program leaves it after them.
Seeded seed(const QString& path, int count)
{
    static const QStringList classes = {u"5th"_s, u"6th"_s,  u"7th"_s,  u"8th"_s,
                                        u"9th"_s, u"10th"_s, u"11th"_s, u"12th"_s};
    static const QStringList subjects = {u"Science"_s, u"Maths"_s, u"History"_s, u"Géographie"_s};
    QString error;
    if (!StoreFile::create(path, &error))
        fail("cannot make the store", error);
    SqliteConnection db;
    if (!db.open(path) || !db.exec("BEGIN"))
        fail("cannot open the store", db.error());

    QuestionRows rows;
    for (int q = 0; q < answersPerRecord; ++q)
        rows.append({u"Question %1"_s.arg(q), u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"b"_s});
    const QByteArray questions = JsonRows::encodeRowsUtf8(PackedRows::fromRows(rows));
    const QByteArray fingerprint = AttemptTable::fingerprint(questions).toUtf8();
    SqliteStatement keepSet(db, "INSERT INTO question_sets (fingerprint, questions) VALUES (?, ?)");
    keepSet.bindText(1, fingerprint);
    keepSet.bindText(2, questions);
    keepSet.step();

    SqliteStatement record(db, "INSERT INTO attempts (id, roll_number, name, name_typed, class, subject, "
                               "student_key, question_set, started_at, submitted_at, question_count, score, "
                               "answers, host, account, carried_over, list_position) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, NULL)");
    SqliteStatement value(db, "INSERT INTO preferences (key, type, value) VALUES (?, ?, ?)");
    const QDateTime first(QDate(2026, 1, 5), QTime(8, 0), QTimeZone::utc());
    QStringList list;
    list.reserve(count);
    quint32 random = 12345;
    for (int i = 0; i < count; ++i) {
        const QString roll = QString::number(1000 + i);
        const QString typed = u"Student Number %1"_s.arg(i);
        const QString name = typed.toLower();
        const QString& className = classes.at(i % classes.size());
        const QString& subject = subjects.at(i / 7 % subjects.size());
        const QString key = joinStudentKey(roll, name, className, subject);
        // Every 5 minutes over the year; each test takes 10 to 30 minutes.
        const QDateTime started = first.addSecs(qint64(i) * 300);
        const QDateTime submitted = started.addSecs(600 + i % 1200);
        QList<qint8> answers;
        int score = 0;
        for (int q = 0; q < answersPerRecord; ++q) {
            random = random * 1103515245u + 12345u;
            const qint8 answer = qint8(int(random >> 16) % 5 - 1); // -1 for none
            answers.append(answer);
            score += answer == 1;
        }
        const QList<QByteArray> texts = {
            QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8(),
            roll.toUtf8(),
            name.toUtf8(),
            typed.toUtf8(),
            className.toUtf8(),
            subject.toUtf8(),
            key.toUtf8(),
            fingerprint,
            started.toString(Qt::ISODateWithMs).toUtf8(),
            submitted.toString(Qt::ISODateWithMs).toUtf8(),
        };
        for (int column = 0; column < texts.size(); ++column)
            record.bindText(column + 1, texts.at(column));
        record.bindInt64(11, answersPerRecord);
        record.bindInt64(12, score);
        const QByteArray answersText = AttemptTable::answersJson(answers);
        record.bindText(13, answersText);
        const QByteArray host = "lab-pc-" + QByteArray::number(i % 30);
        record.bindText(14, host);
        record.bindText(15, QByteArrayLiteral("pupil"));
        record.step();
        if (record.failed())
            fail("cannot seed a record", db.error());
        record.reset();

        const QByteArray keyText = key.toUtf8();
        const QByteArray scoreText = u"%1 / %2"_s.arg(score).arg(answersPerRecord).toUtf8();
        value.bindText(1, keyText);
        value.bindText(2, QByteArrayLiteral("text"));
        value.bindText(3, scoreText);
        value.step();
        value.reset();
        list.append(key);
    }
    const QByteArray listText = JsonRows::encodeListUtf8(list);
    value.bindText(1, QByteArrayLiteral("studentList"));
    value.bindText(2, QByteArrayLiteral("list"));
    value.bindText(3, listText);
    value.step();
    if (value.failed() || !db.exec("COMMIT") || !db.exec("PRAGMA wal_checkpoint(TRUNCATE)"))
        fail("cannot seed the store", db.error());

    Seeded seeded;
    SqliteStatement pages(db, "SELECT sum(pgsize), sum(payload) FROM dbstat WHERE name = 'attempts'");
    if (!pages.step())
        fail("cannot read the table's pages (dbstat)", db.error());
    seeded.tableBytes = pages.columnInt64(0);
    seeded.payloadBytes = pages.columnInt64(1);
    db.close();
    seeded.fileBytes = QFileInfo(path).size();
    return seeded;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A 1 ms timer on the window's thread: each gap between its ticks longer than that is time the
// thread went unserved. With each gap, the CPU time the thread itself ran in it: on a loaded
// machine the rest of a gap is time the thread waited for a core.
class GapProbe {
public:
    GapProbe()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double cpu = threadCpuMs();
            if ((now - m_last) / 1e6 > m_longest) {
                m_longest = (now - m_last) / 1e6;
                m_longestCpu = cpu - m_lastCpu;
            }
            m_busiest = std::max(m_busiest, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
        m_lastCpu = threadCpuMs();
        m_clock.start();
        m_ticker.start();
    }
    double longestMs() const { return m_longest; }
    double longestCpuMs() const { return m_longestCpu; }
    // The most CPU time the thread spent between two ticks: the longest its own work kept it.
    double busiestMs() const { return m_busiest; }
    double elapsedMs() const { return m_clock.nsecsElapsed() / 1e6; }

private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_last = 0;
    double m_lastCpu = 0;
    double m_longest = 0;
    double m_longestCpu = 0;
    double m_busiest = 0;
};

// Runs the window's event loop (asleep between events, as the program's own) until `done`.
template <typename Done> void runUntil(const GapProbe& probe, Done done)
{
    while (!done() && probe.elapsedMs() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::unique_ptr<AdminResults> makePage()
{
    auto page = std::make_unique<AdminResults>();
    page->resize(1280, 800);
    page->show();
    return page;
}

// Until the page has its first entries (or every one, with `whole`: read and searchable), then
// draws them.
void settle(AdminResults* page, bool whole = true)
{
    QElapsedTimer guard;
    guard.start();
    while (!page->isLoaded() && (whole || page->model()->rowCount() == 0) && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    page->listView()->viewport()->repaint();
}

struct Memory {
    Seeded seeded;
    qint64 heapLoaded = 0;   // bytes the open page holds
    qint64 heapSearched = 0; // the same after its first search
    qint64 residentLoaded = 0;
    qint64 residentSearched = 0;
};

// What one page holds: malloc's count and the resident size before it is made, once it has read
// and drawn its list, and after its first search (a page was opened and closed before, so what
// stays from the first opening is not counted).
Memory measureMemory(int count)
{
    QTemporaryDir dir(benchFolder() + u"/tallyfern-bench-XXXXXX"_s);
    const QString path = dir.filePath(u"preferences.sqlite"_s);
    Memory m;
    m.seeded = seed(path, count);
    QString error;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(path, &error);
    if (!store)
        fail("cannot open the store", error);
    PreferenceStore::setShared(store.get());
    settle(makePage().get());
    store->flush();
    QThreadPool::globalInstance()->waitForDone(); // the records of that page are freed by a worker
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // and its futures' watchers
    const qint64 heapBefore = heapBytes();
    const qint64 residentBefore = residentKiB();
    std::unique_ptr<AdminResults> page = makePage();
    settle(page.get());
    m.heapLoaded = heapBytes() - heapBefore;
    m.residentLoaded = residentKiB() - residentBefore;
    page->searchEdit()->setText(u"7-student"_s);
    page->search();
    m.heapSearched = heapBytes() - heapBefore;
    m.residentSearched = residentKiB() - residentBefore;
    page.reset();
    PreferenceStore::setShared(nullptr);
    return m;
}

struct Figures {
    double firstDrawMs = 0;
    double loadedMs = 0; // until every entry is listed and the search is ready
    double readMs = 0;
    double firstSearchMs = 0;
    double laterSearchMs = 0;
    double laterSearchAllMs = 0;
    double laterSearchNoneMs = 0;
    qsizetype matches = 0;
    double openGapWorst = 0, openGapMedian = 0;
    double openGapWorstCpu = 0; // what the window's thread ran in the worst gap
    double openBusiest = 0;     // the most it ran between two ticks, worst of 5
    double closeGapWorst = 0, closeGapMedian = 0;
};

double searchMs(AdminResults& page, const QString& text)
{
    page.searchEdit()->setText(text);
    return bench::millisecondsOf([&] {
        page.search();
        page.listView()->viewport()->repaint();
    });
}

Figures measure(int count)
{
    QTemporaryDir dir(benchFolder() + u"/tallyfern-bench-XXXXXX"_s);
    const QString path = dir.filePath(u"preferences.sqlite"_s);
    Figures f;
    seed(path, count);
    QString error;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(path, &error);
    if (!store)
        fail("cannot open the store", error);
    PreferenceStore::setShared(store.get());

    // Each opening starts when what the one before left (the rest of its reading, stopped; its
    // records, freed by a worker) is done.
    // A watcher of a future awaited in QCoro::waitFor's own loop is deleted later, in the next
    // loop: the list of the records read by the step before would be freed in the next opening.
    const auto quiet = [&store] {
        store->flush();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    f.firstDrawMs = bench::medianMs(
        5,
        [] {
            const std::unique_ptr<AdminResults> page = makePage();
            settle(page.get(), false);
        },
        quiet);
    f.loadedMs = bench::medianMs(
        5,
        [] {
            const std::unique_ptr<AdminResults> page = makePage();
            settle(page.get());
        },
        quiet);
    f.readMs = bench::medianMs(5, [count] {
        const auto records = QCoro::waitFor(AttemptLog::records());
        if (!records || records->size() != count)
            fail("the records", u"cannot be read"_s);
    });

    // The window's thread while the page opens and while it goes, each timed apart.
    std::vector<double> opening, closing;
    std::vector<std::pair<double, double>> openingCpu;
    for (int run = 0; run < 5; ++run) {
        quiet();
        std::unique_ptr<AdminResults> page;
        {
            GapProbe probe;
            page = makePage();
            runUntil(probe, [&] { return page->isLoaded(); });
            // What the load left queued (the list's layout, its first paint) runs too.
            const double loaded = probe.elapsedMs();
            runUntil(probe, [&] { return probe.elapsedMs() > loaded + 200; });
            opening.push_back(probe.longestMs());
            openingCpu.emplace_back(probe.longestMs(), probe.longestCpuMs());
            f.openBusiest = std::max(f.openBusiest, probe.busiestMs());
        }
        {
            GapProbe probe;
            QTimer::singleShot(20, page.get(), [&] { page.reset(); });
            runUntil(probe, [&] { return !page; });
            const double closed = probe.elapsedMs();
            runUntil(probe, [&] { return probe.elapsedMs() > closed + 50; });
            closing.push_back(probe.longestMs());
        }
    }
    std::sort(opening.begin(), opening.end());
    std::sort(closing.begin(), closing.end());
    f.openGapWorst = opening.back();
    f.openGapWorstCpu = std::max_element(openingCpu.begin(), openingCpu.end())->second;
    f.openGapMedian = opening[opening.size() / 2];
    f.closeGapWorst = closing.back();
    f.closeGapMedian = closing[closing.size() / 2];

    std::unique_ptr<AdminResults> page = makePage();
    settle(page.get());
    // A search every attempt has to be looked at for, matching about one in ten.
    f.firstSearchMs = searchMs(*page, u"7-STUDENT"_s);
    f.matches = page->shownList().size();
    f.laterSearchMs = bench::medianMs(5, [&] { searchMs(*page, u"7-student"_s); });
    f.laterSearchAllMs = bench::medianMs(5, [&] { searchMs(*page, u"-"_s); });
    f.laterSearchNoneMs = bench::medianMs(5, [&] { searchMs(*page, u"zzz"_s); });
    page.reset();

    PreferenceStore::setShared(nullptr);
    return f;
}

double mib(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    const bool memory = argc > 1 && std::strcmp(argv[1], "--memory") == 0;
#ifdef __GLIBC__
    // Every thread allocates from one arena, so that mallinfo2 counts the reads on the writer's
    // thread as well. Only for the memory figures: their own process, as one arena slows threads.
    if (memory)
        mallopt(M_ARENA_MAX, 1);
#endif
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    Theme::apply(false);
    // The pages read the administrator's data: a session over a throw-away store.
    const QTemporaryDir login(benchFolder() + u"/tallyfern-login-XXXXXX"_s);
    const std::unique_ptr<AdminSession> session = bench::openAdminSession(login.filePath(u"preferences.sqlite"_s));

    if (memory) {
        const Memory none = measureMemory(0);
        for (const int count : {1000, 100000}) {
            const Memory m = measureMemory(count);
            const Seeded& s = m.seeded;
            // What the page holds for the records: less what it holds with none.
            const qint64 loaded = m.heapLoaded - none.heapLoaded;
            const qint64 searched = m.heapSearched - none.heapSearched;
            std::printf("%d records: the table's pages %.1f MiB (its rows %.1f MiB; the file %.1f MiB); the page "
                        "holds %.1f MiB for them (%.2f× the pages), %.1f MiB after a search (%.2f×); "
                        "resident +%.1f MiB, +%.1f MiB; a page of no records holds %.1f MiB\n",
                        count, mib(s.tableBytes), mib(s.payloadBytes), mib(s.fileBytes), mib(loaded),
                        double(loaded) / double(s.tableBytes), mib(searched), double(searched) / double(s.tableBytes),
                        m.residentLoaded / 1024.0, m.residentSearched / 1024.0, mib(none.heapLoaded));
        }
        return 0;
    }

    const Figures small = measure(1000);
    const Figures large = measure(100000);

    std::printf("results page, 100,000 records of %d answers each beside 1,000 (ratio = large / small)\n",
                answersPerRecord);
    bench::report("open until the first entries are drawn", large.firstDrawMs, "1,000 records", small.firstDrawMs);
    bench::report("open until every entry is listed, searchable", large.loadedMs, "1,000 records", small.loadedMs);
    bench::report("the records read (writer thread)", large.readMs, "1,000 records", small.readMs);
    bench::report("first search", large.firstSearchMs, "1,000 records", small.firstSearchMs);
    bench::report("later search, 1 in 10 matches", large.laterSearchMs, "1,000 records", small.laterSearchMs);
    bench::report("later search, every record matches", large.laterSearchAllMs, "1,000 records",
                  small.laterSearchAllMs);
    bench::report("later search, none matches", large.laterSearchNoneMs, "1,000 records", small.laterSearchNoneMs);
    std::printf("matches of the search: %lld of 100,000, %lld of 1,000\n", qlonglong(large.matches),
                qlonglong(small.matches));
    bench::report("window unserved while opening, worst of 5", large.openGapWorst, "1,000 records", small.openGapWorst);
    bench::report("  the window's own CPU time in that gap", large.openGapWorstCpu, "1,000 records",
                  small.openGapWorstCpu);
    bench::report("window's own work between two ticks, worst", large.openBusiest, "1,000 records", small.openBusiest);
    bench::report("window unserved while opening, median of 5", large.openGapMedian, "1,000 records",
                  small.openGapMedian);
    bench::report("window unserved while closing, worst of 5", large.closeGapWorst, "1,000 records",
                  small.closeGapWorst);
    std::fflush(stdout);
    // The memory figures, in a process of their own.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    child.start(QCoreApplication::applicationFilePath(), {u"--memory"_s});
    child.waitForFinished(-1);
    return child.exitCode();
}
