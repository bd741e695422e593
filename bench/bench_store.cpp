// SPDX-License-Identifier: GPL-3.0-or-later
// The preference store against the bare sqlite3 C API doing the same work, in the same run:
// loading 100,000 student keys (alone, and beside the 100,000 records the tests leave), one
// durable write of a 100,000-entry attempt list, one durable single-text write, and the upgrade of
// a layout-1 store of 100,000 attempts (its records made and indexed in one transaction). The
// bare peers open the file as the store does (no SQLite mutex, the write-ahead log).
//
// usage: bench_store                          every figure, in one run
//        bench_store --make FILE [--records]  the store of 100,000 keys (with their records)
//        bench_store --measure open|bare|std|lock FILE TIMES   one load, TIMES times over
//                                             (bench/callgrind-store.sh counts them)
#include "BenchUtil.h"
#include "store/AttemptTable.h"
#include "store/InstanceLock.h"
#include "store/PreferenceStore.h"
#include "store/StoreFile.h"
#include "text/JsonRows.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

constexpr int entryCount = 100000;

QString studentKey(int i)
{
    return u"%1-student number %2 name-%3th-General Science"_s.arg(1000 + i).arg(i).arg(5 + i % 8);
}

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("sqlite: %s", sqlite3_errmsg(db));
}

// Opened as the store opens its connections (each used by one thread at a time: no SQLite mutex),
// in the same write-ahead log mode.
sqlite3* openBare(const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
          db);
    check(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr), db);
    return db;
}

std::unordered_map<std::string, std::string> bareLoad(const QString& path)
{
    std::unordered_map<std::string, std::string> values;
    sqlite3* db = openBare(path);
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT key, type, value FROM preferences", -1, &stmt, nullptr), db);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        values.emplace(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                       reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return values;
}

// The same result as the store's in-memory copy: UTF-16 keys and values in a QHash. Each text is
// SQLite's UTF-8 bytes decoded by Qt (SIMD for ASCII), the quickest way to a QString from them;
// sqlite3_column_text16 would convert into a buffer of SQLite's own first and then copy it.
QHash<QString, QString> bareLoadQt(const QString& path)
{
    QHash<QString, QString> values;
    sqlite3* db = openBare(path);
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT key, type, value FROM preferences", -1, &stmt, nullptr), db);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto text = [stmt](int column) {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, column));
        };
        values.insert(text(0), text(2));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return values;
}

void bareUpsert(sqlite3* db, const std::string& key, const char* type, const std::string& value)
{
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO preferences (key, type, value) VALUES (?, ?, ?) ON CONFLICT (key) DO "
                             "UPDATE SET type = excluded.type, value = excluded.value",
                             -1, &stmt, nullptr),
          db);
    sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, type, -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 3, value.data(), int(value.size()), SQLITE_STATIC);
    check(sqlite3_step(stmt), db);
    sqlite3_finalize(stmt);
}

std::string bareEncode(const std::vector<std::string>& keys)
{
    std::string json = "[";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i)
            json += ',';
        json += '"';
        json += keys[i]; // the generated keys need no escaping
        json += '"';
    }
    json += ']';
    return json;
}

