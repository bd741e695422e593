// SPDX-License-Identifier: GPL-3.0-or-later
// What each hand-tuned path of the text formats buys, beside the plain code in the same run. Built
// from the text sources as the program has them (bench_textpaths_as_built) and once per path with
// that path's plain code (bench_textpaths_plain_<path>: a TALLYFERN_PLAIN_* switch, or
// TALLYFERN_ARENA_COPIES for the string arena's use of Qt's private QString constructor).
// bench_textpaths runs each of them in turn, round after round, every one a fresh process alike,
// and prints each plain build's time over the program's.
#include "BenchUtil.h"
#include "text/CsvReader.h"
#include "text/JsonRows.h"
#include "text/Utf8.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr int questionCount = 100000;
constexpr int attemptCount = 100000;

// A question file as teachers write them: mostly ASCII sentences, some accented words, a quoted
// cell with a comma now and then.
QByteArray questionFile()
{
    QByteArray csv = "Question,A,B,C,D,Answer\r\n";
    for (int i = 0; i < questionCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        csv += "What is the capital city of the country numbered " + n + " in the atlas?,";
        csv += i % 7 == 0 ? "\"Paris, France\"," : "Paris,";
        csv += i % 5 == 0 ? "M\xC3\xBCnchen," : "Munich,";
        csv += "Lyon,Nice,Paris\r\n";
    }
    return csv;
}

QStringList attemptKeys()
{
    QStringList keys;
    keys.reserve(attemptCount);
    for (int i = 0; i < attemptCount; ++i)
        keys.append(u"%1-student name %2-%3th-Science"_s.arg(i).arg(i % 997).arg(5 + i % 8));
    return keys;
}

// Each figure of this build, in ms: the median of a few runs.
QMap<QString, double> measure()
{
    const QByteArray csv = questionFile();
    const auto* bytes = reinterpret_cast<const unsigned char*>(csv.constData());
    PackedRows rows;
    {
        CsvReader reader;
        reader.feed(csv);
        reader.finish();
        rows = reader.takeRows();
    }
    const QByteArray rowsJson = JsonRows::encodeRowsUtf8(rows);
    const QStringList keys = attemptKeys();
    const QByteArray listJson = JsonRows::encodeListUtf8(keys);

    QMap<QString, double> ms;
    // Twenty times over, so that the run is long enough to time.
    ms[u"UTF-8 check of the question file, 20 times"_s] = bench::medianMs(9, [&] {
        for (int i = 0; i < 20; ++i)
            if (!Utf8::isValid(bytes, bytes + csv.size()))
                qFatal("not UTF-8");
    });
    ms[u"question file read (CsvReader)"_s] = bench::medianMs(9, [&] {
        CsvReader reader;
        if (!reader.feed(csv) || !reader.finish() || reader.rows().size() != questionCount + 1)
            qFatal("read failed");
    });
    ms[u"question rows to JSON (the import's write)"_s] = bench::medianMs(9, [&] {
        if (JsonRows::encodeRowsUtf8(rows).isEmpty())
            qFatal("encode failed");
    });
    ms[u"attempt list to JSON (each recorded attempt)"_s] = bench::medianMs(9, [&] {
        if (JsonRows::encodeListUtf8(keys).isEmpty())
            qFatal("encode failed");
    });
    ms[u"question rows from JSON (quiz, page, dashboard)"_s] = bench::medianMs(9, [&] {
        if (JsonRows::decodeRows(QByteArrayView(rowsJson))->size() != questionCount + 1)
            qFatal("decode failed");
    });
    ms[u"attempt list from JSON (opening the store)"_s] = bench::medianMs(9, [&] {
        if (JsonRows::decodeList(QByteArrayView(listJson))->size() != attemptCount)
            qFatal("decode failed");
    });
    return ms;
}

void print(const QMap<QString, double>& ms)
{
    for (auto it = ms.cbegin(); it != ms.cend(); ++it)
        std::printf("%s\t%.4f\n", it.key().toUtf8().constData(), it.value());
}

QMap<QString, double> parse(const QByteArray& output)
{
    QMap<QString, double> ms;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 2)
            ms[QString::fromUtf8(parts[0])] = parts[1].toDouble();
    }
    return ms;
}

QMap<QString, double> runPeer(const QString& program)
{
    QProcess peer;
    peer.start(program, {u"--figures"_s});
    if (!peer.waitForFinished(600000) || peer.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return parse(peer.readAllStandardOutput());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// The plain builds, by the path each leaves out.
struct Plain {
    const char* program;
    const char* path;
};
constexpr Plain plainBuilds[] = {
    {"bench_textpaths_plain_ascii_runs", "SSE2 ASCII runs (UTF-8 check)"},
    {"bench_textpaths_plain_ascii_widen", "SSE2 ASCII widening (UTF-8 decode)"},
    {"bench_textpaths_plain_json_utf16_write", "SSE2 JSON write of UTF-16"},
    {"bench_textpaths_plain_json_scan", "SSE2 JSON string scan"},
    {"bench_textpaths_plain_csv_scan", "SSE2 CSV cell scan"},
    {"bench_textpaths_plain_arena_copies", "arena: private QString ctor"},
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
        print(measure());
        return 0;
    }
    const QString dir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    // Every build in turn, each round starting one build further on, so that no build always runs
    // first or right after the same one.
    constexpr int rounds = 7;
    const size_t builds = std::size(plainBuilds) + 1; // the last is the program's own
    QMap<QString, std::vector<double>> shipped;
    std::vector<QMap<QString, std::vector<double>>> plain(std::size(plainBuilds));
    for (int round = 0; round < rounds; ++round) {
        for (size_t step = 0; step < builds; ++step) {
            const size_t i = (size_t(round) + step) % builds;
            const bool own = i == std::size(plainBuilds);
            const QString program =
                dir + u'/' + (own ? u"bench_textpaths_as_built"_s : QString::fromLatin1(plainBuilds[i].program));
            for (const auto& [name, value] : runPeer(program).asKeyValueRange())
                (own ? shipped : plain[i])[name].push_back(value);
        }
    }
    std::printf("%d questions, %d attempt keys; median of %d rounds, each the median of 9 runs\n", questionCount,
                attemptCount, rounds);
    std::printf("time of the plain code over the program's (1.00: the path gains nothing there)\n");
    for (auto it = shipped.cbegin(); it != shipped.cend(); ++it) {
        const double ours = median(it.value());
        std::printf("%-48s %8.2f ms as built\n", it.key().toUtf8().constData(), ours);
        for (size_t i = 0; i < std::size(plainBuilds); ++i) {
            const double other = median(plain[i].value(it.key()));
            std::printf("    %-44s %8.2f ms  %5.2fx\n", plainBuilds[i].path, other, other / ours);
        }
    }
    return 0;
}
