// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A slow, plain reading of the question file's dialect, character by character over the decoded
// text, for tests and the fuzz target to hold CsvReader's fast paths against.

#include "text/JsonRows.h"

#include <QByteArray>
#include <QStringDecoder>

#include <optional>

namespace CsvReference {

// nullopt when the bytes are not valid UTF-8 (as Qt's own decoder judges it). Rows end with CR LF,
// or with LF alone when `lf` is set (then CR is text); *rowEnds counts the rows that so ended.
inline std::optional<QuestionRows> read(const QByteArray& bytes, bool lf = false, qsizetype* rowEnds = nullptr)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 1);

    QuestionRows rows;
    QStringList row;
    QString cell;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto at = [&](qsizetype k) { return k < n ? text.at(k) : QChar(); };
    const qsizetype endLength = lf ? 1 : 2;
    qsizetype ended = 0;
    auto rowEnd = [&](qsizetype k) {
        if (lf)
            return k < n && text.at(k) == u'\n';
        return k + 1 < n && text.at(k) == u'\r' && text.at(k + 1) == u'\n';
    };
    while (i < n) {
        // One cell starts at i; it ends at a comma (another cell follows), a row end or the end.
        cell.clear();
        bool more = false; // a comma ended it
        if (at(i) == u'"') {
            ++i;
            for (;;) {
                if (i == n)
                    break;
                if (at(i) != u'"') {
                    cell += at(i++);
                    continue;
                }
                ++i; // the quote
                if (i == n)
                    break;
                if (at(i) == u'"') {
                    cell += u'"';
                    ++i;
                } else if (at(i) == u',') {
                    ++i;
                    more = true;
                    break;
                } else if (rowEnd(i)) {
                    i += endLength;
                    ++ended;
                    break;
                }
                // otherwise the quote is dropped and the next character is read as text
            }
        } else {
            for (;;) {
                if (i == n)
                    break;
                if (at(i) == u',') {
                    ++i;
                    more = true;
                    break;
                }
                if (rowEnd(i)) {
                    i += endLength;
                    ++ended;
                    break;
                }
                if (at(i) != u'"')
                    cell += at(i);
                ++i;
            }
        }
        row.append(cell);
        if (more) {
            if (i == n) { // a comma at the very end: one more, empty cell
                row.append(QString());
                rows.append(row);
            }
            continue;
        }
        rows.append(row);
        row.clear();
    }
    if (rowEnds)
        *rowEnds = ended;
    return rows;
}

// A question file as the import reads it: by the dialect; but when no row ended with CR LF and the
// reading with LF in place of CR LF ends at least one row with LF, that second reading.
inline std::optional<QuestionRows> readQuestionFile(const QByteArray& bytes)
{
    qsizetype crLfEnds = 0;
    std::optional<QuestionRows> rows = read(bytes, false, &crLfEnds);
    if (!rows || crLfEnds > 0)
        return rows;
    qsizetype lfEnds = 0;
    std::optional<QuestionRows> lfRows = read(bytes, true, &lfEnds);
    return lfEnds > 0 ? lfRows : rows;
}

} // namespace CsvReference
