// SPDX-License-Identifier: GPL-3.0-or-later
// The dashboard, the export and the back-up at scale.
//
//   bench_dashboard               the figures below, each beside its peer
//   bench_dashboard --shots DIR   screenshots of the dashboard (light, dark) and a printed page as
//                                 PDF (light, dark) in DIR
//
// Dashboard: 100,000 attempts stored; the time from making the page until its figures are shown,
// and the longest the window's event loop went unserved meanwhile (a 2 ms timer's largest gap).
// Export: the CSV of 100,000 attempts (encode + write through a temporary file and rename) beside
// writing the same bytes with one buffered fwrite. Back-up: a 100 MB store copied with the online
// backup API beside `sqlite3 FILE ".backup COPY"` on the same file.

#include "AdminHome.h"
#include "AdminPage.h"
#include "AdminResult.h"
#include "BenchUtil.h"
#include "platform/PasswordHash.h"
#include "platform/PreferenceStore.h"
#include "platform/SqliteConnection.h"
#include "platform/StoreBackup.h"
#include "results/AttemptValues.h"
#include "results/ResultCsv.h"
#include "shared_pref_work.h"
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
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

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
        const QString key = u"%1-%2-%3-%4"_s.arg(100 + i % 997)
                                .arg(attempts > 100 ? u"student %1"_s.arg(i) : names.at(i % names.size()))
                                .arg(classes.at((i * 3) % classes.size()))
                                .arg(subjects.at(i % subjects.size()));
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
    store.setTextUtf8(PrefKey::ques, JsonRows::encodeRowsUtf8(rows));
    store.flush();
}

struct DashboardTimes {
    double readyMs = 0;
    double longestStallMs = 0;
};

DashboardTimes openDashboard()
{
    DashboardTimes t;
    QElapsedTimer clock;
    QTimer ticker;
    qint64 last = 0;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const qint64 now = clock.nsecsElapsed();
        t.longestStallMs = std::max(t.longestStallMs, (now - last) / 1e6);
        last = now;
    });
    clock.start();
    ticker.start();
    AdminHome page;
    page.resize(1280, 800);
    bool ready = false;
    QObject::connect(&page, &AdminHome::figuresShown, &page, [&] {
        page.repaint();
        t.readyMs = clock.nsecsElapsed() / 1e6;
        ready = true;
    });
    page.show();
    while (!ready && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    return t;
}

void benchDashboard()
{
    QTemporaryDir dir(benchFolder() + u"/tallyfern-bench-XXXXXX"_s);
    std::unique_ptr<PreferenceStore> store = openStore(dir.filePath(u"preferences.sqlite"_s));
    fill(*store, 1000);
    std::vector<double> small, large, stall;
    for (int i = 0; i < 5; ++i)
        small.push_back(openDashboard().readyMs);
    fill(*store, 100000);
    for (int i = 0; i < 5; ++i) {
        const DashboardTimes t = openDashboard();
        large.push_back(t.readyMs);
        stall.push_back(t.longestStallMs);
    }
    std::sort(small.begin(), small.end());
    std::sort(large.begin(), large.end());
    std::sort(stall.begin(), stall.end());
    bench::report("dashboard ready, 100,000 attempts", large[2], "1,000 attempts", small[2]);
    std::printf("%-44s %10.2f ms   (median of 5; the longest of the 5: %.2f ms)\n",
                "  longest the event loop went unserved", stall[2], stall[4]);

    // Export: the values read, then encoded and written on the worker thread.
    const QString csv = dir.filePath(u"export.csv"_s);
    QList<AttemptValue> attempts;
    const double readMs = bench::medianMs(5, [&] { attempts = QCoro::waitFor(readAttemptValues()); });
    QByteArray bytes;
    const double encodeMs = bench::medianMs(5, [&] { bytes = ResultCsv::encode(attempts); });
    const double writeMs = bench::medianMs(5, [&] {
        QString error;
        if (!ResultCsv::writeFile(csv, bytes, &error))
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
    });
    const QByteArray plainPath = QFile::encodeName(dir.filePath(u"plain.csv"_s));
    const double plain = bench::medianMs(5, [&] {
        std::FILE* f = std::fopen(plainPath.constData(), "wb");
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
        std::fclose(f);
    });
    bench::report("export: write (temporary file + rename)", writeMs, "fwrite of the same bytes", plain);
    bench::report("export: encode + write, 100,000 attempts", encodeMs + writeMs, "fwrite of the same bytes", plain);
    std::printf("%-44s %.1f MB; reading the values first: %.2f ms\n", "", bytes.size() / 1e6, readMs);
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
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == u"--shots")
        return shots(args.at(2));
    Theme::apply(false);
    benchDashboard();
    benchBackup();
    return 0;
}
