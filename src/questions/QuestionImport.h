// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/PackedRows.h"

#include <QList>
#include <QString>

// What an import makes of the rows of a question file before it writes anything, with the reasons
// and notes worded for the administrator who picked the file. No widgets: the page shows the text.
//
// Rows are numbered as a spreadsheet shows them (the header is row 1) and lines as a text editor
// counts them (a quoted cell may hold line breaks, so the two can differ).
namespace QuestionImport {

// Cells every question row needs: the question, options A to D and the answer.
inline constexpr qsizetype cellsPerQuestion = 6;
// Rows whose answer matches no option that a note names; the rest are counted.
inline constexpr qsizetype namedRows = 5;

// A row or line number as the administrator finds it in the file.
struct Place {
    qsizetype row = 0;
    qsizetype line = 0;
    bool operator==(const Place&) const = default;
};

// The rows of a file made ready to store.
struct Prepared {
    QString problem;      // why nothing may be imported; empty when the questions can be
    PackedRows questions; // the rows after the header, those with no text in any cell left out
    qsizetype skippedEmpty = 0;
    QList<Place> noMatchingAnswer; // the first namedRows such questions
    qsizetype noMatchingAnswerCount = 0;

    bool ok() const { return problem.isEmpty(); }
};

// Takes the file's rows, its header included. Refused (Prepared::problem, ending with "Nothing was
// imported."):
//   - no row at all: the file is empty;
//   - every row with text has one cell, and one holds a semicolon or a tab: the file's cells are
//     separated by that character instead of commas;
//   - a row with some text but fewer than six cells: the first such row, by row and line.
// A row whose cells are all empty (an empty line, a line of commas) is no question: it is skipped.
// A question whose answer is none of its four options (compared exactly, as the scoring does: the
// same UTF-8 bytes are the same text) is kept, and noted. The rows left out are taken out of the
// buffer in place.
Prepared prepare(PackedRows rows);

// "Imported 120 questions." and, when there were any, how many empty rows were skipped.
QString importedMessage(const Prepared& prepared);

// The note on answers that match no option, naming up to namedRows of them; empty when there are
// none.
QString answersMessage(const Prepared& prepared);

// The reason a file could not be read (CsvReadResult::error) as told to the administrator.
QString unreadableFile(const QString& readError);

} // namespace QuestionImport
