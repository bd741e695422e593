// SPDX-License-Identifier: GPL-3.0-or-later
// One check of the administrator password (what the prompt runs on each Submit) at the costs the
// program stores, beside libsodium's INTERACTIVE and MODERATE costs, in the same run. The chosen
// costs are the most that keep one check under about half a second on a school computer.
#include "BenchUtil.h"
#include "access/PasswordHash.h"

#include <QString>

#include <cstdio>

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace {

struct Costs {
    const char* name;
    unsigned long long ops;
    size_t mem;
};

QByteArray hashWith(const Costs& costs, const QByteArray& password)
{
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.constData(), quint64(password.size()), costs.ops, costs.mem) != 0)
        return {};
    return QByteArray(out);
}

} // namespace

int main()
{
    if (sodium_init() < 0) {
        std::fprintf(stderr, "libsodium cannot start\n");
        return 1;
    }
    const int runs = 7;
    const QByteArray password = "correct horse battery";
    const Costs all[] = {
        {"Tallyfern (stored costs)", PasswordHash::opsLimit, PasswordHash::memLimitBytes},
        {"libsodium INTERACTIVE", crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE},
        {"libsodium MODERATE", crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE},
    };
    std::printf("one password check (crypto_pwhash_str_verify), median of %d, the three taking turns\n", runs);
    QList<QByteArray> stored;
    for (const Costs& c : all)
        stored.append(hashWith(c, password));
    std::vector<std::vector<double>> times(std::size(all));
    for (int run = 0; run < runs; ++run) {
        for (size_t i = 0; i < std::size(all); ++i) {
            times[i].push_back(bench::millisecondsOf([&] {
                if (crypto_pwhash_str_verify(stored.at(qsizetype(i)).constData(), password.constData(),
                                             quint64(password.size())) != 0)
                    std::fprintf(stderr, "the check failed\n");
            }));
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ours = median(times[0]);
    for (size_t i = 0; i < std::size(all); ++i) {
        const double ms = median(times[i]);
        std::printf("  %-26s %3zu MiB, %llu passes %10.1f ms   ratio to ours %.2f\n", all[i].name,
                    all[i].mem / (1024 * 1024), all[i].ops, ms, ms / ours);
    }
    // The program's own path: the parameter check, then libsodium, as the prompt calls it.
    const QString form = QString::fromLatin1(stored.at(0));
    const QString typed = QString::fromUtf8(password);
    std::printf("  %-44s %10.1f ms\n", "PasswordHash::verify (what the prompt runs)",
                bench::medianMs(runs, [&] { (void)PasswordHash::verify(form, typed); }));
    std::printf("  %-44s %10.1f ms\n", "PasswordHash::hash (a new password stored)",
                bench::medianMs(3, [&] { (void)PasswordHash::hash(typed); }));
    return 0;
}
