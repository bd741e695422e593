// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questions/Questions.h"

#include <QAbstractListModel>
#include <QList>

// The listed questions of the question management page, one row per record in list order.
// Qt::DisplayRole is the entry's first line (the question), OptionsRole its second line; the
// answer and the marks are never shown. The lines are made on demand, so a list of any length
// costs nothing until its entries are drawn.
class QuestionListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuestionListModel)

public:
    enum Role {
        OptionsRole = Qt::UserRole + 1, // "Options A: …, B: …, C: …, D: …,"
        ShownQuestionRole,              // the two lines as drawn: each text of the file isolated
        ShownOptionsRole,               // (FSI … PDI), so none turns round what follows it
    };

    explicit QuestionListModel(QObject* parent = nullptr);

    // Replaces the whole list (a model reset).
    void setQuestions(QList<Questions> questions);
    const QList<Questions>& questions() const { return m_questions; }

    // The second line of an entry, with its final comma. An absent text is drawn as empty.
    static QString optionsLine(const Questions& question);
    // The same with each option isolated.
    static QString shownOptionsLine(const Questions& question);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Questions> m_questions;
};
