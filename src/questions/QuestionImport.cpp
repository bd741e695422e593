// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/QuestionImport.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace QuestionImport {

namespace {

// This is appended to every refusal, so each one ends the same way; the leading space lets it
// follow a sentence.
const QString nothingImported = u" Nothing was imported."_s;

using Row = PackedRows::Row;

bool hasText(const Row& row)
{
    // A row with no cells counts as having no text.
    return std::any_of(row.begin(), row.end(), [](QByteArrayView cell) { return !cell.isEmpty(); });
}

// "3", "3 and 4", "3, 4 and 5".
QString joined(const QList<qsizetype>& numbers)
{
    // For example, {3, 4, 5} gives "3, 4 and 5": each number after the first is preceded by ", ",
    // except the last, which gets " and ". An empty list gives an empty string.
    QString text;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += i == numbers.size() - 1 ? u" and "_s : u", "_s;
        text += QString::number(numbers.at(i));
    }
    return text;
}

// The file's cells are separated by something else than commas: each row with text is one cell.
QString separatorProblem(const PackedRows& rows)
{
    // Any row with text that has more than one cell shows that commas did separate cells, and no
    // problem is reported.
    bool semicolon = false;
    bool tab = false;
    for (const Row& row : rows) {
        if (!hasText(row))
            continue;
        if (row.size() != 1)
            return {};
        const QByteArrayView cell = *row.begin();
        semicolon = semicolon || cell.contains(';');
        tab = tab || cell.contains('\t');
    }
    // Semicolons are checked first, so a file holding both characters gets the semicolon message.
    // A file whose rows are all empty gets no message here.
    if (semicolon)
        return u"The cells of this file are separated by semicolons; they must be separated by commas."_s +
               nothingImported;
    if (tab)
        return u"The cells of this file are separated by tabs; they must be separated by commas."_s + nothingImported;
    return {};
}

QString shortRow(const Row& row, Place place)
{
    QString where = u"Row %1"_s.arg(place.row);
    if (place.line != place.row)
        where += u" (line %1 of the file)"_s.arg(place.line);
    return where +
           u" has %1 %2; every question needs %3 (question, options A to D, answer)."_s.arg(row.size())
               .arg(row.size() == 1 ? u"cell"_s : u"cells"_s)
               .arg(cellsPerQuestion) +
           nothingImported;
}

// The row has at least six cells.
bool answerMatchesAnOption(const Row& row)
{
    // Only the first six cells are copied. The walk never checks for the row's end, so it relies
    // on rows with fewer cells having been refused already.
    QByteArrayView cells[cellsPerQuestion];
    auto it = row.begin();
    for (QByteArrayView& cell : cells)
        cell = *it++;
    const QByteArrayView answer = cells[5];
    return answer == cells[1] || answer == cells[2] || answer == cells[3] || answer == cells[4];
}

} // namespace

Prepared prepare(PackedRows rows)
{
    Prepared prepared;
    if (rows.isEmpty()) {
        prepared.problem = u"The file is empty: it holds no header and no questions."_s + nothingImported;
        return prepared;
    }
    if (QString problem = separatorProblem(rows); !problem.isEmpty()) {
        prepared.problem = std::move(problem);
        return prepared;
    }

    // Every row ends with one line feed; the cells keep the others. (A header byte of a packed cell
    // may be a line feed too: the cells are counted one by one.)
    const auto linesIn = [](const Row& row) {
        qsizetype n = 0;
        for (QByteArrayView cell : row)
            n += std::count(cell.begin(), cell.end(), '\n');
        return n;
    };
    qsizetype line = 1;
    qsizetype i = 0;
    for (const Row& row : std::as_const(rows)) {
        const Place place{i + 1, line};
        line += 1 + linesIn(row);
        // The header counts toward row and line numbers, but its size and text are never checked.
        if (i++ == 0) // the header
            continue;
        if (!hasText(row)) {
            ++prepared.skippedEmpty;
            continue;
        }
        // Only the first short row is reported, and it stops the whole import.
        if (row.size() < cellsPerQuestion) {
            prepared.problem = shortRow(row, place);
            return prepared;
        }
        if (!answerMatchesAnOption(row)) {
            // Once namedRows places are held, only the count grows.
            if (prepared.noMatchingAnswer.size() < namedRows)
                prepared.noMatchingAnswer.append(place);
            ++prepared.noMatchingAnswerCount;
        }
    }
    // Index 0 is the header. After every check has passed, this drops it and the empty rows from
    // the same buffer the checks read.
    rows.retain([](qsizetype index, const Row& row) { return index > 0 && hasText(row); });
    prepared.questions = std::move(rows);
    return prepared;
}

QString importedMessage(const Prepared& prepared)
{
    const qsizetype n = prepared.questions.size();
    QString text = u"Imported %1 %2."_s.arg(n).arg(n == 1 ? u"question"_s : u"questions"_s);
    // When nothing was skipped, no sentence is added: "Imported 1 question." stands alone.
    if (prepared.skippedEmpty == 1)
        text += u" 1 empty row was skipped."_s;
    else if (prepared.skippedEmpty > 1)
        text += u" %1 empty rows were skipped."_s.arg(prepared.skippedEmpty);
    return text;
}

QString answersMessage(const Prepared& prepared)
{
    const QList<Place>& named = prepared.noMatchingAnswer;
    if (named.isEmpty())
        return {};
    QList<qsizetype> rows, lines;
    for (const Place& place : named) {
        rows.append(place.row);
        lines.append(place.line);
    }
    const bool one = prepared.noMatchingAnswerCount == 1;
    QString text = (one ? u"Row %1 (line %2)"_s : u"Rows %1 (lines %2)"_s).arg(joined(rows), joined(lines));
    if (const qsizetype more = prepared.noMatchingAnswerCount - named.size(); more > 0)
        text += u" and %1 more %2"_s.arg(more).arg(more == 1 ? u"row"_s : u"rows"_s);
    return text + u": the answer is none of the four options; no student can get %1 right."_s.arg(one ? u"this"_s
                                                                                                      : u"these"_s);
}

QString unreadableFile(const QString& readError)
{
    return readError + nothingImported;
}

} // namespace QuestionImport
