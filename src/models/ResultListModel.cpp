// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/ResultListModel.h"

#include "access/shared_pref_work.h"
#include "questions/utils.h"

#include <QMetaObject>
#include <QPointer>

using namespace Qt::StringLiterals;

QString ResultListModel::withVisibleControls(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            shown.append(QChar(char16_t(0x2400 + u)));
        else if (u == 0x7f)
            shown.append(QChar(char16_t(0x2421)));
        else if (u == 0x2028 || u == 0x2029 || u == 0x85)
            shown.append(QChar(char16_t(0x2424)));
        else
            shown.append(c);
    }
    return shown;
}

ResultListModel::ResultListModel(QObject* parent) : QAbstractListModel(parent) {}

void ResultListModel::setKeys(const QStringList& keys)
{
    beginResetModel();
    m_keys = keys;
    m_marks = QList<Mark>(keys.size());
    m_pending.clear();
    ++m_generation;
    endResetModel();
}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

Qt::ItemFlags ResultListModel::flags(const QModelIndex& index) const
{
    // Shown, never picked: the entries do not react to clicks.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QHash<int, QByteArray> ResultListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KeyRole, "key");
    names.insert(DetailsRole, "details");
    names.insert(DisplayDetailsRole, "displayDetails");
    names.insert(MarkStateRole, "markState");
    names.insert(MarkTextRole, "markText");
    return names;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const QString& key = m_keys.at(row);
    switch (role) {
    case KeyRole:
        return key;
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case DetailsRole:
        return getStudentDetailsFromKey(key);
    case DisplayDetailsRole:
        return getStudentDetailsFromKey(withVisibleControls(key));
    case MarkStateRole:
        request(row);
        return int(m_marks.at(row).state);
    case MarkTextRole:
        return m_marks.at(row).text;
    case Qt::AccessibleTextRole: {
        request(row);
        const Mark& mark = m_marks.at(row);
        const QString result = mark.state == MarkState::Loading ? u"Loading"_s : mark.text;
        return QString(result + u"\n"_s + getStudentDetailsFromKey(key));
    }
    default:
        return {};
    }
}

ResultListModel::MarkState ResultListModel::markState(int row) const
{
    return row >= 0 && row < m_marks.size() ? m_marks.at(row).state : MarkState::NotRequested;
}

void ResultListModel::request(int row) const
{
    Mark& mark = m_marks[row];
    if (mark.state != MarkState::NotRequested)
        return;
    mark.state = MarkState::Loading;
    m_pending.append(row);
    if (!m_readsScheduled) {
        // Not from inside data(): the view is painting, and the answer may come at once.
        m_readsScheduled = true;
        QMetaObject::invokeMethod(const_cast<ResultListModel*>(this), &ResultListModel::startPendingReads,
                                  Qt::QueuedConnection);
    }
}

void ResultListModel::startPendingReads()
{
    m_readsScheduled = false;
    const QList<int> rows = std::exchange(m_pending, {});
    for (const int row : rows) {
        if (row < m_keys.size() && m_marks.at(row).state == MarkState::Loading)
            readMark(row, m_generation, m_keys.at(row)); // not waited for
    }
}

QCoro::Task<> ResultListModel::readMark(int row, quint64 generation, QString key)
{
    ++m_readCount;
    QPointer<ResultListModel> self(this);
    const std::optional<QString> value = co_await getStudentMarks(std::move(key));
    if (!self || self->m_generation != generation)
        co_return;
    Mark& mark = self->m_marks[row];
    mark.state = value ? MarkState::Loaded : MarkState::Failed;
    mark.text = value ? *value : u"NA"_s;
    const QModelIndex at = self->index(row);
    emit self->dataChanged(at, at, {MarkStateRole, MarkTextRole, Qt::AccessibleTextRole});
}
