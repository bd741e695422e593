// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/ServerJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ServerJson {

namespace {

// An empty text goes out as JSON null and any other text as a string, so a record with an empty
// startedAt gives "started_at": null.
QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

QByteArray of(const AttemptRecord& record)
{
    QJsonArray answers;
    // Only 0 to 3 go out as numbers. Any other stored value, such as -1 or 4, becomes null, which
    // is how an unanswered question reads.
    for (const qint8 answer : record.answers)
        answers.append(answer >= 0 && answer <= 3 ? QJsonValue(int(answer)) : QJsonValue(QJsonValue::Null));
    // A missing score is written as null rather than 0, keeping it apart from a real zero. Other
    // fields go out as they are, so an empty name stays "".
    const QJsonObject object{{u"id"_s, record.id},
                             {u"roll_number"_s, record.rollNumber},
                             {u"name"_s, record.name},
                             {u"name_typed"_s, record.nameTyped},
                             {u"class"_s, record.className},
                             {u"subject"_s, record.subject},
                             {u"student_key"_s, record.studentKey},
                             {u"question_set"_s, record.questionSet},
                             {u"started_at"_s, textOrNull(record.startedAt)},
                             {u"submitted_at"_s, textOrNull(record.submittedAt)},
                             {u"question_count"_s, record.questionCount},
                             {u"score"_s, record.score ? QJsonValue(*record.score) : QJsonValue(QJsonValue::Null)},
                             {u"answers"_s, answers},
                             {u"host"_s, record.host},
                             {u"account"_s, record.account},
                             {u"carried_over"_s, record.carriedOver}};
    // Compact output has no spaces or line breaks, so the object is one line of JSON.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace ServerJson
