// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the store through Qt Sql (the QSQLITE driver) against the SQLite C API the store uses,
// in the same run: the same file of 100,000 student keys read into the same QHash of UTF-16 texts,
// and the store's own open and load beside them. Needs the QSQLITE driver (Debian: libqt6sql6-sqlite).
#include "BenchUtil.h"
#include "store/PreferenceStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <sqlite3.h>

#include <ctime>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int entryCount = 100000;

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("sqlite: %s", sqlite3_errmsg(db));
}

// The keys and score texts of bench_store, written in one transaction into a store the program made.
void fill(const QString& path)
{
    QString error;
    if (!PreferenceStore::open(path, &error))
        qFatal("%s", qPrintable(error));
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* stmt = nullptr;
    check(
        sqlite3_prepare_v2(db, "INSERT INTO preferences (key, type, value) VALUES (?, 'text', ?)", -1, &stmt, nullptr),
        db);
    for (int i = 0; i < entryCount; ++i) {
        const std::string key =
            u"%1-student number %2 name-%3th-General Science"_s.arg(1000 + i).arg(i).arg(5 + i % 8).toStdString();
        const std::string value = std::to_string(i % 11) + " / 10";
        sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, value.data(), int(value.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(stmt), db);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

QHash<QString, QString> loadWithCApi(const QString& path)
{
    QHash<QString, QString> values;
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT key, type, value FROM preferences", -1, &stmt, nullptr), db);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto text = [stmt](int column) {
            return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(stmt, column)),
                                      sqlite3_column_bytes16(stmt, column) / 2);
        };
        values.insert(text(0), text(2));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return values;
}

QHash<QString, QString> loadWithQtSql(const QString& path)
{
    QHash<QString, QString> values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bench"_s);
        db.setDatabaseName(path);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!db.open())
            qFatal("Qt Sql: %s", qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        query.setForwardOnly(true); // no cache of every row: the fastest way Qt Sql reads
        if (!query.exec(u"SELECT key, type, value FROM preferences"_s))
            qFatal("Qt Sql: %s", qPrintable(query.lastError().text()));
        while (query.next())
            values.insert(query.value(0).toString(), query.value(2).toString());
    }
    QSqlDatabase::removeDatabase(u"bench"_s);
    return values;
}

// CPU time of the whole process (every thread), in ms.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (!QSqlDatabase::isDriverAvailable(u"QSQLITE"_s)) {
        std::printf("bench_qtsql: Qt's QSQLITE driver is not installed (Debian: libqt6sql6-sqlite); skipped\n");
        return 0;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"preferences.sqlite"_s);
    fill(path);
    std::printf("store of %d student keys (%lld bytes), read into QHash<QString, QString>\n", entryCount,
                QFile(path).size());

    // The two loads take turns, so a busy machine slows both alike; the figures are the medians of
    // the process's CPU time (what the load itself costs) and of the wall time.
    const auto cApi = [&] {
        if (loadWithCApi(path).size() != entryCount)
            qFatal("C API load failed");
    };
    const auto qtSql = [&] {
        if (loadWithQtSql(path).size() != entryCount)
            qFatal("Qt Sql load failed");
    };
    const auto store = [&] {
        QString error;
        auto opened = PreferenceStore::open(path, &error);
        if (!opened || opened->size() != entryCount)
            qFatal("store load failed");
    };
    std::vector<double> cpu[3], wall[3];
    const std::function<void()> loads[3] = {cApi, qtSql, store};
    for (int round = 0; round < 9; ++round) {
        for (int i = 0; i < 3; ++i) {
            const double cpuStart = cpuMs();
            wall[i].push_back(bench::millisecondsOf(loads[i]));
            cpu[i].push_back(cpuMs() - cpuStart);
        }
    }
    bench::report("load 100,000 entries, CPU: SQLite C API", median(cpu[0]), "Qt Sql (QSQLITE)", median(cpu[1]));
    bench::report("load 100,000 entries, wall: SQLite C API", median(wall[0]), "Qt Sql (QSQLITE)", median(wall[1]));
    bench::report("the store's own open and load, CPU", median(cpu[2]), "Qt Sql (QSQLITE)", median(cpu[1]));
    bench::report("the store's own open and load, wall", median(wall[2]), "Qt Sql (QSQLITE)", median(wall[1]));
    return 0;
}
