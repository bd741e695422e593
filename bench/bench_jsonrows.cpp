// SPDX-License-Identifier: GPL-3.0-or-later
// The store's JSON (JsonRows) against QJsonDocument doing the same work, in the same run: reading
// and writing a stored question set of 100,000 rows of six cells (about 16 MB of JSON), and reading
// a 100,000-entry attempt list. Both sides start from and end with the same values: UTF-8 bytes
// in, QList<QStringList> or QStringList out, and back.
#include "BenchUtil.h"
#include "text/JsonRows.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

constexpr int rowCount = 100000;

// Questions like the generated question files': mostly ASCII, some quotes, commas and other scripts.
QuestionRows makeRows()
{
    const QStringList words = {u"river"_s,  u"equation"_s,   u"\"quoted\""_s,     u"école"_s, u"ορισμός"_s,
                               u"number"_s, u"7, 8 and 9"_s, u"photosynthesis"_s, u"月"_s,    u"capital"_s};
    QuestionRows rows;
    rows.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i) {
        QString question = u"Question %1: which of these"_s.arg(i);
        for (int w = 0; w < 6; ++w)
            question += u' ' + words[(i * 7 + w * 3) % words.size()];
        question += u'?';
        QStringList row{question};
        for (int option = 0; option < 4; ++option)
            row << words[(i + option) % words.size()] + QString::number(option * 13 + i % 50);
        row << row[1 + i % 4];
        rows << row;
    }
    return rows;
}

QuestionRows qtDecodeRows(const QByteArray& utf8)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        qFatal("QJsonDocument: %s", qPrintable(error.errorString()));
    QuestionRows rows;
    const QJsonArray array = doc.array();
    rows.reserve(array.size());
    for (const QJsonValue& rowValue : array) {
        QStringList row;
        const QJsonArray cells = rowValue.toArray();
        row.reserve(cells.size());
        for (const QJsonValue& cell : cells)
            row << cell.toString();
        rows << row;
    }
    return rows;
}

QByteArray qtEncodeRows(const QuestionRows& rows)
{
    QJsonArray array;
    for (const QStringList& row : rows)
        array.append(QJsonArray::fromStringList(row));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QStringList qtDecodeList(const QByteArray& utf8)
{
    QStringList list;
    const QJsonArray array = QJsonDocument::fromJson(utf8).array();
    list.reserve(array.size());
    for (const QJsonValue& value : array)
        list << value.toString();
    return list;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QuestionRows rows = makeRows();
    const QByteArray json = JsonRows::encodeRowsUtf8(PackedRows::fromRows(rows));
    std::printf("question set of %d rows, %lld bytes of JSON\n", rowCount, qint64(json.size()));

    // Each side reads what the other writes, so both sides are timed on the same work.
    if (JsonRows::decodeRows(QByteArrayView(qtEncodeRows(rows))) != rows || qtDecodeRows(json) != rows)
        qFatal("JsonRows and QJsonDocument disagree");

    const double decode = bench::medianMs(5, [&] {
        if (JsonRows::decodeRows(QByteArrayView(json))->size() != rowCount)
            qFatal("decode failed");
    });
    const double qtDecode = bench::medianMs(5, [&] {
        if (qtDecodeRows(json).size() != rowCount)
            qFatal("decode failed");
    });
    bench::report("read 100,000 question rows", decode, "QJsonDocument", qtDecode);

    // The import writes from the packed rows the reader makes.
    const PackedRows packed = PackedRows::fromRows(rows);
    const double encode = bench::medianMs(5, [&] {
        if (JsonRows::encodeRowsUtf8(packed).isEmpty())
            qFatal("encode failed");
    });
    const double qtEncode = bench::medianMs(5, [&] {
        if (qtEncodeRows(rows).isEmpty())
            qFatal("encode failed");
    });
    bench::report("write 100,000 question rows", encode, "QJsonDocument", qtEncode);

    // The attempt list from the UTF-8 text the store's file holds, by each reader.
    QStringList keys;
    for (int i = 0; i < rowCount; ++i)
        keys << u"%1-student number %2 name-%3th-General Science"_s.arg(1000 + i).arg(i).arg(5 + i % 8);
    const QByteArray listUtf8 = JsonRows::encodeListUtf8(keys);
    if (qtDecodeList(listUtf8) != keys)
        qFatal("QJsonDocument reads the list differently");
    const double listDecode = bench::medianMs(5, [&] {
        if (JsonRows::decodeList(listUtf8)->size() != rowCount)
            qFatal("list decode failed");
    });
    const double qtListDecode = bench::medianMs(5, [&] {
        if (qtDecodeList(listUtf8).size() != rowCount)
            qFatal("list decode failed");
    });
    bench::report("read a 100,000-entry attempt list", listDecode, "QJsonDocument", qtListDecode);
    return 0;
}
