#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

class StoreWriter;
class QThread;

// The persistent per-user key-value store: one SQLite file, loaded whole into memory when opened.
//
// Reads answer from the in-memory copy at once. A write or removal changes the copy at once and is
// then committed on the store's own writer thread, one transaction per operation, in the order they
// were made. The returned future yields true only when that commit succeeded; it finishes on the
// writer thread, so await it with QCoro (which resumes on the awaiting thread) or a QFutureWatcher.
//
// A value is one of three kinds; a reader that asks for another kind than the stored one gets
// nothing, as if the key were absent.
class PreferenceStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferenceStore)

public:
    using Value = std::variant<QString, qint64, QStringList>;

    // The newest file layout this build reads and writes (PRAGMA user_version).
    static constexpr int schemaVersion = 1;

    // Opens (or creates) the store file and loads every entry. On failure returns nullptr and sets
    // *error to a sentence naming the reason; the file is then left exactly as it was.
    static std::unique_ptr<PreferenceStore> open(const QString& filePath, QString* error);

    // The default location: <AppLocalDataLocation>/preferences.sqlite.
    static QString defaultFilePath();

    // The store the access routines use for this run; set once by main() (or by a test).
    static PreferenceStore* shared();
    static void setShared(PreferenceStore* store);

    ~PreferenceStore() override;

    QString filePath() const { return m_filePath; }

    std::optional<QString> text(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<QStringList> list(const QString& key) const;
    bool contains(const QString& key) const { return m_values.contains(key); }
    qsizetype size() const { return m_values.size(); }

    QFuture<bool> setText(const QString& key, const QString& value);
    QFuture<bool> setInteger(const QString& key, qint64 value);
    QFuture<bool> setList(const QString& key, const QStringList& value);
    QFuture<bool> remove(const QString& key);

    // Blocks until every write made so far has been committed or has failed.
    void flush();

    // The reason the last failed commit gave, for tools and logs of the caller's own.
    QString lastError() const;

private:
    PreferenceStore(QString filePath, QHash<QString, Value> values);
    QFuture<bool> write(const QString& key, const Value& value);

    QString m_filePath;
    QHash<QString, Value> m_values;
    QThread* m_thread = nullptr;
    StoreWriter* m_writer = nullptr;
};