// A layout-1 store (the key-value rows alone) of `keys`, each with a score, and their attempt list.
void writeLayoutOne(const QString& path, const std::vector<std::string>& keys)
{
    QString error;
    if (!StoreFile::create(path, StoreFile::firstVersion, &error))
        qFatal("%s", qPrintable(error));
    sqlite3* db = openBare(path);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (size_t i = 0; i < keys.size(); ++i)
        bareUpsert(db, keys[i], "text", std::to_string(i % 11) + " / 10");
    bareUpsert(db, "studentList", "list", bareEncode(keys));
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The peer of the upgrade: the same records written with the bare C API into a copy of the same
// layout-1 file, in one transaction, with the same tables and index made.
void bareUpgrade(const QString& path, const std::vector<std::string>& keys)
{
    sqlite3* db = openBare(path);
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    check(sqlite3_exec(db, StoreFile::upgradeSql(StoreFile::firstVersion, StoreFile::recordsVersion).constData(),
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* stmt = nullptr;
    check(
        sqlite3_prepare_v2(db,
                           "INSERT INTO attempts (id, roll_number, name, name_typed, class, subject, student_key, "
                           "question_set, started_at, submitted_at, question_count, score, answers, host, account, "
                           "carried_over, list_position) VALUES (?, ?, ?, ?, ?, ?, ?, '', NULL, NULL, ?, ?, '[]', '', "
                           "'', 1, ?)",
                           -1, &stmt, nullptr),
        db);
    // In the order of their ids, as the table's tree takes rows fastest.
    std::vector<std::pair<std::string, size_t>> ids;
    for (size_t i = 0; i < keys.size(); ++i)
        ids.emplace_back(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), i);
    std::sort(ids.begin(), ids.end());
    for (const auto& [id, i] : ids) {
        const std::string& key = keys[i];
        const size_t a = key.find('-'), b = key.find('-', a + 1), c = key.find('-', b + 1);
        const std::string roll = key.substr(0, a), name = key.substr(a + 1, b - a - 1),
                          className = key.substr(b + 1, c - b - 1), subject = key.substr(c + 1);
        sqlite3_bind_text(stmt, 1, id.data(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, roll.data(), int(roll.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, name.data(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 4, name.data(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 5, className.data(), int(className.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 6, subject.data(), int(subject.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 7, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(stmt, 8, 10);
        sqlite3_bind_int64(stmt, 9, sqlite3_int64(i % 11));
        sqlite3_bind_int64(stmt, 10, sqlite3_int64(i));
        check(sqlite3_step(stmt), db);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    check(sqlite3_exec(db, StoreFile::upgradeSql(StoreFile::recordsVersion, StoreFile::schemaVersion).constData(),
                       nullptr, nullptr, nullptr),
          db);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

void copyOver(const QString& from, const QString& to)
{
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(to + suffix);
    if (!QFile::copy(from, to))
        qFatal("cannot copy the store");
}

// A store of entryCount student keys, each with its score, as the program writes them.
void makeStudentStore(const QString& path, QStringList& keys, std::vector<std::string>& bareKeys)
{
    QString error;
    auto store = PreferenceStore::open(path, &error);
    if (!store)
        qFatal("%s", qPrintable(error));
    sqlite3* db = openBare(path);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (int i = 0; i < entryCount; ++i) {
        keys.append(studentKey(i));
        bareKeys.push_back(keys.last().toStdString());
        bareUpsert(db, bareKeys.back(), "text", std::to_string(i % 11) + " / 10");
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The store as 100,000 submitted tests leave it: beside each key's score, the test's record with
// its 50 answers (one row of "attempts" each, the question set kept once) and the attempt list.
void addRecords(const QString& path, const std::vector<std::string>& keys)
{
    constexpr int answerCount = 50;
    sqlite3* db = openBare(path);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    const std::string questions(40000, 'q');
    const std::string fingerprint = AttemptTable::fingerprint(QByteArrayView(questions)).toStdString();
    sqlite3_stmt* stmt = nullptr;
    check(
        sqlite3_prepare_v2(db, "INSERT INTO question_sets (fingerprint, questions) VALUES (?, ?)", -1, &stmt, nullptr),
        db);
    sqlite3_bind_text(stmt, 1, fingerprint.data(), int(fingerprint.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, questions.data(), int(questions.size()), SQLITE_STATIC);
    check(sqlite3_step(stmt), db);
    sqlite3_finalize(stmt);
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO attempts (id, roll_number, name, name_typed, class, subject, student_key, "
                             "question_set, started_at, submitted_at, question_count, score, answers, host, account, "
                             "carried_over, list_position) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '2026-03-02T08:15:30.125Z', "
                             "'2026-03-02T08:41:02.750Z', ?, ?, ?, 'lab-pc-7', 'pupil', 0, NULL)",
                             -1, &stmt, nullptr),
          db);
    quint32 random = 12345;
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        const size_t a = key.find('-'), b = key.find('-', a + 1), c = key.find('-', b + 1);
        const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        const std::string roll = key.substr(0, a), name = key.substr(a + 1, b - a - 1),
                          className = key.substr(b + 1, c - b - 1), subject = key.substr(c + 1);
        QList<qint8> answers;
        for (int q = 0; q < answerCount; ++q) {
            random = random * 1103515245u + 12345u;
            answers.append(qint8(int(random >> 16) % 5 - 1)); // -1 for none
        }
        const QByteArray answersText = AttemptTable::answersJson(answers);
        sqlite3_bind_text(stmt, 1, id.data(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, roll.data(), int(roll.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, name.data(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 4, name.data(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 5, className.data(), int(className.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 6, subject.data(), int(subject.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 7, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 8, fingerprint.data(), int(fingerprint.size()), SQLITE_STATIC);
        sqlite3_bind_int64(stmt, 9, answerCount);
        sqlite3_bind_int64(stmt, 10, sqlite3_int64(i % 11));
        sqlite3_bind_text(stmt, 11, answersText.constData(), int(answersText.size()), SQLITE_STATIC);
        check(sqlite3_step(stmt), db);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    bareUpsert(db, "studentList", "list", bareEncode(keys));
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// Each load checks that it found every key (and the attempt list, where the store has one).
void storeOpen(const QString& path)
{
    QString error;
    auto store = PreferenceStore::open(path, &error);
    if (!store || store->size() < entryCount)
        qFatal("load failed: %s", qPrintable(error));
}

void bareStd(const QString& path)
{
    if (bareLoad(path).size() < size_t(entryCount))
        qFatal("bare load failed");
}

void bareHash(const QString& path)
{
    if (bareLoadQt(path).size() < entryCount)
        qFatal("bare load failed");
}

// main() takes the instance lock beside the store before it opens it, and holds it for the run.
void instanceLock(const QString& path)
{
    InstanceLock lock(path);
    if (lock.acquire() != InstanceLock::Result::Acquired)
        qFatal("the lock is not taken: %s", qPrintable(lock.errorString()));
}

// One load, `times` times over, in a process of its own, for bench/callgrind-store.sh: the
// difference between two and one is what one more open costs, every thread counted.
int measure(const QString& mode, const QString& path, int times)
{
    const auto work = mode == u"open"   ? storeOpen
                      : mode == u"bare" ? bareHash
                      : mode == u"std"  ? bareStd
                      : mode == u"lock" ? instanceLock
                                        : nullptr;
    if (!work) {
        std::fprintf(stderr, "bench_store: --measure open|bare|std|lock FILE TIMES\n");
        return 2;
    }
    for (int i = 0; i < times; ++i)
        work(path);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QStringList keys;
    std::vector<std::string> bareKeys;
    if ((args.size() == 3 || args.size() == 4) && args[1] == u"--make") {
        makeStudentStore(args[2], keys, bareKeys);
        if (args.size() == 4 && args[3] == u"--records")
            addRecords(args[2], bareKeys);
        return 0;
    }
    if (args.size() == 5 && args[1] == u"--measure")
        return measure(args[2], args[3], args[4].toInt());

    QTemporaryDir dir;
    const QString path = dir.filePath(u"preferences.sqlite"_s);
    makeStudentStore(path, keys, bareKeys);

    std::printf("store of %d student keys (%lld bytes)\n", entryCount, QFile(path).size());
    const std::vector<double> loads =
        bench::interleavedMediansMs(11, {[&] { storeOpen(path); }, [&] { bareStd(path); }, [&] { bareHash(path); }});
    const double storeLoad = loads[0];
    const double bare = loads[1];
    const double bareQt = loads[2];
    bench::report("open and load 100,000 entries", storeLoad, "bare sqlite3 + QHash", bareQt);
    bench::report("open and load 100,000 entries", storeLoad, "bare sqlite3 + std::string", bare);

    std::printf("%-44s %10.3f ms\n", "the instance lock taken and let go",
                bench::medianMs(11, [&] { instanceLock(path); }));

    QString error;
    auto store = PreferenceStore::open(path, &error);
    const double listWrite = bench::medianMs(5, [&] {
        QFuture<bool> done = store->setList(u"studentList"_s, keys);
        done.waitForFinished();
        if (!done.result())
            qFatal("list write failed");
    });
    sqlite3* db = openBare(path);
    const double bareListWrite =
        bench::medianMs(5, [&] { bareUpsert(db, "studentList", "list", bareEncode(bareKeys)); });
    bench::report("one durable 100,000-entry list write", listWrite, "bare encode + commit", bareListWrite);

    int round = 0;
    const double textWrite = bench::medianMs(31, [&] {
        QFuture<bool> done = store->setText(u"1-anne-7th-science"_s, QString::number(++round) + u" / 10"_s);
        done.waitForFinished();
        if (!done.result())
            qFatal("text write failed");
    });
    const double bareTextWrite =
        bench::medianMs(31, [&] { bareUpsert(db, "1-anne-7th-science", "text", std::to_string(++round) + " / 10"); });
    bench::report("one durable text write", textWrite, "bare single-row commit", bareTextWrite);
    sqlite3_close(db);
    store.reset();

    // The upgrade of a layout-1 store of 100,000 attempts, each run on a fresh copy of it: opened
    // and loaded, its records carried over and indexed in one transaction. Beside it, the same
    // store opened once upgraded, and the bare C API writing the same records into a copy.
    const QString layoutOne = dir.filePath(u"layout-1.sqlite"_s);
    const QString upgraded = dir.filePath(u"upgraded.sqlite"_s);
    writeLayoutOne(layoutOne, bareKeys);
    const double upgrade = bench::medianMs(
        5,
        [&] {
            QString why;
            if (!PreferenceStore::open(upgraded, &why))
                qFatal("upgrade failed: %s", qPrintable(why));
        },
        [&] { copyOver(layoutOne, upgraded); });
    const double openUpgraded = bench::medianMs(5, [&] {
        QString why;
        if (!PreferenceStore::open(upgraded, &why))
            qFatal("open failed: %s", qPrintable(why));
    });
    const double bareRecords = bench::medianMs(
        5, [&] { bareUpgrade(upgraded, bareKeys); }, [&] { copyOver(layoutOne, upgraded); });
    bench::report("open a layout-1 store of 100,000, upgraded", upgrade, "the same opened upgraded", openUpgraded);
    bench::report("open a layout-1 store of 100,000, upgraded", upgrade, "bare: records + index", bareRecords);

    // The same keys in a store as the tests leave it, with their 100,000 records, which the store's
    // check of every page reads and the key-value load does not. Made last: writing its 74 MB would
    // keep the disk busy while the writes above are timed.
    const QString withRecords = dir.filePath(u"with-records.sqlite"_s);
    copyOver(path, withRecords);
    addRecords(withRecords, bareKeys);
    std::printf("the same with 100,000 records and the attempt list (%lld bytes)\n", QFile(withRecords).size());
    const std::vector<double> recordLoads =
        bench::interleavedMediansMs(11, {[&] { storeOpen(withRecords); }, [&] { bareHash(withRecords); }});
    bench::report("open and load, 100,000 records beside", recordLoads[0], "bare sqlite3 + QHash", recordLoads[1]);
    return 0;
}
