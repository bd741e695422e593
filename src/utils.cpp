// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils.h"

#include "shared_pref_work.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> cell(const QStringList& row, qsizetype index)
{
    return index < row.size() ? std::optional<QString>(row.at(index)) : std::nullopt;
}

QString details(const QString& name, const QString& rollNumber, const QString& className, const QString& subject)
{
    return u"Name: "_s + name.toUpper() + u"\nRollnumber: "_s + rollNumber + u"\nClass: "_s + className +
           u"\nSubject: "_s + subject + u'\n';
}

} // namespace

const QStringList& classList()
{
    static const QStringList classes{u"5th"_s, u"6th"_s, u"7th"_s, u"8th"_s, u"9th"_s, u"10th"_s, u"11th"_s, u"12th"_s};
    return classes;
}

QList<Questions> questionsFromRows(const QuestionRows& rows)
{
    QList<Questions> questions;
    questions.reserve(rows.size());
    for (const QStringList& row : rows) {
        questions.append(Questions{.ques = cell(row, 0),
                                   .a = cell(row, 1),
                                   .b = cell(row, 2),
                                   .c = cell(row, 3),
                                   .d = cell(row, 4),
                                   .ans = cell(row, 5),
                                   .marks = 1});
    }
    return questions;
}

QCoro::Task<QList<Questions>> converToListOfQuestions(std::optional<QuestionRows> data)
{
    if (data)
        co_return questionsFromRows(*data);
    const std::optional<QuestionRows> stored = co_await getQuestionsFromSharedPref();
    co_return stored ? questionsFromRows(*stored) : QList<Questions>{};
}

QString getStudentDetailsAsKey(const QString& className, const QString& name, const QString& rollNumber,
                               const QString& subject)
{
    return rollNumber + u'-' + name + u'-' + className + u'-' + subject;
}

StudentKeyParts studentKeyParts(const QString& key)
{
    const QStringList pieces = key.split(u'-');
    const auto piece = [&](qsizetype i) { return i < pieces.size() ? pieces.at(i) : QString(); };
    const auto joined = [&](qsizetype from, qsizetype to) { return pieces.mid(from, to - from).join(u'-'); };

    for (qsizetype classAt = 2; classAt < pieces.size(); ++classAt) {
        if (classList().contains(pieces.at(classAt)))
            return {piece(0), joined(1, classAt), pieces.at(classAt), joined(classAt + 1, pieces.size())};
    }
    return {piece(0), piece(1), piece(2), pieces.size() > 3 ? joined(3, pieces.size()) : QString()};
}

QString getStudentDetailsFromKey(const QString& key)
{
    const StudentKeyParts parts = studentKeyParts(key);
    return details(parts.name, parts.rollNumber, parts.className, parts.subject);
}
