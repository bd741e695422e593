// SPDX-License-Identifier: GPL-3.0-or-later
// Built twice: as the core has it, and with TALLYFERN_ARENA_COPIES, the public-API fallback that
// other Qt versions get (each text copied into a QString of its own).
#include "text/StringArena.h"
#include "text/Utf8.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString fromUtf8(StringArena& arena, const QByteArray& bytes)
{
    return arena.fromValidUtf8(bytes.constData(), bytes.size());
}

} // namespace

class TestStringArena : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void strings_holdTheirTextAfterTheArenaIsGone_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ascii") << QByteArray("Paris");
        QTest::newRow("non-ascii") << u"é 日本 😀 भारत"_s.toUtf8();
        QTest::newRow("longer than a short string") << QByteArray(41, 'x');
        QTest::newRow("longer than a block") << QByteArray(3 * 1024 * 1024 + 7, 'y');
    }
    void strings_holdTheirTextAfterTheArenaIsGone()
    {
        QFETCH(QByteArray, utf8);
        const int count = utf8.size() > 1024 * 1024 ? 3 : 300; // enough to fill and leave several blocks
        QStringList made;
        {
            StringArena arena;
            for (int i = 0; i < count; ++i)
                made.append(fromUtf8(arena, utf8 + QByteArray::number(i)));
            arena.release();
            made.append(fromUtf8(arena, utf8));
        }
        for (int i = 0; i < count; ++i)
            QCOMPARE(made.at(i), QString::fromUtf8(utf8 + QByteArray::number(i)));
        QCOMPARE(made.last(), QString::fromUtf8(utf8));
    }

    // A null QString in stored rows stands for JSON null, so an empty text is never the null one.
    void emptyText_isNotNull()
    {
        StringArena arena;
        const QString empty = arena.fromValidUtf8("", 0);
        QVERIFY(empty.isEmpty());
        QVERIFY(!empty.isNull());
        const QString committed = arena.commit(arena.reserve(4));
        QVERIFY(committed.isEmpty());
        QVERIFY(!committed.isNull());
    }

    void builtText_isCommittedAsWritten()
    {
        StringArena arena;
        char16_t* out = arena.reserve(10);
        for (char16_t c : u"abc\u00e9")
            if (c)
                *out++ = c;
        const QString built = arena.commit(out);
        const QString next = fromUtf8(arena, "next");
        QCOMPARE(built, u"abcé"_s);
        QCOMPARE(next, u"next"_s);
#ifdef TALLYFERN_ARENA_COPIES
        QVERIFY(next.constData() != built.constData() + built.size() + 1); // each text on its own
#else
        QCOMPARE(next.constData(), built.constData() + built.size() + 1); // one shared block
#endif
    }

    // Texts that repeat (an answer repeats an option) are equal whether or not they share.
    void repeatedShortTexts_areEqual()
    {
        StringArena arena;
        const QString first = fromUtf8(arena, "True");
        const QString other = fromUtf8(arena, "False");
        const QString again = fromUtf8(arena, "True");
        QCOMPARE(again, first);
        QCOMPARE(other, u"False"_s);
    }

    // Keys keep a lone surrogate through the file's UTF-8; any other text is exactly toUtf8's.
    void keepingSurrogates_roundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain") << u"12a-anne marie-7th-Science é 😀"_s;
        QTest::newRow("lone high") << u"a"_s + QChar(0xD800) + u"b"_s;
        QTest::newRow("lone low at the start") << QString(QChar(0xDC00)) + u"b"_s;
        QTest::newRow("high at the end") << u"ab"_s + QChar(0xDBFF);
        QTest::newRow("low, then high: no pair") << QString(QChar(0xDC00)) + QChar(0xD800);
        QTest::newRow("pair beside a lone one") << u"😀"_s + QChar(0xDFFF) + u"😀"_s;
        // U+D55C and U+D7FF start with the surrogates' byte 0xED, yet are characters.
        QTest::newRow("0xED of a character beside a lone one") << u"\uD55C-"_s + QChar(0xD800) + u"\uD7FF"_s;
    }
    void keepingSurrogates_roundTrips()
    {
        QFETCH(QString, text);
        const QByteArray bytes = Utf8::fromUtf16KeepingSurrogates(text);
        QCOMPARE(Utf8::toUtf16KeepingSurrogates(bytes), text);
        const QString withoutLone = QString::fromUtf8(text.toUtf8());
        if (withoutLone == text)
            QCOMPARE(bytes, text.toUtf8());
    }

    // The bytes a surrogate takes are found wherever they lie; 0xED that starts no surrogate, or
    // one cut short at the end, is read as QString::fromUtf8 reads it.
    void keepingSurrogates_findsEachSurrogate_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("at the start") << QByteArray("\xED\xA0\x80z") << QString(QChar(0xD800)) + u"z"_s;
        QTest::newRow("at the end, past 16 bytes")
            << QByteArray("0123456789abcdefg\xED\xBF\xBF") << u"0123456789abcdefg"_s + QChar(0xDFFF);
        QTest::newRow("two in a row") << QByteArray("\xED\xA0\x80\xED\xBF\xBF")
                                      << QString(QChar(0xD800)) + QChar(0xDFFF);
        QTest::newRow("after a stray 0xED")
            << QByteArray("x\xED\xED\xB0\x80") << QString::fromUtf8("x\xED") + QChar(0xDC00);
        QTest::newRow("after U+D55C") << QByteArray("\xED\x95\x9C\xED\xA0\x81") << u"\uD55C"_s + QChar(0xD801);
        QTest::newRow("cut after two bytes") << QByteArray("ab\xED\xA0") << QString::fromUtf8("ab\xED\xA0");
        QTest::newRow("cut after one byte") << QByteArray("ab\xED") << QString::fromUtf8("ab\xED");
        QTest::newRow("0xED before a byte that continues nothing")
            << QByteArray("\xED\xA0z") << QString::fromUtf8("\xED\xA0z");
    }
    void keepingSurrogates_findsEachSurrogate()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Utf8::toUtf16KeepingSurrogates(bytes), text);
    }

    void keepingSurrogates_readsOtherBadBytesAsQtDoes()
    {
        const QByteArray bytes("a\xFF\xED\xA0\x80z\xC0", 7);
        QCOMPARE(Utf8::toUtf16KeepingSurrogates(bytes),
                 QString::fromUtf8("a\xFF") + QChar(0xD800) + QString::fromUtf8("z\xC0"));
    }
};

QTEST_GUILESS_MAIN(TestStringArena)
#include "tst_stringarena.moc"
