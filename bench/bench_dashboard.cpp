// SPDX-License-Identifier: GPL-3.0-or-later
// The dashboard, the export and the back-up at scale.
//
//   bench_dashboard               the figures below, each beside its peer
//   bench_dashboard --shots DIR   screenshots of the dashboard (light, dark) and a printed page as
//                                 PDF (light, dark) in DIR
//   bench_dashboard --export [N]  the whole export alone, then clicked on the page, N rounds (15)
//   bench_dashboard --dashboard   the Dashboard's figures alone
//
// Dashboard: 100,000 attempt records of 50 answers each beside 1,000; the time from making the page
// until its figures are shown, the longest the window's event loop went unserved meanwhile (a 1 ms
// timer's largest gap), the item analysis alone, and the peak memory beside the records' bytes.
// Export: the CSV of 100,000 attempt records (encoded, written through a temporary file, fsync and
// rename) beside writing the same bytes with one buffered fwrite (and fwrite + fsync), on tmpfs
// and on the disk of the current folder; then the same clicked on the results page, which read
// the records when it opened. Back-up: a 100 MB store copied with the online
// backup API beside `sqlite3 FILE ".backup COPY"` on the same file.

#include "AdminBench.h"
#include "BenchUtil.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "admin/StoreMaintenance.h"
#include "attempts/AttemptLog.h"
#include "questions/utils.h"
#include "results/DashboardData.h"
#include "results/ItemAnalysis.h"
#include "results/ResultCsv.h"
#include "results/StoreSnapshot.h"
#include "screens/AdminHome.h"
#include "screens/AdminPage.h"
#include "screens/AdminResult.h"
#include "store/AttemptTable.h"
#include "store/PreferenceStore.h"
#include "store/SqliteConnection.h"
#include "store/StoreBackup.h"
#include "text/JsonRows.h"
#include "text/PackedRows.h"
#include "text/StudentKey.h"
#include "ui/FileChooser.h"
#include "ui/ResultReport.h"
#include "ui/ScreenDialog.h"
#include "ui/ScreenStack.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <cstdio>
#include <ctime>
#include <limits>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QStringList subjects = {u"Science"_s, u"Maths"_s, u"History"_s, u"Géographie"_s};
const QStringList names = {u"anne marie"_s,  u"bob"_s,          u"carla diaz"_s,  u"dev patel"_s, u"émile zola"_s,
                           u"fatima noor"_s, u"grace hopper"_s, u"hiro tanaka"_s, u"ines"_s,      u"jonas"_s};

QString benchFolder()
{
    return QDir(u"/dev/shm"_s).exists() ? u"/dev/shm"_s : QDir::tempPath();
}

std::unique_ptr<PreferenceStore> openStore(const QString& path)
{
    QString error;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(path, &error);
    if (!store) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        std::exit(1);
    }
    PreferenceStore::setShared(store.get());
    return store;
}

