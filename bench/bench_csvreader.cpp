// SPDX-License-Identifier: GPL-3.0-or-later
// The question file reader against its peers, on the same generated files, in one run:
// CsvReader (through readQuestionFile, 64 KiB pieces), reading the file alone in 64 KiB pieces,
// a plain character loop over QString::fromUtf8(readAll()), Python's csv module and the npm
// packages papaparse and csv-parse. Every measurement runs in a process of its own, so that its
// peak memory (VmHWM) is its own; times are the best of a few runs. A second table gives the
// reader's peak on the files that cost most per byte (gen_questions.py writes them): the peak as a
// whole, and less the process's own baseline (the peak of reading the same file alone in 64 KiB
// pieces: the program, Qt and one piece).
//
// usage: bench_csvreader [DATA_DIR]      (default: bench/data beside this file)
//        bench_csvreader --measure MODE FILE   (one measurement; prints "seconds rows peak_kib")

#include "BenchUtil.h"
#include "questions/QuestionFile.h"
#include "text/CsvReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The folder comes from a build-time macro; main looks under it for the data folder,
// gen_questions.py and the node_modules that hold papaparse and csv-parse.
const QString benchDir = QString::fromUtf8(TALLYFERN_BENCH_DIR);

// The naive way: decode the whole file, then walk its characters.
Q_NEVER_INLINE qsizetype plainLoop(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The whole file is read and then decoded in one piece, so this way's peak holds both the
    // bytes and the decoded QString on top of the rows.
    const QString text = QString::fromUtf8(f.readAll());
    QuestionRows rows;
    QStringList row;
    QString cell;
    // `start` is true only at the first character of a cell, and only there does a quote open a
    // quoted cell; a quote met later in an unquoted cell is dropped (see the last branch below).
    bool inQuotes = false, start = true;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (start) {
            start = false;
            if (c == u'"') {
                inQuotes = true;
                continue;
            }
        }
        if (inQuotes) {
            if (c == u'"') {
                // Inside quotes a doubled quote stands for one: the cell "a""b" gives a"b, and `i`
                // skips the second quote.
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    cell += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == u',') {
            row.append(cell);
            cell.clear();
            start = true;
        } else if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
            ++i;
            row.append(cell);
            cell.clear();
            rows.append(row);
            row.clear();
            start = true;
        } else if (c != u'"') {
            cell += c;
        }
    }
    // Keeps a last row that has no closing CRLF: "a,b" gives one row here, while "a,b\r\n" was
    // already added by the CRLF branch and adds nothing more. An empty file gives 0 rows.
    if (!start || !row.isEmpty()) {
        row.append(cell);
        rows.append(row);
    }
    return rows.size();
}

// The baseline: each read reuses one 64 KiB buffer and the bytes are thrown away, so the peak is
// the process itself plus that one piece. It returns the byte count, which then shows in the
// table's rows column.
qsizetype readAlone(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    const auto piece = std::make_unique<char[]>(65536);
    qint64 total = 0;
    for (qint64 n; (n = f.read(piece.get(), 65536)) > 0;)
        total += n;
    return qsizetype(total);
}

// Runs inside a child process started with --measure, and prints "seconds rows peak_kib" for the
// parent to parse.
int measure(const QString& mode, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype rows = -1;
    if (mode == u"reader") {
        const CsvReadResult r = readQuestionFile(path);
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return 1;
        }
        rows = r.rows.size();
        // The time is taken before the peak is read and before the rows are freed, so neither of
        // those is counted.
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("%.6f %lld %lld\n", seconds, qlonglong(rows), qlonglong(bench::peakKiB()));
        std::fflush(stdout);
        std::_Exit(0); // the rows are dropped by the exit, not timed
    }
    // Any mode other than reader, read or plain leaves `rows` at -1 and still prints a line and
    // exits with 0.
    if (mode == u"read")
        rows = readAlone(path);
    else if (mode == u"plain")
        rows = plainLoop(path);
    std::printf("%.6f %lld %lld\n", timer.nsecsElapsed() / 1e9, qlonglong(rows), qlonglong(bench::peakKiB()));
    return 0;
}

