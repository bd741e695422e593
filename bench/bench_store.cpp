// SPDX-License-Identifier: GPL-3.0-or-later
// The preference store against the bare sqlite3 C API doing the same work, in the same run:
// loading 100,000 student keys, one durable write of a 100,000-entry attempt list, one durable
// single-text write, and the upgrade of a layout-1 store of 100,000 attempts (its records made and
// indexed in one transaction).
#include "BenchUtil.h"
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

sqlite3* openBare(const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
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

// The same result as the store's in-memory copy: UTF-16 keys and values in a QHash.
QHash<QString, QString> bareLoadQt(const QString& path)
{
    QHash<QString, QString> values;
    sqlite3* db = openBare(path);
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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"preferences.sqlite"_s);

    QStringList keys;
    std::vector<std::string> bareKeys;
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

    std::printf("store of %d student keys (%lld bytes)\n", entryCount, QFile(path).size());
    const auto storeOpen = [&] {
        QString error;
        auto store = PreferenceStore::open(path, &error);
        if (!store || store->size() != entryCount)
            qFatal("load failed");
    };
    const auto bareStd = [&] {
        if (bareLoad(path).size() != size_t(entryCount))
            qFatal("bare load failed");
    };
    const auto bareHash = [&] {
        if (bareLoadQt(path).size() != entryCount)
            qFatal("bare load failed");
    };
    const std::vector<double> loads = bench::interleavedMediansMs(11, {storeOpen, bareStd, bareHash});
    const double storeLoad = loads[0];
    const double bare = loads[1];
    const double bareQt = loads[2];
    bench::report("open and load 100,000 entries", storeLoad, "bare sqlite3 + QHash", bareQt);
    bench::report("open and load 100,000 entries", storeLoad, "bare sqlite3 + std::string", bare);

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
    return 0;
}