// `attempts` attempts over the classes and subjects, one in nine not submitted, scores spread.
void fill(PreferenceStore& store, int attempts)
{
    static const QStringList classes = {u"5th"_s, u"6th"_s,  u"7th"_s,  u"8th"_s,
                                        u"9th"_s, u"10th"_s, u"11th"_s, u"12th"_s};
    QStringList keys;
    keys.reserve(attempts);
    for (int i = 0; i < attempts; ++i) {
        const QString key = joinStudentKey(QString::number(100 + i % 997),
                                           attempts > 100 ? u"student %1"_s.arg(i) : names.at(i % names.size()),
                                           classes.at((i * 3) % classes.size()), subjects.at(i % subjects.size()));
        const int outOf = i % subjects.size() == 1 ? 20 : 10;
        // A hump of scores around two thirds, so the chart has a shape.
        const int correct = std::min(outOf, int((i * 7919) % (outOf + 1) + (i % 3 == 0 ? outOf / 3 : 0)) % (outOf + 1));
        store.setText(key, i % 9 == 4 ? u"Not Submited"_s : u"%1 / %2"_s.arg(correct).arg(outOf));
        keys.append(key);
    }
    store.setList(PrefKey::studentList, keys);
    store.setText(PrefKey::subject, u"Science"_s);
    QuestionRows rows;
    for (int q = 0; q < 40; ++q)
        rows.append({u"Question %1"_s.arg(q), u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"a"_s});
    store.setTextUtf8(PrefKey::ques, JsonRows::encodeRowsUtf8(PackedRows::fromRows(rows)));
    store.flush();
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Each way timed `rounds` times, the ways taking turns in each round so that a change of the
// machine's load hits them alike; the median wall and CPU time of each.
struct Timings {
    std::vector<double> wall, cpu;
};

Timings timeInTurns(const std::vector<std::function<void()>>& ways, int rounds)
{
    std::vector<std::vector<double>> wall(ways.size()), cpu(ways.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < ways.size(); ++i) {
            const double c0 = threadCpuMs();
            wall[i].push_back(bench::millisecondsOf(ways[i]));
            cpu[i].push_back(threadCpuMs() - c0);
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    Timings t;
    for (size_t i = 0; i < ways.size(); ++i) {
        t.wall.push_back(median(wall[i]));
        t.cpu.push_back(median(cpu[i]));
    }
    return t;
}

struct DashboardTimes {
    double readyMs = 0;
    double longestStallMs = 0; // from making the page on: its construction and first paint count
    double loadingStallMs = 0; // once the page is made and shown: while its figures load
    // The window's thread's CPU time from show() until the figures are painted: its first paint,
    // the spinner, the figures shown, and the meter's own ticks.
    double loadingCpuMs = 0;
    qint64 peakGrowthKiB = -1; // the process's peak resident memory above what it held before
};

// A timer on the event loop (2 ms, or as asked; precise); each gap longer than that is time the
// window went unserved.
class StallMeter {
public:
    explicit StallMeter(int intervalMs = 2)
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(intervalMs);
        QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double gap = (now - m_last) / 1e6;
            m_longest = std::max(m_longest, gap);
            if (m_last >= m_markNs)
                m_longestSinceMark = std::max(m_longestSinceMark, gap);
            m_last = now;
        });
        m_clock.start();
        m_ticker.start();
    }
    // Gaps that start from now on are counted apart too.
    void mark() { m_markNs = m_clock.nsecsElapsed(); }
    double elapsedMs() const { return m_clock.nsecsElapsed() / 1e6; }
    double longestMs() const { return m_longest; }
    double longestSinceMarkMs() const { return m_longestSinceMark; }

private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_last = 0;
    qint64 m_markNs = std::numeric_limits<qint64>::max();
    double m_longest = 0;
    double m_longestSinceMark = 0;
};

