// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/QuestionListModel.h"

#include "text/Isolated.h"

using namespace Qt::StringLiterals;

QuestionListModel::QuestionListModel(QObject* parent) : QAbstractListModel(parent) {}

void QuestionListModel::setQuestions(QList<Questions> questions)
{
    // A reset rather than row signals, since the whole list is replaced: views drop their state
    // and read rowCount again.
    beginResetModel();
    m_questions = std::move(questions);
    endResetModel();
}

namespace {

// Both option lines share this layout, and `shown` decides how each option's text appears. With
// only A and B present, the result is "Options A: x, B: y, C: , D: ,".
template <typename Shown> QString line(const Questions& q, Shown shown)
{
    const auto text = [&](const std::optional<QString>& t) { return shown(t.value_or(QString())); };
    return u"Options A: "_s + text(q.a) + u", B: "_s + text(q.b) + u", C: "_s + text(q.c) + u", D: "_s + text(q.d) +
           u","_s;
}

} // namespace

QString QuestionListModel::optionsLine(const Questions& q)
{
    // Each option's text as stored, with no marks added.
    return line(q, [](const QString& text) { return text; });
}

QString QuestionListModel::shownOptionsLine(const Questions& q)
{
    // Each option is wrapped by isolated(), so a right-to-left option cannot reorder the labels
    // after it.
    return line(q, [](const QString& text) { return isolated(text); });
}

int QuestionListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_questions.size());
}

QVariant QuestionListModel::data(const QModelIndex& index, int role) const
{
    // Rejects an index from another model, one out of range, or one with a parent, so at() below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Questions& q = m_questions.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A record with no question text shows an empty line.
        return q.ques.value_or(QString());
    case OptionsRole:
        return optionsLine(q);
    case ShownQuestionRole:
        return isolated(q.ques.value_or(QString()));
    case ShownOptionsRole:
        return shownOptionsLine(q);
    // The tooltip and the accessible text use the texts as stored, without isolation marks.
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // Both lines: an entry is elided when it is wider than the list.
        return QString(q.ques.value_or(QString()) + u'\n' + optionsLine(q));
    default:
        return {};
    }
}

Qt::ItemFlags QuestionListModel::flags(const QModelIndex& index) const
{
    // Entries can be read and scrolled through, not selected: a click does nothing.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QHash<int, QByteArray> QuestionListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    // Only OptionsRole gets a name; the two Shown roles can be reached only by their numbers.
    names.insert(OptionsRole, "options");
    return names;
}
