// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The results file made the plain way, one QString per cell and the whole text converted to UTF-8
// at the end: what the tests hold ResultCsv's byte writer against.

#include "questions/utils.h"
#include "results/StoreSnapshot.h"

#include <QByteArray>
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

inline QByteArray file(const QList<AttemptValue>& attempts)
{
    QString out = QStringLiteral("\uFEFFRoll number,Name,Class,Subject,Score,Out of,Percent,Status\r\n");
    for (const AttemptValue& attempt : attempts) {
        const StudentKeyParts parts = studentKeyParts(attempt.key);
        QStringList row = {cell(parts.rollNumber), cell(parts.name.toUpper()), cell(parts.className),
                           cell(parts.subject)};
        if (const std::optional<Score> score = parseScore(attempt.value)) {
            QString percent = QString::number(score->percent(), 'f', 1);
            if (percent.endsWith(QStringLiteral(".0")))
                percent.chop(2);
            row << QString::number(score->correct) << QString::number(score->outOf) << percent
                << QStringLiteral("Submitted");
        } else {
            row << QString() << QString() << QString() << cell(attempt.value);
        }
        out += row.join(u',') + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

// A snapshot with each attempt's text under its key, and the keys in order (a key listed twice
// holds its last text).
inline StoreValues snapshot(const QList<AttemptValue>& attempts, QStringList* keys)
{
    StoreValues values;
    for (const AttemptValue& attempt : attempts) {
        values.insert(attempt.key, attempt.value);
        keys->append(attempt.key);
    }
    return values;
}

} // namespace ResultCsvReference
