// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/AttemptRecord.h"

#include <QList>
#include <QString>

// What the results page's search looks in: per attempt its student key and, after a line feed, the
// time its entry shows, both lower-cased (full Unicode, no locale). Made once from the list (on a
// worker: it formats every attempt's local time) into one buffer that every search then scans.
class ResultSearch final {
public:
    ResultSearch() = default;
    explicit ResultSearch(const QList<AttemptRecord>& attempts);

    // How many attempts it was made from.
    qsizetype size() const { return m_ends.size(); }

    // The positions, in order, of the attempts whose text contains `text` lower-cased as a run of
    // consecutive characters; every position for an empty text.
    QList<qsizetype> find(const QString& text) const;

private:
    QString m_text;          // every attempt's text, each followed by a line feed
    QList<qsizetype> m_ends; // where each attempt's text ends in m_text (at its line feed)
};
