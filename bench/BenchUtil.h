// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

// Small timing helpers shared by the benchmarks: the median of repeated runs, printed side by side.
namespace bench {

inline double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// `prepare` runs before each timed run and is not counted.
inline double medianMs(int runs, const std::function<void()>& work, const std::function<void()>& prepare = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        times.push_back(millisecondsOf(work));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median times of several works timed in turn, one of each per round: on a shared machine a
// change of load between them then falls on all of them alike.
inline std::vector<double> interleavedMediansMs(int rounds, const std::vector<std::function<void()>>& works)
{
    std::vector<std::vector<double>> times(works.size());
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < works.size(); ++i)
            times[i].push_back(millisecondsOf(works[i]));
    std::vector<double> medians;
    for (std::vector<double>& t : times) {
        std::sort(t.begin(), t.end());
        medians.push_back(t[t.size() / 2]);
    }
    return medians;
}

// The process's peak resident memory (VmHWM) in KiB, or -1 where /proc is not there.
inline qint64 peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

inline void report(const char* what, double ours, const char* peerName, double peer)
{
    std::printf("%-44s %10.2f ms   %-22s %10.2f ms   ratio %.2f\n", what, ours, peerName, peer, ours / peer);
    std::fflush(stdout);
}

} // namespace bench
