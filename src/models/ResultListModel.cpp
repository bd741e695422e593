// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/ResultListModel.h"

#include "questions/utils.h"
#include "text/Isolated.h"

using namespace Qt::StringLiterals;

// Works one UTF-16 unit at a time, so the length stays the same and the reserve is exact. C0
// controls become U+2400 plus their code (newline 0x0A gives U+240A, tab gives U+2409), DEL
// becomes U+2421, and the line separator, paragraph separator and NEL become U+2424.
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

QString ResultListModel::detailsOf(const AttemptRecord& attempt)
{
    return studentDetailsText(attempt.rollNumber, attempt.name, attempt.className, attempt.subject);
}

QString ResultListModel::localTimeOf(const AttemptRecord& attempt)
{
    return AttemptLog::entryTime(attempt);
}

QString ResultListModel::timeTextOf(const AttemptRecord& attempt)
{
    return AttemptLog::entryTimeText(attempt);
}

namespace {

// "Name: X" stays "Name: " followed by X isolated, line by line: the student's own text cannot turn
// round the label or the lines after it.
QString withValuesIsolated(const QString& details)
{
    // Only the text after the first ": " in a line is isolated. "Name: A: B" becomes "Name: " plus
    // isolated("A: B"), and a line without ": " is left as it is.
    QStringList lines = details.split(u'\n');
    for (QString& line : lines) {
        const qsizetype colon = line.indexOf(u": "_s);
        if (colon >= 0)
            line = line.left(colon + 2) + isolated(line.mid(colon + 2));
    }
    return lines.join(u'\n');
}

} // namespace

ResultListModel::ResultListModel(QObject* parent) : QAbstractListModel(parent) {}

void ResultListModel::setAttempts(QList<AttemptRecord> attempts)
{
    // A full replacement, so views reset rather than keep their place.
    beginResetModel();
    m_attempts = std::move(attempts);
    endResetModel();
}

void ResultListModel::extendTo(QList<AttemptRecord> attempts)
{
    // The new list must begin with the current rows. This is asserted only in debug builds and is
    // not checked otherwise.
    Q_ASSERT(attempts.size() >= m_attempts.size());
    // Equal size: the list is swapped with no rows inserted and no signal emitted.
    if (attempts.size() == m_attempts.size()) {
        m_attempts = std::move(attempts);
        return;
    }
    // With 50 rows and a new list of 120, rows 50 to 119 are announced as inserted. The first 50
    // are not reported as changed, so a view keeps its scroll place.
    beginInsertRows({}, int(m_attempts.size()), int(attempts.size()) - 1);
    m_attempts = std::move(attempts);
    endInsertRows();
}

QStringList ResultListModel::keys() const
{
    QStringList keys;
    keys.reserve(m_attempts.size());
    // One key per row, in row order, empty keys included.
    for (const AttemptRecord& attempt : m_attempts)
        keys.append(attempt.studentKey);
    return keys;
}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_attempts.size());
}

Qt::ItemFlags ResultListModel::flags(const QModelIndex& index) const
{
    // Not selectable (nothing acts on a selection), but enabled: a click opens the review.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

QHash<int, QByteArray> ResultListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    // The names under which a delegate or QML reads these roles.
    names.insert(KeyRole, "key");
    names.insert(DetailsRole, "details");
    names.insert(DisplayDetailsRole, "displayDetails");
    names.insert(MarkStateRole, "markState");
    names.insert(MarkTextRole, "markText");
    names.insert(TimeRole, "time");
    names.insert(IdRole, "id");
    return names;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AttemptRecord& attempt = m_attempts.at(index.row());
    switch (role) {
    case KeyRole:
        return attempt.studentKey;
    case IdRole:
        return attempt.id;
    // These three roles give the raw details text. Only DisplayDetailsRole shows controls as
    // symbols and isolates the values.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case DetailsRole:
        return detailsOf(attempt);
    case DisplayDetailsRole:
        // Controls are made visible before the lines are built, so a line break inside a name
        // cannot add a line that withValuesIsolated would treat as a separate label line.
        return withValuesIsolated(
            studentDetailsText(withVisibleControls(attempt.rollNumber), withVisibleControls(attempt.name),
                               withVisibleControls(attempt.className), withVisibleControls(attempt.subject)));
    case MarkStateRole:
        // Every valid row is Loaded, since its result is already in the record.
        return int(MarkState::Loaded);
    case MarkTextRole:
        return attempt.resultText();
    case TimeRole:
        return timeTextOf(attempt);
    case Qt::AccessibleTextRole: {
        const QString time = timeTextOf(attempt);
        // The time and its trailing newline are added only when the time is not empty, so a
        // carried-over record ends with the details text.
        return QString(attempt.resultText() + u"\n"_s + detailsOf(attempt) +
                       (time.isEmpty() ? QString() : time + u'\n'));
    }
    default:
        return {};
    }
}

ResultListModel::MarkState ResultListModel::markState(int row) const
{
    // A row outside 0 to count-1 gives NotRequested; any row in range gives Loaded.
    return row >= 0 && row < m_attempts.size() ? MarkState::Loaded : MarkState::NotRequested;
}
