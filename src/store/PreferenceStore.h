// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class SqliteConnection;
class StoreCheckpointer;
class StoreWriter;
struct AttemptRecord;
class QThread;

// The persistent per-user key-value store: one SQLite file, loaded whole into memory when opened.
//
// Reads answer from the in-memory copy at once. A write or removal changes the copy at once and is
// then committed on the store's own writer thread, one transaction per operation, in the order they
// were made. The returned future yields true only when that commit succeeded; it finishes on the
// writer thread, so await it with QCoro (which resumes on the awaiting thread) or a QFutureWatcher.
//
// A value is one of three kinds: text, integer, list; a reader that asks for another kind than the
// stored one gets nothing, as if the key were absent. A text may be held in memory as UTF-16 or as
// its UTF-8 bytes (a large text read from the file, or one written with setTextUtf8): both readers
// of text answer for either, converting when needed. The file holds the same TEXT either way.
class PreferenceStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferenceStore)

public:
    // A value found in the file that cannot be read as its kind: a list that does not decode, an
    // int row that holds no integer. It reads as absent, but its key is there (contains() is true,
    // so an "admin" of any kind still counts as a password) and its text is kept as stored. (Its
    // kind stays in the file's row alone: a value of one text keeps every value of the in-memory
    // copy at 32 bytes.)
    struct Unreadable {
        QByteArray text;
    };

    // A QByteArray is a text held as its UTF-8 bytes.
    using Value = std::variant<QString, qint64, QStringList, QByteArray, Unreadable>;

    // A text of at least this many bytes in the file is loaded as UTF-8 bytes, unconverted.
    static constexpr qsizetype largeTextBytes = 64 * 1024;

    // A text value however it is held: the QString itself, or its UTF-8 bytes decoded into
    // `converted` (which the result then points at); nullptr for a value of another kind.
    static const QString* textOf(const Value& value, QString& converted);

    // Opens (or creates) the store file and loads every entry. On failure returns nullptr and sets
    // *error to a sentence naming the reason; the file is then left exactly as it was, with its
    // -wal, -shm and -journal. Refused: an empty file, one that is not a store of this layout or a
    // newer one, a damaged one, one that cannot be written.
    static std::unique_ptr<PreferenceStore> open(const QString& filePath, QString* error);

    // The default location: <AppLocalDataLocation>/preferences.sqlite.
    static QString defaultFilePath();

    // The store the access routines use for this run; set once by main() (or by a test).
    static PreferenceStore* shared();
    static void setShared(PreferenceStore* store);

    ~PreferenceStore() override;

    QString filePath() const { return m_filePath; }

    std::optional<QString> text(const QString& key) const;
    // The text as UTF-8: no copy when it is held so (the large texts of the file).
    std::optional<QByteArray> textUtf8(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<QStringList> list(const QString& key) const;
    bool contains(const QString& key) const { return m_values.contains(key); }
    qsizetype size() const { return m_values.size(); }
    // Counts the changes made to the in-memory copy (writes, removals, a restore): while it stays
    // the same, so does every entry, and what was made from a snapshot still holds.
    quint64 revision() const { return m_revision; }

    QFuture<bool> setText(const QString& key, const QString& value);
    // The same for a text already in UTF-8 (the bytes must be UTF-8); they are stored unconverted.
    QFuture<bool> setTextUtf8(const QString& key, const QByteArray& utf8);
    QFuture<bool> setInteger(const QString& key, qint64 value);
    QFuture<bool> setList(const QString& key, const QStringList& value);
    QFuture<bool> remove(const QString& key);

    // Keys whose list the file holds in a form that does not decode (a cut or damaged value).
    // Their readers see them as absent; their rows stay in the file as they are until a write or
    // removal of the key replaces them.
    const QSet<QString>& unreadableKeys() const { return m_unreadable; }

    // A key-value write committed together with a record (writeAttempt).
    struct Write {
        QString key;
        Value value;
        // When not empty: first the row under `key` moves, exactly as the file holds it, to this
        // key (which must be free), so that an unreadable value is kept rather than written over.
        QString keepOldAs = {};
    };

    // The attempt records (record/AttemptRecord.h, written by store/AttemptTable.h) live in the same file, apart from
    // the key-value entries and not in the in-memory copy. The record and the `alongside` writes, in their order, are
    // one transaction on the writer thread, after every write made before it; the record is written with the question
    // list stored now ("ques"), whose fingerprint it carries. Unlike a single write, the in-memory copy takes the
    // `alongside` writes only once they are committed, and never when the transaction fails: it holds nothing the file
    // did not take. (A single write or removal of one of the keys, made after this call, stays in the copy: it is
    // committed after it.) The future yields true when it was committed; it finishes on this
    // store's thread once the copy has changed, so await it with QCoro, never block on it there.
    QFuture<bool> writeAttempt(const AttemptRecord& record, QList<Write> alongside = {});
    // A lab machine: from now on each record writeAttempt writes is marked in the outbox
    // (store/Outbox.h) in the same transaction, and handInWaiting() follows its commit.
    void setHandingIn(bool handingIn) { m_handingIn = handingIn; }
    // Runs `job` on the writer thread with its connection (nullptr when the file cannot be opened),
    // after every write made so far: reads there see each of them. For reads of the records.
    void onWriterConnection(std::function<void(SqliteConnection*)> job);

    // Blocks until every write made so far has been committed or has failed.
    void flush();

    // The reason the last failed commit gave, for tools and logs of the caller's own.
    QString lastError() const;

    // The most pages the write-ahead log has held after any commit since the store was opened
    // (SQLite's own count): the log's file then held that many frames of one page each. What keeping
    // the log small under continuous writes is measured by.
    int largestLogPages() const;

    // Back-up and restore (PreferenceStoreBackup.cpp). Both run on the writer thread after every
    // write made before the call, so they see all of them; later writes wait for them.

    // Writes a consistent copy of the file to `target` (StoreBackup::copyDatabase). The future
    // yields an empty text on success, else the reason.
    QFuture<QString> backUpTo(const QString& target);

    // Replaces every entry by `values`, those open() loaded from `checkedFile` (so that file passed
    // the checks this one passed). First this file is copied to `safetyCopy`, then the rows of
    // `keptKeys` are carried from this file into `checkedFile`, then `checkedFile` is copied over this
    // one in one transaction; only when all succeed does the in-memory copy become `values`, with the
    // kept keys' current values. On any failure the file and the in-memory copy stay as they were.
    // Yields an empty text on success, else the reason.
    // Writes and removals made while it runs are committed after it, into whichever file it leaves,
    // and stay in the in-memory copy either way.
    // `unreadable` is the unreadableKeys() of the store that loaded `values`. On success the store
    // emits replaced(): whatever the program shows from the old entries (the theme) is read again.
    QCoro::Task<QString> replaceWith(QString checkedFile, QHash<QString, Value> values, QString safetyCopy,
                                     QSet<QString> unreadable = {}, QStringList keptKeys = {});
    // The entries as loaded, for replaceWith.
    const QHash<QString, Value>& values() const { return m_values; }

signals:
    // A restore replaced every entry (emitted on the thread that awaited replaceWith).
    void replaced();
    // A record and its mark in the outbox were committed; emitted on this store's thread, before
    // the write's future finishes.
    void handInWaiting();

private:
    PreferenceStore(QString filePath, QHash<QString, Value> values);
    QFuture<bool> write(const QString& key, const Value& value);
    // Notes a change made while a restore runs, to be made again on the restored entries.
    void noteDuringRestore(const QString& key, std::optional<Value> value);
    // writeAttempt's writes on their way to the file; a single write or removal of one of their
    // keys made meanwhile is marked, so that the commit leaves its value in the copy.
    struct PendingWrites {
        QList<Write> writes;
        QList<std::optional<Value>> keptValues; // per write: what its keepOldAs row takes
        QSet<QString> overwritten;
    };
    void markOverwritten(const QString& key);
    void takeCommitted(const PendingWrites& pending);

    struct Change {
        QString key;
        std::optional<Value> value; // nullopt: removed
    };

    QString m_filePath;
    QHash<QString, Value> m_values;
    QSet<QString> m_unreadable;
    quint64 m_revision = 0;
    bool m_handingIn = false;
    std::optional<QList<Change>> m_changesDuringRestore; // set while a restore runs
    QList<std::shared_ptr<PendingWrites>> m_pendingWrites;
    QThread* m_thread = nullptr;
    QThread* m_checkpointThread = nullptr;
    StoreCheckpointer* m_checkpointer = nullptr;
    StoreWriter* m_writer = nullptr;
};
