// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/JsonRows.h"

#include <QString>

// The checks an import makes on the rows of a question file before it writes anything, with the
// reasons worded for the administrator who picked the file. No widgets: the page shows the text.
namespace QuestionImport {

// Cells every question row needs: the question, options A to D and the answer.
inline constexpr qsizetype cellsPerQuestion = 6;

// Where row `index` (0-based, the header is row 0) starts in the file, as a text editor counts
// lines (1-based). Rows end only at CR LF, but a quoted cell may hold line breaks of its own, so a
// row's line is 1 + index + the line feeds inside the cells of the rows before it. Cells keep every
// line feed of the file (only quotes are ever dropped), so the count is exact.
qsizetype lineOfRow(const QuestionRows& rows, qsizetype index);

// Why the rows (the header included) cannot be imported, or an empty text when they can:
//   - no row at all: the file is empty;
//   - a question row with fewer than six cells (an empty line is a row of one empty cell): the
//     first such row is named by its row number and, where they differ, its starting line.
// Each reason ends with "Nothing was imported."
QString problemWithRows(const QuestionRows& rows);

// The reason a file could not be read (CsvReadResult::error) as told to the administrator.
QString unreadableFile(const QString& readError);

} // namespace QuestionImport
