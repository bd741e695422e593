// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/AttemptLog.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

// The entries of the results browser: one row per attempt shown, in order. Each row is an attempt's
// record: its result (the score text, or "Not Submited" for a test started and never submitted),
// its details text made from the record's fields, and apart from it the local date and time the
// attempt was submitted or started.
class ResultListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultListModel)

public:
    // Kept for the delegate: every row of a record is Loaded, its result being in the record.
    enum class MarkState { NotRequested, Loaded };
    Q_ENUM(MarkState)

    enum Role {
        KeyRole = Qt::UserRole + 1, // the student key (QString)
        DetailsRole,                // the details text of the record's fields
        DisplayDetailsRole,         // the same as drawn: control characters as visible symbols, each
                                    // line's value isolated (FSI … PDI)
        MarkStateRole,              // MarkState, as int
        MarkTextRole,               // the result text
        TimeRole,                   // "Submitted 2026-03-02 09:15", "Started …", or "" when carried over
        IdRole,                     // the record's id
    };

    explicit ResultListModel(QObject* parent = nullptr);

    void setAttempts(QList<AttemptRecord> attempts);
    // The rows become `attempts`, which begins with the rows there are: those after them are
    // inserted, and a view keeps its place (the rest of a list arriving after its first piece).
    void extendTo(QList<AttemptRecord> attempts);
    const QList<AttemptRecord>& attempts() const { return m_attempts; }
    // The student keys of the rows, in order.
    QStringList keys() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `text` with line breaks, tabs and other control characters replaced by their visible symbols
    // (U+2400 block), so a key or value holding them cannot break an entry's fixed layout.
    static QString withVisibleControls(const QString& text);
    // The details text of a record's fields.
    static QString detailsOf(const AttemptRecord& attempt);
    // When the attempt was submitted, or started when it was not: local time, "yyyy-MM-dd HH:mm".
    static QString localTimeOf(const AttemptRecord& attempt);
    // The time as an entry shows it (TimeRole).
    static QString timeTextOf(const AttemptRecord& attempt);

    MarkState markState(int row) const;

private:
    QList<AttemptRecord> m_attempts;
};
