// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds the readers of stored values (the question rows under "ques" and a list such as
// "studentList") any bytes, and aborts unless what they take is what QJsonDocument reads from the
// same bytes, and what they write of it reads back the same. (Not the other way round: Qt takes
// texts that RFC 8259 refuses, such as raw control characters in a string or the escape "\1".)

#include "json_reference.h"
#include "rows_reference.h"
#include "text/JsonRows.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "fuzz_storedvalues: %s\n", what);
    std::abort();
}

bool hasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

bool hasLoneSurrogate(const QuestionRows& rows)
{
    for (const QStringList& row : rows)
        for (const QString& cell : row)
            if (hasLoneSurrogate(cell))
                return true;
    return false;
}

void checkRows(QByteArrayView bytes)
{
    const std::optional<QuestionRows> rows = JsonRows::decodeRows(bytes);
    const std::optional<QuestionRows> byQt = rowsByQt(bytes.toByteArray());
    if (rows) {
        if (!byQt)
            fault("rows taken that QJsonDocument refuses");
        if (!hasLoneSurrogate(*rows) && *byQt != *rows)
            fault("rows differ from QJsonDocument's");
        // Packed and written again, they read back as the packed rows hold them (a null cell as "",
        // a lone surrogate as U+FFFD: the question file, which is UTF-8, holds neither).
        const PackedRows packed = PackedRows::fromRows(*rows);
        const std::optional<QuestionRows> again = JsonRows::decodeRows(JsonRows::encodeRowsUtf8(packed));
        if (again != unpackRows(packed))
            fault("rows written and read again differ");
    }
}

// QJsonDocument's reading of the bytes as one array of strings.
std::optional<QStringList> listByQt(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& item : doc.array()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

void checkList(QByteArrayView bytes)
{
    const std::optional<QStringList> list = JsonRows::decodeList(bytes);
    const std::optional<QStringList> byQt = listByQt(bytes.toByteArray());
    if (list) {
        if (!byQt)
            fault("list taken that QJsonDocument refuses");
        if (!hasLoneSurrogate(list->join(QString())) && *byQt != *list)
            fault("list differs from QJsonDocument's");
        if (JsonRows::decodeList(JsonRows::encodeListUtf8(*list)) != list)
            fault("list written and read again differs");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkRows(bytes);
    checkList(bytes);
    return 0;
}
