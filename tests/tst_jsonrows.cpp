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
        QTest::newRow("empty string") << QStringList{QString()};
        QTest::newRow("quotes and backslashes") << QStringList{u"\"a\\b\"/"_s};
        QTest::newRow("controls") << QStringList{u"\r\n\t\b\f"_s + QChar(0x01) + QChar(0x1f)};
        QTest::newRow("non-ascii") << QStringList{u"é ß 日本 😀 \u2028"_s};
        QTest::newRow("duplicates in order") << QStringList{u"b"_s, u"a"_s, u"b"_s};
    }
    void encoding_isStrictJsonThatRoundTrips()
    {
        QFETCH(QStringList, list);
        const QString json = JsonRows::encodeList(list);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.array().toVariantList().size(), list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            QCOMPARE(doc.array().at(i).toString(), list.at(i));
        QCOMPARE(JsonRows::decodeList(json), std::optional<QStringList>(list));
        QCOMPARE(JsonRows::encodeListUtf8(list), json.toUtf8());

        const QuestionRows rows{list, {u"x"_s}, list};
        QCOMPARE(JsonRows::decodeRows(JsonRows::encodeRows(rows)), std::optional<QuestionRows>(rows));
    }

    void loneSurrogate_isEscaped()
    {
        const QString lone = QString(QChar(0xD800)) + u"x"_s;
        const QString json = JsonRows::encodeList({lone});
        QCOMPARE(json, u"[\"\\ud800x\"]"_s);
        QCOMPARE(JsonRows::decodeList(json), std::optional<QStringList>(QStringList{lone}));
    }

    void decoding_acceptsAnyValidSpelling()
    {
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
        if (!json.isEmpty()) // "[]" is a valid, empty list of rows
            QCOMPARE(JsonRows::decodeRows(QString(u"["_s + json + u"]"_s)), std::nullopt);
    }

    void rows_mustBeArraysOfArrays()
    {
        QCOMPARE(JsonRows::decodeRows(u"[\"a\"]"_s), std::nullopt);
        QCOMPARE(JsonRows::decodeRows(u"[[\"a\"],[[\"b\"]]]"_s), std::nullopt);
        QCOMPARE(JsonRows::decodeRows(u"[]"_s), std::optional<QuestionRows>(QuestionRows{}));
    }
};

QTEST_GUILESS_MAIN(TestJsonRows)
#include "tst_jsonrows.moc"
