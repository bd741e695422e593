// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_reference.h"
#include "questions/utils.h"
#include "rows_reference.h"
#include "text/JsonRows.h"
#include "text/PackedRows.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks PackedRows against the QuestionRows it is built from: row by row through iteration,
// through JSON as Qt parses it, and through questionsFromRows. It also checks that retain filters
// in place while a copy taken beforehand keeps every row.
class TestPackedRows : public QObject {
    Q_OBJECT

private slots:
    void sameRowsJsonAndRecords_data();
    void sameRowsJsonAndRecords();
    void retainKeepsInPlaceAndLeavesCopies();
};

// Cells around the header sizes (63/64 bytes, 8191/8192, 1 MiB), every character that JSON escapes,
// DEL (not escaped), text beyond ASCII of every UTF-8 length, and rows of one cell and of many.
void TestPackedRows::sameRowsJsonAndRecords_data()
{
    QTest::addColumn<QuestionRows>("rows");
    QString controls;
    // Every code point below 0x20, the range JSON has to write as escapes; DEL is added separately
    // in the escapes row.
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c);
    QTest::newRow("no rows") << QuestionRows{};
    QTest::newRow("one empty cell") << QuestionRows{{u""_s}};
    QTest::newRow("a question and its options")
        << QuestionRows{{u"2+2?"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"4"_s}, {u"x"_s}, {u""_s, u""_s}};
    // 1 << 20 single-byte 'e' characters make the 1 MiB cell.
    QTest::newRow("header sizes") << QuestionRows{
        {QString(63, u'a'), QString(64, u'b'), QString(8191, u'c'), QString(8192, u'd')}, {QString(1 << 20, u'e')}};
    QTest::newRow("escapes") << QuestionRows{{controls, u"\"quoted\" \\ back/slash"_s, u"\u007F"_s, u"a\r\nb"_s,
                                              u"\u00E9\u65E5"_s + QString::fromUcs4(U"\U0001F600")}};
    QuestionRows many;
    for (int r = 0; r < 50; ++r) {
        QStringList row;
        // Row r has r+1 cells: cell 0 is empty and cell c holds c copies of one letter, so row
        // 49's last cell is 49 bytes; the letter cycles with r % 26, so row 27 uses 'b'.
        for (int c = 0; c <= r; ++c)
            row.append(c == 0 ? u""_s : QString(c, QChar(u'a' + r % 26)));
        many.append(row);
    }
    QTest::newRow("rows of 1 to 50 cells of 0 to 49 bytes") << many;
}

void TestPackedRows::sameRowsJsonAndRecords()
{
    QFETCH(QuestionRows, rows);
    const PackedRows packed = PackedRows::fromRows(rows);
    QCOMPARE(packed.size(), rows.size());
    // The whole is checked through unpackRows and then again cell by cell through the iterator, so
    // each way of reading is covered on its own.
    QCOMPARE(unpackRows(packed), rows);
    qsizetype i = 0;
    for (const PackedRows::Row& row : packed) {
        QCOMPARE(row.size(), rows.at(i).size());
        for (qsizetype j = 0; j < row.size(); ++j)
            QVERIFY(QString::fromUtf8(row.at(j)) == rows.at(i).at(j));
        ++i;
    }
    // The iterator must stop after exactly size() rows.
    QCOMPARE(i, rows.size());
    // The stored bytes read back, as Qt reads them, as the same rows.
    QCOMPARE(rowsByQt(JsonRows::encodeRowsUtf8(packed)), std::optional<QuestionRows>(rows));
    QCOMPARE(questionsFromRows(packed), questionsFromRows(rows));
}

void TestPackedRows::retainKeepsInPlaceAndLeavesCopies()
{
    const QuestionRows rows = {{u"header"_s}, {QString(70, u'x'), u""_s}, {u""_s}, {u"a"_s, u"b"_s}, {u"c"_s}};
    PackedRows packed = PackedRows::fromRows(rows);
    const PackedRows copy = packed;
    // Keeps rows past index 0 that have more than one cell: row 0 is dropped by its index and rows
    // 2 and 4 by having one cell, which leaves rows 1 and 3.
    packed.retain([](qsizetype index, const PackedRows::Row& row) { return index > 0 && row.size() > 1; });
    QCOMPARE(unpackRows(packed), (QuestionRows{rows.at(1), rows.at(3)}));
    // Compared as whole values, not only unpacked, so the filtered result must equal one built
    // from the kept rows alone.
    QCOMPARE(packed, PackedRows::fromRows({rows.at(1), rows.at(3)}));
    // The copy made before retain still reads all five rows, so retain changes nothing the copy
    // sees.
    QCOMPARE(unpackRows(copy), rows);
    // A predicate that refuses every row leaves an empty PackedRows that unpacks to no rows.
    packed.retain([](qsizetype, const PackedRows::Row&) { return false; });
    QVERIFY(packed.isEmpty());
    QCOMPARE(unpackRows(packed), QuestionRows{});
}

QTEST_GUILESS_MAIN(TestPackedRows)
#include "tst_packedrows.moc"
