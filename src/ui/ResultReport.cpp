// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ResultReport.h"

#include "utils.h"

#include <QPagedPaintDevice>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

using namespace Qt::StringLiterals;

namespace {

QTextCharFormat textFormat(qreal pointSize, bool bold = false)
{
    QTextCharFormat format;
    QFont font(u"Sans Serif"_s);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    format.setFont(font);
    format.setForeground(Qt::black);
    return format;
}

} // namespace

std::unique_ptr<QTextDocument> ResultReport::build(const QList<AttemptValue>& attempts, const QString& search,
                                                   const QDateTime& when)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    QTextCursor cursor(document.get());

    cursor.insertText(u"Tallyfern results"_s, textFormat(18, true));
    QTextBlockFormat line;
    line.setTopMargin(6);
    cursor.insertBlock(line);
    cursor.insertText(u"Printed %1"_s.arg(when.toString(u"yyyy-MM-dd HH:mm"_s)), textFormat(10));
    if (!search.isEmpty()) {
        cursor.insertBlock(line);
        cursor.insertText(u"Search: %1"_s.arg(search), textFormat(10));
    }
    cursor.insertBlock(line);
    cursor.insertText(attempts.size() == 1 ? u"1 entry"_s : u"%1 entries"_s.arg(attempts.size()), textFormat(10));
    QTextBlockFormat beforeTable;
    beforeTable.setBottomMargin(12);
    cursor.setBlockFormat(beforeTable);

    const QStringList header = {u"Roll number"_s, u"Name"_s, u"Class"_s, u"Subject"_s, u"Score"_s};
    QTextTableFormat tableFormat;
    tableFormat.setHeaderRowCount(1); // repeated at the top of each page
    tableFormat.setCellPadding(4);
    tableFormat.setCellSpacing(0);
    tableFormat.setBorder(0.5);
    tableFormat.setBorderBrush(Qt::gray);
    tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tableFormat.setBorderCollapse(true);
    tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tableFormat.setColumnWidthConstraints(
        {QTextLength(QTextLength::PercentageLength, 18), QTextLength(QTextLength::PercentageLength, 32),
         QTextLength(QTextLength::PercentageLength, 10), QTextLength(QTextLength::PercentageLength, 26),
         QTextLength(QTextLength::PercentageLength, 14)});
    QTextTable* table = cursor.insertTable(int(attempts.size()) + 1, int(header.size()), tableFormat);

    QTextCharFormat headerCell = textFormat(10, true);
    headerCell.setBackground(QColor(0xe8, 0xe8, 0xe8));
    for (int column = 0; column < header.size(); ++column) {
        QTextTableCell cell = table->cellAt(0, column);
        cell.setFormat(headerCell);
        cell.firstCursorPosition().insertText(header.at(column), textFormat(10, true));
    }
    const QTextCharFormat body = textFormat(10);
    for (int row = 0; row < attempts.size(); ++row) {
        const AttemptValue& attempt = attempts.at(row);
        const StudentKeyParts parts = studentKeyParts(attempt.key);
        const QStringList cells = {parts.rollNumber, parts.name.toUpper(), parts.className, parts.subject,
                                   attempt.value};
        for (int column = 0; column < cells.size(); ++column)
            table->cellAt(row + 1, column).firstCursorPosition().insertText(cells.at(column), body);
    }
    return document;
}

void ResultReport::print(QTextDocument& document, QPagedPaintDevice* device)
{
    // QTextDocument::print paginates to the device's page and adds the page numbers.
    document.print(device);
}
