// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One attempt as a lab machine hands it to the server: one per test started, written when the test
// starts (no score) and once more when it is submitted. Times are UTC ISO-8601 text with 'Z'.
struct HandInRecord {
    QString id; // a random UUID, lower-case, without braces
    QString rollNumber;
    QString name;
    QString nameTyped;
    QString className;
    QString subject;
    QString studentKey;
    QString questionSet;
    QString startedAt;   // null when carried over
    QString submittedAt; // null until submitted
    int questionCount = 0;
    std::optional<int> score;
    QList<std::optional<int>> answers; // the chosen option's index 0-3 per question, or none
    QString host;
    QString account;
    bool carriedOver = false;

    bool isSubmitted() const { return !submittedAt.isNull() || carriedOver; }
};

// The record as the server's hand-in functions take it: a JSON object named by the columns.
QByteArray toServerJson(const HandInRecord& record);
