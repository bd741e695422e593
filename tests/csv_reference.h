// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A slow, plain reading of the question file's dialect, character by character over the decoded
// text, for tests and the fuzz target to hold CsvReader's fast paths against.

#include "platform/JsonRows.h"

#include <QByteArray>
#include <QStringDecoder>

#include <optional>

namespace CsvReference {

// nullopt when the bytes are not valid UTF-8 (as Qt's own decoder judges it).
inline std::optional<QuestionRows> read(const QByteArray& bytes)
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
    auto rowEnd = [&](qsizetype k) { return k + 1 < n && text.at(k) == u'\r' && text.at(k + 1) == u'\n'; };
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
                    i += 2;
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
                    i += 2;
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
    return rows;
}

} // namespace CsvReference
