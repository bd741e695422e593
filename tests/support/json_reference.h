// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/QuestionRows.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

// What QJsonDocument reads from the bytes, when they are an array of arrays of strings or nulls
// (a null as the null QString): the oracle that the stored rows' reader and writer are checked
// against, in the tests and the fuzz target.
inline std::optional<QuestionRows> rowsByQt(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QuestionRows rows;
    for (const QJsonValue& row : doc.array()) {
        if (!row.isArray())
            return std::nullopt;
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) {
            if (cell.isNull())
                cells.append(QString());
            else if (cell.isString())
                cells.append(cell.toString());
            else
                return std::nullopt;
        }
        rows.append(cells);
    }
    return rows;
}