// A default Result has ok false; runOnce returns one of these on any failure.
struct Result {
    double seconds = 0;
    qint64 rows = -1;
    qint64 peakKiB = 0;
    bool ok = false;
};

// Each script prints the same three fields as measure: its own parse time, the number of rows and
// the peak resident memory as the OS reports it.
const char* pythonScript = R"(
import csv, resource, sys, time
t = time.perf_counter()
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
t = time.perf_counter() - t
print('%.6f %d %d' % (t, len(rows), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
)";

// With node -e, the arguments after "--" are argv[1] (the file) and argv[2] (the bench folder);
// require.resolve looks the package up from that folder.
const char* papaScript = R"(
const fs = require('fs'); const Papa = require(require.resolve('papaparse', { paths: [process.argv[2]] }));
const t = process.hrtime.bigint();
const text = fs.readFileSync(process.argv[1], "utf8");
const r = Papa.parse(text, { newline: '\r\n' });
const s = Number(process.hrtime.bigint() - t) / 1e9;
console.log(s.toFixed(6), r.data.length, process.resourceUsage().maxRSS);
)";

const char* csvParseScript = R"(
const fs = require('fs'); const { parse } = require(require.resolve('csv-parse/sync', { paths: [process.argv[2]] }));
const t = process.hrtime.bigint();
const text = fs.readFileSync(process.argv[1], "utf8");
const rows = parse(text, { relax_quotes: true, relax_column_count: true, bom: true });
const s = Number(process.hrtime.bigint() - t) / 1e9;
console.log(s.toFixed(6), rows.length, process.resourceUsage().maxRSS);
)";

// A run counts only if it finishes within ten minutes with exit code 0. simplified() turns the
// trailing newline and any runs of spaces into single spaces, so the output splits into its
// fields.
Result runOnce(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    const QList<QByteArray> f = p.readAllStandardOutput().simplified().split(' ');
    if (f.size() < 3)
        return {};
    return {f[0].toDouble(), f[1].toLongLong(), f[2].toLongLong(), true};
}

