// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QuestionImport.h"

using namespace Qt::StringLiterals;

namespace QuestionImport {

namespace {

// Starts with a space, so it can be appended to a sentence that ends in a full stop.
const QString nothingImported = u" Nothing was imported."_s;

bool hasText(const QStringList& row)
{
    // A row whose cells are all empty, such as a blank line read as one empty cell, counts as
    // having no text.
    return std::any_of(row.cbegin(), row.cend(), [](const QString& cell) { return !cell.isEmpty(); });
}

// "3", "3 and 4", "3, 4 and 5".
QString joined(const QList<qsizetype>& numbers)
{
    // For example, {7} gives "7" and {3, 4, 5} gives "3, 4 and 5".
    QString text;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += i == numbers.size() - 1 ? u" and "_s : u", "_s;
        text += QString::number(numbers.at(i));
    }
    return text;
}

// The file's cells are separated by something else than commas: each row with text is one cell.
QString separatorProblem(const QuestionRows& rows)
{
    // Applies only when every row with text has exactly one cell; a single row with more cells
    // means commas were found. "a;b;c;d;e;f" is one cell containing a semicolon. When both
    // separators appear, semicolons are reported.
    bool semicolon = false;
    bool tab = false;
    for (const QStringList& row : rows) {
        if (!hasText(row))
            continue;
        if (row.size() != 1)
            return {};
        semicolon = semicolon || row.constFirst().contains(u';');
        tab = tab || row.constFirst().contains(u'\t');
    }
    if (semicolon)
        return u"The cells of this file are separated by semicolons; they must be separated by commas."_s +
               nothingImported;
    if (tab)
        return u"The cells of this file are separated by tabs; they must be separated by commas."_s + nothingImported;
    return {};
}

QString shortRow(const QStringList& row, Place place)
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

bool answerMatchesAnOption(const QStringList& row)
{
    // Needs at least cellsPerQuestion cells, which prepare() checks first. The comparison is
    // exact, so case and spaces count.
    const QString& answer = row.at(5);
    return answer == row.at(1) || answer == row.at(2) || answer == row.at(3) || answer == row.at(4);
}

} // namespace

Prepared prepare(QuestionRows rows)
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

    // Every row ends with one line feed; the cells keep the others.
    qsizetype line = 1;
    const auto linesIn = [](const QStringList& row) {
        qsizetype n = 0;
        for (const QString& cell : row)
            n += cell.count(u'\n');
        return n;
    };
    line += 1 + linesIn(rows.constFirst());
    prepared.questions.reserve(rows.size() - 1);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        QStringList& row = rows[i];
        // place.row is 1-based with the header as row 1, so rows[1] is row 2.
        const Place place{i + 1, line};
        line += 1 + linesIn(row);
        // Empty rows are skipped but still move the line count on.
        if (!hasText(row)) {
            ++prepared.skippedEmpty;
            continue;
        }
        // The first short row stops the import. The questions gathered so far are cleared, so
        // nothing partial is returned.
        if (row.size() < cellsPerQuestion) {
            prepared.problem = shortRow(row, place);
            prepared.questions.clear();
            return prepared;
        }
        if (!answerMatchesAnOption(row)) {
            // Only the first namedRows places are kept for the message, but the count covers every
            // row that has the problem.
            if (prepared.noMatchingAnswer.size() < namedRows)
                prepared.noMatchingAnswer.append(place);
            ++prepared.noMatchingAnswerCount;
        }
        prepared.questions.append(std::move(row));
    }
    return prepared;
}

QString importedMessage(const Prepared& prepared)
{
    const qsizetype n = prepared.questions.size();
    // For example, 1 question with 2 empty rows gives "Imported 1 question. 2 empty rows were
    // skipped."
    QString text = u"Imported %1 %2."_s.arg(n).arg(n == 1 ? u"question"_s : u"questions"_s);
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
    // Singular or plural follows the total count, not the number of rows named.
    const bool one = prepared.noMatchingAnswerCount == 1;
    QString text = (one ? u"Row %1 (line %2)"_s : u"Rows %1 (lines %2)"_s).arg(joined(rows), joined(lines));
    // For example, 7 such rows with 5 named add " and 2 more rows".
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