// A line of /proc/self/status in KiB, or -1.
qint64 statusKiB(const QByteArray& field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the peak resident memory afresh from what the process holds now (Linux: clear_refs 5).
bool resetPeakMemory()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

DashboardTimes openDashboard()
{
    DashboardTimes t;
    const bool peakReset = resetPeakMemory();
    const qint64 residentBefore = statusKiB("VmRSS:");
    StallMeter meter(1);
    AdminHome page;
    page.resize(1280, 800);
    bool ready = false;
    double cpuAtMark = 0;
    QObject::connect(&page, &AdminHome::figuresShown, &page, [&] {
        page.repaint();
        t.readyMs = meter.elapsedMs();
        t.loadingCpuMs = threadCpuMs() - cpuAtMark;
        ready = true;
    });
    cpuAtMark = threadCpuMs();
    page.show();
    meter.mark();
    // As the window's own event loop runs: asleep until an event comes (the ticker wakes it every
    // millisecond), not spinning, so the worker has the cores the window leaves it.
    while (!ready && meter.elapsedMs() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A few more ticks: what the window does just after the figures (layout, the deferred deletes).
    const double after = meter.elapsedMs();
    while (meter.elapsedMs() < after + 50)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!ready)
        std::fprintf(stderr, "the Dashboard did not show its figures within 30 s\n");
    t.longestStallMs = meter.longestMs();
    t.loadingStallMs = meter.longestSinceMarkMs();
    if (peakReset && residentBefore >= 0)
        t.peakGrowthKiB = statusKiB("VmHWM:") - residentBefore;
    return t;
}

struct Medians {
    double ready, stall, stallWorst, loadingStall, loadingStallWorst, loadingCpu;
    qint64 peakGrowthKiB;
};

Medians openDashboardTimes(int runs)
{
    std::vector<double> ready, stall, loading, cpu;
    std::vector<qint64> peak;
    for (int i = 0; i < runs; ++i) {
        const DashboardTimes t = openDashboard();
        ready.push_back(t.readyMs);
        stall.push_back(t.longestStallMs);
        loading.push_back(t.loadingStallMs);
        cpu.push_back(t.loadingCpuMs);
        peak.push_back(t.peakGrowthKiB);
    }
    for (auto* v : {&ready, &stall, &loading, &cpu})
        std::sort(v->begin(), v->end());
    std::sort(peak.begin(), peak.end());
    const auto mid = [&](const std::vector<double>& v) { return v[v.size() / 2]; };
    return {mid(ready), mid(stall), stall.back(), mid(loading), loading.back(), mid(cpu), peak[peak.size() / 2]};
}

// The Dashboard's question sets: 50 questions, the answer of question q its option q % 4.
constexpr int answersPerRecord = 50;

QByteArray questionSetOf(const QString& tag)
{
    QuestionRows rows;
    for (int q = 0; q < answersPerRecord; ++q)
        rows.append(
            {u"%1 question %2"_s.arg(tag).arg(q + 1), u"a"_s, u"b"_s, u"c"_s, u"d"_s, QString(QChar(u'a' + q % 4))});
    return JsonRows::encodeRowsUtf8(PackedRows::fromRows(rows));
}

// `count` attempt records written through the store's own record writer, over the classes and
// subjects: one in nine started and never submitted, one in ten of the rest taken on an earlier
// question set, each submitted one with 50 answers, its score the number right. A student's
// ability and a question's difficulty make the chance of a right answer, so the groups differ.
void fillRecords(PreferenceStore& store, int count)
{
    static const QStringList classes = {u"5th"_s, u"6th"_s,  u"7th"_s,  u"8th"_s,
                                        u"9th"_s, u"10th"_s, u"11th"_s, u"12th"_s};
    const QByteArray current = questionSetOf(u"Current"_s);
    const QByteArray earlier = questionSetOf(u"Earlier"_s);
    store.setText(PrefKey::subject, u"Science"_s);
    store.setTextUtf8(PrefKey::ques, current);
    QSemaphore written;
    store.onWriterConnection([&](SqliteConnection* db) {
        AttemptTable::Writer writer(*db);
        quint32 random = 20261217;
        const auto next = [&random](quint32 below) {
            random = random * 1664525u + 1013904223u;
            return (random >> 8) % below;
        };
        const QDateTime base(QDate(2026, 9, 1), QTime(8, 0), QTimeZone::utc());
        for (int i = 0; db && i < count; ++i) {
            AttemptRecord record;
            record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            record.rollNumber = QString::number(100 + i % 997);
            record.name = u"student %1"_s.arg(i);
            record.nameTyped = u"Student %1"_s.arg(i);
            record.className = classes.at((i * 3) % classes.size());
            record.subject = subjects.at(i % subjects.size());
            record.studentKey = joinStudentKey(record.rollNumber, record.name, record.className, record.subject);
            record.startedAt = base.addSecs(i * 60).toString(Qt::ISODateWithMs);
            record.host = u"lab-07"_s;
            record.account = u"pupil"_s;
            if (i % 9 != 4) {
                record.submittedAt = base.addSecs(i * 60 + 600 + i % 300).toString(Qt::ISODateWithMs);
                const int ability = int(next(1000));
                int right = 0;
                for (int q = 0; q < answersPerRecord; ++q) {
                    const int difficulty = 150 + 700 * q / answersPerRecord;
                    qint8 chosen = qint8(q % 4);
                    if (next(100) < 3)
                        chosen = -1;
                    else if (int(next(1000)) >= std::clamp(ability + 500 - difficulty, 30, 970))
                        chosen = qint8((q % 4 + 1 + next(3)) % 4);
                    right += chosen == q % 4;
                    record.answers.append(chosen);
                }
                record.questionCount = answersPerRecord;
                record.score = right;
            }
            if (!writer.write(record, i % 10 == 7 ? earlier : current)) {
                std::fprintf(stderr, "cannot write a record: %s\n", qPrintable(db->error()));
                break;
            }
        }
        written.release();
    });
    written.acquire();
}

// The records' bytes in the file: the pages of the table "attempts" and its indexes.
qint64 recordBytes(const QString& file)
{
    SqliteConnection db;
    if (!db.open(file, SqliteConnection::Mode::ReadOnly))
        return -1;
    QString bytes;
    if (!db.scalarText("SELECT sum(pgsize) FROM dbstat WHERE name = 'attempts' OR name IN (SELECT name FROM "
                       "sqlite_schema WHERE type = 'index' AND tbl_name = 'attempts')",
                       &bytes))
        return -1;
    return bytes.toLongLong();
}

// Opens a file, writes the bytes in one call, optionally syncs, closes and renames it over `path`.
// The peer of every export figure: one buffered fwrite of the bytes, optionally synced.
void plainWrite(const QByteArray& path, const QByteArray& bytes, bool sync)
{
    std::FILE* f = std::fopen(path.constData(), "wb");
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::fflush(f);
    if (sync)
        ::fsync(fileno(f));
    std::fclose(f);
}

void writeAndRename(const QByteArray& path, const QByteArray& bytes, bool sync)
{
    const QByteArray part = path + ".part";
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::fprintf(stderr, "write failed\n");
    if (sync)
        ::fsync(fd);
    ::close(fd);
    ::rename(part.constData(), path.constData());
}

// Every way of writing is run in turn in each round, so that a change in the machine's load meets
// them all alike; wall-clock and this thread's CPU time, median of 15 rounds.
void benchExport(const QString& folder, const char* where, const QByteArray& bytes)
{
    const QString csv = folder + u"/export.csv"_s;
    const QByteArray plainPath = QFile::encodeName(folder + u"/plain.csv"_s);
    const QByteArray renamedPath = QFile::encodeName(folder + u"/renamed.csv"_s);
    const std::vector<std::function<void()>> ways = {
        [&] {
            QString error;
            if (!ResultCsv::writeFile(csv, bytes, &error))
                std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
        },
        [&] { plainWrite(plainPath, bytes, false); },
        [&] { writeAndRename(renamedPath, bytes, false); },
        [&] { writeAndRename(renamedPath, bytes, true); },
    };
    const Timings t = timeInTurns(ways, 15);
    char what[96];
    std::snprintf(what, sizeof what, "export: write + fsync + rename (%s)", where);
    bench::report(what, t.wall[0], "fwrite of the same bytes", t.wall[1]);
    std::printf("%-44s CPU time %.2f ms vs %.2f ms; write + rename, no fsync: %.2f ms; with fsync: %.2f ms\n", "",
                t.cpu[0], t.cpu[1], t.wall[2], t.wall[3]);
}

// Every record, as the results page reads them (without answers).
QList<AttemptRecord> allRecords()
{
    return QCoro::waitFor(AttemptLog::records()).value_or(QList<AttemptRecord>{});
}

// The whole export as the results page runs it on its worker (the records encoded, written
// through a temporary file, fsync and rename) beside writing the same bytes with one buffered
// fwrite, and with fwrite + fsync; on tmpfs and on the disk of the current folder. The ways take
// turns in each round; median of `rounds`.
void benchWholeExport(const QList<AttemptRecord>& attempts, int rounds)
{
    const QByteArray bytes = ResultCsv::encodeAttempts(attempts);
    QTemporaryDir shm(benchFolder() + u"/tallyfern-bench-XXXXXX"_s);
    QTemporaryDir disk(QDir::currentPath() + u"/tallyfern-bench-XXXXXX"_s);
    for (const auto& [folder, where] : {std::pair{shm.path(), "/dev/shm"}, std::pair{disk.path(), "disk"}}) {
        const QString csv = folder + u"/export.csv"_s;
        const QByteArray plainPath = QFile::encodeName(folder + u"/plain.csv"_s);
        const auto plain = [&](bool sync) { plainWrite(plainPath, bytes, sync); };
        QString error;
        const std::vector<std::function<void()>> ways = {
            [&] {
                if (!ResultCsv::writeFile(csv, ResultCsv::encodeAttempts(attempts), &error))
                    std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            },
            [&] { plain(false); },
            [&] { plain(true); },
            [&] { ResultCsv::encodeAttempts(attempts); },
        };
        const Timings t = timeInTurns(ways, rounds);
        char what[96];
        std::snprintf(what, sizeof what, "export: encode + write, %lld records (%s)", qlonglong(attempts.size()),
                      where);
        bench::report(what, t.wall[0], "fwrite of the same bytes", t.wall[1]);
        std::printf("%-44s %.1f MB; fwrite + fsync %.2f ms; encode alone %.2f ms; CPU %.2f ms vs fwrite %.2f "
                    "ms (median of %d)\n",
                    "", bytes.size() / 1e6, t.wall[2], t.wall[3], t.cpu[0], t.cpu[1], rounds);
    }
}

// The save dialog answered at once with one file.
class FixedFile final : public FileChooser {
public:
    explicit FixedFile(QString path) : m_path(std::move(path)) {}

protected:
    QString askSaveFile(QWidget*, const Request&) override { return m_path; }

private:
    QString m_path;
};

// The export as the administrator makes it: the results page open (its list read), Export clicked,
// until the page says the file is written;
// beside one buffered fwrite of the same bytes, and fwrite + fsync. For the whole list and for a
// search of one subject, on tmpfs and on the disk of the current folder; the ways take turns.
void benchPageExport(int rounds)
{
    QTemporaryDir shm(benchFolder() + u"/tallyfern-bench-XXXXXX"_s);
    QTemporaryDir disk(QDir::currentPath() + u"/tallyfern-bench-XXXXXX"_s);
    for (const auto& [folder, where] : {std::pair{shm.path(), "/dev/shm"}, std::pair{disk.path(), "disk"}}) {
        for (const QString& search : {QString(), u"Maths"_s}) {
            QMainWindow window;
            auto* page = new AdminResults;
            window.setCentralWidget(page);
            window.resize(1280, 800);
            QElapsedTimer opened;
            opened.start();
            window.show();
            while (!page->isLoaded())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const double rowsMs = opened.nsecsElapsed() / 1e6;
            if (!search.isEmpty()) {
                page->searchEdit()->setText(search);
                page->search();
            }
            const QString csv = folder + u"/export.csv"_s;
            FileChooser::install(&window, new FixedFile(csv));
            bool done = false;
            QString error;
            QObject::connect(page, &AdminResults::exportFinished, page, [&](const QString&, const QString& why) {
                done = true;
                error = why;
            });
            const auto click = [&] {
                done = false;
                page->exportButton()->click();
                while (!done)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (!error.isEmpty())
                    std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            };
            click();
            QFile written(csv);
            written.open(QIODevice::ReadOnly);
            const QByteArray bytes = written.readAll();
            written.close();
            if (bytes != ResultCsv::encodeAttempts(page->shownAttempts()))
                std::fprintf(stderr, "the page's export differs from the file of its entries\n");
            const QByteArray plainPath = QFile::encodeName(folder + u"/plain.csv"_s);
            const auto plain = [&](bool sync) { plainWrite(plainPath, bytes, sync); };
            const Timings t = timeInTurns({click, [&] { plain(false); }, [&] { plain(true); }}, rounds);
            char what[96];
            std::snprintf(what, sizeof what, "export clicked, %s, %lld entries (%s)",
                          search.isEmpty() ? "all" : "a search", qlonglong(page->shownAttempts().size()), where);
            bench::report(what, t.wall[0], "fwrite of the same bytes", t.wall[1]);
            std::printf("%-44s %.1f MB; fwrite + fsync %.2f ms (ratio %.2f); the list read %.0f ms after show() "
                        "(median of %d)\n",
                        "", bytes.size() / 1e6, t.wall[2], t.wall[0] / t.wall[2], rowsMs, rounds);
        }
    }
}

// The printed report: painted page by page to a PDF, then the longest gap in the window's event loop
// while the results page prints a search's entries.
void benchReport(const QList<AttemptRecord>& all)
{
    QTemporaryDir dir(benchFolder() + u"/tallyfern-bench-XXXXXX"_s);
    const QString pdf = dir.filePath(u"report.pdf"_s);
    for (const qsizetype n : {qsizetype(1000), qsizetype(10000), all.size()}) {
        const QList<AttemptRecord> some = all.first(std::min(n, all.size()));
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        const double printMs =
            bench::millisecondsOf([&] { ResultReport::print(some, QString(), QDateTime::currentDateTime(), &writer); });
        std::printf("printed report, %6lld entries: painted %10.2f ms, %.2f ms per 1,000 (%.1f MB of PDF)\n",
                    qlonglong(n), printMs, printMs * 1000 / n, QFileInfo(pdf).size() / 1e6);
        std::fflush(stdout);
    }
    AdminResults page;
    page.resize(1280, 800);
    page.show();
    while (!page.isLoaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // 1,111 entries: student 99, 990-999, 9900-9999 and 99000-99999.
    page.searchEdit()->setText(u"student 99"_s);
    page.search();
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    StallMeter meter;
    meter.mark();
    QCoro::waitFor(page.printTo(&writer));
    std::printf("%-44s %10.2f ms   (printing %lld entries took %.0f ms)\n",
                "  longest gap in the event loop while printing", meter.longestSinceMarkMs(),
                qlonglong(page.shownAttempts().size()), meter.elapsedMs());
}

// What the Dashboard's worker does, alone on this thread: the item analysis (the current question
// set over the answers of the submitted records taken on it), and everything it computes (the
// figures too); wall and CPU time, median of `runs`. The second, beside the window thread's CPU time
// while the page loads, shows where it ran.
double benchCompute(PreferenceStore& store, int runs)
{
    const CurrentQuestionSet set = currentQuestionSet(store.values());
    const QuestionRows rows = set.rows.value_or(QuestionRows{});
    const AttemptScores scores =
        QCoro::waitFor(AttemptLog::scores(set.fingerprint, rows.size())).value_or(AttemptScores{});
    const auto median = [runs](const std::function<void()>& work) {
        std::vector<double> wall, cpu;
        for (int i = 0; i < runs; ++i) {
            const double c0 = threadCpuMs();
            wall.push_back(bench::millisecondsOf(work));
            cpu.push_back(threadCpuMs() - c0);
        }
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        return std::pair{wall[wall.size() / 2], cpu[cpu.size() / 2]};
    };
    const auto [itemsWall, itemsCpu] = median([&] { analyseItems(rows, scores.answers); });
    const auto [allWall, allCpu] = median([&] { computeDashboardData(set, scores); });
    char what[96];
    std::snprintf(what, sizeof what, "item analysis alone, %lld attempts x %lld", qlonglong(scores.answers.attempts()),
                  qlonglong(rows.size()));
    std::printf("%-44s %10.2f ms   CPU time %.2f ms (median of %d)\n", what, itemsWall, itemsCpu, runs);
    std::printf("%-44s %10.2f ms   CPU time %.2f ms (median of %d)\n", "the worker's whole computation, 100,000",
                allWall, allCpu, runs);
    return allCpu;
}

// The Dashboard over 100,000 records of 50 answers beside 1,000: from making the page until its
// figures are painted, the longest the window's thread went unserved (a 1 ms timer), its CPU time,
// and the process's peak memory beside the records' bytes in the file.
void benchDashboardPage()
{
    Medians small{}, large{};
    qint64 fileBytes = -1;
    double workerCpu = 0;
    DashboardTimes firstPage;
    for (const int count : {1000, 100000}) {
        QTemporaryDir dir(benchFolder() + u"/tallyfern-bench-XXXXXX"_s);
        const QString file = dir.filePath(u"preferences.sqlite"_s);
        std::unique_ptr<PreferenceStore> store = openStore(file);
        fillRecords(*store, count);
        // The process's first page pays for what every later one finds ready (fonts, styles, the
        // chart's first scene): counted apart, not among the five.
        if (count == 1000)
            firstPage = openDashboard();
        (count == 1000 ? small : large) = openDashboardTimes(5);
        if (count == 100000) {
            fileBytes = recordBytes(file);
            workerCpu = benchCompute(*store, 5);
        }
        PreferenceStore::setShared(nullptr);
    }
    bench::report("Dashboard figures shown, 100,000 records", large.ready, "1,000 records", small.ready);
    std::printf("%-44s %10.2f ms   (worst of 5; median %.2f ms; 1,000 records: worst %.2f, median %.2f)\n",
                "  longest the window went unserved, from making", large.stallWorst, large.stall, small.stallWorst,
                small.stall);
    std::printf("%-44s %10.2f ms   (1,000 records; once shown: %.2f ms)\n", "  the same, the process's first page",
                firstPage.longestStallMs, firstPage.loadingStallMs);
    std::printf("%-44s %10.2f ms   (worst of 5; median %.2f ms; 1,000 records: worst %.2f, median %.2f)\n",
                "  the same once the page is made and shown", large.loadingStallWorst, large.loadingStall,
                small.loadingStallWorst, small.loadingStall);
    std::printf("%-44s %10.2f ms   (median of 5; 1,000 records: %.2f ms); the worker's computation: %.2f ms "
                "of CPU time, %s\n",
                "  the window thread's CPU time, show to ready", large.loadingCpu, small.loadingCpu, workerCpu,
                large.loadingCpu < workerCpu ? "more than the window thread's: off it" : "not off the window thread?");
    std::printf("%-44s %10.1f MB   (median of 5; 1,000 records: %.1f MB); the records in the file: %.1f MB\n",
                "  peak memory above the process's before", large.peakGrowthKiB / 1024.0, small.peakGrowthKiB / 1024.0,
                fileBytes / 1e6);
}

void benchDashboard()
{
    benchDashboardPage();

    QTemporaryDir dir(benchFolder() + u"/tallyfern-bench-XXXXXX"_s);
    std::unique_ptr<PreferenceStore> store = openStore(dir.filePath(u"preferences.sqlite"_s));
    fillRecords(*store, 100000);

    // Export: the records, read on the store's writer thread, encoded and written on a worker.
    const QList<AttemptRecord> attempts = allRecords();
    const double readMs = bench::medianMs(5, [] { QCoro::waitFor(AttemptLog::records()); });
    QByteArray bytes;
    const double encodeMs = bench::medianMs(5, [&] { bytes = ResultCsv::encodeAttempts(attempts); });
    benchExport(dir.path(), "/dev/shm", bytes);
    QTemporaryDir disk(QDir::currentPath() + u"/tallyfern-bench-XXXXXX"_s);
    benchExport(disk.path(), "disk", bytes);
    benchWholeExport(attempts, 15);
    benchPageExport(15);
    std::printf("%-44s encode %.2f ms (worker); the records read, without answers: %.2f ms\n", "  export", encodeMs,
                readMs);

    benchReport(attempts);
    PreferenceStore::setShared(nullptr);
}

void benchBackup()
{
    QTemporaryDir dir(benchFolder() + u"/tallyfern-bench-XXXXXX"_s);
    const QString file = dir.filePath(u"preferences.sqlite"_s);
    {
        std::unique_ptr<PreferenceStore> store = openStore(file);
        fill(*store, 100000);
        // A question set that brings the file to about 100 MB.
        QByteArray big;
        big.reserve(96 * 1024 * 1024);
        big += '[';
        for (int q = 0; big.size() < 94 * 1024 * 1024; ++q)
            big += (q ? ",[\"" : "[\"") + QByteArray::number(q) + QByteArray(180, 'x') +
                   "\",\"a\",\"b\",\"c\",\"d\",\"a\"]";
        big += ']';
        store->setTextUtf8(PrefKey::ques, big);
        store->flush();
        PreferenceStore::setShared(nullptr);
    }
    SqliteConnection db;
    db.open(file);
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    db.close();
    const double sizeMb = QFileInfo(file).size() / 1e6;

    const QString ourCopy = dir.filePath(u"ours.sqlite"_s);
    const QString theirCopy = dir.filePath(u"theirs.sqlite"_s);
    const double ours = bench::medianMs(5, [&] {
        QString error;
        if (!StoreBackup::copyDatabase(file, ourCopy, &error))
            std::fprintf(stderr, "backup failed: %s\n", qPrintable(error));
    });
    const double shell = bench::medianMs(
        5,
        [&] {
            QProcess::execute(u"sqlite3"_s, {file, u".backup '%1'"_s.arg(theirCopy)});
        },
        [&] { QFile::remove(theirCopy); });
    // The shell's own start, so the ratio is of the copies alone.
    const double shellStart = bench::medianMs(5, [&] { QProcess::execute(u"sqlite3"_s, {u":memory:"_s, u""_s}); });
    char what[64];
    std::snprintf(what, sizeof what, "back-up of a %.0f MB store", sizeMb);
    bench::report(what, ours, "sqlite3 .backup", shell);
    std::printf("%-44s %10.2f ms   sqlite3 start alone: %.2f ms; ratio without it %.2f\n", "", ours, shellStart,
                ours / (shell - shellStart));

    // Restoring that back-up: the check (read as data under its limits, the rows copied into a
    // store made for them, that store opened and read) and the replacement of a live store, each
    // beside the plain page copy above.
    std::unique_ptr<PreferenceStore> live = openStore(dir.filePath(u"live.sqlite"_s));
    fill(*live, 1000);
    live->flush();
    std::shared_ptr<RestoreCandidate> candidate;
    const double checkMs = bench::medianMs(3, [&] {
        RestoreCheck check = QCoro::waitFor(checkRestoreFile(ourCopy));
        if (!check.candidate)
            std::fprintf(stderr, "restore check failed: %s\n", qPrintable(check.error));
        candidate = std::move(check.candidate);
    });
    std::snprintf(what, sizeof what, "restore check of the %.0f MB back-up", sizeMb);
    bench::report(what, checkMs, "its back-up (page copy)", ours);
    const double replaceMs = bench::millisecondsOf([&] {
        const RestoreOutcome outcome = QCoro::waitFor(restoreStore(std::move(candidate)));
        if (!outcome.error.isEmpty())
            std::fprintf(stderr, "restore failed: %s\n", qPrintable(outcome.error));
    });
    bench::report("  its replacement of a live store", replaceMs, "its back-up (page copy)", ours);
    std::printf("%-44s limits: %lld MB, %lld s\n", "", qlonglong(RestoreLimits().maxBytes >> 20),
                qlonglong(std::chrono::duration_cast<std::chrono::seconds>(RestoreLimits().maxTime).count()));
    live.reset();
    PreferenceStore::setShared(nullptr);
}

bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The admin frame past its prompt, as the administrator sees it.
struct Frame {
    QMainWindow window;
    ScreenStack* stack = new ScreenStack;
    AdminPage* page = new AdminPage;

    Frame()
    {
        window.resize(1280, 800);
        auto* home = new QWidget;
        stack->push(home);
        window.setCentralWidget(stack);
        window.show();
        stack->push(page);
        waitFor([&] { return page->passwordDialog() && page->passwordDialog()->isVisible(); });
        auto* edit = page->passwordDialog()->findChild<QLineEdit*>(u"passwordField"_s);
        edit->setText(u"teacher"_s);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &enter);
        waitFor([&] { return !page->passwordDialog() || !page->passwordDialog()->isVisible(); }, 10000);
    }

    template <typename Page> Page* show(int destination)
    {
        page->selectDestination(destination);
        Page* shown = nullptr;
        waitFor([&] { return (shown = page->findChild<Page*>()) != nullptr; });
        return shown;
    }
};

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int shots(const QString& folder)
{
    QDir().mkpath(folder);
    QTemporaryDir dir(benchFolder() + u"/tallyfern-shots-XXXXXX"_s);
    std::unique_ptr<PreferenceStore> store = openStore(dir.filePath(u"preferences.sqlite"_s));
    fill(*store, 60);
    fillRecords(*store, 60); // what the Dashboard and the results page read
    store->setText(PrefKey::admin, PasswordHash::hash(u"teacher"_s));
    store->flush();
    for (const bool dark : {false, true}) {
        Theme::apply(dark);
        const QString theme = dark ? u"dark"_s : u"light"_s;
        Frame frame;
        AdminHome* home = frame.page->findChild<AdminHome*>();
        waitFor([&] { return home && home->isLoaded(); }, 10000);
        settle(400);
        const QString shot = folder + u"/dashboard-"_s + theme + u".png"_s;
        frame.window.grab().save(shot);
        std::printf("%s\n", qPrintable(shot));

        auto* results = frame.show<AdminResults>(2);
        waitFor([&] { return results->isLoaded(); });
        results->searchEdit()->setText(u"science"_s);
        results->search();
        const QString pdf = dir.filePath(u"print-"_s + theme + u".pdf"_s);
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(150);
        QCoro::waitFor(results->printTo(&writer));
        const QString png = folder + u"/print-"_s + theme;
        QProcess::execute(u"pdftoppm"_s,
                          {u"-png"_s, u"-r"_s, u"80"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, u"-singlefile"_s, pdf, png});
        std::printf("%s.png\n", qPrintable(png));
    }
    PreferenceStore::setShared(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // The pages read the administrator's data: a session over a throw-away store.
    const QTemporaryDir login(benchFolder() + u"/tallyfern-login-XXXXXX"_s);
    const std::unique_ptr<AdminSession> session = bench::openAdminSession(login.filePath(u"preferences.sqlite"_s));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == u"--shots")
        return shots(args.at(2));
    if (args.size() >= 2 && args.at(1) == u"--dashboard") {
        benchDashboardPage();
        return 0;
    }
    if (args.size() >= 2 && args.at(1) == u"--export") {
        // The whole export alone (also what a profiler runs): read + encode + write, many rounds.
        QTemporaryDir dir(benchFolder() + u"/tallyfern-bench-XXXXXX"_s);
        std::unique_ptr<PreferenceStore> store = openStore(dir.filePath(u"preferences.sqlite"_s));
        fillRecords(*store, 100000);
        benchWholeExport(allRecords(), args.size() >= 3 ? args.at(2).toInt() : 15);
        benchPageExport(args.size() >= 3 ? args.at(2).toInt() : 15);
        PreferenceStore::setShared(nullptr);
        return 0;
    }
    if (args.size() >= 2 && args.at(1) == u"--backup") {
        benchBackup();
        return 0;
    }
    Theme::apply(false);
    benchDashboard();
    benchBackup();
    return 0;
}
