// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JsonRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestJsonRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encoding_isStrictJsonThatRoundTrips_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty list") << QStringList{};
        // QString() is a null string; it still compares equal to the empty string the decoder
        // gives back.
        QTest::newRow("empty string") << QStringList{QString()};
        QTest::newRow("quotes and backslashes") << QStringList{u"\"a\\b\"/"_s};
        // These are the controls JSON requires escaped; 0x01 and 0x1f are the two ends of the
        // range below the space character.
        QTest::newRow("controls") << QStringList{u"\r\n\t\b\f"_s + QChar(0x01) + QChar(0x1f)};
        // U+2028 may stand raw in JSON; here only the round trip through both readers is checked.
        QTest::newRow("non-ascii") << QStringList{u"é ß 日本 😀 \u2028"_s};
        QTest::newRow("duplicates in order") << QStringList{u"b"_s, u"a"_s, u"b"_s};
    }
    void encoding_isStrictJsonThatRoundTrips()
    {
        QFETCH(QStringList, list);
        const QString json = JsonRows::encodeList(list);
        QJsonParseError error;
        // QJsonDocument is a reader independent of JsonRows, so the text has to be strict JSON and
        // not merely readable by JsonRows.
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The element count is compared first, so a short array fails here before the loop below
        // indexes past its end.
        QCOMPARE(doc.array().toVariantList().size(), list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            QCOMPARE(doc.array().at(i).toString(), list.at(i));
        QCOMPARE(JsonRows::decodeList(json), std::optional<QStringList>(list));
        // The UTF-8 writer must give, byte for byte, the UTF-16 writer's text converted with
        // toUtf8.
        QCOMPARE(JsonRows::encodeListUtf8(list), json.toUtf8());

        // Putting the list first and last with a one-cell row between covers an empty row inside a
        // set whenever the list is empty.
        const QuestionRows rows{list, {u"x"_s}, list};
        QCOMPARE(JsonRows::decodeRows(JsonRows::encodeRows(rows)), std::optional<QuestionRows>(rows));
    }

    // The UTF-8 writer and reader against the UTF-16 ones, on texts that take every path: plain
    // ASCII runs longer and shorter than a vector step, escapes at a run's edges, 2-, 3- and 4-byte
    // characters, lone surrogates (high, low, high at the end), controls.
    void utf8_matchesUtf16_data()
    {
        QTest::addColumn<QuestionRows>("rows");
        // U+D800 before 'a' is a high surrogate with no low after it, U+DC00 is a low with no high
        // before it, and U+DBFF ends the text as a high with nothing after it.
        const QString lone = QString(QChar(0xD800)) + u"a"_s + QChar(0xDC00) + u"0123456789"_s + QChar(0xDBFF);
        // DEL (0x7f) is not among the characters JSON requires escaped, so it sits beside ones
        // that are.
        const QString controls = u"\r\n\t\b\f"_s + QChar(0x01) + QChar(0x1f) + QChar(0x7f);
        QTest::newRow("empty set") << QuestionRows{};
        QTest::newRow("empty rows and cells") << QuestionRows{{}, {QString()}, {QString(), QString()}};
        // Cutting one ASCII text at every point from 0 to 40 gives cell lengths on both sides of
        // any step length up to 40.
        QTest::newRow("ascii, every length to 40") << [] {
            QuestionRows rows;
            const QString text = u"What is the capital of France? Paris, London"_s;
            for (int n = 0; n <= 40; ++n)
                rows.append({text.left(n), text.mid(n)});
            return rows;
        }();
        QTest::newRow("escapes at run edges") << QuestionRows{
            {u"\"abcdefgh\""_s, u"abcdefg\\"_s, u"\\abcdefghijklmnop\"/"_s}, {u"line 1\r\nline 2\r\n"_s, controls}};
        QTest::newRow("non-ascii") << QuestionRows{
            {u"café naïve"_s, u"π × r² = Ω"_s, u"भारत हिमालय"_s, u"日本の首都"_s},
            {u"😀 emoji 😀😀"_s, u"abcdefgh😀"_s, u"\u2028\u2029\ufeff\uffff"_s, u"x\u0080\u07ff\u0800"_s}};
        // Each CJK character takes 3 UTF-8 bytes against 1 UTF-16 unit and each emoji 4 against 2,
        // so 2000 rows give many more bytes than UTF-16 units.
        QTest::newRow("more bytes than the first guess")
            << QuestionRows(2000, QStringList{u"日本の首都"_s, u"😀😀"_s, u"\u0001"_s});
        // left(1) keeps only the emoji's first UTF-16 unit, a high surrogate on its own.
        QTest::newRow("lone surrogates") << QuestionRows{{lone, QString(QChar(0xDC00)), u"😀"_s.left(1)}};
    }
    void utf8_matchesUtf16()
    {
        QFETCH(QuestionRows, rows);
        const QString json = JsonRows::encodeRows(rows);
        const QByteArray utf8 = JsonRows::encodeRowsUtf8(rows);
        QCOMPARE(utf8, json.toUtf8());
        QCOMPARE(JsonRows::decodeRows(QByteArrayView(utf8)), std::optional<QuestionRows>(rows));
        // Besides matching the rows, both readers must agree with each other on the same text.
        QCOMPARE(JsonRows::decodeRows(QByteArrayView(utf8)), JsonRows::decodeRows(json));
    }

    // Spellings another writer may use: both readers must take them alike.
    void utf8_decodesOtherSpellingsAsUtf16Does_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("whitespace") << u" \t\r\n[ [ \"a\" , \"b\" ] ,\n[ ] ] \n"_s;
        QTest::newRow("unicode escapes") << u"[[\"\\u00e9\\u00E9\\uD83D\\uDE00\\u0000\\u001f\"]]"_s;
        QTest::newRow("lone surrogate escape") << u"[[\"\\udc00x\\ud800\"]]"_s;
        QTest::newRow("solidus and all escapes") << u"[[\"\\/\\\"\\\\\\b\\f\\n\\r\\t\"]]"_s;
        QTest::newRow("raw non-ascii beside escapes") << u"[[\"é\\n😀\\t日本\",\"\\\"é\\\"\"]]"_s;
        QTest::newRow("long run then escape") << u"[[\"0123456789abcdefghijklmnopqrstuvwxyz\\n\"]]"_s;
        QTest::newRow("equal short cells") << u"[[\"True\",\"True\"],[\"True\",\"\\u0054rue\"]]"_s;
    }
    void utf8_decodesOtherSpellingsAsUtf16Does()
    {
        QFETCH(QString, json);
        const std::optional<QuestionRows> expected = JsonRows::decodeRows(json);
        QVERIFY(expected);
        QCOMPARE(JsonRows::decodeRows(QByteArrayView(json.toUtf8())), expected);
    }

    // Every text the UTF-16 reader refuses, and bytes that are not strict UTF-8.
    void utf8_refusesWhatUtf16Refuses_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blank") << QByteArray(" \n");
        // A byte-order mark before the text is refused, even though the JSON after it is valid.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[]");
        QTest::newRow("list, not rows") << QByteArray("[\"a\"]");
        // Only two levels of arrays are allowed: a set of rows, each row holding strings.
        QTest::newRow("nested too deep") << QByteArray("[[\"a\"],[[\"b\"]]]");
        QTest::newRow("unclosed outer") << QByteArray("[[\"a\"]");
        QTest::newRow("unclosed row") << QByteArray("[[\"a\"");
        QTest::newRow("unclosed string") << QByteArray("[[\"a]]");
        // The backslash escapes the quote, so the string never closes.
        QTest::newRow("unclosed after escape") << QByteArray("[[\"a\\\"]]");
        QTest::newRow("backslash at the end") << QByteArray("[[\"a\\");
        QTest::newRow("trailing comma in row") << QByteArray("[[\"a\",]]");
        QTest::newRow("trailing comma in set") << QByteArray("[[\"a\"],]");
        QTest::newRow("missing comma") << QByteArray("[[\"a\" \"b\"]]");
        QTest::newRow("number") << QByteArray("[[1]]");
        QTest::newRow("null") << QByteArray("[[null]]");
        QTest::newRow("raw LF") << QByteArray("[[\"a\nb\"]]");
        QTest::newRow("raw LF after escape") << QByteArray("[[\"\\n\nb\"]]");
        QTest::newRow("escaped raw LF") << QByteArray("[[\"a\\\nb\"]]");
        // The length is passed so the NUL byte stays in the QByteArray; built from the char
        // pointer alone, the data would stop at it.
        QTest::newRow("raw NUL") << QByteArray("[[\"a\0b\"]]", 9);
        QTest::newRow("bad escape") << QByteArray("[[\"\\x\"]]");
        // A backslash may only come before an ASCII escape letter, never before a 2-byte
        // character.
        QTest::newRow("escaped non-ascii") << QByteArray("[[\"\\\xC3\xA9\"]]");
        QTest::newRow("short unicode escape") << QByteArray("[[\"\\u12\"]]");
        QTest::newRow("bad hex digit") << QByteArray("[[\"\\u12g4\"]]");
        QTest::newRow("trailing text") << QByteArray("[] []");
        QTest::newRow("object") << QByteArray("{}");
        // Overlong forms, encoded surrogates and code points above U+10FFFF are all refused, as
        // strict UTF-8 requires.
        QTest::newRow("overlong") << QByteArray("[[\"\xC0\xAF\"]]");
        QTest::newRow("encoded surrogate") << QByteArray("[[\"\xED\xA0\x80\"]]");
        QTest::newRow("above U+10FFFF") << QByteArray("[[\"\xF4\x90\x80\x80\"]]");
        QTest::newRow("stray continuation") << QByteArray("[[\"a\x80\"]]");
        QTest::newRow("missing continuation") << QByteArray("[[\"\xE6\x97\"]]");
        QTest::newRow("cut off at the end") << QByteArray("[[\"a\"]]\xE6\x97");
        QTest::newRow("invalid outside strings") << QByteArray("[[\"a\"]\xFF]");
        // A lone Latin-1 byte 0xE9 is invalid UTF-8; it sits in the middle of a long ASCII run.
        QTest::newRow("latin-1 in a long run") << QByteArray("[[\"0123456789abcdef caf\xE9 0123456789abcdef\"]]");
    }
    void utf8_refusesWhatUtf16Refuses()
    {
        QFETCH(QByteArray, utf8);
        QCOMPARE(JsonRows::decodeRows(QByteArrayView(utf8)), std::nullopt);
        // The UTF-16 reader refuses the same text, where the bytes are UTF-8 at all.
        const QString text = QString::fromUtf8(utf8);
        // fromUtf8 replaces bytes that are not valid UTF-8, so the round trip differs exactly for
        // those inputs, and only for them is the UTF-16 reader skipped.
        if (text.toUtf8() == utf8)
            QCOMPARE(JsonRows::decodeRows(text), std::nullopt);
    }

    void loneSurrogate_isEscaped()
    {
        const QString lone = QString(QChar(0xD800)) + u"x"_s;
        const QString json = JsonRows::encodeList({lone});
        QCOMPARE(json, u"[\"\\ud800x\"]"_s);
        QCOMPARE(JsonRows::encodeListUtf8({lone}), json.toUtf8());
        QCOMPARE(JsonRows::decodeList(json), std::optional<QStringList>(QStringList{lone}));
    }

    void decoding_acceptsAnyValidSpelling()
    {
        // Whitespace, hex escapes in both letter cases, an escaped surrogate pair and \/ all have
        // to decode.
        QCOMPARE(JsonRows::decodeList(u" [ \"a\" ,\n\"\\u00e9\\uD83D\\uDE00\\/\" ] "_s),
                 std::optional<QStringList>(QStringList{u"a"_s, u"é😀/"_s}));
        QCOMPARE(JsonRows::decodeRows(u"[ [ ] , [\"\"] ]"_s),
                 std::optional<QuestionRows>(QuestionRows{{}, {QString()}}));
    }

    void decoding_refusesEverythingElse_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("empty text") << QString();
        QTest::newRow("unclosed array") << u"[\"a\""_s;
        QTest::newRow("unclosed string") << u"[\"a]"_s;
        QTest::newRow("trailing comma") << u"[\"a\",]"_s;
        QTest::newRow("number") << u"[1]"_s;
        QTest::newRow("null") << u"[null]"_s;
        QTest::newRow("raw control") << u"[\"a\nb\"]"_s;
        QTest::newRow("bad escape") << u"[\"\\x\"]"_s;
        QTest::newRow("short unicode escape") << u"[\"\\u12\"]"_s;
        QTest::newRow("trailing text") << u"[] []"_s;
        QTest::newRow("object") << u"{}"_s;
    }
    void decoding_refusesEverythingElse()
    {
        QFETCH(QString, json);
        QCOMPARE(JsonRows::decodeList(json), std::nullopt);
        // Each broken list is also wrapped in brackets, so it appears inside a set of rows.
        if (!json.isEmpty()) // "[]" is a valid, empty list of rows
            QCOMPARE(JsonRows::decodeRows(QString(u"["_s + json + u"]"_s)), std::nullopt);
    }

    void rows_mustBeArraysOfArrays()
    {
        // A set whose elements are strings, and a set with an array nested inside a row, are both
        // refused; only the empty set is accepted.
        QCOMPARE(JsonRows::decodeRows(u"[\"a\"]"_s), std::nullopt);
        QCOMPARE(JsonRows::decodeRows(u"[[\"a\"],[[\"b\"]]]"_s), std::nullopt);
        QCOMPARE(JsonRows::decodeRows(u"[]"_s), std::optional<QuestionRows>(QuestionRows{}));
    }
};

QTEST_GUILESS_MAIN(TestJsonRows)
#include "tst_jsonrows.moc"
