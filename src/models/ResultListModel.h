// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

// The entries of the results browser: one row per student key shown, in order (duplicates kept).
//
// Each row's result text is read lazily: the first time a view asks a row for its mark, the row
// becomes Loading and a read of the value under its key (getStudentMarks) is started on the next
// turn of the event loop; the answer is cached for the row (Loaded, or Failed when the read
// failed) and announced with dataChanged. setKeys() resets the model and drops every cached
// answer, so the rows shown afterwards read their values again. Answers to reads started before a
// reset are ignored.
class ResultListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultListModel)

public:
    enum class MarkState { NotRequested, Loading, Loaded, Failed };
    Q_ENUM(MarkState)

    enum Role {
        KeyRole = Qt::UserRole + 1, // the student key (QString)
        DetailsRole,                // its details text, exactly as getStudentDetailsFromKey gives it
        DisplayDetailsRole,         // the same as drawn: control characters as visible symbols, each
                                    // line's value isolated (FSI … PDI)
        MarkStateRole,              // MarkState, as int; asking starts the row's read
        MarkTextRole,               // the result text once Loaded, "NA" once Failed, else empty
    };

    explicit ResultListModel(QObject* parent = nullptr);

    void setKeys(const QStringList& keys);
    const QStringList& keys() const { return m_keys; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `text` with line breaks, tabs and other control characters replaced by their visible symbols
    // (U+2400 block), so a key or value holding them cannot break an entry's fixed layout.
    static QString withVisibleControls(const QString& text);

    // The cached state of a row, without starting its read.
    MarkState markState(int row) const;
    // How many reads of result texts were started since the model was made.
    qint64 readCount() const { return m_readCount; }

private:
    struct Mark {
        MarkState state = MarkState::NotRequested;
        QString text;
    };

    void request(int row) const;
    void startPendingReads();
    QCoro::Task<> readMark(int row, quint64 generation, QString key);

    QStringList m_keys;
    // Mutable: a view's data() call is what starts a row's read.
    mutable QList<Mark> m_marks;
    mutable QList<int> m_pending;
    mutable bool m_readsScheduled = false;
    quint64 m_generation = 0;
    qint64 m_readCount = 0;
};
