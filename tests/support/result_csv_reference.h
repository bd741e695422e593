// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The results file made the plain way, one QString per cell and the rows converted to UTF-8 at the
// end: what the tests hold ResultCsv's byte writer against.

#include "record/AttemptRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace ResultCsvReference {

// Whether a spreadsheet would read the text as a formula: it starts with a tab or CR, or its first
// character after blanks, line breaks, zero-width characters and a byte-order mark is =, +, -, @
// or their full-width forms.
inline bool startsAsFormula(const QString& text)
{
    if (text.startsWith(u'\t') || text.startsWith(u'\r'))
        return true;
    const QStringView skipped = u"\u200B\u200C\u200D\u2060\uFEFF";
    qsizetype i = 0;
    while (i < text.size() && (text[i].isSpace() || skipped.contains(text[i])))
        ++i;
    return i < text.size() && QStringView(u"=+-@\uFF1D\uFF0B\uFF0D\uFF20").contains(text[i]);
}

// A cell that starts as a formula would gets a leading '; one that holds a comma, a quote, CR or
// LF is quoted, its quotes doubled.
inline QString cell(const QString& text)
{
    QString value = text;
    if (startsAsFormula(value))
        value.prepend(u'\'');
    if (value.contains(u',') || value.contains(u'"') || value.contains(u'\r') || value.contains(u'\n'))
        value = u'"' + value.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return value;
}

inline const QByteArray header =
    "\xEF\xBB\xBFRoll number,Name,Class,Subject,Score,Out of,Percent,Status,Started,Submitted,Duration,Attempt id\r\n";

// A record's UTC time as the file shows it: local time, to the second; "" when there is none.
inline QString localTime(const QString& utc)
{
    if (utc.isEmpty())
        return {};
    return QDateTime::fromString(utc, Qt::ISODateWithMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The cells of a record's row, unquoted.
inline QStringList cells(const AttemptRecord& attempt)
{
    QStringList row = {attempt.rollNumber, attempt.nameTyped, attempt.className, attempt.subject};
    if (attempt.score && attempt.questionCount > 0) {
        QString percent = QString::number(100.0 * *attempt.score / attempt.questionCount, 'f', 1);
        if (percent.endsWith(QStringLiteral(".0")))
            percent.chop(2);
        row << QString::number(*attempt.score) << QString::number(attempt.questionCount) << percent
            << QStringLiteral("Submitted");
    } else {
        row << QString() << QString() << QString() << QStringLiteral("Not Submited");
    }
    QString duration;
    if (!attempt.startedAt.isEmpty() && !attempt.submittedAt.isEmpty()) {
        const qint64 seconds =
            std::max<qint64>(0, QDateTime::fromString(attempt.startedAt, Qt::ISODateWithMs)
                                    .secsTo(QDateTime::fromString(attempt.submittedAt, Qt::ISODateWithMs)));
        duration = QStringLiteral("%1:%2:%3")
                       .arg(seconds / 3600)
                       .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                       .arg(seconds % 60, 2, 10, QChar(u'0'));
    }
    row << localTime(attempt.startedAt) << localTime(attempt.submittedAt) << duration << attempt.id;
    return row;
}

inline QByteArray file(const QList<AttemptRecord>& attempts)
{
    QString rows;
    for (const AttemptRecord& attempt : attempts) {
        QStringList row;
        for (const QString& text : cells(attempt))
            row.append(cell(text));
        rows += row.join(u',') + QStringLiteral("\r\n");
    }
    return header + rows.toUtf8();
}

} // namespace ResultCsvReference
