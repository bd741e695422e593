// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultSearch.h"

#include "attempts/AttemptLog.h"

#include <QStringMatcher>

#include <algorithm>
#include <numeric>

ResultSearch::ResultSearch(const QList<AttemptRecord>& attempts)
{
    m_ends.reserve(attempts.size());
    m_text.reserve(attempts.size() * 64);
    for (const AttemptRecord& attempt : attempts) {
        // Each part lower-cased on its own: lower-casing can change a text's length.
        m_text += attempt.studentKey.toLower();
        m_text += u'\n';
        m_text += AttemptLog::entryTimeText(attempt).toLower();
        m_ends.append(m_text.size());
        m_text += u'\n';
    }
    m_text.squeeze();
}

QList<qsizetype> ResultSearch::find(const QString& text) const
{
    // QString::toLower applies the full Unicode case tables and ignores the locale.
    const QString needle = text.toLower();
    QList<qsizetype> found;
    if (needle.isEmpty()) {
        found.resize(m_ends.size());
        std::iota(found.begin(), found.end(), qsizetype(0));
        return found;
    }
    // Boyer-Moore over the one buffer (QString::indexOf hashes its way through for short texts).
    const QStringMatcher matcher(needle);
    qsizetype row = 0;
    qsizetype from = 0;
    while (row < m_ends.size()) {
        const qsizetype at = needle.size() == 1 ? m_text.indexOf(needle.front(), from) : matcher.indexIn(m_text, from);
        if (at < 0)
            break;
        // The attempt whose text holds the match: it starts after the line feed that ends the one
        // before and ends before its own.
        row = std::lower_bound(m_ends.cbegin() + row, m_ends.cend(), at + 1) - m_ends.cbegin();
        if (row == m_ends.size())
            break;
        const qsizetype start = row == 0 ? 0 : m_ends.at(row - 1) + 1;
        if (at >= start && at + needle.size() <= m_ends.at(row)) {
            found.append(row);
            from = m_ends.at(row) + 1; // the next attempt's text
            ++row;
        } else {
            from = at + 1; // across two attempts' texts: look further on
        }
    }
    return found;
}
