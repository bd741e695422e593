// SPDX-License-Identifier: GPL-3.0-or-later
// The question import, step by step, beside the reader alone on the same file, in one run:
//   reader alone   readQuestionFile (what getPlatFormDependentCSVData runs on its worker thread)
//   import         the program's own steps: read, prepare the rows (QuestionImport::prepare: the
//                  checks, the header and empty rows left out), QuestionSetStore::store ("ques"
//                  and "subject", each waited for), the records (made meanwhile on another core)
//   quiz opening   a new process: open the store holding the imported set (loads every entry),
//                  decode "ques" (getQuestionsFromSharedPref) and make the records
// Each measurement runs in a process of its own so that its peak memory (VmHWM) is its own; the
// peak is reset (/proc/self/clear_refs) before each step, so a step's peak is the most the process
// held during that step, the data of earlier steps included. Times are the best of a few runs.
//
// usage: bench_import [DATA_DIR]     (default: bench/data beside this file; the files of
//                                     bench_csvreader, made by gen_questions.py when missing)
//        bench_import --measure reader FILE
//        bench_import --measure import FILE STORE_DIR
//        bench_import --measure open STORE_DIR

#include "BenchUtil.h"
#include "access/shared_pref_work.h"
#include "questions/QuestionFile.h"
#include "questions/QuestionImport.h"
#include "questions/QuestionSetStore.h"
#include "questions/utils.h"
#include "store/PreferenceStore.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <map>
#include <string>

using namespace Qt::StringLiterals;

namespace {

const QString benchDir = QString::fromUtf8(TALLYFERN_BENCH_DIR);

void resetPeak()
{
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// One step of a measurement: "name seconds peak_kib" on its own line.
class Steps {
public:
    template <class F> auto step(const char* name, F&& work)
    {
        resetPeak();
        QElapsedTimer t;
        t.start();
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            print(name, t.nsecsElapsed());
        } else {
            auto result = work();
            print(name, t.nsecsElapsed());
            return result;
        }
    }

private:
    static void print(const char* name, qint64 ns)
    {
        std::printf("%s %.6f %lld\n", name, ns / 1e9, qlonglong(bench::peakKiB()));
    }
};

int measureReader(const QString& path)
{
    Steps s;
    const CsvReadResult r = s.step("read", [&] { return readQuestionFile(path); });
    return r.ok() ? 0 : 1;
}

int measureImport(const QString& path, const QString& storeDir)
{
    QString error;
    QFile::remove(storeDir + u"/preferences.sqlite"_s);
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(storeDir + u"/preferences.sqlite"_s, &error);
    if (!store) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    PreferenceStore::setShared(store.get());
    Steps s;
    CsvReadResult r = s.step("read", [&] { return readQuestionFile(path); });
    if (!r.ok())
        return 1;
    const QuestionImport::Prepared prepared =
        s.step("prepare", [&] { return QuestionImport::prepare(std::move(r.rows)); });
    if (!prepared.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(prepared.problem));
        return 1;
    }
    // As uploadCSV does: the records made on another core while the set is stored.
    QFuture<QList<Questions>> madeRecords =
        QtConcurrent::run([](PackedRows r) { return questionsFromRows(r); }, prepared.questions);
    const QuestionSetStore::Written written = s.step("store ques, subject", [&] {
        return QCoro::waitFor(QuestionSetStore::store(prepared.questions, [] { return u"Bench"_s; }));
    });
    const QList<Questions> records = s.step("records", [&] { return madeRecords.result(); });
    PreferenceStore::setShared(nullptr);
    return written.ok() && records.size() == prepared.questions.size() ? 0 : 1;
}

int measureOpen(const QString& storeDir)
{
    QString error;
    Steps s;
    std::unique_ptr<PreferenceStore> store =
        s.step("open store", [&] { return PreferenceStore::open(storeDir + u"/preferences.sqlite"_s, &error); });
    if (!store) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    PreferenceStore::setShared(store.get());
    const std::optional<QuestionRows> rows =
        s.step("decode ques", [&] { return QCoro::waitFor(getQuestionsFromSharedPref()); });
    if (!rows)
        return 1;
    const QList<Questions> records = s.step("records", [&] { return questionsFromRows(*rows); });
    PreferenceStore::setShared(nullptr);
    return records.size() == rows->size() ? 0 : 1;
}

