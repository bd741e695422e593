// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "questions/Questions.h"
#include "text/JsonRows.h"
#include "text/StudentKey.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// One record per row, in row order: cells 0 to 5 are ques, a, b, c, d and ans; marks is 1.
// With `data` the rows are used as given; without it the stored question list is read. A stored
// list that cannot be decoded yields an empty list, as does an absent one.
QCoro::Task<QList<Questions>> converToListOfQuestions(std::optional<QuestionRows> data = std::nullopt);

// The synchronous conversion behind converToListOfQuestions. Rows of fewer than six cells leave
// the missing fields absent (the import never stores such rows), and so does a null QString cell,
// which is how a JSON null in the stored list reads; an empty cell gives an empty field.
QList<Questions> questionsFromRows(const QuestionRows& rows);
// The same records from packed rows (the import's), their texts decoded into shared blocks.
QList<Questions> questionsFromRows(const PackedRows& rows);

// Lower-cased by Unicode's case rules whatever the locale: QString::toLower, which maps each
// character on its own, and the one rule of context it leaves out: a capital sigma at the end of a
// word (a cased letter before it, none after it) becomes the final sigma, so ΟΔΟΣ gives οδος.
QString toLowerCase(const QString& text);

// "roll-name-class-subject", joined as given: no trimming, no change of case.
QString getStudentDetailsAsKey(const QString& className, const QString& name, const QString& rollNumber,
                               const QString& subject);

// The four-line details text of a student key, each line ended by "\n".
//
// A key made from a roll number, name or subject that itself contains "-" splits into more than
// four pieces. The class is always one of "5th" … "12th" and never contains "-", so the first piece
// from the third on that is a class marks it: piece 0 is the roll number, the pieces between it and
// the class are the name, and everything after the class is the subject, each rejoined with "-".
// A key without such a piece is read positionally, the pieces after the fourth joining the subject.
// Every character of the key therefore appears in the details text.
QString getStudentDetailsFromKey(const QString& key);

// The details text of the parts themselves, as an attempt's record holds them apart.
QString studentDetailsText(const QString& rollNumber, const QString& name, const QString& className,
                           const QString& subject);

// The four parts of a student key, split as getStudentDetailsFromKey splits it.
struct StudentKeyParts {
    QString rollNumber;
    QString name;
    QString className;
    QString subject;
};
StudentKeyParts studentKeyParts(const QString& key);
