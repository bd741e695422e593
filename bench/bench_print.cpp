// SPDX-License-Identifier: GPL-3.0-or-later
// The printed report: painted alone and with the progress the results page asks for (the same
// run), the longest the window goes unserved while the page prints with its progress dialog, and
// how soon Cancel stops a long print.
//
//   bench_print [ENTRIES [PAGE_ENTRIES]]   (default 100,000 painted alone, a tenth of it from the page)
#include "AdminBench.h"
#include "BenchUtil.h"
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "screens/AdminResult.h"
#include "store/PreferenceStore.h"
#include "ui/PrintProgressDialog.h"
#include "ui/ResultReport.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPdfWriter>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString benchFolder()
{
    return QDir(u"/dev/shm"_s).exists() ? u"/dev/shm"_s : QDir::tempPath();
}

// Submitted attempts of 10 answers, as the quiz records them.
QList<AttemptRecord> makeAttempts(qsizetype count)
{
    QList<AttemptRecord> attempts;
    attempts.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        AttemptRecord attempt = AttemptLog::begin(QString::number(i), u"student %1"_s.arg(i), u"Student %1"_s.arg(i),
                                                  i % 2 ? u"7th"_s : u"5th"_s, i % 3 ? u"Science"_s : u"Maths"_s);
        attempt.submittedAt = attempt.startedAt;
        attempt.questionCount = 10;
        attempt.score = int(i % 11);
        attempt.answers = QList<qint8>(10, qint8(i % 4));
        attempts.append(attempt);
    }
    return attempts;
}

// A 2 ms timer on the event loop; each gap longer than that is time the window went unserved.
class StallMeter {
public:
    StallMeter()
    {
        m_ticker.setInterval(2);
        QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, (now - m_last) / 1e6);
            m_last = now;
        });
        m_clock.start();
        m_ticker.start();
    }
    double longestMs() const { return m_longest; }

private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_last = 0;
    double m_longest = 0;
};

void paintAlone(const QList<AttemptRecord>& attempts, const QString& pdf)
{
    const QDateTime when = QDateTime::currentDateTime();
    const auto plain = [&] {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        ResultReport::print(attempts, QString(), when, &writer);
    };
    // What the page's worker adds: its progress and its cancel flag, asked every 32 rows.
    std::atomic_bool cancel = false;
    std::atomic<qsizetype> shown = 0;
    const auto withProgress = [&] {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        ResultReport::print(attempts, QString(), when, &writer, [&](qsizetype done, qsizetype) {
            shown.store(done);
            return !cancel.load();
        });
    };
    const double plainMs = bench::medianMs(3, plain);
    const double progressMs = bench::medianMs(3, withProgress);
    char what[96];
    std::snprintf(what, sizeof what, "report painted, %lld entries, with progress", qlonglong(attempts.size()));
    bench::report(what, progressMs, "without progress", plainMs);
}

// The results page over a store of `count` attempts, printing them to a PDF with its dialog.
void printFromPage(qsizetype count, const QString& folder)
{
    QString error;
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(folder + u"/preferences.sqlite"_s, &error);
    if (!store) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        std::exit(1);
    }
    PreferenceStore::setShared(store.get());
    const QList<AttemptRecord> attempts = makeAttempts(count);
    for (const AttemptRecord& attempt : attempts)
        store->writeAttempt(attempt);
    store->flush();

    const QString pdf = folder + u"/page.pdf"_s;
    AdminResults page;
    page.resize(1280, 800);
    page.show();
    while (!page.isLoaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Twice: the first print also makes the process's first dialog of its kind.
    double printMs = 0;
    for (const char* which : {"first", "second"}) {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        StallMeter meter;
        printMs = bench::millisecondsOf([&] { QCoro::waitFor(page.printTo(&writer)); });
        char what[96];
        std::snprintf(what, sizeof what, "  longest the window went unserved, %s print", which);
        std::printf("%-44s %10.2f ms   (printing %lld entries from the page took %.0f ms)\n", what, meter.longestMs(),
                    qlonglong(count), printMs);
    }

    // The peer: the same painting on a worker, with no dialog and no progress.
    {
        const QList<AttemptRecord> shown = page.shownAttempts();
        StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        QFuture<void> work = QtConcurrent::run([&shown, &pdf] {
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            ResultReport::print(shown, QString(), QDateTime::currentDateTime(), &writer);
        });
        while (!work.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("%-44s %10.2f ms   (%.0f ms)\n", "  the same on a bare worker, no dialog", meter.longestMs(),
                    clock.nsecsElapsed() / 1e6);
    }

    // Cancel a quarter of the way in: from the press to the dialog gone.
    double stopMs = 0;
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QElapsedTimer pressed;
        std::optional<QCoro::Task<ResultReport::Printed>> task;
        // The window thread's share of the start: the worker started, the dialog made and shown.
        const double startMs = bench::millisecondsOf([&] { task.emplace(page.printTo(&writer)); });
        QCoro::Task<ResultReport::Printed> printing = std::move(*task);
        std::printf("%-44s %10.2f ms\n", "  Print started: the window thread's part", startMs);
        QPointer<PrintProgressDialog> dialog = page.printDialog();
        QElapsedTimer started;
        started.start();
        while (dialog && started.elapsed() < printMs / 4)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (dialog) {
            pressed.start();
            dialog->cancel();
        }
        const ResultReport::Printed printed = QCoro::waitFor(std::move(printing));
        stopMs = pressed.isValid() ? pressed.nsecsElapsed() / 1e6 : 0;
        std::printf("%-44s %10.2f ms   (cancelled: %s after %d pages; a row paints in %.3f ms)\n",
                    "  Cancel pressed to the print stopped", stopMs, printed.cancelled ? "yes" : "no", printed.pages,
                    printMs / count);
    }
    PreferenceStore::setShared(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    Theme::apply(false);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype entries = args.size() >= 2 ? args.at(1).toLongLong() : 100000;
    QTemporaryDir dir(benchFolder() + u"/tallyfern-bench-XXXXXX"_s);
    const std::unique_ptr<AdminSession> session = bench::openAdminSession(dir.filePath(u"login.sqlite"_s));
    paintAlone(makeAttempts(entries), dir.filePath(u"report.pdf"_s));
    printFromPage(args.size() >= 3 ? args.at(2).toLongLong() : entries / 10, dir.path());
    return 0;
}
