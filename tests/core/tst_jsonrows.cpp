// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_reference.h"
#include "rows_reference.h"
#include "text/JsonRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads one list by wrapping it in an outer array and letting rowsByQt parse it as rows; for
// example "[\"a\"]" becomes "[[\"a\"]]", giving one row {"a"}. Any other row count means the text
// was not a single list, so the result is refused.
std::optional<QStringList> listByQt(const QByteArray& json)
{
    const std::optional<QuestionRows> rows = rowsByQt("[" + json + "]");
    if (!rows || rows->size() != 1)
        return std::nullopt;
    // A null cell comes from a JSON null. A list holds texts only, so Qt's reading of such a list
    // is refused as well, matching what decodeList is expected to do.
    for (const QString& item : rows->first())
        if (item.isNull())
            return std::nullopt;
    return rows->first();
}

// Cells compared with their nullness: a null cell is an absent field, an empty one is not.
bool sameNulls(const QuestionRows& a, const QuestionRows& b)
{
    // QString's == treats a null and an empty string as equal, so QCOMPARE on rows cannot tell
    // them apart. This walks cell by cell and compares only isNull(). The size checks come first
    // so the indexing below stays in range.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (qsizetype j = 0; j < a[i].size(); ++j)
            if (a[i][j].isNull() != b[i][j].isNull())
                return false;
    }
    return true;
}

} // namespace

class TestJsonRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Texts that take every path of the writer: ASCII runs longer and shorter than a vector step,
    // escapes at a run's edges, 2-, 3- and 4-byte characters, controls.
    void encoding_readsBackAndAsQtReadsIt_data()
    {
        QTest::addColumn<QuestionRows>("rows");
        // CR, LF, tab, backspace and form feed have short JSON escapes. 0x01 and 0x1f are the ends
        // of the control range JSON requires escaped, and 0x7f lies just past it.
        const QString controls = u"\r\n\t\b\f"_s + QChar(0x01) + QChar(0x1f) + QChar(0x7f);
        QTest::newRow("empty set") << QuestionRows{};
        QTest::newRow("empty rows and cells") << QuestionRows{{}, {u""_s}, {u""_s, u""_s}};
        // Builds 41 rows with the split point n moving through the sentence, so each cell's length
        // changes by one from row to row. The ASCII runs then end at every offset up to 40 bytes.
        QTest::newRow("ascii, every length to 40") << [] {
            QuestionRows rows;
            const QString text = u"What is the capital of France? Paris, London"_s;
            for (int n = 0; n <= 40; ++n)
                rows.append({text.left(n) + u'.', text.mid(n) + u'.'});
            return rows;
        }();
        QTest::newRow("quotes and backslashes") << QuestionRows{{u"\"a\\b\"/"_s}};
        QTest::newRow("escapes at run edges") << QuestionRows{
            {u"\"abcdefgh\""_s, u"abcdefg\\"_s, u"\\abcdefghijklmnop\"/"_s}, {u"line 1\r\nline 2\r\n"_s, controls}};
        QTest::newRow("non-ascii") << QuestionRows{
            {u"café naïve"_s, u"π × r² = Ω"_s, u"भारत हिमालय"_s, u"日本の首都"_s},
            {u"😀 emoji 😀😀"_s, u"abcdefgh😀"_s, u"\u2028\u2029\ufeff\uffff"_s, u"x\u0080\u07ff\u0800"_s}};
        // 2000 copies of a row whose cells are mostly characters of 3 and 4 UTF-8 bytes, plus a
        // control that must be escaped, so the output is several bytes per UTF-16 unit of input.
        QTest::newRow("more bytes than the first guess")
            << QuestionRows(2000, QStringList{u"日本の首都"_s, u"😀😀"_s, u"\u0001"_s});
        // Repeated cells must come back in their places, neither merged nor reordered.
        QTest::newRow("duplicates in order") << QuestionRows{{u"b"_s, u"a"_s, u"b"_s}};
    }
    void encoding_readsBackAndAsQtReadsIt()
    {
        QFETCH(QuestionRows, rows);
        // The rows as the import holds them (a row of no cells becomes one empty cell).
        const PackedRows packed = PackedRows::fromRows(rows);
        // The unpacked rows are the expected result for both readers, not the rows given, because
        // packing changes a row of no cells.
        const QuestionRows held = unpackRows(packed);
        const QByteArray json = JsonRows::encodeRowsUtf8(packed);
        QCOMPARE(rowsByQt(json), std::optional<QuestionRows>(held));
        const std::optional<QuestionRows> decoded = JsonRows::decodeRows(QByteArrayView(json));
        QCOMPARE(decoded, std::optional<QuestionRows>(held));
        // The QCOMPARE above cannot see nullness, so this checks that the decoded cells are null
        // exactly where the held ones are.
        QVERIFY(sameNulls(*decoded, held));

        // Lists go straight to encodeListUtf8 without packing, so they are compared with the
        // original list; an empty row stays an empty list here.
        for (const QStringList& list : rows) {
            const QByteArray listJson = JsonRows::encodeListUtf8(list);
            QCOMPARE(listByQt(listJson), std::optional<QStringList>(list));
            QCOMPARE(JsonRows::decodeList(QByteArrayView(listJson)), std::optional<QStringList>(list));
        }
    }

    // A lone surrogate cannot be UTF-8: it is written as its escape and reads back as it was (the
    // attempt list holds student keys, and a key must match after a restart).
    void loneSurrogates_areEscapedAndReadBack()
    {
        // The 0xD800 is followed by 'a' rather than a low surrogate, so no pair forms. Lone halves
        // sit at the start, in the middle and at the end.
        const QString lone = QString(QChar(0xD800)) + u"a"_s + QChar(0xDC00) + u"0123456789"_s + QChar(0xDBFF);
        // left(1) keeps only the high half (0xD83D) of the emoji's surrogate pair.
        const QStringList list{lone, QString(QChar(0xDC00)), u"😀"_s.left(1)};
        const QByteArray json = JsonRows::encodeListUtf8(list);
        QCOMPARE(json, QByteArray("[\"\\ud800a\\udc000123456789\\udbff\",\"\\udc00\",\"\\ud83d\"]"));
        QCOMPARE(JsonRows::decodeList(QByteArrayView(json)), std::optional<QStringList>(list));
    }

    // Spellings another writer may use: read as QJsonDocument reads them.
    void decoding_takesOtherSpellingsAsQtDoes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("whitespace") << QByteArray(" \t\r\n[ [ \"a\" , \"b\" ] ,\n[ ] ] \n");
        QTest::newRow("unicode escapes") << QByteArray("[[\"\\u00e9\\u00E9\\uD83D\\uDE00\\u0000\\u001f\"]]");
        QTest::newRow("solidus and all escapes") << QByteArray("[[\"\\/\\\"\\\\\\b\\f\\n\\r\\t\"]]");
        QTest::newRow("raw non-ascii beside escapes") << u"[[\"é\\n😀\\t日本\",\"\\\"é\\\"\"]]"_s.toUtf8();
        QTest::newRow("long run then escape") << QByteArray("[[\"0123456789abcdefghijklmnopqrstuvwxyz\\n\"]]");
        QTest::newRow("equal short cells") << QByteArray("[[\"True\",\"True\"],[\"True\",\"\\u0054rue\"]]");
        QTest::newRow("null cells") << QByteArray("[[\"q\",null,\"\",null ,\"d\",\"a\"],[null]]");
    }
    void decoding_takesOtherSpellingsAsQtDoes()
    {
        QFETCH(QByteArray, json);
        const std::optional<QuestionRows> expected = rowsByQt(json);
        // Each spelling must be one Qt accepts, otherwise the comparison below would pass on two
        // refusals.
        QVERIFY(expected);
        const std::optional<QuestionRows> decoded = JsonRows::decodeRows(QByteArrayView(json));
        QCOMPARE(decoded, expected);
        // The null cells row checks that JSON null becomes a null cell, while "" becomes an empty
        // but non-null one.
        QVERIFY(sameNulls(*decoded, *expected));
    }

    // What the rows' reader refuses; `qtTakes` marks where it is stricter than QJsonDocument, which
    // takes raw control characters in a string, unknown escapes and a byte-order mark.
    void decoding_refusesAnythingElse_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("qtTakes");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("blank") << QByteArray(" \n") << false;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[]") << true;
        QTest::newRow("list, not rows") << QByteArray("[\"a\"]") << false;
        QTest::newRow("null row") << QByteArray("[null]") << false;
        QTest::newRow("nested too deep") << QByteArray("[[\"a\"],[[\"b\"]]]") << false;
        QTest::newRow("unclosed outer") << QByteArray("[[\"a\"]") << false;
        QTest::newRow("unclosed row") << QByteArray("[[\"a\"") << false;
        QTest::newRow("unclosed string") << QByteArray("[[\"a]]") << false;
        QTest::newRow("unclosed after escape") << QByteArray("[[\"a\\\"]]") << false;
        QTest::newRow("backslash at the end") << QByteArray("[[\"a\\") << false;
        QTest::newRow("trailing comma in row") << QByteArray("[[\"a\",]]") << false;
        QTest::newRow("trailing comma in set") << QByteArray("[[\"a\"],]") << false;
        QTest::newRow("missing comma") << QByteArray("[[\"a\" \"b\"]]") << false;
        QTest::newRow("number") << QByteArray("[[1]]") << false;
        QTest::newRow("true") << QByteArray("[[true]]") << false;
        QTest::newRow("cut-off null") << QByteArray("[[nul]]") << false;
        QTest::newRow("null glued to a string") << QByteArray("[[null\"a\"]]") << false;
        QTest::newRow("raw LF") << QByteArray("[[\"a\nb\"]]") << true;
        QTest::newRow("raw LF after escape") << QByteArray("[[\"\\n\nb\"]]") << true;
        QTest::newRow("escaped raw LF") << QByteArray("[[\"a\\\nb\"]]") << true;
        // The explicit length 9 keeps the embedded NUL; the const char* constructor alone would
        // stop at it.
        QTest::newRow("raw NUL") << QByteArray("[[\"a\0b\"]]", 9) << true;
        QTest::newRow("bad escape") << QByteArray("[[\"\\x\"]]") << true;
        // A backslash followed by a two-byte UTF-8 character is no escape.
        QTest::newRow("escaped non-ascii") << QByteArray("[[\"\\\xC3\xA9\"]]") << false;
        QTest::newRow("short unicode escape") << QByteArray("[[\"\\u12\"]]") << false;
        QTest::newRow("bad hex digit") << QByteArray("[[\"\\u12g4\"]]") << false;
        QTest::newRow("trailing text") << QByteArray("[] []") << false;
        QTest::newRow("object") << QByteArray("{}") << false;
        QTest::newRow("overlong") << QByteArray("[[\"\xC0\xAF\"]]") << false;
        QTest::newRow("encoded surrogate") << QByteArray("[[\"\xED\xA0\x80\"]]") << false;
        QTest::newRow("above U+10FFFF") << QByteArray("[[\"\xF4\x90\x80\x80\"]]") << false;
        QTest::newRow("stray continuation") << QByteArray("[[\"a\x80\"]]") << false;
        QTest::newRow("missing continuation") << QByteArray("[[\"\xE6\x97\"]]") << false;
        QTest::newRow("cut off at the end") << QByteArray("[[\"a\"]]\xE6\x97") << false;
        QTest::newRow("invalid outside strings") << QByteArray("[[\"a\"]\xFF]") << false;
        // The invalid byte comes after more than sixteen ASCII bytes, so it sits well inside a
        // long run.
        QTest::newRow("latin-1 in a long run")
            << QByteArray("[[\"0123456789abcdef caf\xE9 0123456789abcdef\"]]") << false;
    }
    void decoding_refusesAnythingElse()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, qtTakes);
        QCOMPARE(JsonRows::decodeRows(QByteArrayView(json)), std::nullopt);
        // Records where the reader is stricter than Qt: a true row is one Qt takes but decodeRows
        // refuses.
        QCOMPARE(rowsByQt(json).has_value(), qtTakes);
        // The same text one level down is no list of strings either.
        if (json.startsWith("[[") && json.endsWith("]]")) {
            // Drops the first '[' and the final ']'; for example "[[\"a\",]]" becomes "[\"a\",]".
            // The guard above keeps texts without brackets at both ends, such as the
            // trailing-bytes cases, out of this check.
            const QByteArray list = json.mid(1, json.lastIndexOf(']') - 1);
            QCOMPARE(JsonRows::decodeList(QByteArrayView(list)), std::nullopt);
        }
    }

    // A list holds texts only: a null in it is no absent text but a damaged list.
    void list_refusesNull()
    {
        // Rows take null cells, but a list does not: one null refuses the whole list.
        QCOMPARE(JsonRows::decodeList(QByteArrayView("[\"a\",null]")), std::nullopt);
        // Whitespace around the tokens and every kind of escape are taken in a list as in rows.
        QCOMPARE(JsonRows::decodeList(QByteArrayView(" [ \"a\" ,\n\"\\u00e9\\uD83D\\uDE00\\/\" ] ")),
                 std::optional<QStringList>(QStringList{u"a"_s, u"é😀/"_s}));
    }

    // The stored rows hold strings only, whatever the cells' nullness in memory.
    void nullCell_isWrittenAsEmptyText()
    {
        // A null cell is written as "", so nullness is not stored and reading back gives an empty,
        // non-null cell.
        QCOMPARE(JsonRows::encodeRowsUtf8(PackedRows::fromRows({{QString(), u""_s}})), QByteArray("[[\"\",\"\"]]"));
        QCOMPARE(JsonRows::encodeListUtf8({QString()}), QByteArray("[\"\"]"));
    }
};

QTEST_GUILESS_MAIN(TestJsonRows)
#include "tst_jsonrows.moc"
