// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QuestionImport.h"

using namespace Qt::StringLiterals;

namespace QuestionImport {

namespace {

const QString nothingImported = u" Nothing was imported."_s;

bool isEmptyLine(const QStringList& row)
{
    return row.size() == 1 && row.constFirst().isEmpty();
}

} // namespace

qsizetype lineOfRow(const QuestionRows& rows, qsizetype index)
{
    qsizetype line = 1 + index;
    for (qsizetype i = 0; i < index && i < rows.size(); ++i)
        for (const QString& cell : rows.at(i))
            line += cell.count(u'\n');
    return line;
}

QString problemWithRows(const QuestionRows& rows)
{
    if (rows.isEmpty())
        return u"The file is empty: it holds no header and no questions."_s + nothingImported;

    qsizetype first = -1;
    qsizetype shortRows = 0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows.at(i).size() < cellsPerQuestion) {
            if (first < 0)
                first = i;
            ++shortRows;
        }
    }
    if (first < 0)
        return {};

    // The header is row 1, as in a spreadsheet; the line differs when a cell above holds a break.
    const qsizetype rowNumber = first + 1;
    const qsizetype line = lineOfRow(rows, first);
    QString where = u"Row %1"_s.arg(rowNumber);
    if (line != rowNumber)
        where += u" (line %1 of the file)"_s.arg(line);

    const QStringList& row = rows.at(first);
    QString text;
    if (isEmptyLine(row))
        text = where +
               u" is empty; every question needs %1 cells (question, options A to D, answer)."_s.arg(cellsPerQuestion);
    else
        text = where + u" has %1 %2; every question needs %3 (question, options A to D, answer)."_s.arg(row.size())
                           .arg(row.size() == 1 ? u"cell"_s : u"cells"_s)
                           .arg(cellsPerQuestion);
    if (shortRows > 1)
        text += u" %1 more %2 too short."_s.arg(shortRows - 1).arg(shortRows == 2 ? u"row is"_s : u"rows are"_s);
    return text + nothingImported;
}

QString unreadableFile(const QString& readError)
{
    return readError + nothingImported;
}

} // namespace QuestionImport
