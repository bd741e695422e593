// SPDX-License-Identifier: GPL-3.0-or-later
#include "utils.h"

#include <QVarLengthArray>

#include <algorithm>

#include "shared_pref_work.h"

using namespace Qt::StringLiterals;

namespace {

// Gives the row's text at index, or nullopt when the row is too short to have that cell.
std::optional<QString> cell(const QStringList& row, qsizetype index)
{
    return index < row.size() ? std::optional<QString>(row.at(index)) : std::nullopt;
}

// The name is upper-cased and each field gets a line of its own, the last one ending in a newline
// too.
QString details(const QString& name, const QString& rollNumber, const QString& className, const QString& subject)
{
    return u"Name: "_s + name.toUpper() + u"\nRollnumber: "_s + rollNumber + u"\nClass: "_s + className +
           u"\nSubject: "_s + subject + u'\n';
}

} // namespace

// The class names studentKeyParts looks for when it splits a key; the comparison is exact, so
// "5TH" would not match.
const QStringList& classList()
{
    static const QStringList classes{u"5th"_s, u"6th"_s, u"7th"_s, u"8th"_s, u"9th"_s, u"10th"_s, u"11th"_s, u"12th"_s};
    return classes;
}

// Each row becomes one question worth 1 mark: cells 0 to 5 are the question, four options and the
// answer. A short row leaves its missing fields as nullopt, and cells past the sixth are ignored.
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

// Rows that are passed in are used as they are. Without them, the stored rows are read, and when
// nothing is stored the result is an empty list.
QCoro::Task<QList<Questions>> converToListOfQuestions(std::optional<QuestionRows> data)
{
    if (data)
        co_return questionsFromRows(*data);
    const std::optional<QuestionRows> stored = co_await getQuestionsFromSharedPref();
    co_return stored ? questionsFromRows(*stored) : QList<Questions>{};
}

// The parts are joined with "-" and nothing is escaped, so a hyphen inside any part adds more
// pieces to the key.
QString getStudentDetailsAsKey(const QString& className, const QString& name, const QString& rollNumber,
                               const QString& subject)
{
    return rollNumber + u'-' + name + u'-' + className + u'-' + subject;
}

// Example: "12-b-anne-marie-7th-Sci-Fi" has 7 pieces, and "7th", at piece 4, is the first listed
// class from piece 2 on. It yields "12", "b-anne-marie", "7th" and "Sci-Fi": the first piece
// alone, then the pieces between it and the class, the class, and all the rest.
StudentKeyParts studentKeyParts(const QString& key)
{
    // One pass over the key's "-" positions, without a list of pieces: the dashboard and the
    // export split every key of the attempt list.
    const QStringView text(key);
    // Eight inline slots, so a key with up to eight dashes needs no heap allocation.
    QVarLengthArray<qsizetype, 8> dashes;
    for (qsizetype i = text.indexOf(u'-'); i >= 0; i = text.indexOf(u'-', i + 1))
        dashes.append(i);
    // An empty key, or one with no dash, is a single piece.
    const qsizetype pieces = dashes.size() + 1;
    const auto start = [&](qsizetype piece) { return piece == 0 ? 0 : dashes[piece - 1] + 1; };
    const auto end = [&](qsizetype piece) { return piece < dashes.size() ? dashes[piece] : text.size(); };
    // Pieces from..to-1 rejoined with their "-".
    const auto joined = [&](qsizetype from, qsizetype to) {
        // An empty range gives an empty text; for example, a class in the last piece leaves the
        // subject empty.
        return from >= to ? QString() : text.sliced(start(from), end(to - 1) - start(from)).toString();
    };
    // A piece past the end is empty, so "1-ann" yields empty class and subject.
    const auto piece = [&](qsizetype i) { return i < pieces ? joined(i, i + 1) : QString(); };

    const QStringList& classes = classList();
    // The search starts at piece 2, so the first two pieces can never be taken as the class. The
    // first matching piece wins, which means a later piece equal to a class name stays inside the
    // subject.
    for (qsizetype classAt = 2; classAt < pieces; ++classAt) {
        const QStringView candidate = text.sliced(start(classAt), end(classAt) - start(classAt));
        if (std::any_of(classes.begin(), classes.end(), [&](const QString& c) { return candidate == c; }))
            return {piece(0), joined(1, classAt), candidate.toString(), joined(classAt + 1, pieces)};
    }
    // When no piece is a class, pieces 0, 1 and 2 are taken as they stand and pieces 3 onward are
    // rejoined as the last part.
    return {piece(0), piece(1), piece(2), pieces > 3 ? joined(3, pieces) : QString()};
}

QString getStudentDetailsFromKey(const QString& key)
{
    const StudentKeyParts parts = studentKeyParts(key);
    return details(parts.name, parts.rollNumber, parts.className, parts.subject);
}