// Keeps the fastest run's time and rows but the largest peak over all runs: runs of 1.2 s at 100
// MiB and 1.0 s at 110 MiB give 1.0 s and 110 MiB. Any failed run makes the whole result fail.
Result best(int runs, const QString& program, const QStringList& args)
{
    Result b;
    for (int i = 0; i < runs; ++i) {
        const Result r = runOnce(program, args);
        if (!r.ok)
            return r;
        if (!b.ok || r.seconds < b.seconds)
            b = Result{r.seconds, r.rows, b.ok ? std::max(b.peakKiB, r.peakKiB) : r.peakKiB, true};
    }
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A child started by this program: exactly "--measure MODE FILE".
    if (args.size() == 4 && args[1] == u"--measure")
        return measure(args[2], args[3]);

    const QString dataDir = args.size() > 1 ? args[1] : benchDir + u"/data"_s;
    const QString self = app.applicationFilePath();
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    const QString node = QStandardPaths::findExecutable(u"node"_s);
    const QString modules = benchDir + u"/node_modules/"_s;
    const bool haveNode =
        !node.isEmpty() && QFileInfo::exists(modules + u"papaparse"_s) && QFileInfo::exists(modules + u"csv-parse"_s);
    if (!haveNode)
        std::printf("(papaparse and csv-parse not installed: run bench/setup)\n");

    const QStringList files = {u"questions-1MB.csv"_s, u"questions-10MB.csv"_s, u"questions-100MB.csv"_s};
    const QStringList shapes = {u"questions-100MB.csv"_s,  u"questions-100MB-lf.csv"_s, u"one-letter-cells-52MB.csv"_s,
                                u"empty-cells-52MB.csv"_s, u"short-rows-52MB.csv"_s,    u"one-long-cell-200MB.csv"_s};
    // If any file is missing, the generator is run once for the whole folder; the break stops it
    // from running again.
    for (const QString& name : files + shapes)
        if (!QFileInfo::exists(dataDir + u'/' + name)) {
            std::printf("generating the question files in %s\n", qPrintable(dataDir));
            QProcess::execute(python, {benchDir + u"/gen_questions.py"_s, dataDir});
            break;
        }

    std::printf("%-20s %-26s %9s %9s %11s %8s %10s\n", "file", "reader", "MB/s", "seconds", "peak MiB", "peak/file",
                "rows");
    for (const QString& name : files) {
        const QString path = dataDir + u'/' + name;
        const double mb = QFileInfo(path).size() / 1e6;
        // Fewer runs for larger files: 1 MB gets 5 runs, 10 MB gets 3 and 100 MB gets 1.
        const int runs = mb < 5 ? 5 : mb < 50 ? 3 : 1;
        struct Row {
            const char* label;
            Result r;
        };
        QList<Row> table;
        table.append({"CsvReader", best(runs, self, {u"--measure"_s, u"reader"_s, path})});
        table.append({"read alone, 64 KiB", best(runs, self, {u"--measure"_s, u"read"_s, path})});
        table.append({"fromUtf8 + char loop", best(runs, self, {u"--measure"_s, u"plain"_s, path})});
        if (!python.isEmpty())
            table.append({"Python csv", best(runs, python, {u"-c"_s, QString::fromUtf8(pythonScript), path})});
        if (haveNode) {
            table.append(
                {"papaparse", best(runs, node, {u"-e"_s, QString::fromUtf8(papaScript), u"--"_s, path, benchDir})});
            table.append(
                {"csv-parse", best(runs, node, {u"-e"_s, QString::fromUtf8(csvParseScript), u"--"_s, path, benchDir})});
        }
        // CsvReader's MB/s is the reference for every other row, and is 0 if its run failed.
        const double ours = table[0].r.ok ? mb / table[0].r.seconds : 0;
        for (const Row& row : table) {
            if (!row.r.ok) {
                std::printf("%-20s %-26s failed\n", qPrintable(name), row.label);
                continue;
            }
            const double rate = mb / row.r.seconds;
            // peak/file is the peak in bytes over the file's bytes: a 200 MiB peak on a 100 MB
            // file shows about 2.10x.
            std::printf("%-20s %-26s %9.1f %9.3f %11.1f %8.2fx %10lld", qPrintable(name), row.label, rate,
                        row.r.seconds, row.r.peakKiB / 1024.0, row.r.peakKiB * 1024.0 / (mb * 1e6),
                        qlonglong(row.r.rows));
            // The speed-up is printed for the parsers only, not for CsvReader itself or the
            // read-only baseline. CsvReader at 200 MB/s against a peer at 50 MB/s shows 4.0x.
            if (&row != &table[0] && std::string_view(row.label) != "read alone, 64 KiB")
                std::printf("   CsvReader %.1fx faster", ours / rate);
            std::printf("\n");
        }
        std::fflush(stdout);
    }

    std::printf("\n%-26s %9s %9s %11s %13s %9s %15s\n", "file (CsvReader)", "MB/s", "seconds", "peak MiB",
                "baseline MiB", "peak/file", "(peak-base)/file");
    // Each shape gets one run of the reader and one read-alone run. Subtracting the read-alone
    // peak leaves what parsing costs beyond the process, Qt and one piece.
    for (const QString& name : shapes) {
        const QString path = dataDir + u'/' + name;
        if (!QFileInfo::exists(path)) {
            std::printf("%-26s missing: run bench/gen_questions.py\n", qPrintable(name));
            continue;
        }
        const double bytes = double(QFileInfo(path).size());
        const Result r = best(1, self, {u"--measure"_s, u"reader"_s, path});
        const Result base = best(1, self, {u"--measure"_s, u"read"_s, path});
        if (!r.ok || !base.ok) {
            std::printf("%-26s failed\n", qPrintable(name));
            continue;
        }
        std::printf("%-26s %9.1f %9.3f %11.1f %13.1f %8.2fx %14.2fx\n", qPrintable(name), bytes / 1e6 / r.seconds,
                    r.seconds, r.peakKiB / 1024.0, base.peakKiB / 1024.0, r.peakKiB * 1024.0 / bytes,
                    (r.peakKiB - base.peakKiB) * 1024.0 / bytes);
        std::fflush(stdout);
    }
    return 0;
}
