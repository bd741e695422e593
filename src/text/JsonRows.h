// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/PackedRows.h"
#include "text/QuestionRows.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Fast, exact JSON (RFC 8259) for the two shapes the store keeps, read and written as UTF-8: an
// array of strings (a list value) and an array of arrays of strings (the question rows).
// QJsonDocument builds a tree of QJsonValues first, which costs seconds for a large question set;
// these read and write the text directly. Whatever they write, QJsonDocument reads as the same
// strings; a lone surrogate is written as its \u escape and reads back as it was.
namespace JsonRows {

QByteArray encodeListUtf8(const QStringList& list);
// The question rows, written straight from the packed UTF-8.
QByteArray encodeRowsUtf8(const PackedRows& rows);

// nullopt when the bytes are not strict UTF-8 holding exactly such an array (whitespace around
// tokens allowed). The strings' text lies in large shared blocks.
std::optional<QStringList> decodeList(QByteArrayView utf8);
// In rows, a JSON null in place of a cell is taken as the null QString (an absent field for the
// question); a cell "" is the empty, non-null QString.
std::optional<QuestionRows> decodeRows(QByteArrayView utf8);

} // namespace JsonRows
