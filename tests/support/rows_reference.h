// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Question rows between their packed form and one QString per cell, for tests, tools and the fuzz
// targets: the program itself keeps them packed from the file to the store.

#include "text/JsonRows.h"
#include "text/PackedRows.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

// Every cell as a QString of its own, in order.
inline QuestionRows unpackRows(const PackedRows& rows)
{
    // Every cell decoded on its own, a byte-order mark at its start kept as text.
    QStringDecoder decode(QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QuestionRows unpacked;
    unpacked.reserve(rows.size());
    for (const PackedRows::Row& row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (QByteArrayView cell : row)
            cells.append(decode(cell));
        unpacked.append(std::move(cells));
    }
    return unpacked;
}

// The text the import stores under "ques" for these rows.
inline QByteArray questionsJson(const QuestionRows& rows)
{
    return JsonRows::encodeRowsUtf8(PackedRows::fromRows(rows));
}