using Figures = std::map<std::string, std::pair<double, qint64>>; // step -> seconds, peak KiB
using Ordered = QList<std::string>;

bool runOnce(const QString& self, const QStringList& args, Figures* figures, Ordered* order)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, QStringList{u"--measure"_s} + args);
    if (!p.waitForFinished(1200000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 3)
            continue;
        // The step's name may hold blanks: the last two fields are the figures.
        const std::string name =
            line.left(line.size() - f.at(f.size() - 1).size() - f.at(f.size() - 2).size() - 2).toStdString();
        (*figures)[name] = {f.at(f.size() - 2).toDouble(), f.at(f.size() - 1).toLongLong()};
        if (!order->contains(name))
            order->append(name);
    }
    return true;
}

// The run with the smallest total time.
bool best(int runs, const QString& self, const QStringList& args, Figures* out, Ordered* order, double* total)
{
    bool any = false;
    for (int i = 0; i < runs; ++i) {
        Figures f;
        if (!runOnce(self, args, &f, order))
            return false;
        double sum = 0;
        for (const auto& [name, v] : f)
            sum += v.first;
        if (!any || sum < *total) {
            *out = f;
            *total = sum;
            any = true;
        }
    }
    return any;
}

void printTable(const char* title, const Figures& f, const Ordered& order)
{
    std::printf("  %s\n", title);
    for (const std::string& name : order) {
        const auto it = f.find(name);
        if (it != f.end())
            std::printf("    %-16s %9.3f s   peak %8.1f MiB\n", name.c_str(), it->second.first,
                        it->second.second / 1024.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"--measure" && args[2] == u"reader")
        return measureReader(args[3]);
    if (args.size() == 5 && args[1] == u"--measure" && args[2] == u"import")
        return measureImport(args[3], args[4]);
    if (args.size() == 4 && args[1] == u"--measure" && args[2] == u"open")
        return measureOpen(args[3]);

    const QString dataDir = args.size() > 1 ? args[1] : benchDir + u"/data"_s;
    const QString self = app.applicationFilePath();
    const QStringList files = {u"questions-10MB.csv"_s, u"questions-100MB.csv"_s};
    for (const QString& name : files)
        if (!QFileInfo::exists(dataDir + u'/' + name)) {
            std::printf("generating the question files in %s\n", qPrintable(dataDir));
            QProcess::execute(QStandardPaths::findExecutable(u"python3"_s),
                              {benchDir + u"/gen_questions.py"_s, dataDir});
            break;
        }

    for (const QString& name : files) {
        const QString path = dataDir + u'/' + name;
        const double mb = QFileInfo(path).size() / 1e6;
        const int runs = mb < 50 ? 3 : 1;
        QTemporaryDir storeDir;
        Figures reader, import, open;
        Ordered readerOrder, importOrder, openOrder;
        double readerTotal = 0, importTotal = 0, openTotal = 0;
        std::printf("%s (%.1f MB), best of %d\n", qPrintable(name), mb, runs);
        if (!best(runs, self, {u"reader"_s, path}, &reader, &readerOrder, &readerTotal) ||
            !best(runs, self, {u"import"_s, path, storeDir.path()}, &import, &importOrder, &importTotal) ||
            !best(runs, self, {u"open"_s, storeDir.path()}, &open, &openOrder, &openTotal)) {
            std::printf("  failed\n");
            continue;
        }
        printTable("reader alone", reader, readerOrder);
        printTable("import (the steps of uploadCSV)", import, importOrder);
        printTable("quiz opening (new process on the imported store)", open, openOrder);
        const double storeLoad = open.count("open store") ? open.at("open store").first : 0;
        std::printf("  whole import     %9.3f s   = %.2fx the reader alone (target 3x)\n", importTotal,
                    importTotal / readerTotal);
        std::printf("  quiz decode      %9.3f s   = %.2fx the reader alone (target 3x)\n", openTotal - storeLoad,
                    (openTotal - storeLoad) / readerTotal);
        std::printf("  with store load  %9.3f s   = %.2fx the reader alone\n\n", openTotal, openTotal / readerTotal);
        std::fflush(stdout);
    }
    return 0;
}
