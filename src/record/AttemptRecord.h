// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/ScoreText.h"

#include <QList>
#include <QString>

#include <optional>

// One test started, as the table "attempts" of the store's file holds it (docs/it-guide.md: the
// layout; the table's reading and writing are store/AttemptTable.h). A record is written when its test
// starts and once more when it is submitted; after that it never changes. The key-value rows (the text under the
// student key, the attempt list) are written beside it as before; the record is what keeps every attempt apart.
struct AttemptRecord {
    QString id; // a random UUID, lower-case, without braces
    QString rollNumber;
    QString name;      // as the key's part is made: trimmed, lower-cased
    QString nameTyped; // exactly as typed
    QString className;
    QString subject;
    QString studentKey;
    QString questionSet; // hex SHA-256 of the stored "ques" value's UTF-8 bytes; "" when carried over
    QString startedAt;   // UTC, ISO-8601 with milliseconds and 'Z'; "" when carried over
    QString submittedAt; // the same; "" until submitted
    int questionCount = 0;
    std::optional<int> score; // none until submitted
    // One entry per question: the chosen option's index 0-3, or -1 for none. Not read for lists.
    QList<qint8> answers;
    QString host;
    QString account;
    bool carriedOver = false;           // made from an entry of an older layout's attempt list
    std::optional<qint64> listPosition; // that entry's position in the list, from 0

    bool isSubmitted() const { return !submittedAt.isEmpty(); }
    // "3 / 5" when there is a score, else "Not Submited".
    QString resultText() const
    {
        if (!score)
            return QStringLiteral("Not Submited");
        return ScoreText::of(*score, questionCount);
    }
    // When the record entered the list of attempts: submitted, else started ("" when carried over).
    QString shownAt() const { return submittedAt.isEmpty() ? startedAt : submittedAt; }
};
