// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/QuestionRows.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Fast, exact JSON (RFC 8259) for the two shapes the store keeps: an array of strings and an array
// of arrays of strings. QJsonDocument builds a tree of QJsonValues first, which costs seconds for a
// large question set; these read and write the text directly.
namespace JsonRows {

QString encodeList(const QStringList& list);
// The same text as encodeList, already in UTF-8, for the store's file.
QByteArray encodeListUtf8(const QStringList& list);
QString encodeRows(const QuestionRows& rows);
// The same text as encodeRows, written straight to UTF-8 (every character it escapes, lone
// surrogates included, is escaped here too, so the bytes are exactly encodeRows(rows).toUtf8()).
QByteArray encodeRowsUtf8(const QuestionRows& rows);

// nullopt when the text is not exactly such an array (whitespace around tokens allowed).
std::optional<QStringList> decodeList(QStringView json);
std::optional<QuestionRows> decodeRows(QStringView json);
// The same, read straight from UTF-8: accepts exactly the texts the UTF-16 reader accepts, and
// refuses bytes that are not strict UTF-8. The cells' text lies in large shared blocks.
std::optional<QuestionRows> decodeRows(QByteArrayView utf8);

} // namespace JsonRows
